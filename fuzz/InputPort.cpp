#include "InputPort.h"

#include "link/FrameCodec.h"

InputPort::InputPort(std::vector<std::vector<uint8_t>> answers) : m_answers(std::move(answers)) {}

bool InputPort::Open(int, QString*) {
    m_open = true;
    return true;
}

void InputPort::Close() {
    m_open = false;
}

bool InputPort::IsOpen() const {
    return m_open;
}

bool InputPort::WriteByte(uint8_t byte) {
    m_polled = false;
    m_written.push_back(byte);
    if (m_written.size() % FrameCodec::kFrameSize == 0 && m_nextAnswer < m_answers.size()) {
        const std::vector<uint8_t>& answer = m_answers[m_nextAnswer++];
        m_waiting.insert(m_waiting.end(), answer.begin(), answer.end());
    }
    return true;
}

int InputPort::BytesWaiting() {
    if (m_polled)
        throw Silent{};
    m_polled = true;
    return static_cast<int>(m_waiting.size() - m_readPos);
}

int InputPort::ReadByte() {
    m_polled = false;
    if (m_readPos >= m_waiting.size())
        return -1;
    return m_waiting[m_readPos++];
}

void InputPort::DiscardInput() {
    m_polled = false;
    m_waiting.clear();
    m_readPos = 0;
}

bool InputPort::WaitForInput(int) {
    throw Silent{};
}
