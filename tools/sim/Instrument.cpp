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

Instrument::Instrument(bool fast, const InstrumentFaults* faults, const QString& link)
    : m_fast(fast), m_faults(faults) {
    m_port.SetLink(link);
}

bool Instrument::Plug(QString* error) {
    m_line.clear(); // a new converter starts with an empty line
    return m_port.Plug(error);
}

void Instrument::Unplug() {
    m_port.Unplug();
}

// Switched off, the instrument forgets its scan list, rate and stream; on again it starts from
// its power-up state, as the real one does.
void Instrument::PowerOff() {
    m_line.clear();
    m_scanList = {0};
    m_srate = 750;
    m_running = false;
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
    const ssize_t n = ::write(m_port.MasterFd(), bytes.constData(), size_t(bytes.size()));
    (void)n;
}

void Instrument::OnReadable(SimClock::time_point now) {
    char buf[512];
    const ssize_t n = ::read(m_port.MasterFd(), buf, sizeof buf);
    if (m_faults->silent) { // the bytes reach a switched-off instrument and go nowhere
        PowerOff();
        return;
    }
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
    if (!m_running || !m_port.IsPlugged())
        return std::nullopt;
    return m_next;
}

void Instrument::Tick(SimClock::time_point now, const std::function<double(int)>& volts) {
    if (m_faults->silent)
        PowerOff();
    if (!m_running || !m_port.IsPlugged() || now < m_next)
        return;
    QByteArray record;
    for (int ch : m_scanList) {
        if (ch < 0)
            break; // the list ends at the first terminator
        record += "sc" + Reading(volts(ch) + m_faults->Offset(ch));
    }
    if (record.isEmpty())
        record = "sc" + Reading(0.0);
    // The period follows the record as meant, not as spoilt.
    const qsizetype length = record.size();
    if (m_faults->garbageShare > 0.0 &&
        std::uniform_real_distribution<double>(0.0, 1.0)(m_rng) < m_faults->garbageShare)
        record = Garble(record, m_rng);
    Write(record);
    // One record per scan at the sample rate (750 gives 5 ms), never faster than the line.
    double periodMs = std::clamp(m_srate / 150.0, 2.0, 1000.0);
    if (!m_fast)
        periodMs = std::max(periodMs, length * kByteMs);
    m_next = std::max(m_next + std::chrono::duration_cast<SimClock::duration>(
                                   std::chrono::duration<double, std::milli>(periodMs)),
                      now);
}

} // namespace kestasim
