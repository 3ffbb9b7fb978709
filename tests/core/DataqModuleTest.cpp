// The instrument exchange over a real pseudo-terminal: the command sequence, the average of what
// came, the time limit on a silent instrument, a missing device, a hang-up, and the simulated
// instrument reading a sensor's output.

#include "core/DataqModule.h"
#include "core/UserSelections.h"

#include "ScriptedInstrument.h"
#include "support/TestEnvironment.h"

#include "sim/SimBus.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

constexpr int kPort = 62;

void PublishPort(const QString& device) {
    qputenv("KESTA_PORT_62", device.toLocal8Bit());
}

TEST(DataqModuleExchange, SendsTheCommandsInOrderAndAveragesTheThirdToTheSeventh) {
    ScriptedInstrument instrument(ScriptedInstrument::CountingRecords(20));
    PublishPort(instrument.DevicePath());
    DataqModule dataq;
    QString error;
    ASSERT_TRUE(dataq.OpenDataqPort(kPort, &error)) << error.toStdString();
    const DataqReading r = dataq.ReadDataqChannel(3, 2);
    ASSERT_TRUE(r.ok) << r.problem.toStdString();
    EXPECT_DOUBLE_EQ(r.volts, 5.0); // (3 + 4 + 5 + 6 + 7) / 5
    EXPECT_EQ(r.valuesRead, 5);
    // The closing "stop" may still be on its way.
    QElapsedTimer t;
    t.start();
    while (instrument.Commands().size() < 7 && t.elapsed() < 2000)
        QThread::msleep(5);
    EXPECT_EQ(instrument.Commands(), (QStringList{"float", "stop", "slist 1 xffff", "slist 0 x203",
                                                  "srate 750", "start", "stop"}));
}

TEST(DataqModuleExchange, FewerReadingsAreAveragedByTheirNumber) {
    // 174 characters came, but only four of them are readings: the 3rd and the 4th are averaged.
    ScriptedInstrument instrument("sc+1.0000sc+2.0000sc+4.0000sc+6.0000" + QByteArray(170, 'x'));
    PublishPort(instrument.DevicePath());
    DataqModule dataq;
    ASSERT_TRUE(dataq.OpenDataqPort(kPort, nullptr));
    const DataqReading r = dataq.ReadDataqChannel(0, 2);
    ASSERT_TRUE(r.ok) << r.problem.toStdString();
    EXPECT_DOUBLE_EQ(r.volts, 5.0);
    EXPECT_EQ(r.valuesRead, 2);
}

TEST(DataqModuleExchange, AReplyWithoutReadingsIsNoReading) {
    ScriptedInstrument instrument(QByteArray(200, 's'));
    PublishPort(instrument.DevicePath());
    DataqModule dataq;
    ASSERT_TRUE(dataq.OpenDataqPort(kPort, nullptr));
    const DataqReading r = dataq.ReadDataqChannel(0, 2);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.problem.contains(QLatin1String("too few"))) << r.problem.toStdString();
}

TEST(DataqModuleExchange, ASilentInstrumentEndsTheWaitAtTheTimeLimit) {
    ScriptedInstrument instrument; // echoes commands, never sends a reading
    PublishPort(instrument.DevicePath());
    DataqModule dataq;
    dataq.SetReplyTimeoutMs(300);
    ASSERT_TRUE(dataq.OpenDataqPort(kPort, nullptr));
    QElapsedTimer t;
    t.start();
    const DataqReading r = dataq.ReadDataqChannel(0, 2);
    EXPECT_GE(t.elapsed(), 300);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.problem.contains(QLatin1String("No reply from the instrument on port 62 within "
                                                 "300 ms")))
        << r.problem.toStdString();
    EXPECT_TRUE(dataq.IsOpen()); // the port is fine; the next sample asks again
}

// A slower instrument is given the time the setting allows; a reply that comes short says how
// many records had arrived.
TEST(DataqModuleExchange, TheReplyLimitIsASettingAndAShortReplyCountsItsRecords) {
    TestEnvironment::Install();
    EXPECT_EQ(DataqModule().ReplyTimeoutMs(), 500);
    {
        QSettings store = SelectionStore();
        store.setValue(QStringLiteral("CeTest/InstrumentReplyMs"), 350);
        store.sync();
    }
    ScriptedInstrument instrument("sc+1.0000sc+2.0000sc+3.0000");
    PublishPort(instrument.DevicePath());
    DataqModule dataq;
    EXPECT_EQ(dataq.ReplyTimeoutMs(), 350);
    ASSERT_TRUE(dataq.OpenDataqPort(kPort, nullptr));
    QElapsedTimer t;
    t.start();
    const DataqReading r = dataq.ReadDataqChannel(0, 2);
    EXPECT_GE(t.elapsed(), 350);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.problem.contains(QLatin1String("within 350 ms")) &&
                r.problem.contains(QLatin1String("3 records had arrived")))
        << r.problem.toStdString();
    for (const char* bad : {"0", "-5", "soon", "600001"}) {
        QSettings store = SelectionStore();
        store.setValue(QStringLiteral("CeTest/InstrumentReplyMs"), QString::fromLatin1(bad));
        store.sync();
        EXPECT_EQ(DataqModule().ReplyTimeoutMs(), 500) << bad;
    }
    SelectionStore().remove(QStringLiteral("CeTest/InstrumentReplyMs"));
}

TEST(DataqModuleExchange, AMissingDeviceSaysThePortDidNotOpenAndKeepsTheNumber) {
    QTemporaryDir dir;
    PublishPort(dir.filePath(QStringLiteral("no-such-device")));
    DataqModule dataq;
    QString error;
    EXPECT_FALSE(dataq.OpenDataqPort(kPort, &error));
    EXPECT_TRUE(error.startsWith(QLatin1String("Cannot Open Dataq Comm Port 62")))
        << error.toStdString();
    EXPECT_EQ(dataq.PortNumber(), kPort);
    const DataqReading r = dataq.ReadDataqChannel(0, 2);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.problem, QStringLiteral("Dataq Comm Port did not open"));
}

TEST(DataqModuleExchange, AHangUpClosesThePortAndANewDeviceUnderTheNumberWorks) {
    auto first = std::make_unique<ScriptedInstrument>(ScriptedInstrument::CountingRecords(20));
    PublishPort(first->DevicePath());
    DataqModule dataq;
    ASSERT_TRUE(dataq.OpenDataqPort(kPort, nullptr));
    ASSERT_TRUE(dataq.ReadDataqChannel(0, 2).ok);

    first->Unplug();
    const DataqReading lost = dataq.ReadDataqChannel(0, 2);
    EXPECT_FALSE(lost.ok);
    EXPECT_FALSE(dataq.IsOpen());
    EXPECT_EQ(lost.problem, QStringLiteral("Dataq Comm Port did not open"));

    ScriptedInstrument second(ScriptedInstrument::CountingRecords(20));
    PublishPort(second.DevicePath());
    QString error;
    ASSERT_TRUE(dataq.OpenDataqPort(dataq.PortNumber(), &error)) << error.toStdString();
    const DataqReading back = dataq.ReadDataqChannel(0, 2);
    EXPECT_TRUE(back.ok) << back.problem.toStdString();
}

TEST(DataqModuleOnSim, ReadsTheSensorsAnalogOutput) {
    kestasim::SimOptions o;
    o.fast = true;
    o.instrument = true;
    o.scenario = QStringLiteral("demo");
    kestasim::SimBus sim(o);
    QString error;
    ASSERT_TRUE(sim.Start(&error)) << error.toStdString();
    // Sensor 2 (current output) spans 0..20 mA over 10..20 in; a target at 16 in gives 12 mA,
    // 6 V across the instrument's 500 ohm shunt.
    const int span[][2] = {{73, 1280 & 255}, {74, 1280 >> 8}, {75, 2560 & 255},  {76, 2560 >> 8},
                           {77, 0},          {78, 0},         {79, 20000 & 255}, {80, 20000 >> 8}};
    for (const auto& b : span)
        sim.SetEepromByte(2, b[0], uint8_t(b[1]));
    sim.Control(QStringLiteral("target 2 16in"));
    PublishPort(sim.InstrumentDevicePath());
    DataqModule dataq;
    ASSERT_TRUE(dataq.OpenDataqPort(kPort, &error)) << error.toStdString();
    const DataqReading r = dataq.ReadDataqChannel(1, 2);
    ASSERT_TRUE(r.ok) << r.problem.toStdString();
    EXPECT_EQ(r.valuesRead, 5);
    EXPECT_NEAR(r.volts, 6.0, 0.05);
    // Channel 0 is sensor 1 at 48 in with its own span: what the simulator says it outputs.
    const DataqReading r1 = dataq.ReadDataqChannel(0, 2);
    ASSERT_TRUE(r1.ok) << r1.problem.toStdString();
    EXPECT_NEAR(r1.volts, sim.AnalogOutput(1) / 1000.0, 0.05);
}

} // namespace
