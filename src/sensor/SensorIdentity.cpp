/*
 * Connects a Sensor to its link and loads its identity on first use. Exchange sends every frame to
 * the current ID tag and keeps the reply in m_lastResponse. Each identity getter calls
 * EnsureIdentified, which runs GetModelInfoAndFWVersion until a run completes. After that, the
 * getters answer from the stored fields without talking to the sensor.
 */
#include "link/BusProtocol.h"
#include "params/ParameterTable.h"
#include "sensor/ModelTable.h"
#include "sensor/RoutineLog.h"
#include "sensor/Sensor.h"

#include <QCoreApplication>

namespace {
// Firmware 69 on keeps the Plus marker in EEPROM; 60 to 68 were all Plus, older none.
using ParameterTable::kPlusMarker;
using ParameterTable::kPlusMarkerAddress;
} // namespace

Sensor::Sensor(SensorCommunication& link, uint8_t idTag) : m_link(link), m_idTag(idTag) {}

ResponseBytes Sensor::Exchange(uint8_t command, int32_t data, uint8_t dataHigh) {
    m_lastResponse = m_link.SendCommandAndGetResponse(m_idTag, command, data, dataHigh);
    return m_lastResponse;
}

void Sensor::EnsureIdentified() {
    if (!m_identificationLoaded)
        GetModelInfoAndFWVersion();
}

void Sensor::GetModelInfoAndFWVersion() {
    RoutineLog log("Sensor.GetModelInfoAndFWVersion");
    // Lets the window process pending events before the exchange; the guard allows the call when
    // no application object exists.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();

    const ResponseBytes id = Exchange(BusProtocol::kIdentify, 0, 0);
    // The identify reply carries the firmware version in byte 4 and the sensor code in byte 3.
    m_fwVersion = id.Byte(4);
    m_model = QStringLiteral("Unknown");
    m_sensorCode = id.Byte(3);

    // Firmware 65 counts as Plus without another exchange. Firmware 70 costs one more EEPROM read,
    // and Plus then depends on the marker byte.
    if (m_fwVersion < 60)
        m_plusEnabled = false;
    else if (m_fwVersion <= 68)
        m_plusEnabled = true;
    else
        m_plusEnabled =
            Exchange(BusProtocol::kReadEeprom, kPlusMarkerAddress, 0).Byte(4) == kPlusMarker;

    // These two are cleared before the lookup, so an unknown code leaves them false. The other
    // capabilities keep any values from an earlier identification.
    m_dualXduc = false;
    m_commOnlyOutput = false;
    m_userModelName = ModelTable::ResellerName(m_sensorCode, m_fwVersion, m_plusEnabled);

    // An unknown code leaves the capabilities as they were: a newer model still answers most
    // commands, and the user is not bothered during a search.
    if (const ModelRow* row = ModelTable::Find(m_sensorCode)) {
        m_model = QString::fromLatin1(row->model);
        m_modelFreq = row->modelFreq;
        m_nSecPerT1Tick = row->nSecPerT1Tick;
        m_currentOutput = row->currentOutput;
        m_lowVoltage = row->lowVoltage;
        m_dualXduc = row->dualXduc;
        m_commOnlyOutput = row->commOnlyOutput;
    }
    // This is set only at the end, so a link error anywhere above leaves it false, and the next
    // getter repeats the whole identification.
    m_identificationLoaded = true;
}

int32_t Sensor::SensorCode() {
    EnsureIdentified();
    return m_sensorCode;
}

int32_t Sensor::FWVersion() {
    EnsureIdentified();
    return m_fwVersion;
}

bool Sensor::PlusEnabled() {
    EnsureIdentified();
    return m_plusEnabled;
}

QString Sensor::Model() {
    EnsureIdentified();
    return m_model;
}

QString Sensor::UserModelName() {
    EnsureIdentified();
    return m_userModelName;
}

int32_t Sensor::ModelFreq() {
    EnsureIdentified();
    return m_modelFreq;
}

int32_t Sensor::nSecPerT1Tick() {
    EnsureIdentified();
    return m_nSecPerT1Tick;
}

bool Sensor::CurrentOutput() {
    EnsureIdentified();
    return m_currentOutput;
}

bool Sensor::CommOnlyOutput() {
    EnsureIdentified();
    return m_commOnlyOutput;
}

bool Sensor::LowVoltage() {
    EnsureIdentified();
    return m_lowVoltage;
}

bool Sensor::DualXduc() {
    EnsureIdentified();
    return m_dualXduc;
}
