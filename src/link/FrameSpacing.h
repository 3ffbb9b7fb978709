#pragma once

// How far apart the link starts its frames. Sensors need SensorCommunication::kFrameSpacingMs; the
// value lives in the settings store ("Link/FrameSpacingMs") only so that test runs against a
// simulated bus that answers at once can lower it. Users never change it: anything but a whole
// number from 0 up to the sensors' spacing reads as the sensors' spacing.
namespace FrameSpacing {
int StoredMs();
} // namespace FrameSpacing
