#pragma once

#include "link/LinkTraffic.h"

#include <QAbstractTableModel>
#include <deque>
#include <vector>

// The bus monitor's lines: one per frame sent or read and per note, newest last, at most
// kMaxLines (the oldest go first). A filter by ID tag shows only the lines of one sensor: its
// requests, and the answers and notes that belong to them.
class BusMonitorModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        ColTime,
        ColDirection,
        ColBytes,
        ColIDTag,
        ColCommand,
        ColMark,
        ColResponseMs,
        ColumnCount
    };
    static constexpr int kMaxLines = 20000;
    static constexpr int kAllIDTags = -1;

    explicit BusMonitorModel(QObject* parent = nullptr);

    void Append(const std::vector<TrafficEntry>& entries);
    void Clear();
    // kAllIDTags shows every line.
    void SetIDTagFilter(int idTag);
    int IDTagFilter() const { return m_filter; }
    // The lines shown, oldest first.
    const std::deque<TrafficEntry>& Shown() const { return m_shown; }
    const TrafficEntry& EntryAt(int row) const { return m_shown.at(static_cast<size_t>(row)); }

    // The column texts of one line, as the table shows them.
    static QString Text(const TrafficEntry& e, int column);
    static QString MarkText(const TrafficEntry& e);
    bool Passes(const TrafficEntry& e) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::deque<TrafficEntry> m_all;
    std::deque<TrafficEntry> m_shown;
    int m_filter = kAllIDTags;
};
