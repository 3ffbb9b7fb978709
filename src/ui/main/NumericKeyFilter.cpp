#include "ui/main/NumericKeyFilter.h"

#include <QKeyEvent>
#include <QLineEdit>

NumericKeyFilter::NumericKeyFilter(QLineEdit* box, bool minusAllowed, std::function<void()> enter)
    : QObject(box), m_box(box), m_minus(minusAllowed), m_enter(std::move(enter)) {}

bool NumericKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_enter)
            m_enter();
        return true;
    case Qt::Key_Backspace:
        return false;
    default:
        break;
    }
    // A paste could bring in anything; the other shortcuts (select, copy, undo) type nothing.
    if (key->matches(QKeySequence::Paste))
        return true;
    const QString text = key->text();
    // An Alt+letter that no menu took must not type its letter (it would read as 0).
    if ((key->modifiers() & Qt::AltModifier) && !text.isEmpty() && text.at(0).isPrint())
        return true;
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    if (text.isEmpty() || !text.at(0).isPrint())
        return false; // types nothing
    if (text.size() != 1)
        return true;
    const QChar c = text.at(0);
    if (c.isDigit() && c.unicode() < 128)
        return false;
    if (c == QLatin1Char('.'))
        return m_box->text().contains(QLatin1Char('.')) &&
               !m_box->selectedText().contains(QLatin1Char('.'));
    if (c == QLatin1Char('-') && m_minus)
        return m_box->cursorPosition() != 0 || m_box->text().startsWith(QLatin1Char('-'));
    return true;
}
