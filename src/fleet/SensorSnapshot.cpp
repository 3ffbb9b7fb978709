/*
 * Derives a sensor's capability record, serial number and part number from a snapshot by wrapping
 * it in a StoredSensor. TakeSnapshot fills a snapshot from a live sensor.
 */
#include "fleet/SensorSnapshot.h"

#include "fleet/StoredSensor.h"
#include "sensor/Sensor.h"

SensorDependentValues SensorSnapshot::Record() const {
    StoredSensor stored(idTag, sensorCode, fwVersion, image);
    // Plus is read from the stored image through the same Sensor code used for a live sensor.
    Sensor& s = stored.Device();
    return OndoModule::SetSensorDependentValues(s.SensorCode(), s.FWVersion(),
                                                s.PlusEnabled() ? 1 : 0);
}

int64_t SensorSnapshot::SerialNumber() const {
    StoredSensor stored(idTag, sensorCode, fwVersion, image);
    return stored.Device().SerNum();
}

int64_t SensorSnapshot::PartNumber() const {
    StoredSensor stored(idTag, sensorCode, fwVersion, image);
    return stored.Device().PartNumber();
}

SensorSnapshot TakeSnapshot(Sensor& sensor) {
    SensorSnapshot snap;
    snap.idTag = sensor.IDTag();
    snap.sensorCode = sensor.SensorCode();
    snap.fwVersion = sensor.FWVersion();
    snap.image = sensor.EEPROM256(true);
    return snap;
}
