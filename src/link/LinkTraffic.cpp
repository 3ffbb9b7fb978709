/*
 * Keeps the newest entries in a ring indexed by sequence modulo capacity, so Add overwrites the
 * oldest slot and Since rebuilds the held window from sequence numbers alone.
 */
#include "link/LinkTraffic.h"

#include <QDateTime>
#include <algorithm>

LinkTraffic::LinkTraffic(int capacity) : m_ring(static_cast<size_t>(std::max(1, capacity))) {}

void LinkTraffic::Add(TrafficEntry entry) {
    entry.sequence = m_next++;
    if (entry.timeMs == 0)
        entry.timeMs = QDateTime::currentMSecsSinceEpoch();
    m_ring[entry.sequence % m_ring.size()] = entry;
}

std::vector<TrafficEntry> LinkTraffic::Since(quint64 after) const {
    const quint64 newest = Newest();
    const quint64 size = m_ring.size();
    // With capacity 4 and newest 10 the ring holds 7 to 10; before it first wraps, the oldest is
    // 1.
    const quint64 oldest = newest >= size ? newest - size + 1 : 1;
    const quint64 first = std::max(after + 1, oldest);
    std::vector<TrafficEntry> out;
    if (first > newest)
        return out;
    out.reserve(static_cast<size_t>(newest - first + 1));
    for (quint64 s = first; s <= newest; ++s)
        out.push_back(m_ring[s % size]);
    return out;
}
