#pragma once

#include "link/SerialPort.h"

#include <chrono>
#include <vector>

// The system serial port, noting when the program hands over the start byte of each frame. That
// moment is what the sender controls; a busy machine can hold up the peer's reading of a frame,
// and so shrink a gap measured there, but cannot move these.
class RecordingSerialPort : public SerialPort {
public:
    using Clock = std::chrono::steady_clock;

    bool Open(int number, QString* error) override { return m_port->Open(number, error); }
    void Close() override { m_port->Close(); }
    bool IsOpen() const override { return m_port->IsOpen(); }
    bool WriteByte(uint8_t byte) override {
        if (m_written++ % kFrameSize == 0)
            m_frameStarts.push_back(Clock::now());
        return m_port->WriteByte(byte);
    }
    int BytesWaiting() override { return m_port->BytesWaiting(); }
    int ReadByte() override { return m_port->ReadByte(); }
    void DiscardInput() override { m_port->DiscardInput(); }
    bool WaitForInput(int milliseconds) override { return m_port->WaitForInput(milliseconds); }

    const std::vector<Clock::time_point>& FrameStarts() const { return m_frameStarts; }

private:
    static constexpr long kFrameSize = 6;
    std::unique_ptr<SerialPort> m_port = CreateSystemSerialPort();
    long m_written = 0;
    std::vector<Clock::time_point> m_frameStarts;
};
