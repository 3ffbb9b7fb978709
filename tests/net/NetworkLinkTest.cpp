// A bus behind a real ser2net, raw and RFC 2217, against kesta-sim: identification, EEPROM
// reads and writes and a waveform, with bytes of 255 in both directions.

#include "base/KestaError.h"
#include "link/SensorCommunication.h"
#include "sensor/Sensor.h"
#include "support/Ser2net.h"
#include "support/SimFixture.h"
#include "support/TcpBridge.h"
#include "support/TestEnvironment.h"

#include "sim/SimBus.h"

#include <gtest/gtest.h>

namespace {

// SetUp maps port 61 to ser2net through KESTA_PORT_61. The waveform test maps port 62 to the
// pseudo-terminal through KESTA_PORT_62.
constexpr int kPort = 61;
constexpr int kLocalPort = 62;
// A 95 kHz unit: its waveform is the longest transfer, and its transmit burst saturates the
// receiver, so samples of 255 are certain.
const QString kScenario =
    QStringLiteral(R"({"sensors": [{"id": 1, "code": 101, "firmware": 72, "target": "40 in"}]})");

enum class Mode { Raw, Rfc2217 };

// SetUp order matters: bus, then ser2net on its device, then the environment variable, then the
// link opened on port 61. TearDown closes the link before stopping the server.
class NetworkPort : public ::testing::TestWithParam<Mode> {
protected:
    void SetUp() override {
        kestasim::SimOptions o;
        o.fast = true;
        o.scenario = WriteScenarioFile(kScenario);
        bus = std::make_unique<kestasim::SimBus>(o);
        QString error;
        ASSERT_TRUE(bus->Start(&error)) << error.toStdString();
        ASSERT_TRUE(server.Start(bus->DevicePath(), &error)) << error.toStdString();
        const QString url = GetParam() == Mode::Raw ? server.RawUrl() : server.TelnetUrl();
        // The variable is set before OpenCommPort, and its name carries the port number given to
        // the link on the next line.
        qputenv("KESTA_PORT_61", url.toLocal8Bit());
        link.SetPortNumber(kPort);
        link.SetFrameSpacingMs(TestEnvironment::QuickFrameSpacingMs());
        link.OpenCommPort();
        // If the open failed, OpenProblem() gives the reason in the assertion message.
        ASSERT_TRUE(link.PortIsOpen()) << link.OpenProblem().toStdString();
    }
    void TearDown() override {
        link.CloseCommPort();
        server.Stop();
    }

    std::unique_ptr<kestasim::SimBus> bus;
    Ser2net server;
    SensorCommunication link;
};

TEST_P(NetworkPort, IdentifiesReadsAndWritesBytesOf255) {
    Sensor s(link, 1);
    EXPECT_EQ(s.SensorCode(), 101);
    // A 255 and a 0 at neighbouring addresses, read one at a time, so each value travels
    // separately.
    bus->SetEepromByte(1, 41, 255);
    bus->SetEepromByte(1, 42, 0);
    EXPECT_EQ(s.ReadEEPROMByte(41), 255);
    EXPECT_EQ(s.ReadEEPROMByte(42), 0);
    s.WriteEEPROMByte(43, 255);
    s.WriteEEPROMByte(44, 254);
    // Writes are not answered: a read after them arrives after them.
    EXPECT_EQ(s.ReadEEPROMByte(43), 255);
    // Checking the simulator directly shows that both writes reached the EEPROM, not only the one
    // read back.
    EXPECT_EQ(bus->Eeprom(1)[43], 255);
    EXPECT_EQ(bus->Eeprom(1)[44], 254);
    const std::array<uint8_t, 256> held = bus->Eeprom(1);
    // EEPROM256(true) returns a reference to 256 bytes, compared whole against the simulator's
    // copy.
    const std::array<uint8_t, 256>& read = s.EEPROM256(true);
    EXPECT_EQ(read, held) << "all 256 bytes through the network as the sensor holds them";
}

TEST_P(NetworkPort, AWaveformArrivesWholeWithItsSaturatedSamples) {
    Sensor s(link, 1);
    // The saturation checks below depend on this unit, so the test stops if ModelFreq is not 95.
    ASSERT_EQ(s.ModelFreq(), 95);
    // The local capture below uses the same arguments, so the two sample vectors are comparable
    // index by index.
    const std::vector<uint8_t> remote = s.AcousticData(false, false, 1);
    // The same sensor straight on its pseudo-terminal, for comparison.
    qputenv("KESTA_PORT_62", bus->DevicePath().toLocal8Bit());
    // ser2net holds the device, so the network link is closed and the server stopped before the
    // device is opened directly.
    link.CloseCommPort();
    server.Stop(); // ser2net holds the device
    SensorCommunication local;
    local.SetPortNumber(kLocalPort);
    local.SetFrameSpacingMs(TestEnvironment::QuickFrameSpacingMs());
    local.OpenCommPort();
    Sensor direct(local, 1);
    const std::vector<uint8_t> near = direct.AcousticData(false, false, 1);
    ASSERT_EQ(remote.size(), near.size());
    // Every sample at 255 on the direct capture must be 255 over the network too, and there must
    // be at least 6 of them.
    int saturated = 0;
    for (size_t i = 0; i < near.size(); ++i)
        if (near[i] == 255) {
            ++saturated;
            EXPECT_EQ(remote[i], 255) << "sample " << i;
        }
    EXPECT_GT(saturated, 5) << "the burst saturates the receiver";
    // Noise differs from ping to ping; the echo's shape does not.
    int far = 0;
    // Counts samples that differ by more than 60. Fewer than a twentieth may do so; with 1680
    // samples, for example, that is fewer than 84.
    for (size_t i = 0; i < near.size(); ++i)
        far += std::abs(int(near[i]) - int(remote[i])) > 60;
    EXPECT_LT(far, int(near.size()) / 20);
}

TEST_P(NetworkPort, AConnectionThatDropsFailsTheExchangeAndSaysSo) {
    Sensor s(link, 1);
    EXPECT_EQ(s.SensorCode(), 101);
    // Stopping the server drops the connection while the link stays open. Either read may be the
    // one that throws; FAIL is reached only if both succeed.
    server.Stop();
    try {
        s.ReadEEPROMByte(41);
        s.ReadEEPROMByte(42);
        FAIL() << "an exchange over a dropped connection succeeded";
    } catch (const KestaError& e) {
        // Either code is accepted, depending on how the dropped connection shows itself.
        EXPECT_TRUE(e.Number() == SensorCommunication::errCannotOpenCommPort ||
                    e.Number() == SensorCommunication::errNoResponse)
            << e.Description().toStdString();
    }
    EXPECT_TRUE(link.PortIsOpen()) << "open but dead, as a device of an unplugged converter";
}

INSTANTIATE_TEST_SUITE_P(Modes, NetworkPort, ::testing::Values(Mode::Raw, Mode::Rfc2217),
                         [](const auto& info) {
                             return std::string(info.param == Mode::Raw ? "Raw" : "Rfc2217");
                         });

// A bus 80 ms away each way: an answer comes after the link's 66 ms and after its retry's too.
// Without an allowance a read fails or is right, never wrong; with one it is right.
TEST(NetworkDelay, FarAwayReadsFailHonestlyWithoutAllowanceAndWorkWithIt) {
    // The chain is bus, then ser2net, then a TcpBridge adding 80 ms each way on ser2net's raw
    // port.
    kestasim::SimOptions o;
    o.fast = true;
    o.scenario = WriteScenarioFile(kScenario);
    kestasim::SimBus bus(o);
    QString error;
    ASSERT_TRUE(bus.Start(&error)) << error.toStdString();
    Ser2net server;
    ASSERT_TRUE(server.Start(bus.DevicePath(), &error)) << error.toStdString();
    TcpBridge bridge(server.RawPort(), 80);
    // A zero from Start stops the test.
    ASSERT_NE(bridge.Start(), 0);
    // Allowance 0, then 200, through the same bridge. Each pass waits for the device to be free,
    // because the previous pass's connection has just closed.
    for (int allowance : {0, 200}) {
        SCOPED_TRACE(allowance);
        ASSERT_TRUE(server.WaitDeviceFree());
        // The allowance travels as a query on the tcp URL, for example "?allowance=200".
        qputenv("KESTA_PORT_64",
                (bridge.Url(QStringLiteral("tcp")) + QStringLiteral("?allowance=%1").arg(allowance))
                    .toLocal8Bit());
        SensorCommunication link;
        link.SetPortNumber(64);
        link.SetFrameSpacingMs(TestEnvironment::QuickFrameSpacingMs());
        link.OpenCommPort();
        Sensor s(link, 1);
        const std::array<uint8_t, 256> held = bus.Eeprom(1);
        int failed = 0;
        // Each read either returns the simulator's byte or throws errNoResponse; a wrong value
        // fails the EXPECT_EQ.
        for (int address : {41, 60, 85, 90, 120, 200}) {
            try {
                EXPECT_EQ(s.ReadEEPROMByte(address), held[address]) << "address " << address;
            } catch (const KestaError& e) {
                EXPECT_EQ(e.Number(), SensorCommunication::errNoResponse);
                ++failed;
            }
        }
        // With no allowance at least one of the six reads must fail; with 200 none may.
        if (allowance == 0)
            EXPECT_GT(failed, 0) << "160 ms round trips fit in no attempt";
        else
            EXPECT_EQ(failed, 0);
        link.CloseCommPort();
    }
}

// name becomes the test's name, url may hold the placeholder FREE, and says is text that
// OpenProblem() must contain.
struct OpenFailure {
    const char* name;
    const char* url;
    const char* says;
};

class NetworkOpenFailure : public ::testing::TestWithParam<OpenFailure> {};

TEST_P(NetworkOpenFailure, TheCannotOpenErrorNamesTheHostAndWhy) {
    const OpenFailure c = GetParam();
    // A port nothing listens on: refused at once.
    const QString url = QString::fromUtf8(c.url).replace(QStringLiteral("FREE"),
                                                         QString::number(Ser2net::FreePort()));
    qputenv("KESTA_PORT_63", url.toLocal8Bit());
    SensorCommunication link;
    link.SetPortNumber(63);
    // Opening must throw errCannotOpenCommPort and leave the port closed, with the reason kept in
    // OpenProblem().
    try {
        link.OpenCommPort();
        FAIL() << "opened " << c.url;
    } catch (const KestaError& e) {
        EXPECT_EQ(e.Number(), SensorCommunication::errCannotOpenCommPort);
    }
    EXPECT_FALSE(link.PortIsOpen());
    EXPECT_TRUE(link.OpenProblem().contains(QString::fromUtf8(c.says)))
        << link.OpenProblem().toStdString();
}

// "bad host" holds a space, so it is refused as not HOST:PORT before any lookup.
INSTANTIATE_TEST_SUITE_P(
    Cases, NetworkOpenFailure,
    ::testing::Values(OpenFailure{"Refused", "tcp://127.0.0.1:FREE", "127.0.0.1:"},
                      OpenFailure{"RefusedSaysSo", "rfc2217://127.0.0.1:FREE",
                                  "connection refused"},
                      OpenFailure{"UnknownHost", "tcp://no-such-host.invalid:4001",
                                  "host no-such-host.invalid is not known"},
                      OpenFailure{"NotAnAddress", "tcp://bad host:4001", "is not HOST:PORT"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
