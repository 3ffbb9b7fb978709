/*
 * Runs request and answer exchanges with sensors over one SerialPort. TransmitFrame keeps frame
 * starts at least the frame spacing apart on the link's clock, empties the input, writes the frame
 * byte by byte and, on a single-wire bus, reads back the echo of its own frame. GetResponse then
 * reads six-byte frames against one deadline: it throws on a wrong ID tag or a bad checksum and
 * skips stale answers, and SendCommandAndGetResponse repeats the whole exchange once after a
 * pause. GetAcousticData sends a waveform request and polls until the whole transfer is waiting.
 * Every frame, answer and failure goes through Record, and all paths share m_port, m_clock and
 * m_lastCommandTime.
 */
#include "link/SensorCommunication.h"

#include "link/BusProtocol.h"
#include "link/SerialTrafficLog.h"

#include <QDateTime>
#include <algorithm>

// Callers count waveform blocks by this name; the size itself is the bus protocol's.
static_assert(SensorCommunication::kAcousticBlockBytes == BusProtocol::kWaveformBlockBytes);

namespace {
// A new link starts on the real clock; SetClock carries its frame spacing over to another.
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
} // namespace

// The last frame time starts one spacing in the past, so the first frame goes out without waiting.
SensorCommunication::SensorCommunication(std::unique_ptr<SerialPort> port)
    : m_port(std::move(port)), m_lastCommandTime(Clock::now() - milliseconds(kFrameSpacingMs)) {}

SensorCommunication::~SensorCommunication() {
    // CloseCommPort swallows anything Close throws, so destroying the link does not throw from
    // there.
    CloseCommPort();
}

// Only the distance to the last frame is carried over. If the last frame went out 4 ms ago on the
// old clock, it counts as 4 ms ago on the new one, and the next frame still waits 6 ms. Passing
// null brings back the real clock.
void SensorCommunication::SetClock(LinkClock* clock) {
    // The next frame keeps its distance from the last one on the new clock too.
    const auto sinceLastFrame = m_clock->Now() - m_lastCommandTime;
    m_clock = clock ? clock : &LinkClock::Real();
    m_lastCommandTime = m_clock->Now() - sinceLastFrame;
}

void SensorCommunication::OpenCommPort() {
    CloseCommPort();
    m_openProblem.clear();
    // On failure the port writes its reason into m_openProblem, while the exception carries only
    // the port number.
    if (!m_port->Open(m_portNumber, &m_openProblem))
        throw LinkErrors::CannotOpenCommPort(m_portNumber);
}

void SensorCommunication::CloseCommPort() {
    try {
        m_port->Close();
    } catch (...) {
    }
}

bool SensorCommunication::PortIsOpen() const {
    return m_port->IsOpen();
}

void SensorCommunication::SendCommand(uint8_t idTag, uint8_t command, int32_t data,
                                      uint8_t dataHigh) {
    TransmitFrame(FrameCodec::BuildCommand(idTag, command, data, dataHigh));
}

void SensorCommunication::TransmitFrame(const FrameCodec::Frame& frame) {
    // The hook is skipped while any BackToBack scope is alive, because the counter is then above
    // zero. It runs before the spacing wait, so time spent in the hook counts toward the spacing.
    if (m_betweenExchanges && m_backToBack == 0)
        m_betweenExchanges();
    // Consecutive frames start at least 10 ms apart; sleep out the rest rather than spin.
    const auto due = m_lastCommandTime + milliseconds(m_frameSpacingMs);
    // Example with a 10 ms spacing: if the last start was at 100 ms and it is now 104 ms, the link
    // sleeps until 110 ms. At 112 ms it does not sleep.
    if (m_clock->Now() < due)
        m_clock->SleepUntil(due);

    // Bytes left over from earlier traffic are dropped here so they cannot be read as this frame's
    // answer. An answer that arrives after this point is caught later as stale by GetResponse.
    m_port->DiscardInput();
    for (size_t i = 0; i < frame.size(); ++i) {
        // The first refused byte ends the send. A WriteFailed note with the port number is
        // recorded, and the remaining bytes are not written.
        if (!m_port->WriteByte(frame[i])) {
            TrafficEntry note =
                EntryFor(frame, TrafficEntry::Direction::Note, TrafficEntry::Mark::WriteFailed);
            note.value = m_portNumber;
            Record(note);
            throw LinkErrors::CannotWriteCommPort(m_portNumber);
        }
        // Timed from when the start byte was handed over, not from before: a thread held up
        // between the two would otherwise let the next frame start early on the line.
        if (i == 0)
            m_lastCommandTime = m_clock->Now();
    }

    // The outgoing entry is recorded only after all six bytes were taken.
    TrafficEntry out = EntryFor(frame, TrafficEntry::Direction::Out, TrafficEntry::Mark::None);
    out.byteCount = FrameCodec::kFrameSize;
    std::copy(frame.begin(), frame.end(), out.bytes.begin());
    Record(out);
    // On a single wire the link hears its own frame. Reading it back keeps it from being taken as
    // the sensor's answer.
    if (m_singleWire)
        ConsumeEcho();
}

// Waits up to the echo time plus the port's extra time for six bytes, then reads six bytes whether
// or not they all came. Any exception is swallowed, so echo trouble never fails the send.
void SensorCommunication::ConsumeEcho() {
    try {
        const auto deadline =
            m_clock->Now() + milliseconds(kEchoWaitMs + m_port->ExtraResponseMs());
        while (m_port->BytesWaiting() < FrameCodec::kFrameSize && m_clock->Now() <= deadline) {
            m_clock->IdleBriefly();
        }
        for (int i = 0; i < FrameCodec::kFrameSize; ++i)
            m_port->ReadByte();
    } catch (...) {
    }
}

// An entry that already carries a time keeps it. Otherwise it is stamped with wall-clock
// milliseconds since the epoch.
void SensorCommunication::Record(TrafficEntry entry) {
    if (entry.timeMs == 0)
        entry.timeMs = QDateTime::currentMSecsSinceEpoch();
    m_traffic.Add(entry);
    SerialTrafficLog::Log(entry);
}

TrafficEntry SensorCommunication::EntryFor(const FrameCodec::Frame& request,
                                           TrafficEntry::Direction direction,
                                           TrafficEntry::Mark mark) const {
    TrafficEntry e;
    e.direction = direction;
    e.mark = mark;
    // Bytes 1 and 2 of the request are taken as its ID tag and command. Answers and notes are
    // filed under the request they belong to.
    e.idTag = request[1];
    e.command = request[2];
    return e;
}

// Measured from when the start byte of the last frame was handed over, truncated to whole
// milliseconds.
int SensorCommunication::MsSinceRequest() const {
    return static_cast<int>(
        std::chrono::duration_cast<milliseconds>(m_clock->Now() - m_lastCommandTime).count());
}

// Example: 2.3 ms left gives 3, and a deadline already passed gives 0.
int SensorCommunication::MsLeft(Clock::time_point deadline) const {
    const auto left = std::chrono::ceil<milliseconds>(deadline - m_clock->Now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

ResponseBytes SensorCommunication::ReadResponseFrame(const FrameCodec::Frame& request,
                                                     Clock::time_point deadline) {
    // Waits in WaitForInput for the remaining time instead of spinning. Only when fewer than six
    // bytes are waiting and no time is left does it record a TimeOut note and throw.
    while (m_port->BytesWaiting() < FrameCodec::kFrameSize) {
        const int left = MsLeft(deadline);
        if (left <= 0) {
            Record(EntryFor(request, TrafficEntry::Direction::Note, TrafficEntry::Mark::TimeOut));
            throw LinkErrors::NoResponse();
        }
        m_port->WaitForInput(left);
    }
    ResponseBytes r;
    // Exactly six bytes are read, so any further bytes stay for the next pass in GetResponse.
    for (int& b : r.bytes)
        b = m_port->ReadByte();
    return r;
}

ResponseBytes SensorCommunication::GetResponse(const FrameCodec::Frame& request) {
    const uint8_t idTag = request[1];
    // One deadline covers every frame read in this call, so skipped stale answers do not lengthen
    // the wait. A local port gets 66 ms.
    const auto deadline =
        m_clock->Now() + milliseconds(kResponseTimeoutMs + m_port->ExtraResponseMs());
    for (;;) {
        const ResponseBytes r = ReadResponseFrame(request, deadline);
        TrafficEntry in = EntryFor(request, TrafficEntry::Direction::In, TrafficEntry::Mark::None);
        in.byteCount = FrameCodec::kFrameSize;
        for (size_t i = 0; i < in.bytes.size(); ++i)
            in.bytes[i] = static_cast<uint8_t>(r.bytes[i]);
        in.responseMs = MsSinceRequest();
        // A request tag of 0 skips the tag check. A wrong tag or a bad checksum throws, which
        // leads to the retry in SendCommandAndGetResponse, while a frame that fails only
        // AnswersRequest keeps the loop reading.
        if (idTag != 0 && r.Byte(1) != idTag) {
            in.mark = TrafficEntry::Mark::WrongIDTag;
            Record(in);
            throw LinkErrors::InvalidIDtag();
        }
        if (!FrameCodec::ResponseChecksumOk(r.bytes)) {
            in.mark = TrafficEntry::Mark::BadChecksum;
            Record(in);
            throw LinkErrors::InvalidChecksum();
        }
        if (FrameCodec::AnswersRequest(request, r.bytes)) {
            Record(in);
            return r;
        }
        // A late answer to an earlier request (one that timed out, or whose answer was never
        // read) can arrive after the input was emptied for this one. Taking it would show, and
        // later program back, another address's value; the real answer may still be on its way.
        in.mark = TrafficEntry::Mark::Stale;
        Record(in);
    }
}

ResponseBytes SensorCommunication::Exchange(uint8_t idTag, uint8_t command, int32_t data,
                                            uint8_t dataHigh) {
    const FrameCodec::Frame request = FrameCodec::BuildCommand(idTag, command, data, dataHigh);
    TransmitFrame(request);
    return GetResponse(request);
}

// Makes at most two attempts. A KestaError from the first attempt is absorbed after the pause,
// while anything the second attempt throws reaches the caller.
ResponseBytes SensorCommunication::SendCommandAndGetResponse(uint8_t idTag, uint8_t command,
                                                             int32_t data, uint8_t dataHigh) {
    try {
        return Exchange(idTag, command, data, dataHigh);
    } catch (const KestaError&) {
        Pause(kRetryPauseMs);
    }
    return Exchange(idTag, command, data, dataHigh);
}

// The do-while idles at least once, even for 0 ms.
void SensorCommunication::Pause(int ms) {
    const auto due = m_clock->Now() + milliseconds(ms);
    do {
        m_clock->IdleBriefly();
    } while (m_clock->Now() < due);
}

// Makes up to four tries, each with single-wire off so that TransmitFrame consumes no echo. If
// fewer than six bytes arrive within 11 ms, there is no echo and the mode stays off. Six bytes
// equal to the probe mean an echo, and the mode is turned on. Different bytes, or an exception
// while waiting or reading, start the next try. After four mismatches the mode stays off.
void SensorCommunication::AutoSetSingleWireComm() {
    const auto probe =
        FrameCodec::BuildCommand(BusProtocol::kWiringProbeTag, BusProtocol::kWiringProbe, 0, 0);
    for (int attempt = 0; attempt < 4; ++attempt) {
        m_singleWire = false;
        m_port->DiscardInput();
        SendCommand(BusProtocol::kWiringProbeTag, BusProtocol::kWiringProbe, 0, 0);
        try {
            Pause(11);
            if (m_port->BytesWaiting() < FrameCodec::kFrameSize)
                return;
            bool same = true;
            for (uint8_t expected : probe)
                same = (m_port->ReadByte() == expected) && same;
            if (same) {
                m_singleWire = true;
                return;
            }
        } catch (...) {
        }
    }
}

// Example: class 95 gives 21 blocks, so 1680 bytes and 1600 ms. Class 210 at low voltage gives 4
// blocks, so 320 bytes and 300 ms. An unknown class returns false and leaves both outputs
// untouched.
bool SensorCommunication::AcousticTransfer(int32_t modelFreq, bool lowVoltage, int* bytes,
                                           int* timeoutMs) {
    int blocks = 0;
    switch (modelFreq) {
    case 210:
        blocks = lowVoltage ? 4 : 5;
        *timeoutMs = 300;
        break;
    case 95:
        blocks = 21;
        *timeoutMs = 1600;
        break;
    case 140:
    case 150:
        blocks = 10;
        *timeoutMs = 900;
        break;
    default:
        return false;
    }
    *bytes = blocks * 80;
    return true;
}

std::vector<uint8_t> SensorCommunication::GetAcousticData(uint8_t idTag, int32_t modelFreq,
                                                          bool lowVoltage, bool option1,
                                                          bool option2, int32_t retries,
                                                          std::optional<int> byteCount) {
    const QString source = QStringLiteral("SensorCommunication Class - GetAcousticData Function");
    int count = 0;
    int timeoutMs = 0;
    if (!AcousticTransfer(modelFreq, lowVoltage, &count, &timeoutMs))
        throw KestaError(KestaError::kGeneralError,
                         QStringLiteral("%1 model frequency is not supported.").arg(modelFreq),
                         source);
    // Checked before anything is sent. For class 210 at normal voltage, 1 to 400 bytes are
    // accepted.
    if (byteCount) {
        if (*byteCount < 1 || *byteCount > count)
            throw KestaError(KestaError::kInvalidArgument,
                             QStringLiteral("A waveform of this sensor has 1 to %1 bytes, not %2; "
                                            "nothing was sent.")
                                 .arg(count)
                                 .arg(*byteCount),
                             source);
        count = *byteCount;
    }
    // The member buffer is resized to the expected count. It stays readable through AcousticBuffer
    // after the call, and the return value is a copy of it.
    m_acoustic.assign(static_cast<size_t>(count), 0);
    const FrameCodec::Frame request =
        FrameCodec::BuildCommand(idTag, BusProtocol::kWaveform, option1 ? 1 : 0, option2 ? 1 : 0);
    // Makes retries + 1 attempts. A negative retries value sends nothing and goes straight to the
    // time-out error.
    for (int attempt = 0; attempt <= retries; ++attempt) {
        m_port->DiscardInput();
        TransmitFrame(request);
        // The per-attempt time-out counts from after the frame and any echo, not from before the
        // spacing wait.
        const auto deadline = m_clock->Now() + milliseconds(timeoutMs + m_port->ExtraResponseMs());
        int reported = 0;
        for (;;) {
            const int waiting = m_port->BytesWaiting();
            // Progress is reported only when the waiting count grows, and it is capped at the
            // total.
            if (m_acousticProgress && waiting > reported) {
                reported = waiting;
                m_acousticProgress(std::min(waiting, count), count);
            }
            // Exactly count bytes are read, and anything beyond them stays in the input.
            if (waiting >= count) {
                for (auto& b : m_acoustic)
                    b = static_cast<uint8_t>(m_port->ReadByte());
                TrafficEntry in =
                    EntryFor(request, TrafficEntry::Direction::In, TrafficEntry::Mark::Waveform);
                in.value = count;
                in.responseMs = MsSinceRequest();
                Record(in);
                return m_acoustic;
            }
            if (m_clock->Now() > deadline) {
                TrafficEntry note = EntryFor(request, TrafficEntry::Direction::Note,
                                             TrafficEntry::Mark::WaveformTimeOut);
                note.value = count;
                Record(note);
                break;
            }
            m_clock->IdleBriefly();
        }
    }
    // Reached only after every attempt ran past its deadline.
    throw LinkErrors::AcousticDataTimeOut();
}
