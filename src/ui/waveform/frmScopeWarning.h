#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// Asks the user to confirm before a capture disturbs the selected sensor. Accepted by
// EnterDisplay; AbortDisplay, Esc and the title bar's close leave the viewer unopened.
class frmScopeWarning : public QDialog {
    Q_OBJECT
public:
    explicit frmScopeWarning(QWidget* parent = nullptr);

    static QString WarningText();

    QLabel* lblWarning;
    QPushButton* EnterDisplay;
    QPushButton* AbortDisplay;
};
