#include "BundleReplay.h"

#include "EchoModel.h"
#include "Models.h"
#include "SimSensor.h"

#include "bundle/archive/BundledSensors.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace kestasim {

namespace {
// The air the sensor sat in: its count less the calibration offset it adds (EEPROM 7).
double AirCelsius(const BundledSensor& b, bool lowVoltage) {
    const int cal = int(int8_t(b.eeprom[ee::kTempCal]));
    return std::clamp(CountToCelsius(b.temperatureCount - cal, lowVoltage), kMinAirC, kMaxAirC);
}

// The target distance that makes this firmware report `range`: the firmware turns time of
// flight into distance with the temperature it believes and adds its range calibration, so
// both are taken back out.
double TargetDistanceIn(const BundledSensor& b, const ModelInfo& model, double airC) {
    const Eeprom& e = b.eeprom;
    const int believedCount = (e[ee::kManualComp] & 1) ? e[ee::kManualTemp] : b.temperatureCount;
    const double believedC = CountToCelsius(believedCount, model.lowVoltage);
    const double reportedUs = (b.range / 128.0) / DistanceForUs(1.0, believedC);
    const WaveformWindow w = WindowFor(model.freq, model.lowVoltage);
    const double flightUs = reportedUs - int16_t(Word(e, ee::kRangeCal)) / w.ticksPerUs;
    return std::max(0.0, DistanceForUs(flightUs, airC));
}

// The echo strength whose long-ping, low-gain peak stands as high as the bundled one, within
// [low, high] percent (the band that keeps the status frame's strength level).
int StrengthForEcho(const BundledEcho& echo, const ModelInfo& model, double distanceIn, double airC,
                    int low, int high) {
    EchoSetup setup;
    setup.freq = model.freq;
    setup.lowVoltage = model.lowVoltage;
    setup.distanceIn = distanceIn;
    setup.airC = airC;
    int best = std::clamp(low, 0, 100);
    double bestGap = 1e9;
    for (int pct = std::max(low, 1); pct <= std::min(high, 100); ++pct) {
        setup.strengthPct = pct;
        const double sample =
            ReceiverVolts(setup, EchoPeakUs(setup)) * 255.0 / (model.lowVoltage ? 3.0 : 5.0);
        const double gap = std::abs(sample - echo.sample);
        if (gap < bestGap) {
            bestGap = gap;
            best = pct;
        }
    }
    return best;
}

SensorEntry EntryOf(const BundledSensor& b) {
    SensorEntry entry;
    entry.id = b.idTag;
    entry.code = b.code;
    entry.firmware = b.firmware;
    if (b.bootloaderOnly) {
        entry.kind = SensorKind::Bootloader;
        entry.target = false;
        return entry;
    }
    entry.plus = b.plus;
    entry.partNumber = b.partNumber;
    entry.serial = b.serial;
    // Every byte as the sensor held it, identity bytes included.
    for (int a = 0; a < 256; ++a)
        entry.eeprom.emplace_back(a, b.eeprom[size_t(a)]);
    const ModelInfo model = LookUpModel(b.code);
    const double airC = b.statusKnown ? AirCelsius(b, model.lowVoltage) : 20.0;
    entry.temperatureC = airC;
    entry.target = b.statusKnown && (b.detected || b.echo);
    if (!entry.target)
        return entry;
    // A sensor that lost its echo still shows it in its waveform: the target goes there.
    entry.distanceIn = b.detected ? TargetDistanceIn(b, model, airC) : b.echo->distanceIn;
    const int pct = b.detected ? std::max(b.strength, 25) : 50;
    entry.strength = pct;
    if (b.echo)
        entry.strength =
            b.detected ? StrengthForEcho(*b.echo, model, entry.distanceIn, airC, pct - 12, pct + 12)
                       : StrengthForEcho(*b.echo, model, entry.distanceIn, airC, 1, 100);
    return entry;
}
} // namespace

bool BundleScenario(const QByteArray& archive, Scenario* out, QString* error) {
    const std::optional<BundleArchive::Contents> contents = BundleArchive::Read(archive, error);
    if (!contents)
        return false;
    const std::optional<QList<BundledSensor>> sensors = BundledSensors::Read(*contents, error);
    if (!sensors)
        return false;
    if (sensors->isEmpty()) {
        *error = QStringLiteral("the bundle describes no sensor");
        return false;
    }
    Scenario s;
    s.description = QStringLiteral("replay of a support bundle");
    for (const BundledSensor& b : *sensors)
        s.sensors.push_back(EntryOf(b));
    *out = s;
    return true;
}

bool LoadBundleScenario(const QString& path, Scenario* out, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read bundle %1: %2").arg(path, file.errorString());
        return false;
    }
    if (file.size() > BundleArchive::kMaxArchiveBytes) {
        *error = QStringLiteral("%1 is larger than a support bundle may be").arg(path);
        return false;
    }
    if (!BundleScenario(file.read(BundleArchive::kMaxArchiveBytes + 1), out, error)) {
        *error = QStringLiteral("bundle %1 cannot be replayed: %2").arg(path, *error);
        return false;
    }
    out->name = QStringLiteral("bundle ") + QFileInfo(path).fileName();
    return true;
}

} // namespace kestasim
