#pragma once

#include "ui/factory/FactoryBusDialog.h"

#include <cstdint>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

// The blocking distance of the sensor the main window shows: its long-ping lock-out LockOutLp
// in Timer1 ticks (echoes that early are ignored). Program Unit writes the typed value, restarts
// the sensor and shows what it then reads back.
class frmBlockDistance : public FactoryBusDialog {
    Q_OBJECT
public:
    explicit frmBlockDistance(frmMain& main);

    QLineEdit* txtLockout;
    QLabel* lblDisruption;
    QLabel* lblFeedback;
    QPushButton* cmdProgramUnit;
    QPushButton* cmdExit;

private:
    // The typed lock-out as the whole number that would be written, or nullopt with the reason
    // when it is no number or does not fit the sensor's field.
    static std::optional<int32_t> LockoutFromText(const QString& text, QString* refusal);
    void ReadLockout();
    void ProgramUnit();
    void Program(int32_t ticks);
    void ShowProblem(const QString& text);

    int m_idTag;
};
