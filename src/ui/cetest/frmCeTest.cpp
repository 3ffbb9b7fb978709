/*
 * A modal dialog that drives a CeTestRun over the found sensors and shows per-sensor results.
 * Start-up is deferred to a timer. It opens the instrument port saved in a file and, once the bus
 * is free, writes the test settings to every sensor; only after that can a run start. Start, stop
 * and pause go to the run, whose signals feed the log list, the sample labels and the state of the
 * controls. A close asked for while settings are being written or a run is active is recorded, and
 * FinishPendingClose completes it once that job ends.
 */
#include "ui/cetest/frmCeTest.h"

#include "base/Prompter.h"
#include "core/CeTestFiles.h"
#include "core/CeTestJudging.h"
#include "core/CeTestRun.h"
#include "core/DataqModule.h"
#include "core/DisplayTables.h"
#include "core/RunOptions.h"
#include "link/PortTable.h"
#include "sensor/RoutineLog.h"
#include "ui/main/frmCommPortSelection.h"
#include "ui/main/frmMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

namespace {
const QString kNextPath = QStringLiteral("Next Output Path:");
const QString kCurrentPath = QStringLiteral("Current Output Path:");
const QString kPause = QStringLiteral("Pa&use");
const QString kResume = QStringLiteral("Res&ume");
} // namespace

// m_dataq is created in the initializer list, so it exists before m_run is handed a reference to
// it. m_run is parented to the dialog and is deleted with it.
frmCeTest::frmCeTest(frmMain& main)
    : FactoryBusDialog(main, nullptr, "frmCeTest"), m_dataq(std::make_unique<DataqModule>()) {
    RoutineLog log("frmCeTest.Form_Load");
    setWindowTitle(tr("CE Test"));
    m_run = new CeTestRun(main.App(), *m_dataq, this);
    BuildWindow();
    lblSwVer->setText(QStringLiteral("   SW Ver: ") + DisplayTables::VersionText() +
                      QStringLiteral(", Rev: ") + QString::number(DisplayTables::kRevision));
    // The marker separates runs in the error log and also starts the on-screen list.
    const QString newRun = QStringLiteral("**************** new run ******************");
    AppendCeErrorLog(newRun);
    AddLine(newRun);
    lblSamplesPerSensor->setText(QStringLiteral("0"));
    lblOutputFile->setText(kNextPath);
    txtOutputPath->setText(NextOutputFilePath(CeResultBasePath()));
    LayOutSensorRows();
    // Room for a long result path and a readable list without the operator resizing it.
    resize(sizeHint().expandedTo(QSize(760, 600)));

    connect(m_run, &CeTestRun::sampleDone, this, &frmCeTest::ShowSample);
    connect(m_run, &CeTestRun::logged, this, &frmCeTest::AddLine);
    connect(m_run, &CeTestRun::runningChanged, this, &frmCeTest::RunningChanged);
    connect(m_run, &CeTestRun::beepRequested, this, [] { QApplication::beep(); });
    connect(chkBeepOnFail, &QCheckBox::toggled, m_run, &CeTestRun::SetBeepOnFail);
    connect(btnStartTest, &QPushButton::clicked, this, &frmCeTest::StartTest);
    connect(btnStopTest, &QPushButton::clicked, this, &frmCeTest::StopTest);
    connect(btnPause, &QPushButton::clicked, this, &frmCeTest::TogglePause);
    connect(btnChangeSensorCommPort, &QPushButton::clicked, this, &frmCeTest::ChangeSensorPort);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    // Each keystroke restarts the timer, so DataqPortTyped acts only once typing has paused for
    // the timer's interval.
    connect(txtDataqCommPort, &QLineEdit::textEdited, tmrOpenDataqCommPort,
            qOverload<>(&QTimer::start));
    connect(tmrOpenDataqCommPort, &QTimer::timeout, this, &frmCeTest::DataqPortTyped);
    connect(tmrCeTestStartUp, &QTimer::timeout, this, &frmCeTest::StartUp);
    connect(&main.App().Bus(), &BusGuard::busyChanged, this, &frmCeTest::RefreshControls);
    RefreshControls();
    // The timer cannot fire until an event loop runs. StartUp therefore comes after the
    // constructor has returned and exec has started.
    tmrCeTestStartUp->start();
}

frmCeTest::~frmCeTest() = default;

void frmCeTest::AddLine(const QString& line) {
    lstLog->addItem(line);
    // A test left for hours must not grow without end; the error log keeps everything.
    while (lstLog->count() > 2000)
        delete lstLog->takeItem(0);
    lstLog->scrollToBottom();
}

void frmCeTest::StartUp() {
    RoutineLog log("frmCeTest.tmrCeTestStartUp_Timer");
    // Stopped first so that start-up runs only once.
    tmrCeTestStartUp->stop();
    QString problem;
    const int port = ReadDataqPortFile(&problem);
    // A port of 0 means no usable port was read; problem then says why, and it goes to both the
    // error log and the list.
    if (port == 0) {
        AppendCeErrorLog(problem);
        AddLine(problem);
    } else {
        const QSignalBlocker quiet(txtDataqCommPort);
        txtDataqCommPort->setText(QString::number(port));
        QString error;
        if (!m_dataq->OpenDataqPort(port, &error))
            AddLine(QStringLiteral("Dataq Comm Port did not open: ") + error);
        else
            AddLine(QStringLiteral("Instrument on port ") + PortTable::Describe(port) +
                    QLatin1Char('.'));
    }
    // Writing the settings takes the bus for a while and may ask questions: never inside
    // another job.
    m_main.WhenBusFree(this, QStringLiteral("CE test settings"), [this] { WriteSettings(); });
}

// This runs deferred, so the window may already have closed. m_ready stays false while writing,
// which keeps Start disabled. m_writingSettings also blocks port changes and delays a close.
void frmCeTest::WriteSettings() {
    if (Closed())
        return;
    m_ready = false;
    bool carryOn = true;
    if (!m_run->Sensors().isEmpty()) {
        m_writingSettings = true;
        RefreshControls();
        ProgBar->setValue(0);
        ProgBar->show();
        lblVettingSettings->show();
        // The callback gets done and total; the bar's maximum follows total on every call. A false
        // return means the settings were not written.
        carryOn = m_run->InitSettings([this](int done, int total) {
            ProgBar->setMaximum(total);
            ProgBar->setValue(done);
        });
        ProgBar->hide();
        lblVettingSettings->hide();
        m_writingSettings = false;
    } else {
        AddLine(QStringLiteral("No sensor was found: search the bus, then start the test."));
    }
    if (!carryOn) {
        // The operator answered No to trying again: the program ends, as it always has here.
        AddLine(QStringLiteral("The sensors' settings were not written; the program ends."));
        m_closePending = false;
        // This calls the base done directly, bypassing this class's override, so no pending-close
        // logic holds the window. The main window then closes on the next turn of the event loop.
        FactoryBusDialog::done(Rejected);
        QTimer::singleShot(0, &m_main, [main = &m_main] { main->close(); });
        return;
    }
    Options().factoryMode = true;
    // Ready only when sensors exist, so an empty search leaves Start disabled.
    m_ready = !m_run->Sensors().isEmpty();
    RefreshControls();
    // A close asked for during the write is completed now.
    FinishPendingClose();
}

void frmCeTest::StartTest() {
    RoutineLog log("frmCeTest.btnStartTest_Click");
    if (!m_ready || m_run->Running() || Closed())
        return;
    // The label reads Current before Start and is put back to Next if Start fails.
    lblOutputFile->setText(kCurrentPath);
    QString error;
    if (!m_run->Start(txtOutputPath->text(), &error)) {
        lblOutputFile->setText(kNextPath);
        AddLine(error);
        Prompter::Current().Ask(QStringLiteral("CE Test"), error, Prompter::Buttons::Ok,
                                Prompter::Icon::Warning);
        return;
    }
    // The field now shows the path the run reports it uses, which may differ from what was typed.
    txtOutputPath->setText(m_run->OutputPath());
    btnPause->setText(kPause);
    ShowSample();
    RefreshControls();
}

void frmCeTest::StopTest() {
    RoutineLog log("frmCeTest.btnStopTest_Click");
    // A sample under way writes its lines first; RunningChanged follows.
    m_run->Stop();
    RefreshControls();
}

void frmCeTest::TogglePause() {
    if (!m_run->Running())
        return;
    m_run->SetPaused(!m_run->Paused());
    btnPause->setText(m_run->Paused() ? kResume : kPause);
}

void frmCeTest::RunningChanged(bool running) {
    if (!running) {
        lblOutputFile->setText(kNextPath);
        // Once the run ends, a fresh next path is offered and Pause gets its label back. A
        // deferred close may now complete.
        txtOutputPath->setText(NextOutputFilePath(CeResultBasePath()));
        btnPause->setText(kPause);
    }
    RefreshControls();
    FinishPendingClose();
}

void frmCeTest::ChangeSensorPort() {
    // A port change is refused while a run is active or settings are being written.
    if (m_run->Running() || m_writingSettings)
        return;
    m_main.WhenBusFree(this, QStringLiteral("port dialog"), [this] {
        if (Closed())
            return;
        // A new port means a new search; the test's rows and settings follow it.
        m_main.AfterNextSearch([this] {
            if (Closed())
                return;
            m_run->RefreshSensors();
            LayOutSensorRows();
            m_main.WhenBusFree(this, QStringLiteral("CE test settings"),
                               [this] { WriteSettings(); });
        });
        frmCommPortSelection(m_main, this).exec();
        RefreshControls();
    });
}

void frmCeTest::DataqPortTyped() {
    tmrOpenDataqCommPort->stop();
    bool ok = false;
    const int port = txtDataqCommPort->text().trimmed().toInt(&ok);
    // Input such as "abc", "0" or a number above kMostDataqPort is reported and not saved.
    if (!ok || port < 1 || port > kMostDataqPort) {
        AddLine(QStringLiteral("The instrument's port must be a whole number from 1 to %1.")
                    .arg(kMostDataqPort));
        return;
    }
    QString problem;
    // The port is saved to the file before the open is tried, so it is kept even if the open
    // fails.
    if (!WriteDataqPortFile(port, &problem)) {
        AddLine(problem);
        return;
    }
    // The instrument is read inside the samples: reopen it between them, never inside one.
    RunJob(QStringLiteral("open instrument port"), [this, port] {
        QString error;
        if (m_dataq->OpenDataqPort(port, &error))
            AddLine(QStringLiteral("Instrument on port ") + PortTable::Describe(port) +
                    QLatin1Char('.'));
        else
            AddLine(QStringLiteral("Dataq Comm Port did not open: ") + error);
    });
}

void frmCeTest::ShowSample() {
    lblSamplesPerSensor->setText(QString::number(m_run->SampleCount()));
    const QList<CeSensorState>& sensors = m_run->Sensors();
    // Rows stop at whichever runs out first, the run's sensors or the rows of labels.
    for (qsizetype i = 0; i < sensors.size() && i < lblRange.size(); ++i) {
        const CeSensorState& s = sensors[i];
        lblRange[i]->setText(s.rangeText);
        lblVoltage[i]->setText(s.voltsText);
        // Shows the failure count, then two spaces and the latest failure text if there is one;
        // the count turns red once it is above 0.
        lblFailures[i]->setText(
            QString::number(s.failures) +
            (s.failure.isEmpty() ? QString() : QStringLiteral("  ") + s.failure));
        lblFailures[i]->setStyleSheet(s.failures > 0 ? QStringLiteral("color: red;") : QString());
    }
}

void frmCeTest::RefreshControls() {
    const bool running = m_run->Running();
    const bool busFree = !m_main.App().Bus().Busy();
    // Start needs all of these: ready, not running, not writing settings, window still open, and a
    // free bus.
    const bool idle = m_ready && !running && !m_writingSettings && !Closed();
    btnStartTest->setEnabled(idle && busFree);
    btnStopTest->setEnabled(running);
    btnPause->setEnabled(running);
    btnChangeSensorCommPort->setEnabled(!running && !m_writingSettings && busFree && !Closed());
    // The button text carries the current sensor port, for example "&Change Sensor Comm Port (3)".
    btnChangeSensorCommPort->setText(QStringLiteral("&Change Sensor Comm Port (") +
                                     QString::number(m_main.CommPort()) + QLatin1Char(')'));
    txtOutputPath->setReadOnly(running);
    txtDataqCommPort->setReadOnly(running);
}

void frmCeTest::done(int result) {
    if (Closed())
        return;
    // The settings being written or a sample under way: stop, and go once that job has ended.
    if (m_writingSettings || m_run->SampleRunning() || m_run->Running()) {
        m_closePending = true;
        m_closeResult = result;
        m_run->Stop();
        if (m_writingSettings || m_run->Running())
            return;
    }
    FactoryBusDialog::done(result);
}

void frmCeTest::FinishPendingClose() {
    // Nothing happens unless a close was requested and both the settings write and the run have
    // ended.
    if (!m_closePending || m_writingSettings || m_run->Running())
        return;
    m_closePending = false;
    // Leave the job's stack first: the window goes once the handler that ended it returns.
    QTimer::singleShot(0, this, [this] { FactoryBusDialog::done(m_closeResult); });
}

void frmCeTest::WindowClosing() {
    tmrCeTestStartUp->stop();
    // Both timers are stopped so neither fires after closing, and the instrument port is closed.
    tmrOpenDataqCommPort->stop();
    m_dataq->CloseDataqPort();
}
