/*
 * Serial port for the fuzzers, whose peer is scripted answers on a virtual clock. Each complete
 * frame written schedules the next answer at now plus its delay, in a queue kept sorted by arrival
 * time. Reads, byte counts, discards and waits first move every due answer into the input buffer.
 * WaitForInput and the clock's next-arrival hook move virtual time to the earliest arrival. Reset
 * must come before each run.
 */
#include "InputPort.h"

#include "link/FrameCodec.h"

#include <algorithm>

InputPort::InputPort(VirtualClock& clock) : m_clock(clock) {
    // A turn of an event-processing wait ends when the next answer comes in; one that has
    // arrived already is in the input, so the clock always moves on.
    m_clock.SetNextArrival([this]() -> std::optional<LinkClock::TimePoint> {
        Arrive();
        if (m_onTheWay.empty())
            return std::nullopt;
        return m_onTheWay.front().at;
    });
}

void InputPort::Reset(std::vector<Answer> answers) {
    m_answers = std::move(answers);
    m_nextAnswer = 0;
    // Arrivals point into the old answer list, so they must go when that list is replaced.
    m_onTheWay.clear();
    m_waiting.clear();
    m_readPos = 0;
    m_written.clear();
    m_frameStarts.clear();
    m_open = false;
}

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
    // A written count that is a multiple of the frame size means this byte starts a new frame.
    if (m_written.size() % FrameCodec::kFrameSize == 0)
        m_frameStarts.push_back(m_clock.Now());
    m_written.push_back(byte);
    // Only a completed frame is answered, and once the answers run out the peer stays silent.
    if (m_written.size() % FrameCodec::kFrameSize == 0 && m_nextAnswer < m_answers.size()) {
        const Answer& answer = m_answers[m_nextAnswer++];
        const Arrival arrival{m_clock.Now() + answer.delay, &answer.bytes};
        // A quick answer can overtake a slow one sent before it.
        const auto later =
            std::upper_bound(m_onTheWay.begin(), m_onTheWay.end(), arrival,
                             [](const Arrival& a, const Arrival& b) { return a.at < b.at; });
        m_onTheWay.insert(later, arrival);
    }
    return true;
}

void InputPort::Arrive() {
    while (!m_onTheWay.empty() && m_onTheWay.front().at <= m_clock.Now()) {
        const std::vector<uint8_t>& bytes = *m_onTheWay.front().bytes;
        m_waiting.insert(m_waiting.end(), bytes.begin(), bytes.end());
        m_onTheWay.pop_front();
    }
}

int InputPort::BytesWaiting() {
    Arrive();
    // Bytes already read stay in the buffer until DiscardInput, so the count is measured from
    // m_readPos.
    return static_cast<int>(m_waiting.size() - m_readPos);
}

int InputPort::ReadByte() {
    Arrive();
    if (m_readPos >= m_waiting.size())
        return -1;
    return m_waiting[m_readPos++];
}

void InputPort::DiscardInput() {
    Arrive();
    m_waiting.clear();
    m_readPos = 0;
}

bool InputPort::WaitForInput(int milliseconds) {
    const LinkClock::TimePoint end = m_clock.Now() + std::chrono::milliseconds(milliseconds);
    // An answer due at now+40 ms within a 66 ms wait moves the clock just 40 ms and reports input.
    if (!m_onTheWay.empty() && m_onTheWay.front().at <= end) {
        m_clock.AdvanceTo(m_onTheWay.front().at);
        Arrive();
        return true;
    }
    m_clock.AdvanceTo(end);
    return false;
}
