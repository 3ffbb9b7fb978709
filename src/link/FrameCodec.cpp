#include "link/FrameCodec.h"

namespace FrameCodec {

Frame BuildCommand(uint8_t idTag, uint8_t command, int32_t data, uint8_t dataHigh) {
    Frame f{};
    f[0] = kStartByte;
    f[1] = idTag;
    f[2] = command;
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
    return static_cast<uint8_t>(sum % 256);
}

bool ResponseChecksumOk(const std::array<int, kFrameSize>& r) {
    return (r[0] + r[1] + r[2] + r[3] + r[4]) % 256 == r[5];
}

bool AnswersRequest(const Frame& request, const std::array<int, kFrameSize>& response) {
    constexpr uint8_t kReadEeprom = 104;
    constexpr uint8_t kIdentify = 123;
    const uint8_t command = request[2];
    if (command == kReadEeprom)
        return response[1] == command && response[2] == request[3];
    if (command == kIdentify)
        return response[1] == command;
    return true;
}

const char* CommandName(int command) {
    switch (command) {
    case 1:
        return "ping";
    case 2:
        return "single-wire probe";
    case 3:
        return "status";
    case 4:
        return "ping set";
    case 5:
        return "diagnostic echo";
    case 100:
        return "waveform";
    case 103:
        return "EEPROM write";
    case 104:
        return "EEPROM read";
    case 105:
        return "ID tag preamble";
    case 110:
        return "ignore the bus";
    case 117:
        return "time of flight";
    case 119:
        return "restart";
    case 121:
        return "calibration mode";
    case 123:
        return "identification";
    case 126:
        return "maintenance";
    case 150:
        return "enter bootloader";
    case 151:
        return "firmware begin";
    case 152:
        return "firmware data";
    case 153:
        return "firmware finish";
    default:
        return nullptr;
    }
}

} // namespace FrameCodec
