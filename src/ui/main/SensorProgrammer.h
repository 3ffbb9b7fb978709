#pragma once

#include "core/EditedParameters.h"
#include "core/ModelControls.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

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

// Reads back every parameter WriteAllSensorParameters writes for this model and lists the ones
// the sensor does not hold as written, in programming order. Link errors go to the caller.
QList<ParameterMismatch> CheckSensorHolds(Sensor& sensor, const EditedParameters& written,
                                          const ModelControls& controls);
