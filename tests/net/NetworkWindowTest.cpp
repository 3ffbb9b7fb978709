// The window on a bus behind the network: a real ser2net in front of the simulated bus, raw and
// RFC 2217, and a relay of the test's own where a fault is needed (a drop, a delay).
#include "EditFixture.h"
#include "ViewerFixture.h"
#include "link/PortTable.h"
#include "support/Ser2net.h"
#include "support/TcpBridge.h"
#include "ui/main/AutoReconnect.h"
#include "ui/main/NetworkPortsBox.h"
#include "ui/main/frmCommPortSelection.h"

#include <QComboBox>
#include <QLabel>
#include <QTableWidget>

namespace {

// 95 kHz: a long waveform whose transmit burst gives samples of 255.
const QString kSensor =
    QStringLiteral(R"({"id": 1, "code": 101, "firmware": 72, "target": "40 in"})");

enum class Mode { Raw, Rfc2217 };

class NetworkWindow : public ViewerFixture {
public:
    // The bus, ser2net in front of it and port 1 = `url(server)`; the window opened and polling.
    frmMain& OpenThrough(const std::function<QString(Ser2net&)>& url) {
        StartBus(QStringLiteral(R"({"sensors": [%1]})").arg(kSensor));
        QString error;
        EXPECT_TRUE(server.Start(sim->DevicePath(), &error)) << error.toStdString();
        qputenv("KESTA_PORT_1", url(server).toLocal8Bit());
        StoreRange(1, 1, 1);
        frmMain& w = Open();
        w.show();
        EXPECT_TRUE(WaitUntil([&] {
            return SearchDone() && w.CurrentIDTag() == 1 && w.tmrUpdateStatus->isActive();
        })) << Messages().join('\n').toStdString();
        return w;
    }
    void TearDown() override {
        ViewerFixture::TearDown();
        bridge.reset();
        server.Stop();
    }

    // Types a description and programs it; the message that ended it.
    QString ProgramDescription(frmMain& w, const QString& text,
                               const std::function<void()>& beforeClick = {}) {
        EditFixture::TypeAndLeave(w.txtUserDescription, text);
        if (beforeClick)
            beforeClick();
        w.cmdProgramSettings->click();
        const QStringList ends = {QStringLiteral("Programming complete"),
                                  QStringLiteral("Programming incomplete: program the sensor "
                                                 "again")};
        QString seen;
        WaitUntil(
            [&] {
                for (const QString& e : ends)
                    if (Messages().contains(e))
                        seen = e;
                return !seen.isEmpty() && !window->App().Bus().Busy();
            },
            30000);
        return seen;
    }
    QString Description() const {
        const auto e = sim->Eeprom(1);
        return QString::fromLatin1(reinterpret_cast<const char*>(e.data() + 41), 32).trimmed();
    }

    Ser2net server;
    std::unique_ptr<TcpBridge> bridge;
};

class NetworkWindowModes : public NetworkWindow, public ::testing::WithParamInterface<Mode> {};

TEST_P(NetworkWindowModes, FindsPollsProgramsWithReadBackAndCaptures) {
    frmMain& w = OpenThrough(
        [](Ser2net& s) { return GetParam() == Mode::Raw ? s.RawUrl() : s.TelnetUrl(); });
    EXPECT_EQ(w.SensorsOnLine(), 1);
    // The poll's status requests go through and their readings are shown.
    sim->ResetCounters();
    EXPECT_TRUE(WaitUntil([&] { return sim->FramesReceived(3) >= 3; }));
    EXPECT_FALSE(w.lblAvgDist->text().isEmpty());
    sim->ResetCounters();
    EXPECT_EQ(ProgramDescription(w, QStringLiteral("Net tank")), "Programming complete");
    EXPECT_EQ(Description(), "Net tank");
    EXPECT_GT(sim->FramesReceived(104), 60) << "read back";

    bool captured = false;
    ASSERT_TRUE(Viewer([&](frmAcousticSignal& v) {
        ASSERT_TRUE(FirstCapture(v));
        EXPECT_EQ(v.Traces()[0].SampleCount(), 1680);
        captured = true;
    }));
    EXPECT_TRUE(captured);
    EXPECT_TRUE(WaitUntil([&] { return w.tmrUpdateStatus->isActive(); }));
}

INSTANTIATE_TEST_SUITE_P(Modes, NetworkWindowModes, ::testing::Values(Mode::Raw, Mode::Rfc2217),
                         [](const auto& info) {
                             return std::string(info.param == Mode::Raw ? "Raw" : "Rfc2217");
                         });

TEST_F(NetworkWindow, ADropMidProgramIsIncompleteThenTheWindowReconnectsAndSearches) {
    frmMain& w = OpenThrough([this](Ser2net& s) {
        bridge = std::make_unique<TcpBridge>(s.RawPort());
        EXPECT_NE(bridge->Start(), 0);
        return bridge->Url(QStringLiteral("tcp"));
    });
    ASSERT_TRUE(ReconnectAutomatically());
    // Cut in the middle of the writes (twenty frames into them), and refuse new connections.
    const QString end = ProgramDescription(w, QStringLiteral("Dropped"), [this] {
        bridge->DropAfterBytes(bridge->BytesToServer() + 20 * 6);
        bridge->SetAccepting(false);
    });
    EXPECT_EQ(end, "Programming incomplete: program the sensor again");
    EXPECT_FALSE(Messages().contains("Programming complete"));
    EXPECT_NE(Description(), "Dropped") << "never all of it";

    // While the server refuses, the window waits; when it accepts again it reopens and searches.
    ASSERT_TRUE(WaitUntil(
        [&] {
            return w.findChild<AutoReconnect*>(QStringLiteral("AutoReconnect"))->WaitingForPort() ==
                   1;
        },
        15000))
        << Messages().join('\n').toStdString();
    bridge->SetAccepting(true);
    ASSERT_TRUE(WaitForMessage(QStringLiteral("Port 1 is back; searching."), 15000))
        << Messages().join('\n').toStdString();
    EXPECT_TRUE(WaitForMessage(QStringLiteral("Sensor with ID Tag 1 found again."), 15000));
    EXPECT_TRUE(WaitUntil([&] { return w.tmrUpdateStatus->isActive(); }));
}

// 20 ms each way fits in the link's 66 ms by itself; the allowance leaves room for the network's
// moods. Farther buses are in the sensor tests.
TEST_F(NetworkWindow, TwentyMillisecondsAwayEachWayWorksWithTheAllowance) {
    frmMain& w = OpenThrough([this](Ser2net& s) {
        bridge = std::make_unique<TcpBridge>(s.RawPort(), 20);
        EXPECT_NE(bridge->Start(), 0);
        return bridge->Url(QStringLiteral("tcp")) + QStringLiteral("?allowance=60");
    });
    EXPECT_EQ(ProgramDescription(w, QStringLiteral("Far away")), "Programming complete");
    EXPECT_EQ(Description(), "Far away");
}

TEST_F(NetworkWindow, ThePortDialogSavesANetworkPortAndOpensIt) {
    // The window starts on the bus's own device, as before a device server was set up.
    frmMain& w = OpenThrough([this](Ser2net&) { return sim->DevicePath(); });
    frmCommPortSelection dialog(w, &w);
    NetworkPortsBox& box = *dialog.fraNetworkPorts;
    // Port 1 comes from the environment; the new entry goes to the settings store.
    box.txtNetPortNumber->setText(QStringLiteral("9"));
    box.txtNetHost->setText(QStringLiteral("127.0.0.1"));
    box.txtNetTcpPort->setText(QString::number(server.TelnetPort()));
    box.cboNetMode->setCurrentIndex(1);
    box.cmdNetMeasure->click();
    ASSERT_TRUE(WaitUntil([&] { return box.lblNetStatus->text().startsWith("Connected in"); }))
        << box.lblNetStatus->text().toStdString();
    box.cmdNetSave->click();
    EXPECT_TRUE(PortTable::DevicePath(9).startsWith(
        QStringLiteral("rfc2217://127.0.0.1:%1").arg(server.TelnetPort())))
        << PortTable::DevicePath(9).toStdString();
    EXPECT_EQ(dialog.txtCommPortNumber->text(), "9") << "the saved entry is the one to open";
    // Listed (beside whatever network ports the environment names), port 1 not: it is local.
    QStringList listed;
    for (int row = 0; row < box.grdNetworkPorts->rowCount(); ++row)
        listed << box.grdNetworkPorts->item(row, 0)->text();
    EXPECT_TRUE(listed.contains("9")) << listed.join(' ').toStdString();
    EXPECT_FALSE(listed.contains("1")) << listed.join(' ').toStdString();

    // A host that is not one is refused and nothing is stored.
    box.txtNetPortNumber->setText(QStringLiteral("10"));
    box.txtNetHost->setText(QStringLiteral("a;reboot"));
    box.cmdNetSave->click();
    EXPECT_TRUE(box.lblNetStatus->text().startsWith("Not saved"))
        << box.lblNetStatus->text().toStdString();
    EXPECT_TRUE(PortTable::DevicePath(10).isEmpty());

    // OK opens the network port (ser2net's RFC 2217 side) and searches.
    box.txtNetPortNumber->setText(QStringLiteral("9"));
    box.txtNetHost->setText(QStringLiteral("127.0.0.1"));
    box.cmdNetSave->click();
    dialog.txtCommPortNumber->setText(QStringLiteral("9"));
    ASSERT_TRUE(server.WaitDeviceFree()) << "after the measuring connection";
    dialog.cmdOk->click();
    EXPECT_TRUE(WaitUntil(
        [&] {
            return SearchDone() && w.SensorsOnLine() == 1 && w.tmrUpdateStatus->isActive() &&
                   w.App().Link().PortNumber() == 9;
        },
        20000))
        << Messages().join('\n').toStdString()
        << (prompter.asked.isEmpty() ? std::string() : prompter.asked.last().text.toStdString());
}

TEST_F(NetworkWindow, ARefusedPortSaysSoNamingTheHostAndTheOldPortStays) {
    frmMain& w = OpenThrough([](Ser2net& s) { return s.RawUrl(); });
    qputenv("KESTA_PORT_5",
            QStringLiteral("tcp://127.0.0.1:%1").arg(Ser2net::FreePort()).toLocal8Bit());
    qputenv("KESTA_PORT_6", QByteArray("rfc2217://no-such-host.invalid:2217"));
    for (const auto& [port, says] :
         {std::pair{5, "127.0.0.1:"}, std::pair{6, "no-such-host.invalid"}}) {
        frmCommPortSelection dialog(w, &w);
        dialog.txtCommPortNumber->setText(QString::number(port));
        prompter.asked.clear();
        dialog.cmdOk->click();
        ASSERT_TRUE(WaitUntil([&] { return !prompter.asked.isEmpty(); }, 10000));
        const QString text = prompter.asked.first().text;
        EXPECT_TRUE(text.contains(QStringLiteral("Port %1 cannot be opened.").arg(port)));
        EXPECT_TRUE(text.contains(QLatin1String(says))) << text.toStdString();
        EXPECT_EQ(w.App().Link().PortNumber(), 1) << "the bus that works stays in use";
        EXPECT_TRUE(w.App().Link().PortIsOpen());
    }
    unsetenv("KESTA_PORT_5");
    unsetenv("KESTA_PORT_6");
}

TEST_F(NetworkWindow, FirmwareProgrammingRefusesANetworkPortAndStartsNothing) {
    frmMain& w = OpenThrough([](Ser2net& s) { return s.RawUrl(); });
    prompter.asked.clear();
    w.mnuProgramFirmware->trigger();
    ASSERT_TRUE(WaitUntil([&] { return !prompter.asked.isEmpty(); }));
    EXPECT_TRUE(prompter.WasAsked("firmware tool can only use a local serial port"));
    EXPECT_TRUE(WaitForMessage("Firmware programming needs a local port; nothing was started."));
    EXPECT_TRUE(WaitUntil([&] { return w.tmrUpdateStatus->isActive() || !w.App().Bus().Busy(); }));
}

} // namespace
