#pragma once

// What the simulator knows about the sensor family: the model codes a unit reports, what follows
// from them (transducer frequency, output type, supply), and the factory EEPROM image of a new
// sensor of a given part number. Kept apart from the program's own tables on purpose.

#include <array>
#include <cstdint>

namespace kestasim {

struct ModelInfo {
    int code = 0;
    const char* name = "";      // maker model name, e.g. "X-510/150"; empty outside the family
    int freq = 0;               // transducer frequency class, kHz: 95, 150 or 210
    bool currentOutput = false; // analog output in microamps (else millivolts)
    bool lowVoltage = false;
    bool dualTransducer = false;
    bool known = false; // false for codes outside the family (foreign devices)
};

ModelInfo LookUpModel(int code);

// Samples in one waveform transfer and the time window they cover, by frequency.
struct WaveformWindow {
    int samples = 0;
    double startUs = 0;
    double endUs = 0;
    double ticksPerUs = 0; // Timer1 ticks per microsecond
};
WaveformWindow WindowFor(int freq, bool lowVoltage);

// The full-scale value (EEPROM CalVal10V) at which the analog stage drives exactly 10 V or 20 mA,
// and the value a unit leaves the factory with: it depends on the firmware generation and, from
// firmware 60 on, on the output type and the transducer count.
int NominalCalVal(const ModelInfo& model, int firmware);

// A part number the family ships for this model code (newer or older firmware generation).
uint32_t DefaultPartNumber(int code, int firmware);

using Eeprom = std::array<uint8_t, 256>;

struct FactoryIdentity {
    int code = 102;
    int firmware = 72;
    bool plus = true;
    uint32_t partNumber = 0; // 0: the model's default part number (EEPROM 200)
    uint32_t serial = 1000;
    int idTag = 1;
};

// A factory-fresh image: the part number's defaults row plus sensible detection settings, and
// the "Normal" sensitivity preset of the model, firmware and Plus marker where one exists.
// False when the part number has no defaults row (the image is still filled with the rest).
bool FactoryEeprom(const FactoryIdentity& who, Eeprom* out);

// Little-endian helpers over the image.
inline int Word(const Eeprom& e, int a) {
    return e[a] | (e[(a + 1) & 255] << 8);
}
inline void PutWord(Eeprom& e, int a, int v) {
    e[a] = uint8_t(v & 255);
    e[(a + 1) & 255] = uint8_t((v >> 8) & 255);
}
inline uint32_t Long(const Eeprom& e, int a) {
    return uint32_t(e[a]) | uint32_t(e[(a + 1) & 255]) << 8 | uint32_t(e[(a + 2) & 255]) << 16 |
           uint32_t(e[(a + 3) & 255]) << 24;
}
inline void PutLong(Eeprom& e, int a, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        e[(a + i) & 255] = uint8_t((v >> (8 * i)) & 255);
}

// EEPROM addresses the simulated firmware acts on.
namespace ee {
constexpr int kSerial = 1, kRangeCal = 5, kTempCal = 7, kLockoutSp = 8, kSpThresh = 11;
constexpr int kSpThreshTime = 15, kEnableErrors = 21, kCalVal = 22, kLockOutLp = 28;
// The factory bench's raw scope capture: 1..kMostStopAfterBlocks here makes the next waveform
// transfer stop after that many 80-byte blocks; the firmware then clears it (one shot).
constexpr int kStopAfterBlock = 26, kMostStopAfterBlocks = 40;
constexpr int kThresh = 30, kThreshTime = 34, kIdTag = 40, kDescription = 41;
constexpr int kRange1 = 73, kRange2 = 75, kOut1 = 77, kOut2 = 79, kCloseSp = 81, kFarSp = 83;
constexpr int kSwitchMode = 85, kLostEcho = 86, kDigOuts = 88, kHysteresis = 90;
constexpr int kAverageLen = 91, kBoxcar = 92, kNoEchoTimeout = 93, kSoftwareTrigger = 94;
constexpr int kManualComp = 95, kManualTemp = 96, kUserMaxRange = 98, kPingInterval = 100;
constexpr int kErrors = 104, kCloseTargetCheck = 105, kAbsStrength = 106, kLockoutTemp = 107;
constexpr int kAltCrossovers = 108, kGainSwitchSp = 117, kLed = 120, kXmit10V = 121;
constexpr int kMasterSlave = 122, kGainSwitchLp = 125, kSpStart = 130, kSpEnd = 132;
constexpr int kLpStart = 134, kLpEnd = 136, kPartNumber = 200, kSelfHeat = 204, kPlus = 239;
constexpr int kManufacturingNumber = 110;
} // namespace ee

} // namespace kestasim
