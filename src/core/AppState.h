#pragma once

#include "link/SensorCommunication.h"
#include "sensitivity/SensitivitySchemes.h"
#include "sensor/Sensor.h"

#include <QList>
#include <array>
#include <memory>

// What the windows share: the one serial link, the sensor table (slot n − 1 holds ID tag n) and
// the ID tags the last search accepted, in the order found.
class AppState {
public:
    static constexpr int kMaxIDTag = 32;

    explicit AppState(std::unique_ptr<SerialPort> port = CreateSystemSerialPort());

    SensorCommunication& Link() { return *m_link; }
    // The sensor of an ID tag, or nullptr when the last search did not accept it.
    Sensor* SensorAt(int idTag) const;
    Sensor& AddSensor(int idTag);
    // Releases every sensor of the last search and empties the found list.
    void ReleaseSensors();
    const QList<int>& Found() const { return m_found; }

    bool automaticStatusUpdate = true;
    // Set from the factory window: the search repeats until a sensor answers.
    bool searchUntilFound = false;
    // The master table of sensitivity presets, rebuilt at every start-up stage.
    SensitivitySchemes masterSchemes;

private:
    std::unique_ptr<SensorCommunication> m_link;
    std::array<std::unique_ptr<Sensor>, kMaxIDTag> m_sensors;
    QList<int> m_found;
};
