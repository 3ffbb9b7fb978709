#pragma once

#include "base/KestaError.h"
#include "link/SensorCommunication.h"
#include "sensor/Sensor.h"

#include <QList>
#include <array>
#include <cstdint>
#include <memory>

// A sensor as one read of its EEPROM left it: the program's own Sensor object, answered from
// memory instead of the bus. Everything the program makes of a sensor (settings file, edit
// values, the check after programming) is made from a stored image by the very code that makes
// it from a live sensor, so a backup needs one read per sensor and never a second copy of how a
// parameter is encoded.
//
// Writes land in the image, in order. The restart that ends a programming run is declined (the
// frame is refused as by a port that takes no byte), so a replayed run stops exactly where the
// real sensor would restart; Restarted() says it got there.
class StoredSensor {
public:
    StoredSensor(uint8_t idTag, int32_t sensorCode, int32_t fwVersion,
                 const std::array<uint8_t, 256>& image);
    ~StoredSensor();
    StoredSensor(const StoredSensor&) = delete;
    StoredSensor& operator=(const StoredSensor&) = delete;

    Sensor& Device() { return *m_sensor; }
    const std::array<uint8_t, 256>& Image() const;
    // Addresses written, first write first, each once.
    QList<int> WrittenAddresses() const;
    bool Restarted() const;
    // Runs a programming routine that ends with the restart; true when it reached it. Any other
    // error goes to the caller.
    template <class F> bool RunUntilRestart(F&& program) {
        try {
            program(Device());
        } catch (const KestaError&) {
            if (!Restarted())
                throw;
        }
        return Restarted();
    }

private:
    class ImagePort;
    ImagePort* m_port; // owned by the link
    std::unique_ptr<SensorCommunication> m_link;
    std::unique_ptr<Sensor> m_sensor;
};
