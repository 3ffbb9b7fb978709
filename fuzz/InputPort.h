#pragma once

#include "VirtualClock.h"
#include "link/SerialPort.h"

#include <cstdint>
#include <deque>
#include <vector>

// A serial port whose peer is the fuzzer's input, on a virtual clock. Each frame the link writes
// is answered with the next answer of the input, which arrives all at once after that answer's
// delay; nothing else ever arrives. A wait for input moves the clock on to the next arrival or
// to the end of the wait, so the link's time-outs, retries and late answers take no real time.
class InputPort : public SerialPort {
public:
    struct Answer {
        std::chrono::milliseconds delay{0};
        std::vector<uint8_t> bytes;
    };

    explicit InputPort(VirtualClock& clock);
    // A new peer: these answers, nothing written or waiting yet.
    void Reset(std::vector<Answer> answers);

    bool Open(int number, QString* error) override;
    void Close() override;
    bool IsOpen() const override;
    bool WriteByte(uint8_t byte) override;
    int BytesWaiting() override;
    int ReadByte() override;
    void DiscardInput() override;
    bool WaitForInput(int milliseconds) override;

    // Every byte the link wrote, frame after frame, and when each frame's first byte went out.
    const std::vector<uint8_t>& Written() const { return m_written; }
    const std::vector<LinkClock::TimePoint>& FrameStarts() const { return m_frameStarts; }

private:
    struct Arrival {
        LinkClock::TimePoint at;
        const std::vector<uint8_t>* bytes;
    };
    // Moves what has arrived by now into the input.
    void Arrive();

    std::vector<Answer> m_answers;
    VirtualClock& m_clock;
    size_t m_nextAnswer = 0;
    std::deque<Arrival> m_onTheWay; // in order of arrival: every answer has its own delay
    std::vector<uint8_t> m_waiting;
    size_t m_readPos = 0;
    std::vector<uint8_t> m_written;
    std::vector<LinkClock::TimePoint> m_frameStarts;
    bool m_open = false;
};
