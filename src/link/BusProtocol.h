#pragma once

#include <cstdint>

// The sensor bus's command codes and the few fixed values that go with them, named once. The
// frame layout itself is in FrameCodec; what each code means to a sensor is in the comments.
namespace BusProtocol {
// Command codes (frame byte 2).
inline constexpr uint8_t kPing = 1;            // measure once, no answer
inline constexpr uint8_t kWiringProbe = 2;     // sent to kWiringProbeTag: echoed on a single wire
inline constexpr uint8_t kStatus = 3;          // measure and answer status, range, temperature
inline constexpr uint8_t kPingSet = 4;         // software-trigger sensors measure once
inline constexpr uint8_t kDiagnosticEcho = 5;  // answers its data bytes back
inline constexpr uint8_t kWaveform = 100;      // sends the echo waveform in blocks
inline constexpr uint8_t kWriteEeprom = 103;   // low: address, high: value
inline constexpr uint8_t kReadEeprom = 104;    // answers the address's two bytes
inline constexpr uint8_t kIdTagPreamble = 105; // arms the next write of the ID tag byte
inline constexpr uint8_t kIgnoreBus = 110;     // stay silent for the given time
inline constexpr uint8_t kTimeOfFlight = 117;  // answers the raw time of flight
inline constexpr uint8_t kRestart = 119;
inline constexpr uint8_t kCalibrationMode = 121; // low 1: output at full scale
inline constexpr uint8_t kIdentify = 123;        // answers model code and firmware
inline constexpr uint8_t kMaintenance = 126;     // low kMaintenanceKey: maintenance mode on
inline constexpr uint8_t kEnterBootloader = 150; // low/high kBootloaderKey*: restart into it
inline constexpr uint8_t kFirmwareBegin = 151;   // low/high: number of data frames
inline constexpr uint8_t kFirmwareData = 152;    // low: image byte; high: running sum
inline constexpr uint8_t kFirmwareFinish = 153;  // low: new firmware version; high: running sum

// The ID tag every sensor listens to and none answers.
inline constexpr uint8_t kBroadcastIdTag = 0;
// The wiring probe goes to a tag no sensor has: on a single-wire (two-wire half-duplex) bus the
// converter echoes the frame back, on a four-wire bus nothing comes back.
inline constexpr uint8_t kWiringProbeTag = 254;

// The data bytes that unlock kIdTagPreamble, kMaintenance and kEnterBootloader.
inline constexpr uint8_t kIdTagPreambleLow = 12;
inline constexpr uint8_t kIdTagPreambleHigh = 234;
inline constexpr uint8_t kMaintenanceKey = 38;
inline constexpr uint8_t kBootloaderKeyLow = 90;
inline constexpr uint8_t kBootloaderKeyHigh = 165;

// A unit holding only its bootloader answers kStatus with these bytes 2..5.
inline constexpr uint8_t kBootloaderSignature[4] = {132, 252, 253, 254};

// A waveform travels in blocks of this many bytes.
inline constexpr int kWaveformBlockBytes = 80;
} // namespace BusProtocol
