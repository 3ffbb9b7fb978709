// The link's side of an exchange: the frame it builds, and what it makes of whatever comes back
// (echoes, short, long, foreign or corrupt answers, waveforms of any length).
//
// Input: byte 0 says what to do (bits 0-1: 0 command and response, 1 waveform, 2 probe the wiring
// first, then command and response; bit 2 single-wire; bit 3 low voltage; bits 4, 5 the waveform
// options; bits 6-7 waveform retries), bytes 1-2 ID tag and command, 3-6 data (little-endian),
// 7 data high, 8 frequency class (0 95, 1 140, 2 150, 3 210 kHz, otherwise taken as kHz). Then the
// answers to the frames in turn, each a little-endian 16-bit length and that many bytes.

#include "InputPort.h"

#include "link/SensorCommunication.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kHeaderSize = 9;

std::vector<std::vector<uint8_t>> Answers(const uint8_t* data, size_t size) {
    std::vector<std::vector<uint8_t>> answers;
    size_t at = 0;
    while (at + 2 <= size) {
        const size_t length = std::min<size_t>(data[at] | data[at + 1] << 8, size - at - 2);
        answers.emplace_back(data + at + 2, data + at + 2 + length);
        at += 2 + length;
    }
    return answers;
}

int FrequencyClass(uint8_t selector) {
    static const int kClasses[] = {95, 140, 150, 210};
    return selector < 4 ? kClasses[selector] : selector;
}

// The link must have sent well-formed frames, whatever came back.
void CheckWritten(const std::vector<uint8_t>& written) {
    if (written.size() % FrameCodec::kFrameSize != 0)
        abort();
    for (size_t f = 0; f < written.size(); f += FrameCodec::kFrameSize) {
        unsigned sum = 0;
        for (size_t i = 0; i < 5; ++i)
            sum += written[f + i];
        if (written[f] != FrameCodec::kStartByte || written[f + 5] != sum % 256)
            abort();
    }
}

// An accepted response is the frame the peer sent: addressed as asked, with a good checksum.
void CheckResponse(const ResponseBytes& r, uint8_t idTag) {
    int sum = 0;
    for (int n = 1; n <= 5; ++n) {
        if (r.Byte(n) < 0 || r.Byte(n) > 255)
            abort();
        sum += r.Byte(n);
    }
    if (sum % 256 != r.Byte(6) || (idTag != 0 && r.Byte(1) != idTag))
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kHeaderSize)
        return 0;
    const uint8_t how = data[0];
    const uint8_t idTag = data[1];
    const uint8_t command = data[2];
    int32_t value = 0;
    std::memcpy(&value, data + 3, sizeof value);
    const uint8_t dataHigh = data[7];
    const int freq = FrequencyClass(data[8]);

    auto owned = std::make_unique<InputPort>(Answers(data + kHeaderSize, size - kHeaderSize));
    InputPort* port = owned.get();
    SensorCommunication link(std::move(owned));
    link.SetSingleWireComm(how & 4);
    try {
        link.OpenCommPort();
        switch (how & 3) {
        case 1: {
            const std::vector<uint8_t> wave =
                link.GetAcousticData(idTag, freq, how & 8, how & 16, how & 32, how >> 6);
            int bytes = 0, timeoutMs = 0;
            if (!SensorCommunication::AcousticTransfer(freq, how & 8, &bytes, &timeoutMs) ||
                wave.size() != size_t(bytes))
                abort();
            break;
        }
        case 2:
            link.AutoSetSingleWireComm();
            [[fallthrough]];
        default:
            CheckResponse(link.SendCommandAndGetResponse(idTag, command, value, dataHigh), idTag);
            break;
        }
    } catch (const KestaError&) {
    } catch (const InputPort::Silent&) {
    }
    CheckWritten(port->Written());
    return 0;
}
