#include "ui/main/AutoReconnect.h"

#include "core/UserSelections.h"
#include "link/PortTable.h"
#include "ui/main/ParameterEditor.h"
#include "ui/main/frmMain.h"

#include <QAction>
#include <QMenu>
#include <QTimer>
#include <utility>

namespace {
const QString kReconnectJob = QStringLiteral("reconnect");
const QString kGoneJob = QStringLiteral("converter gone");
} // namespace

AutoReconnect::AutoReconnect(frmMain& window) : QObject(&window), m_window(window) {
    setObjectName(QStringLiteral("AutoReconnect"));
    auto* settings = window.findChild<QMenu*>(QStringLiteral("mnutopSettings"));
    if (settings) {
        settings->addSeparator();
        mnuReconnect = settings->addAction(tr("&Reconnect Automatically"));
    } else {
        mnuReconnect = new QAction(tr("&Reconnect Automatically"), this);
    }
    mnuReconnect->setObjectName(QStringLiteral("mnuReconnect"));
    mnuReconnect->setCheckable(true);
    mnuReconnect->setChecked(ReconnectAutomatically());
    mnuReconnect->setToolTip(tr("When the converter of the port is unplugged and plugged in "
                                "again, reopen the port and search for sensors without a click."));
    connect(mnuReconnect, &QAction::toggled, this, [this](bool on) {
        SetReconnectAutomatically(on);
        // A converter already back is taken up at the next look.
        m_backSaid = false;
    });

    tmrConverterWatch = new QTimer(this);
    tmrConverterWatch->setObjectName(QStringLiteral("tmrConverterWatch"));
    tmrConverterWatch->setInterval(kWatchIntervalMs);
    connect(tmrConverterWatch, &QTimer::timeout, this, &AutoReconnect::Look);
    tmrConverterWatch->start();
    connect(&window, &frmMain::searchFinished, this, &AutoReconnect::SearchFinished);
}

void AutoReconnect::Message(const QString& text) {
    m_window.Message1(text);
}

void AutoReconnect::Look() {
    if (m_window.Closing())
        return;
    SensorCommunication& link = m_window.App().Link();
    if (m_gonePort == 0) {
        // A port that never opened, or one closed on purpose (Remove USB Connector, the firmware
        // tool), has lost nothing.
        if (!link.PortIsOpen())
            return;
        const int port = link.PortNumber();
        if (PortTable::DevicePresent(port)) {
            m_lastShownTag = m_window.ShownSensor() ? m_window.CurrentIDTag() : -1;
            return;
        }
        // A running poll notices by itself and names the sensor it lost; a running job fails on
        // its own and ends. Either way the next look comes after it.
        if (m_window.App().Bus().Busy() || m_window.tmrUpdateStatus->isActive())
            return;
        if (m_window.Editor().InEditMode()) {
            // A search would refill the form over the edits: the window only lets the port go.
            m_window.App().Bus().RunIfFree(kGoneJob, [this, port] { Gone(port); });
            return;
        }
        // The one road into a search; the search finds the converter gone and says so.
        m_window.ArmStartUpTimer(QStringLiteral("Start Up Timer Enabled in frmMain.AutoReconnect"));
        return;
    }
    if (link.PortIsOpen()) {
        // A port was opened meanwhile (Establish Communication, the port dialog): the user has
        // taken over.
        m_gonePort = 0;
        m_backSaid = false;
        return;
    }
    if (!PortTable::DevicePresent(m_gonePort)) {
        m_backSaid = false;
        return;
    }
    if (!ReconnectAutomatically()) {
        if (!m_backSaid)
            Message(tr("Port %1 is back. Click Establish Communication to search for sensors.")
                        .arg(m_gonePort));
        m_backSaid = true;
        return;
    }
    // Queued like any click when a job holds the bus; a second look while it waits adds nothing.
    m_window.RunBusJob(this, kReconnectJob, [this] { Reconnect(); });
}

void AutoReconnect::Gone(int port) {
    m_gonePort = port;
    m_backSaid = false;
    m_lostIDTag = m_window.ShownSensor() ? m_window.CurrentIDTag() : m_lastShownTag;
    m_window.StopStatusTimer();
    // The old handle is dead for good; the converter's return gets a fresh one.
    m_window.App().Link().CloseCommPort();
    QString text = tr("The converter of port %1 is gone").arg(port);
    if (m_lostIDTag > 0)
        text += tr(", and with it the sensor with ID Tag %1").arg(m_lostIDTag);
    text += ReconnectAutomatically() ? tr("; waiting for it to come back.")
                                     : tr(". Plug it in again and click Establish Communication.");
    Message(text);
}

bool AutoReconnect::ConverterGone() {
    SensorCommunication& link = m_window.App().Link();
    if (link.PortIsOpen()) {
        const int port = link.PortNumber();
        if (!PortTable::DevicePresent(port)) {
            Gone(port);
            return true;
        }
        if (m_gonePort != 0) {
            // Opened by the user once the converter was back: this search finds the lost
            // sensor again, and says so.
            m_gonePort = 0;
            m_backSaid = false;
            m_foundAgainTag = m_lostIDTag;
            m_searchAsked = true;
        }
        return false;
    }
    if (m_gonePort != 0) {
        Message(ReconnectAutomatically()
                    ? tr("The converter of port %1 is gone; waiting for it to come back.")
                          .arg(m_gonePort)
                    : tr("The converter of port %1 is gone. Plug it in again and click "
                         "Establish Communication.")
                          .arg(m_gonePort));
        return true;
    }
    return false; // a port that never opened: the search says so
}

void AutoReconnect::WithinPollRetry() {
    if (!ReconnectAutomatically())
        return;
    SensorCommunication& link = m_window.App().Link();
    // Said nothing of its own: the poll's "Lost communication to sensor" and "Communication to
    // sensor re-established" frame the outage, the second only right after the first.
    if (!PortTable::DevicePresent(link.PortNumber())) {
        m_pollSawGone = true;
        return;
    }
    if (!m_pollSawGone)
        return;
    try {
        link.OpenCommPort();
        m_pollSawGone = false;
    } catch (const KestaError&) {
        // the next try tries again
    }
}

void AutoReconnect::Reconnect() {
    if (m_gonePort == 0 || m_window.Closing())
        return;
    SensorCommunication& link = m_window.App().Link();
    if (link.PortIsOpen()) {
        m_gonePort = 0;
        return;
    }
    const int port = m_gonePort;
    if (!PortTable::DevicePresent(port))
        return; // gone again before the job ran
    if (!m_window.OpenCommPort(port)) {
        // A device can appear a moment before it may be opened (permissions follow it).
        if (!m_backSaid)
            Message(tr("Port %1 is back but does not open yet (%2); trying again every second.")
                        .arg(port)
                        .arg(link.OpenProblem()));
        m_backSaid = true;
        return;
    }
    m_gonePort = 0;
    m_backSaid = false;
    if (m_window.Editor().InEditMode()) {
        // A search would refill the form over the edits; the sensors shown are still there.
        Message(
            tr("Port %1 is back and open again; the edits wait for Program or Cancel.").arg(port));
        return;
    }
    Message(tr("Port %1 is back; searching.").arg(port));
    m_foundAgainTag = m_lostIDTag;
    m_searchAsked = true;
    m_window.ArmStartUpTimer(QStringLiteral("Start Up Timer Enabled in frmMain.AutoReconnect"));
}

void AutoReconnect::SearchFinished() {
    if (!m_searchAsked)
        return;
    m_searchAsked = false;
    const int tag = std::exchange(m_foundAgainTag, -1);
    if (tag <= 0 || m_gonePort != 0)
        return;
    Message(m_window.App().SensorAt(tag)
                ? tr("Sensor with ID Tag %1 found again.").arg(tag)
                : tr("Sensor with ID Tag %1 was not found again.").arg(tag));
}
