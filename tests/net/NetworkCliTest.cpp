// kesta-cli on a bus behind a real ser2net, by --device and by --port, raw and RFC 2217.
#include "CliFixture.h"
#include "support/Ser2net.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

namespace {

// One sensor, ID 1, on the simulated bus; every test finds it with search and addresses it with
// --id 1.
const QString kBus =
    QStringLiteral(R"({"sensors": [{"id": 1, "code": 101, "firmware": 72, "target": "40 in"}]})");

enum class Mode { Raw, Rfc2217 };

// Each TEST_P runs twice, once per Mode, and Url() picks the ser2net side that matches. The
// fixture owns the Ser2net instance, and TearDown stops it.
class CliNetwork : public CliFixture, public ::testing::WithParamInterface<Mode> {
public:
    // Call this before any RunNet. It starts the bus, then puts ser2net in front of the bus's
    // pseudo-terminal.
    void StartServer() {
        StartBus(kBus);
        QString error;
        ASSERT_TRUE(server.Start(sim->DevicePath(), &error)) << error.toStdString();
        // Port 1 is the pseudo-terminal itself, which ser2net holds: nothing may use it now.
        qunsetenv("KESTA_PORT_1");
    }
    // One kesta-cli run after another, each with a connection of its own.
    Result RunNet(const QStringList& args) {
        // Each run opens its own connection, so wait until ser2net has let go of the device after
        // the previous run. A failed wait is only recorded, and the run still goes ahead.
        EXPECT_TRUE(server.WaitDeviceFree());
        return Run(args);
    }
    // The same server offers both sides: Raw gives RawUrl(), Rfc2217 gives TelnetUrl().
    QString Url() const { return GetParam() == Mode::Raw ? server.RawUrl() : server.TelnetUrl(); }
    void TearDown() override {
        // The server is stopped first, then the fixture's own teardown runs.
        server.Stop();
        CliFixture::TearDown();
    }
    Ser2net server;
};

TEST_P(CliNetwork, SearchStatusReadWriteAndCaptureByDevice) {
    StartServer();
    const QStringList device = {"--device", Url()};
    // Each command line is the subcommand and its options, with "--device <url>" appended.
    const Result search = RunNet(QStringList{"search"} + device);
    ASSERT_EQ(search.code, 0) << Show(search);
    // MultilineOption lets ^ match at the start of every output line, so the row for ID 1 is found
    // wherever it stands in the listing.
    EXPECT_TRUE(
        search.out.contains(QRegularExpression("^ 1  ", QRegularExpression::MultilineOption)))
        << Show(search);

    const Result status =
        RunNet(QStringList{"status", "--id", "1", "--json", "--units", "cm"} + device);
    ASSERT_EQ(status.code, 0) << Show(status);
    EXPECT_TRUE(status.out.contains("\"distance\"")) << Show(status);

    const Result write = RunNet(QStringList{"write", "--id", "1", "Hysteresis=7"} + device);
    ASSERT_EQ(write.code, 0) << Show(write);
    // The written Hysteresis must arrive in byte 90 of sensor 1's EEPROM, checked on the simulator
    // itself.
    EXPECT_EQ(sim->Eeprom(1)[90], 7);
    // All 256 bytes as the sensor holds them, bytes of 255 among them.
    sim->SetEepromByte(1, 41, 255);
    // With bytes 41 and 42 set to 255, the raw dump file must carry those bytes unaltered across
    // the network.
    sim->SetEepromByte(1, 42, 255);
    QTemporaryDir dir;
    const QString raw = dir.filePath("eeprom.bin");
    const Result dump = RunNet(QStringList{"dump", "--id", "1", "--raw", "--out", raw} + device);
    ASSERT_EQ(dump.code, 0) << Show(dump);
    QFile f(raw);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The EEPROM is read after the dump and compared byte for byte over all 256 bytes.
    const auto held = sim->Eeprom(1);
    EXPECT_EQ(f.readAll(), QByteArray(reinterpret_cast<const char*>(held.data()), 256));

    const QString plot = dir.filePath("net.plot");
    const Result capture = RunNet(QStringList{"capture", "--id", "1", "--out", plot} + device);
    ASSERT_EQ(capture.code, 0) << Show(capture);
    // Only the file's size is checked: more than 1680 bytes.
    EXPECT_TRUE(QFileInfo(plot).size() > 1680) << "the whole 95 kHz waveform is in the file";
}

TEST_P(CliNetwork, AStoredNetworkPortIsListedAndUsedByNumber) {
    StartServer();
    {
        // The QSettings object is scoped so that it is destroyed, and its values written out,
        // before kesta-cli starts and reads them. Port 12 holds the working URL. Port 13 holds a
        // tcp URL on a free port where nothing listens.
        QSettings s(QStringLiteral("Kesta"), QStringLiteral("Kesta"));
        s.setValue(QStringLiteral("Ports/12"), Url());
        s.setValue(QStringLiteral("Ports/13"),
                   QStringLiteral("tcp://127.0.0.1:%1").arg(Ser2net::FreePort()));
    }
    const Result ports = RunNet({"ports", "--json"});
    ASSERT_EQ(ports.code, 0) << Show(ports);
    // The exact JSON text of port 12's entry is expected, keys in the order device, openable,
    // port.
    EXPECT_TRUE(ports.out.contains(
        QStringLiteral(R"({"device":"%1","openable":true,"port":12})").arg(Url())))
        << Show(ports);
    EXPECT_TRUE(ports.out.contains(QRegularExpression(R"("openable":false,"port":13)")))
        << Show(ports);
    const Result search = RunNet({"search", "--port", "12"});
    EXPECT_EQ(search.code, 0) << Show(search);
    // Port 13 is refused: exit code 3, and stderr names the address and the reason.
    const Result refused = RunNet({"search", "--port", "13"});
    EXPECT_EQ(refused.code, 3) << Show(refused);
    EXPECT_TRUE(refused.err.contains("127.0.0.1:")) << Show(refused);
    EXPECT_TRUE(refused.err.contains("connection refused")) << Show(refused);
}

// The lambda names the two instances Raw and Rfc2217 instead of numbering them.
INSTANTIATE_TEST_SUITE_P(Modes, CliNetwork, ::testing::Values(Mode::Raw, Mode::Rfc2217),
                         [](const auto& info) {
                             return std::string(info.param == Mode::Raw ? "Raw" : "Rfc2217");
                         });

using CliNetworkHost = CliFixture;

// No server is started, because the .invalid top-level domain is reserved and never resolves.
TEST_F(CliNetworkHost, AnUnknownHostIsNamedInTheCannotOpenMessage) {
    const Result r = Run({"search", "--device", "rfc2217://no-such-host.invalid:2217"});
    EXPECT_EQ(r.code, 3) << Show(r);
    EXPECT_TRUE(r.err.contains("host no-such-host.invalid is not known")) << Show(r);
}

} // namespace
