/*
 * Checks how a Sensor learns its identity. The first call to any identity getter sends one frame
 * with command 123 to the sensor's tag. The answer fills in the model, firmware version and
 * capability flags, which stay cached after a success. Creating the object and reading IDTag or
 * BootloaderOnly send nothing. Capabilities follow a table keyed by sensor code, an unknown code
 * gives "Unknown" and zeros without a prompt, and the load is logged as a single routine.
 */
#include "PeerFixture.h"

#include "base/DiagnosticLog.h"
#include "base/TextFile.h"

namespace {

// Uses the fixture's sensor at tag 5, with code 101 and firmware 60.
class SensorIdentity : public PeerFixture {};

TEST_F(SensorIdentity, IdentifiesOnFirstIdentityReadOnlyAndOnlyOnce) {
    EXPECT_FALSE(sensor->IdentificationLoaded());
    EXPECT_EQ(sensor->IDTag(), kId);
    // Setting the flag only stores it on the object and sends nothing.
    sensor->SetBootloaderOnly(true);
    EXPECT_TRUE(sensor->BootloaderOnly());
    EXPECT_EQ(peer.Count(-1), 0) << "creating the object or reading IDTag/BootloaderOnly talks";

    EXPECT_EQ(sensor->Model(), QStringLiteral("X-510/95"));
    // Count(-1) counts frames of every command, so exactly one frame went out.
    ASSERT_EQ(peer.Count(-1), 1);
    const auto f = peer.Frames().front();
    EXPECT_EQ(f.Id(), kId);
    EXPECT_EQ(f.Command(), 123);
    EXPECT_EQ(f.Low(), 0);
    EXPECT_EQ(f.High(), 0);
    EXPECT_TRUE(sensor->IdentificationLoaded());

    EXPECT_EQ(sensor->SensorCode(), 101);
    EXPECT_EQ(sensor->FWVersion(), 60);
    // Code 101 with firmware 60 is plus without an EEPROM read, which gives the "-E" user name.
    EXPECT_TRUE(sensor->PlusEnabled());
    EXPECT_EQ(sensor->UserModelName(), QStringLiteral("RQ43A-E"));
    EXPECT_EQ(sensor->ModelFreq(), 95);
    EXPECT_EQ(sensor->nSecPerT1Tick(), 800);
    EXPECT_FALSE(sensor->CurrentOutput());
    EXPECT_FALSE(sensor->CommOnlyOutput());
    EXPECT_FALSE(sensor->LowVoltage());
    EXPECT_FALSE(sensor->DualXduc());
    EXPECT_EQ(peer.Count(-1), 1) << "identity is cached after a success";
}

TEST_F(SensorIdentity, EveryIdentityGetterTriggersIdentification) {
    using Getter = std::function<void(Sensor&)>;
    const std::pair<const char*, Getter> getters[] = {
        {"SensorCode", [](Sensor& s) { s.SensorCode(); }},
        {"FWVersion", [](Sensor& s) { s.FWVersion(); }},
        {"PlusEnabled", [](Sensor& s) { s.PlusEnabled(); }},
        {"Model", [](Sensor& s) { s.Model(); }},
        {"UserModelName", [](Sensor& s) { s.UserModelName(); }},
        {"ModelFreq", [](Sensor& s) { s.ModelFreq(); }},
        {"nSecPerT1Tick", [](Sensor& s) { s.nSecPerT1Tick(); }},
        {"CurrentOutput", [](Sensor& s) { s.CurrentOutput(); }},
        {"CommOnlyOutput", [](Sensor& s) { s.CommOnlyOutput(); }},
        {"LowVoltage", [](Sensor& s) { s.LowVoltage(); }},
        {"DualXduc", [](Sensor& s) { s.DualXduc(); }},
    };
    for (const auto& [name, get] : getters) {
        peer.ClearFrames();
        // A fresh object for each getter, so each one starts unidentified and exactly one
        // identification frame is expected.
        Sensor fresh(link, kId);
        get(fresh);
        EXPECT_EQ(peer.Count(123), 1) << name;
        EXPECT_TRUE(fresh.IdentificationLoaded()) << name;
    }
}

TEST_F(SensorIdentity, CapabilitiesFollowTheModelTable) {
    struct Case {
        int code;
        const char* model;
        int freq, ns;
        bool current, commOnly, lowVoltage, dual;
    };
    const Case cases[] = {
        {106, "X-710/160", 150, 400, false, false, false, true},
        {104, "X-515/150", 150, 400, false, true, true, false},
        {140, "X-530/210", 210, 200, true, false, false, false},
        {147, "X-730/95", 95, 800, true, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        FakeSensorPeer::Device d;
        d.code = c.code;
        d.fwVersion = 70;
        // The device at kId is set up anew for each case, and a new Sensor reads it, because
        // identity is cached per object.
        peer.AddDevice(kId, d);
        Sensor s(link, kId);
        EXPECT_EQ(s.Model(), QString::fromLatin1(c.model));
        EXPECT_EQ(s.ModelFreq(), c.freq);
        EXPECT_EQ(s.nSecPerT1Tick(), c.ns);
        EXPECT_EQ(s.CurrentOutput(), c.current);
        EXPECT_EQ(s.CommOnlyOutput(), c.commOnly);
        EXPECT_EQ(s.LowVoltage(), c.lowVoltage);
        EXPECT_EQ(s.DualXduc(), c.dual);
    }
}

TEST_F(SensorIdentity, UnknownCodeIsUnknownWithoutAMessage) {
    FakeSensorPeer::Device d;
    d.code = 120;
    d.fwVersion = 70;
    peer.AddDevice(kId, d);
    Sensor s(link, kId);
    EXPECT_EQ(s.Model(), QStringLiteral("Unknown"));
    EXPECT_EQ(s.UserModelName(), QStringLiteral("Unknown"));
    EXPECT_EQ(s.SensorCode(), 120);
    EXPECT_EQ(s.ModelFreq(), 0);
    EXPECT_EQ(s.nSecPerT1Tick(), 0);
    // An unknown code still counts as identified.
    EXPECT_TRUE(s.IdentificationLoaded());
    EXPECT_TRUE(prompter.asked.isEmpty());
}

} // namespace

namespace {

TEST_F(SensorIdentity, IdentificationIsLoggedAsOneRoutine) {
    // With code 1 set and the depth reset, the run's log holds only what the two calls below
    // write.
    DiagnosticLog::SetCode(1);
    DiagnosticLog::ResetDepth();
    DiagnosticLog::StartRun();
    sensor->Model();
    sensor->FWVersion();
    const QStringList lines = TextFile::ReadLines(DiagnosticLog::FilePath());
    const int depth = DiagnosticLog::Depth();
    // Set back to 0 before any check, so that a failed check does not leave later tests logging.
    DiagnosticLog::SetCode(0);
    // One line for both calls: identification ran once and FWVersion used the cache, and a depth
    // of 0 means the routine closed.
    EXPECT_EQ(lines, QStringList{QStringLiteral("    Sensor.GetModelInfoAndFWVersion")});
    EXPECT_EQ(depth, 0);
}

} // namespace
