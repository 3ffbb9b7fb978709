#pragma once

#include "ui/factory/FactoryBusDialog.h"

#include <QList>
#include <memory>

class CeTestRun;
class DataqModule;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTimer;

// The unattended CE test: every sensor found gets the test configuration, then once a second
// all of them ping together, each range is read over the bus and the outputs of ID tags 1 to 8
// through the data-acquisition instrument on its own port, and every reading is judged and
// appended to a numbered result file. The loop itself is CeTestRun (shared with kesta-cli); this
// window shows it and steers it.
//
// The samples are bus jobs of the main window's guard. A close asked for while the settings are
// written or a sample runs stops the test and waits for that job to end before the window goes.
class frmCeTest : public FactoryBusDialog {
    Q_OBJECT
public:
    explicit frmCeTest(frmMain& main);
    ~frmCeTest() override;

    CeTestRun& Run() { return *m_run; }
    DataqModule& Dataq() { return *m_dataq; }
    // The settings have been written and verified; Start is possible.
    bool Ready() const { return m_ready; }

    void done(int result) override;

    // ---- controls, named as test staff and tests know them ----
    QLabel* lblSwVer = nullptr;
    QPushButton* btnStartTest = nullptr;
    QPushButton* btnStopTest = nullptr;
    QPushButton* btnPause = nullptr;
    QPushButton* btnChangeSensorCommPort = nullptr;
    QPushButton* btnExit = nullptr;
    QLineEdit* txtDataqCommPort = nullptr;
    QLineEdit* txtOutputPath = nullptr;
    QLabel* lblOutputFile = nullptr;
    QLabel* lblSamplesPerSensor = nullptr;
    QCheckBox* chkBeepOnFail = nullptr;
    QList<QLabel*> lblIdTag;
    QList<QLabel*> lblRange;
    QList<QLabel*> lblVoltage;
    QList<QLabel*> lblFailures;
    QProgressBar* ProgBar = nullptr;
    QLabel* lblVettingSettings = nullptr;
    QListWidget* lstLog = nullptr;
    QTimer* tmrCeTestStartUp = nullptr;
    QTimer* tmrOpenDataqCommPort = nullptr;

private:
    // frmCeTestBuild.cpp
    void BuildWindow();
    QWidget* BuildSensorRows();
    void LayOutSensorRows();

    // frmCeTest.cpp
    void StartUp();
    void WriteSettings();
    void StartTest();
    void StopTest();
    void TogglePause();
    void ChangeSensorPort();
    void DataqPortTyped();
    void ShowSample();
    void RunningChanged(bool running);
    void AddLine(const QString& line);
    void RefreshControls();
    void FinishPendingClose();
    void WindowClosing() override;

    std::unique_ptr<DataqModule> m_dataq;
    CeTestRun* m_run = nullptr;
    QWidget* m_rows = nullptr;
    bool m_ready = false;
    bool m_writingSettings = false;
    bool m_closePending = false;
    int m_closeResult = 0;
};
