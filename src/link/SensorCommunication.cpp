#include "link/SensorCommunication.h"

#include "base/Wait.h"
#include "link/SerialTrafficLog.h"

#include <algorithm>
#include <thread>

namespace {
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Rounded up, so a wait never ends early by a fraction of a millisecond.
int MsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

QString BytesText(const int* bytes, int count) {
    QString t;
    for (int i = 0; i < count; ++i)
        t += QString::number(bytes[i]) + QLatin1Char(' ');
    return t;
}
} // namespace

SensorCommunication::SensorCommunication(std::unique_ptr<SerialPort> port)
    : m_port(std::move(port)), m_lastCommandTime(Clock::now() - milliseconds(kFrameSpacingMs)) {}

SensorCommunication::~SensorCommunication() { CloseCommPort(); }

void SensorCommunication::OpenCommPort() {
    CloseCommPort();
    m_openProblem.clear();
    if (!m_port->Open(m_portNumber, &m_openProblem))
        throw LinkErrors::CannotOpenCommPort(m_portNumber);
}

void SensorCommunication::CloseCommPort() {
    try {
        m_port->Close();
    } catch (...) {
    }
}

bool SensorCommunication::PortIsOpen() const { return m_port->IsOpen(); }

void SensorCommunication::SendCommand(uint8_t idTag, uint8_t command, int32_t data,
                                      uint8_t dataHigh) {
    TransmitFrame(FrameCodec::BuildCommand(idTag, command, data, dataHigh));
}

void SensorCommunication::TransmitFrame(const FrameCodec::Frame& frame) {
    if (m_betweenExchanges && m_backToBack == 0)
        m_betweenExchanges();
    // Consecutive frames start at least 10 ms apart; sleep out the rest rather than spin.
    const auto due = m_lastCommandTime + milliseconds(kFrameSpacingMs);
    if (Clock::now() < due)
        std::this_thread::sleep_until(due);

    m_port->DiscardInput();
    for (size_t i = 0; i < frame.size(); ++i) {
        if (!m_port->WriteByte(frame[i])) {
            const KestaError error = LinkErrors::CannotWriteCommPort(m_portNumber);
            LogSerialBytes(error.Description());
            throw error;
        }
        // Timed from when the start byte was handed over, not from before: a thread held up
        // between the two would otherwise let the next frame start early on the line.
        if (i == 0)
            m_lastCommandTime = Clock::now();
    }

    if (SerialTrafficLog::Monitoring()) {
        QString text;
        for (int i = 0; i < 5; ++i)
            text += QString::number(frame[i]) + QLatin1Char(' ');
        text += QString::number(frame[5]);
        LogSerialBytes(text, QStringLiteral("Out"));
    }
    if (m_singleWire)
        ConsumeEcho();
}

void SensorCommunication::ConsumeEcho() {
    try {
        const auto deadline = Clock::now() + milliseconds(kEchoWaitMs);
        while (m_port->BytesWaiting() < FrameCodec::kFrameSize && Clock::now() <= deadline) {
            ProcessEventsBriefly();
        }
        for (int i = 0; i < FrameCodec::kFrameSize; ++i)
            m_port->ReadByte();
    } catch (...) {
    }
}

ResponseBytes SensorCommunication::ReadResponseFrame(Clock::time_point deadline) {
    while (m_port->BytesWaiting() < FrameCodec::kFrameSize) {
        const int left = MsLeft(deadline);
        if (left <= 0) {
            LogSerialBytes(QStringLiteral("Time-out waiting for Sensor Response"));
            throw LinkErrors::NoResponse();
        }
        m_port->WaitForInput(left);
    }
    ResponseBytes r;
    for (int& b : r.bytes)
        b = m_port->ReadByte();
    if (SerialTrafficLog::Monitoring())
        LogSerialBytes(BytesText(r.bytes.data(), FrameCodec::kFrameSize), QStringLiteral("in"));
    return r;
}

ResponseBytes SensorCommunication::GetResponse(const FrameCodec::Frame& request) {
    const uint8_t idTag = request[1];
    const auto deadline = Clock::now() + milliseconds(kResponseTimeoutMs);
    for (;;) {
        const ResponseBytes r = ReadResponseFrame(deadline);
        if (idTag != 0 && r.Byte(1) != idTag) {
            LogSerialBytes(QStringLiteral("Invalid ID Tag in Sensor Response"));
            throw LinkErrors::InvalidIDtag();
        }
        if (!FrameCodec::ResponseChecksumOk(r.bytes)) {
            LogSerialBytes(QStringLiteral("BAD CHECKSUM"));
            throw LinkErrors::InvalidChecksum();
        }
        if (FrameCodec::AnswersRequest(request, r.bytes))
            return r;
        // A late answer to an earlier request (one that timed out, or whose answer was never
        // read) can arrive after the input was emptied for this one. Taking it would show, and
        // later program back, another address's value; the real answer may still be on its way.
        LogSerialBytes(QStringLiteral("Stale response discarded"));
    }
}

ResponseBytes SensorCommunication::Exchange(uint8_t idTag, uint8_t command, int32_t data,
                                            uint8_t dataHigh) {
    const FrameCodec::Frame request = FrameCodec::BuildCommand(idTag, command, data, dataHigh);
    TransmitFrame(request);
    return GetResponse(request);
}

ResponseBytes SensorCommunication::SendCommandAndGetResponse(uint8_t idTag, uint8_t command,
                                                             int32_t data, uint8_t dataHigh) {
    try {
        return Exchange(idTag, command, data, dataHigh);
    } catch (const KestaError&) {
        Pause(kRetryPauseMs);
    }
    return Exchange(idTag, command, data, dataHigh);
}

void SensorCommunication::Pause(int milliseconds) { WaitMs(milliseconds, true); }

void SensorCommunication::AutoSetSingleWireComm() {
    const auto probe = FrameCodec::BuildCommand(254, 2, 0, 0);
    for (int attempt = 0; attempt < 4; ++attempt) {
        m_singleWire = false;
        m_port->DiscardInput();
        SendCommand(254, 2, 0, 0);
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
    m_acoustic.assign(static_cast<size_t>(count), 0);
    for (int attempt = 0; attempt <= retries; ++attempt) {
        m_port->DiscardInput();
        SendCommand(idTag, 100, option1 ? 1 : 0, option2 ? 1 : 0);
        const auto deadline = Clock::now() + milliseconds(timeoutMs);
        int reported = 0;
        for (;;) {
            const int waiting = m_port->BytesWaiting();
            if (m_acousticProgress && waiting > reported) {
                reported = waiting;
                m_acousticProgress(std::min(waiting, count), count);
            }
            if (waiting >= count) {
                for (auto& b : m_acoustic)
                    b = static_cast<uint8_t>(m_port->ReadByte());
                return m_acoustic;
            }
            if (Clock::now() > deadline)
                break;
            ProcessEventsBriefly();
        }
    }
    throw LinkErrors::AcousticDataTimeOut();
}
