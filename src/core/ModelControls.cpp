#include "core/ModelControls.h"

ModelControls ModelControlsFor(const SensorDependentValues& v) {
    ModelControls c;
    const bool current = v.FWVersion >= 60;
    c.transmitPower = current && v.PlusEnabled && !v.LowVoltage;
    c.masterSlave = current;
    c.ledOperation = current;
    c.longPingGain = current;
    c.shortPing = v.DualPingUnit;
    // The check only matters where it moves the shortest measurable distance.
    c.closeTargetCheck =
        OndoModule::MinimumSensingRange(v, false) != OndoModule::MinimumSensingRange(v, true);
    c.analogOrSwitchOutput = !v.CommOnlyOutput;
    return c;
}
