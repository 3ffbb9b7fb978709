/*
 * Runs the command-line tool against a simulated bus and checks each command's exit code and its
 * effect, read back from the simulator's EEPROM bytes, frame counters or saved user selections.
 * The happy paths come from a table of cases, and each case gets a fresh bus and its own temporary
 * folder. The failure tests pin the exit codes: 1 for a silent or missing sensor or a value that
 * did not take, 2 for wrong input, and 3 for a port that cannot open. Tests that expect a refusal
 * snapshot the EEPROM first and count frames of type 103, to show that no write reached a sensor.
 */
#include "CliFixture.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>

namespace {
using CliCommands = CliFixture;

// A parse error is reported as a test failure, but a value is still returned so the case's other
// checks keep running.
QJsonValue Json(const QString& text) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text.toStdString();
    return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}

QList<int> IdsOf(const QJsonArray& rows) {
    QList<int> ids;
    for (const QJsonValue& row : rows)
        ids << row.toObject().value("id").toInt();
    return ids;
}

// Each command's main path against the demo bus: its exit code, and what it did, checked in
// the simulator (or, for pure reads, against the simulator's own EEPROM bytes).
struct HappyCase {
    const char* name;
    QStringList args;
    std::function<void(CliFixture&, const CliFixture::Result&, const QString& dir)> check;
};

TEST_F(CliCommands, EachCommandDoesItsJobOnTheSimulatedBus) {
    const QList<HappyCase> cases = {
        {"ports",
         {"ports"},
         [](CliFixture& f, const CliFixture::Result& r, const QString&) {
             // The device path is escaped so any regex characters in it match literally; the line
             // must show port 1 with that path and "yes".
             EXPECT_TRUE(
                 QRegularExpression(QStringLiteral("\\n +1  %1 +yes")
                                        .arg(QRegularExpression::escape(f.sim->DevicePath())))
                     .match(r.out)
                     .hasMatch());
         }},
        {"search",
         {"search", "--json"},
         [](CliFixture&, const CliFixture::Result& r, const QString&) {
             const QJsonArray rows = Json(r.out).toArray();
             EXPECT_EQ(IdsOf(rows), (QList<int>{1, 2, 3}));
             EXPECT_EQ(rows.at(0).toObject().value("firmware").toInt(), 72);
             EXPECT_EQ(rows.at(1).toObject().value("output").toString(), "current");
             EXPECT_TRUE(r.err.contains("3 Sensors found"));
         }},
        {"search range",
         {"search", "--range", "2-3", "--json"},
         [](CliFixture&, const CliFixture::Result& r, const QString&) {
             // --range 2-3 must leave ID 1 out.
             EXPECT_EQ(IdsOf(Json(r.out).toArray()), (QList<int>{2, 3}));
         }},
        {"search one",
         {"search", "--one", "--json"},
         [](CliFixture&, const CliFixture::Result& r, const QString&) {
             // --one returns only the first sensor found.
             EXPECT_EQ(IdsOf(Json(r.out).toArray()), (QList<int>{1}));
         }},
        {"status",
         {"status", "--id", "2", "--json", "--units", "cm"},
         [](CliFixture&, const CliFixture::Result& r, const QString&) {
             const QJsonObject o = Json(r.out).toObject();
             EXPECT_TRUE(o.value("target").toBool());
             // The simulator's target for sensor 2 was moved to 150 cm below.
             EXPECT_NEAR(o.value("distance").toDouble(), 150.0, 0.5);
             EXPECT_EQ(o.value("distanceUnit").toString(), "cm");
             EXPECT_EQ(o.value("outputUnit").toString(), "mA");
         }},
        {"read",
         {"read", "--id", "1", "--json", "Range1", "MilliVolts1", "IDTag"},
         [](CliFixture& f, const CliFixture::Result& r, const QString&) {
             const QJsonArray rows = Json(r.out).toObject().value("parameters").toArray();
             ASSERT_EQ(rows.size(), 3);
             const QJsonObject range = rows.at(0).toObject();
             // The demo sensor's factory values: 512/128 inch and 1000 mV.
             ASSERT_EQ(f.Word(1, 73), 512);
             ASSERT_EQ(f.Word(1, 77), 1000);
             EXPECT_EQ(range.value("raw").toInt(), 512);
             EXPECT_EQ(range.value("value").toString(), "4.00");
             EXPECT_EQ(range.value("unit").toString(), "in.");
             EXPECT_EQ(range.value("address").toInt(), 73);
             EXPECT_EQ(rows.at(1).toObject().value("value").toString(), "1.00");
             EXPECT_EQ(rows.at(1).toObject().value("unit").toString(), "V");
             EXPECT_EQ(rows.at(2).toObject().value("raw").toInt(), 1);
         }},
        {"write",
         {"write", "--id", "1", "Range1=12", "MilliVolts1=2.5", "LpThresh1=9", "AverageLen=16",
          "UserDescrip=Tank 7", "BoxcarAvg=boxcar"},
         [](CliFixture& f, const CliFixture::Result& r, const QString&) {
             // Range1=12 is stored as 12 * 128 = 1536 and MilliVolts1=2.5 as 2500; AverageLen=16
             // shows as 4 in the low four bits of byte 91, and BoxcarAvg=boxcar sets byte 92 to 1.
             EXPECT_EQ(f.Word(1, 73), 12 * 128);
             EXPECT_EQ(f.Word(1, 77), 2500);
             EXPECT_EQ(f.sim->Eeprom(1)[30], 9);
             EXPECT_EQ(f.sim->Eeprom(1)[91] & 15, 4);
             EXPECT_EQ(f.sim->Eeprom(1)[92], 1);
             const auto e = f.sim->Eeprom(1);
             // The description is stored from byte 41 on; only its six characters are compared.
             EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(&e[41]), 6), "Tank 7");
             EXPECT_TRUE(r.err.contains("Programming complete"));
         }},
        {"dump raw",
         {"dump", "--id", "3", "--raw", "--out", "@/eeprom.bin"},
         [](CliFixture& f, const CliFixture::Result&, const QString& dir) {
             QFile file(dir + "/eeprom.bin");
             ASSERT_TRUE(file.open(QIODevice::ReadOnly));
             const auto e = f.sim->Eeprom(3);
             EXPECT_EQ(file.readAll(), QByteArray(reinterpret_cast<const char*>(e.data()), 256));
         }},
        {"dump table",
         {"dump", "--id", "1"},
         [](CliFixture& f, const CliFixture::Result& r, const QString&) {
             const QStringList lines = r.out.split("\r\n", Qt::SkipEmptyParts);
             ASSERT_EQ(lines.size(), 257);
             const int low = f.sim->Eeprom(1)[73];
             // The expected line has the address, the byte as two uppercase hex digits, the same
             // byte in decimal padded to width 3, then the parameter's name and its whole word.
             EXPECT_TRUE(lines.at(74).startsWith(
                 QStringLiteral("  73   %1  %2  Range1 = %3")
                     .arg(QString::number(low, 16).rightJustified(2, '0').toUpper())
                     .arg(low, 3)
                     .arg(f.Word(1, 73))))
                 << lines.at(74).toStdString();
         }},
        {"settings save",
         {"settings", "save", "--id", "1", "@/s.txt"},
         [](CliFixture& f, const CliFixture::Result&, const QString& dir) {
             QFile file(dir + "/s.txt");
             ASSERT_TRUE(file.open(QIODevice::ReadOnly));
             const QString text = QString::fromLatin1(file.readAll());
             EXPECT_TRUE(text.contains(
                 QStringLiteral("\r\nLinearModeRange1 [73:74] = %1\r\n").arg(f.Word(1, 73))));
             EXPECT_TRUE(text.contains("\r\nIDTag = 1\r\n"));
         }},
        {"capture",
         {"capture", "--id", "1", "--csv", "@/echo.csv"},
         [](CliFixture&, const CliFixture::Result& r, const QString& dir) {
             QFile file(dir + "/echo.csv");
             ASSERT_TRUE(file.open(QIODevice::ReadOnly));
             const QStringList lines = QString::fromLatin1(file.readAll()).split("\r\n");
             ASSERT_GT(lines.size(), 100);
             EXPECT_EQ(lines.first(), "Row,Distance (in),Signal (V),Threshold (V)");
             // The strongest echo past the ring-down stands at the simulator's target, 48 in.
             double best = 0, at = 0;
             for (const QString& line : lines.mid(1)) {
                 const QStringList f = line.split(',');
                 if (f.size() == 4 && f[1].toDouble() > 10 && f[2].toDouble() > best) {
                     best = f[2].toDouble();
                     at = f[1].toDouble();
                 }
             }
             EXPECT_NEAR(at, 48.0, 2.0);
             EXPECT_TRUE(r.err.contains("rows of the long-ping low-gain waveform of ID Tag 1"));
         }},
        {"change-id",
         {"change-id", "--id", "3", "9"},
         [](CliFixture& f, const CliFixture::Result& r, const QString&) {
             EXPECT_TRUE(f.sim->HasSensor(9));
             // After the change the new tag is held in byte 40, and the saved selections follow it
             // to 9.
             EXPECT_EQ(f.sim->Eeprom(9)[40], 9);
             EXPECT_TRUE(r.err.contains("ID Tag changed from 3 to 9"));
             EXPECT_EQ(GetUserSelections().LastDisplayedIDTag, 9);
         }},
    };
    // Each case gets a new bus with sensor 2's target at 150 cm and a new temporary folder; the
    // bus is dropped afterwards, so one case's writes never reach the next.
    for (const HappyCase& c : cases) {
        SCOPED_TRACE(c.name);
        StartBus();
        sim->Control("target 2 150cm");
        QTemporaryDir dir;
        QStringList args;
        for (const QString& a : c.args)
            args << (a.startsWith('@') ? dir.path() + a.mid(1) : a);
        const Result r = Run(args);
        ASSERT_EQ(r.code, 0) << Show(r);
        c.check(*this, r, dir.path());
        sim.reset();
    }
}

TEST_F(CliCommands, HelpNamesEveryCommandAndEachCommandHasItsOwn) {
    const Result all = Run({"--help"});
    EXPECT_EQ(all.code, 0);
    for (const char* command : {"ports", "search", "status", "read", "write", "dump", "settings",
                                "change-id", "capture", "waveform", "image"}) {
        // Each command must be listed with a two-space indent in the general help and must also
        // have a usage text of its own.
        EXPECT_TRUE(all.out.contains(QStringLiteral("  %1").arg(command))) << command;
        const Result one = Run({command, "--help"});
        EXPECT_EQ(one.code, 0) << command;
        EXPECT_TRUE(one.out.startsWith(QStringLiteral("Usage: kesta-cli %1").arg(command)))
            << one.out.toStdString();
    }
}

// Wrong input ends with exit code 2 and a message, before anything reaches a sensor.
TEST_F(CliCommands, UsageAndInputErrorsWriteNothing) {
    QTemporaryDir dir;
    const QString garbled = dir.filePath("garbled.txt");
    {
        QFile f(garbled);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Starts with control bytes, so it cannot be read as a settings file.
        f.write("\x01\x02 this is no settings file\r\n");
    }
    struct Case {
        QStringList args;
        const char* message;
    };
    // Each case must exit with code 2 and contain its message; the garbled-file case has an empty
    // message, so for it only the exit code and the absence of writes are checked.
    const QList<Case> cases = {
        {{"frobnicate"}, "Unknown command \"frobnicate\""},
        {{"read", "--frob"}, "Unknown option --frob"},
        {{"write", "--raw", "Range1=3"}, "write does not take --raw"},
        {{"search", "--range", "5-2"}, "--range takes A-B"},
        {{"status", "--id", "40"}, "--id takes a whole number from 1 to 32"},
        {{"write", "--id", "1", "Range1"}, "\"Range1\" is not NAME=VALUE"},
        {{"write", "--id", "1", "Colour=red"}, "Unknown parameter \"Colour\""},
        {{"write", "--id", "1", "SerNum=5"}, "SerNum is not a setting the window edits"},
        {{"write", "--id", "1", "Range1=99999"}, "Distance must be <= "},
        {{"write", "--id", "1", "Range2=-7.8125"}, "the sensor cannot hold a value below 0"},
        {{"write", "--id", "1", "Range1=30", "Range2=30"},
         "Distances in the linear mode must not be equal."},
        {{"write", "--id", "1", "MilliVolts1=abc"}, "MilliVolts1: \"abc\" is not a number."},
        {{"write", "--id", "1", "MilliVolts1=12"}, "Linear Output Voltages must be <= "},
        {{"write", "--id", "1", "LpThresh1=20"}, "LpThresh1 = \"20\": a whole number from 0 to 19"},
        {{"write", "--id", "1", "AverageLen=3"}, "1, 2, 4, 8, 16, 32, 64, 128 or 256 samples"},
        {{"write", "--id", "1", "Xmit10V=loud"}, "choose one of Normal Power, High Power"},
        {{"write", "--id", "1", "UserDescrip=" + QString(33, 'x')}, "32 characters at most"},
        {{"write", "--id", "3", "SpThresh1=3"}, "SpThresh1 is not a setting of this sensor"},
        {{"settings", "program", "--id", "1", dir.filePath("absent.txt")}, "No such file"},
        {{"settings", "program", "--id", "1", garbled}, ""},
        {{"change-id", "--id", "1", "33"}, "change-id takes one new ID tag from 1 to 32"},
        {{"capture", "--id", "3", "--short"}, "sends no short-ping waveform"},
        {{"capture", "--id", "1", "--out", dir.filePath("echo.plot"), "--short"},
         "--short and --high-gain pick the trace --csv writes"},
        {{"waveform"}, "waveform takes one FILE"},
        {{"change-id", "--id", "1", "2"}, "ID tag 2 is in use on the bus"},
        {{"status"}, "3 sensors answer (ID tags 1, 2, 3): name one with --id"},
    };
    // One bus serves all cases, and the snapshot taken before them is compared with the EEPROM
    // after them.
    StartBus();
    const auto before = std::array{sim->Eeprom(1), sim->Eeprom(2), sim->Eeprom(3)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        // Reset for each case, so a stray write is attributed to the case that sent it.
        sim->ResetCounters();
        const Result r = Run(c.args);
        EXPECT_EQ(r.code, 2) << Show(r);
        EXPECT_TRUE(r.err.contains(QLatin1String(c.message))) << Show(r);
        EXPECT_EQ(sim->FramesReceived(103), 0) << "an EEPROM write went out";
    }
    EXPECT_EQ((std::array{sim->Eeprom(1), sim->Eeprom(2), sim->Eeprom(3)}), before);
}

// A settings file that holds a value outside its field is refused whole, and says that nothing
// reached the sensor (not that nothing was recalled).
TEST_F(CliCommands, ASettingsFileWithAValueOutsideItsFieldWritesNothingAndSaysSo) {
    QTemporaryDir dir;
    const QString path = dir.filePath("s.txt");
    StartBus();
    ASSERT_EQ(Run({"settings", "save", "--id", "1", path}).code, 0);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QString text = QString::fromLatin1(f.readAll());
    f.close();
    // The capture group keeps "LinearModeRange1 [..] = ", and only the value is replaced with
    // 70000, more than the two bytes [73:74] can hold.
    const QRegularExpression range1(
        QStringLiteral("(LinearModeRange1 \\[[^\\]]*\\] = )[^\\r\\n]*"));
    ASSERT_TRUE(text.contains(range1)) << text.toStdString();
    text.replace(range1, QStringLiteral("\\1 70000"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toLatin1());
    f.close();
    const auto before = sim->Eeprom(1);
    sim->ResetCounters();
    // The file must be refused whole with code 2 and no frames sent, and the message must say that
    // nothing was written to the sensor.
    const Result r = Run({"settings", "program", "--id", "1", path});
    EXPECT_EQ(r.code, 2) << Show(r);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Nothing was written to the sensor: ") +
                               QDir::toNativeSeparators(path) + QStringLiteral(" was refused")))
        << Show(r);
    EXPECT_FALSE(r.err.contains(QLatin1String("Nothing was recalled"))) << Show(r);
    EXPECT_EQ(sim->FramesReceived(103), 0) << "an EEPROM write went out";
    EXPECT_EQ(sim->Eeprom(1), before);
}

TEST_F(CliCommands, PortErrorsAreExitCodeThree) {
    StartBus();
    // A port number with nothing behind it and a device path that does not exist both give code 3.
    for (const QStringList& args : {QStringList{"status", "--port", "77"},
                                    QStringList{"search", "--device", "/dev/no-such-converter"}}) {
        const Result r = Run(args);
        EXPECT_EQ(r.code, 3) << Show(r);
        EXPECT_TRUE(r.err.startsWith("Cannot Open Comm Port")) << Show(r);
    }
    // A device given by path is named by that path, with the reason; it gets no port number.
    const Result r = Run({"search", "--device", "/dev/no-such-converter"});
    EXPECT_TRUE(r.err.startsWith("Cannot Open Comm Port /dev/no-such-converter: no such device"))
        << Show(r);
    // A device that failed to open is not added to the port list.
    EXPECT_FALSE(Run({"ports"}).out.contains("/dev/no-such-converter"));
}

TEST_F(CliCommands, SilentOrMissingSensorIsExitCodeOne) {
    StartBus();
    sim->Control("fault 1 silent");
    // Sensor 1 is silent, ID 5 has no sensor, and the range 1-1 finds nobody, so all three end
    // with code 1 and a message.
    for (const QStringList& args :
         {QStringList{"status", "--id", "1"}, QStringList{"read", "--id", "5"},
          QStringList{"search", "--range", "1-1"}}) {
        const Result r = Run(args);
        EXPECT_EQ(r.code, 1) << Show(r);
        EXPECT_FALSE(r.err.isEmpty());
    }
}

TEST_F(CliCommands, AValueThatDidNotTakeIsNamedAndExitCodeOne) {
    StartBus();
    // The switch-mode byte keeps its old value whatever is written to it.
    ASSERT_EQ(sim->Control("fault 1 stuck 100% 85"), "ok");
    const int before = sim->Eeprom(1)[85];
    const Result r = Run(
        {"write", "--id", "1", QStringLiteral("SwitchMode=%1").arg(1 - before), "Hysteresis=7"});
    EXPECT_EQ(r.code, 1) << Show(r);
    // Said in the window's terms, never as stored numbers.
    EXPECT_TRUE(
        r.err.contains(QStringLiteral("SwitchMode did not take: wrote %1, sensor holds %2")
                           .arg(before ? "Linear" : "Switch", before ? "Switch" : "Linear")))
        << Show(r);
    EXPECT_TRUE(r.err.contains("Programming incomplete")) << Show(r);
    EXPECT_FALSE(r.err.contains("Programming complete")) << Show(r);
    EXPECT_EQ(sim->Eeprom(1)[90], 7) << "the other values were written";
}

} // namespace

namespace {
// Factory distances (4.00 in) with the close-target check turned off sit below the minimum that
// setting would ask of a new value; nobody touched them, so they do not block another change.
TEST_F(CliCommands, AHeldDistanceBelowALimitOfAnotherFieldDoesNotBlockAWrite) {
    StartBus();
    // Byte 105 set to 0 turns the close-target check off, while the distances keep their factory
    // 4.00 in.
    ASSERT_EQ(sim->Control("poke 1 105 0"), "ok");
    // Only Hysteresis is typed, so the untouched distances below the minimum must not block the
    // write.
    const Result r = Run({"write", "--id", "1", "Hysteresis=7"});
    EXPECT_EQ(r.code, 0) << Show(r);
    EXPECT_EQ(sim->Eeprom(1)[90], 7);
    EXPECT_EQ(sim->Eeprom(1)[105], 0) << "the check stays off";
    // A distance typed anew (5 in) still has to meet the minimum.
    const Result typed = Run({"write", "--id", "1", "Range1=5"});
    EXPECT_EQ(typed.code, 2) << Show(typed);
    EXPECT_TRUE(typed.err.contains("Distance must be >= ")) << Show(typed);
}
} // namespace
