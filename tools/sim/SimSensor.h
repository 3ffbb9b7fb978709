#pragma once

// One simulated sensor as the bus sees it: its EEPROM, its target and air, the firmware's answer
// to each command code, and the restart, silence and calibration states those commands cause.

#include "EchoModel.h"
#include "Faults.h"
#include "Models.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <chrono>
#include <cstdint>
#include <random>

namespace kestasim {

using SimClock = std::chrono::steady_clock;

enum class SensorKind { Normal, Bootloader, Foreign };

// The firmware transfer the simulated bootloader understands. It is the simulator's own: real
// sensors are programmed in their maker's protocol, which this does not imitate. Command frames
// as usual (0xAA, ID tag, code, low, high, checksum); every answer is a six-byte response.
namespace flash {
constexpr int kEnter = 150;  // low 90, high 165 (the key): restart into the bootloader
constexpr int kBegin = 151;  // low/high: number of data frames to come, 1..kMaxFrames
constexpr int kData = 152;   // low: one image byte; high: running sum of the image so far
constexpr int kFinish = 153; // low: the new firmware version; high: running sum of the image
constexpr int kRefused = 21; // answer byte 2 of a refusal; byte 3 the code, byte 4 the reason
constexpr int kKeyLow = 90, kKeyHigh = 165, kMaxFrames = 4096;
enum Reason { kNotBegun = 1, kBadSum = 2, kBadCount = 3, kBadKey = 4, kBadVersion = 5 };
} // namespace flash

// The air temperatures the simulator takes, degrees C (scenario files and the control language).
inline constexpr double kMinAirC = -60.0;
inline constexpr double kMaxAirC = 150.0;
// The largest gain error, either way, that scenarios and the control language set (fraction).
inline constexpr double kMaxGainError = 0.1;

// The firmware's temperature count and degrees C (the low-voltage models count on another scale).
double CountToCelsius(int count, bool lowVoltage);
int CelsiusToCount(double c, bool lowVoltage);

struct Measurement {
    int range = 0;       // 1/128 inch
    int temperature = 0; // A/D count
    int level = 0;       // strength level 0..4
    bool detected = false;
    bool switchOn = false;
    bool error = false;
};

struct Reaction {
    bool answer = false;
    std::array<uint8_t, 6> frame{}; // ID tag, four payload bytes, checksum
    QByteArray bulk;                // waveform bytes, unframed
    double bulkDelayMs = 0;         // the ping and capture before the transfer starts
};

class SimSensor {
public:
    SimSensor(int idTag, SensorKind kind, int code, int firmware);

    // Identity; idTag is what it answers to now, EEPROM 40 what it takes at its next restart.
    int idTag = 1;
    SensorKind kind = SensorKind::Normal;
    int code = 102;
    int firmware = 72;
    Eeprom eeprom{};

    // Surroundings.
    bool targetPresent = true;
    double distanceIn = 48.0;
    int strengthPct = 75;
    double airC = 20.0;
    int rangeNoise = 0; // jitter of the range reading, +- counts

    FaultSet faults;
    // How far the analog stage's full scale is off nominal, as a fraction (0.012: 1.2 % high),
    // so an output calibration has something to correct. Derived from the ID tag by default.
    double gainError = 0.0;

    // Runtime state.
    SimClock::time_point deafUntil{};   // restarting
    SimClock::time_point ignoreUntil{}; // told to ignore the bus (110)
    SimClock::time_point busyUntil{};   // handing over a waveform
    bool calibrationMode = false;
    bool maintenance = false;

    ModelInfo Model() const { return LookUpModel(code); }
    bool Hears(SimClock::time_point t) const;

    // Obeys one well-formed frame addressed to it (broadcast: obey, never answer).
    Reaction Handle(int command, int low, int high, bool broadcast, SimClock::time_point done,
                    std::mt19937& rng);
    void Restart(SimClock::time_point now);

    Measurement Measure(std::mt19937& rng); // a fresh ping on the current target
    int TemperatureCount() const;
    double AnalogOutput() const; // mV or uA as the output stands now (last measurement)
    double OutputVolts() const;  // the same as an instrument across its 500 ohm shunt sees it
    QString Describe() const;    // one line for "list"
    QString Status() const;      // a few lines for "show"

    // The gain error a unit with this ID tag leaves the factory with: within +-3 %.
    static double DefaultGainError(int idTag);

private:
    static Reaction Answer(int id, int b2, int b3, int b4, int b5);
    // The window a ping is sampled over: from firmware 60 on the EEPROM's capture start and end
    // of that ping (Timer1 ticks), when they make a window; else the model's default.
    WaveformWindow CaptureWindow(bool shortPing) const;
    // The echo of one ping at the current target, as the receiver sees it.
    EchoSetup EchoFor(bool shortPing, bool highGain) const;
    // The long ping's echo where it peaks and the threshold in force then, volts on the
    // receiver's own scale; both 0 without an echo.
    struct EchoJudgement {
        double peakUs = 0, echoVolts = 0, thresholdVolts = 0;
        bool Clears() const { return echoVolts > thresholdVolts; }
    };
    EchoJudgement JudgeEcho() const;
    // A write the "stuck" fault keeps from reaching the byte.
    bool WriteIsStuck(int address, std::mt19937& rng) const;
    double MaxRangeIn() const;
    double MinRangeIn() const;
    bool SwitchOutput(bool detected, int range);
    // The bootloader's side of the firmware transfer (flash:: codes).
    Reaction Flash(int command, int low, int high, SimClock::time_point done);
    Reaction Refuse(int command, int reason);
    void Install(int version, SimClock::time_point done);

    struct Transfer {
        bool open = false;
        int expected = 0, received = 0, sum = 0, last = 0;
    };
    Transfer m_transfer;
    bool m_keepsSettings = false; // went into its bootloader from firmware: the EEPROM stays

    Measurement m_last;
    bool m_preamble = false; // 105 (12, 234) seen; the next frame may rewrite the ID tag
    int m_zone = -1;         // switch zone of the last measurement: 0 close, 1 mid, 2 far, 3 none
    bool m_switch = false;
};

} // namespace kestasim
