/*
 * Owns the link and the bus guard and maps tags 1 to 32 to shared sensors. AddSensor fills a slot
 * and records its tag; ReleaseSensors empties exactly the recorded slots.
 */
#include "core/AppState.h"

#include "link/FrameSpacing.h"

AppState::AppState(std::unique_ptr<SerialPort> port)
    : m_link(std::make_unique<SensorCommunication>(std::move(port))),
      m_bus(std::make_unique<BusGuard>()) {
    // The stored frame spacing is applied once, at construction.
    m_link->SetFrameSpacingMs(FrameSpacing::StoredMs());
}

Sensor* AppState::SensorAt(int idTag) const {
    if (idTag < 1 || idTag > kMaxIDTag)
        return nullptr;
    return m_sensors[static_cast<size_t>(idTag - 1)].get();
}

std::shared_ptr<Sensor> AppState::SensorRef(int idTag) const {
    if (idTag < 1 || idTag > kMaxIDTag)
        return nullptr;
    return m_sensors[static_cast<size_t>(idTag - 1)];
}

Sensor& AppState::AddSensor(int idTag) {
    // at() throws std::out_of_range for a tag outside 1 to 32, whereas SensorAt and SensorRef
    // return null for such a tag.
    auto& slot = m_sensors.at(static_cast<size_t>(idTag - 1));
    slot = std::make_shared<Sensor>(*m_link, static_cast<uint8_t>(idTag));
    m_found.append(idTag);
    return *slot;
}

void AppState::ReleaseSensors() {
    for (int id : m_found)
        m_sensors[static_cast<size_t>(id - 1)].reset();
    m_found.clear();
}
