#pragma once

#include "bundle/archive/BundleArchive.h"
#include "bundle/archive/BundledSensors.h"

#include <functional>

class Sensor;

// One sensor's part of a support bundle: identity, latest status, EEPROM, settings file and,
// when asked, a waveform data file with its strongest echo noted for a replay.
struct BundleSensorPart {
    BundledSensor sensor;
    QList<BundleArchive::File> files;
    bool waveformKept = false;
    QStringList notes; // what could not be gathered, in words for bundle.json and the user
};

// Reads everything from the sensor (link errors of the identity, status and EEPROM go to the
// caller; a waveform that cannot be taken is noted instead).
BundleSensorPart GatherBundleSensor(Sensor& sensor, bool othersOnBus, bool waveform,
                                    const std::function<void()>& idle);
