#include "ui/main/CalibrationDialog.h"

#include "base/KestaError.h"
#include "link/LinkErrors.h"
#include "ui/main/frmMain.h"

#include <QCloseEvent>
#include <QPushButton>
#include <QTimer>

CalibrationDialog::CalibrationDialog(frmMain& main, const char* name)
    : QDialog(&main), m_main(main), m_idTag(main.CurrentIDTag()) {
    setObjectName(QLatin1String(name));
    setModal(true);
    // A poll tick would talk to the sensor between the window's own frames and show readings of
    // an output that is being forced.
    m_pollWasRunning = main.tmrUpdateStatus->isActive();
    main.StopStatusTimer();
    connect(&main.App().Bus(), &BusGuard::busyChanged, this, &CalibrationDialog::RefreshButtons);
    // The program ending takes every window down without asking it; the sensor must not be left
    // calibrating.
    main.installEventFilter(this);
}

CalibrationDialog::~CalibrationDialog() {
    m_main.removeEventFilter(this);
}

void CalibrationDialog::AddJobButton(QPushButton* button) {
    m_jobButtons << button;
    RefreshButtons();
}

void CalibrationDialog::SetWorking(bool on) {
    m_working = on;
    RefreshButtons();
}

void CalibrationDialog::RefreshButtons() {
    const bool free = m_working && !m_ending && !m_main.App().Bus().Busy();
    for (QPushButton* b : m_jobButtons)
        b->setEnabled(free);
}

void CalibrationDialog::SensorJob(const QString& name, std::function<void(Sensor&)> work) {
    m_main.RunBusJob(this, name, [this, work = std::move(work)] {
        if (m_ending)
            return;
        const std::shared_ptr<Sensor> sensor = m_main.App().SensorRef(m_idTag);
        if (!sensor)
            return;
        try {
            work(*sensor);
        } catch (const KestaError& e) {
            if (!LinkErrors::IsLinkError(e.Number())) {
                // A value refused before it went out: the sensor is still there.
                m_main.Message1(e.Description());
                return;
            }
            Finish(false);
            m_main.LostCommunicationWithSensor(e.Description());
        }
    });
}

void CalibrationDialog::RestoreSensor(Sensor&) {}

void CalibrationDialog::Finish(bool resumePoll) {
    if (m_ended)
        return;
    m_ending = true;
    RefreshButtons();
    if (const std::shared_ptr<Sensor> sensor = m_main.App().SensorRef(m_idTag)) {
        try {
            RestoreSensor(*sensor);
        } catch (const KestaError& e) {
            // The port itself is gone; the next search says so.
            m_main.Message1(e.Description());
        }
    }
    m_ended = true;
    if (resumePoll && m_pollWasRunning)
        m_main.ResumeStatusPoll();
    QDialog::reject();
}

void CalibrationDialog::reject() {
    if (m_ending)
        return;
    // A click's job still running finishes first; the end follows it.
    m_main.RunBusJob(this, QStringLiteral("end calibration"), [this] { Finish(true); });
}

void CalibrationDialog::EndIfOpen() {
    if (m_ended || m_ending)
        return;
    m_main.RunBusJob(this, QStringLiteral("end calibration"), [this] { Finish(false); });
}

bool CalibrationDialog::eventFilter(QObject* watched, QEvent* event) {
    // The main window closing is the program ending. While a job runs it puts its close off
    // until the job has ended and asks again; the sensor is restored then, on the bus that is
    // still open.
    if (watched == &m_main && event->type() == QEvent::Close && !m_main.App().Bus().Busy())
        EndIfOpen();
    return QDialog::eventFilter(watched, event);
}
