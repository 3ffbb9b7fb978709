// Programming only the bytes that differ: the sensor ends up exactly as after the full Program,
// with fewer frames, and every value is checked before anything is sent.
#include "FleetFixture.h"

#include "core/ModelControls.h"
#include "fleet/ChangedBytesProgrammer.h"
#include "fleet/StoredSensor.h"

namespace {
ModelControls ControlsOf(const SensorSnapshot& s) {
    return ModelControlsFor(s.Record());
}

// Each case edits the values the sensor holds; the image after writing only what differs must
// be the image after Program writes everything.
struct Edit {
    const char* what;
    std::function<void(EditedParameters&)> apply;
    int changedBytes;
};

TEST_F(FleetFixture, WritingOnlyWhatDiffersLeavesTheSensorAsTheFullProgramDoes) {
    const QList<Edit> edits = {
        {"nothing", [](EditedParameters&) {}, 0},
        {"hysteresis", [](EditedParameters& v) { v.hysteresis ^= 3; }, 1},
        {"a word", [](EditedParameters& v) { v.range1 += 257; }, 2},
        {"description",
         [](EditedParameters& v) { v.userDescription = QStringLiteral("Tank 4 north"); }, -1},
        {"digital outputs", [](EditedParameters& v) { v.digOuts ^= 16; }, 1},
    };
    for (int id : {1, 3}) {
        Sensor& s = *sensors[id - 1];
        for (const Edit& e : edits) {
            const SensorSnapshot before = TakeSnapshot(s);
            const ModelControls controls = ControlsOf(before);
            EditedParameters values = SnapshotParameters(before, controls);
            e.apply(values);

            ASSERT_TRUE(ProgramSensorParameters(s, values, controls).Complete()) << e.what;
            const auto full = sim->Eeprom(id);
            for (int a = 0; a < 256; ++a)
                sim->SetEepromByte(id, a, before.image[static_cast<size_t>(a)]);

            sim->ResetCounters();
            const ChangedBytesResult r = ProgramChangedBytes(s, before, values, controls);
            EXPECT_TRUE(r.programming.Complete()) << e.what;
            EXPECT_EQ(sim->Eeprom(id), full) << e.what << " on ID " << id;
            EXPECT_EQ(sim->FramesReceived(103), r.addresses.size()) << e.what;
            if (e.changedBytes >= 0)
                EXPECT_EQ(r.addresses.size(), e.changedBytes) << e.what << " on ID " << id;
            // Written bytes are read back, one exchange each; nothing to write, no restart.
            EXPECT_EQ(sim->FramesReceived(104), r.addresses.size()) << e.what;
            EXPECT_EQ(sim->FramesReceived(119), r.addresses.isEmpty() ? 0 : 1) << e.what;
            // The next edit starts from what the sensor holds now.
            for (int a = 0; a < 256; ++a)
                sim->SetEepromByte(id, a, before.image[static_cast<size_t>(a)]);
        }
    }
}

TEST_F(FleetFixture, AValueItsFieldCannotHoldStopsTheRunBeforeAnyFrame) {
    Sensor& s = *sensors[0];
    const SensorSnapshot before = TakeSnapshot(s);
    const ModelControls controls = ControlsOf(before);
    EditedParameters values = SnapshotParameters(before, controls);
    values.hysteresis = 3; // taken
    values.averageLen = 400;
    sim->ResetCounters();
    const ChangedBytesResult r = ProgramChangedBytes(s, before, values, controls);
    EXPECT_FALSE(r.programming.refused.isEmpty());
    EXPECT_EQ(sim->FramesReceived(), 0);
    EXPECT_EQ(sim->Eeprom(1), before.image);
}

TEST_F(FleetFixture, AStoredSensorAnswersAsTheSensorItWasReadFrom) {
    Sensor& live = *sensors[0];
    const SensorSnapshot snap = TakeSnapshot(live);
    StoredSensor stored(snap.idTag, snap.sensorCode, snap.fwVersion, snap.image);
    Sensor& s = stored.Device();
    EXPECT_EQ(s.UserModelName(), live.UserModelName());
    EXPECT_EQ(s.PlusEnabled(), live.PlusEnabled());
    EXPECT_EQ(s.SerNum(), live.SerNum());
    EXPECT_EQ(s.UserDescription(), live.UserDescription());
    EXPECT_EQ(s.PingInterval(), live.PingInterval());
    EXPECT_EQ(s.SelfHeatingCorrections(), live.SelfHeatingCorrections());
    // A replayed programming run stops at the restart, with its writes in the image.
    EXPECT_TRUE(stored.RunUntilRestart([](Sensor& d) {
        d.SetHysteresis(17);
        d.Boot();
    }));
    EXPECT_EQ(stored.Image()[90], 17);
    EXPECT_EQ(stored.WrittenAddresses(), QList<int>{90});
}
} // namespace
