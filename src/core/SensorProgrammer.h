#pragma once

#include "core/EditedParameters.h"
#include "core/ModelControls.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>

class Sensor;

// One parameter whose value in the sensor differs from what was written.
struct ParameterMismatch {
    QString name; // the sensor property's name, e.g. "Range1"
    QString wrote;
    QString holds;
    // "Range1 did not take: wrote 2400, sensor holds 1280"
    QString Message() const;
};

// Writes the parameters in the sensor's programming order, each through its Sensor property,
// and restarts the sensor (Boot). Model-dependent settings are written only where `controls`
// says the model has them. Link errors go to the caller; earlier writes stay in the sensor.
void WriteAllSensorParameters(Sensor& sensor, const EditedParameters& values,
                              const ModelControls& controls);

// The digital-output byte as the sensor's five flags give it: bit 0 no echo, 1 far, 2 mid zone,
// 3 no change, 4 close. Link errors go to the caller.
int32_t DigitalOutputsOf(Sensor& sensor);

// What the sensor holds of every parameter WriteAllSensorParameters writes for this model, as
// the main window holds it after showing the sensor: yes/no bytes as the window writes them
// back (SelfHeatAdjDisabled 0 or 1), the digital outputs as their five bits. Link errors go to
// the caller.
EditedParameters ReadSensorParameters(Sensor& sensor, const ModelControls& controls);

// What programming came to: values their fields cannot hold (then nothing was written), or the
// parameters the sensor does not hold as written after its restart.
struct ProgrammingResult {
    QStringList refused;
    QList<ParameterMismatch> mismatches;
    bool Complete() const { return refused.isEmpty() && mismatches.isEmpty(); }
};

// The Program step both front ends share: every value checked against its field first (nothing
// is written while one fails), then written, the sensor restarted and everything read back.
// `progress` hears "Sending Data to Sensor" and "Reading Data from Sensor". Link errors, and a
// value the sensor object refuses, go to the caller.
ProgrammingResult ProgramSensorParameters(Sensor& sensor, const EditedParameters& values,
                                          const ModelControls& controls,
                                          const std::function<void(const QString&)>& progress = {});

// Reads back every parameter WriteAllSensorParameters writes for this model and lists the ones
// the sensor does not hold as written, in programming order. Link errors go to the caller.
QList<ParameterMismatch> CheckSensorHolds(Sensor& sensor, const EditedParameters& written,
                                          const ModelControls& controls);
