/*
 * Builds and checks the bus's six-byte frames. BuildCommand lays out the start byte, tag, command
 * and two data bytes, then closes the frame with Checksum. The response checks take int arrays.
 * CommandName gives each BusProtocol code a short label.
 */
#include "link/FrameCodec.h"

#include "link/BusProtocol.h"

namespace FrameCodec {

Frame BuildCommand(uint8_t idTag, uint8_t command, int32_t data, uint8_t dataHigh) {
    Frame f{};
    f[0] = kStartByte;
    f[1] = idTag;
    f[2] = command;
    // For example, data 300 gives low byte 44 and high byte 1, and dataHigh is unused. Data 200
    // gives low byte 200 with dataHigh as the high byte. Above 65535 the upper bits are lost, and
    // a negative value is cast straight to its low byte.
    if (data > 255) {
        f[3] = static_cast<uint8_t>(data % 256);
        f[4] = static_cast<uint8_t>((data / 256) % 256);
    } else {
        f[3] = static_cast<uint8_t>(data);
        f[4] = dataHigh;
    }
    f[5] = Checksum(f.data());
    return f;
}

uint8_t Checksum(const uint8_t* firstFive) {
    unsigned sum = 0;
    for (int i = 0; i < 5; ++i)
        sum += firstFive[i];
    // For example, bytes 0xAA 1 3 0 0 sum to 174, which becomes the sixth byte.
    return static_cast<uint8_t>(sum % 256);
}

bool ResponseChecksumOk(const std::array<int, kFrameSize>& r) {
    // For example, 3, 1, 0, 0, 0 sum to 4, so r[5] must be 4.
    return (r[0] + r[1] + r[2] + r[3] + r[4]) % 256 == r[5];
}

bool AnswersRequest(const Frame& request, const std::array<int, kFrameSize>& response) {
    // Only codes 104 and 123 are checked. For 104, response[2] must equal the request's low data
    // byte, which is the EEPROM address.
    const uint8_t command = request[2];
    if (command == BusProtocol::kReadEeprom)
        return response[1] == command && response[2] == request[3];
    if (command == BusProtocol::kIdentify)
        return response[1] == command;
    return true;
}

const char* CommandName(int command) {
    switch (command) {
    case BusProtocol::kPing:
        return "ping";
    case BusProtocol::kWiringProbe:
        return "single-wire probe";
    case BusProtocol::kStatus:
        return "status";
    case BusProtocol::kPingSet:
        return "ping set";
    case BusProtocol::kDiagnosticEcho:
        return "diagnostic echo";
    case BusProtocol::kWaveform:
        return "waveform";
    case BusProtocol::kWriteEeprom:
        return "EEPROM write";
    case BusProtocol::kReadEeprom:
        return "EEPROM read";
    case BusProtocol::kIdTagPreamble:
        return "ID tag preamble";
    case BusProtocol::kIgnoreBus:
        return "ignore the bus";
    case BusProtocol::kTimeOfFlight:
        return "time of flight";
    case BusProtocol::kRestart:
        return "restart";
    case BusProtocol::kCalibrationMode:
        return "calibration mode";
    case BusProtocol::kIdentify:
        return "identification";
    case BusProtocol::kMaintenance:
        return "maintenance";
    case BusProtocol::kEnterBootloader:
        return "enter bootloader";
    case BusProtocol::kFirmwareBegin:
        return "firmware begin";
    case BusProtocol::kFirmwareData:
        return "firmware data";
    case BusProtocol::kFirmwareFinish:
        return "firmware finish";
    // Codes not listed give nullptr, so a caller must test the result before printing it.
    default:
        return nullptr;
    }
}

} // namespace FrameCodec
