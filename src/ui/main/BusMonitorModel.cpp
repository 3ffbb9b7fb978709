/*
 * Keeps two deques: m_all holds every entry taken in, up to kMaxLines, and m_shown holds those
 * that pass the ID tag filter, which are the table's rows. Append adds to both and signals the
 * inserted rows. It then trims m_all in chunks and drops from m_shown any row older than the
 * oldest entry kept. SetIDTagFilter rebuilds m_shown from m_all under a model reset, so a new
 * filter can bring back lines that were hidden before, as long as m_all still holds them. data
 * formats each cell through Text, shows faulty lines in red and notes in grey.
 */
#include "ui/main/BusMonitorModel.h"

#include <QBrush>
#include <QColor>
#include <QDateTime>
#include <QFontDatabase>

namespace {
using Mark = TrafficEntry::Mark;
using Dir = TrafficEntry::Direction;

// Only the first byteCount bytes, as uppercase two-digit hex separated by spaces; bytes 0x0A and
// 0xFF give "0A FF".
QString Hex(const TrafficEntry& e) {
    QString t;
    for (int i = 0; i < e.byteCount; ++i) {
        if (i > 0)
            t += QLatin1Char(' ');
        t += QStringLiteral("%1")
                 .arg(e.bytes[static_cast<size_t>(i)], 2, 16, QLatin1Char('0'))
                 .toUpper();
    }
    return t;
}

// The ID tag on the line: the sender's for an answer (a wrong one shows as such), the
// addressee's otherwise.
int LineIDTag(const TrafficEntry& e) {
    // An incoming entry with no bytes falls back to idTag.
    return e.direction == Dir::In && e.byteCount > 0 ? e.bytes[0] : e.idTag;
}

bool Faulty(const TrafficEntry& e) {
    // A waveform carries a mark but is not a fault, so it is not shown in red.
    return e.mark != Mark::None && e.mark != Mark::Waveform;
}
} // namespace

BusMonitorModel::BusMonitorModel(QObject* parent) : QAbstractTableModel(parent) {}

bool BusMonitorModel::Passes(const TrafficEntry& e) const {
    // Matching either tag lets an answer from the wrong ID tag show under the sensor that was
    // asked and also under the tag it carried.
    return m_filter == kAllIDTags || e.idTag == m_filter || LineIDTag(e) == m_filter;
}

void BusMonitorModel::Append(const std::vector<TrafficEntry>& entries) {
    if (entries.empty())
        return;
    std::vector<TrafficEntry> passing;
    for (const TrafficEntry& e : entries) {
        m_all.push_back(e);
        if (Passes(e))
            passing.push_back(e);
    }
    if (!passing.empty()) {
        const int first = static_cast<int>(m_shown.size());
        // The rows must be announced before m_shown changes; Qt's model contract requires the
        // insert to sit between these two calls.
        beginInsertRows({}, first, first + static_cast<int>(passing.size()) - 1);
        m_shown.insert(m_shown.end(), passing.begin(), passing.end());
        endInsertRows();
    }
    if (m_all.size() <= static_cast<size_t>(kMaxLines))
        return;
    // Trimmed in chunks, so a busy bus does not shift the table at every line.
    const size_t keep = kMaxLines - kMaxLines / 10;
    while (m_all.size() > keep)
        m_all.pop_front();
    // m_shown is a subsequence of m_all in the same order, and sequences rise toward the back. So
    // the rows older than m_all's oldest entry form a prefix of m_shown, counted here from the
    // front.
    const quint64 oldest = m_all.front().sequence;
    int drop = 0;
    while (drop < static_cast<int>(m_shown.size()) &&
           m_shown[static_cast<size_t>(drop)].sequence < oldest)
        ++drop;
    if (drop > 0) {
        beginRemoveRows({}, 0, drop - 1);
        m_shown.erase(m_shown.begin(), m_shown.begin() + drop);
        endRemoveRows();
    }
}

void BusMonitorModel::Clear() {
    beginResetModel();
    m_all.clear();
    m_shown.clear();
    endResetModel();
}

void BusMonitorModel::SetIDTagFilter(int idTag) {
    // An unchanged filter skips the reset, which keeps the view's scroll position and selection.
    if (idTag == m_filter)
        return;
    beginResetModel();
    m_filter = idTag;
    m_shown.clear();
    for (const TrafficEntry& e : m_all)
        if (Passes(e))
            m_shown.push_back(e);
    endResetModel();
}

int BusMonitorModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_shown.size());
}

int BusMonitorModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QString BusMonitorModel::MarkText(const TrafficEntry& e) {
    switch (e.mark) {
    case Mark::None:
        return {};
    case Mark::BadChecksum:
        return QStringLiteral("bad checksum");
    case Mark::WrongIDTag:
        return QStringLiteral("unmatched: wrong ID tag");
    case Mark::Stale:
        return QStringLiteral("unmatched: late answer, skipped");
    case Mark::TimeOut:
        return QStringLiteral("no answer");
    case Mark::WriteFailed:
        return QStringLiteral("port took no byte");
    case Mark::Waveform:
        return QStringLiteral("waveform");
    case Mark::WaveformTimeOut:
        return QStringLiteral("waveform timed out");
    }
    return {};
}

QString BusMonitorModel::Text(const TrafficEntry& e, int column) {
    switch (column) {
    case ColTime:
        // The time is shown in local time, to the millisecond.
        return QDateTime::fromMSecsSinceEpoch(e.timeMs).toString(QStringLiteral("HH:mm:ss.zzz"));
    case ColDirection:
        return e.direction == Dir::Out  ? QStringLiteral("Out")
               : e.direction == Dir::In ? QStringLiteral("In")
                                        : QString();
    case ColBytes:
        // A waveform line shows its length from value instead of the bytes.
        if (e.mark == Mark::Waveform)
            return QStringLiteral("%1 bytes").arg(e.value);
        return Hex(e);
    case ColIDTag:
        return QString::number(LineIDTag(e));
    case ColCommand: {
        const char* name = FrameCodec::CommandName(e.command);
        // A known command shows as "Name (number)"; an unknown one shows as the bare number.
        return name ? QStringLiteral("%1 (%2)").arg(QLatin1String(name)).arg(e.command)
                    : QString::number(e.command);
    }
    case ColMark:
        return MarkText(e);
    case ColResponseMs:
        // A negative response time means there is none, shown as an empty cell.
        return e.responseMs >= 0 ? QString::number(e.responseMs) : QString();
    default:
        return {};
    }
}

QVariant BusMonitorModel::data(const QModelIndex& index, int role) const {
    // An index past the shown rows returns an empty QVariant, so EntryAt is never reached out of
    // range.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const TrafficEntry& e = EntryAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return Text(e, index.column());
    case Qt::ForegroundRole:
        if (Faulty(e))
            return QBrush(QColor(0xB0, 0x00, 0x20));
        if (e.direction == Dir::Note)
            return QBrush(QColor(0x60, 0x60, 0x60));
        return {};
    case Qt::FontRole:
        if (index.column() == ColBytes)
            return QFontDatabase::systemFont(QFontDatabase::FixedFont);
        return {};
    case Qt::TextAlignmentRole:
        if (index.column() == ColIDTag || index.column() == ColResponseMs)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

QVariant BusMonitorModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case ColTime:
        return tr("Time");
    case ColDirection:
        return tr("Dir");
    case ColBytes:
        return tr("Bytes");
    case ColIDTag:
        return tr("ID Tag");
    case ColCommand:
        return tr("Command");
    case ColMark:
        return tr("Mark");
    case ColResponseMs:
        return tr("ms");
    default:
        return {};
    }
}
