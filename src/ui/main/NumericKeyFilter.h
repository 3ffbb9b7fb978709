#pragma once

#include <QObject>
#include <functional>

class QLineEdit;

// The key filter of the main window's number boxes: digits, backspace, Enter and one decimal
// point; a second point is dropped, and so is every other key that would type something. Keys
// that type nothing (Tab, arrows, Delete, Home, End, select-all and copy) keep their meaning.
// The preset temperature also takes a leading minus: Celsius presets below zero are real.
class NumericKeyFilter : public QObject {
    Q_OBJECT
public:
    // Owned by box; enter runs on Enter (the key is then used up), may be empty.
    NumericKeyFilter(QLineEdit* box, bool minusAllowed, std::function<void()> enter);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* m_box;
    bool m_minus;
    std::function<void()> m_enter;
};
