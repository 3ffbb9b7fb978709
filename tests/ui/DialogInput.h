#pragma once

// User input for the dialog tests, delivered as the window system would hand it to a widget
// (through the application, so event filters see it). The ui test program does not link the
// QtTest library; these cover what the dialog tests need of it.

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QtWidgets/qtestsupport_widgets.h>

namespace DialogInput {

inline void KeyClick(QWidget* w, Qt::Key key, const QString& text = {},
                     Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(w, &release);
}

// Types `text` one character at a time.
inline void KeyClicks(QWidget* w, const QString& text) {
    for (const QChar ch : text) {
        const char16_t u = ch.toUpper().unicode();
        const bool named = (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || u == u' ' ||
                           u == u'-' || u == u'.' || u == u'+';
        KeyClick(w, named ? static_cast<Qt::Key>(u) : Qt::Key_unknown, QString(ch));
    }
}

// Ctrl+V, as the keyboard sends it.
inline void Paste(QWidget* w) {
    KeyClick(w, Qt::Key_V, QString(QChar(0x16)), Qt::ControlModifier);
}

// A left click in the middle of the button.
inline void Click(QAbstractButton* b) {
    const QPointF at = QPointF(b->rect().center());
    const QPointF global = QPointF(b->mapToGlobal(b->rect().center()));
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(b, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(b, &release);
}

inline bool Exposed(QWidget* w) {
    return QTest::qWaitForWindowExposed(w);
}

} // namespace DialogInput
