// Scenarios, the control language, the trace, and the kesta-sim program itself.

#include "SimClient.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

namespace {

// Each case writes a scenario file that must fail to start, and the error must contain the case's
// word, so each refusal names the field or value at fault.
TEST(SimScenario, BadScenariosAreRefusedWithAReason) {
    const struct {
        const char* json;
        const char* mentions;
    } cases[] = {
        {"{ \"sensors\": [ {\"id\": 1,} ] }", "JSON"},
        {"[1, 2]", "object"},
        {"{\"sensors\": [{\"id\": 1, \"cdoe\": 102}]}", "cdoe"},
        {"{\"sensors\": [{\"id\": 40}]}", "id"},
        {"{\"sensors\": [{\"id\": 3}, {\"id\": 3}]}", "twice"},
        {"{\"sensors\": [{\"id\": 1, \"faults\": [{\"kind\": \"melted\"}]}]}", "melted"},
        {"{\"sensors\": [{\"id\": 1, \"target\": \"far away\"}]}", "target"},
        {"{\"sensors\": [{\"id\": 1, \"eeprom\": {\"300\": 1}}]}", "eeprom"},
        {"{\"sensors\": 5}", "sensors"},
        // Numbers far outside any range are refused, not converted.
        {"{\"sensors\": [{\"id\": 1e30}]}", "\"id\" must be a whole number"},
        {"{\"sensors\": [{\"id\": -1e300}]}", "\"id\" must be a whole number"},
        {"{\"sensors\": [{\"id\": 1, \"serial\": 1e19}]}", "serial"},
        {"{\"seed\": 1e30, \"sensors\": [{\"id\": 1}]}", "seed"},
        {"{\"seed\": -1, \"sensors\": [{\"id\": 1}]}", "seed"},
        {"{\"temperature\": -1e300, \"sensors\": [{\"id\": 1}]}", "temperature"},
        {"{\"sensors\": [{\"id\": 1, \"temperature\": 400}]}", "temperature"},
    };
    // One file is reused for every case; opening it with Truncate keeps a shorter JSON from ending
    // in the tail of the previous one.
    QTemporaryDir dir;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.json);
        const QString path = dir.filePath(QStringLiteral("bad.json"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(k.json);
        f.close();
        kestasim::SimOptions o;
        o.scenario = path;
        kestasim::SimBus bus(o);
        QString error;
        // Start reports the reason through the error string, and a failed start must also leave
        // DevicePath empty.
        EXPECT_FALSE(bus.Start(&error));
        EXPECT_TRUE(error.contains(QLatin1String(k.mentions))) << error.toStdString();
        EXPECT_TRUE(bus.DevicePath().isEmpty());
    }
    // A scenario value that is neither a readable file nor a built-in name is refused too, and its
    // error is expected to list the built-in scenarios, demo among them.
    kestasim::SimOptions o;
    o.scenario = QStringLiteral("no-such-scenario");
    kestasim::SimBus bus(o);
    QString error;
    EXPECT_FALSE(bus.Start(&error));
    EXPECT_TRUE(error.contains(QLatin1String("demo")))
        << "names the built-in ones: " << error.toStdString();
}

// The top-level settings (name, temperature, 2 bytes of bus-wide garbage) and one sensor's own
// EEPROM overrides and fault are each checked back through the accessors and the bus.
TEST(SimScenario, ScenarioFileSetsSensorsEepromAndFaults) {
    auto bus = StartSimJson(R"({
      "name": "field case 17", "temperature": 35, "singleWire": false,
      "faults": [{"kind": "garbage", "arg": 2}],
      "sensors": [
        {"id": 12, "code": 106, "firmware": 61, "serial": 777, "target": "2 ft", "strength": 100,
         "eeprom": {"41": 88, "0x5a": 7}, "faults": [{"kind": "drop", "share": 0}]}
      ]
    })");
    ASSERT_TRUE(bus);
    EXPECT_EQ(bus->ScenarioName(), QStringLiteral("field case 17"));
    EXPECT_TRUE(bus->HasSensor(12));
    EXPECT_FALSE(bus->HasSensor(1));
    // The eeprom object takes decimal and hex keys alike, and serial 777 is stored low byte first
    // in bytes 1 and 2 (9 + 3 * 256).
    const auto e = bus->Eeprom(12);
    EXPECT_EQ(e[41], 88);
    EXPECT_EQ(e[0x5a], 7);
    EXPECT_EQ(e[1] | e[2] << 8, 777);
    SimClient c(bus->DevicePath());
    c.Discard();
    c.Send(12, 3);
    // Reading until the line stays quiet for 40 ms also catches the noise bytes that trail the
    // six-byte answer.
    const QByteArray r = c.ReadUntilQuiet(40ms);
    ASSERT_EQ(r.size(), 8) << "bus-wide garbage after the answer";
    EXPECT_TRUE(ChecksumOk(r.left(6)));
    // The target of 2 ft is 24 in, so bytes 2 and 3 are expected to hold 24 * 128 = 3072, within
    // 2.
    EXPECT_NEAR(uint8_t(r[2]) + 256 * uint8_t(r[3]), 24 * 128, 2);
    EXPECT_EQ(uint8_t(r[4]), 174); // 35 C: (35 + 50) * 276.21 / 135
    // Bus-wide noise follows frames nobody answers, too.
    c.Discard();
    // Command 103 with address 41 and value 65 draws no answer here, so the two bytes read are the
    // garbage fault alone.
    c.Send(12, 103, 41, 65);
    EXPECT_EQ(c.ReadUntilQuiet(40ms).size(), 2);
}

// Every bad line must get an error with more than the bare prefix, and the bus must keep serving
// afterwards; add, remove and poke are then checked against what the bus answers.
TEST(SimControl, CommandsChangeTheBusAndBadInputIsExplained) {
    auto bus = StartSim(QStringLiteral("demo"));
    ASSERT_TRUE(bus);
    SimClient c(bus->DevicePath());
    const char* const bad[] = {"frobnicate",     "target",
                               "target 9 30in",  "target 1 far",
                               "fault 1 melted", "fault 1 drop 150%",
                               "fault 1 drop 2", "fault 1 late 50% 90 7",
                               "poke 1 300 1",   "add 2",
                               "add 40",         "strength 1 120",
                               "temp 1 hot"};
    for (const char* line : bad) {
        const QString reply = bus->Control(QString::fromLatin1(line));
        EXPECT_TRUE(reply.startsWith(QLatin1String("error: ")))
            << line << " -> " << reply.toStdString();
        // "error: " is seven characters, so a length above 12 demands at least six characters of
        // explanation after it.
        EXPECT_GT(reply.size(), 12) << line;
    }
    EXPECT_TRUE(c.Exchange(1, 3).has_value()) << "still serving after bad input";

    EXPECT_TRUE(bus->Control(QStringLiteral("add 9 100 70")).startsWith(QLatin1String("ok")));
    const auto id9 = c.Exchange(9, 123);
    ASSERT_TRUE(id9);
    EXPECT_EQ((*id9)[2], 100);
    EXPECT_TRUE(bus->Control(QStringLiteral("add 10 bootloader")).startsWith(QLatin1String("ok")));
    EXPECT_EQ((*c.Exchange(10, 3))[1], 132);
    EXPECT_EQ(bus->Control(QStringLiteral("remove 9")), QStringLiteral("ok"));
    EXPECT_FALSE(c.Exchange(9, 123).has_value());

    // poke writes the EEPROM directly; reading address 41 back with command 104 shows the value 65
    // in byte 3.
    EXPECT_EQ(bus->Control(QStringLiteral("poke 2 41 65")), QStringLiteral("ok"));
    EXPECT_EQ((*c.Exchange(2, 104, 41, 0))[3], 65);
    // The dump has 16 rows of 16 bytes, so row 2 starts at address 32 and holds address 41.
    const QStringList dump = bus->Control(QStringLiteral("eeprom 2")).split(QLatin1Char('\n'));
    ASSERT_EQ(dump.size(), 16);
    EXPECT_TRUE(dump[2].startsWith(QLatin1String(" 32:")));
    EXPECT_TRUE(dump[2].split(QLatin1Char(' '), Qt::SkipEmptyParts).contains(QStringLiteral("65")));
    EXPECT_TRUE(bus->Control(QStringLiteral("show 2")).contains(QLatin1String("uA")));
    EXPECT_TRUE(bus->Control(QStringLiteral("list")).contains(QLatin1String("code 101 fw 52")));
    EXPECT_TRUE(bus->Control(QStringLiteral("help")).contains(QLatin1String("wrong-id")));
}

// The bus is built with a trace file and destroyed at the end of the inner block, so the trace is
// read only after the bus is gone.
TEST(SimTrace, EveryFrameInAndOutIsStamped) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("trace.txt"));
    {
        auto bus = StartSim(QStringLiteral("demo"), true, false, path);
        ASSERT_TRUE(bus);
        SimClient c(bus->DevicePath());
        ASSERT_TRUE(c.Exchange(1, 3));
        c.Send(2, 103, 41, 66);
        std::this_thread::sleep_for(20ms);
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines =
        QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 3);
    // Each line starts with a millisecond time stamp and the direction, in or out, both padded to
    // three characters.
    static const QRegularExpression stamp(
        QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d (in |out) "));
    for (const QString& l : lines)
        EXPECT_TRUE(stamp.match(l).hasMatch()) << l.toStdString();
    // A request is logged in decimal as 170, id, command, two data bytes and a checksum that is
    // their sum modulo 256, here 170 + 1 + 3 = 174.
    EXPECT_TRUE(lines[0].endsWith(QLatin1String("in  170 1 3 0 0 174")));
    EXPECT_TRUE(lines[1].contains(QLatin1String("out 1 ")));
    // The third line is the second request, with no answer line between them: 170 + 2 + 103 + 41 +
    // 66 = 382, and 382 - 256 = 126.
    EXPECT_TRUE(lines[2].endsWith(QLatin1String("in  170 2 103 41 66 126")));
}

// Runs the built program as a child process, waits for its link, drives it with control lines on
// standard input, and checks that it exits cleanly on SIGTERM.
TEST(SimProgram, RunsOnItsLinkTakesControlLinesAndCleansUp) {
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("bus"));
    QProcess sim;
    sim.start(QStringLiteral(KESTA_SIM_PATH),
              {QStringLiteral("--scenario"), QStringLiteral("demo"), QStringLiteral("--fast"),
               QStringLiteral("--link"), link});
    ASSERT_TRUE(sim.waitForStarted());
    // The link appears once the program is up; the loop polls for it every 20 ms, up to 100 times,
    // about two seconds.
    for (int i = 0; i < 100 && !QFileInfo(link).isSymLink(); ++i)
        std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(QFileInfo(link).isSymLink());
    SimClient c(link);
    ASSERT_TRUE(c.IsOpen());
    const auto r = c.Exchange(1, 3);
    ASSERT_TRUE(r);

    sim.readAllStandardOutput();
    sim.write("target 1 30in\nnonsense\n");
    QByteArray out;
    // Reads in steps of up to 100 ms, 50 times at most, and stops once the reply to the bad second
    // line is seen.
    for (int i = 0; i < 50 && !out.contains("error"); ++i) {
        sim.waitForReadyRead(100);
        out += sim.readAllStandardOutput();
    }
    EXPECT_TRUE(out.contains("ok")) << out.toStdString();
    EXPECT_TRUE(out.contains("error: unknown command")) << out.toStdString();
    const auto moved = c.Exchange(1, 3);
    ASSERT_TRUE(moved);
    // The moved target of 30 in must read 30 * 128 = 3840, within 3.
    EXPECT_NEAR((*moved)[2] + 256 * (*moved)[3], 30 * 128, 3);

    ::kill(pid_t(sim.processId()), SIGTERM);
    ASSERT_TRUE(sim.waitForFinished(5000));
    EXPECT_EQ(sim.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(sim.exitCode(), 0);
    EXPECT_FALSE(QFileInfo(link).isSymLink()) << "the link is removed on the way out";
}

// A --control value with a "/" is a path from the working directory, for server and client alike
// (Qt alone would look for it under the temporary folder).
TEST(SimProgram, ControlPathIsRelativeToTheWorkingDirectory) {
    // The server and a second run of the program as a client both use the relative path sub/ctl
    // from the same working directory.
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("sub")));
    const QStringList control = {QStringLiteral("--control"), QStringLiteral("sub/ctl")};
    QProcess server;
    server.setWorkingDirectory(dir.path());
    server.start(QStringLiteral(KESTA_SIM_PATH), QStringList{QStringLiteral("--fast")} + control);
    ASSERT_TRUE(server.waitForStarted());
    QByteArray out;
    // Output is read until the server reports where it listens or that it cannot, or until 5 s
    // pass without output.
    while (!out.contains("control: ") && !out.contains("cannot listen") &&
           server.waitForReadyRead(5000))
        out += server.readAllStandardOutput();
    ASSERT_TRUE(out.contains("control: " + dir.filePath(QStringLiteral("sub/ctl")).toUtf8()))
        << out.toStdString();
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("sub/ctl"))).exists());

    QProcess client;
    client.setWorkingDirectory(dir.path());
    // With --send the program acts as a client: it sends the line, prints the reply and exits.
    client.start(QStringLiteral(KESTA_SIM_PATH),
                 control + QStringList{QStringLiteral("--send"), QStringLiteral("help")});
    ASSERT_TRUE(client.waitForFinished(10000));
    const QByteArray reply = client.readAllStandardOutput();
    EXPECT_EQ(client.exitCode(), 0) << reply.toStdString();
    EXPECT_TRUE(reply.contains("wrong-id")) << reply.toStdString();
    EXPECT_FALSE(reply.contains("cannot reach")) << reply.toStdString();

    ::kill(pid_t(server.processId()), SIGTERM);
    ASSERT_TRUE(server.waitForFinished(5000));
    EXPECT_EQ(server.exitCode(), 0);
}

// Checks that --help names scenarios, commands and the instrument link option, and that an unknown
// scenario makes the program exit non-zero with a message.
TEST(SimProgram, HelpAndBadScenario) {
    QProcess help;
    help.start(QStringLiteral(KESTA_SIM_PATH), {QStringLiteral("--help")});
    ASSERT_TRUE(help.waitForFinished(5000));
    const QString text = QString::fromLocal8Bit(help.readAllStandardOutput());
    for (const char* word :
         {"full-bus", "bootloader", "mixed", "target", "unplug", "garbage", "--instrument-link"})
        EXPECT_TRUE(text.contains(QLatin1String(word))) << word;

    QProcess bad;
    bad.start(QStringLiteral(KESTA_SIM_PATH),
              {QStringLiteral("--scenario"), QStringLiteral("nowhere.json")});
    ASSERT_TRUE(bad.waitForFinished(5000));
    EXPECT_NE(bad.exitCode(), 0);
    EXPECT_TRUE(bad.readAllStandardOutput().contains("unknown scenario"));
}

} // namespace
