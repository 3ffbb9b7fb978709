// The Bootloader program as the main window runs it: a child process on a port of the port
// table, reporting through "BootloaderCode" in the settings store.

#include "SimClient.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSerialPort>
#include <QSettings>

#include <gtest/gtest.h>

#include <thread>

namespace {

// Port 7 reaches the tool twice: through the variable KESTA_PORT_7, which points at the device,
// and as the argument COM7.
constexpr int kPort = 7;

// sync before reading picks up values that the child process has written since this process last
// read the store.
QString StoredCode() {
    QSettings s(QStringLiteral("Kesta"), QStringLiteral("Kesta"));
    s.sync();
    return s.value(QStringLiteral("UserSelections/BootloaderCode")).toString();
}

struct ToolRun {
    // Stays -1 when the tool did not start.
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::NormalExit;
    QString errors;
    QStringList seen; // every distinct value of BootloaderCode, in order
};

// Starts the tool as the main window does (code "0" first) and follows the stored value until
// the tool ends.
ToolRun RunTool(const QString& device, const QStringList& extraArgs,
                const QList<QPair<const char*, QString>>& env = {}) {
    {
        // Seeds the code with 0, as the main window does, and syncs it before the child starts.
        QSettings s(QStringLiteral("Kesta"), QStringLiteral("Kesta"));
        s.setValue(QStringLiteral("UserSelections/BootloaderCode"), QStringLiteral("0"));
        s.sync();
    }
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("KESTA_PORT_%1").arg(kPort), device);
    e.insert(QStringLiteral("KESTA_BOOTLOADER_PACE_MS"), QStringLiteral("10"));
    // Case variables are inserted last, so they replace any variable of the same name.
    for (const auto& [name, value] : env)
        e.insert(QLatin1String(name), value);
    QProcess p;
    p.setProcessEnvironment(e);
    // The port argument comes first, then CloseWhenDone, then the case's extra arguments, with
    // AppTitle=Kesta last.
    p.start(QStringLiteral(KESTA_BIN_DIR "/Bootloader"),
            QStringList{QStringLiteral("COM%1").arg(kPort), QStringLiteral("CloseWhenDone")} +
                extraArgs + QStringList{QStringLiteral("AppTitle=Kesta")});
    ToolRun r;
    if (!p.waitForStarted(5000)) {
        ADD_FAILURE() << "Bootloader did not start";
        return r;
    }
    // The first entry is the seeded 0, read once the tool has started.
    r.seen << StoredCode();
    // Polls about every 20 ms for at most 1500 rounds, about 30 seconds, and keeps a value only
    // when it differs from the last one kept.
    for (int i = 0; i < 1500 && !p.waitForFinished(20); ++i)
        if (const QString v = StoredCode(); v != r.seen.last())
            r.seen << v;
    // One more read after the loop catches a value written after the last poll.
    if (const QString v = StoredCode(); v != r.seen.last())
        r.seen << v;
    r.exitCode = p.exitCode();
    r.status = p.exitStatus();
    // The tool's standard error holds its reason for a failure, and the tests search it.
    r.errors = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

// Progress values only climb, and lie within 1..100.
void ExpectClimbing(const ToolRun& r) {
    // Skips the seeded 0 and stops at the first value over 100, the end markers 101 and 102. For
    // example, 0 5 40 101 passes, while 0 40 5 102 fails at 5.
    int last = 0;
    for (const QString& v : r.seen.mid(1)) {
        const int n = v.toInt();
        if (n > 100)
            break;
        EXPECT_GT(n, last) << r.seen.join(' ').toStdString();
        EXPECT_GE(n, 1);
        last = n;
    }
}

// Joins the values seen with the tool's standard error, for use in failure messages.
std::string Show(const ToolRun& r) {
    return (r.seen.join(' ') + QStringLiteral(" | ") + r.errors).toStdString();
}

TEST(BootloaderTool, ProgramsTheOneUnitAndReportsItsProgress) {
    // The one unit is at ID tag 4: the first run looks at every ID tag, the others stop at 4.
    struct Case {
        const char* add;
        QStringList args;
        QList<QPair<const char*, QString>> env;
        int code, version;
    } cases[] = {
        {"add 4 bootloader 147", {}, {}, 147, 72},
        {"add 4 bootloader 102",
         {},
         {{"KESTA_BOOTLOADER_FIRMWARE", "64"}, {"KESTA_BOOTLOADER_LAST_ID", "4"}},
         102,
         64},
        {"add 4 146 60",
         {QStringLiteral("--firmware-version"), QStringLiteral("81")},
         {{"KESTA_BOOTLOADER_FIRMWARE", "64"}, {"KESTA_BOOTLOADER_LAST_ID", "4"}},
         146,
         81},
    };
    // Each case runs on a bus holding only its one unit. Success ends at 101 after at least ten
    // distinct values.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.add);
        auto bus = StartSimWithOnly(k.add);
        ASSERT_TRUE(bus);
        const ToolRun r = RunTool(bus->DevicePath(), k.args, k.env);
        EXPECT_EQ(r.exitCode, 0) << Show(r);
        EXPECT_EQ(r.seen.last(), QStringLiteral("101")) << Show(r);
        EXPECT_GE(r.seen.size(), 10) << "progress seen on the way: " << Show(r);
        ExpectClimbing(r);
        SimClient c(bus->DevicePath());
        // After the run, tag 4 answers command 123 with the unit's code in byte 2 and its firmware
        // version in byte 3. In the third case, --firmware-version 81 wins over the 64 of
        // KESTA_BOOTLOADER_FIRMWARE.
        const auto identity = c.Exchange(4, 123);
        ASSERT_TRUE(identity);
        EXPECT_EQ((*identity)[2], k.code);
        EXPECT_EQ((*identity)[3], k.version);
    }
}

TEST(BootloaderTool, ReportsFailureWithTheReason) {
    const QString log = QDir(TestEnvironment::Root()).filePath("data/Ondo/BootloaderErrors.txt");
    {
        QSettings s(QStringLiteral("Kesta"), QStringLiteral("Kesta"));
        // The stored factory code 4711 matches the FACTORY4711 argument of the last case, but not
        // FACTORY5206839174 in the case before it.
        s.setValue(QStringLiteral("Access/FactoryCode"), QStringLiteral("4711"));
    }
    struct Case {
        const char* what;
        const char* add; // a second unit, or none
        QStringList args;
        QList<QPair<const char*, QString>> env;
        const char* reason;
        int lastProgress; // the progress value 102 follows; 0: none
    } cases[] = {
        {"two units", "add 9 102 72", {}, {}, "2 units answer (ID tags 1, 9)", 0},
        {"failure switch",
         nullptr,
         {},
         {{"KESTA_BOOTLOADER_FAIL_AT", "40"}, {"KESTA_BOOTLOADER_LAST_ID", "1"}},
         "stopped at 40%",
         40},
        {"last ID tag out of range",
         nullptr,
         {},
         {{"KESTA_BOOTLOADER_LAST_ID", "33"}},
         "KESTA_BOOTLOADER_LAST_ID must be a whole number from 1 to 32",
         0},
        {"unknown argument", nullptr, {QStringLiteral("Fast")}, {}, "unknown argument \"Fast\"", 0},
        {"factory code of another site",
         nullptr,
         {QStringLiteral("FACTORY5206839174"), QStringLiteral("LogErrors")},
         {},
         "factory argument",
         0},
        {"factory mode logs",
         "add 2 bootloader",
         {QStringLiteral("FACTORY4711"), QStringLiteral("LogErrors")},
         {{"KESTA_BOOTLOADER_LAST_ID", "2"}},
         "2 units answer (ID tags 1, 2)",
         0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The log is removed first, so its presence shows that this run wrote it.
        QFile::remove(log);
        auto bus = StartSim(QStringLiteral("bootloader"));
        ASSERT_TRUE(bus);
        if (k.add) {
            ASSERT_TRUE(bus->Control(QLatin1String(k.add)).startsWith(QLatin1String("ok")));
        }
        const ToolRun r = RunTool(bus->DevicePath(), k.args, k.env);
        EXPECT_EQ(r.exitCode, 1) << Show(r);
        EXPECT_EQ(r.seen.last(), QStringLiteral("102")) << Show(r);
        EXPECT_TRUE(r.errors.contains(QLatin1String(k.reason))) << Show(r);
        // The poll may miss the last step before 102, never one past it.
        const int before = r.seen.value(r.seen.size() - 2).toInt();
        EXPECT_LE(before, k.lastProgress) << Show(r);
        EXPECT_EQ(before > 0, k.lastProgress > 0) << Show(r);
        ExpectClimbing(r);
        QFile f(log);
        // Only runs given LogErrors leave a log, and it holds the same reason as standard error.
        if (k.args.contains(QStringLiteral("LogErrors"))) {
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << log.toStdString();
            EXPECT_TRUE(f.readAll().contains(k.reason));
        } else {
            EXPECT_FALSE(f.exists());
        }
        SimClient c(bus->DevicePath());
        // After each of these failures, the unit at tag 1 answers command 3 with 132 in byte 1.
        EXPECT_EQ((*c.Exchange(1, 3))[1], 132) << "left without firmware";
    }
    // The factory code is removed so that later tests do not see it.
    QSettings(QStringLiteral("Kesta"), QStringLiteral("Kesta")).remove(QStringLiteral("Access"));
}

TEST(BootloaderTool, AnAbruptEndLeavesNoResult) {
    auto bus = StartSim(QStringLiteral("bootloader"));
    ASSERT_TRUE(bus);
    const ToolRun r =
        RunTool(bus->DevicePath(), {},
                {{"KESTA_BOOTLOADER_DIE_AT", "30"}, {"KESTA_BOOTLOADER_LAST_ID", "1"}});
    // Stopped at 30, the tool exits non-zero and writes neither 101 nor 102, so 30 stays the last
    // value.
    EXPECT_NE(r.exitCode, 0) << Show(r);
    EXPECT_EQ(r.seen.last(), QStringLiteral("30")) << Show(r);
    ExpectClimbing(r);
}

TEST(BootloaderTool, LooksNoFurtherThanTheLastIdTagItIsGiven) {
    auto bus = StartSimWithOnly("add 4 bootloader 147");
    ASSERT_TRUE(bus);
    // With the unit at tag 4 and the last tag given as 3, the search covers tags 1 to 3 and finds
    // nothing.
    const ToolRun r = RunTool(bus->DevicePath(), {}, {{"KESTA_BOOTLOADER_LAST_ID", "3"}});
    EXPECT_EQ(r.exitCode, 1) << Show(r);
    EXPECT_EQ(r.seen.last(), QStringLiteral("102")) << Show(r);
    EXPECT_TRUE(r.errors.contains(QLatin1String("no unit answers on the bus (ID tags 1 to 3)")))
        << Show(r);
}

TEST(BootloaderTool, APortHeldElsewhereIsAFailure) {
    auto bus = StartSim(QStringLiteral("bootloader"));
    ASSERT_TRUE(bus);
    // The main window's port is a QSerialPort, which claims the device exclusively.
    QSerialPort held(bus->DevicePath());
    // The device stays held open here while the tool runs.
    ASSERT_TRUE(held.open(QIODevice::ReadWrite));
    const ToolRun busy = RunTool(bus->DevicePath(), {});
    EXPECT_EQ(busy.exitCode, 1) << Show(busy);
    // A port that cannot be opened goes straight from 0 to 102, with no progress values in
    // between.
    EXPECT_EQ(busy.seen, QStringList({"0", "102"})) << Show(busy);
    EXPECT_TRUE(busy.errors.contains(QLatin1String("in use by another program"))) << Show(busy);
    held.close();

    // A device path that does not exist also fails, and the reason names port 7.
    const ToolRun gone = RunTool(QStringLiteral("/dev/kesta-no-such-device"), {});
    EXPECT_EQ(gone.seen, QStringList({"0", "102"})) << Show(gone);
    EXPECT_TRUE(gone.errors.contains(QLatin1String("cannot open port 7"))) << Show(gone);
}

} // namespace
