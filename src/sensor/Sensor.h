#pragma once

#include "link/SensorCommunication.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

struct EepromField;

// One sensor on the bus, addressed by its ID tag: identity and capabilities, live status and
// action commands, and typed access to the parameters in its 256-byte EEPROM.
//
// Identity is learnt lazily: the first read of any identity field (IDTag and BootloaderOnly
// excepted) asks the sensor, and a failed attempt is tried again on the next read. Every call
// that talks to the sensor can throw the link's KestaError (LinkErrors::IsLinkError). Setters
// are not confirmed by the sensor, so a write it missed goes unreported; but a value the field
// cannot hold, or an address outside 0 to 255, is refused before any frame goes out with a
// KestaError numbered KestaError::kInvalidArgument whose description names the property and
// its range.
class Sensor {
public:
    Sensor(SensorCommunication& link, uint8_t idTag);

    // ---- identity ----
    uint8_t IDTag() const { return m_idTag; }
    void SetIDTag(uint8_t idTag) { m_idTag = idTag; }
    int32_t SensorCode();
    int32_t FWVersion();
    bool PlusEnabled();
    QString Model();
    QString UserModelName();
    int32_t ModelFreq();
    int32_t nSecPerT1Tick();
    bool CurrentOutput();
    bool CommOnlyOutput();
    bool LowVoltage();
    bool DualXduc();
    // Set by the bus search for a sensor that answers only through its bootloader.
    bool BootloaderOnly() const { return m_bootloaderOnly; }
    void SetBootloaderOnly(bool on) { m_bootloaderOnly = on; }
    bool IdentificationLoaded() const { return m_identificationLoaded; }
    // The link this sensor talks through (for exchanges that must go out together).
    SensorCommunication& Link() { return m_link; }
    // The response of the last exchange this object made.
    const ResponseBytes& LastResponse() const { return m_lastResponse; }

    // ---- status ----
    // One status exchange refreshing all six fields; on a link error they keep their values.
    void UpdateStatus();
    // With update the sensor is asked first; without, the cached value comes back at no cost.
    int32_t Range(bool update);       // 1/128 inch
    int32_t Temperature(bool update); // raw count, see TemperatureConversion
    int32_t TargetStrength(bool update);
    bool TargetDetected(bool update);
    bool SwitchModeOutput(bool update);
    bool ErrorActive(bool update);

    // ---- actions (none is confirmed by the sensor) ----
    void Ping();
    void PerformPingSet();
    // time in units of 51.2 µs, 0 to 65535
    void IgnoreComm(int32_t time);
    void IgnoreCommAllSensors(int32_t time);
    // Restarts the sensor and lets the window run for the 150 ms it takes.
    void Boot();
    // From here on the object talks to newIDTag; if a frame cannot be sent, it keeps the old one.
    void ChangeIDTag(uint8_t newIDTag);
    // "ON" in any letter case switches calibration mode on; any other text switches it off.
    void CalVoltageOrCurrentMode(const QString& mode);
    // Entry i is waveform byte i + 1.
    std::vector<uint8_t> AcousticData(bool option1, bool option2, int32_t retries);
    // The first `blocks` 80-byte blocks of a waveform, for a sensor told to stop after them; the
    // time-out per attempt is the whole transfer's. Blocks outside 1 to the model's whole
    // transfer are refused (kInvalidArgument) before the waveform is asked for.
    std::vector<uint8_t> AcousticDataBlocks(bool shortPing, bool highGain, int32_t retries,
                                            int32_t blocks);
    // With update, stores the temperature freshly read from `selected` (the sensor selected in
    // the main window, possibly this one); returns the stored value.
    uint8_t WaveformTemperatureA2D(bool update, Sensor& selected);

    // ---- EEPROM: generic access ----
    // Four bytes little-endian; the top bit of the fourth byte is dropped (0 to 2147483647).
    int32_t ReadEE4Bytes(int32_t address);
    // Any value goes out as its four two's-complement bytes; addresses address .. address + 3
    // must lie within 0 to 255.
    void WriteEE4Bytes(int32_t address, int32_t value);
    // One byte at any address but the ID tag's (40), which only ChangeIDTag may write: the
    // sensor would answer to a new address after its next restart. The value must be 0 to 255.
    int32_t ReadEEPROMByte(int32_t address);
    void WriteEEPROMByte(int32_t address, int32_t value);
    // Bytes 0 to 127; with update read again (64 exchanges).
    const std::array<uint8_t, 128>& EEPROM(bool update);
    // Reads all 256 bytes into the 256-byte image (it does not write to the sensor). A failed
    // exchange is reported in an "EXCEPTION" box and the pass starts over once; a failure in
    // that second pass goes to the caller.
    void WriteEEPROM256();
    const std::array<uint8_t, 256>& EEPROM256(bool update);

    // ---- EEPROM: parameters (get reads the sensor every time, set writes it) ----
    int32_t SerNum();
    void SetSerNum(int32_t v);
    int32_t RangeCal(); // signed
    void SetRangeCal(int32_t v);
    int32_t TemperatureCal(); // signed
    void SetTemperatureCal(int32_t v);
    int32_t LockoutSpTemp1();
    void SetLockoutSpTemp1(int32_t v);
    int32_t LockoutSpTemp2();
    void SetLockoutSpTemp2(int32_t v);
    int32_t LockoutSpTemp3();
    void SetLockoutSpTemp3(int32_t v);
    // The same three bytes as LockoutSpTemp1..3, under their meaning in older firmware.
    int32_t ExtraCaptureEnableTime1();
    void SetExtraCaptureEnableTime1(int32_t v);
    int32_t ExtraCaptureEnableTime2();
    void SetExtraCaptureEnableTime2(int32_t v);
    int32_t ExtraCaptureEnableTime3();
    void SetExtraCaptureEnableTime3(int32_t v);
    int32_t SpThresh1();
    void SetSpThresh1(int32_t v);
    int32_t SpThresh2();
    void SetSpThresh2(int32_t v);
    int32_t SpThresh3();
    void SetSpThresh3(int32_t v);
    int32_t SpThresh4();
    void SetSpThresh4(int32_t v);
    int32_t SpThresh2Time();
    void SetSpThresh2Time(int32_t v);
    int32_t SpThresh3Time();
    void SetSpThresh3Time(int32_t v);
    int32_t SpThresh4Time();
    void SetSpThresh4Time(int32_t v);
    int32_t EnableErrors();
    void SetEnableErrors(int32_t v);
    int32_t CalVal10V();
    void SetCalVal10V(int32_t v);
    int32_t SelfHeatAdjDisabled();
    void SetSelfHeatAdjDisabled(int32_t v);
    int32_t LockOutLp();
    void SetLockOutLp(int32_t v);
    int32_t Thresh1();
    void SetThresh1(int32_t v);
    int32_t Thresh2();
    void SetThresh2(int32_t v);
    int32_t Thresh3();
    void SetThresh3(int32_t v);
    int32_t Thresh4();
    void SetThresh4(int32_t v);
    int32_t LpThresh1() { return Thresh1(); }
    void SetLpThresh1(int32_t v) { SetThresh1(v); }
    int32_t LpThresh2() { return Thresh2(); }
    void SetLpThresh2(int32_t v) { SetThresh2(v); }
    int32_t LpThresh3() { return Thresh3(); }
    void SetLpThresh3(int32_t v) { SetThresh3(v); }
    int32_t LpThresh4() { return Thresh4(); }
    void SetLpThresh4(int32_t v) { SetThresh4(v); }
    int32_t Thresh2Time();
    void SetThresh2Time(int32_t v);
    int32_t Thresh3Time();
    void SetThresh3Time(int32_t v);
    int32_t Thresh4Time();
    void SetThresh4Time(int32_t v);
    int32_t LpThresh2Time() { return Thresh2Time(); }
    void SetLpThresh2Time(int32_t v) { SetThresh2Time(v); }
    int32_t LpThresh3Time() { return Thresh3Time(); }
    void SetLpThresh3Time(int32_t v) { SetThresh3Time(v); }
    int32_t LpThresh4Time() { return Thresh4Time(); }
    void SetLpThresh4Time(int32_t v) { SetThresh4Time(v); }
    // 32 characters in the sensor; trailing spaces are not returned. Set pads or cuts to 32 and
    // refuses a character above code 255 among those it would send.
    QString UserDescription();
    void SetUserDescription(const QString& text);
    int32_t Range1();
    void SetRange1(int32_t v);
    int32_t Range2();
    void SetRange2(int32_t v);
    int32_t mV_or_uA1();
    void SetmV_or_uA1(int32_t v);
    int32_t mV_or_uA2();
    void SetmV_or_uA2(int32_t v);
    int32_t CloseSetpointDist();
    void SetCloseSetpointDist(int32_t v);
    int32_t FarSetpointDist();
    void SetFarSetpointDist(int32_t v);
    bool SwitchMode();
    void SetSwitchMode(bool on);
    int32_t LostEchomV_or_uA();
    void SetLostEchomV_or_uA(int32_t v);
    // Digital outputs (one byte, bit 0 NoEchoDigOut, 1 FarDigOut, 2 MidDigOut, 3 NoChange,
    // 4 CloseDigOut). The getters read the sensor once and answer from memory until the next
    // SetDigOuts. SetDigOuts takes the bit mask, or five flags where element i stands for bit i.
    void SetDigOuts(int32_t mask);
    void SetDigOuts(const std::array<bool, 5>& outputs);
    bool CloseDigOut();
    bool FarDigOut();
    bool NoEchoDigOut();
    bool MidDigOut();
    bool NoChange();
    int32_t Hysteresis();
    void SetHysteresis(int32_t v);
    // Points in the average = 2 ^ AverageLen; the upper nibble of the byte is not part of it.
    int32_t AverageLen();
    void SetAverageLen(int32_t v);
    bool BoxcarAvg();
    void SetBoxcarAvg(bool on);
    int32_t NoEchoTimeout();
    void SetNoEchoTimeout(int32_t v);
    bool SoftwareTriggerMode();
    void SetSoftwareTriggerMode(bool on);
    bool ManualTemperatureCompensation();
    void SetManualTemperatureCompensation(bool on);
    int32_t ManualTemperature();
    void SetManualTemperature(int32_t v);
    int32_t UserSpecMaxRange();
    void SetUserSpecMaxRange(int32_t v);
    int32_t PingInterval();
    void SetPingInterval(int32_t v);
    int32_t Errors();
    void SetErrors(int32_t v);
    bool EnhancedCloseTargetCheck();
    void SetEnhancedCloseTargetCheck(bool on);
    bool AbsoluteTargetStrength();
    void SetAbsoluteTargetStrength(bool on);
    int32_t LockoutEnableTemperature();
    void SetLockoutEnableTemperature(int32_t v);
    int32_t AlternateCrossovers();
    void SetAlternateCrossovers(int32_t v);
    int32_t GainSwitchUsecSp();
    void SetGainSwitchUsecSp(int32_t v);
    int32_t LedOperation();
    void SetLedOperation(int32_t v);
    // The transmitter needs time to settle after a power change: a write pauses 50 ms, and a
    // switch from 1 (written by this object) to 0 another 100 ms. The thread sleeps meanwhile.
    int32_t Xmit10V();
    void SetXmit10V(int32_t v);
    int32_t MasterSlave();
    void SetMasterSlave(int32_t v);
    int32_t GainSwitchUsecLp();
    void SetGainSwitchUsecLp(int32_t v);
    int32_t SpStartTime();
    int32_t SpEndTime();
    int32_t LpStartTime();
    int32_t LpEndTime();
    int32_t PartNumber();
    // Eight signed corrections, temperature counts; see OndoModule::SelfHeatingCorrectionsText.
    std::array<int32_t, 8> SelfHeatingCorrections();
    void SetSelfHeatingCorrections(const std::array<int32_t, 8>& corrections);

private:
    void EnsureIdentified();
    void GetModelInfoAndFWVersion();

    ResponseBytes Exchange(uint8_t command, int32_t data, uint8_t dataHigh);
    int32_t ReadEEByte(int32_t address);
    int32_t ReadEEWord(int32_t address);
    void WriteEEByte(int32_t address, int32_t value);
    void WriteEEWord(int32_t address, int32_t value);
    // Checks value against the field, then writes it in the field's width (two's complement).
    void WriteField(const QString& property, int32_t address, const EepromField& field,
                    int32_t value);
    bool ReadEEFlag(int32_t address);
    void LoadDigOuts();
    void StoreDigOuts(int32_t byte);

    SensorCommunication& m_link;
    uint8_t m_idTag;
    bool m_bootloaderOnly = false;
    ResponseBytes m_lastResponse;

    bool m_identificationLoaded = false;
    int32_t m_sensorCode = 0;
    int32_t m_fwVersion = 0;
    bool m_plusEnabled = false;
    QString m_model;
    QString m_userModelName;
    int32_t m_modelFreq = 0;
    int32_t m_nSecPerT1Tick = 0;
    bool m_currentOutput = false;
    bool m_commOnlyOutput = false;
    bool m_lowVoltage = false;
    bool m_dualXduc = false;

    int32_t m_range = 0;
    int32_t m_temperature = 0;
    int32_t m_targetStrength = 0;
    bool m_targetDetected = false;
    bool m_switchModeOutput = false;
    bool m_errorActive = false;
    uint8_t m_waveformTemperature = 0;

    std::array<uint8_t, 128> m_eeprom{};
    std::array<uint8_t, 256> m_eeprom256{};

    bool m_digOutsLoaded = false;
    bool m_closeDigOut = false;
    bool m_farDigOut = false;
    bool m_noEchoDigOut = false;
    bool m_midDigOut = false;
    bool m_noChange = false;

    // Only what a later call depends on is remembered: the last Xmit10V write decides the
    // settling pause, and the description is kept as handed over (before padding or cutting).
    std::optional<int32_t> m_lastXmit10V;
    QString m_userDescription;
};
