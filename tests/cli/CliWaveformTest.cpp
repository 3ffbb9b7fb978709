// Waveform data files through the command-line tool: captured from simulated sensors of each
// family, saved, and read back without a sensor.
#include "CliFixture.h"

#include "waveform/PlotDataExport.h"
#include "waveform/RecalledWaveform.h"
#include "waveform/TracePlot.h"
#include "waveform/WaveformFile.h"
#include "waveform/WaveformFileIO.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {
using CliWaveform = CliFixture;

// One sensor of each kind of data file: firmware from 60 on (format 5), the older models with
// an EEPROM image (format 4), the older ones whose file is text (format 3), and a 210 kHz
// sensor of firmware 60 on, which no data file holds. The code-142 sensor carries the marker
// the search takes it by.
const char* kFamilies = R"({"sensors": [
    {"id": 1, "code": 102, "firmware": 72, "target": "48 in"},
    {"id": 2, "code": 141, "firmware": 72, "target": "60 in"},
    {"id": 3, "code": 142, "firmware": 4, "plus": true, "target": "40 in"},
    {"id": 4, "code": 101, "firmware": 52, "target": "100 in"},
    {"id": 5, "code": 102, "firmware": 25, "target": "50 in"},
    {"id": 6, "code": 100, "firmware": 30, "target": "20 in"},
    {"id": 7, "code": 100, "firmware": 65, "target": "20 in"},
    {"id": 8, "code": 102, "firmware": 10, "target": "45 in"}]})";

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList Lines(const QByteArray& bytes) {
    QStringList lines = QString::fromLatin1(bytes).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// "" when the lines are the same, else the first that differs (whole lists print unreadably).
std::string FirstDifference(const QStringList& a, const QStringList& b) {
    for (int i = 0; i < std::max(a.size(), b.size()); ++i)
        if (a.value(i) != b.value(i))
            return QStringLiteral("line %1: \"%2\" / \"%3\"")
                .arg(i + 1)
                .arg(a.value(i), b.value(i))
                .toStdString();
    return {};
}

// Row, distance, signal and threshold of a CSV line.
QStringList Fields(const QString& line) {
    return line.split(QLatin1Char(','));
}

struct RoundTrip {
    int id;
    int code;
    const char* model;
    int firmware;
    int format;
    int fileSize;             // binary formats; 0 for text
    QStringList pick;         // --short / --high-gain for the rows
    int rowsTrace;            // where the picked trace stands in the layout
    int firstShown;           // the trace the viewer shows first
    QStringList textCaptions; // the sample blocks of the text export
    int samples;              // per trace
};

const QStringList kSixCaptions = {
    "Short Ping, Low Gain Waveform data follows:", "Short Ping, High Gain Waveform data follows:",
    "Long Ping, Low Gain Waveform data follows:", "Long Ping, High Gain Waveform data follows:"};
const QStringList kTwoCaptions = {"Short Ping Waveform data follows:",
                                  "Long Ping Waveform data follows:"};
const QStringList kOneCaption = {"Waveform data follows:"};

// The sample blocks of a text export: caption and how many lines follow it.
QList<QPair<QString, int>> SampleBlocks(const QStringList& lines) {
    QList<QPair<QString, int>> blocks;
    for (const QString& line : lines) {
        if (line.endsWith(QLatin1String("data follows:")))
            blocks.append({line, 0});
        else if (!blocks.isEmpty())
            ++blocks.last().second;
    }
    return blocks;
}

TEST_F(CliWaveform, EveryFileFormatComesBackAsTheRowsItWasCapturedWith) {
    const QList<RoundTrip> cases = {
        {1, 102, "X-510/150", 72, 5, 3460, {}, 2, 4, kSixCaptions, 800},
        {2, 141, "X-530/95", 72, 5, 6980, {"--short", "--high-gain"}, 1, 4, kSixCaptions, 1680},
        {3, 142, "X-530/150", 4, 4, 1732, {"--short"}, 0, 0, kTwoCaptions, 800},
        {8, 102, "X-510/150", 10, 4, 1732, {}, 1, 0, kTwoCaptions, 800},
        {4, 101, "X-510/95", 52, 4, 1812, {}, 0, 0, kOneCaption, 1680},
        {5, 102, "X-510/150", 25, 3, 0, {}, 0, 0, kOneCaption, 800},
        {6, 100, "X-510/210", 30, 3, 0, {}, 0, 0, kOneCaption, 400},
    };
    StartBus(kFamilies);
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(QStringLiteral("ID %1 %2").arg(c.id).arg(c.pick.join(' ')).toStdString());
        QTemporaryDir dir;
        const auto eeprom = sim->Eeprom(c.id);
        const Result captured =
            Run(QStringList{"capture", "--id", QString::number(c.id), "--out", dir.filePath("echo"),
                            "--text", dir.filePath("echo"), "--csv", dir.filePath("live.csv")} +
                c.pick);
        ASSERT_EQ(captured.code, 0) << Show(captured);
        EXPECT_TRUE(captured.out.isEmpty()) << Show(captured);

        // The data file, under the name with ".plot" added.
        const QString plot = dir.filePath("echo.plot");
        const QByteArray bytes = ReadAll(plot);
        if (c.format == 3) {
            const QStringList lines = Lines(bytes);
            ASSERT_GT(lines.size(), 50);
            EXPECT_TRUE(lines[0].startsWith(QDir::toNativeSeparators(plot) + ", ultrasonic data"))
                << lines[0].toStdString();
            EXPECT_EQ(lines[1], "Data Format Follows");
            EXPECT_EQ(lines[2], "Data Format = 3");
            // The main window's values as it shows them for the sensor.
            for (const QString& line :
                 {QStringLiteral("Model = %1").arg(c.model),
                  QStringLiteral("Temperature Units = Deg. C"), QStringLiteral("Range Units = in."),
                  QStringLiteral("sensitivity scheme = Normal"),
                  QStringLiteral("firmware version =  %1").arg(c.firmware)})
                EXPECT_TRUE(lines.contains(line)) << line.toStdString();
            const int last = int(lines.indexOf(QRegularExpression("ErrorIndication = .*")));
            ASSERT_GT(last, 0);
            EXPECT_EQ(lines.size() - last - 1, c.samples);
        } else {
            EXPECT_EQ(bytes.size(), c.fileSize);
            ASSERT_GE(bytes.size(), 3);
            EXPECT_EQ(int(uint8_t(bytes[0])), c.format);
            EXPECT_EQ(int(uint8_t(bytes[1])), c.code);
            EXPECT_EQ(int(uint8_t(bytes[2])), c.firmware);
            const int image = c.format == 5 ? 256 : 128;
            EXPECT_EQ(bytes.mid(3, image),
                      QByteArray(reinterpret_cast<const char*>(eeprom.data()), image))
                << "the file keeps the sensor's EEPROM";
        }
        std::optional<WaveformFile> file = LoadWaveformFile(plot);
        ASSERT_TRUE(file);
        const RecalledWaveform recalled = RecallWaveform(*file, false);

        // The picked trace read back from the file draws the rows the capture drew.
        const Result back = Run({"waveform", plot, "--trace", QString::number(c.rowsTrace), "--csv",
                                 dir.filePath("back.csv"), "--text", dir.filePath("back.txt")});
        ASSERT_EQ(back.code, 0) << Show(back);
        const QStringList live = Lines(ReadAll(dir.filePath("live.csv")));
        const QStringList again = Lines(ReadAll(dir.filePath("back.csv")));
        ASSERT_GT(live.size(), 100);
        ASSERT_EQ(again.size(), live.size());
        if (c.format != 3) {
            EXPECT_EQ(FirstDifference(again, live), "");
        } else {
            // A text file keeps neither the range calibration nor the exact temperature count:
            // the distances move a little; samples, thresholds and rows stay.
            for (int i = 1; i < live.size(); ++i) {
                const QStringList a = Fields(live[i]), b = Fields(again[i]);
                ASSERT_EQ(a.size(), 4);
                EXPECT_EQ(b[0], a[0]);
                EXPECT_NEAR(b[1].toDouble(), a[1].toDouble(), 1.0) << i;
                EXPECT_EQ(b[2], a[2]) << i;
                EXPECT_EQ(b[3], a[3]) << i;
            }
        }

        // Without --trace: the tab the viewer shows first, drawn from the file as recalled.
        const Result first = Run({"waveform", plot, "--csv", dir.filePath("first.csv")});
        ASSERT_EQ(first.code, 0) << Show(first);
        PlotOptions options;
        EXPECT_EQ(
            FirstDifference(Lines(ReadAll(dir.filePath("first.csv"))),
                            PlotDataCsvLines(PlotDataRows(recalled.Traces[size_t(c.firstShown)],
                                                          recalled.Source, options),
                                             options.DistanceUnit)),
            "");

        // The text exports: of the capture, and of the file read back.
        for (const QString& name : {QStringLiteral("echo.txt"), QStringLiteral("back.txt")}) {
            SCOPED_TRACE(name.toStdString());
            const QStringList text = Lines(ReadAll(dir.filePath(name)));
            ASSERT_GT(text.size(), 8);
            EXPECT_EQ(text[0], QDir::toNativeSeparators(dir.filePath(name)) +
                                   ", Waveform data file for RQ40A or RT-20 Series Sensors");
            EXPECT_EQ(text[1], "Values are in firmware units");
            EXPECT_EQ(text[2], QStringLiteral("Model = %1").arg(c.model));
            EXPECT_EQ(text[3], QStringLiteral("SensorCode = %1").arg(c.code));
            EXPECT_EQ(text[4], QStringLiteral("FirmwareVersion = %1").arg(c.firmware));
            QList<QPair<QString, int>> expected;
            for (const QString& caption : c.textCaptions)
                expected.append({caption, c.samples});
            EXPECT_EQ(SampleBlocks(text), expected);
        }
        if (c.format == 5) {
            // The whole EEPROM travels in the file: its export equals the capture's but for the
            // file's own name.
            EXPECT_EQ(FirstDifference(Lines(ReadAll(dir.filePath("back.txt"))).mid(1),
                                      Lines(ReadAll(dir.filePath("echo.txt"))).mid(1)),
                      "");
        }
    }
}

TEST_F(CliWaveform, A210KHzSensorOfFirmware60OnIsRefusedBeforeItIsCapturedAndNothingIsWritten) {
    StartBus(kFamilies);
    QTemporaryDir dir;
    sim->ResetCounters();
    const Result r = Run({"capture", "--id", "7", "--out", dir.filePath("echo.plot"), "--text",
                          dir.filePath("echo.txt"), "--csv", dir.filePath("echo.csv")});
    EXPECT_EQ(r.code, 2) << Show(r);
    EXPECT_TRUE(r.err.startsWith("Data could not be saved.\nWaveform files hold 95 kHz and 150 kHz "
                                 "sensors only"))
        << Show(r);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    EXPECT_EQ(sim->FramesReceived(100), 0) << "the sensor was disturbed for nothing";
}

// The zoom and the extended range draw what the viewer draws for a 95 kHz file.
TEST_F(CliWaveform, ZoomAndExtendedRangeChooseTheRowsOfARecalledFile) {
    StartBus(kFamilies);
    QTemporaryDir dir;
    const QString plot = dir.filePath("far.plot");
    const Result captured = Run({"capture", "--id", "4", "--out", plot});
    ASSERT_EQ(captured.code, 0) << Show(captured);
    sim.reset(); // a file needs no bus
    struct Case {
        QStringList options;
        int rows;
    };
    // 1400 of the 1680 samples at full zoom, all of them in extended range; 50 % of each.
    const QList<Case> cases = {{{}, 1400},
                               {{"--zoom", "50"}, 700},
                               {{"--extended"}, 1680},
                               {{"--extended", "--zoom", "50"}, 840}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        const Result r =
            Run(QStringList{"waveform", plot, "--units", "cm", "--csv", dir.filePath("rows.csv")} +
                c.options);
        ASSERT_EQ(r.code, 0) << Show(r);
        const QStringList lines = Lines(ReadAll(dir.filePath("rows.csv")));
        ASSERT_EQ(lines.size(), c.rows + 1);
        EXPECT_EQ(lines[0], "Row,Distance (cm),Signal (V),Threshold (V)");
        EXPECT_TRUE(lines.last().startsWith(QStringLiteral("%1,").arg(c.rows)));
    }
}

// Files the viewer cannot show: its message, naming the family for binary files and the
// X-510 for anything read as text, then the reason; exit code 2. No port is needed.
TEST_F(CliWaveform, AFileThatIsNoWaveformDataIsRefusedWithTheViewersMessage) {
    QTemporaryDir dir;
    WaveformFile good;
    good.Format = WaveformFileFormat::kImage256;
    good.SensorCode = 102;
    good.FWVersion = 72;
    good.Eeprom.assign(256, 0);
    good.Traces.assign(4, std::vector<uint8_t>(800, 100));
    const std::optional<QByteArray> whole = WaveformFileBytes(good, QString());
    ASSERT_TRUE(whole);
    const QString text = QStringLiteral("an X-510 Ultrasonic Data file");
    const QString binary = QStringLiteral("an RQ40A or RT-20 Series Ultrasonic Data file");
    struct Case {
        const char* name;
        std::optional<QByteArray> bytes; // none: no such file
        QString kind;
        const char* reason;
    };
    const QList<Case> cases = {
        {"absent", std::nullopt, text, "No such file"},
        {"empty", QByteArray(), text, "The file is empty."},
        {"prose", QByteArray("Dear diary,\r\ntoday the tank was full.\r\n"), text,
         "Data Format Follows"},
        {"cut in its head", whole->left(200), binary, "The file ends within its fixed part."},
        {"cut in its samples", whole->left(3000), binary,
         "The file has 3000 bytes; its samples need 3460."},
        {"foreign model", QByteArray(1, 4) + QByteArray(1, char(77)) + QByteArray(2000, 0), binary,
         "Model code 77 is not one this format holds."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        if (c.bytes) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(*c.bytes);
        }
        const Result r = Run({"waveform", path, "--csv", dir.filePath("rows.csv")});
        EXPECT_EQ(r.code, 2) << Show(r);
        const QStringList err = r.err.trimmed().split('\n');
        ASSERT_EQ(err.size(), 2) << Show(r);
        EXPECT_EQ(err[0], QStringLiteral("The file \"%1\" cannot be interpreted. It may not be %2, "
                                         "or it may have been corrupted.")
                              .arg(QDir::toNativeSeparators(path), c.kind));
        EXPECT_TRUE(err[1].contains(QLatin1String(c.reason))) << Show(r);
        EXPECT_FALSE(QFile::exists(dir.filePath("rows.csv")));
    }
    // The same file uncut is read: the refusals above come from the cuts.
    const QString whole5 = dir.filePath("whole");
    {
        QFile f(whole5);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(*whole);
    }
    const Result r = Run({"waveform", whole5, "--csv", dir.filePath("rows.csv")});
    EXPECT_EQ(r.code, 0) << Show(r);
}

// What the viewer cannot draw is refused, and options that mean nothing without rows.
TEST_F(CliWaveform, TracesTheLayoutDoesNotDrawAreRefused) {
    QTemporaryDir dir;
    WaveformFile file;
    file.Format = WaveformFileFormat::kImage128;
    file.SensorCode = 102; // firmware 10: a short and a long ping
    file.FWVersion = 10;
    file.Eeprom.assign(128, 0);
    file.Traces = {std::vector<uint8_t>(800, 90), std::vector<uint8_t>(800, 120)};
    const QString path = dir.filePath("two.plot");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(*WaveformFileBytes(file, path));
    }
    struct Case {
        QStringList args;
        const char* message;
    };
    const QList<Case> cases = {
        {{"--trace", "2", "--csv", "x.csv"}, "holds 2 trace(s): --trace takes 0 to 1"},
        {{"--trace", "6", "--csv", "x.csv"}, "--trace takes a whole number from 0 to 5"},
        {{"--zoom", "4", "--csv", "x.csv"}, "--zoom takes a whole number from 5 to 100"},
        {{"--zoom", "50", "--text", "x.txt"}, "--trace, --zoom and --extended go with --csv"},
        {{}, "waveform writes --csv OUT or --text OUT.txt"},
        {{"--port", "1", "--csv", "x.csv"}, "opens no port"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QStringList args{"waveform", path};
        for (const QString& a : c.args)
            args << (a.startsWith('x') ? dir.filePath(a) : a);
        const Result r = Run(args);
        EXPECT_EQ(r.code, 2) << Show(r);
        EXPECT_TRUE(r.err.contains(QLatin1String(c.message))) << Show(r);
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"two.plot"});

    const Result two = Run({"waveform", path, "--trace", "1", "--csv", dir.filePath("long.csv")});
    ASSERT_EQ(two.code, 0) << Show(two);
    EXPECT_TRUE(two.err.contains("800 rows of trace 1 (Long Ping)")) << Show(two);

    // Too few samples for a chart: the viewer hides it, and there are no rows to write.
    WaveformFile sparse;
    sparse.Format = WaveformFileFormat::kText;
    sparse.Traces = {std::vector<uint8_t>(5, 100)};
    const QString few = dir.filePath("few.plot");
    {
        QFile f(few);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(*WaveformFileBytes(sparse, few));
    }
    const Result hidden = Run({"waveform", few, "--csv", dir.filePath("few.csv")});
    EXPECT_EQ(hidden.code, 2) << Show(hidden);
    EXPECT_TRUE(hidden.err.contains("Trace 0 (Ping) of " + QDir::toNativeSeparators(few) +
                                    " has no chart: 5 samples"))
        << Show(hidden);
    EXPECT_FALSE(QFile::exists(dir.filePath("few.csv")));
}

} // namespace
