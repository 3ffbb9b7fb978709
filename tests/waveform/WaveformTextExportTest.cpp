/*
 * Writes a waveform text export to a temporary file and reads it back line by line to check its
 * layout: a heading, one line per catalogue parameter that fits in the EEPROM image, and one
 * sample block per stored trace. Image and Export build fixed inputs, ExportLines writes and
 * rereads the file, and ParameterLines cuts out the lines between the temperature line and the
 * first sample block.
 */
#include "waveform/WaveformTextExport.h"

#include "core/DisplayTables.h"
#include "params/ParameterCatalogue.h"
#include "waveform/WaveformFileIO.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Catalogue parameters the export never writes; the tests check each is absent and subtract them
// from the expected count.
const QStringList kLeftOut = {
    "CommNoiseTestDelay",
    "CommNoiseWaitMsec",
    "CommNoiseWait10Usec",
    "IllegalSettingAddress",
    "PartNumber",
    "SelfHeatingCorrections",
    "TestGain",
    "TestTransformerVolts",
    "TestNumberCycles",
    "TestFrequencyCode",
};

// Builds a zeroed image of the given size with known values at chosen addresses; put drops bytes
// past the end, so a smaller image simply loses the higher values.
std::vector<uint8_t> Image(size_t size) {
    std::vector<uint8_t> image(size, 0);
    const auto put = [&image](size_t address, std::initializer_list<uint8_t> bytes) {
        for (uint8_t b : bytes)
            if (address < image.size())
                image[address++] = b;
    };
    // Read little-endian with the top bit of the last byte cleared, these give 0x04030201, shown
    // as 67305985.
    put(1, {0x01, 0x02, 0x03, 0x84});        // serial, top bit of the fourth byte not part of it
    put(5, {0xFE, 0xFF});                    // range calibration -2
    put(17, {0xD0, 0x07});                   // 2000
    put(41, {'T', 'a', 'n', 'k', ' ', '4'}); // the rest of the description stays blank
    put(85, {1});
    put(100, {0xFF, 0xFF, 0xFF, 0xFF});
    put(125, {0xB8, 0x0B}); // 3000
    put(128, {7});
    put(136, {0x20, 0x4E}); // 20000
    put(200, {1, 2, 3, 4});
    put(240, {9});
    return image;
}

// Each trace k holds k*10+1 to k*10+3, so every sample block in the output shows which trace it
// came from; trace 2 gives 21, 22, 23.
WaveformTextExport Export(int32_t tabs, size_t imageSize) {
    WaveformTextExport e;
    e.Model = QStringLiteral("X-510/150");
    e.SensorCode = 102;
    e.FWVersion = 65;
    // The CR LF makes the comment span two output lines, Calm and day.
    e.Comments = QStringLiteral("Calm\r\nday");
    e.TemperatureValue = 150.5;
    e.Eeprom = Image(imageSize);
    e.TabCount = tabs;
    for (int32_t k = 0; k < TraceIndex::kCount; ++k)
        e.Traces[size_t(k)].Samples = {k * 10 + 1, k * 10 + 2, k * 10 + 3};
    return e;
}

// The export as it lands on disk, split into its CR LF lines.
QStringList ExportLines(const WaveformTextExport& e) {
    Settings catalogue;
    BuildParameterCatalogue(catalogue);
    QTemporaryDir dir;
    const QString path = TextExportPath(dir.filePath(QStringLiteral("wave")));
    const QByteArray bytes = WaveformTextExportBytes(e, catalogue, path);
    // Any failure to save or reopen returns an empty list, so the callers' size and emptiness
    // checks fail instead of comparing stale data.
    if (!SaveFileBytes(path, bytes))
        return {};
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray read = f.readAll();
    // Chopping the final CR LF before splitting keeps split from adding an empty last line.
    if (!read.endsWith("\r\n"))
        return {QStringLiteral("(no CR LF at the end)")};
    QStringList lines = QString::fromLatin1(read.chopped(2)).split(QStringLiteral("\r\n"));
    // The first line carries the temporary path, which changes each run, so it is replaced by a
    // fixed marker.
    if (!lines.isEmpty() && lines[0] == path + QStringLiteral(", Waveform data file for RQ40A or "
                                                              "RT-20 Series Sensors"))
        lines[0] = QStringLiteral("(path)");
    return lines;
}

// The parameter lines: those between the temperature line and the first sample block.
QStringList ParameterLines(const QStringList& lines) {
    // A missing temperature line makes indexOf return -1 and from 0, which the return turns into
    // an empty list.
    const qsizetype from = lines.indexOf(QStringLiteral("Waveform Temperature = 150.5")) + 1;
    qsizetype to = from;
    while (to < lines.size() && !lines[to].endsWith(QStringLiteral("data follows:")))
        ++to;
    return from > 0 ? lines.mid(from, to - from) : QStringList{};
}

TEST(WaveformTextExport, HeadingThenParametersThenSampleBlocksByLayout) {
    const QStringList heading = {
        "(path)",
        "Values are in firmware units",
        "Model = X-510/150",
        "SensorCode = 102",
        "FirmwareVersion = 65",
        "SoftwareVersion = " + DisplayTables::VersionText(),
        "Plot Comments = Calm",
        "day",
        "Waveform Temperature = 150.5",
    };
    const struct {
        int32_t tabs;
        QStringList blocks;
    } cases[] = {
        {1, {"Waveform data follows:", "1", "2", "3"}},
        {2,
         {"Short Ping Waveform data follows:", "1", "2", "3",
          "Long Ping Waveform data follows:", "11", "12", "13"}},
        {6,
         {"Short Ping, Low Gain Waveform data follows:", "1", "2", "3",
          "Short Ping, High Gain Waveform data follows:", "11", "12", "13",
          "Long Ping, Low Gain Waveform data follows:", "21", "22", "23",
          "Long Ping, High Gain Waveform data follows:", "31", "32", "33"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tabs);
        // Six tabs write only four blocks, one per single trace; the combined tabs add none.
        const QStringList lines = ExportLines(Export(c.tabs, 256));
        ASSERT_GT(lines.size(), heading.size() + c.blocks.size());
        EXPECT_EQ(lines.mid(0, heading.size()), heading);
        EXPECT_EQ(lines.mid(lines.size() - c.blocks.size()), c.blocks);
        const QStringList parameters = ParameterLines(lines);
        // Heading, parameters and blocks must account for every line, so nothing else may sit
        // between them.
        EXPECT_EQ(parameters.size() + heading.size() + c.blocks.size(), lines.size());
        ASSERT_FALSE(parameters.isEmpty());
        EXPECT_EQ(parameters.first(), QStringLiteral("SerNum [1:4] = 67305985"));
        EXPECT_EQ(parameters.last(), QStringLiteral("LpEndTime [136:137] = 20000"));
    }
}

TEST(WaveformTextExport, ParameterLinesOfA256ByteImage) {
    const QStringList parameters = ParameterLines(ExportLines(Export(1, 256)));
    const QStringList expected = {
        "RangeCal [5:6] = -2",
        "TemperatureCal [7] = 0",
        "EctcThresh3Time [17:18] = 2000",
        "SpThresh3Time [17:18] = 2000",
        "UserDescrip [41:72] = Tank 4",
        "SwitchMode [85] = 1",
        "PingInterval [100:103] = 4294967295",
        "GainSwitchUsecLp [125:126] = 3000",
    };
    for (const QString& line : expected)
        EXPECT_TRUE(parameters.contains(line)) << line.toStdString();
    for (const QString& name : kLeftOut)
        EXPECT_FALSE(parameters.join('\n').contains(name + " [")) << name.toStdString();
    // With 256 bytes every catalogue parameter fits, so the count is the whole catalogue minus the
    // left-out names.
    EXPECT_EQ(parameters.size(), ParameterModule::kCatalogueSize - kLeftOut.size());
}

TEST(WaveformTextExport, ParametersBeyondTheImageAreLeftOut) {
    // A 128-byte image ends at address 127, so parameters reaching past it, such as LpEndTime at
    // 136:137, are omitted and GainSwitchUsecLp at 125:126 comes last.
    const QStringList of128 = ParameterLines(ExportLines(Export(2, 128)));
    ASSERT_FALSE(of128.isEmpty());
    EXPECT_EQ(of128.last(), QStringLiteral("GainSwitchUsecLp [125:126] = 3000"));
    for (const char* name : {"SpStartTime", "SpEndTime", "LpStartTime", "LpEndTime"})
        EXPECT_FALSE(of128.join('\n').contains(QLatin1String(name))) << name;
    // Four parameters more lie beyond address 127 than the left-out ones.
    EXPECT_EQ(of128.size(), ParameterModule::kCatalogueSize - kLeftOut.size() - 4);

    // An empty image leaves no parameter lines, so the temperature line is followed directly by
    // the single block's heading.
    const QStringList empty = ExportLines(Export(1, 0));
    EXPECT_TRUE(ParameterLines(empty).isEmpty());
    EXPECT_EQ(empty.at(empty.indexOf("Waveform Temperature = 150.5") + 1),
              QStringLiteral("Waveform data follows:"));
}

} // namespace
