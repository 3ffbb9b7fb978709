#include "base/Wait.h"
#include "link/BusProtocol.h"
#include "sensor/EepromField.h"
#include "sensor/RoutineLog.h"
#include "sensor/Sensor.h"

namespace {
constexpr int kBootPauseMs = 150;
constexpr int kCalModePauseMs = 80;
} // namespace

void Sensor::Ping() {
    RoutineLog log("Sensor.Ping");
    m_link.SendCommand(m_idTag, BusProtocol::kPing, 0, 0);
}

void Sensor::PerformPingSet() {
    RoutineLog log("Sensor.PerformPingSet");
    m_link.SendCommand(m_idTag, BusProtocol::kPingSet, 0, 0);
}

void Sensor::IgnoreComm(int32_t time) {
    RoutineLog log("Sensor.IgnoreComm");
    m_link.SendCommand(m_idTag, BusProtocol::kIgnoreBus, time, 0);
}

void Sensor::IgnoreCommAllSensors(int32_t time) {
    RoutineLog log("Sensor.IgnoreCommAllSensors");
    m_link.SendCommand(BusProtocol::kBroadcastIdTag, BusProtocol::kIgnoreBus, time, 0);
}

void Sensor::Boot() {
    RoutineLog log("Sensor.Boot");
    m_link.SendCommand(m_idTag, BusProtocol::kRestart, 0, 0);
    // The window keeps running while the sensor restarts; callers guard against re-entry.
    WaitMs(kBootPauseMs, true);
}

void Sensor::ChangeIDTag(uint8_t newIDTag) {
    RoutineLog log("Sensor.ChangeIDTag");
    // The sensor only accepts a new ID tag right after this preamble, and takes it on restart;
    // everything up to the restart still goes to the old address.
    m_link.SendCommand(m_idTag, BusProtocol::kIdTagPreamble, BusProtocol::kIdTagPreambleLow,
                       BusProtocol::kIdTagPreambleHigh);
    WriteEEByte(kIdTagAddress, newIDTag);
    Boot();
    m_idTag = newIDTag;
}

void Sensor::CalVoltageOrCurrentMode(const QString& mode) {
    RoutineLog log("Sensor.CalVoltageOrCurrentMode");
    const int on = mode.toUpper() == QLatin1String("ON") ? 1 : 0;
    m_link.SendCommand(m_idTag, BusProtocol::kCalibrationMode, on, 0);
    WaitMs(kCalModePauseMs, true);
}

std::vector<uint8_t> Sensor::AcousticData(bool option1, bool option2, int32_t retries) {
    RoutineLog log("Sensor.AcousticData");
    const int32_t freq = ModelFreq();
    const bool lowVoltage = LowVoltage();
    return m_link.GetAcousticData(m_idTag, freq, lowVoltage, option1, option2, retries);
}

std::vector<uint8_t> Sensor::AcousticDataBlocks(bool shortPing, bool highGain, int32_t retries,
                                                int32_t blocks) {
    RoutineLog log("Sensor.AcousticDataBlocks");
    const QString property = QStringLiteral("Waveform blocks");
    const QString source = QStringLiteral("Sensor.AcousticDataBlocks");
    // A count no model sends is refused without asking the sensor who it is.
    if (!m_identificationLoaded)
        RequireInRange(property, blocks,
                       EepromField{0, 1, SensorCommunication::kMostAcousticBlocks}, source);
    const int32_t freq = ModelFreq();
    const bool lowVoltage = LowVoltage();
    int bytes = 0;
    int timeoutMs = 0;
    // An unsupported class is left to the link, which says so.
    if (SensorCommunication::AcousticTransfer(freq, lowVoltage, &bytes, &timeoutMs))
        RequireInRange(property, blocks,
                       EepromField{0, 1, bytes / BusProtocol::kWaveformBlockBytes}, source);
    return m_link.GetAcousticData(m_idTag, freq, lowVoltage, shortPing, highGain, retries,
                                  blocks * BusProtocol::kWaveformBlockBytes);
}

uint8_t Sensor::WaveformTemperatureA2D(bool update, Sensor& selected) {
    if (update)
        m_waveformTemperature = static_cast<uint8_t>(selected.Temperature(true));
    return m_waveformTemperature;
}
