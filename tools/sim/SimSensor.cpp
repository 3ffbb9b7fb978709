#include "SimSensor.h"

#include "EchoModel.h"
#include "Thresholds.h"

#include <algorithm>
#include <cmath>

namespace kestasim {

namespace {
constexpr auto kRestartTime = std::chrono::milliseconds(100);
constexpr double kIgnoreUnitUs = 51.2;
constexpr int kWaveformBlockBytes = 80;

} // namespace

double CountToCelsius(int count, bool lowVoltage) {
    return lowVoltage ? count * 600.0 / 1023.0 - 50.0 : -50.0 + 135.0 * count / 276.21;
}
int CelsiusToCount(double c, bool lowVoltage) {
    const double count = lowVoltage ? (c + 50.0) * 1023.0 / 600.0 : (c + 50.0) * 276.21 / 135.0;
    return int(std::lround(count));
}
namespace {
QString Fixed(double v, int decimals) {
    return QString::number(v, 'f', decimals);
}
} // namespace

SimSensor::SimSensor(int id, SensorKind k, int c, int fw)
    : idTag(id), kind(k), code(c), firmware(fw) {
    FactoryIdentity who;
    who.code = c;
    who.firmware = fw;
    who.plus = fw >= 60;
    who.idTag = id;
    who.serial = 24000 + uint32_t(id);
    FactoryEeprom(who, &eeprom);
    gainError = DefaultGainError(id);
}

double SimSensor::DefaultGainError(int id) {
    // Spread over -3 % .. +3 % in half-percent steps, so neighbouring units differ.
    return ((id * 37) % 13 - 6) * 0.005;
}

bool SimSensor::Hears(SimClock::time_point t) const {
    return !faults[FaultKind::Unplugged].on && t >= deafUntil && t >= ignoreUntil && t >= busyUntil;
}

bool SimSensor::WriteIsStuck(int address, std::mt19937& rng) const {
    const Fault& f = faults[FaultKind::Stuck];
    return (f.arg >= 256 || f.arg == address) && Strikes(f, rng);
}

Reaction SimSensor::Answer(int id, int b2, int b3, int b4, int b5) {
    Reaction r;
    r.answer = true;
    r.frame = {uint8_t(id), uint8_t(b2), uint8_t(b3), uint8_t(b4), uint8_t(b5), 0};
    r.frame[5] = uint8_t(r.frame[0] + r.frame[1] + r.frame[2] + r.frame[3] + r.frame[4]);
    return r;
}

void SimSensor::Restart(SimClock::time_point now) {
    deafUntil = now + kRestartTime;
    ignoreUntil = {};
    busyUntil = {};
    calibrationMode = false;
    maintenance = false;
    m_preamble = false;
    m_zone = -1;
    m_transfer = {};
    const int stored = eeprom[ee::kIdTag];
    if (stored >= 1 && stored <= 254)
        idTag = stored;
    std::mt19937 rng{uint32_t(idTag)};
    // A restarted sensor holds no earlier reading: with no echo its first range is 0.
    m_last = {};
    m_last = Measure(rng);
}

WaveformWindow SimSensor::CaptureWindow(bool shortPing) const {
    const ModelInfo m = Model();
    WaveformWindow w = WindowFor(m.freq, m.lowVoltage);
    if (firmware < 60)
        return w;
    const double start = Word(eeprom, shortPing ? ee::kSpStart : ee::kLpStart) / w.ticksPerUs;
    const double end = Word(eeprom, shortPing ? ee::kSpEnd : ee::kLpEnd) / w.ticksPerUs;
    if (end > start) {
        w.startUs = start;
        w.endUs = end;
    }
    return w;
}

double SimSensor::MaxRangeIn() const {
    return DistanceForUs(CaptureWindow(false).endUs, airC) * 0.95;
}

double SimSensor::MinRangeIn() const {
    // Nothing closer than the long-ping blanking time can be told from the transmit ring-down.
    const ModelInfo m = Model();
    const WaveformWindow w = WindowFor(m.freq, m.lowVoltage);
    return DistanceForUs(Word(eeprom, ee::kLockOutLp) / w.ticksPerUs, airC);
}

EchoSetup SimSensor::EchoFor(bool shortPing, bool highGain) const {
    const ModelInfo model = Model();
    EchoSetup s;
    s.freq = model.freq;
    s.lowVoltage = model.lowVoltage;
    s.shortPing = shortPing;
    s.highGain = highGain;
    s.target = targetPresent;
    s.distanceIn = distanceIn;
    s.strengthPct = strengthPct;
    s.airC = airC;
    const WaveformWindow window = CaptureWindow(shortPing);
    s.startUs = window.startUs;
    s.endUs = window.endUs;
    return s;
}

SimSensor::EchoJudgement SimSensor::JudgeEcho() const {
    EchoJudgement j;
    const double peakUs = EchoPeakUs(EchoFor(false, false));
    if (peakUs < 0.0)
        return j;
    // The long ping decides. From firmware 60 on the receiver turns to high gain at the long-ping
    // gain switch time (microseconds), so a far echo is judged as loud as the combined trace
    // draws it; older firmware listens at low gain throughout. Noise is left out: a reading
    // must not flicker on a target that stands clear of its threshold.
    const bool highGain = firmware >= 60 && peakUs >= Word(eeprom, ee::kGainSwitchLp);
    const ModelInfo model = Model();
    const Staircase stairs = LongPingStaircase(
        eeprom, WindowFor(model.freq, model.lowVoltage).ticksPerUs, model.lowVoltage);
    j.peakUs = peakUs;
    j.echoVolts = ReceiverVolts(EchoFor(false, highGain), peakUs);
    j.thresholdVolts = VoltsAt(stairs, peakUs);
    return j;
}

int SimSensor::TemperatureCount() const {
    const int cal = int(int8_t(eeprom[ee::kTempCal]));
    return std::clamp(CelsiusToCount(airC, Model().lowVoltage) + cal, 0, 255);
}

Measurement SimSensor::Measure(std::mt19937& rng) {
    const ModelInfo model = Model();
    Measurement m;
    m.temperature = TemperatureCount();
    m.error = (eeprom[ee::kErrors] & 0x0f) != 0;
    const bool switchMode = eeprom[ee::kSwitchMode] & 1;
    const double maxIn =
        switchMode ? std::min(MaxRangeIn(), Word(eeprom, ee::kUserMaxRange) / 128.0) : MaxRangeIn();
    m.detected = targetPresent && strengthPct > 0 && distanceIn >= MinRangeIn() &&
                 distanceIn <= maxIn && JudgeEcho().Clears();
    if (m.detected) {
        // The firmware turns time of flight into distance with the temperature it believes in:
        // its own reading, or the preset one under manual compensation.
        const int believedCount =
            (eeprom[ee::kManualComp] & 1) ? eeprom[ee::kManualTemp] : m.temperature;
        const double believedC = CountToCelsius(believedCount, model.lowVoltage);
        const WaveformWindow w = WindowFor(model.freq, model.lowVoltage);
        const double us =
            TimeOfFlightUs(distanceIn, airC) + int16_t(Word(eeprom, ee::kRangeCal)) / w.ticksPerUs;
        double counts = DistanceForUs(us, believedC) * 128.0;
        if (rangeNoise > 0)
            counts += std::uniform_int_distribution<int>(-rangeNoise, rangeNoise)(rng);
        m.range = std::clamp(int(std::lround(counts)), 0, 65535);
        m.level = std::clamp(int(std::lround(strengthPct / 25.0)), 1, 4);
    } else {
        m.range = m_last.range; // the last good reading is held while the echo is lost
        m.level = 0;
    }
    m.switchOn = switchMode && SwitchOutput(m.detected, m.range);
    m_last = m;
    return m;
}

bool SimSensor::SwitchOutput(bool detected, int range) {
    const int outs = eeprom[ee::kDigOuts];
    const int close = Word(eeprom, ee::kCloseSp);
    const int far = Word(eeprom, ee::kFarSp);
    const double hyst = eeprom[ee::kHysteresis] / 100.0;
    int zone = 3;
    if (detected) {
        // A zone is left only once the reading is past its edge by the hysteresis share.
        const double closeEdge = close * (1.0 + (m_zone == 0 ? hyst : 0.0));
        const double farEdge = far * (1.0 - (m_zone == 2 ? hyst : 0.0));
        zone = range < closeEdge ? 0 : range > farEdge ? 2 : 1;
    }
    m_zone = zone;
    switch (zone) {
    case 0:
        m_switch = outs & 0x10;
        break;
    case 2:
        m_switch = outs & 0x02;
        break;
    case 3:
        m_switch = outs & 0x01;
        break;
    default:
        if (!(outs & 0x08)) // "no change" keeps whatever the output was
            m_switch = outs & 0x04;
        break;
    }
    return m_switch;
}

double SimSensor::AnalogOutput() const {
    const bool current = Model().currentOutput;
    const double full = current ? 20000.0 : 10000.0;
    if (calibrationMode) // full scale as the stored calibration value and the stage's error make it
        return full * Word(eeprom, ee::kCalVal) / NominalCalVal(Model(), firmware) *
               (1.0 + gainError);
    if (eeprom[ee::kSwitchMode] & 1)
        return m_last.switchOn ? full : (current ? 4000.0 : 0.0);
    if (!m_last.detected)
        return Word(eeprom, ee::kLostEcho);
    const double r1 = Word(eeprom, ee::kRange1), r2 = Word(eeprom, ee::kRange2);
    const double o1 = Word(eeprom, ee::kOut1), o2 = Word(eeprom, ee::kOut2);
    if (r1 == r2)
        return o1;
    const double v = o1 + (m_last.range - r1) * (o2 - o1) / (r2 - r1);
    return std::clamp(v, std::min(o1, o2), std::max(o1, o2));
}

double SimSensor::OutputVolts() const {
    return Model().currentOutput ? AnalogOutput() * 500.0 / 1e6 : AnalogOutput() / 1000.0;
}

Reaction SimSensor::Handle(int command, int low, int high, bool broadcast,
                           SimClock::time_point done, std::mt19937& rng) {
    const bool armed = m_preamble;
    m_preamble = false;
    const int id = idTag;
    if (kind == SensorKind::Bootloader) {
        // Without firmware only the bootloader listens: it says who it is and takes firmware.
        if (broadcast)
            return {};
        if (command == 3)
            return Answer(id, 132, 252, 253, 254);
        return Flash(command, low, high, done);
    }
    const bool softwareTrigger = eeprom[ee::kSoftwareTrigger] & 1;
    Reaction none;
    switch (command) {
    case 1:
    case 4:
        Measure(rng);
        return none;
    case 2:
    case 3: {
        if (broadcast)
            return none;
        const Measurement m = softwareTrigger ? m_last : Measure(rng);
        const int flags =
            (m.level << 4) | (m.detected ? 8 : 0) | (m.switchOn ? 2 : 0) | (m.error ? 1 : 0);
        return Answer(id, flags, m.range & 255, m.range >> 8, m.temperature);
    }
    case 5:
        return broadcast ? none : Answer(id, low, high, eeprom[ee::kErrors], code);
    case 100: {
        if (broadcast)
            return none;
        EchoSetup s = EchoFor(low == 1, high == 1);
        s.seed = rng();
        Reaction r;
        r.bulk = EchoWaveform(s);
        r.bulkDelayMs = s.endUs / 1000.0;
        const int stopAfter = eeprom[ee::kStopAfterBlock];
        if (stopAfter >= 1 && stopAfter <= ee::kMostStopAfterBlocks) {
            r.bulk.truncate(
                std::min<qsizetype>(qsizetype(stopAfter) * kWaveformBlockBytes, r.bulk.size()));
            eeprom[ee::kStopAfterBlock] = 0;
        }
        return r;
    }
    case 103:
        // The ID tag byte only changes right after the preamble; a stray write cannot move a
        // sensor.
        if ((low != ee::kIdTag || armed) && !WriteIsStuck(low & 255, rng))
            eeprom[low & 255] = uint8_t(high);
        return none;
    case 104: {
        if (broadcast)
            return none;
        const int a = low + 256 * high;
        const int b0 = a <= 255 ? eeprom[a] : 255;
        const int b1 = a + 1 <= 255 ? eeprom[a + 1] : 255;
        return Answer(id, 104, low, b0, b1);
    }
    case 105:
        m_preamble = low == 12 && high == 234;
        return none;
    case 110: {
        const auto span =
            std::chrono::duration<double, std::micro>((low + 256 * high) * kIgnoreUnitUs);
        ignoreUntil = done + std::chrono::duration_cast<SimClock::duration>(span);
        return none;
    }
    case 117: {
        if (broadcast)
            return none;
        // The 16-bit timer saturates for a far target. The limit is applied to the double: a
        // time of flight beyond int (or not a number) must never reach the conversion.
        const ModelInfo model = Model();
        const double exact =
            TimeOfFlightUs(distanceIn, airC) * WindowFor(model.freq, model.lowVoltage).ticksPerUs;
        const int ticks = exact < 65535.0 ? int(std::max(exact, 0.0)) : 65535;
        return Answer(id, ticks & 255, ticks >> 8, m_last.level * 60, m_last.temperature);
    }
    case 119:
        Restart(done);
        return none;
    case 121:
        calibrationMode = low == 1;
        return none;
    case 123:
        return broadcast ? none : Answer(id, 123, code, firmware, 0);
    case 126:
        maintenance = low == 38;
        return none;
    case flash::kEnter:
        if (broadcast || kind != SensorKind::Normal)
            return none;
        if (low != flash::kKeyLow || high != flash::kKeyHigh)
            return Refuse(command, flash::kBadKey);
        // Answered first, then the firmware hands over to its bootloader through a restart.
        kind = SensorKind::Bootloader;
        m_keepsSettings = true;
        Restart(done);
        return Answer(id, flash::kEnter, code, firmware, 0);
    default:
        return none; // unknown codes are ignored, as the firmware does
    }
}

Reaction SimSensor::Refuse(int command, int reason) {
    m_transfer = {}; // a refused frame abandons the transfer: it starts again from kBegin
    return Answer(idTag, flash::kRefused, command, reason, 0);
}

Reaction SimSensor::Flash(int command, int low, int high, SimClock::time_point done) {
    Transfer& t = m_transfer;
    switch (command) {
    case flash::kEnter:
        return low == flash::kKeyLow && high == flash::kKeyHigh
                   ? Answer(idTag, flash::kEnter, code, 0, 0)
                   : Refuse(command, flash::kBadKey);
    case flash::kBegin: {
        const int frames = low + 256 * high;
        if (frames < 1 || frames > flash::kMaxFrames)
            return Refuse(command, flash::kBadCount);
        t = {true, frames, 0, 0, 0};
        return Answer(idTag, flash::kBegin, low, high, 0);
    }
    case flash::kData: {
        if (!t.open)
            return Refuse(command, flash::kNotBegun);
        // The last frame again (its answer was lost on the line): answered, not counted twice.
        if (t.received > 0 && low != 0 && low == t.last && high == t.sum)
            return Answer(idTag, flash::kData, t.received & 255, t.received >> 8, t.sum);
        if (t.received >= t.expected)
            return Refuse(command, flash::kBadCount);
        const int sum = (t.sum + low) & 255;
        if (sum != high)
            return Refuse(command, flash::kBadSum);
        t.sum = sum;
        t.last = low;
        ++t.received;
        return Answer(idTag, flash::kData, t.received & 255, t.received >> 8, sum);
    }
    case flash::kFinish: {
        if (!t.open)
            return Refuse(command, flash::kNotBegun);
        if (t.received != t.expected)
            return Refuse(command, flash::kBadCount);
        if (high != t.sum)
            return Refuse(command, flash::kBadSum);
        if (low < 1)
            return Refuse(command, flash::kBadVersion);
        const Reaction ack = Answer(idTag, flash::kFinish, low, code, 0);
        Install(low, done);
        return ack;
    }
    default:
        return {};
    }
}

void SimSensor::Install(int version, SimClock::time_point done) {
    const int before = firmware;
    firmware = version;
    kind = SensorKind::Normal;
    const ModelInfo model = Model();
    if (!m_keepsSettings) {
        // A unit that never ran firmware gets the image a new unit of its code leaves the
        // factory with; its ID tag and serial number are what it already answers to.
        FactoryIdentity who;
        who.code = code;
        who.firmware = version;
        who.plus = version >= 60;
        who.idTag = idTag;
        who.serial = Long(eeprom, ee::kSerial);
        FactoryEeprom(who, &eeprom);
    } else if ((before >= 60) != (version >= 60)) {
        // The settings survive a reflash, but the full-scale value means something else on the
        // other side of firmware 60: it goes back to the new firmware's nominal value.
        PutWord(eeprom, ee::kCalVal, NominalCalVal(model, version));
    }
    m_keepsSettings = false;
    Restart(done);
}

QString SimSensor::Describe() const {
    const ModelInfo m = Model();
    QString what;
    if (kind == SensorKind::Bootloader)
        what = QStringLiteral("bootloader only, code %1%2")
                   .arg(code)
                   .arg(m_transfer.open ? QStringLiteral(", receiving firmware (%1 of %2 frames)")
                                              .arg(m_transfer.received)
                                              .arg(m_transfer.expected)
                                        : QString());
    else
        what = QStringLiteral("code %1 fw %2 %3 kHz %4%5%6")
                   .arg(QString::number(code), QString::number(firmware), QString::number(m.freq),
                        m.currentOutput ? QStringLiteral("current") : QStringLiteral("voltage"),
                        eeprom[ee::kPlus] == 254 ? QStringLiteral(" plus") : QString(),
                        kind == SensorKind::Foreign ? QStringLiteral(" foreign") : QString());
    const QString target =
        targetPresent
            ? QStringLiteral("%1 in, %2%").arg(Fixed(distanceIn, 2), QString::number(strengthPct))
            : QStringLiteral("no target");
    return QStringLiteral("%1: %2; part %3; target %4; %5 C; faults %6")
        .arg(QString::number(idTag), what, QString::number(Long(eeprom, ee::kPartNumber)), target,
             Fixed(airC, 1), faults.Describe());
}

QString SimSensor::Status() const {
    const bool current = Model().currentOutput;
    // What the sensor hears now: a silence told by command 110 shows how long it has to run.
    const auto now = SimClock::now();
    QString hearing = QStringLiteral("listening");
    if (now < ignoreUntil)
        hearing = QStringLiteral("ignoring the bus for %1 ms more")
                      .arg(std::chrono::duration_cast<std::chrono::milliseconds>(ignoreUntil - now)
                               .count());
    else if (now < busyUntil)
        hearing = QStringLiteral("sending a waveform");
    else if (now < deafUntil)
        hearing = QStringLiteral("restarting");
    // Why a target is or is not seen: its echo against the threshold where it peaks.
    const EchoJudgement j = JudgeEcho();
    const QString echo = j.peakUs > 0.0 ? QStringLiteral("echo %1 V at %2 us, threshold %3 V")
                                              .arg(Fixed(j.echoVolts, 2), Fixed(j.peakUs, 0),
                                                   Fixed(j.thresholdVolts, 2))
                                        : QStringLiteral("no echo");
    // Filled in one pass (every "show", and every sensor after each line the fuzz target runs):
    // one .arg() per field would copy the whole text sixteen times over.
    return QStringLiteral("%1\nrange %2 (%3 in), temperature count %4, level %5, detected %6, "
                          "switch %7, error byte %8\n%13\noutput %9 %10%11, gain error %14%, "
                          "CalVal10V %15 (nominal %16)\n%12")
        .arg(Describe(), QString::number(m_last.range), Fixed(m_last.range / 128.0, 2),
             QString::number(m_last.temperature), QString::number(m_last.level),
             m_last.detected ? QStringLiteral("yes") : QStringLiteral("no"),
             m_last.switchOn ? QStringLiteral("on") : QStringLiteral("off"),
             QString::number(eeprom[ee::kErrors]), Fixed(AnalogOutput(), 0),
             current ? QStringLiteral("uA") : QStringLiteral("mV"),
             calibrationMode ? QStringLiteral(" (calibration mode)") : QString(), hearing, echo,
             Fixed(gainError * 100.0, 2), QString::number(Word(eeprom, ee::kCalVal)),
             QString::number(NominalCalVal(Model(), firmware)));
}

} // namespace kestasim
