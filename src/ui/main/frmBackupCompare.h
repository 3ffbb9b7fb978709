#pragma once

#include "fleet/BackupCompare.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;
class frmMain;

// Tools > Compare with Backup and Restore from Backup: a backup folder against the sensors of
// the last search. The table lists, per sensor, the parameters that differ (Save CSV keeps it);
// the list below it chooses the sensors to restore (those that differ are ticked), and Restore
// programs them from the backup with read-back, one result line per sensor. The status poll rests
// while the window is open.
class frmBackupCompare : public QDialog {
    Q_OBJECT
public:
    frmBackupCompare(frmMain& main, bool restore);
    ~frmBackupCompare() override;

    QLineEdit* txtFolder;
    QPushButton* cmdBrowse;
    QPushButton* cmdCompare;
    QTableWidget* tblComparison;
    QListWidget* lstRestore;
    QPushButton* cmdRestore;
    QPushButton* cmdSaveCsv;
    QListWidget* lstResults;
    QPushButton* cmdClose;

    bool Running() const { return m_running; }
    const ComparisonReport& Report() const { return m_report; }

protected:
    void reject() override;

private:
    // Starts a bus job unless one of this window's is running.
    void Start(const QString& name, void (frmBackupCompare::*job)());
    void RunCompare();
    void RunRestore();
    void ShowReport();
    void SaveCsv();
    void Say(const QString& line);

    frmMain& m_main;
    bool m_pollWasRunning = false;
    bool m_running = false;
    bool m_closeWhenDone = false;
    ComparisonReport m_report;
};
