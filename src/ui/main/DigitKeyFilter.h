#pragma once

#include <QObject>

class QLineEdit;

// Number boxes of the dialogs take only the digits 0 to 9 and backspace: a key that would type
// anything else is dropped, and so is paste. Keys that type nothing (arrows, Delete, Home, End)
// and the dialog keys (Tab, Enter, Escape) keep their usual meaning.
class DigitKeyFilter : public QObject {
    Q_OBJECT
public:
    // Filters `box` for its lifetime; also refuses non-digits dropped or pasted from its menu.
    static void Install(QLineEdit* box);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit DigitKeyFilter(QObject* parent) : QObject(parent) {}
};
