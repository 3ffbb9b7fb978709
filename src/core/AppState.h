#pragma once

#include "core/BusGuard.h"
#include "link/SensorCommunication.h"
#include "sensitivity/SensitivitySchemes.h"
#include "sensor/Sensor.h"

#include <QList>
#include <array>
#include <memory>

// What the windows share: the one serial link with its guard (one bus job at a time), the sensor
// table (slot n − 1 holds ID tag n) and the ID tags the last search accepted, in the order found.
class AppState {
public:
    static constexpr int kMaxIDTag = 32;

    explicit AppState(std::unique_ptr<SerialPort> port = CreateSystemSerialPort());

    SensorCommunication& Link() { return *m_link; }
    // Every way into the bus (timers, clicks, dialogs) runs its work through this guard.
    BusGuard& Bus() { return *m_bus; }
    // The sensor of an ID tag, or nullptr when the last search did not accept it.
    Sensor* SensorAt(int idTag) const;
    // The same, shared: a job that talks to a sensor across waits keeps it alive this way, so a
    // search cannot free it under the job.
    std::shared_ptr<Sensor> SensorRef(int idTag) const;
    Sensor& AddSensor(int idTag);
    // Releases every sensor of the last search and empties the found list. Objects still held by
    // a running job live on until it lets go.
    void ReleaseSensors();
    const QList<int>& Found() const { return m_found; }

    bool automaticStatusUpdate = true;
    // Set from the factory window: the search repeats until a sensor answers.
    bool searchUntilFound = false;
    // The master table of sensitivity presets, rebuilt at every start-up stage.
    SensitivitySchemes masterSchemes;

private:
    std::unique_ptr<SensorCommunication> m_link;
    std::unique_ptr<BusGuard> m_bus;
    std::array<std::shared_ptr<Sensor>, kMaxIDTag> m_sensors;
    QList<int> m_found;
};
