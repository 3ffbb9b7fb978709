/*
 * Gathers what a support bundle keeps of one sensor: its identity, a status reading, the EEPROM
 * image, a settings file and, when asked, a captured waveform file with its strongest echo. Files
 * are collected in a BundleSensorPart under the sensor's own folder. A failed waveform becomes a
 * note, not an error. A bootloader-only sensor gets only its identity file. The optional idle
 * callback lets the caller run other work between the slower steps.
 */
#include "bundle/BundleSensor.h"

#include "base/KestaError.h"
#include "core/DisplayTables.h"
#include "core/ModelControls.h"
#include "core/SensorProgrammer.h"
#include "core/SensorSettingsFile.h"
#include "core/StatusReading.h"
#include "sensor/Sensor.h"
#include "waveform/CaptureFile.h"
#include "waveform/CaptureRules.h"
#include "waveform/EchoReadout.h"
#include "waveform/OnlineCapture.h"
#include "waveform/TracePlot.h"
#include "waveform/WaveformLayout.h"

namespace {
constexpr int32_t kCaptureRetries = 2;

QByteArray Lines(const QStringList& lines) {
    // Each line, the last one included, ends in CR LF, and the text is encoded as UTF-8.
    return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
}

QByteArray SettingsFileBytes(Sensor& s, const QString& name) {
    // The settings file is built from model controls chosen by the sensor's code, firmware and
    // plus flag, then from the parameters read from the sensor, shown unedited.
    const SensorDependentValues record = OndoModule::SetSensorDependentValues(
        s.SensorCode(), s.FWVersion(), s.PlusEnabled() ? 1 : 0);
    const EditedParameters held = ReadSensorParameters(s, ModelControlsFor(record));
    const SettingsFileData data = CollectSettingsFileData(s, UneditedSettingsView(held, record));
    return Lines(
        SettingsFileLines(data, name, DisplayTables::kFamilyLabel, DisplayTables::VersionText()));
}

// A text-format data file keeps the main window's read-outs; without a window the bundle gives
// the identity, which is what support reads them for.
WaveformTextFields IdentityFields(Sensor& s) {
    WaveformTextFields f;
    f.serialNumber = QString::number(s.SerNum());
    f.model = s.Model();
    f.firmwareVersion = s.FWVersion();
    f.softwareVersion = DisplayTables::VersionText();
    return f;
}

// The long ping at low gain is what the sensor judges its echo on; its strongest echo is where
// a replay puts the target's.
std::optional<BundledEcho> StrongestEchoOf(const WaveformTraces& traces,
                                           const CaptureSettings& settings,
                                           const std::vector<TraceCapture>& layout) {
    // Only the first trace in layout order that is neither a short ping nor high gain is judged.
    // If its plot gives no peak, or a peak row past the samples, no echo is bundled; later traces
    // are not tried.
    for (const TraceCapture& c : layout) {
        if (c.ShortPing || c.HighGain)
            continue;
        PlotOptions options;
        options.DistanceUnit = 1;
        const WaveformTrace& trace = traces[static_cast<size_t>(c.Trace)];
        const TracePlot plot = PlotDataRows(trace, settings.source, options);
        const std::optional<EchoPeak> peak = StrongestEcho(plot);
        // Rows count from 1, so row 1 is sample 0. No peak maps to the sample count, which the
        // next check turns away.
        const auto sample = peak ? static_cast<size_t>(peak->Row.Row - 1) : trace.Samples.size();
        if (sample >= trace.Samples.size())
            return std::nullopt;
        BundledEcho e;
        e.trace = c.Trace;
        e.distanceIn = peak->Row.Distance;
        e.sample = static_cast<int32_t>(trace.Samples[sample]);
        e.volts = peak->Row.SignalVolts;
        return e;
    }
    return std::nullopt;
}

void AddWaveform(Sensor& s, bool othersOnBus, const std::function<void()>& idle,
                 BundleSensorPart& part) {
    const QString folder = BundledSensors::Folder(s.IDTag());
    const CaptureSettings settings = ReadCaptureSettings(s);
    // A source the data file cannot describe ends here with a note, before any capture time is
    // spent.
    if (const std::optional<QString> refusal = DataFileRefusal(settings.source)) {
        part.notes << QStringLiteral("ID Tag %1: no waveform: %2").arg(s.IDTag()).arg(*refusal);
        return;
    }
    const int32_t tabs = WaveformTabCount(settings.source.SensorCode, settings.source.FWVersion, 0);
    const std::vector<TraceCapture> layout = CapturesForLayout(tabs);
    ShownCapture shown;
    shown.Source = settings.source;
    shown.Model = settings.model;
    shown.TabCount = tabs;
    shown.ShownTrace = FirstShownTrace(tabs);
    shown.Traces = CaptureTraces(s, settings, tabs, layout, othersOnBus, kCaptureRetries, idle);
    // Models that restart after a capture are booted here, before CaptureWaveformFile is handed
    // the sensor.
    if (RestartsAfterCapture(settings.model, settings.source.FWVersion))
        s.Boot();
    QString why;
    const std::optional<WaveformFile> file = CaptureWaveformFile(s, shown, IdentityFields, &why);
    std::optional<QByteArray> bytes;
    if (file)
        bytes = WaveformFileBytes(*file, BundledSensors::kWaveform, &why);
    if (!bytes) {
        part.notes << QStringLiteral("ID Tag %1: no waveform: %2").arg(s.IDTag()).arg(why);
        return;
    }
    part.files.append({folder + BundledSensors::kWaveform, *bytes});
    // The echo is looked for only once the file is kept, so a bundled echo always has its waveform
    // file beside it.
    part.sensor.echo = StrongestEchoOf(shown.Traces, settings, layout);
    part.waveformKept = true;
}
} // namespace

BundleSensorPart GatherBundleSensor(Sensor& s, bool othersOnBus, bool waveform,
                                    const std::function<void()>& idle) {
    BundleSensorPart part;
    BundledSensor& b = part.sensor;
    b.idTag = s.IDTag();
    b.bootloaderOnly = s.BootloaderOnly();
    const QString folder = BundledSensors::Folder(b.idTag);
    if (!b.bootloaderOnly) {
        b.code = s.SensorCode();
        b.model = s.Model();
        b.firmware = s.FWVersion();
        b.plus = s.PlusEnabled();
        b.serial = static_cast<uint32_t>(s.SerNum());
        b.partNumber = static_cast<uint32_t>(s.PartNumber());
        const StatusReading reading = ReadStatus(s);
        // statusKnown is set only on this path, so a bootloader-only sensor's identity carries no
        // status.
        b.statusKnown = true;
        b.detected = reading.targetDetected;
        b.range = reading.range;
        b.temperatureCount = reading.temperature;
        b.strength = reading.targetStrength;
        b.eeprom = s.EEPROM256(true);
        part.files.append({folder + BundledSensors::kEeprom,
                           QByteArray(reinterpret_cast<const char*>(b.eeprom.data()),
                                      static_cast<qsizetype>(b.eeprom.size()))});
        part.files.append(
            {folder + BundledSensors::kSettings, SettingsFileBytes(s, BundledSensors::kSettings)});
        // idle is optional; an empty function is skipped.
        if (idle)
            idle();
        if (waveform) {
            // Only a KestaError becomes a note; any other exception leaves this function.
            try {
                AddWaveform(s, othersOnBus, idle, part);
            } catch (const KestaError& e) {
                part.notes << QStringLiteral("ID Tag %1: no waveform: %2")
                                  .arg(b.idTag)
                                  .arg(e.Description());
            }
        }
    }
    // The identity file is put first but built last, so it carries the echo and status found
    // above.
    part.files.prepend({folder + BundledSensors::kIdentity, BundledSensors::IdentityJson(b)});
    return part;
}
