/*
 * Install gives a line edit two guards, a key filter and a validator, both owned by the box so
 * they go when it does. The key filter consumes any typed text except single digits without Ctrl
 * or Alt. The validator keeps out text that arrives without a key press.
 */
#include "ui/main/DigitKeyFilter.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>

void DigitKeyFilter::Install(QLineEdit* box) {
    box->installEventFilter(new DigitKeyFilter(box));
    // The key filter cannot see a paste from the context menu or a drop; the validator can.
    box->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), box));
}

bool DigitKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Paste keys are consumed here; a paste from the context menu still meets the validator.
    if (key->matches(QKeySequence::Paste))
        return true;
    switch (key->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return false;
    default:
        break;
    }
    const QString text = key->text();
    if (text.isEmpty())
        return false; // navigation and modifier keys type nothing
    const bool plainDigit = text.size() == 1 && text.at(0) >= QLatin1Char('0') &&
                            text.at(0) <= QLatin1Char('9') &&
                            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    // Returning true consumes the key. For example, "a" or Ctrl+5 is blocked, while a plain "5"
    // reaches the box.
    return !plainDigit;
}
