#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <functional>

class SensorCommunication;

// What a model code, firmware version and Plus flag imply, worked out without a sensor: used when
// a settings or waveform file is recalled, and copied into the main window's state for the shown
// sensor. Fields the rules do not set stay false, 0 or empty.
struct SensorDependentValues {
    int32_t SensorCode = 0;
    QString Model;
    QString UserModelName;
    int32_t ModelFreq = 0;
    bool CurrentOutput = false;
    bool CommOnlyOutput = false;
    bool LowVoltage = false;
    int32_t nSecPerT1Tick = 0;
    bool DualXduc = false;
    bool DualPingUnit = false;
    int32_t FWVersion = 0;
    bool PlusEnabled = false;
};

// The model routines of the main module.
namespace OndoModule {
inline constexpr int32_t kNoFirmwareVersion = -1;
inline constexpr int32_t kNoPlusInformation = 123;

// fwVersion kNoFirmwareVersion: no version known; plusCode kNoPlusInformation: no Plus
// information, otherwise nonzero means Plus. An unknown code is reported to the user ("Illegal
// Sensor Description Code.") and the record is returned as far as it was filled.
SensorDependentValues SetSensorDependentValues(int32_t sensorCode, int32_t fwVersion,
                                               int32_t plusCode);

// Model names as recalled waveform files carry them; exact, case-sensitive; 0 when unknown.
int32_t ModelNameToSensorCode(const QString& name);

bool DualPingUnit(int32_t sensorCode, int32_t fwVersion);

// Shortest measurable distance in 1/128 inch. closeTargetCheck: EnhancedCloseTargetCheck as the
// caller knows it.
int32_t MinimumSensingRange(const SensorDependentValues& values, bool closeTargetCheck);

// "Minimum Sensing Range 10.16 cm" and the like. The display owns the unit factors and number
// pictures, so it passes the factor of its distance unit (0 cm, 1 inches, 2 feet, 3 metres) and
// its number formatter; the suffix belongs to this text.
QString MinimumSensingRangeText(const SensorDependentValues& values, int distanceUnit,
                                double unitFactor,
                                const std::function<QString(double)>& formatNumber);

// Timer1 ticks against time. A frequency class that a conversion does not know is reported to
// the user ("Unsupported Model") and gives 0.
double Timer1UnitsToMSec(int32_t ticks, int32_t modelFreq);
double Timer1UnitsToUSec(int32_t ticks, int32_t modelFreq);
int32_t MSecToTimer1Units(double milliseconds, int32_t modelFreq);
// "1.250 msec"
QString Timer1UnitsToMSecText(int32_t ticks, int32_t modelFreq);

// Self-heating corrections in degrees: "0.5,-1.0,0.0,0.0,0.0,0.0,0.0,0.0 Deg C".
QString SelfHeatingCorrectionsText(const std::array<int32_t, 8>& corrections, bool lowVoltage);

// The program-wide copy of the selected sensor's EEPROM, saved with waveform data.
std::array<uint8_t, 256>& SelectedSensorEeprom();

// Copies the 256 bytes of the sensor at idTag into SelectedSensorEeprom(). A link error ends the
// copy quietly; entries not reached keep their previous values.
void ReadSelectedSensorEEPROM(SensorCommunication& link, uint8_t idTag);
} // namespace OndoModule
