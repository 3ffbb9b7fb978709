#pragma once

#include <QDialog>
#include <QList>

class QComboBox;
class QLabel;
class QPushButton;
class frmMain;

// Gives the shown sensor a new ID tag. Offers only the ID tags no sensor of the last search uses;
// OK reprograms the sensor and asks for a new search, which finds it under its new tag and
// selects it. The status poll is stopped while the dialog is open.
class frmChangeIDTag : public QDialog {
    Q_OBJECT
public:
    explicit frmChangeIDTag(frmMain& main);

    bool ChangeMade() const { return m_changeMade; }

    QLabel* lblChangeID1;
    QComboBox* cboAvailableIDs;
    QPushButton* cmdOk;
    QPushButton* cmdCancel;

protected:
    // Esc and the title bar's close come here as well as cmdCancel.
    void reject() override;

private:
    void cmdOk_Click();

    frmMain& m_main;
    bool m_pollWasRunning = false;
    bool m_changeMade = false;
};
