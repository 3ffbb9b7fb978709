// Waveform data files typed byte by byte and line by line from the file layouts, read from disk
// as the recall command reads them, and files saved and read back.

#include "waveform/WaveformFile.h"
#include "waveform/RecalledWaveform.h"
#include "waveform/WaveformFileIO.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Recalled temperatures here work out as count × kPerCount − 50 °C: count 150 gives 73.31 − 50 =
// 23.3 °C, and 77 °F (25 °C) is expected as count 75 / kPerCount.
constexpr double kPerCount = 135.0 / 276.21; // °C per temperature count (standard models)
constexpr double kVoltsTolerance = 1e-6;     // threshold volts are single precision
// A stage whose level index is 0 shows 0 V, and its step time is expected here, as in the
// long-ping sets of the recall tests.
constexpr double kOffStage = 200000.0;       // where a stage that is off is moved to

// A binary file laid out by hand: byte 0 the format, 1 the model code, 2 the firmware, the
// EEPROM image from byte 3, then the temperature byte, the traces and the comments.
class BinaryFile {
public:
    // Zero-fills the whole fixed part, so every byte a test does not set reads as 0; only the tail
    // passed to Bytes follows it.
    BinaryFile(int format, int code, int fw, qsizetype fixedSize) : m_bytes(fixedSize, '\0') {
        Put(0, format);
        Put(1, code);
        Put(2, fw);
    }
    // Writes in place without growing the array, so the offset must lie below the size given to
    // the constructor.
    void Put(qsizetype offset, int value) { m_bytes[offset] = static_cast<char>(value); }
    // EEPROM address a sits at file byte 3 + a, after the three header bytes.
    void Ee(int address, int value) { Put(3 + address, value); }
    void EeWord(int address, int value) {
        // Words are stored low byte first: 0xFFFE goes in as 0xFE then 0xFF, and is recalled as
        // range calibration -2.
        Ee(address, value & 0xFF);
        Ee(address + 1, (value >> 8) & 0xFF);
    }
    // Four threshold indexes from `levels` on, the three stage times as words from `times` on.
    void EeThresholds(int levels, int times, const ThresholdSet& t) {
        // Each level index takes one byte; the three stage times follow as words, so a set fills 4
        // bytes from levels and 6 from times.
        const int32_t indexes[] = {t.Thresh1, t.Thresh2, t.Thresh3, t.Thresh4};
        for (int i = 0; i < 4; ++i)
            Ee(levels + i, indexes[i]);
        EeWord(times, t.Thresh2Time);
        EeWord(times + 2, t.Thresh3Time);
        EeWord(times + 4, t.Thresh4Time);
    }
    void EeText(int address, const char* text, int width) {
        // Copies text up to its end, then pads with spaces to the full width; the pointer stops
        // advancing at the terminator.
        for (int i = 0; i < width; ++i)
            Ee(address + i, *text ? *text++ : ' ');
    }
    // A trace of n samples: first, then `fill` throughout, then last.
    void Trace(qsizetype offset, int n, int first, int fill, int last) {
        // Fills every sample first, then overwrites the ends; with n of 1 the last write lands on
        // the first byte.
        for (int i = 0; i < n; ++i)
            Put(offset + i, fill);
        Put(offset, first);
        Put(offset + n - 1, last);
    }
    // Appends the tail after the fixed part; the hand-made files put their comments there.
    QByteArray Bytes(const QByteArray& tail = {}) const { return m_bytes + tail; }

private:
    QByteArray m_bytes;
};

// The settings both hand-made formats carry in their EEPROM images.
void FillCommonImage(BinaryFile& f) {
    // Bytes 1 to 4 are read low byte first with the top bit of 0x84 dropped: 0x04030201 is the
    // 67305985 the recall tests expect.
    f.Ee(1, 0x01); // serial: the fourth byte's top bit is not part of it
    f.Ee(2, 0x02);
    f.Ee(3, 0x03);
    f.Ee(4, 0x84);
    f.EeWord(5, 0xFFFE); // range calibration -2
    // A 32-byte, space-padded description field from address 41; recall shows it without the
    // padding, as "Tank 4 level".
    f.EeText(41, "Tank 4 level", 32);
    f.Ee(95, 1);   // preset temperature on
    // Count 143 is 143 × kPerCount − 50 = 19.9 °C, or 67.8 °F, the manual temperature recalled.
    f.Ee(96, 143); // preset temperature count
    // Recalled as the short- and long-ping gain switch times 1500 and 3000 in the format-5 file;
    // the format-4 files, all below firmware 60, show 0.
    f.EeWord(117, 1500);
    f.EeWord(125, 3000);
}

// Format 5, code 102 (150 kHz), firmware 65: 3460 bytes before the comments. Trace k starts
// with 10 + k, holds 50 + k and ends with 200 + k.
QByteArray Format5File150(const QByteArray& comments = {}) {
    // 3460 = 3 header bytes + 256 EEPROM bytes + 1 temperature byte + 4 traces of 800 samples.
    BinaryFile f(5, 102, 65, 3460);
    FillCommonImage(f);
    f.EeThresholds(11, 15, {19, 15, 9, 3, 1000, 2000, 3000});
    f.EeThresholds(30, 34, {13, 8, 5, 0, 5000, 7500, 10000});
    // At 2.5 ticks per µs, 150 and 40000 ticks are 60 and 16000 µs and pass the window checks; 600
    // and 20000 fail them, so the long-ping traces keep 70 and 18676 µs.
    f.EeWord(130, 150);   // short ping from 60 µs
    f.EeWord(132, 40000); // to 16000 µs
    f.EeWord(134, 600);   // 240 µs: too late a start, not taken
    f.EeWord(136, 20000); // 8000 µs: too early an end, not taken
    f.Ee(239, 254);       // Plus
    // Byte 3 + 256, directly after the image.
    f.Put(259, 150);      // temperature count
    for (int k = 0; k < 4; ++k)
        f.Trace(260 + k * 800, 800, 10 + k, 50 + k, 200 + k);
    return f.Bytes(comments);
}

// Format 4 of a 95 kHz (code 141: 1812 bytes, one trace) or 150 kHz sensor (code 142 and 102:
// 1732 bytes, two traces).
QByteArray Format4File(int code, int fw, const QByteArray& comments = {}) {
    // Code 141 is the only 95 kHz code here; every other code is laid out as 150 kHz.
    const bool is95 = code == 141;
    // 1812 = 3 + 128 + 1 + 1680 and 1732 = 3 + 128 + 1 + 2 × 800: a 128-byte image, the
    // temperature at byte 131, and traces from byte 132.
    BinaryFile f(4, code, fw, is95 ? 1812 : 1732);
    FillCommonImage(f);
    f.EeThresholds(11, 15, {17, 12, 6, 2, 500, 1000, 1500});
    f.EeThresholds(30, 34, {7, 4, 0, 0, 4000, 0, 0});
    // Count 60: 60 × kPerCount − 50 gives the -20.7 deg. C that every format-4 case expects.
    f.Put(131, 60);
    if (is95) {
        f.Trace(132, 1680, 21, 90, 31);
    } else {
        f.Trace(132, 800, 22, 91, 32);
        f.Trace(932, 800, 23, 92, 33);
    }
    return f.Bytes(comments);
}

// A format-3 file as its 51 line kinds lay it out; the parts tests vary are fields.
struct TextParts {
    // The defaults are what the format-3 tests expect back, such as model X-510/150 read as code
    // 102 and "77.0" with "Deg. F" shown as "77.0 Deg. F".
    QByteArray model = "X-510/150";
    QByteArray temperature = "77.0";
    QByteArray units = "Deg. F";
    QList<QByteArray> comments = {"First line", "Second line says 6"};
    // Sample lines carry a space on both sides, the style the saver also writes (" 255 ").
    QList<QByteArray> samples = {" 4 ", " 200 ", " 0 ", " 255 ", " 7 "};
};

// Builds the lines without terminators, so TextWithLine can edit the list before Joined adds them.
QList<QByteArray> TextLines(const TextParts& p) {
    QList<QByteArray> lines = {
        "C:\\Data\\tank.plot, ultrasonic data file for an RQ40A or RT-20 Series sensor",
        "Data Format Follows",
        "Data Format = 3",
        "Serial Number = 1234567",
        "Model = " + p.model,
        "Preset Temperature Active = True",
        "Preset Temperature = 20.0",
        "Temperature = " + p.temperature,
        "Temperature Units = " + p.units,
        "User Specified Max Range = 120.00",
        "Rep Rate, Pings/Sec = 10",
        "Thresh1 =  13 ",
        "Thresh2 =  8 ",
        "Thresh3 =  5 ",
        "Thresh4 =  0 ",
        "Thresh2Time =  5000 ",
        "Thresh3Time =  7500 ",
        "Thresh4Time =  10000 ",
        "User Description = Tank 4 level",
        "Range = 48.25",
        "Range Units = in",
        "Plot Comments = ",
    };
    // Comment lines sit between "Plot Comments = " and a line holding only byte 0x06, which ends
    // them; a file without that line is refused.
    lines << p.comments;
    lines << QByteArray("\x06");
    // The settings after the end of the comments; the format-3 test checks most of them field by
    // field in WaveformTextFields.
    lines << QList<QByteArray>{
        "software version = 2.5.0",
        "firmware version =  25",
        "Switch Mode = False",
        "range1 X 128 inches =  1280",
        "range2 X 128 inches =  15360",
        "millivolts1 = -20",
        "millivolts2 =  10000",
        "no target millivolts =  10500",
        "close setpoint X 128 inches =  2560",
        "far setpoint X 128 inches =  7680",
        "near distance digital output index =  1 ",
        "mid distance digital output index =  2 ",
        "far distance digital output index =  0 ",
        "no echo digital output index =  1 ",
        "user specified max range X 128 inches =  15360",
        "hysteresis = 5",
        "trigger mode index =  0 ",
        "average type index =  1 ",
        "average samples index =  3 ",
        "no echo time out = 10",
        "sensitivity scheme = Standard",
        "self heating correction =  1 ",
        "PWMCalVal =  812 ",
        "LockOut =  1200 ",
        "EnabledErrors =  15 ",
        "ErrorIndication =  0 ",
    };
    // The samples come last, one per line, up to the end of the file.
    lines << p.samples;
    return lines;
}

QByteArray Joined(const QList<QByteArray>& lines) {
    QByteArray out;
    // Every line, the last one included, ends in CR LF.
    for (const QByteArray& line : lines)
        out += line + "\r\n";
    return out;
}

QByteArray TextFile(const TextParts& parts = {}) {
    return Joined(TextLines(parts));
}

QList<QByteArray> SampleLines(int count) {
    QList<QByteArray> lines;
    for (int i = 0; i < count; ++i)
        lines << " " + QByteArray::number(i % 256) + " ";
    return lines;
}

// The file as it comes back from disk.
std::optional<WaveformFile> Load(const QByteArray& bytes, QString* why = nullptr) {
    // The temporary directory lives until the function returns, which is after LoadWaveformFile
    // has read the file.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("recalled.plot"));
    QFile f(path);
    // A failed write returns nullopt without setting why, so the caller's printed message is then
    // empty.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return std::nullopt;
    f.close();
    return LoadWaveformFile(path, why);
}

struct TraceExpected {
    // Index into RecalledWaveform::Traces.
    size_t index;
    double startUSec;
    double endUSec;
    // Volts of the four threshold levels, compared within kVoltsTolerance.
    std::array<double, 4> volts;
    // Step times of stages 2 to 4 in µs; a stage that is off holds kOffStage.
    std::array<double, 3> stepsUSec;
    int32_t gainSwitchUSec;
    // first, fill and last are compared with the first, second and last samples, as
    // BinaryFile::Trace lays them out.
    int32_t first;
    int32_t fill;
    int32_t last;
    int32_t count;
};

void ExpectTrace(const RecalledWaveform& r, const TraceExpected& e) {
    SCOPED_TRACE(testing::Message() << "trace " << e.index);
    // at() throws on a missing trace, which fails the test instead of reading past the vector.
    const WaveformTrace& t = r.Traces.at(e.index);
    EXPECT_DOUBLE_EQ(t.StartUSec, e.startUSec);
    EXPECT_DOUBLE_EQ(t.EndUSec, e.endUSec);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(t.ThresholdVolts[i], e.volts[i], kVoltsTolerance) << "level " << i + 1;
    for (size_t i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ(t.ThresholdStepUSec[i], e.stepsUSec[i]) << "step " << i + 2;
    EXPECT_EQ(t.GainSwitchUSec, e.gainSwitchUSec);
    // ASSERT leaves this helper before front(), at(1) and back() are taken on a trace of the wrong
    // size; the calling test goes on.
    ASSERT_EQ(t.SampleCount(), e.count);
    EXPECT_EQ(t.Samples.front(), e.first);
    EXPECT_EQ(t.Samples.at(1), e.fill);
    EXPECT_EQ(t.Samples.back(), e.last);
}

// The format depends on firmware and code together, with no single cutoff: code 102 gives 3 at
// firmware 3 and 25, 4 at 4 and 20, and 5 at 65, while code 141 moves from 4 to 5 between firmware
// 59 and 60.
TEST(WaveformFileFormat, ChosenByFirmwareAndModel) {
    const struct {
        int32_t fw;
        int32_t code;
        int32_t format;
    } cases[] = {
        {65, 102, 5}, {60, 141, 5}, {59, 141, 4}, {3, 101, 4}, {59, 142, 4},
        {4, 102, 4},  {20, 102, 4}, {25, 102, 3}, {3, 102, 3}, {59, 100, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChooseWaveformFileFormat(c.fw, c.code), c.format) << c.code << " fw " << c.fw;
}

TEST(WaveformFileRecall, Format5HandMadeShowsTheSensorItCameFrom) {
    QString why;
    // Byte 0xE9 and the CR LF in the tail are expected back as é and a plain line feed.
    const auto file = Load(Format5File150("Line one\r\nZ\xe9ro 6"), &why);
    ASSERT_TRUE(file) << why.toStdString();
    EXPECT_EQ(file->Format, 5);
    EXPECT_EQ(file->SensorCode, 102);
    EXPECT_EQ(file->FWVersion, 65);
    // Format 5 keeps a 256-byte image; format 4 keeps one of 128.
    ASSERT_EQ(file->Eeprom.size(), 256u);
    EXPECT_EQ(file->Eeprom[239], 254);
    // TemperatureValue holds the raw count from byte 259, not degrees.
    EXPECT_EQ(file->TemperatureValue, 150.0);
    ASSERT_EQ(file->Traces.size(), 4u);
    EXPECT_EQ(file->Comments, QStringLiteral("Line one\nZ\u00e9ro 6"));

    const RecalledWaveform r = RecallWaveform(*file, false);
    EXPECT_EQ(r.FileFormat, 5);
    EXPECT_EQ(r.Source.SensorCode, 102);
    EXPECT_EQ(r.Source.FWVersion, 65);
    // Set from the value 254 at EEPROM address 239, which a 128-byte image cannot hold.
    EXPECT_TRUE(r.Source.PlusEnabled);
    EXPECT_FALSE(r.Source.LowVoltage);
    EXPECT_EQ(r.Source.ModelFreq, 150);
    EXPECT_EQ(r.Source.RangeCal, -2);
    EXPECT_EQ(r.Source.TemperatureValue, 150.0);
    EXPECT_EQ(r.Model, QStringLiteral("X-510/150"));
    EXPECT_EQ(r.SerialNumber, QStringLiteral("67305985"));
    EXPECT_EQ(r.FirmwareVersion, QStringLiteral("65"));
    EXPECT_EQ(r.UserDescription, QStringLiteral("Tank 4 level"));
    EXPECT_EQ(r.OutputType, QStringLiteral("Volts"));
    EXPECT_EQ(r.Temperature, QStringLiteral("23.3 deg. C"));
    EXPECT_TRUE(r.PresetTemperatureActive);
    EXPECT_EQ(r.ManualTemperature, QStringLiteral("19.9 deg. C"));
    EXPECT_EQ(r.Comments, QStringLiteral("Line one\nZ\u00e9ro 6"));
    EXPECT_EQ(r.Eeprom, file->Eeprom);
    // Six tabs against four recorded traces; the combined short- and long-ping traces are checked
    // below.
    EXPECT_EQ(r.TabCount, 6);

    // Short ping: thresholds from EEPROM 11 to 20 (2.5 ticks per µs), its own window.
    const std::array<double, 4> sp{3.44, 2.71, 2.08, 1.46};
    // Stage times of 1000, 2000 and 3000 ticks divided by 2.5 ticks per µs.
    const std::array<double, 3> spSteps{400.0, 800.0, 1200.0};
    // Long ping: thresholds from 30 to 39, the default window (its own is not plausible).
    const std::array<double, 4> lp{2.50, 2.03, 1.67, 0.0};
    // Times of 5000 and 7500 ticks become 2000 and 3000 µs; stage 4 has level index 0, so it is
    // off.
    const std::array<double, 3> lpSteps{2000.0, 3000.0, kOffStage};
    const TraceExpected traces[] = {
        {0, 60.0, 16000.0, sp, spSteps, 1500, 10, 50, 200, 800},
        {1, 60.0, 16000.0, sp, spSteps, 1500, 11, 51, 201, 800},
        {2, 70.0, 18676.0, lp, lpSteps, 3000, 12, 52, 202, 800},
        {3, 70.0, 18676.0, lp, lpSteps, 3000, 13, 53, 203, 800},
    };
    for (const TraceExpected& e : traces)
        ExpectTrace(r, e);
    EXPECT_EQ(r.Traces[TraceIndex::kShortCombined].SampleCount(), 800);
    EXPECT_EQ(r.Traces[TraceIndex::kLongCombined].SampleCount(), 800);

    // The second argument selects Fahrenheit: 23.31 °C × 1.8 + 32 gives 74.0, and 19.89 °C gives
    // 67.8.
    const RecalledWaveform f = RecallWaveform(*file, true);
    EXPECT_EQ(f.Temperature, QStringLiteral("74.0 deg. F"));
    EXPECT_EQ(f.ManualTemperature, QStringLiteral("67.8 deg. F"));
}

TEST(WaveformFileRecall, Format4HandMadeByFrequencyClass) {
    // 142 firmware 4 keeps a short-ping set of its own; firmware 5 and code 102 firmware 16 take
    // the image's; code 102 firmware 4 its built-in set, stage 2 at 3750 ticks. Before firmware 60
    // there is no gain switch: the words it later lives in are not read as one.
    const std::array<double, 4> imageSp{2.92, 2.34, 1.72, 1.41};
    const std::array<double, 3> imageSpSteps{200.0, 400.0, 600.0};
    // The long-ping set 7, 4, 0, 0 with stage 2 at 4000 ticks: 1600 µs at 150 kHz, and 3200 µs in
    // the 95 kHz case below.
    const std::array<double, 4> lp150{1.88, 1.56, 0.0, 0.0};
    const std::array<double, 3> lp150Steps{1600.0, kOffStage, kOffStage};
    const struct {
        int32_t code;
        int32_t fw;
        qsizetype size;
        const char* model;
        const char* output;
        int32_t tabs;
        std::vector<TraceExpected> traces;
    } cases[] = {
        {141,
         50,
         1812,
         "X-530/95",
         "milliAmps",
         1,
         {{0,
           104.0,
           39272.0,
           {1.88, 1.56, 0.0, 0.0},
           {3200.0, kOffStage, kOffStage},
           0,
           21,
           90,
           31,
           1680}}},
        {142,
         4,
         1732,
         "X-530/150",
         "milliAmps",
         2,
         {{0, 70.0, 18676.0, {2.97, 2.50, 2.03, 1.46}, {785.6, 876.0, 982.8}, 0, 22, 91, 32, 800},
          {1, 70.0, 18676.0, lp150, lp150Steps, 0, 23, 92, 33, 800}}},
        {142,
         5,
         1732,
         "X-530/150",
         "milliAmps",
         2,
         {{0, 70.0, 18676.0, imageSp, imageSpSteps, 0, 22, 91, 32, 800},
          {1, 70.0, 18676.0, lp150, lp150Steps, 0, 23, 92, 33, 800}}},
        {102,
         4,
         1732,
         "X-510/150",
         "Volts",
         2,
         {{0,
           70.0,
           18676.0,
           {2.50, 2.03, 0.0, 0.0},
           {1500.0, kOffStage, kOffStage},
           0,
           22,
           91,
           32,
           800},
          {1, 70.0, 18676.0, lp150, lp150Steps, 0, 23, 92, 33, 800}}},
        {102,
         16,
         1732,
         "X-510/150",
         "Volts",
         2,
         {{0, 70.0, 18676.0, imageSp, imageSpSteps, 0, 22, 91, 32, 800},
          {1, 70.0, 18676.0, lp150, lp150Steps, 0, 23, 92, 33, 800}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " fw " << c.fw);
        // "note" is appended as the comment tail, which is why each size check adds 4.
        const QByteArray bytes = Format4File(c.code, c.fw, "note");
        ASSERT_EQ(bytes.size(), c.size + 4);
        QString why;
        const auto file = Load(bytes, &why);
        ASSERT_TRUE(file) << why.toStdString();
        EXPECT_EQ(file->Format, 4);
        // The image is 128 bytes whatever the code.
        EXPECT_EQ(file->Eeprom.size(), 128u);
        EXPECT_EQ(file->Traces.size(), c.traces.size());
        const RecalledWaveform r = RecallWaveform(*file, false);
        EXPECT_EQ(r.Source.SensorCode, c.code);
        EXPECT_EQ(r.Source.FWVersion, c.fw);
        EXPECT_FALSE(r.Source.PlusEnabled); // a 128-byte image has no address 239
        // Range calibration comes from the same word at address 5 as in format 5.
        EXPECT_EQ(r.Source.RangeCal, -2);
        EXPECT_EQ(r.Model, QString::fromLatin1(c.model));
        EXPECT_EQ(r.OutputType, QString::fromLatin1(c.output));
        EXPECT_EQ(r.SerialNumber, QStringLiteral("67305985"));
        EXPECT_EQ(r.UserDescription, QStringLiteral("Tank 4 level"));
        EXPECT_EQ(r.Temperature, QStringLiteral("-20.7 deg. C"));
        EXPECT_EQ(r.Comments, QStringLiteral("note"));
        // Tabs follow the trace count: one at 95 kHz, two at 150.
        EXPECT_EQ(r.TabCount, c.tabs);
        for (const TraceExpected& e : c.traces)
            ExpectTrace(r, e);
    }
}

TEST(WaveformFileRecall, Format3HandMadeShowsTheWindowItRecorded) {
    QString why;
    const auto file = Load(TextFile(), &why);
    ASSERT_TRUE(file) << why.toStdString();
    EXPECT_EQ(file->Format, 3);
    // FWVersion comes from the "firmware version =  25" line.
    EXPECT_EQ(file->FWVersion, 25);
    const WaveformTextFields& t = file->Text;
    EXPECT_EQ(t.serialNumber, QStringLiteral("1234567"));
    EXPECT_EQ(t.model, QStringLiteral("X-510/150"));
    EXPECT_TRUE(t.presetTemperatureActive);
    EXPECT_EQ(t.presetTemperature, QStringLiteral("20.0"));
    EXPECT_EQ(t.userSpecMaxRange, QStringLiteral("120.00"));
    EXPECT_EQ(t.repRate, QStringLiteral("10"));
    // Thresholds parse despite the padding spaces around each number.
    EXPECT_EQ(t.thresholds, (ThresholdSet{13, 8, 5, 0, 5000, 7500, 10000}));
    EXPECT_EQ(t.softwareVersion, QStringLiteral("2.5.0"));
    EXPECT_FALSE(t.switchMode);
    EXPECT_FALSE(t.currentOutput); // "millivolts"
    EXPECT_EQ(t.range2, 15360);
    EXPECT_EQ(t.output1, -20);
    EXPECT_EQ(t.noTargetOutput, 10500);
    EXPECT_EQ(t.midOutputIndex, 2);
    EXPECT_EQ(t.hysteresis, QStringLiteral("5"));
    EXPECT_EQ(t.averageSamplesIndex, 3);
    EXPECT_EQ(t.noEchoTimeout, QStringLiteral("10"));
    EXPECT_EQ(t.calVal10V, 812);
    EXPECT_EQ(t.lockOutLp, 1200);
    EXPECT_EQ(t.enableErrors, 15);
    EXPECT_EQ(t.errors, 0);
    // Comment lines are joined with LF, and the 0x06 line is not part of them.
    EXPECT_EQ(file->Comments, QStringLiteral("First line\nSecond line says 6"));
    ASSERT_EQ(file->Traces.size(), 1u);
    // Each sample line, spaces and all, yields one byte.
    EXPECT_EQ(file->Traces[0], (std::vector<uint8_t>{4, 200, 0, 255, 7}));

    const RecalledWaveform r = RecallWaveform(*file, false);
    EXPECT_EQ(r.FileFormat, 3);
    // Format 3 stores no code; 102 and 150 kHz come from the Model text.
    EXPECT_EQ(r.Source.SensorCode, 102);
    EXPECT_EQ(r.Source.ModelFreq, 150);
    EXPECT_EQ(r.Source.FWVersion, 25);
    // Format 3 gives range calibration 0.
    EXPECT_EQ(r.Source.RangeCal, 0);
    EXPECT_EQ(r.Model, QStringLiteral("X-510/150"));
    EXPECT_EQ(r.SerialNumber, QStringLiteral("1234567"));
    EXPECT_EQ(r.UserDescription, QStringLiteral("Tank 4 level"));
    // Temperature, manual temperature and range are shown as the file's texts, not worked out from
    // counts: "77.0" and "Deg. F" are joined with a space.
    EXPECT_EQ(r.Temperature, QStringLiteral("77.0 Deg. F"));
    EXPECT_EQ(r.ManualTemperature, QStringLiteral("20.0"));
    EXPECT_TRUE(r.PresetTemperatureActive);
    EXPECT_EQ(r.Range, QStringLiteral("48.25 in"));
    EXPECT_EQ(r.Sensitivity, QStringLiteral("Standard"));
    // Format 3 carries no image.
    EXPECT_TRUE(r.Eeprom.empty());
    EXPECT_EQ(r.TabCount, 1);
    // Levels 13, 8, 5, 0 give the same volts as the format-5 long-ping set with those indexes, and
    // the window is the 150 kHz default.
    ExpectTrace(
        r,
        {0, 70.0, 18676.0, {2.50, 2.03, 1.67, 0.0}, {2000.0, 3000.0, kOffStage}, 0, 4, 200, 7, 5});
    // Only the first trace is filled.
    EXPECT_TRUE(r.Traces[1].Samples.empty());
}

// Model texts are matched exactly: lowercase "x-510/150" gives code 0. With code 0 the frequency
// follows the sample count: 1680 gives 95 kHz, 401 gives 150, and 400 or 320 give 210. Units are
// read in any letter case, and "n/a" falls back to the count for 20 °C, 70 / kPerCount.
TEST(WaveformFileRecall, Format3ModelAndTemperatureFromTheShownTexts) {
    const struct {
        QByteArray model;
        QByteArray temperature;
        QByteArray units;
        int samples;
        int32_t code;
        int32_t modelFreq;
        bool lowVoltage;
        // Expected count is (°C + 50) / kPerCount, or / 0.58651 in the low-voltage cases; -10.5 °F
        // is -212.5 / 9 °C.
        double count;
    } cases[] = {
        {"X-510/150", "77.0", "Deg. F", 800, 102, 150, false, 75.0 / kPerCount},
        {"RQ43A", "25.0", "Deg. C", 1680, 101, 95, false, 75.0 / kPerCount},
        {"X-515/150", "20", "Deg. C", 800, 104, 150, true, 70.0 / 0.58651},
        {"Custom", "n/a", "Deg. F", 1680, 0, 95, false, 70.0 / kPerCount},
        {"Custom", "-10.5 deg", "deg. f", 401, 0, 150, false, (-212.5 / 9.0 + 50.0) / kPerCount},
        {"x-510/150", "", "", 320, 0, 210, true, 70.0 / 0.58651},
        {"Custom", "12.5", "Deg. C", 400, 0, 210, false, 62.5 / kPerCount},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model.toStdString() + " " + c.temperature.toStdString() + " " +
                     c.units.toStdString());
        TextParts parts;
        parts.model = c.model;
        parts.temperature = c.temperature;
        parts.units = c.units;
        // When the model text is unknown, the sample count decides ModelFreq.
        parts.samples = SampleLines(c.samples);
        QString why;
        const auto file = Load(TextFile(parts), &why);
        ASSERT_TRUE(file) << why.toStdString();
        const RecalledWaveform r = RecallWaveform(*file, false);
        EXPECT_EQ(r.Source.SensorCode, c.code);
        EXPECT_EQ(r.Source.ModelFreq, c.modelFreq);
        EXPECT_EQ(r.Source.LowVoltage, c.lowVoltage);
        EXPECT_NEAR(r.Source.TemperatureValue, c.count, 1e-9);
        EXPECT_EQ(r.Traces[0].SampleCount(), c.samples);
    }
}

// A file of every format, built field by field.
WaveformFile BinaryContent(int32_t format, int32_t code, int32_t fw, int traces, int n) {
    WaveformFile f;
    f.Format = format;
    f.SensorCode = code;
    f.FWVersion = fw;
    // The image size follows the format: 256 bytes for 5, 128 otherwise.
    f.Eeprom.resize(format == 5 ? 256 : 128);
    for (size_t a = 0; a < f.Eeprom.size(); ++a)
        f.Eeprom[a] = static_cast<uint8_t>(255 - a);
    // Count 141 fits in the one temperature byte.
    f.TemperatureValue = 141.0;
    for (int t = 0; t < traces; ++t) {
        std::vector<uint8_t> samples(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            samples[size_t(i)] = static_cast<uint8_t>((i * 7 + t * 31) % 256);
        f.Traces.push_back(samples);
    }
    return f;
}

WaveformFile TextContent() {
    WaveformFile f;
    f.Format = 3;
    f.FWVersion = 25;
    WaveformTextFields& t = f.Text;
    t.serialNumber = QStringLiteral("1234567");
    t.model = QStringLiteral("X-510/150");
    t.presetTemperatureActive = true;
    t.presetTemperature = QStringLiteral("20.0");
    t.temperature = QStringLiteral("22.5");
    t.temperatureUnits = QStringLiteral("Deg. C");
    t.userSpecMaxRange = QStringLiteral("120.00");
    t.repRate = QStringLiteral("10");
    t.thresholds = {13, 8, 5, 0, 5000, 7500, 10000};
    t.userDescription = QStringLiteral("Tank 4 level");
    t.range = QStringLiteral("No Echo");
    t.softwareVersion = QStringLiteral("2.5.0");
    t.firmwareVersion = 25;
    t.switchMode = true;
    t.range1 = 1280;
    t.range2 = 15360;
    // With currentOutput true, the output lines are saved as microamps1 and "no target microamps".
    t.currentOutput = true;
    t.output1 = -20;
    t.output2 = 20000;
    t.noTargetOutput = 21000;
    t.closeSetpoint = 2560;
    t.farSetpoint = 7680;
    t.nearOutputIndex = 1;
    t.midOutputIndex = 2;
    t.noEchoOutputIndex = 1;
    t.userMaxRange = 15360;
    t.hysteresis = QStringLiteral("5");
    t.triggerModeIndex = 1;
    t.averageTypeIndex = 1;
    t.averageSamplesIndex = 3;
    t.noEchoTimeout = QStringLiteral("10");
    t.sensitivityScheme = QStringLiteral("Standard");
    t.selfHeatingCorrection = 1;
    t.calVal10V = 812;
    t.lockOutLp = 1200;
    t.enableErrors = 15;
    t.errors = 4;
    // One trace, as format 3 allows; two are refused.
    f.Traces = {{4, 200, 0, 255, 7}};
    return f;
}

TEST(WaveformFileRoundTrip, EveryFormatReadsBackAsSaved) {
    // ü is saved as byte 0xFC, ≈ has no single-byte form and is saved as ?, and each LF becomes CR
    // LF in the tail.
    const QString binaryComments = QStringLiteral("Calm day\nWind 3 m/s, Z\u00fcrich \u2248 4");
    const QByteArray binaryTail = "Calm day\r\nWind 3 m/s, Z\xfcrich ? 4";
    const struct {
        const char* name;
        WaveformFile file;
        QString comments;
        qsizetype fixedSize; // binary formats
        QByteArray tail;
        // The comments expected on reading back, after the save has changed line ends and replaced
        // characters; a 0x06 inside format-3 comments comes back as the digit 6.
        QString readBack;
    } cases[] = {
        {"5 at 150 kHz", BinaryContent(5, 102, 65, 4, 800), binaryComments, 3460, binaryTail,
         QStringLiteral("Calm day\nWind 3 m/s, Z\u00fcrich ? 4")},
        {"5 at 95 kHz", BinaryContent(5, 147, 72, 4, 1680), QString(), 6980, {}, QString()},
        {"4 at 95 kHz", BinaryContent(4, 141, 50, 1, 1680), QStringLiteral("a\r\nb"), 1812,
         "a\r\nb", QStringLiteral("a\nb")},
        {"4 at 150 kHz", BinaryContent(4, 142, 4, 2, 800), QStringLiteral("x\ny\n"), 1732,
         "x\r\ny\r\n", QStringLiteral("x\ny\n")},
        {"3",
         TextContent(),
         QStringLiteral("Ping at \x06 o'clock\nZ\u00fcrich \u2248 4\n\nend"),
         0,
         {},
         QStringLiteral("Ping at 6 o'clock\nZ\u00fcrich ? 4\n\nend")},
        {"3 without comments", TextContent(), QString(), 0, {}, QString()},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy, so the comments can be set without touching the case.
        WaveformFile saved = c.file;
        saved.Comments = c.comments;
        const QString path = dir.filePath(QStringLiteral("saved.plot"));
        QString why;
        // The path is passed in because the format-3 head line begins with it.
        const auto bytes = WaveformFileBytes(saved, path, &why);
        ASSERT_TRUE(bytes) << why.toStdString();
        if (c.fixedSize > 0) {
            // The fixed part plus the tail, where 6980 = 260 + 4 × 1680 for format 5 at 95 kHz.
            EXPECT_EQ(bytes->size(), c.fixedSize + c.tail.size());
            EXPECT_EQ(bytes->mid(c.fixedSize), c.tail);
            EXPECT_EQ(static_cast<uint8_t>(bytes->at(0)), saved.Format);
            EXPECT_EQ(static_cast<uint8_t>(bytes->at(1)), saved.SensorCode);
            EXPECT_EQ(static_cast<uint8_t>(bytes->at(2)), saved.FWVersion);
        } else {
            // The path is written as Latin-1 text.
            EXPECT_TRUE(bytes->startsWith(path.toLatin1() + ", ultrasonic data file for an RQ40A "
                                                            "or RT-20 Series sensor\r\n"));
        }
        ASSERT_TRUE(SaveFileBytes(path, *bytes, &why)) << why.toStdString();
        const auto back = LoadWaveformFile(path, &why);
        ASSERT_TRUE(back) << why.toStdString();
        WaveformFile expected = saved;
        // Only the comments may differ from what was saved; every other field must read back
        // equal.
        expected.Comments = c.readBack;
        EXPECT_EQ(*back, expected);
    }
}

TEST(WaveformFileRoundTrip, TextLinesInTheirNumberStyles) {
    const auto bytes = WaveformFileBytes(TextContent(), QStringLiteral("/data/t.plot"));
    ASSERT_TRUE(bytes);
    // Splitting on LF leaves a CR at the end of each expected line.
    const QList<QByteArray> lines = bytes->split('\n');
    // Numbers come in several styles: thresholds and indexes get two spaces after = and one after
    // the value, firmware version and the no-target value two before and none after, and
    // microamps1 a single space.
    const QByteArray expected[] = {
        "Data Format Follows\r",
        "Data Format = 3\r",
        "Preset Temperature Active = True\r",
        "Thresh1 =  13 \r",
        "Thresh4Time =  10000 \r",
        "Range Units = \r",
        "Plot Comments = \r",
        "\x06\r",
        "firmware version =  25\r",
        "Switch Mode = True\r",
        "microamps1 = -20\r",
        "no target microamps =  21000\r",
        "mid distance digital output index =  2 \r",
        "ErrorIndication =  4 \r",
        " 255 \r",
    };
    for (const QByteArray& line : expected)
        EXPECT_TRUE(lines.contains(line)) << line.toStdString();
    // The first sample line follows straight after ErrorIndication.
    EXPECT_EQ(lines.at(lines.indexOf("ErrorIndication =  4 \r") + 1), " 4 \r");
    EXPECT_TRUE(bytes->endsWith(" 7 \r\n"));
}

TEST(WaveformFileRoundTrip, LargestTailAndSampleCountStillRead) {
    // 65535 bytes is the largest tail accepted.
    const auto binary = Load(Format5File150(QByteArray(65535, 'c')));
    ASSERT_TRUE(binary);
    EXPECT_EQ(binary->Comments.size(), 65535);
    // Line breaks of another kind are read as line breaks, and saved as CR LF they still fit.
    const auto lineFeeds = Load(Format5File150(QByteArray(32767, '\n') + 'c'));
    ASSERT_TRUE(lineFeeds);
    // An empty path is accepted for a binary format; 32767 LFs saved as CR LF plus the 'c' make
    // exactly 65535 bytes.
    const auto saved = WaveformFileBytes(*lineFeeds, QString());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->size(), 3460 + 65535);
    // CR alone, LF alone and CR LF each count as one line break.
    const auto returns = Load(Format5File150("a\rb\nc\r\n"));
    ASSERT_TRUE(returns);
    EXPECT_EQ(returns->Comments, QStringLiteral("a\nb\nc\n"));

    TextParts parts;
    // 1680 samples is the most a text file holds; 1681 is refused below.
    parts.samples = SampleLines(1680);
    const auto text = Load(TextFile(parts));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->Traces[0].size(), 1680u);
}

// A line of the hand-made text file replaced, or taken out (an empty replacement).
QByteArray TextWithLine(const QByteArray& from, const QByteArray& to) {
    // Works on the default TextParts lines, so from must match one of them exactly, spaces
    // included.
    QList<QByteArray> lines = TextLines({});
    const qsizetype at = lines.indexOf(from);
    if (at < 0) {
        // A missing line fails here, so an unchanged or empty file cannot let a refusal test pass
        // for the wrong reason.
        ADD_FAILURE() << "no line " << from.toStdString();
        return {};
    }
    if (to.isEmpty())
        lines.removeAt(at);
    else
        lines[at] = to;
    return Joined(lines);
}

QByteArray TextWithSamples(const QList<QByteArray>& samples) {
    TextParts parts;
    parts.samples = samples;
    return TextFile(parts);
}

// Takes the bytes by value, so the array it was given stays unchanged.
QByteArray WithByte(QByteArray bytes, qsizetype at, int value) {
    bytes[at] = static_cast<char>(value);
    return bytes;
}

TEST(WaveformFileRefusal, BytesThatAreNoWaveformFile) {
    const QByteArray five = Format5File150();
    const QByteArray text = TextFile();
    // five.left(3459) is one byte short of 3460. Code 101 is 95 kHz, whose format-5 file needs
    // 6980 bytes, so the 150 kHz length is refused. 32768 LFs would need 65536 bytes once saved as
    // CR LF, so they are refused on reading.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty", {}},
        {"format 5 within its head", five.left(200)},
        {"format 5 a sample short", five.left(3459)},
        {"format 4 at 95 kHz a sample short", Format4File(141, 50).left(1811)},
        {"format 4 at 150 kHz a sample short", Format4File(142, 4).left(1731)},
        {"format 4 of its first byte only", QByteArray(1, '\x04')},
        {"format 3 ending in its settings", text.left(text.indexOf("hysteresis"))},
        {"neither binary nor text", "X-510 data\r\nHello\r\n"},
        {"a 210 kHz model in format 5", WithByte(five, 1, 100)},
        {"a 210 kHz model in format 4", WithByte(Format4File(142, 4), 1, 140)},
        {"an unknown model in format 5", WithByte(five, 1, 99)},
        {"95 kHz format 5 of a 150 kHz length", WithByte(five, 1, 101)},
        {"95 kHz format 4 of a 150 kHz length", WithByte(Format4File(142, 4), 1, 141)},
        {"comment tail over 65535 bytes", Format5File150(QByteArray(65536, 'c'))},
        {"a tail too long to save again with CR LF line breaks",
         Format5File150(QByteArray(32768, '\n'))},
        {"sample abc", TextWithSamples({" 4 ", "abc", " 7 "})},
        {"sample 4.5", TextWithSamples({" 4.5 "})},
        {"a blank line among the samples", TextWithSamples({" 4 ", "", " 7 "})},
        {"no samples", TextWithSamples({})},
        {"1681 samples", TextWithSamples(SampleLines(1681))},
        {"no end of comments", TextWithLine("\x06", {})},
        {"second line wrong", TextWithLine("Data Format Follows", "Data Format Below")},
        {"a head line without =", TextWithLine("Model = X-510/150", "Model X-510/150")},
        {"a tail line without =", TextWithLine("firmware version =  25", "firmware version 25")},
        {"a threshold that is none", TextWithLine("Thresh3 =  5 ", "Thresh3 = high")},
    };
    for (const auto& c : cases) {
        QString why;
        EXPECT_FALSE(ParseWaveformFile(c.bytes, &why)) << c.name;
        // Every refusal must say why.
        EXPECT_FALSE(why.isEmpty()) << c.name;
    }
}

// Details that do not stop a file being drawn are mended, and the mending is said; a file
// older programs or other tools wrote is not lost over them.
TEST(WaveformFileRecall, DetailsThatCanBeDrawnAreMendedAndSaid) {
    const struct {
        const char* name;
        QByteArray bytes;
        const char* note;
    } cases[] = {
        {"zero byte in the comment tail", Format5File150(QByteArray("ab\0c", 4)),
         "1 NUL character(s) in the comments were dropped."},
        {"zero byte in a format 4 tail", Format4File(141, 50, QByteArray(1, '\0')),
         "1 NUL character(s) in the comments were dropped."},
        {"sample 256", TextWithSamples({" 4 ", " 256 "}), "outside 0 to 255, and is shown as 255."},
        {"sample -1", TextWithSamples({"-1 ", " 4 "}), "outside 0 to 255, and is shown as 0."},
        {"a threshold beyond a byte", TextWithLine("Thresh1 =  13 ", "Thresh1 =  256 "),
         "Thresh1 was 256, outside 0 to 255, and is shown as 255."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString why;
        QStringList notes;
        const auto file = ParseWaveformFile(c.bytes, &why, &notes);
        ASSERT_TRUE(file) << why.toStdString();
        // Exactly one note per case, ending in the text given.
        ASSERT_EQ(notes.size(), 1);
        EXPECT_TRUE(notes[0].endsWith(QLatin1String(c.note))) << notes[0].toStdString();
        // A dropped NUL must not remain in the comments.
        EXPECT_FALSE(file->Comments.contains(QChar(0)));
    }
    QStringList notes;
    // why may be null when only the notes are wanted.
    const auto five = ParseWaveformFile(Format5File150(QByteArray("ab\0c", 4)), nullptr, &notes);
    ASSERT_TRUE(five);
    EXPECT_EQ(five->Comments, QStringLiteral("abc"));
    // Without why or notes the clamping still happens: -1 becomes 0 and 300 becomes 255.
    const auto samples = ParseWaveformFile(TextWithSamples({"-1 ", " 4 ", " 300 "}));
    ASSERT_TRUE(samples);
    EXPECT_EQ(samples->Traces[0], (std::vector<uint8_t>{0, 4, 255}));
}

// A temperature count one byte cannot carry is refused, not stored as 255: the recalled file's
// distance axis would be worked out for another temperature.
TEST(WaveformFileRefusal, ATemperatureAboveOneByteIsNotClampedIntoTheFile) {
    WaveformFile file = BinaryContent(5, 102, 65, 4, 800);
    // 254.4 is stored as 254 at byte 3 + 256, right after the image.
    file.TemperatureValue = 254.4;
    const auto kept = WaveformFileBytes(file, QStringLiteral("/data/x.plot"));
    ASSERT_TRUE(kept);
    EXPECT_EQ(static_cast<uint8_t>(kept->at(3 + 256)), 254);
    // 255.5 is refused as well as counts above 255, and the message names the 255 limit.
    for (double count : {255.5, 262.0, 1000.0}) {
        file.TemperatureValue = count;
        QString why;
        EXPECT_FALSE(WaveformFileBytes(file, QStringLiteral("/data/x.plot"), &why)) << count;
        EXPECT_TRUE(why.contains(QStringLiteral("255"))) << why.toStdString();
    }
}

TEST(WaveformFileRefusal, ContentNoFileFormatHolds) {
    // Each helper takes the file by value and returns a changed copy, so five and TextContent()
    // stay intact between cases.
    const auto withTraces = [](WaveformFile f, std::vector<std::vector<uint8_t>> traces) {
        f.Traces = std::move(traces);
        return f;
    };
    const auto withImage = [](WaveformFile f, size_t size) {
        f.Eeprom.resize(size);
        return f;
    };
    const auto withComments = [](WaveformFile f, const QString& comments) {
        f.Comments = comments;
        return f;
    };
    const auto withFormat = [](WaveformFile f, int32_t format) {
        f.Format = format;
        return f;
    };
    const WaveformFile five = BinaryContent(5, 102, 65, 4, 800);
    // The saver refuses a code with no binary layout, firmware above 255 for byte 2, a trace count
    // or length other than the format's, an image of the other format's size, and comments over
    // 65535 bytes once each LF becomes CR LF (40000 LFs make 80000). It also refuses format 6, and
    // format-3 traces of 0 or more than 1680 samples or more than one trace.
    const struct {
        const char* name;
        WaveformFile file;
    } cases[] = {
        {"a 210 kHz model", BinaryContent(5, 100, 65, 4, 400)},
        {"an unknown model", BinaryContent(5, 99, 65, 4, 800)},
        {"a 210 kHz model in format 4", BinaryContent(4, 140, 50, 2, 800)},
        {"firmware beyond a byte", BinaryContent(5, 102, 256, 4, 800)},
        {"three traces in format 5", withTraces(five, {{}, {}, {}})},
        {"a short trace", withTraces(five, {five.Traces[0], five.Traces[1], five.Traces[2],
                                            std::vector<uint8_t>(799)})},
        {"two traces at 95 kHz in format 4", BinaryContent(4, 141, 50, 2, 1680)},
        {"a 128-byte image in format 5", withImage(five, 128)},
        {"a 256-byte image in format 4", withImage(BinaryContent(4, 141, 50, 1, 1680), 256)},
        {"comments over 65535 bytes", withComments(five, QString(65536, QLatin1Char('c')))},
        {"comments whose line ends make them too long",
         withComments(five, QString(40000, QLatin1Char('\n')))},
        {"no format", withFormat(five, 6)},
        {"a text file without samples", withTraces(TextContent(), {{}})},
        {"a text file of two traces", withTraces(TextContent(), {{1}, {2}})},
        {"a text file of 1681 samples", withTraces(TextContent(), {std::vector<uint8_t>(1681, 9)})},
    };
    for (const auto& c : cases) {
        QString why;
        // Every refused content must also say why.
        EXPECT_FALSE(WaveformFileBytes(c.file, QStringLiteral("/data/x.plot"), &why)) << c.name;
        EXPECT_FALSE(why.isEmpty()) << c.name;
    }
}

} // namespace
