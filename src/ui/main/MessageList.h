#pragma once

#include <QListWidget>

// lstMessages: the one place the program reports progress and non-fatal problems. A message
// equal to the previous one is not repeated; past 1001 lines the list starts afresh.
class MessageList : public QListWidget {
    Q_OBJECT
public:
    static constexpr int kMaxIndex = 1001;

    explicit MessageList(QWidget* parent = nullptr);

    // Adds a line (or finds the identical previous one) and returns its index.
    int Message1(const QString& text);
    // Extends an existing line (the search's progress dots) and repaints it.
    void AppendToLine(int index, const QString& more);
    QString LastLine() const;
    // While set, a click on a "Searching for Sensors" line does not open the search options.
    void SetClickHandling(bool on) { m_clickHandling = on; }

signals:
    void searchLineClicked();

protected:
    // The newest line stays in view when the list is made smaller.
    void resizeEvent(QResizeEvent* event) override;

private:
    QString m_lastMessage;
    int m_lastIndex = -1;
    bool m_clickHandling = true;
};
