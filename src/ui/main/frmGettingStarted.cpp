/*
 * Runs the guided port discovery. With the converter unplugged the user clicks Ready, and the
 * available ports are listed. After plugging in and clicking Continue, the ports are listed again,
 * the ones seen before are dropped, and a single new port is taken as the converter. UsePort opens
 * it through a frmCommPortSelection, waits for the search that opening arms and reports whether a
 * sensor answered, offering Retry Search if none did. Every wait goes through Pause, so a run
 * stops once m_closed or the QPointer guards show the dialog closed or deleted, and m_busy keeps a
 * second click from starting another run.
 */
#include "ui/main/frmGettingStarted.h"

#include "base/DiagnosticLog.h"
#include "base/Prompter.h"
#include "base/ShortenedWait.h"
#include "base/Wait.h"
#include "core/UserSelections.h"
#include "link/PortTable.h"
#include "ui/main/MainWindowHooks.h"
#include "ui/main/frmCommPortSelection.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

namespace {
// Settling is split into ten pauses that each move the bar 9 points, so the settling part ends at
// 90 and the port scan fills the last 10 up to the maximum of 100.
constexpr int kSettlingSteps = 10;
constexpr int kProgressPerStep = 9;
// The pause after a scan and before the search is asked about are fractions of the settling time
// (200 and 100 ms of the 1 s), so a test run that shortens one shortens all.
constexpr int kAfterScanParts = 5;
constexpr int kSearchStartParts = 10;
// Interval at which UsePort checks whether the armed search has finished.
constexpr int kSearchPollMs = 20;
// The full range of ID tags; the search options are compared against it before a retry.
constexpr int kAllFirst = 1;
constexpr int kAllLast = 32;

// Joins lines with newlines; an empty QString in the list gives a blank line.
QString Lines(const QStringList& lines) {
    return lines.join(QLatin1Char('\n'));
}
} // namespace

QString frmGettingStarted::ConnectionInstructions() {
    return Lines({
        QStringLiteral("This describes sensor connections and provides a procedure to determine "
                       "a USB converter's COM port number."),
        QStringLiteral("1) Install the USB/RS485 converter's driver according to the "
                       "manufacturer's directions."),
        QStringLiteral("2) With the 12-24 V DC power supply turned off, connect one sensor's red "
                       "wire to the power supply's + terminal and the black wire to the - "
                       "terminal (ground)."),
        QStringLiteral("3) Connect the sensor's brown wire to an RS485/USB converter (or "
                       "equivalent) + terminal, and the green wire to the - terminal."),
        QStringLiteral("4) Turn the power supply on."),
        QStringLiteral("5) If the USB converter is connected to the computer, UNPLUG it."),
        QStringLiteral("6) Click the \"Ready\" button below."),
        QStringLiteral("Note: It is recommended to exit this program before unplugging the USB "
                       "converter."),
    });
}

frmGettingStarted::frmGettingStarted(MainWindowHooks& hooks, QWidget* parent)
    : QDialog(parent), m_hooks(hooks) {
    setObjectName(QStringLiteral("frmGettingStarted"));
    setWindowTitle(QStringLiteral("Geting Started"));

    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setWordWrap(true);
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Room for the longest text (the instructions) so the window does not jump between steps.
    Label2->setMinimumHeight(Label2->fontMetrics().lineSpacing() * 12);

    Label3 = new QLabel(this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setWordWrap(true);
    Label3->setMinimumHeight(Label3->fontMetrics().lineSpacing() * 2);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);

    btnReady = new QPushButton(QStringLiteral("&Ready"), this);
    btnReady->setObjectName(QStringLiteral("btnReady"));
    btnContinue = new QPushButton(QStringLiteral("Co&ntinue"), this);
    btnContinue->setObjectName(QStringLiteral("btnContinue"));
    btnRetrySearch = new QPushButton(QStringLiteral("Retry &Search"), this);
    btnRetrySearch->setObjectName(QStringLiteral("btnRetrySearch"));
    btnClose = new QPushButton(QStringLiteral("&Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    for (QPushButton* b : {btnReady, btnContinue, btnRetrySearch, btnClose})
        b->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnReady);
    buttons->addWidget(btnContinue);
    buttons->addWidget(btnRetrySearch);
    buttons->addStretch();
    buttons->addWidget(btnClose);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label2, 1);
    layout->addSpacing(6);
    layout->addWidget(Label3);
    layout->addWidget(ProgressBar1);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    setMinimumWidth(560);

    // The discovery waits for the search it asks for, so it must never start inside another
    // bus job (that job would wait for it, and it for the search).
    const auto whenFree = [this](const char* name, void (frmGettingStarted::*handler)()) {
        return [this, name, handler] {
            m_hooks.WhenBusFree(this, QLatin1String(name), [this, handler] { (this->*handler)(); });
        };
    };
    connect(btnReady, &QPushButton::clicked, this,
            whenFree("ready", &frmGettingStarted::btnReady_Click));
    connect(btnContinue, &QPushButton::clicked, this,
            whenFree("continue", &frmGettingStarted::btnContinue_Click));
    connect(btnRetrySearch, &QPushButton::clicked, this,
            whenFree("retry search", &frmGettingStarted::btnRetrySearch_Click));
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    // The start screen is set here and set again by showEvent each time the window appears.
    ShowStart(ConnectionInstructions());
}

void frmGettingStarted::showEvent(QShowEvent* event) {
    // Cleared on every show, so a window reopened after a close does not stop its next run at the
    // first pause.
    m_closed = false;
    // A run still in progress keeps its screen; otherwise the start screen depends on whether a
    // sensor is already on-line.
    if (!m_busy)
        ShowStart(m_hooks.SensorsOnLine() > 0
                      ? QStringLiteral("You've already started! There is a sensor on-line "
                                       "communicating with the computer.")
                      : ConnectionInstructions());
    QDialog::showEvent(event);
}

// accept, reject and the Close button all pass through done, so this one override catches every
// way of closing.
void frmGettingStarted::done(int result) {
    // A discovery under way notices this at its next pause and stops.
    m_closed = true;
    QDialog::done(result);
}

// Resets the window to its first step: only Ready is shown, the bar is empty and the next run
// counts as a first run, not a retry.
void frmGettingStarted::ShowStart(const QString& text) {
    Label2->setText(text);
    Label3->clear();
    ProgressBar1->setValue(0);
    btnReady->setVisible(true);
    btnReady->setEnabled(true);
    btnContinue->setVisible(false);
    btnRetrySearch->setVisible(false);
    m_retrying = false;
}

// Each handler also checks m_busy at its top, so a click that reaches a handler while a run is
// going returns at once.
void frmGettingStarted::SetBusy(bool busy) {
    m_busy = busy;
    btnReady->setEnabled(!busy);
    btnContinue->setEnabled(!busy);
    btnRetrySearch->setEnabled(!busy);
}

// The QPointer turns null if the dialog is deleted during the wait, and it is tested first, so
// m_closed is never read from a destroyed object. A false result tells the caller to stop without
// touching the dialog further.
bool frmGettingStarted::Pause(int milliseconds) {
    const QPointer<frmGettingStarted> self(this);
    WaitMs(milliseconds, true);
    return self && !m_closed;
}

// Probes ports 1 to kHighestPort and moves the bar from progressFrom to progressTo in proportion;
// multiplying before dividing keeps the integer result from rounding down to zero. For example,
// going from 90 to 100, the bar stands at 95 half-way through the ports. Returns false if the
// dialog was closed or deleted during a probe, leaving the list partly filled.
bool frmGettingStarted::ListAvailablePorts(QList<int>& ports, int progressFrom, int progressTo) {
    ports.clear();
    const QPointer<frmGettingStarted> self(this);
    for (int n = 1; n <= kHighestPort; ++n) {
        if (PortTable::COMAvailable(n))
            ports.append(n);
        ProgressBar1->setValue(progressFrom + (progressTo - progressFrom) * n / kHighestPort);
        // Probing can take a while where the system has many serial devices: keep the window
        // painting and the Close button working.
        QCoreApplication::processEvents();
        if (!self || m_closed)
            return false;
    }
    return true;
}

void frmGettingStarted::btnReady_Click() {
    if (m_busy)
        return;
    LogDiagnostic(QStringLiteral("frmGettingStarted.btnReady_Click - start"));
    // The dialog can be deleted during the listing, so SetBusy runs only if it still exists; the
    // early returns inside ListPortsBefore leave m_busy set and rely on this call to clear it.
    const QPointer<frmGettingStarted> self(this);
    ListPortsBefore();
    if (self)
        SetBusy(false);
    LogDiagnostic(QStringLiteral("frmGettingStarted.btnReady_Click - end"));
}

void frmGettingStarted::ListPortsBefore() {
    SetBusy(true);
    Label2->setText(QStringLiteral("Please wait...."));
    Label3->clear();
    m_before.clear();
    m_after.clear();
    if (!Pause(SettlingMs()))
        return;
    // Passing 0 as both progress bounds keeps the bar at 0 while the ports are listed before the
    // plug-in.
    if (!ListAvailablePorts(m_before, 0, 0))
        return;
    Label2->setText(QStringLiteral("Plug the USB converter into the computer and then click the "
                                   "\"Continue\" button below."));
    btnContinue->setVisible(true);
}

void frmGettingStarted::btnContinue_Click() {
    if (m_busy)
        return;
    LogDiagnostic(QStringLiteral("frmGettingStarted.btnContinue_Click - start"));
    // Continue always reopens the port it finds, even when that port matches the one in use.
    m_retrying = false;
    const QPointer<frmGettingStarted> self(this);
    RunDiscovery();
    if (self)
        SetBusy(false);
    LogDiagnostic(QStringLiteral("frmGettingStarted.btnContinue_Click - end"));
}

void frmGettingStarted::btnRetrySearch_Click() {
    if (m_busy)
        return;
    LogDiagnostic(QStringLiteral("frmGettingStarted.btnRetrySearch_Click - start"));
    UserSelections& s = Selections();
    // Asks only when the search range is narrower than 1 to 32; answering No searches the range as
    // set, which the label below shows.
    if (s.StartSearchID != kAllFirst || s.StopSearchID != kAllLast) {
        const auto answer = Prompter::Current().Ask(
            QStringLiteral("Sensor Search List is Limited"),
            Lines({QStringLiteral("The search parameters are not set to search for all ID Tags "
                                  "allowed."),
                   QStringLiteral("Would you like to search for all ID tags?"),
                   QStringLiteral("(Yes recommmended)"), QString(),
                   QStringLiteral("(Search parameters may also be manually accessed via the main "
                                  "screen's menu items >Settings >Search Options)")}),
            Prompter::Buttons::YesNo, Prompter::Icon::Question);
        if (answer == Prompter::Answer::Yes) {
            s.StartSearchID = kAllFirst;
            s.StopSearchID = kAllLast;
        }
    }
    Label2->setText(QStringLiteral("Searching for Sensors %1 to %2 on Port %3. Please wait...")
                        .arg(s.StartSearchID)
                        .arg(s.StopSearchID)
                        .arg(m_hooks.CommPort()));
    // Lets UsePort skip reopening when discovery finds the port already in use.
    m_retrying = true;
    const QPointer<frmGettingStarted> self(this);
    RunDiscovery();
    if (self)
        SetBusy(false);
    LogDiagnostic(QStringLiteral("frmGettingStarted.btnRetrySearch_Click - end"));
}

void frmGettingStarted::RunDiscovery() {
    SetBusy(true);
    const int settlingMs = SettlingMs();
    // Later tries keep the "Try # n of 3 in progress" line up while they run.
    Label3->setText(QStringLiteral("Determining Communications Port"));
    // Each try settles, lists the ports again and keeps only those not seen before the plug-in;
    // exactly one new port ends the run, while none or several lead to the next try.
    for (int attempt = 1; attempt <= kTries; ++attempt) {
        ProgressBar1->setValue(0);
        for (int step = 1; step <= kSettlingSteps; ++step) {
            if (!Pause(settlingMs / kSettlingSteps))
                return;
            ProgressBar1->setValue(step * kProgressPerStep);
        }
        if (!ListAvailablePorts(m_after, kSettlingSteps * kProgressPerStep,
                                ProgressBar1->maximum()))
            return;
        m_after.removeIf([this](int port) { return m_before.contains(port); });
        if (!Pause(settlingMs / kAfterScanParts))
            return;
        if (m_after.size() == 1) {
            UsePort(m_after.front());
            return;
        }
        if (attempt < kTries)
            Label3->setText(QStringLiteral("Determining Communications Port Failed, Try # %1 of %2 "
                                           "in progress. Click \"Close\" to abort.")
                                .arg(attempt + 1)
                                .arg(kTries));
    }
    // Busy is cleared before the question, so the buttons work while it is asked; Yes returns to
    // the instructions and No closes the dialog.
    SetBusy(false);
    const auto answer = Prompter::Current().Ask(
        QStringLiteral("Port Determination Problem"),
        Lines({QStringLiteral("Communications port could not be determined."),
               QStringLiteral("(Comm Port can be manually entered by accessing >Settings "
                              ">Communication Port... on the main screen menu.)"),
               QStringLiteral("Start over?")}),
        Prompter::Buttons::YesNo, Prompter::Icon::Question);
    if (answer == Prompter::Answer::Yes)
        ShowStart(ConnectionInstructions());
    else
        reject();
}

void frmGettingStarted::UsePort(int port) {
    Label3->setText(Lines({QStringLiteral("Communications Port set to #%1").arg(port),
                           QStringLiteral("Searching for sensors, please wait...")}));
    if (m_retrying && port == m_hooks.CommPort()) {
        // The port was opened by the first run; only the search is wanted again.
        m_hooks.ArmStartUpTimer(
            QStringLiteral("Start Up Timer Enabled in frmGettingStarted.btnContinueClick"));
    } else {
        // A port dialog that is never shown does the opening, so the open, its error message and
        // the armed search are the same as when the user enters the port; setting its text also
        // updates its device label.
        frmCommPortSelection portDialog(m_hooks, this);
        portDialog.txtCommPortNumber->setText(QString::number(port));
        // opened stays false unless the bus job ran ApplyPortNumber and the port opened.
        bool opened = false;
        m_hooks.RunBusJob(this, QStringLiteral("open port"),
                          [&] { opened = portDialog.ApplyPortNumber(); });
        if (!opened) {
            // The port dialog has told the user; they can plug in again and retry.
            Label3->clear();
            return;
        }
    }
    // Waits a tenth of the settling time before first asking SearchPending, then checks every 20
    // ms until the search is done; any pause that finds the dialog closed ends the run.
    if (!Pause(SettlingMs() / kSearchStartParts))
        return;
    while (m_hooks.SearchPending())
        if (!Pause(kSearchPollMs))
            return;
    Label3->clear();
    btnContinue->setVisible(false);
    // With the port open but no sensor on-line, Ready and Continue are hidden and only Retry
    // Search is offered.
    if (m_hooks.SensorsOnLine() == 0) {
        btnReady->setVisible(false);
        Label2->setText(Lines({QStringLiteral("Comm Port %1 has been opened, but no sensor "
                                              "answered.")
                                   .arg(port),
                               QStringLiteral("Check the sensor's power and wiring, then click "
                                              "\"Retry Search\" below.")}));
        btnRetrySearch->setVisible(true);
        return;
    }
    btnRetrySearch->setVisible(false);
    Label2->setText(Lines({QStringLiteral("Success! Comm Port %1 has been opened and there is a "
                                          "sensor on-line communicating with the computer.")
                               .arg(port),
                           QStringLiteral("Comm Port can be manually viewed/changed by accessing "
                                          ">Settings >Communication Port... on the main screen "
                                          "menu.")}));
    // The success message stays up for a pause read under its own key; the result is not checked
    // because nothing follows it.
    Pause(
        ShortenedWait::StoredMs(QStringLiteral("GettingStarted/SuccessPauseMs"), kSuccessPauseMs));
}

// The settling time is read through ShortenedWait::StoredMs under its own key, with kSettlingMs
// passed along, so every pause derived from it follows any change to it.
int frmGettingStarted::SettlingMs() {
    return ShortenedWait::StoredMs(QStringLiteral("GettingStarted/SettlingMs"), kSettlingMs);
}
