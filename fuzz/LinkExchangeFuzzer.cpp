// The link's side of an exchange: the frame it builds, and what it makes of whatever comes back
// (echoes, short, long, foreign, corrupt or late answers, waveforms of any length), time-outs and
// retries included. The link runs on a virtual clock, so its waits cost no real time.
//
// Input: byte 0 says what to do (bits 0-1: 0 command and response, 1 waveform, 2 probe the wiring
// first, then command and response; bit 2 single-wire; bit 3 low voltage; bits 4, 5 the waveform
// options; bits 6-7 waveform retries), bytes 1-2 ID tag and command, 3-6 data (little-endian),
// 7 data high, 8 frequency class (0 95, 1 140, 2 150, 3 210 kHz, otherwise taken as kHz). Then the
// answers to the frames in turn, each a little-endian 16-bit word and bytes: the word's low 12 bits
// are the byte count, its top 4 bits the answer's delay after the frame in steps of 8 ms (0 to
// 120 ms, so an answer can come in time, late for its own time-out, or after the retry).

#include "InputPort.h"

#include "link/SensorCommunication.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kHeaderSize = 9;

constexpr int kDelayStepMs = 8;

std::vector<InputPort::Answer> Answers(const uint8_t* data, size_t size) {
    std::vector<InputPort::Answer> answers;
    size_t at = 0;
    while (at + 2 <= size) {
        const unsigned word = data[at] | data[at + 1] << 8;
        const size_t length = std::min<size_t>(word & 0xFFF, size - at - 2);
        InputPort::Answer a;
        a.delay = std::chrono::milliseconds((word >> 12) * kDelayStepMs);
        a.bytes.assign(data + at + 2, data + at + 2 + length);
        answers.push_back(std::move(a));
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

// Frames start at least the spacing apart, on the link's clock.
void CheckSpacing(const std::vector<LinkClock::TimePoint>& starts) {
    for (size_t i = 1; i < starts.size(); ++i)
        if (starts[i] - starts[i - 1] <
            std::chrono::milliseconds(SensorCommunication::kFrameSpacingMs))
            abort();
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

    // One link for every run, as the program has one: a new one each time would spend most of
    // the run setting up its traffic record. Only its frame spacing carries over.
    static VirtualClock clock;
    static InputPort* port = nullptr;
    static const std::unique_ptr<SensorCommunication> owner = [] {
        auto owned = std::make_unique<InputPort>(clock);
        port = owned.get();
        auto made = std::make_unique<SensorCommunication>(std::move(owned));
        made->SetClock(&clock);
        return made;
    }();
    SensorCommunication& link = *owner;
    port->Reset(Answers(data + kHeaderSize, size - kHeaderSize));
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
        default: {
            const size_t before = port->FrameStarts().size();
            try {
                CheckResponse(link.SendCommandAndGetResponse(idTag, command, value, dataHigh),
                              idTag);
            } catch (const KestaError& e) {
                // A failed exchange was tried twice; one that ran out of time waited it out.
                if (port->FrameStarts().size() - before != 2)
                    abort();
                if (e.Number() == SensorCommunication::errNoResponse &&
                    clock.Now() - port->FrameStarts().back() <
                        std::chrono::milliseconds(SensorCommunication::kResponseTimeoutMs))
                    abort();
                throw;
            }
            break;
        }
        }
    } catch (const KestaError&) {
    }
    CheckWritten(port->Written());
    CheckSpacing(port->FrameStarts());
    return 0;
}
