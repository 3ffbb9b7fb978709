#include "Instrument.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <unistd.h>

namespace kestasim {

namespace {
constexpr int kScanSlots = 16;
constexpr double kByteMs = 10.0 / 19.2;
} // namespace

bool Instrument::Open(QString* error) {
    return m_pty.Open(error);
}

QByteArray Instrument::Reading(double volts) {
    volts = std::clamp(volts, -10.0, 10.0);
    // Sign, then as many decimals as fit in seven characters: "+4.7612", "+10.000".
    const int decimals = std::fabs(volts) >= 9.99995 ? 3 : 4;
    QByteArray text = QByteArray::number(std::fabs(volts), 'f', decimals);
    text.prepend(volts < 0 ? '-' : '+');
    return text.left(7).rightJustified(7, ' ');
}

void Instrument::Write(const QByteArray& bytes) {
    // A reader that went away must not stall the simulator: what does not fit is lost.
    const ssize_t n = ::write(m_pty.MasterFd(), bytes.constData(), size_t(bytes.size()));
    (void)n;
}

void Instrument::OnReadable(SimClock::time_point now) {
    char buf[512];
    const ssize_t n = ::read(m_pty.MasterFd(), buf, sizeof buf);
    for (ssize_t i = 0; i < n; ++i) {
        if (buf[i] == '\r' || buf[i] == '\n') {
            if (!m_line.trimmed().isEmpty())
                Command(m_line.trimmed(), now);
            m_line.clear();
        } else if (m_line.size() < 200) {
            m_line.append(buf[i]);
        }
    }
}

void Instrument::Command(const QByteArray& line, SimClock::time_point now) {
    const QList<QByteArray> words = line.simplified().split(' ');
    const QByteArray verb = words.value(0).toLower();
    Write(line + '\r'); // the instrument echoes what it accepted
    if (verb == "stop") {
        m_running = false;
    } else if (verb == "start") {
        m_running = true;
        m_next = now;
    } else if (verb == "srate" && words.size() > 1) {
        m_srate = std::clamp(words[1].toInt(), 1, 1000000);
    } else if (verb == "slist" && words.size() > 2) {
        // "slist <position> x<hex>": gain in the high byte, channel in the low; xffff ends the
        // list.
        const int position = words[1].toInt();
        bool ok = false;
        const int code =
            words[2].startsWith('x') ? words[2].mid(1).toInt(&ok, 16) : words[2].toInt(&ok);
        if (!ok || position < 0 || position >= kScanSlots)
            return;
        if (int(m_scanList.size()) <= position)
            m_scanList.resize(size_t(position) + 1, -1);
        m_scanList[size_t(position)] = code == 0xffff ? -1 : (code & 0xff);
    }
    // "float" and anything else: accepted, nothing to do (readings are always in volts).
}

std::optional<SimClock::time_point> Instrument::NextDue() const {
    if (!m_running)
        return std::nullopt;
    return m_next;
}

void Instrument::Tick(SimClock::time_point now, const std::function<double(int)>& volts) {
    if (!m_running || now < m_next)
        return;
    QByteArray record;
    for (int ch : m_scanList) {
        if (ch < 0)
            break; // the list ends at the first terminator
        record += "sc" + Reading(volts(ch));
    }
    if (record.isEmpty())
        record = "sc" + Reading(0.0);
    Write(record);
    // One record per scan at the sample rate (750 gives 5 ms), never faster than the line.
    double periodMs = std::clamp(m_srate / 150.0, 2.0, 1000.0);
    if (!m_fast)
        periodMs = std::max(periodMs, record.size() * kByteMs);
    m_next = std::max(m_next + std::chrono::duration_cast<SimClock::duration>(
                                   std::chrono::duration<double, std::milli>(periodMs)),
                      now);
}

} // namespace kestasim
