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

// The air temperatures the simulator takes, degrees C (scenario files and the control language).
inline constexpr double kMinAirC = -60.0;
inline constexpr double kMaxAirC = 150.0;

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

    Measurement m_last;
    bool m_preamble = false; // 105 (12, 234) seen; the next frame may rewrite the ID tag
    int m_zone = -1;         // switch zone of the last measurement: 0 close, 1 mid, 2 far, 3 none
    bool m_switch = false;
};

} // namespace kestasim
