// The CE test's instrument: its commands, the "sc" record stream, and the faults a CE test must
// survive (switched off, spoilt records, a drifting channel).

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

// The stream cut at its "sc" markers as a strict reader cuts it: a piece is a reading only when
// it is exactly seven characters, a sign and a decimal number. The piece our read cut off at the
// end is left out.
struct StrictRead {
    QList<double> readings;
    QList<QByteArray> refused;
};

StrictRead ReadStrictly(const QByteArray& stream) {
    static const QRegularExpression reading(QStringLiteral("^[+-](\\d\\.\\d{4}|\\d\\d\\.\\d{3})$"));
    StrictRead out;
    for (qsizetype at = stream.indexOf("sc"), next; at >= 0; at = next) {
        next = stream.indexOf("sc", at + 2);
        if (next < 0)
            break;
        const QByteArray piece = stream.mid(at + 2, next - at - 2);
        if (reading.match(QString::fromLatin1(piece)).hasMatch())
            out.readings << piece.toDouble();
        else
            out.refused << piece;
    }
    return out;
}

QByteArray ReadChannel(SimClient& c, int channel, int bytes = 174 + 30) {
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
    const QByteArray got = c.Read(bytes, 2000ms);
    Command(c, "stop");
    return got;
}

// The demo bus in the CE configuration: 0 .. full scale over 10 .. 20 in. Sensor 1 (voltage
// output) at 15 in reads 5 V on channel 0; sensor 2 (current output) at 16 in gives 12 mA, which
// reads 6 V across the 500 ohm shunt on channel 1.
class SimInstrument : public ::testing::Test {
protected:
    void SetUp() override {
        kestasim::SimOptions o;
        o.fast = true;
        o.instrument = true;
        o.scenario = QStringLiteral("demo");
        sim = std::make_unique<kestasim::SimBus>(o);
        QString error;
        ASSERT_TRUE(sim->Start(&error)) << error.toStdString();
        ASSERT_FALSE(sim->InstrumentDevicePath().isEmpty());
        SimClient busClient(sim->DevicePath());
        for (int id : {1, 2}) {
            const int full = id == 2 ? 20000 : 10000;
            ASSERT_TRUE(busClient.WriteEepromWord(id, 73, 1280));
            ASSERT_TRUE(busClient.WriteEepromWord(id, 75, 2560));
            ASSERT_TRUE(busClient.WriteEepromWord(id, 77, 0));
            ASSERT_TRUE(busClient.WriteEepromWord(id, 79, full));
        }
        sim->Control(QStringLiteral("target 1 15in"));
        sim->Control(QStringLiteral("target 2 16in"));
        client = std::make_unique<SimClient>(sim->InstrumentDevicePath());
        ASSERT_TRUE(client->IsOpen());
    }

    QString Ok(const char* line) {
        const QString reply = sim->Control(QString::fromLatin1(line));
        EXPECT_TRUE(reply.startsWith(QLatin1String("ok"))) << line << ": " << reply.toStdString();
        return reply;
    }

    std::unique_ptr<kestasim::SimBus> sim;
    std::unique_ptr<SimClient> client;
};

TEST_F(SimInstrument, StreamsTheSelectedChannelInVolts) {
    SimClient& c = *client;
    const QByteArray stream0 = ReadChannel(c, 0);
    const QList<double> v0 = Readings(stream0);
    ASSERT_GE(v0.size(), 10) << stream0.toStdString();
    for (double v : v0) // the demo sensors jitter by a count or two, as real ones do
        EXPECT_NEAR(v, 5.0, 0.05);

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

TEST_F(SimInstrument, SwitchedOffItSendsNothingAndComesBackFromPowerUp) {
    Ok("instrument silent");
    EXPECT_TRUE(ReadChannel(*client, 0).isEmpty()) << "no echo and no records";
    EXPECT_TRUE(sim->Control(QStringLiteral("instrument")).contains(QLatin1String("silent")));

    // Started while off, it was never started: switched on, it waits for its commands. (The
    // pause lets the simulator take "start" while the instrument is still off.)
    Command(*client, "start");
    std::this_thread::sleep_for(200ms);
    Ok("instrument talk");
    EXPECT_TRUE(client->Read(1, 150ms).isEmpty());
    const QList<double> v = Readings(ReadChannel(*client, 0));
    ASSERT_GE(v.size(), 10);
    EXPECT_NEAR(v.first(), 5.0, 0.05);
}

TEST_F(SimInstrument, OffsetShiftsJustItsChannel) {
    struct Step {
        const char* line;
        double channel0, channel1;
    };
    const Step steps[] = {{"instrument offset 1 1.5", 5.0, 7.5},
                          {"instrument offset 0 -0.25V", 4.75, 7.5},
                          {"instrument offset 1 0", 4.75, 6.0}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.line);
        Ok(step.line);
        const QList<double> v0 = Readings(ReadChannel(*client, 0));
        const QList<double> v1 = Readings(ReadChannel(*client, 1));
        ASSERT_GE(v0.size(), 10);
        ASSERT_GE(v1.size(), 10);
        for (double v : v0)
            EXPECT_NEAR(v, step.channel0, 0.05);
        for (double v : v1)
            EXPECT_NEAR(v, step.channel1, 0.05);
    }
}

TEST_F(SimInstrument, GarbageSpoilsRecordsAStrictReaderRefusesAndClearEndsIt) {
    Ok("instrument garbage 50%");
    Ok("instrument offset 0 -2");
    const StrictRead spoilt = ReadStrictly(ReadChannel(*client, 0, 1200));
    // Good records still come, with the right value; the spoilt ones come in every shape.
    ASSERT_GE(spoilt.readings.size(), 10);
    for (double v : spoilt.readings)
        EXPECT_NEAR(v, 3.0, 0.05);
    static const QRegularExpression letter(QStringLiteral("[A-Za-z?#*!~=]"));
    bool lettered = false, cut = false, noisy = false;
    for (const QByteArray& r : spoilt.refused) {
        lettered |= r.size() == 7 && letter.match(QString::fromLatin1(r)).hasMatch();
        cut |= r.size() < 7;
        noisy |= r.size() > 7;
    }
    EXPECT_TRUE(lettered && cut && noisy) << spoilt.refused.join('|').toStdString();

    Ok("instrument clear");
    const StrictRead clean = ReadStrictly(ReadChannel(*client, 0));
    EXPECT_TRUE(clean.refused.isEmpty()) << clean.refused.join('|').toStdString();
    ASSERT_GE(clean.readings.size(), 10);
    for (double v : clean.readings)
        EXPECT_NEAR(v, 5.0, 0.05);
    EXPECT_TRUE(sim->Control(QStringLiteral("instrument")).endsWith(QLatin1String("faults: none")));
}

TEST_F(SimInstrument, BadLinesAreRefusedAndChangeNothing) {
    Ok("instrument offset 2 0.5");
    const QString instrumentBefore = sim->Control(QStringLiteral("instrument"));
    const QString linkBefore = sim->Control(QStringLiteral("link"));
    for (const char* line :
         {"instrument offset 32 1", "instrument offset -1 1", "instrument offset 0 10.5",
          "instrument offset 0 volts", "instrument offset 0", "instrument garbage 1.5",
          "instrument garbage lots", "instrument garbage", "instrument silent now",
          "instrument loud", "link sideways", "link plug now"}) {
        const QString reply = sim->Control(QString::fromLatin1(line));
        EXPECT_TRUE(reply.startsWith(QLatin1String("error: ")))
            << line << ": " << reply.toStdString();
    }
    EXPECT_EQ(sim->Control(QStringLiteral("instrument")), instrumentBefore);
    EXPECT_EQ(sim->Control(QStringLiteral("link")), linkBefore);

    auto plain = StartSim(QStringLiteral("demo"));
    ASSERT_TRUE(plain);
    EXPECT_TRUE(
        plain->Control(QStringLiteral("instrument silent")).startsWith(QLatin1String("error: ")));
}

} // namespace
