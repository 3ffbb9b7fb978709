#pragma once

#include "link/FrameCodec.h"

#include <QtGlobal>
#include <array>
#include <cstdint>
#include <vector>

// One frame the link sent or read, or a note on an exchange that went wrong (no answer, a port
// that took no byte, a waveform transfer). The bus monitor shows these; the traffic log writes
// them as its lines.
struct TrafficEntry {
    enum class Direction : uint8_t { Out, In, Note };
    enum class Mark : uint8_t {
        None,
        BadChecksum,     // In: bytes 1..5 do not sum to byte 6
        WrongIDTag,      // In: another ID tag answered
        Stale,           // In: a late answer to an earlier request, skipped
        TimeOut,         // Note: no whole answer within the response time-out
        WriteFailed,     // Note: the port took no byte (value: the port number)
        Waveform,        // In: a waveform transfer arrived whole (value: its bytes)
        WaveformTimeOut, // Note: an attempt at a waveform ran out of time (value: bytes expected)
    };

    quint64 sequence = 0; // counts from 1, given by LinkTraffic
    qint64 timeMs = 0;    // wall clock, milliseconds since the epoch
    Direction direction = Direction::Note;
    Mark mark = Mark::None;
    // The request this entry belongs to: an answer is filed under what was asked.
    uint8_t idTag = 0;
    uint8_t command = 0;
    uint8_t byteCount = 0; // bytes used of `bytes`
    std::array<uint8_t, FrameCodec::kFrameSize> bytes{};
    int responseMs = -1; // In: from the request's start byte to its answer's last byte
    int value = 0;       // see Mark

    // An answer the request did not get: the link retries or skips it.
    bool Unmatched() const { return mark == Mark::WrongIDTag || mark == Mark::Stale; }
};

// The link's record of its most recent traffic: a fixed ring, filled on the link's own thread as
// frames go and come. Adding costs one small copy and no allocation, so the record is always on
// and a monitor opened later still sees what led up to it.
class LinkTraffic {
public:
    static constexpr int kDefaultCapacity = 4096;

    explicit LinkTraffic(int capacity = kDefaultCapacity);

    // Stamps the entry with the next sequence number (and the time, when it has none).
    void Add(TrafficEntry entry);
    // The entries after sequence `after`, oldest first (those the ring still holds).
    std::vector<TrafficEntry> Since(quint64 after) const;
    // Sequence number of the newest entry; 0 before the first.
    quint64 Newest() const { return m_next - 1; }
    int Capacity() const { return static_cast<int>(m_ring.size()); }

private:
    std::vector<TrafficEntry> m_ring;
    quint64 m_next = 1;
};
