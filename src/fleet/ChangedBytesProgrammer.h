#pragma once

#include "core/EditedParameters.h"
#include "core/ModelControls.h"
#include "core/SensorProgrammer.h"
#include "fleet/SensorSnapshot.h"

#include <QList>
#include <functional>

class Sensor;

// What a programming run that sends only the changed bytes did.
struct ChangedBytesResult {
    ProgrammingResult programming;
    QList<int> addresses; // the EEPROM bytes that differed, in programming order
    int sent = 0;         // how many of them went out before the run ended
};

// Program with the window's programming order and checks, writing only what differs: the run
// Program makes is replayed on the sensor's snapshot (every value checked against its field,
// nothing sent while one fails), the bytes it would change are written, the sensor restarted,
// those bytes read back, and the sensor as it then stands is checked parameter by parameter as
// Program checks it. `before` must be the sensor's snapshot taken in the same bus job. A sensor
// that already holds everything is neither written nor restarted.
//
// Link errors, and a value the sensor object refuses, go to the caller; `result->sent` then says
// how far the writes got (pass a result to learn it).
ChangedBytesResult ProgramChangedBytes(Sensor& sensor, const SensorSnapshot& before,
                                       const EditedParameters& values,
                                       const ModelControls& controls,
                                       const std::function<void(const QString&)>& progress = {},
                                       ChangedBytesResult* partial = nullptr);

// What the sensor of this snapshot holds of every parameter Program writes for its model.
EditedParameters SnapshotParameters(const SensorSnapshot& snapshot, const ModelControls& controls);
