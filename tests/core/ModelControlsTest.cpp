/*
 * Checks how ModelControlsFor derives the controls a sensor shows from its code, firmware and Plus
 * flag. Each row builds a record by hand and compares five of the resulting flags.
 */
#include "core/ModelControls.h"

#include <gtest/gtest.h>

namespace {
struct Row {
    int code, fw;
    bool plus;
    bool transmit, masterSlave, shortPing, ectc, output;
};

// The second and third rows differ only in Plus, which changes the transmit-power choice alone.
TEST(ModelControls, FollowCapabilities) {
    for (const Row& r : {
             Row{101, 59, false, false, false, false, false, true}, // older 95 kHz: one ping
             Row{101, 70, true, true, true, true, true, true},      // Plus firmware: all of it
             Row{101, 70, false, false, true, true, true, true},    // no Plus: no power choice
             Row{100, 30, false, false, false, false, false, true}, // 210 kHz single ping
             Row{105, 70, true, false, true, true, true, false},    // low-voltage TTL output
             Row{106, 50, false, false, false, true, false, true},  // 128 either way
         }) {
        // Dual ping is taken from OndoModule::DualPingUnit rather than from the row, and codes 104
        // and 105 are marked low-voltage with communication-only output.
        SensorDependentValues v;
        v.SensorCode = r.code;
        v.FWVersion = r.fw;
        v.PlusEnabled = r.plus;
        v.DualPingUnit = OndoModule::DualPingUnit(r.code, r.fw);
        v.LowVoltage = r.code == 104 || r.code == 105;
        v.CommOnlyOutput = v.LowVoltage;
        const ModelControls c = ModelControlsFor(v);
        EXPECT_EQ(c.transmitPower, r.transmit) << r.code << "/" << r.fw;
        EXPECT_EQ(c.masterSlave, r.masterSlave) << r.code << "/" << r.fw;
        EXPECT_EQ(c.shortPing, r.shortPing) << r.code << "/" << r.fw;
        EXPECT_EQ(c.closeTargetCheck, r.ectc) << r.code << "/" << r.fw;
        EXPECT_EQ(c.analogOrSwitchOutput, r.output) << r.code << "/" << r.fw;
    }
}
} // namespace
