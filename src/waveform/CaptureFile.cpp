/*
 * Builds what a save writes from the capture on show. CaptureWaveformFile fills a WaveformFile in
 * the format chosen from firmware and sensor code. It checks every stored trace against that
 * format before the sensor is touched. Only then does it read the EEPROM image or ask the window
 * fields, and it finally encodes the file through WaveformFileBytes, so a file that would not
 * encode is refused. DataFileRefusal is the up-front check, and CaptureWaveformFile repeats it.
 * CaptureTextExport copies the capture and a 256-byte EEPROM read into the text export without any
 * check.
 */
#include "waveform/CaptureFile.h"

#include "sensor/Sensor.h"

namespace {
// Narrows each sample to a byte. One sample outside 0..255 rejects the whole trace instead of
// being clipped; for example, a sample of 256 gives nullopt.
std::optional<std::vector<uint8_t>> Bytes(const WaveformTrace& trace) {
    std::vector<uint8_t> out;
    out.reserve(trace.Samples.size());
    for (int32_t sample : trace.Samples) {
        if (sample < 0 || sample > 255)
            return std::nullopt;
        out.push_back(static_cast<uint8_t>(sample));
    }
    return out;
}
} // namespace

std::optional<QString> DataFileRefusal(const WaveformSource& source) {
    // Text files are never refused; a binary format is refused whenever BinaryTraceLength gives 0
    // for the model's frequency class.
    if (ChooseWaveformFileFormat(source.FWVersion, source.SensorCode) !=
            WaveformFileFormat::kText &&
        BinaryTraceLength(source.ModelFreq) == 0)
        return QStringLiteral("Waveform files hold 95 kHz and 150 kHz sensors only; the text "
                              "export keeps this capture.");
    return std::nullopt;
}

std::optional<WaveformFile> CaptureWaveformFile(Sensor& sensor, const ShownCapture& c,
                                                const WindowFieldsSource& windowFields,
                                                QString* why) {
    WaveformFile file;
    file.Format = ChooseWaveformFileFormat(c.Source.FWVersion, c.Source.SensorCode);
    file.SensorCode = c.Source.SensorCode;
    file.FWVersion = c.Source.FWVersion;
    file.TemperatureValue = c.Source.TemperatureValue;
    file.Comments = c.Comments;

    // Runs after the header fields are filled but before any trace or sensor access, so a refused
    // capture never reads the EEPROM.
    if (const std::optional<QString> refusal = DataFileRefusal(c.Source)) {
        if (why)
            *why = *refusal;
        return std::nullopt;
    }
    // Which of c.Traces the file keeps, by index: the shown trace for text, four traces for the
    // 256-byte image format, otherwise trace 0, with trace 1 added for a 150 kHz model.
    std::vector<int32_t> stored;
    if (file.Format == WaveformFileFormat::kText) {
        stored = {c.ShownTrace};
    } else {
        if (file.Format == WaveformFileFormat::kImage256)
            stored = {0, 1, 2, 3};
        else
            stored =
                c.Source.ModelFreq == 150 ? std::vector<int32_t>{0, 1} : std::vector<int32_t>{0};
    }
    for (int32_t index : stored) {
        // at() throws std::out_of_range for an index past the traces held, for example a
        // ShownTrace out of range; this is not reported through why.
        const auto bytes = Bytes(c.Traces.at(static_cast<size_t>(index)));
        if (!bytes) {
            if (why)
                *why = QStringLiteral("A sample lies outside 0 to 255.");
            return std::nullopt;
        }
        if (file.Format != WaveformFileFormat::kText &&
            static_cast<int32_t>(bytes->size()) != BinaryTraceLength(c.Source.ModelFreq)) {
            // Known before the sensor is read for nothing.
            if (why)
                *why = QStringLiteral("A trace has %1 samples instead of %2.")
                           .arg(bytes->size())
                           .arg(BinaryTraceLength(c.Source.ModelFreq));
            return std::nullopt;
        }
        file.Traces.push_back(*bytes);
    }
    // The sensor is read only here, after every trace has passed. The two image formats copy
    // EEPROM256(true) or EEPROM(true), and every other format, text included, asks windowFields.
    switch (file.Format) {
    case WaveformFileFormat::kImage256: {
        const auto& image = sensor.EEPROM256(true);
        file.Eeprom.assign(image.begin(), image.end());
        break;
    }
    case WaveformFileFormat::kImage128: {
        const auto& image = sensor.EEPROM(true);
        file.Eeprom.assign(image.begin(), image.end());
        break;
    }
    default:
        file.Text = windowFields(sensor);
        break;
    }
    // Encoding once with an empty path acts as a last check, and why is passed on for its reason.
    if (!WaveformFileBytes(file, QString(), why))
        return std::nullopt;
    return file;
}

// Unlike CaptureWaveformFile, nothing is checked: every trace, the tab count and the 256-byte
// image are kept whatever format the sensor would save in.
WaveformTextExport CaptureTextExport(Sensor& sensor, const ShownCapture& c) {
    WaveformTextExport e;
    e.Model = c.Model;
    e.SensorCode = c.Source.SensorCode;
    e.FWVersion = c.Source.FWVersion;
    e.Comments = c.Comments;
    e.TemperatureValue = c.Source.TemperatureValue;
    const auto& image = sensor.EEPROM256(true);
    e.Eeprom.assign(image.begin(), image.end());
    e.TabCount = c.TabCount;
    e.Traces = c.Traces;
    return e;
}
