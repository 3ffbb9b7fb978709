#pragma once

#include "link/SerialPort.h"

#include <cstdint>
#include <vector>

// A serial port whose peer is the fuzzer's input. Each frame the link writes is answered with the
// next chunk of bytes, all at once; nothing else ever arrives. A link that waits for more than
// that would only sit out its real time-out, so the port ends the exchange right there by
// throwing Silent: the fuzzer runs thousands of exchanges a second instead of a dozen, and the
// time-outs themselves are tested against pseudo-terminals.
class InputPort : public SerialPort {
public:
    struct Silent {}; // the link waits for input that will never come

    explicit InputPort(std::vector<std::vector<uint8_t>> answers);

    bool Open(int number, QString* error) override;
    void Close() override;
    bool IsOpen() const override;
    bool WriteByte(uint8_t byte) override;
    int BytesWaiting() override;
    int ReadByte() override;
    void DiscardInput() override;
    bool WaitForInput(int milliseconds) override;

    // Every byte the link wrote, frame after frame.
    const std::vector<uint8_t>& Written() const { return m_written; }

private:
    std::vector<std::vector<uint8_t>> m_answers;
    size_t m_nextAnswer = 0;
    std::vector<uint8_t> m_waiting;
    size_t m_readPos = 0;
    std::vector<uint8_t> m_written;
    bool m_open = false;
    // A second look at the input with nothing read, written or arrived since the first is a
    // waiting loop (the link polls between short sleeps while it waits).
    bool m_polled = false;
};
