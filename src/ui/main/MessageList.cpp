/*
 * A list widget that holds the program's message lines. It wraps long lines, skips a repeat of the
 * last line and clears itself when it grows too long. Message1 and AppendToLine change lines; a
 * click on a search line emits searchLineClicked, and a double-click adds a timestamp line.
 */
#include "ui/main/MessageList.h"

#include <QDateTime>

MessageList::MessageList(QWidget* parent) : QListWidget(parent) {
    setObjectName(QStringLiteral("lstMessages"));
    // Long lines (the start-up advice, a port's reason) wrap inside the list, whatever its
    // width beside the docks; each line shows whole on hover as well.
    setWordWrap(true);
    setTextElideMode(Qt::ElideNone);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        if (m_clickHandling && item->text().startsWith(QLatin1String("Searching for Sensors")))
            emit searchLineClicked();
    });
    connect(this, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) {
        // Goes through Message1, so two double-clicks in the same second add only one line.
        const QDateTime now = QDateTime::currentDateTime();
        Message1(now.date().toString(Qt::ISODate) + QLatin1Char(' ') +
                 now.time().toString(QStringLiteral("HH:mm:ss")));
    });
}

int MessageList::Message1(const QString& text) {
    // A repeat returns the earlier index without adding a line; the index check stops a stale
    // index from being returned after other code emptied the list.
    if (m_lastIndex >= 0 && text == m_lastMessage && m_lastIndex < count())
        return m_lastIndex;
    m_lastMessage = text;
    // With 1002 lines, 1001 >= kMaxIndex, so the list is cleared and the new line becomes index 0.
    // Indexes returned earlier then point at nothing, which AppendToLine ignores.
    if (count() - 1 >= kMaxIndex)
        clear();
    addItem(text);
    m_lastIndex = count() - 1;
    item(m_lastIndex)->setToolTip(text);
    scrollToBottom();
    return m_lastIndex;
}

void MessageList::AppendToLine(int index, const QString& more) {
    QListWidgetItem* it = item(index);
    if (!it)
        return;
    it->setText(it->text() + more);
    it->setToolTip(it->text());
    // repaint() draws at once rather than queuing an update.
    viewport()->repaint();
}

void MessageList::resizeEvent(QResizeEvent* event) {
    QListWidget::resizeEvent(event);
    scrollToBottom();
}

QString MessageList::LastLine() const {
    return count() > 0 ? item(count() - 1)->text() : QString();
}
