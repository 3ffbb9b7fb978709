#pragma once

#include "core/SensorProgrammer.h"
#include "params/EepromImageFile.h"

#include <QList>

class Sensor;

// What programming an image came to.
struct ImageProgrammingResult {
    int programmed = 0;                   // named entries and raw bytes written
    QList<ParameterMismatch> notVerified; // read back different from what was written
    bool Verified() const { return notVerified.isEmpty(); }
};

// Programs what an accepted image file gives into the sensor: the maintenance command once,
// each given named entry in programming order through its Sensor property, then each given raw
// byte in address order. Everything written is then read back (no restart between: the image
// tools program bytes the sensor uses only after its next restart) and compared. Entries the
// image does not give are neither written nor read. Link errors go to the caller; what was
// written before one stays in the sensor; *written (when given) counts the values sent so far,
// so the caller can say how far a cut-off load came.
ImageProgrammingResult ProgramEepromImage(Sensor& sensor, const EepromImage& image,
                                          int* written = nullptr);

// One value for a Sensor property, by the property's name (yes/no properties as 0 and 1).
struct PropertyValue {
    const char* property;
    int32_t value;
};

// Programs fixed values in the given order (the factory crowbar): every value is checked
// against its field before the maintenance command goes out, then each is written through its
// Sensor property and all are read back. A value that does not fit raises
// KestaError::kInvalidArgument and nothing is sent.
ImageProgrammingResult ProgramPropertyValues(Sensor& sensor, const QList<PropertyValue>& values);
