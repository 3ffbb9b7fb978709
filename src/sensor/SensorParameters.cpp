// The typed EEPROM parameters: one get and one set per location, encoded as the firmware
// stores them.

#include "base/Wait.h"
#include "sensor/EepromField.h"
#include "sensor/Sensor.h"

using namespace EepromFields;

namespace {
constexpr int32_t kDigOutsAddress = 88;
constexpr int32_t kXmit10VAddress = 121;
constexpr int32_t kUserDescriptionAddress = 41;
constexpr int kUserDescriptionLength = 32;
constexpr int32_t kSelfHeatingAddress = 204;

// The transmitter settles after a power change before the sensor is asked anything else.
constexpr int kXmitSettleMs = 50;
constexpr int kXmitPowerDownExtraMs = 100;

int32_t SignedWord(int32_t w) {
    return w > 32767 ? w - 65536 : w;
}
int32_t SignedByte(int32_t b) {
    return b > 127 ? b - 256 : b;
}
} // namespace

int32_t Sensor::SerNum() {
    return ReadEE4Bytes(1);
}
void Sensor::SetSerNum(int32_t v) {
    WriteField(QStringLiteral("SerNum"), 1, kFourBytes, v);
}

int32_t Sensor::RangeCal() {
    return SignedWord(ReadEEWord(5));
}
void Sensor::SetRangeCal(int32_t v) {
    WriteField(QStringLiteral("RangeCal"), 5, kSignedWord, v);
}

int32_t Sensor::TemperatureCal() {
    return SignedByte(ReadEEByte(7));
}
void Sensor::SetTemperatureCal(int32_t v) {
    WriteField(QStringLiteral("TemperatureCal"), 7, kSignedByte, v);
}

int32_t Sensor::LockoutSpTemp1() {
    return ReadEEByte(8);
}
void Sensor::SetLockoutSpTemp1(int32_t v) {
    WriteField(QStringLiteral("LockoutSpTemp1"), 8, kUnsignedByte, v);
}
int32_t Sensor::LockoutSpTemp2() {
    return ReadEEByte(9);
}
void Sensor::SetLockoutSpTemp2(int32_t v) {
    WriteField(QStringLiteral("LockoutSpTemp2"), 9, kUnsignedByte, v);
}
int32_t Sensor::LockoutSpTemp3() {
    return ReadEEByte(10);
}
void Sensor::SetLockoutSpTemp3(int32_t v) {
    WriteField(QStringLiteral("LockoutSpTemp3"), 10, kUnsignedByte, v);
}

int32_t Sensor::ExtraCaptureEnableTime1() {
    return ReadEEByte(8);
}
void Sensor::SetExtraCaptureEnableTime1(int32_t v) {
    WriteField(QStringLiteral("ExtraCaptureEnableTime1"), 8, kUnsignedByte, v);
}
int32_t Sensor::ExtraCaptureEnableTime2() {
    return ReadEEByte(9);
}
void Sensor::SetExtraCaptureEnableTime2(int32_t v) {
    WriteField(QStringLiteral("ExtraCaptureEnableTime2"), 9, kUnsignedByte, v);
}
int32_t Sensor::ExtraCaptureEnableTime3() {
    return ReadEEByte(10);
}
void Sensor::SetExtraCaptureEnableTime3(int32_t v) {
    WriteField(QStringLiteral("ExtraCaptureEnableTime3"), 10, kUnsignedByte, v);
}

int32_t Sensor::SpThresh1() {
    return ReadEEByte(11);
}
void Sensor::SetSpThresh1(int32_t v) {
    WriteField(QStringLiteral("SpThresh1"), 11, kUnsignedByte, v);
}
int32_t Sensor::SpThresh2() {
    return ReadEEByte(12);
}
void Sensor::SetSpThresh2(int32_t v) {
    WriteField(QStringLiteral("SpThresh2"), 12, kUnsignedByte, v);
}
int32_t Sensor::SpThresh3() {
    return ReadEEByte(13);
}
void Sensor::SetSpThresh3(int32_t v) {
    WriteField(QStringLiteral("SpThresh3"), 13, kUnsignedByte, v);
}
int32_t Sensor::SpThresh4() {
    return ReadEEByte(14);
}
void Sensor::SetSpThresh4(int32_t v) {
    WriteField(QStringLiteral("SpThresh4"), 14, kUnsignedByte, v);
}

int32_t Sensor::SpThresh2Time() {
    return ReadEEWord(15);
}
void Sensor::SetSpThresh2Time(int32_t v) {
    WriteField(QStringLiteral("SpThresh2Time"), 15, kUnsignedWord, v);
}
int32_t Sensor::SpThresh3Time() {
    return ReadEEWord(17);
}
void Sensor::SetSpThresh3Time(int32_t v) {
    WriteField(QStringLiteral("SpThresh3Time"), 17, kUnsignedWord, v);
}
int32_t Sensor::SpThresh4Time() {
    return ReadEEWord(19);
}
void Sensor::SetSpThresh4Time(int32_t v) {
    WriteField(QStringLiteral("SpThresh4Time"), 19, kUnsignedWord, v);
}

int32_t Sensor::EnableErrors() {
    return ReadEEByte(21);
}
void Sensor::SetEnableErrors(int32_t v) {
    WriteField(QStringLiteral("EnableErrors"), 21, kUnsignedByte, v);
}
int32_t Sensor::CalVal10V() {
    return ReadEEWord(22);
}
void Sensor::SetCalVal10V(int32_t v) {
    WriteField(QStringLiteral("CalVal10V"), 22, kUnsignedWord, v);
}
int32_t Sensor::SelfHeatAdjDisabled() {
    return ReadEEByte(24);
}
void Sensor::SetSelfHeatAdjDisabled(int32_t v) {
    WriteField(QStringLiteral("SelfHeatAdjDisabled"), 24, kUnsignedByte, v);
}
int32_t Sensor::LockOutLp() {
    return ReadEEWord(28);
}
void Sensor::SetLockOutLp(int32_t v) {
    WriteField(QStringLiteral("LockOutLp"), 28, kUnsignedWord, v);
}

int32_t Sensor::Thresh1() {
    return ReadEEByte(30);
}
void Sensor::SetThresh1(int32_t v) {
    WriteField(QStringLiteral("Thresh1"), 30, kUnsignedByte, v);
}
int32_t Sensor::Thresh2() {
    return ReadEEByte(31);
}
void Sensor::SetThresh2(int32_t v) {
    WriteField(QStringLiteral("Thresh2"), 31, kUnsignedByte, v);
}
int32_t Sensor::Thresh3() {
    return ReadEEByte(32);
}
void Sensor::SetThresh3(int32_t v) {
    WriteField(QStringLiteral("Thresh3"), 32, kUnsignedByte, v);
}
int32_t Sensor::Thresh4() {
    return ReadEEByte(33);
}
void Sensor::SetThresh4(int32_t v) {
    WriteField(QStringLiteral("Thresh4"), 33, kUnsignedByte, v);
}
int32_t Sensor::Thresh2Time() {
    return ReadEEWord(34);
}
void Sensor::SetThresh2Time(int32_t v) {
    WriteField(QStringLiteral("Thresh2Time"), 34, kUnsignedWord, v);
}
int32_t Sensor::Thresh3Time() {
    return ReadEEWord(36);
}
void Sensor::SetThresh3Time(int32_t v) {
    WriteField(QStringLiteral("Thresh3Time"), 36, kUnsignedWord, v);
}
int32_t Sensor::Thresh4Time() {
    return ReadEEWord(38);
}
void Sensor::SetThresh4Time(int32_t v) {
    WriteField(QStringLiteral("Thresh4Time"), 38, kUnsignedWord, v);
}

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
    const QString sent = text.left(kUserDescriptionLength).leftJustified(kUserDescriptionLength);
    // The sensor keeps one 8-bit code per character; anything wider would arrive as another
    // character, so the whole text is refused before its first byte goes out.
    for (const QChar c : sent)
        RequireInRange(QStringLiteral("UserDescription character codes"), c.unicode(),
                       kUnsignedByte, QStringLiteral("Sensor.SetUserDescription"));
    m_userDescription = text;
    for (int i = 0; i < kUserDescriptionLength; ++i)
        WriteEEByte(kUserDescriptionAddress + i, sent.at(i).unicode());
}

int32_t Sensor::Range1() {
    return ReadEEWord(73);
}
void Sensor::SetRange1(int32_t v) {
    WriteField(QStringLiteral("Range1"), 73, kUnsignedWord, v);
}
int32_t Sensor::Range2() {
    return ReadEEWord(75);
}
void Sensor::SetRange2(int32_t v) {
    WriteField(QStringLiteral("Range2"), 75, kUnsignedWord, v);
}
int32_t Sensor::mV_or_uA1() {
    return ReadEEWord(77);
}
void Sensor::SetmV_or_uA1(int32_t v) {
    WriteField(QStringLiteral("mV_or_uA1"), 77, kUnsignedWord, v);
}
int32_t Sensor::mV_or_uA2() {
    return ReadEEWord(79);
}
void Sensor::SetmV_or_uA2(int32_t v) {
    WriteField(QStringLiteral("mV_or_uA2"), 79, kUnsignedWord, v);
}
int32_t Sensor::CloseSetpointDist() {
    return ReadEEWord(81);
}
void Sensor::SetCloseSetpointDist(int32_t v) {
    WriteField(QStringLiteral("CloseSetpointDist"), 81, kUnsignedWord, v);
}
int32_t Sensor::FarSetpointDist() {
    return ReadEEWord(83);
}
void Sensor::SetFarSetpointDist(int32_t v) {
    WriteField(QStringLiteral("FarSetpointDist"), 83, kUnsignedWord, v);
}
bool Sensor::SwitchMode() {
    return ReadEEFlag(85);
}
void Sensor::SetSwitchMode(bool on) {
    WriteEEByte(85, on ? 1 : 0);
}
int32_t Sensor::LostEchomV_or_uA() {
    return ReadEEWord(86);
}
void Sensor::SetLostEchomV_or_uA(int32_t v) {
    WriteField(QStringLiteral("LostEchomV_or_uA"), 86, kUnsignedWord, v);
}

void Sensor::StoreDigOuts(int32_t byte) {
    m_noEchoDigOut = (byte & 0x01) != 0;
    m_farDigOut = (byte & 0x02) != 0;
    m_midDigOut = (byte & 0x04) != 0;
    m_noChange = (byte & 0x08) != 0;
    m_closeDigOut = (byte & 0x10) != 0;
}

void Sensor::LoadDigOuts() {
    if (m_digOutsLoaded)
        return;
    StoreDigOuts(ReadEEByte(kDigOutsAddress));
    m_digOutsLoaded = true;
}

void Sensor::SetDigOuts(int32_t mask) {
    WriteField(QStringLiteral("DigOuts"), kDigOutsAddress, kUnsignedByte, mask);
    StoreDigOuts(mask);
    // The sensor does not confirm writes: the next getter asks it what it really holds.
    m_digOutsLoaded = false;
}

void Sensor::SetDigOuts(const std::array<bool, 5>& outputs) {
    int32_t mask = 0;
    for (int i = 0; i < 5; ++i)
        if (outputs[static_cast<size_t>(i)])
            mask |= 1 << i;
    SetDigOuts(mask);
}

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
    return ReadEEByte(90);
}
void Sensor::SetHysteresis(int32_t v) {
    WriteField(QStringLiteral("Hysteresis"), 90, kUnsignedByte, v);
}
int32_t Sensor::AverageLen() {
    return ReadEEByte(91) & 0x0F;
}
void Sensor::SetAverageLen(int32_t v) {
    WriteField(QStringLiteral("AverageLen"), 91, kUnsignedByte, v);
}
bool Sensor::BoxcarAvg() {
    return ReadEEFlag(92);
}
void Sensor::SetBoxcarAvg(bool on) {
    WriteEEByte(92, on ? 1 : 0);
}
int32_t Sensor::NoEchoTimeout() {
    return ReadEEByte(93);
}
void Sensor::SetNoEchoTimeout(int32_t v) {
    WriteField(QStringLiteral("NoEchoTimeout"), 93, kUnsignedByte, v);
}
bool Sensor::SoftwareTriggerMode() {
    return ReadEEFlag(94);
}
void Sensor::SetSoftwareTriggerMode(bool on) {
    WriteEEByte(94, on ? 1 : 0);
}
bool Sensor::ManualTemperatureCompensation() {
    return ReadEEFlag(95);
}
void Sensor::SetManualTemperatureCompensation(bool on) {
    WriteEEByte(95, on ? 1 : 0);
}
int32_t Sensor::ManualTemperature() {
    return ReadEEByte(96);
}
void Sensor::SetManualTemperature(int32_t v) {
    WriteField(QStringLiteral("ManualTemperature"), 96, kUnsignedByte, v);
}
int32_t Sensor::UserSpecMaxRange() {
    return ReadEEWord(98);
}
void Sensor::SetUserSpecMaxRange(int32_t v) {
    WriteField(QStringLiteral("UserSpecMaxRange"), 98, kUnsignedWord, v);
}
int32_t Sensor::PingInterval() {
    return ReadEE4Bytes(100);
}
void Sensor::SetPingInterval(int32_t v) {
    WriteField(QStringLiteral("PingInterval"), 100, kFourBytes, v);
}
int32_t Sensor::Errors() {
    return ReadEEByte(104);
}
void Sensor::SetErrors(int32_t v) {
    WriteField(QStringLiteral("Errors"), 104, kUnsignedByte, v);
}
// These two were added later with "1 = on" and other values reserved, so only 1 counts.
bool Sensor::EnhancedCloseTargetCheck() {
    return ReadEEByte(105) == 1;
}
void Sensor::SetEnhancedCloseTargetCheck(bool on) {
    WriteEEByte(105, on ? 1 : 0);
}
bool Sensor::AbsoluteTargetStrength() {
    return ReadEEByte(106) == 1;
}
void Sensor::SetAbsoluteTargetStrength(bool on) {
    WriteEEByte(106, on ? 1 : 0);
}
int32_t Sensor::LockoutEnableTemperature() {
    return ReadEEByte(107);
}
void Sensor::SetLockoutEnableTemperature(int32_t v) {
    WriteField(QStringLiteral("LockoutEnableTemperature"), 107, kUnsignedByte, v);
}
int32_t Sensor::AlternateCrossovers() {
    return ReadEEByte(108);
}
void Sensor::SetAlternateCrossovers(int32_t v) {
    WriteField(QStringLiteral("AlternateCrossovers"), 108, kUnsignedByte, v);
}
int32_t Sensor::GainSwitchUsecSp() {
    return ReadEEWord(117);
}
void Sensor::SetGainSwitchUsecSp(int32_t v) {
    WriteField(QStringLiteral("GainSwitchUsecSp"), 117, kUnsignedWord, v);
}
int32_t Sensor::LedOperation() {
    return ReadEEByte(120);
}
void Sensor::SetLedOperation(int32_t v) {
    WriteField(QStringLiteral("LedOperation"), 120, kUnsignedByte, v);
}

int32_t Sensor::Xmit10V() {
    return ReadEEByte(kXmit10VAddress) & 1;
}

void Sensor::SetXmit10V(int32_t v) {
    WriteField(QStringLiteral("Xmit10V"), kXmit10VAddress, kUnsignedByte, v);
    WaitMs(kXmitSettleMs, false);
    if (v == 0 && m_lastXmit10V == 1)
        WaitMs(kXmitPowerDownExtraMs, false);
    m_lastXmit10V = v;
}

int32_t Sensor::MasterSlave() {
    return ReadEEByte(122);
}
void Sensor::SetMasterSlave(int32_t v) {
    WriteField(QStringLiteral("MasterSlave"), 122, kUnsignedByte, v);
}
int32_t Sensor::GainSwitchUsecLp() {
    return ReadEEWord(125);
}
void Sensor::SetGainSwitchUsecLp(int32_t v) {
    WriteField(QStringLiteral("GainSwitchUsecLp"), 125, kUnsignedWord, v);
}

int32_t Sensor::SpStartTime() {
    return ReadEEWord(130);
}
int32_t Sensor::SpEndTime() {
    return ReadEEWord(132);
}
int32_t Sensor::LpStartTime() {
    return ReadEEWord(134);
}
int32_t Sensor::LpEndTime() {
    return ReadEEWord(136);
}
int32_t Sensor::PartNumber() {
    return ReadEE4Bytes(200);
}

std::array<int32_t, 8> Sensor::SelfHeatingCorrections() {
    std::array<int32_t, 8> values{};
    for (int i = 0; i < 8; ++i)
        values[static_cast<size_t>(i)] = SignedByte(ReadEEByte(kSelfHeatingAddress + i));
    return values;
}

void Sensor::SetSelfHeatingCorrections(const std::array<int32_t, 8>& corrections) {
    // All eight are checked first: a set refused half-way would leave the sensor mixed.
    for (size_t i = 0; i < corrections.size(); ++i)
        RequireInRange(QStringLiteral("SelfHeatingCorrections(%1)").arg(i), corrections[i],
                       kSignedByte, QStringLiteral("Sensor.SetSelfHeatingCorrections"));
    // Two's complement in the byte, so a negative correction reads back as itself.
    for (int i = 0; i < 8; ++i)
        WriteEEByte(kSelfHeatingAddress + i, corrections[static_cast<size_t>(i)] & 0xFF);
}
