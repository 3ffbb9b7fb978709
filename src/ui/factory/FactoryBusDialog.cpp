#include "ui/factory/FactoryBusDialog.h"

#include "ui/main/frmMain.h"

#include <QHideEvent>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QShowEvent>

FactoryBusDialog::FactoryBusDialog(frmMain& main, QWidget* parent, const char* name)
    : QDialog(parent ? parent : &main), m_main(main) {
    setObjectName(QLatin1String(name));
    setModal(true);
    connect(&main.App().Bus(), &BusGuard::busyChanged, this, &FactoryBusDialog::RefreshButtons);
}

void FactoryBusDialog::RunJob(const QString& name, std::function<void()> work) {
    m_main.RunBusJob(this, name, [this, work = std::move(work)] {
        if (m_closed)
            return;
        {
            // Put back however the job ends (it can end in an error).
            const QScopedValueRollback<bool> running(m_jobRunning, true);
            work();
        }
        // The close that was asked for meanwhile; the bus is still held, so nothing else can
        // start in between.
        if (m_closeRequested || m_main.Closing())
            done(m_closeResult);
    });
}

bool FactoryBusDialog::CloseRequested() const {
    return m_closeRequested || m_closed || m_main.Closing();
}

void FactoryBusDialog::AddJobButton(QPushButton* button) {
    m_jobButtons << button;
    RefreshButtons();
}

void FactoryBusDialog::RefreshButtons() {
    const bool free = !m_closed && !m_main.App().Bus().Busy();
    for (QPushButton* b : m_jobButtons)
        b->setEnabled(free);
}

void FactoryBusDialog::done(int result) {
    if (m_closed)
        return;
    if (m_jobRunning) {
        m_closeRequested = true;
        m_closeResult = result;
        return;
    }
    m_closed = true;
    RefreshButtons();
    WindowClosing();
    QDialog::done(result);
}

void FactoryBusDialog::showEvent(QShowEvent* event) {
    // A window restored from the task bar was open all along.
    if (!event->spontaneous() && !m_holdingPoll) {
        m_holdingPoll = true;
        m_main.HoldStatusPoll(true);
    }
    QDialog::showEvent(event);
}

void FactoryBusDialog::hideEvent(QHideEvent* event) {
    // Also the way out when the program ending hides every window without closing it first.
    if (!event->spontaneous() && m_holdingPoll) {
        m_holdingPoll = false;
        m_main.HoldStatusPoll(false);
    }
    QDialog::hideEvent(event);
}
