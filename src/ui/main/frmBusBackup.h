#pragma once

#include <QDialog>
#include <QList>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class frmMain;

// Tools > Bus Backup: every sensor of the last search read once and kept in a new backup folder
// below the chosen one. A progress bar per sensor; Cancel (or closing) stops between sensors and
// leaves no folder. The status poll rests while the window is open.
class frmBusBackup : public QDialog {
    Q_OBJECT
public:
    explicit frmBusBackup(frmMain& main);
    ~frmBusBackup() override;

    QLineEdit* txtFolder;
    QPushButton* cmdBrowse;
    QPushButton* cmdStart;
    QPushButton* cmdCancel;
    QLabel* lblResult;
    QList<QProgressBar*> prgSensors; // one per sensor, in ID order

    bool Running() const { return m_running; }

protected:
    void reject() override;

private:
    void Start();
    void RunBackup();

    frmMain& m_main;
    bool m_pollWasRunning = false;
    bool m_running = false;
    bool m_cancelRequested = false;
    bool m_closeWhenDone = false;
};
