/*
 * Builds and reads the bytes of waveform data files. Binary formats 4 and 5 share one layout:
 * format byte, model code, firmware byte, EEPROM image, temperature byte, fixed-length traces,
 * then comments. BinaryHeadSize, BinaryTraceCount and BinaryTraceLength give the sizes that the
 * writer, the reader and the cut-short check all use, so they must stay in step. Text files are
 * handed to the text-format routines; writing picks the format from the Format field, reading from
 * the first byte. Every failure returns nullopt and, when a why string is given, leaves the reason
 * in it.
 */
#include "waveform/WaveformFile.h"

#include "sensor/ModelTable.h"
#include "waveform/WaveformTextFormat.h"

namespace {
// The image starts after the format, model code and firmware bytes.
constexpr int32_t kImage256Offset = 3;
constexpr int32_t kImage256Size = 256;
constexpr int32_t kImage128Size = 128;
constexpr int32_t kFormat5Traces = 4;

void Say(QString* why, const QString& text) {
    if (why)
        *why = text;
}

// Stored temperature: the integer part of value + 0.5 (a count above 255 is refused before).
uint8_t TemperatureByte(double value) {
    // Adding 0.5 before truncation rounds half up: 20.5 stores 21, 20.4 stores 20; NaN and
    // negative sums fail the test and store 0.
    const double rounded = value + 0.5;
    if (!(rounded >= 0.0))
        return 0;
    return rounded >= 255.0 ? 255 : static_cast<uint8_t>(rounded);
}

// How many traces a format-4 file of this frequency class holds after its 132-byte head.
int32_t Format4TraceCount(int32_t modelFreq) {
    // A 150 kHz format-4 file holds two traces; every other class holds one.
    return modelFreq == 150 ? 2 : 1;
}

int32_t ModelFreqOf(int32_t sensorCode) {
    const ModelRow* row = ModelTable::Find(sensorCode);
    // A code missing from the model table gives class 0, which BinaryTraceLength turns into 0
    // samples and so a refusal.
    return row ? row->modelFreq : 0;
}

int32_t BinaryHeadSize(int32_t format) {
    // Three leading bytes, the image and one temperature byte: 260 for format 5, 132 for format 4.
    return format == WaveformFileFormat::kImage256 ? kImage256Offset + kImage256Size + 1
                                                   : kImage256Offset + kImage128Size + 1;
}

int32_t BinaryTraceCount(int32_t format, int32_t modelFreq) {
    return format == WaveformFileFormat::kImage256 ? kFormat5Traces : Format4TraceCount(modelFreq);
}

std::optional<QByteArray> BinaryBytes(const WaveformFile& file, QString* why) {
    const bool five = file.Format == WaveformFileFormat::kImage256;
    const int32_t modelFreq = ModelFreqOf(file.SensorCode);
    const int32_t n = BinaryTraceLength(modelFreq);
    if (n == 0) {
        Say(why, QStringLiteral("Waveform files hold 95 kHz and 150 kHz sensors only."));
        return std::nullopt;
    }
    // Each of these is written as a single byte below, so anything outside 0 to 255 would be cut.
    if (file.SensorCode < 0 || file.SensorCode > 255 || file.FWVersion < 0 ||
        file.FWVersion > 255) {
        Say(why, QStringLiteral("The model code or firmware version does not fit in one byte."));
        return std::nullopt;
    }
    const size_t imageSize = five ? kImage256Size : kImage128Size;
    if (file.Eeprom.size() != imageSize) {
        Say(why, QStringLiteral("The EEPROM image has %1 bytes instead of %2.")
                     .arg(file.Eeprom.size())
                     .arg(imageSize));
        return std::nullopt;
    }
    const int32_t traces = BinaryTraceCount(file.Format, modelFreq);
    if (static_cast<int32_t>(file.Traces.size()) != traces) {
        Say(why, QStringLiteral("%1 traces are needed, %2 were given.")
                     .arg(traces)
                     .arg(file.Traces.size()));
        return std::nullopt;
    }
    for (const std::vector<uint8_t>& trace : file.Traces)
        if (static_cast<int32_t>(trace.size()) != n) {
            Say(why,
                QStringLiteral("A trace has %1 samples instead of %2.").arg(trace.size()).arg(n));
            return std::nullopt;
        }
    // A count the byte cannot carry would come back as 255 and move the recalled distance axis.
    if (!(file.TemperatureValue + 0.5 < 256.0)) {
        Say(why, QStringLiteral("The temperature count %1 is above the 255 (about 75 °C) a "
                                "waveform file can hold; saved, the file would show distances "
                                "worked out for another temperature.")
                     .arg(file.TemperatureValue, 0, 'f', 0));
        return std::nullopt;
    }
    // The comment encoder may fail with its own reason, which is passed on unchanged.
    const std::optional<QByteArray> comments = CommentBytes(file.Comments, why);
    if (!comments)
        return std::nullopt;

    QByteArray out;
    // A 95 kHz format-5 file needs 260 + 4 × 1680 = 6980 bytes before its comments.
    out.reserve(BinaryHeadSize(file.Format) + traces * n + comments->size());
    // This order is the layout ParseBinary and BinaryFileCutShort read back.
    out.append(static_cast<char>(file.Format));
    out.append(static_cast<char>(file.SensorCode));
    out.append(static_cast<char>(file.FWVersion));
    out.append(reinterpret_cast<const char*>(file.Eeprom.data()),
               static_cast<qsizetype>(file.Eeprom.size()));
    out.append(static_cast<char>(TemperatureByte(file.TemperatureValue)));
    for (const std::vector<uint8_t>& trace : file.Traces)
        out.append(reinterpret_cast<const char*>(trace.data()), static_cast<qsizetype>(n));
    out.append(*comments);
    return out;
}

std::optional<WaveformFile> ParseBinary(const QByteArray& bytes, QString* why, QStringList* notes) {
    // Byte 0 is read before any size check; ParseWaveformFile only calls this with non-empty
    // bytes.
    const auto u = [&bytes](qsizetype i) { return static_cast<uint8_t>(bytes.at(i)); };
    WaveformFile file;
    file.Format = u(0);
    // The head size depends on the format byte alone, so the length can be checked before anything
    // else is read.
    const int32_t head = BinaryHeadSize(file.Format);
    if (bytes.size() < head) {
        Say(why, QStringLiteral("The file ends within its fixed part."));
        return std::nullopt;
    }
    file.SensorCode = u(1);
    file.FWVersion = u(2);
    const int32_t modelFreq = ModelFreqOf(file.SensorCode);
    const int32_t n = BinaryTraceLength(modelFreq);
    // A model code outside the binary classes is refused before any sample offset is worked out
    // from it.
    if (n == 0) {
        Say(why,
            QStringLiteral("Model code %1 is not one this format holds.").arg(file.SensorCode));
        return std::nullopt;
    }
    const int32_t traces = BinaryTraceCount(file.Format, modelFreq);
    const qsizetype fixed = head + qsizetype(traces) * n;
    if (bytes.size() < fixed) {
        Say(why, QStringLiteral("The file has %1 bytes; its samples need %2.")
                     .arg(bytes.size())
                     .arg(fixed));
        return std::nullopt;
    }
    // Recovers the image size from the head: 256 for format 5, 128 for format 4.
    const qsizetype imageSize = head - kImage256Offset - 1;
    file.Eeprom.assign(bytes.begin() + kImage256Offset,
                       bytes.begin() + kImage256Offset + imageSize);
    // The temperature count is the last byte of the head.
    file.TemperatureValue = u(head - 1);
    for (int32_t t = 0; t < traces; ++t) {
        const auto from = bytes.begin() + head + qsizetype(t) * n;
        file.Traces.emplace_back(from, from + n);
    }
    // Everything after the samples is comments; CommentText may mend them and add notes.
    const std::optional<QString> comments = CommentText(bytes.mid(fixed), why, notes);
    if (!comments)
        return std::nullopt;
    file.Comments = *comments;
    return file;
}
} // namespace

int32_t ChooseWaveformFileFormat(int32_t fwVersion, int32_t sensorCode) {
    // Firmware 60 and later always gets format 5, whatever the model; only after that are model
    // codes looked at.
    if (fwVersion >= 60)
        return WaveformFileFormat::kImage256;
    if (sensorCode == 101 || sensorCode == 141 || sensorCode == 142)
        return WaveformFileFormat::kImage128;
    // Model 102 uses format 4 only with firmware 4 to 20; with firmware 30 it falls through to
    // text.
    if (sensorCode == 102 && fwVersion >= 4 && fwVersion <= 20)
        return WaveformFileFormat::kImage128;
    return WaveformFileFormat::kText;
}

int32_t BinaryTraceLength(int32_t modelFreq) {
    switch (modelFreq) {
    case 95:
        return 1680;
    case 150:
        return 800;
    default:
        // A length of 0 makes the binary writer and reader refuse the class.
        return 0;
    }
}

std::optional<QByteArray> WaveformFileBytes(const WaveformFile& file, const QString& path,
                                            QString* why) {
    switch (file.Format) {
    case WaveformFileFormat::kImage256:
    case WaveformFileFormat::kImage128:
        return BinaryBytes(file, why);
    case WaveformFileFormat::kText:
        return TextFormatBytes(file, path, why);
    default:
        Say(why, QStringLiteral("There is no waveform file format %1.").arg(file.Format));
        return std::nullopt;
    }
}

bool BinaryFileCutShort(const QByteArray& bytes) {
    // Empty bytes, or bytes whose first byte marks no binary format, were never begun as a binary
    // file.
    if (bytes.isEmpty())
        return false;
    const auto format = static_cast<uint8_t>(bytes.at(0));
    if (format != WaveformFileFormat::kImage128 && format != WaveformFileFormat::kImage256)
        return false;
    const int32_t head = BinaryHeadSize(format);
    if (bytes.size() < head)
        return true;
    const int32_t modelFreq = ModelFreqOf(static_cast<uint8_t>(bytes.at(1)));
    const int32_t n = BinaryTraceLength(modelFreq);
    // An unknown model code gives n of 0 and so false: such a file is unreadable rather than cut
    // short.
    return n > 0 && bytes.size() < head + qsizetype(BinaryTraceCount(format, modelFreq)) * n;
}

std::optional<WaveformFile> ParseWaveformFile(const QByteArray& bytes, QString* why,
                                              QStringList* notes) {
    // Tested first so that reading byte 0 below stays in range.
    if (bytes.isEmpty()) {
        Say(why, QStringLiteral("The file is empty."));
        return std::nullopt;
    }
    const auto first = static_cast<uint8_t>(bytes.at(0));
    if (first == WaveformFileFormat::kImage128 || first == WaveformFileFormat::kImage256)
        return ParseBinary(bytes, why, notes);
    // Any other first byte goes to the text parser, which decides whether the bytes are a waveform
    // file at all.
    return ParseTextFormat(bytes, why, notes);
}
