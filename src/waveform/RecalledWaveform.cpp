/*
 * Turns a loaded waveform file into what the viewer draws. RecallWaveform dispatches on format.
 * Binary files go to RecallBinary, which reads identity, thresholds, capture window and
 * gain-switch times out of the EEPROM image through Image, then sets each stored trace up as a
 * live capture would be. Text files go to RecallText, which rebuilds one trace from the text
 * fields and works the temperature count back from the shown temperature. TextExportOf copies a
 * recalled file back into the export form.
 */
#include "waveform/RecalledWaveform.h"

#include "core/DisplayTables.h"
#include "params/ParameterTable.h"
#include "sensitivity/ThresholdModule.h"
#include "sensor/ModelTable.h"
#include "sensor/OndoModule.h"
#include "sensor/TemperatureConversion.h"
#include "waveform/GainCombining.h"
#include "waveform/TraceSetup.h"
#include "waveform/WaveformLayout.h"

#include <algorithm>
#include <cmath>

namespace {
using ParameterTable::kPlusMarker;
constexpr int32_t kPlusAddress = ParameterTable::kPlusMarkerAddress;
// Used as degrees Celsius when a text file's temperature does not read as a number.
constexpr double kAssumedCelsius = 20.0;

// Reads little-endian values from an EEPROM image. Any address past the end reads 0, so a short or
// empty image gives zeros instead of failing. It keeps a reference to the bytes, so it must not
// outlive the vector it was given.
class Image {
public:
    explicit Image(const std::vector<uint8_t>& bytes) : m_bytes(bytes) {}
    int32_t Byte(size_t address) const { return address < m_bytes.size() ? m_bytes[address] : 0; }
    // Low byte first: bytes 0x34, 0x12 give 0x1234, that is 4660.
    int32_t Word(size_t address) const { return Byte(address) + 256 * Byte(address + 1); }
    int32_t SignedWord(size_t address) const {
        const int32_t w = Word(address);
        // A 16-bit two's complement value: 65535 gives -1 and 32768 gives -32768.
        return w > 32767 ? w - 65536 : w;
    }
    // Serial numbers keep 31 bits: the sensor drops the fourth byte's top bit.
    int64_t Serial(size_t address) const {
        // Low byte first, four bytes; with the mask, a fourth byte of 255 counts as 127, keeping
        // the value below 2^31.
        return Byte(address) + 256LL * Byte(address + 1) + 65536LL * Byte(address + 2) +
               16777216LL * (Byte(address + 3) & 127);
    }
    QString Text(size_t address, int length) const {
        QString text;
        for (int i = 0; i < length; ++i)
            text += QChar(Byte(address + size_t(i)));
        // Trailing spaces and NULs are dropped, so a field padded with either comes back trimmed.
        while (!text.isEmpty() && (text.back() == QLatin1Char(' ') || text.back() == QChar(0)))
            text.chop(1);
        return text;
    }
    ThresholdSet Thresholds(size_t levels, size_t times) const {
        // Four one-byte levels in a row, then three 16-bit times two bytes apart.
        return {Byte(levels), Byte(levels + 1), Byte(levels + 2), Byte(levels + 3),
                Word(times),  Word(times + 2),  Word(times + 4)};
    }

private:
    const std::vector<uint8_t>& m_bytes;
};

QString DegreesText(double count, bool lowVoltage, bool fahrenheit) {
    // The count is truncated to an integer before conversion.
    double c = TemperatureConversion::CountToCelsius(static_cast<int32_t>(count), lowVoltage);
    if (fahrenheit)
        c = TemperatureConversion::CelsiusToFahrenheit(c);
    return DisplayTables::FormatNumber(c, DisplayTables::TemperatureFormat(fahrenheit ? 1 : 0)) +
           (fahrenheit ? QStringLiteral(" deg. F") : QStringLiteral(" deg. C"));
}

void RecallBinary(const WaveformFile& file, bool fahrenheit, RecalledWaveform& r) {
    const Image image(file.Eeprom);
    // Plus is recognised only by the marker byte, and the flag selects which sensor-dependent
    // record is looked up.
    const bool plus = image.Byte(kPlusAddress) == kPlusMarker;
    const SensorDependentValues record =
        OndoModule::SetSensorDependentValues(file.SensorCode, file.FWVersion, plus ? 1 : 0);
    WaveformSource& s = r.Source;
    s.SensorCode = file.SensorCode;
    s.FWVersion = file.FWVersion;
    s.PlusEnabled = plus;
    s.LowVoltage = record.LowVoltage;
    s.ModelFreq = record.ModelFreq;
    // Fixed image addresses are used here and below: the range calibration word at 5, the serial
    // at 1..4, the description at 41..72, the preset flag in bit 0 of 95, and the preset
    // temperature count at 96.
    s.RangeCal = image.SignedWord(5);
    s.TemperatureValue = file.TemperatureValue;

    r.Model = record.Model;
    r.SerialNumber = QString::number(image.Serial(1));
    r.FirmwareVersion = QString::number(file.FWVersion);
    r.UserDescription = image.Text(41, 32);
    r.OutputType = record.CurrentOutput ? QStringLiteral("milliAmps") : QStringLiteral("Volts");
    r.Temperature = DegreesText(file.TemperatureValue, s.LowVoltage, fahrenheit);
    r.PresetTemperatureActive = (image.Byte(95) & 1) != 0;
    r.ManualTemperature = DegreesText(image.Byte(96), s.LowVoltage, fahrenheit);
    r.Eeprom = file.Eeprom;

    r.TabCount = WaveformTabCount(file.SensorCode, file.FWVersion, file.Format);
    // Long-ping levels sit at 30..33 with times at 34..39; short-ping levels sit at 11..14 with
    // times at 15..20.
    const ThresholdSet longPing = image.Thresholds(30, 34);
    ThresholdSet shortPing = image.Thresholds(11, 15);
    // Only a two-tab 128-byte-image file swaps in the built-in short-ping set, and only when
    // GetShortPingThresholdSet reports one for the model.
    if (file.Format == WaveformFileFormat::kImage128 && r.TabCount == 2 &&
        GetShortPingThresholdSet(file.SensorCode, file.FWVersion, -1))
        shortPing = ShortPingThresholdSet();
    // The capture-window words sit at 130..137, past the end of a 128-byte image, so such a file
    // gets all zeros here.
    const CaptureWindowTicks window{image.Word(130), image.Word(132), image.Word(134),
                                    image.Word(136)};
    const std::vector<TraceCapture> captures = CapturesForLayout(r.TabCount);
    // File traces are matched to the layout's captures in order. Extras on either side are
    // ignored, and trace slots left unfilled stay default.
    for (size_t i = 0; i < captures.size() && i < file.Traces.size(); ++i) {
        const TraceCapture& c = captures[i];
        WaveformTrace& trace = r.Traces[static_cast<size_t>(c.Trace)];
        trace.Samples.assign(file.Traces[i].begin(), file.Traces[i].end());
        SetTraceTiming(trace, s.ModelFreq, s.LowVoltage, s.FWVersion, window, c.ShortPing);
        SetTraceThresholds(trace, s.ModelFreq, s.LowVoltage,
                           c.ShortPing && r.TabCount > 1 ? shortPing : longPing);
        // Older firmware has no gain switch: those EEPROM words meant something else then.
        if (s.FWVersion >= 60)
            trace.GainSwitchUSec = c.ShortPing ? image.Word(117) : image.Word(125);
    }
    // Combined traces need both gain pairs, so only a six-tab file with at least four stored
    // traces gets them.
    if (r.TabCount == TraceIndex::kCount && file.Traces.size() >= 4) {
        CombineGainTraces(r.Traces, TraceIndex::kShortCombined);
        CombineGainTraces(r.Traces, TraceIndex::kLongCombined);
    }
}

// The count a temperature shown in the window stands for.
double CountForShownTemperature(const QString& shown, const QString& units, bool lowVoltage) {
    // The number at the start of the text: "23.4", "23.4 deg. C".
    const QString number = shown.trimmed().section(QLatin1Char(' '), 0, 0);
    bool ok = false;
    double degrees = number.toDouble(&ok);
    // Unreadable or infinite text falls back to 20 °C. Only units naming Fahrenheit are converted;
    // anything else is taken as Celsius.
    if (!ok || !std::isfinite(degrees))
        degrees = kAssumedCelsius;
    else if (units.toUpper().contains(QLatin1String("DEG. F")) ||
             units.toUpper().contains(QStringLiteral("°F")))
        degrees = (degrees - 32.0) * 5.0 / 9.0;
    const double perCount = TemperatureConversion::CelsiusPerCount(lowVoltage);
    // Counts start at -50 °C: if CelsiusPerCount were 0.5, then 20 °C would give (20 + 50) / 0.5 =
    // 140.
    const double count = (degrees + 50.0) / perCount;
    // Held within the counts 0..1023, so an extreme reading cannot leave that range.
    return std::clamp(count, 0.0, 1023.0);
}

void RecallText(const WaveformFile& file, RecalledWaveform& r) {
    const WaveformTextFields& t = file.Text;
    // RecallWaveform calls this only when Traces is not empty, which front() needs.
    const std::vector<uint8_t>& samples = file.Traces.front();
    WaveformSource& s = r.Source;
    s.SensorCode = OndoModule::ModelNameToSensorCode(t.model);
    s.FWVersion = t.firmwareVersion;
    // A known model takes frequency and voltage from its table row; otherwise both are worked out
    // from the sample count.
    if (const ModelRow* row = ModelTable::Find(s.SensorCode)) {
        s.ModelFreq = row->modelFreq;
        s.LowVoltage = row->lowVoltage;
    } else {
        s.ModelFreq = ModelFreqForSampleCount(samples.size());
        // Only the low-voltage 210 kHz units send 320 samples.
        s.LowVoltage = samples.size() == 320;
    }
    s.TemperatureValue = CountForShownTemperature(t.temperature, t.temperatureUnits, s.LowVoltage);

    r.Model = t.model;
    r.SerialNumber = t.serialNumber;
    r.FirmwareVersion = QString::number(t.firmwareVersion);
    r.UserDescription = t.userDescription;
    r.Temperature = (t.temperature + QLatin1Char(' ') + t.temperatureUnits).trimmed();
    r.PresetTemperatureActive = t.presetTemperatureActive;
    r.ManualTemperature = t.presetTemperature;
    r.Range = (t.range + QLatin1Char(' ') + t.rangeUnits).trimmed();
    r.Sensitivity = t.sensitivityScheme;

    // The text format holds the one trace shown, whatever the model's layout.
    r.TabCount = 1;
    WaveformTrace& trace = r.Traces[0];
    trace.Samples.assign(samples.begin(), samples.end());
    // The text fields keep no firmware window, so timing uses firmware 0, an empty window and the
    // long-ping setting.
    SetTraceTiming(trace, s.ModelFreq, s.LowVoltage, 0, {}, false);
    SetTraceThresholds(trace, s.ModelFreq, s.LowVoltage, t.thresholds);
}
} // namespace

// Longer traces mean a lower frequency class: more than 800 samples gives 95, 401..800 gives 150,
// and 400 or fewer, none included, gives 210.
int32_t ModelFreqForSampleCount(size_t samples) {
    if (samples > 800)
        return 95;
    if (samples > 400)
        return 150;
    return 210;
}

RecalledWaveform RecallWaveform(const WaveformFile& file, bool fahrenheit) {
    RecalledWaveform r;
    r.FileFormat = file.Format;
    r.Comments = file.Comments;
    // A text file without traces yields only the format and comments, with one tab and default
    // traces.
    if (file.Format == WaveformFileFormat::kText) {
        if (!file.Traces.empty())
            RecallText(file, r);
    } else {
        RecallBinary(file, fahrenheit, r);
    }
    return r;
}

// Copies every trace and the tab count as recalled; for a text file Eeprom stays empty.
WaveformTextExport TextExportOf(const RecalledWaveform& r) {
    WaveformTextExport e;
    e.Model = r.Model;
    e.SensorCode = r.Source.SensorCode;
    e.FWVersion = r.Source.FWVersion;
    e.Comments = r.Comments;
    e.TemperatureValue = r.Source.TemperatureValue;
    e.Eeprom = r.Eeprom;
    e.TabCount = r.TabCount;
    e.Traces = r.Traces;
    return e;
}
