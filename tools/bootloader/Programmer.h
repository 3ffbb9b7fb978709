#pragma once

#include "link/BusProtocol.h"
#include "link/SerialPort.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

class Report;

// The firmware transfer the simulated sensors' bootloader understands (see tools/sim/README.md).
// It is not the sensor maker's protocol. Frames are the bus's six bytes: 0xAA, ID tag, code,
// low, high, checksum; every frame is answered with a six-byte response.
namespace transfer {
// The codes are BusProtocol's kEnterBootloader (with its key), kFirmwareBegin, kFirmwareData
// and kFirmwareFinish.
constexpr uint8_t kRefused = 21; // answer byte 2 of a refusal
constexpr int kImageFrames = 256;
} // namespace transfer

// One run: find the single unit, transfer the image, confirm the new version. Progress and the
// outcome go to the report; true when the unit runs the new firmware.
class Programmer {
public:
    using Response = std::array<uint8_t, 6>;

    // The one unit is looked for at ID tags 1 to lastIdTag.
    Programmer(SerialPort& port, Report& report, int lastIdTag = kLastIdTag)
        : m_port(port), m_report(report), m_lastIdTag(lastIdTag) {}
    static constexpr int kLastIdTag = 32;
    bool Run(int firmwareVersion);

private:
    struct Unit {
        int idTag = 0;
        bool bootloaderOnly = false;
    };
    // Sends one frame and waits for its six-byte answer; nullopt when none came in time or its
    // checksum is wrong.
    std::optional<Response> Exchange(int idTag, uint8_t command, int low, int high,
                                     int timeoutMs = kAnswerTimeoutMs);
    // An exchange whose answer must repeat `command` in byte 2, sent again when no answer came;
    // says why it failed otherwise (*answer then holds a refusal or a wrong answer, if any).
    bool Expect(int idTag, uint8_t command, int low, int high, Response* answer, QString* why);
    bool FindTheOneUnit(Unit* unit);
    // Asks the unit again and again until it answers as wanted or the deadline passes.
    std::optional<Response> AwaitAfterRestart(int idTag, uint8_t command, uint8_t firstByte);
    bool Step(); // one more frame acknowledged: the progress follows

    static constexpr int kAnswerTimeoutMs = 66;
    SerialPort& m_port;
    Report& m_report;
    const int m_lastIdTag;
    bool m_portLost = false;
    int m_done = 0, m_total = 1;
};
