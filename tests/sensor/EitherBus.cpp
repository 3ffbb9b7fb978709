/*
 * Builds the two EitherBus back ends behind OpenBus. PeerBus wraps a FakeSensorPeer published as
 * port 46; SimulatorBus runs a kestasim::SimBus from an empty scenario and points port 49 at its
 * device. In both cases the link is opened at the test environment's quick frame spacing only
 * after the bus is up. Add, Silence, Answer and the frame counters map onto each back end's own
 * calls. Started creates and starts a bus, and on failure records a test failure and returns null.
 */
#include "EitherBus.h"

#include "sim/SimBus.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
constexpr int kPeerPort = 46;
constexpr int kSimPort = 49;

// Both buses set KESTA_PORT_<port> before calling this; the result tells whether the port actually
// opened.
bool OpenLink(SensorCommunication& link, int port) {
    link.SetPortNumber(port);
    link.SetFrameSpacingMs(TestEnvironment::QuickFrameSpacingMs());
    link.OpenCommPort();
    return link.PortIsOpen();
}

class PeerBus : public EitherBus {
public:
    bool Start() {
        // The peer is invalid when its pseudo-terminal could not be set up, in which case its
        // reader thread was never started.
        if (!m_peer.IsValid())
            return false;
        m_peer.PublishAsPort(kPeerPort);
        return OpenLink(m_link, kPeerPort);
    }
    ~PeerBus() override { m_link.CloseCommPort(); }
    const char* Name() const override { return "scripted peer"; }
    // The marker goes into EEPROM byte 239; AddDevice itself overwrites byte 40 with idTag.
    void Add(int idTag, int code, int firmware, uint8_t marker) override {
        FakeSensorPeer::Device d;
        d.code = code;
        d.fwVersion = firmware;
        d.eeprom[239] = marker;
        m_peer.AddDevice(idTag, d);
    }
    bool Has(int idTag) const override { return m_peer.HasDevice(idTag); }
    int Frames(int command) const override { return m_peer.Count(command); }
    void ClearFrames() override { m_peer.ClearFrames(); }
    // The peer's one sensor of a test is the only one that answers, so dropping every answer
    // silences it.
    void Silence(int) override { m_peer.DropResponses(1000000); }
    void Answer(int) override { m_peer.DropResponses(0); }
    FakeSensorPeer* Peer() override { return &m_peer; }

private:
    FakeSensorPeer m_peer;
};

class SimulatorBus : public EitherBus {
public:
    bool Start() {
        if (!m_dir.isValid())
            return false;
        // Fast mode with a scenario that has no sensors, written into the temporary directory, so
        // that sensors come only from Add.
        kestasim::SimOptions o;
        o.fast = true;
        o.scenario = m_dir.filePath(QStringLiteral("empty.json"));
        QFile f(o.scenario);
        if (!f.open(QIODevice::WriteOnly) || f.write(R"({"sensors": []})") < 0)
            return false;
        f.close();
        m_bus = std::make_unique<kestasim::SimBus>(o);
        QString error;
        if (!m_bus->Start(&error)) {
            ADD_FAILURE() << error.toStdString();
            return false;
        }
        // The same variable name that PublishAsPort would build for port 49, so OpenLink finds the
        // simulator's device.
        qputenv("KESTA_PORT_49", m_bus->DevicePath().toLocal8Bit());
        return OpenLink(m_link, kSimPort);
    }
    ~SimulatorBus() override { m_link.CloseCommPort(); }
    const char* Name() const override { return "simulator"; }
    void Add(int idTag, int code, int firmware, uint8_t marker) override {
        // The sensor is added by a control line, and the marker byte is then set directly, because
        // the add line carries only tag, code and firmware.
        Control(QStringLiteral("add %1 %2 %3").arg(idTag).arg(code).arg(firmware));
        m_bus->SetEepromByte(idTag, 239, marker);
    }
    bool Has(int idTag) const override { return m_bus->HasSensor(idTag); }
    int Frames(int command) const override { return m_bus->FramesReceived(command); }
    void ClearFrames() override { m_bus->ResetCounters(); }
    void Silence(int idTag) override { Control(QStringLiteral("fault %1 silent").arg(idTag)); }
    void Answer(int idTag) override { Control(QStringLiteral("clear %1").arg(idTag)); }

private:
    // A reply starting with "error" fails the test and reports both the line and the reply, but
    // the test keeps running.
    void Control(const QString& line) {
        const QString reply = m_bus->Control(line);
        EXPECT_FALSE(reply.startsWith(QStringLiteral("error")))
            << line.toStdString() << ": " << reply.toStdString();
    }
    QTemporaryDir m_dir;
    std::unique_ptr<kestasim::SimBus> m_bus;
};

// Returns the bus as an EitherBus pointer, or null after recording a failure that names the bus
// kind.
template <typename Bus> std::unique_ptr<EitherBus> Started() {
    auto bus = std::make_unique<Bus>();
    if (!bus->Start()) {
        ADD_FAILURE() << "the " << bus->Name() << " did not start";
        return nullptr;
    }
    return bus;
}
} // namespace

std::unique_ptr<EitherBus> OpenBus(BusKind kind) {
    return kind == BusKind::ScriptedPeer ? Started<PeerBus>() : Started<SimulatorBus>();
}
