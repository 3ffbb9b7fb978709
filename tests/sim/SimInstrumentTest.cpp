// The CE test's instrument: its commands and the "sc" record stream.

#include "SimClient.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <thread>

namespace {

void Command(SimClient& c, const char* text) {
    c.Write(QByteArray(text) + '\r');
}

// Readings after each "sc" marker, as the CE test parses them: 7 characters, decimal.
QList<double> Readings(const QByteArray& stream) {
    QList<double> out;
    for (qsizetype at = stream.indexOf("sc"); at >= 0 && at + 9 <= stream.size();
         at = stream.indexOf("sc", at + 2)) {
        bool ok = false;
        const double v = stream.mid(at + 2, 7).trimmed().toDouble(&ok);
        EXPECT_TRUE(ok) << stream.mid(at + 2, 7).toStdString();
        out << v;
    }
    return out;
}

QByteArray ReadChannel(SimClient& c, int channel) {
    Command(c, "float");
    Command(c, "stop");
    Command(c, "slist 1 xffff");
    std::this_thread::sleep_for(20ms);
    c.Discard();
    Command(c, QStringLiteral("slist 0 x2%1")
                   .arg(channel, 2, 16, QLatin1Char('0'))
                   .toLatin1()
                   .constData());
    Command(c, "srate 750");
    Command(c, "start");
    const QByteArray got = c.Read(174 + 30, 2000ms);
    Command(c, "stop");
    return got;
}

TEST(SimInstrument, StreamsTheSelectedChannelInVolts) {
    // demo: sensor 1 is a voltage-output sensor, sensor 2 a current-output one.
    kestasim::SimOptions o;
    o.fast = true;
    o.instrument = true;
    o.scenario = QStringLiteral("demo");
    kestasim::SimBus sim(o);
    QString error;
    ASSERT_TRUE(sim.Start(&error)) << error.toStdString();
    ASSERT_FALSE(sim.InstrumentDevicePath().isEmpty());
    SimClient c(sim.InstrumentDevicePath());
    ASSERT_TRUE(c.IsOpen());

    // The CE configuration: 0 .. full scale over 10 .. 20 in; a target at 15 in sits halfway.
    SimClient busClient(sim.DevicePath());
    for (int id : {1, 2}) {
        const int full = id == 2 ? 20000 : 10000;
        const int writes[][2] = {{73, 1280 & 255}, {74, 1280 >> 8}, {75, 2560 & 255},
                                 {76, 2560 >> 8},  {77, 0},         {78, 0},
                                 {79, full & 255}, {80, full >> 8}};
        for (const auto& w : writes) {
            busClient.Send(id, 103, w[0], w[1]);
            std::this_thread::sleep_for(2ms);
        }
    }
    sim.Control(QStringLiteral("target 1 15in"));
    sim.Control(QStringLiteral("target 2 16in"));

    const QByteArray stream0 = ReadChannel(c, 0);
    const QList<double> v0 = Readings(stream0);
    ASSERT_GE(v0.size(), 10) << stream0.toStdString();
    for (double v : v0) // the demo sensors jitter by a count or two, as real ones do
        EXPECT_NEAR(v, 5.0, 0.05);

    // Channel 1 is the current-output sensor: 16 in -> 12 mA, across 500 ohm -> 6 V.
    const QList<double> v1 = Readings(ReadChannel(c, 1));
    ASSERT_GE(v1.size(), 10);
    for (double v : v1)
        EXPECT_NEAR(v, 6.0, 0.05);

    // Each record is the marker and exactly seven characters.
    static const QRegularExpression record(QStringLiteral("^(sc[ +-][0-9. ]{6})+$"));
    const qsizetype first = stream0.indexOf("sc");
    const QByteArray records = stream0.mid(first, (stream0.size() - first) / 9 * 9);
    EXPECT_TRUE(record.match(QString::fromLatin1(records)).hasMatch()) << records.toStdString();

    // After "stop" the stream ends.
    std::this_thread::sleep_for(30ms);
    c.Discard();
    EXPECT_TRUE(c.ReadUntilQuiet(60ms).isEmpty());
}

} // namespace
