#pragma once

#include "link/FrameCodec.h"
#include "link/LinkClock.h"
#include "link/LinkErrors.h"
#include "link/LinkTraffic.h"
#include "link/SerialPort.h"
#include "link/StopWatch.h" // IWYU pragma: export

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The six integers of a response frame, known as response bytes 1 to 6.
struct ResponseBytes {
    std::array<int, FrameCodec::kFrameSize> bytes{};
    int Byte(int n) const { return bytes.at(static_cast<size_t>(n - 1)); }
};

// The one serial link of the program: every sensor command goes through it, one exchange at a
// time, on the calling thread.
class SensorCommunication {
public:
    static constexpr int kFrameSpacingMs = 10;
    static constexpr int kResponseTimeoutMs = 66;
    static constexpr int kRetryPauseMs = 10;
    static constexpr int kEchoWaitMs = 20;
    // A waveform travels in blocks of this many bytes; no frequency class sends more blocks than
    // kMostAcousticBlocks.
    static constexpr int kAcousticBlockBytes = 80;
    static constexpr int kMostAcousticBlocks = 21;

    static constexpr int32_t errCannotOpenCommPort = LinkErrors::errCannotOpenCommPort;
    static constexpr int32_t errNoResponse = LinkErrors::errNoResponse;
    static constexpr int32_t errInvalidIDtag = LinkErrors::errInvalidIDtag;
    static constexpr int32_t errInvalidChecksum = LinkErrors::errInvalidChecksum;
    static constexpr int32_t errAcousticDataTimeOut = LinkErrors::errAcousticDataTimeOut;

    explicit SensorCommunication(std::unique_ptr<SerialPort> port = CreateSystemSerialPort());
    ~SensorCommunication();
    SensorCommunication(const SensorCommunication&) = delete;
    SensorCommunication& operator=(const SensorCommunication&) = delete;

    // Raises errCannotOpenCommPort; OpenProblem() then says why ("in use by another program").
    void OpenCommPort();
    const QString& OpenProblem() const { return m_openProblem; }
    void CloseCommPort();
    int32_t PortNumber() const { return m_portNumber; }
    void SetPortNumber(int32_t n) { m_portNumber = n; }
    bool PortIsOpen() const;
    bool SingleWireComm() const { return m_singleWire; }
    void SetSingleWireComm(bool on) { m_singleWire = on; }
    // Least time between frame starts; kFrameSpacingMs unless a test run lowered it (FrameSpacing).
    int FrameSpacingMs() const { return m_frameSpacingMs; }
    void SetFrameSpacingMs(int ms) { m_frameSpacingMs = ms; }

    // Called before every frame goes out, outside any wait: the window lets its events run
    // there, so that a long job does not freeze it. Empty by default.
    void SetBetweenExchanges(std::function<void()> hook) { m_betweenExchanges = std::move(hook); }

    // Keeps the between-exchanges hook out for a scope: frames whose timing is tight (a silence
    // that must reach every sensor but one) go out back to back, the window's events after them.
    class BackToBack {
    public:
        explicit BackToBack(SensorCommunication& link) : m_link(link) { ++m_link.m_backToBack; }
        ~BackToBack() { --m_link.m_backToBack; }
        BackToBack(const BackToBack&) = delete;
        BackToBack& operator=(const BackToBack&) = delete;

    private:
        SensorCommunication& m_link;
    };

    // Told how many waveform bytes have come in so far while GetAcousticData waits (received
    // of total), each time the count grows. Empty by default.
    void SetAcousticProgress(std::function<void(int received, int total)> hook) {
        m_acousticProgress = std::move(hook);
    }

    // The clock every wait of the link goes by; the real one unless a caller gives another,
    // which must outlive the link (or be replaced first). nullptr brings the real one back.
    void SetClock(LinkClock* clock);

    void AutoSetSingleWireComm();
    // A port that takes no byte (closed, converter unplugged) raises errCannotOpenCommPort
    // with the description "Cannot write to Comm Port n".
    void SendCommand(uint8_t idTag, uint8_t command, int32_t data, uint8_t dataHigh);
    // One exchange, tried once more after 10 ms on any failure. An answer that repeats another
    // request's command code or EEPROM address (identification and EEPROM reads repeat theirs)
    // is a late answer to an earlier request: it is skipped and the wait for this request's
    // answer goes on within the same 66 ms.
    ResponseBytes SendCommandAndGetResponse(uint8_t idTag, uint8_t command, int32_t data,
                                            uint8_t dataHigh);
    // Entry i of the result is waveform byte i + 1. byteCount reads only the first bytes of the
    // transfer (a sensor told to stop after a number of blocks sends no more); without it the
    // whole transfer of the frequency class. The time-out per attempt is the class's either way.
    // A count outside 1 to the class's whole transfer is refused before anything is sent.
    std::vector<uint8_t> GetAcousticData(uint8_t idTag, int32_t modelFreq, bool lowVoltage,
                                         bool option1, bool option2, int32_t retries,
                                         std::optional<int> byteCount = std::nullopt);
    const std::vector<uint8_t>& AcousticBuffer() const { return m_acoustic; }

    // The most recent frames sent and read, with the answers refused and the exchanges that
    // failed: what the bus monitor shows. Kept whether or not anybody looks.
    const LinkTraffic& Traffic() const { return m_traffic; }

    // Transfer size and time-out per attempt of a waveform for a frequency class; false when the
    // class is not supported.
    static bool AcousticTransfer(int32_t modelFreq, bool lowVoltage, int* bytes, int* timeoutMs);

private:
    using Clock = std::chrono::steady_clock;

    // Raises errCannotOpenCommPort ("Cannot write to Comm Port n") when the port takes no byte.
    void TransmitFrame(const FrameCodec::Frame& frame);
    // Reads responses until one that can answer `request` comes, all within one time-out.
    ResponseBytes GetResponse(const FrameCodec::Frame& request);
    ResponseBytes ReadResponseFrame(const FrameCodec::Frame& request, Clock::time_point deadline);
    // Into the record, and into the traffic log while monitoring is on.
    void Record(TrafficEntry entry);
    TrafficEntry EntryFor(const FrameCodec::Frame& request, TrafficEntry::Direction direction,
                          TrafficEntry::Mark mark) const;
    int MsSinceRequest() const;
    // Rounded up, so a wait never ends early by a fraction of a millisecond.
    int MsLeft(Clock::time_point deadline) const;
    // One attempt: send the request, read its answer.
    ResponseBytes Exchange(uint8_t idTag, uint8_t command, int32_t data, uint8_t dataHigh);
    void Pause(int milliseconds);
    void ConsumeEcho();

    std::unique_ptr<SerialPort> m_port;
    LinkClock* m_clock = &LinkClock::Real();
    int32_t m_portNumber = 1;
    bool m_singleWire = false;
    int m_frameSpacingMs = kFrameSpacingMs;
    // Frame starts are spaced on a fine clock so that "10 ms apart" holds to the microsecond,
    // not just to the millisecond tick.
    Clock::time_point m_lastCommandTime;
    std::vector<uint8_t> m_acoustic;
    std::function<void()> m_betweenExchanges;
    int m_backToBack = 0;
    std::function<void(int, int)> m_acousticProgress;
    QString m_openProblem;
    LinkTraffic m_traffic;
};
