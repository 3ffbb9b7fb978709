// The typed EEPROM parameters: one get and one set per location, encoded as the firmware
// stores them.

#include "base/Wait.h"
#include "params/ParameterTable.h"
#include "sensor/EepromField.h"
#include "sensor/Sensor.h"

using namespace EepromFields;

namespace {
using ParameterTable::At;
// Addresses used more than once, or offset per element, are fixed here at compile time. The other
// fields look up their address by name on each call.
constexpr int32_t kDigOutsAddress = At("DigOuts");
constexpr int32_t kUserDescriptionAddress = At("UserDescription");
// The description's byte count comes from the table's width, so the read and write loops follow
// the table.
constexpr int kUserDescriptionLength = ParameterTable::Named("UserDescription").width;
constexpr int32_t kSelfHeatingAddress = At("SelfHeatingCorrections");

// The transmitter settles after a power change before the sensor is asked anything else.
constexpr int kXmitSettleMs = 50;
// Added on top of kXmitSettleMs, and only when the transmitter goes from on to off; see
// SetXmit10V.
constexpr int kXmitPowerDownExtraMs = 100;

// Reads a 16-bit unsigned value as two's complement: 65535 gives -1, 32768 gives -32768, and 32767
// stays 32767. The result is only meaningful for inputs from 0 to 65535.
int32_t SignedWord(int32_t w) {
    return w > 32767 ? w - 65536 : w;
}
// The same for one byte: 200 gives -56, 255 gives -1, and 127 stays 127.
int32_t SignedByte(int32_t b) {
    return b > 127 ? b - 256 : b;
}
} // namespace

// Each getter reads the sensor at call time, with no cache. Each setter passes WriteField a name
// for its messages, the address and the encoding the firmware expects, so a field's getter and
// setter must agree on width and sign.
int32_t Sensor::SerNum() {
    return ReadEE4Bytes(At("SerNum"));
}
// The serial number takes four bytes and is written with the four-byte encoding.
void Sensor::SetSerNum(int32_t v) {
    WriteField(QStringLiteral("SerNum"), At("SerNum"), kFourBytes, v);
}

// Stored as a signed 16-bit word, so a raw 65526 reads back as -10.
int32_t Sensor::RangeCal() {
    return SignedWord(ReadEEWord(At("RangeCal")));
}
// Written with the signed-word encoding, so a negative calibration is stored as its two's
// complement and RangeCal recovers it.
void Sensor::SetRangeCal(int32_t v) {
    WriteField(QStringLiteral("RangeCal"), At("RangeCal"), kSignedWord, v);
}

// A signed byte, so a raw 250 reads as -6.
int32_t Sensor::TemperatureCal() {
    return SignedByte(ReadEEByte(At("TemperatureCal")));
}
void Sensor::SetTemperatureCal(int32_t v) {
    WriteField(QStringLiteral("TemperatureCal"), At("TemperatureCal"), kSignedByte, v);
}

// The three lockout setpoint temperatures are unsigned bytes, each with its own table entry,
// getter and setter.
int32_t Sensor::LockoutSpTemp1() {
    return ReadEEByte(At("LockoutSpTemp1"));
}
void Sensor::SetLockoutSpTemp1(int32_t v) {
    WriteField(QStringLiteral("LockoutSpTemp1"), At("LockoutSpTemp1"), kUnsignedByte, v);
}
int32_t Sensor::LockoutSpTemp2() {
    return ReadEEByte(At("LockoutSpTemp2"));
}
void Sensor::SetLockoutSpTemp2(int32_t v) {
    WriteField(QStringLiteral("LockoutSpTemp2"), At("LockoutSpTemp2"), kUnsignedByte, v);
}
int32_t Sensor::LockoutSpTemp3() {
    return ReadEEByte(At("LockoutSpTemp3"));
}
void Sensor::SetLockoutSpTemp3(int32_t v) {
    WriteField(QStringLiteral("LockoutSpTemp3"), At("LockoutSpTemp3"), kUnsignedByte, v);
}

// The three extra-capture enable times are single unsigned bytes, unlike the word-sized threshold
// times below.
int32_t Sensor::ExtraCaptureEnableTime1() {
    return ReadEEByte(At("ExtraCaptureEnableTime1"));
}
void Sensor::SetExtraCaptureEnableTime1(int32_t v) {
    WriteField(QStringLiteral("ExtraCaptureEnableTime1"), At("ExtraCaptureEnableTime1"),
               kUnsignedByte, v);
}
int32_t Sensor::ExtraCaptureEnableTime2() {
    return ReadEEByte(At("ExtraCaptureEnableTime2"));
}
void Sensor::SetExtraCaptureEnableTime2(int32_t v) {
    WriteField(QStringLiteral("ExtraCaptureEnableTime2"), At("ExtraCaptureEnableTime2"),
               kUnsignedByte, v);
}
int32_t Sensor::ExtraCaptureEnableTime3() {
    return ReadEEByte(At("ExtraCaptureEnableTime3"));
}
void Sensor::SetExtraCaptureEnableTime3(int32_t v) {
    WriteField(QStringLiteral("ExtraCaptureEnableTime3"), At("ExtraCaptureEnableTime3"),
               kUnsignedByte, v);
}

// The four thresholds are single bytes read unsigned, so a raw 200 stays 200.
int32_t Sensor::SpThresh1() {
    return ReadEEByte(At("SpThresh1"));
}
void Sensor::SetSpThresh1(int32_t v) {
    WriteField(QStringLiteral("SpThresh1"), At("SpThresh1"), kUnsignedByte, v);
}
int32_t Sensor::SpThresh2() {
    return ReadEEByte(At("SpThresh2"));
}
void Sensor::SetSpThresh2(int32_t v) {
    WriteField(QStringLiteral("SpThresh2"), At("SpThresh2"), kUnsignedByte, v);
}
int32_t Sensor::SpThresh3() {
    return ReadEEByte(At("SpThresh3"));
}
void Sensor::SetSpThresh3(int32_t v) {
    WriteField(QStringLiteral("SpThresh3"), At("SpThresh3"), kUnsignedByte, v);
}
int32_t Sensor::SpThresh4() {
    return ReadEEByte(At("SpThresh4"));
}
void Sensor::SetSpThresh4(int32_t v) {
    WriteField(QStringLiteral("SpThresh4"), At("SpThresh4"), kUnsignedByte, v);
}

// Threshold times are unsigned words, starting from index 2; no time is defined for SpThresh1.
int32_t Sensor::SpThresh2Time() {
    return ReadEEWord(At("SpThresh2Time"));
}
void Sensor::SetSpThresh2Time(int32_t v) {
    WriteField(QStringLiteral("SpThresh2Time"), At("SpThresh2Time"), kUnsignedWord, v);
}
int32_t Sensor::SpThresh3Time() {
    return ReadEEWord(At("SpThresh3Time"));
}
void Sensor::SetSpThresh3Time(int32_t v) {
    WriteField(QStringLiteral("SpThresh3Time"), At("SpThresh3Time"), kUnsignedWord, v);
}
int32_t Sensor::SpThresh4Time() {
    return ReadEEWord(At("SpThresh4Time"));
}
void Sensor::SetSpThresh4Time(int32_t v) {
    WriteField(QStringLiteral("SpThresh4Time"), At("SpThresh4Time"), kUnsignedWord, v);
}

int32_t Sensor::EnableErrors() {
    return ReadEEByte(At("EnableErrors"));
}
void Sensor::SetEnableErrors(int32_t v) {
    WriteField(QStringLiteral("EnableErrors"), At("EnableErrors"), kUnsignedByte, v);
}
// An unsigned word, so a raw 65535 reads as 65535, not -1.
int32_t Sensor::CalVal10V() {
    return ReadEEWord(At("CalVal10V"));
}
void Sensor::SetCalVal10V(int32_t v) {
    WriteField(QStringLiteral("CalVal10V"), At("CalVal10V"), kUnsignedWord, v);
}
int32_t Sensor::SelfHeatAdjDisabled() {
    return ReadEEByte(At("SelfHeatAdjDisabled"));
}
void Sensor::SetSelfHeatAdjDisabled(int32_t v) {
    WriteField(QStringLiteral("SelfHeatAdjDisabled"), At("SelfHeatAdjDisabled"), kUnsignedByte, v);
}
int32_t Sensor::LockOutLp() {
    return ReadEEWord(At("LockOutLp"));
}
void Sensor::SetLockOutLp(int32_t v) {
    WriteField(QStringLiteral("LockOutLp"), At("LockOutLp"), kUnsignedWord, v);
}

// Thresh1 to Thresh4 and their times follow the Sp set: bytes for the thresholds and words for the
// times, from index 2.
int32_t Sensor::Thresh1() {
    return ReadEEByte(At("Thresh1"));
}
void Sensor::SetThresh1(int32_t v) {
    WriteField(QStringLiteral("Thresh1"), At("Thresh1"), kUnsignedByte, v);
}
int32_t Sensor::Thresh2() {
    return ReadEEByte(At("Thresh2"));
}
void Sensor::SetThresh2(int32_t v) {
    WriteField(QStringLiteral("Thresh2"), At("Thresh2"), kUnsignedByte, v);
}
int32_t Sensor::Thresh3() {
    return ReadEEByte(At("Thresh3"));
}
void Sensor::SetThresh3(int32_t v) {
    WriteField(QStringLiteral("Thresh3"), At("Thresh3"), kUnsignedByte, v);
}
int32_t Sensor::Thresh4() {
    return ReadEEByte(At("Thresh4"));
}
void Sensor::SetThresh4(int32_t v) {
    WriteField(QStringLiteral("Thresh4"), At("Thresh4"), kUnsignedByte, v);
}
int32_t Sensor::Thresh2Time() {
    return ReadEEWord(At("Thresh2Time"));
}
void Sensor::SetThresh2Time(int32_t v) {
    WriteField(QStringLiteral("Thresh2Time"), At("Thresh2Time"), kUnsignedWord, v);
}
int32_t Sensor::Thresh3Time() {
    return ReadEEWord(At("Thresh3Time"));
}
void Sensor::SetThresh3Time(int32_t v) {
    WriteField(QStringLiteral("Thresh3Time"), At("Thresh3Time"), kUnsignedWord, v);
}
int32_t Sensor::Thresh4Time() {
    return ReadEEWord(At("Thresh4Time"));
}
void Sensor::SetThresh4Time(int32_t v) {
    WriteField(QStringLiteral("Thresh4Time"), At("Thresh4Time"), kUnsignedWord, v);
}

// Reads the fixed-width field one byte per character, taking each byte as a character code. Only
// trailing spaces are dropped, so " AB  " gives " AB".
QString Sensor::UserDescription() {
    QString text;
    for (int i = 0; i < kUserDescriptionLength; ++i)
        text += QChar(static_cast<char16_t>(ReadEEByte(kUserDescriptionAddress + i)));
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.left(end);
}

void Sensor::SetUserDescription(const QString& text) {
    // Truncated to the field width, then padded with spaces to exactly that width. With a width of
    // 4, "ABCDEF" goes out as "ABCD" and "AB" as "AB  ", which UserDescription returns as "AB".
    const QString sent = text.left(kUserDescriptionLength).leftJustified(kUserDescriptionLength);
    // The sensor keeps one 8-bit code per character; anything wider would arrive as another
    // character, so the whole text is refused before its first byte goes out.
    for (const QChar c : sent)
        RequireInRange(QStringLiteral("UserDescription character codes"), c.unicode(),
                       kUnsignedByte, QStringLiteral("Sensor.SetUserDescription"));
    // The cached copy is the caller's text as given, not the padded one, stored after the check
    // and before any byte is written.
    m_userDescription = text;
    for (int i = 0; i < kUserDescriptionLength; ++i)
        WriteEEByte(kUserDescriptionAddress + i, sent.at(i).unicode());
}

int32_t Sensor::Range1() {
    return ReadEEWord(At("Range1"));
}
void Sensor::SetRange1(int32_t v) {
    WriteField(QStringLiteral("Range1"), At("Range1"), kUnsignedWord, v);
}
int32_t Sensor::Range2() {
    return ReadEEWord(At("Range2"));
}
void Sensor::SetRange2(int32_t v) {
    WriteField(QStringLiteral("Range2"), At("Range2"), kUnsignedWord, v);
}
int32_t Sensor::mV_or_uA1() {
    return ReadEEWord(At("mV_or_uA1"));
}
void Sensor::SetmV_or_uA1(int32_t v) {
    WriteField(QStringLiteral("mV_or_uA1"), At("mV_or_uA1"), kUnsignedWord, v);
}
int32_t Sensor::mV_or_uA2() {
    return ReadEEWord(At("mV_or_uA2"));
}
void Sensor::SetmV_or_uA2(int32_t v) {
    WriteField(QStringLiteral("mV_or_uA2"), At("mV_or_uA2"), kUnsignedWord, v);
}
int32_t Sensor::CloseSetpointDist() {
    return ReadEEWord(At("CloseSetpointDist"));
}
void Sensor::SetCloseSetpointDist(int32_t v) {
    WriteField(QStringLiteral("CloseSetpointDist"), At("CloseSetpointDist"), kUnsignedWord, v);
}
int32_t Sensor::FarSetpointDist() {
    return ReadEEWord(At("FarSetpointDist"));
}
void Sensor::SetFarSetpointDist(int32_t v) {
    WriteField(QStringLiteral("FarSetpointDist"), At("FarSetpointDist"), kUnsignedWord, v);
}
// Boolean fields are read through ReadEEFlag and written as 1 or 0.
bool Sensor::SwitchMode() {
    return ReadEEFlag(At("SwitchMode"));
}
void Sensor::SetSwitchMode(bool on) {
    WriteEEByte(At("SwitchMode"), on ? 1 : 0);
}
int32_t Sensor::LostEchomV_or_uA() {
    return ReadEEWord(At("LostEchomV_or_uA"));
}
void Sensor::SetLostEchomV_or_uA(int32_t v) {
    WriteField(QStringLiteral("LostEchomV_or_uA"), At("LostEchomV_or_uA"), kUnsignedWord, v);
}

// Unpacks the DigOuts byte into five cached flags: bit 0 no-echo, bit 1 far, bit 2 mid, bit 3
// no-change, bit 4 close. Higher bits are ignored, so 0x15 sets no-echo, mid and close.
void Sensor::StoreDigOuts(int32_t byte) {
    m_noEchoDigOut = (byte & 0x01) != 0;
    m_farDigOut = (byte & 0x02) != 0;
    m_midDigOut = (byte & 0x04) != 0;
    m_noChange = (byte & 0x08) != 0;
    m_closeDigOut = (byte & 0x10) != 0;
}

// The sensor is read only while the cache is not marked loaded. Repeated getters therefore cost
// one read until the next SetDigOuts.
void Sensor::LoadDigOuts() {
    if (m_digOutsLoaded)
        return;
    StoreDigOuts(ReadEEByte(kDigOutsAddress));
    m_digOutsLoaded = true;
}

void Sensor::SetDigOuts(int32_t mask) {
    WriteField(QStringLiteral("DigOuts"), At("DigOuts"), kUnsignedByte, mask);
    StoreDigOuts(mask);
    // The sensor does not confirm writes: the next getter asks it what it really holds.
    m_digOutsLoaded = false;
}

// outputs[i] becomes bit i, in the order StoreDigOuts decodes: {true, false, true, false, true}
// gives 1 + 4 + 16 = 21.
void Sensor::SetDigOuts(const std::array<bool, 5>& outputs) {
    int32_t mask = 0;
    for (int i = 0; i < 5; ++i)
        if (outputs[static_cast<size_t>(i)])
            mask |= 1 << i;
    SetDigOuts(mask);
}

// All five getters share LoadDigOuts. The first of them after a set reads the sensor and the rest
// use the cache.
bool Sensor::CloseDigOut() {
    LoadDigOuts();
    return m_closeDigOut;
}

bool Sensor::FarDigOut() {
    LoadDigOuts();
    return m_farDigOut;
}

bool Sensor::NoEchoDigOut() {
    LoadDigOuts();
    return m_noEchoDigOut;
}

bool Sensor::MidDigOut() {
    LoadDigOuts();
    return m_midDigOut;
}

bool Sensor::NoChange() {
    LoadDigOuts();
    return m_noChange;
}

int32_t Sensor::Hysteresis() {
    return ReadEEByte(At("Hysteresis"));
}
void Sensor::SetHysteresis(int32_t v) {
    WriteField(QStringLiteral("Hysteresis"), At("Hysteresis"), kUnsignedByte, v);
}
// Only the low four bits are the length, so a raw 0x35 reads as 5. The setter writes the whole
// byte.
int32_t Sensor::AverageLen() {
    return ReadEEByte(At("AverageLen")) & 0x0F;
}
void Sensor::SetAverageLen(int32_t v) {
    WriteField(QStringLiteral("AverageLen"), At("AverageLen"), kUnsignedByte, v);
}
bool Sensor::BoxcarAvg() {
    return ReadEEFlag(At("BoxcarAvg"));
}
void Sensor::SetBoxcarAvg(bool on) {
    WriteEEByte(At("BoxcarAvg"), on ? 1 : 0);
}
int32_t Sensor::NoEchoTimeout() {
    return ReadEEByte(At("NoEchoTimeout"));
}
void Sensor::SetNoEchoTimeout(int32_t v) {
    WriteField(QStringLiteral("NoEchoTimeout"), At("NoEchoTimeout"), kUnsignedByte, v);
}
bool Sensor::SoftwareTriggerMode() {
    return ReadEEFlag(At("SoftwareTriggerMode"));
}
void Sensor::SetSoftwareTriggerMode(bool on) {
    WriteEEByte(At("SoftwareTriggerMode"), on ? 1 : 0);
}
bool Sensor::ManualTemperatureCompensation() {
    return ReadEEFlag(At("ManualTemperatureCompensation"));
}
void Sensor::SetManualTemperatureCompensation(bool on) {
    WriteEEByte(At("ManualTemperatureCompensation"), on ? 1 : 0);
}
int32_t Sensor::ManualTemperature() {
    return ReadEEByte(At("ManualTemperature"));
}
void Sensor::SetManualTemperature(int32_t v) {
    WriteField(QStringLiteral("ManualTemperature"), At("ManualTemperature"), kUnsignedByte, v);
}
int32_t Sensor::UserSpecMaxRange() {
    return ReadEEWord(At("UserSpecMaxRange"));
}
void Sensor::SetUserSpecMaxRange(int32_t v) {
    WriteField(QStringLiteral("UserSpecMaxRange"), At("UserSpecMaxRange"), kUnsignedWord, v);
}
// The ping interval takes four bytes, read and written like the serial number.
int32_t Sensor::PingInterval() {
    return ReadEE4Bytes(At("PingInterval"));
}
void Sensor::SetPingInterval(int32_t v) {
    WriteField(QStringLiteral("PingInterval"), At("PingInterval"), kFourBytes, v);
}
int32_t Sensor::Errors() {
    return ReadEEByte(At("Errors"));
}
void Sensor::SetErrors(int32_t v) {
    WriteField(QStringLiteral("Errors"), At("Errors"), kUnsignedByte, v);
}
// These two were added later with "1 = on" and other values reserved, so only 1 counts.
bool Sensor::EnhancedCloseTargetCheck() {
    return ReadEEByte(At("EnhancedCloseTargetCheck")) == 1;
}
void Sensor::SetEnhancedCloseTargetCheck(bool on) {
    WriteEEByte(At("EnhancedCloseTargetCheck"), on ? 1 : 0);
}
bool Sensor::AbsoluteTargetStrength() {
    return ReadEEByte(At("AbsoluteTargetStrength")) == 1;
}
void Sensor::SetAbsoluteTargetStrength(bool on) {
    WriteEEByte(At("AbsoluteTargetStrength"), on ? 1 : 0);
}
int32_t Sensor::LockoutEnableTemperature() {
    return ReadEEByte(At("LockoutEnableTemperature"));
}
void Sensor::SetLockoutEnableTemperature(int32_t v) {
    WriteField(QStringLiteral("LockoutEnableTemperature"), At("LockoutEnableTemperature"),
               kUnsignedByte, v);
}
int32_t Sensor::AlternateCrossovers() {
    return ReadEEByte(At("AlternateCrossovers"));
}
void Sensor::SetAlternateCrossovers(int32_t v) {
    WriteField(QStringLiteral("AlternateCrossovers"), At("AlternateCrossovers"), kUnsignedByte, v);
}
int32_t Sensor::GainSwitchUsecSp() {
    return ReadEEWord(At("GainSwitchUsecSp"));
}
void Sensor::SetGainSwitchUsecSp(int32_t v) {
    WriteField(QStringLiteral("GainSwitchUsecSp"), At("GainSwitchUsecSp"), kUnsignedWord, v);
}
int32_t Sensor::LedOperation() {
    return ReadEEByte(At("LedOperation"));
}
void Sensor::SetLedOperation(int32_t v) {
    WriteField(QStringLiteral("LedOperation"), At("LedOperation"), kUnsignedByte, v);
}

// Only bit 0 is returned, so a raw 3 reads as 1.
int32_t Sensor::Xmit10V() {
    return ReadEEByte(At("Xmit10V")) & 1;
}

// Waits kXmitSettleMs after every write. It waits kXmitPowerDownExtraMs more when the last value
// written through this setter was 1 and the new one is 0, for 150 ms in all. m_lastXmit10V records
// only values set here, not values read.
void Sensor::SetXmit10V(int32_t v) {
    WriteField(QStringLiteral("Xmit10V"), At("Xmit10V"), kUnsignedByte, v);
    WaitMs(kXmitSettleMs, false);
    if (v == 0 && m_lastXmit10V == 1)
        WaitMs(kXmitPowerDownExtraMs, false);
    m_lastXmit10V = v;
}

int32_t Sensor::MasterSlave() {
    return ReadEEByte(At("MasterSlave"));
}
void Sensor::SetMasterSlave(int32_t v) {
    WriteField(QStringLiteral("MasterSlave"), At("MasterSlave"), kUnsignedByte, v);
}
int32_t Sensor::GainSwitchUsecLp() {
    return ReadEEWord(At("GainSwitchUsecLp"));
}
void Sensor::SetGainSwitchUsecLp(int32_t v) {
    WriteField(QStringLiteral("GainSwitchUsecLp"), At("GainSwitchUsecLp"), kUnsignedWord, v);
}

// The start and end times and the part number have getters only in this file.
int32_t Sensor::SpStartTime() {
    return ReadEEWord(At("SpStartTime"));
}
int32_t Sensor::SpEndTime() {
    return ReadEEWord(At("SpEndTime"));
}
int32_t Sensor::LpStartTime() {
    return ReadEEWord(At("LpStartTime"));
}
int32_t Sensor::LpEndTime() {
    return ReadEEWord(At("LpEndTime"));
}
int32_t Sensor::PartNumber() {
    return ReadEE4Bytes(At("PartNumber"));
}

// Reads eight consecutive bytes from the self-heating address, each sign-extended, so a raw 253
// reads as -3.
std::array<int32_t, 8> Sensor::SelfHeatingCorrections() {
    std::array<int32_t, 8> values{};
    for (int i = 0; i < 8; ++i)
        values[static_cast<size_t>(i)] = SignedByte(ReadEEByte(kSelfHeatingAddress + i));
    return values;
}

// Each value must fit the signed-byte encoding. The check's label names the index, for example
// SelfHeatingCorrections(5), so a refusal points at the offending entry.
void Sensor::SetSelfHeatingCorrections(const std::array<int32_t, 8>& corrections) {
    // All eight are checked first: a set refused half-way would leave the sensor mixed.
    for (size_t i = 0; i < corrections.size(); ++i)
        RequireInRange(QStringLiteral("SelfHeatingCorrections(%1)").arg(i), corrections[i],
                       kSignedByte, QStringLiteral("Sensor.SetSelfHeatingCorrections"));
    // Two's complement in the byte, so a negative correction reads back as itself.
    for (int i = 0; i < 8; ++i)
        WriteEEByte(kSelfHeatingAddress + i, corrections[static_cast<size_t>(i)] & 0xFF);
}
