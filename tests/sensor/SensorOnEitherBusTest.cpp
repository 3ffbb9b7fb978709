// Behaviours held on both the scripted peer and kesta-sim, each row of a table on both buses.
#include "EitherBus.h"

#include "base/KestaError.h"
#include "base/Prompter.h"
#include "sensor/Sensor.h"

#include <gtest/gtest.h>

namespace {

// No fixture link here; each test opens each bus itself through OpenBus.
class SensorOnEitherBus : public ::testing::Test {
protected:
    RecordingPrompter prompter;
    ScopedPrompter promptScope{prompter};
};

TEST_F(SensorOnEitherBus, PlusRuleByFirmwareVersion) {
    struct Case {
        int code;
        int fw;
        uint8_t marker; // EEPROM 239
        bool plus;
        int eepromReads;
        const char* userName;
    };
    // At firmware 59 a sensor is not plus and EEPROM is not read, and from 60 to 68 it is plus
    // with no read. From 69 on, the marker at address 239 is read once: 254 makes the sensor plus,
    // while 253, 1 and 0 do not.
    const Case cases[] = {
        {101, 59, 254, false, 0, "RQ43"},     {101, 60, 0, true, 0, "RQ43A-E"},
        {101, 68, 0, true, 0, "RQ43A-E"},     {101, 69, 254, true, 1, "RQ43A-E"},
        {101, 69, 253, false, 1, "RQ43A"},    {101, 69, 1, false, 1, "RQ43A"},
        {101, 120, 254, true, 1, "RQ43A-E"},  {102, 59, 254, false, 0, "RQ42"},
        {102, 60, 0, true, 0, "RQ42A-E"},     {102, 68, 0, true, 0, "RQ42A-E"},
        {102, 69, 254, true, 1, "RQ42A-E"},   {102, 69, 0, false, 1, "RQ42A"},
        {142, 69, 254, true, 1, "RQ42A-E-I"},
    };
    for (const BusKind kind : kBothBuses) {
        auto bus = OpenBus(kind);
        ASSERT_TRUE(bus);
        // Tags count up from 1 on each bus, so each row gets its own sensor with no cached
        // identity.
        int id = 0;
        for (const Case& c : cases) {
            SCOPED_TRACE(QStringLiteral("%1: code %2 fw %3 marker %4")
                             .arg(QLatin1String(bus->Name()))
                             .arg(c.code)
                             .arg(c.fw)
                             .arg(c.marker)
                             .toStdString());
            bus->Add(++id, c.code, c.fw, c.marker);
            bus->ClearFrames();
            Sensor s(bus->Link(), id);
            EXPECT_EQ(s.PlusEnabled(), c.plus);
            // Plus adds "-E"; a sensor that is not plus ends in "A" from firmware 60 up, and
            // firmware 59 has neither suffix.
            EXPECT_EQ(s.UserModelName(), QString::fromLatin1(c.userName));
            EXPECT_EQ(bus->Frames(104), c.eepromReads);
            // Only the scripted peer exposes frame contents; on the other bus only the count is
            // checked.
            if (FakeSensorPeer* peer = bus->Peer()) {
                for (const auto& f : peer->Frames()) {
                    if (f.Command() != 104)
                        continue;
                    // Each EEPROM read goes to address 239 with 0 in High.
                    EXPECT_EQ(f.Low(), 239);
                    EXPECT_EQ(f.High(), 0);
                }
            }
        }
    }
}

TEST_F(SensorOnEitherBus, FailedIdentificationIsNotCachedAndIsTriedAgainOnTheNextRead) {
    for (const BusKind kind : kBothBuses) {
        auto bus = OpenBus(kind);
        ASSERT_TRUE(bus);
        SCOPED_TRACE(bus->Name());
        bus->Add(2, 146, 65, 0);
        // Silenced, the sensor gives no answer, so the identification exchange fails.
        bus->Silence(2);
        bus->ClearFrames();
        Sensor s(bus->Link(), 2);
        try {
            s.ModelFreq();
            ADD_FAILURE() << "no error reached the reader";
        } catch (const KestaError& e) {
            EXPECT_EQ(e.Number(), SensorCommunication::errNoResponse);
        }
        EXPECT_EQ(bus->Frames(123), 2) << "the exchange and the link's own retry";
        // A failed load leaves the object unidentified instead of caching anything.
        EXPECT_FALSE(s.IdentificationLoaded());

        // Once the sensor answers again, the next getter runs identification again and keeps the
        // result this time.
        bus->Answer(2);
        EXPECT_EQ(s.ModelFreq(), 150);
        EXPECT_TRUE(s.IdentificationLoaded());
        EXPECT_EQ(s.FWVersion(), 65);
        EXPECT_TRUE(s.CurrentOutput());
        EXPECT_TRUE(s.DualXduc());
        EXPECT_EQ(s.UserModelName(), QStringLiteral("RT-22"));
        EXPECT_EQ(bus->Frames(123), 3) << "identified once, then kept";
    }
}

TEST_F(SensorOnEitherBus, ChangeIDTagThenStatusGoesToTheNewTag) {
    for (const BusKind kind : kBothBuses) {
        auto bus = OpenBus(kind);
        ASSERT_TRUE(bus);
        SCOPED_TRACE(bus->Name());
        bus->Add(5, 102, 72, 0);
        FakeSensorPeer* peer = bus->Peer();
        if (peer)
            peer->SetStatus(5, {0x3B, 0x10, 0x27, 143});
        Sensor s(bus->Link(), 5);
        const int before = s.Range(true);
        if (peer)
            EXPECT_EQ(before, 10000);
        bus->ClearFrames();
        // ChangeIDTag sends its three frames to the old tag 5, then takes 7 as the object's tag.
        s.ChangeIDTag(7);
        EXPECT_EQ(s.IDTag(), 7);
        // The sensor took the new tag on restart; only an exchange addressed to 7 gets an answer.
        EXPECT_TRUE(bus->Has(7));
        EXPECT_FALSE(bus->Has(5));
        if (peer) {
            const auto frames = peer->Frames();
            ASSERT_EQ(frames.size(), 3u);
            // Each row is tag, command, Low and High; the middle row writes 7 to address 40.
            const int expected[3][4] = {{5, 105, 12, 234}, {5, 103, 40, 7}, {5, 119, 0, 0}};
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(frames[i].Id(), expected[i][0]) << i;
                EXPECT_EQ(frames[i].Command(), expected[i][1]) << i;
                EXPECT_EQ(frames[i].Low(), expected[i][2]) << i;
                EXPECT_EQ(frames[i].High(), expected[i][3]) << i;
            }
        }
        bus->ClearFrames();
        EXPECT_NO_THROW(s.UpdateStatus());
        // The status answer now carries 7 in byte 1.
        EXPECT_EQ(s.LastResponse().Byte(1), 7);
        EXPECT_EQ(bus->Frames(3), 1) << "the first status request after the restart failed";
        // The status is the same as before the change, so the range is unchanged.
        if (peer)
            EXPECT_EQ(s.Range(false), 10000);
        else
            EXPECT_NEAR(s.Range(false), before, 64); // same target, a little noise
    }
}

} // namespace
