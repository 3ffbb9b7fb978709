#pragma once

#include <array>
#include <cstdint>

// The six-byte frames of the sensor bus, without any I/O.
namespace FrameCodec {
inline constexpr uint8_t kStartByte = 0xAA;
inline constexpr int kFrameSize = 6;

using Frame = std::array<uint8_t, kFrameSize>;

// A data value above 255 fills both data bytes (low, high) and the separate high byte is
// ignored; otherwise the data value is the low byte and dataHigh is sent unchanged.
Frame BuildCommand(uint8_t idTag, uint8_t command, int32_t data, uint8_t dataHigh);

// Sum of the first five bytes, modulo 256 (the start byte counts in a command frame).
uint8_t Checksum(const uint8_t* firstFive);

// A response's bytes 1..5 summed modulo 256 against byte 6.
bool ResponseChecksumOk(const std::array<int, kFrameSize>& response);

// Whether a response can be the answer to `request`. Identification (123) and EEPROM-read (104)
// answers repeat the command code in response byte 2, and an EEPROM-read answer the address's
// low byte in byte 3; a response that repeats something else answers an earlier request. Other
// answers repeat nothing of their request, so any of them can be the answer.
bool AnswersRequest(const Frame& request, const std::array<int, kFrameSize>& response);

// What a command code asks for, in a few words ("status", "EEPROM read"); nullptr for a code the
// program and its tools never send.
const char* CommandName(int command);
} // namespace FrameCodec
