// Start-up in two stages, the bus search and the orderly shutdown.
#include "base/DiagnosticLog.h"
#include "base/Prompter.h"
#include "base/Wait.h"
#include "core/DisplayTables.h"
#include "core/RunOptions.h"
#include "core/UserSelections.h"
#include "link/SerialTrafficLog.h"
#include "sensitivity/SchemeTable.h"
#include "ui/main/AcousticSignalCommands.h"
#include "ui/main/AutoReconnect.h"
#include "ui/main/BusMonitor.h"
#include "ui/main/BusyControls.h"
#include "ui/main/CalibrationCommands.h"
#include "ui/main/FirmwareCommands.h"
#include "ui/main/FleetCommands.h"
#include "ui/main/MainWindowCommands.h"
#include "ui/main/MessageList.h"
#include "ui/main/NoFirmwareNotice.h"
#include "ui/main/ParameterEditor.h"
#include "ui/main/SupportBundleCommands.h"
#include "ui/main/TrendDock.h"
#include "ui/main/frmMain.h"
#include "ui/main/frmSearchOptions.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <algorithm>

namespace {
const QString kSearchJob = QStringLiteral("search");
// How long a bus job may keep the window from its events between two frames.
constexpr int kEventTurnMs = 20;

void MonitorLog(const QString& line) {
    if (Options().monitorSerial && !line.isEmpty())
        LogSerialBytes(line);
}
} // namespace

frmMain::frmMain(const QStringList& arguments, QWidget* parent)
    : QMainWindow(parent), m_app(std::make_unique<AppState>()), m_arguments(arguments) {
    setObjectName(QStringLiteral("frmMain"));
    BuildWindow();
    BuildMenus();
    // Before the layout is restored, so the dock comes back where the user left it.
    trendDock = new TrendDock(*this);
    m_editor = std::make_unique<ParameterEditor>(*this);
    ConnectBusCommands();
    // Docks placed by the layout restored below. The monitor and the trend share one place, as
    // tabs, so the messages beside them keep room for a whole line.
    tabifyDockWidget(new BusMonitor(*this), trendDock);
    RestoreWindowLayout();
    connect(lstMessages, &MessageList::searchLineClicked, this,
            [this] { frmSearchOptions(this).exec(); });
    new MainWindowCommands(*this); // a child: connects itself to the menus and cmdChangeIDTag
    m_acoustic = new AcousticSignalCommands(*this); // likewise, to the Ultrasonic Waveform entry
    new SupportBundleCommands(*this);               // Help > Save Support Bundle
    m_firmware = new FirmwareCommands(*this);       // to Program Firmware and Remove USB
    new CalibrationCommands(*this); // likewise, to the calibration entries of the Tools menu
    new FleetCommands(*this);       // the bus backup, compare and restore entries of Tools
    m_reconnect = new AutoReconnect(*this); // watches the port's converter
    FormLoad();
}

frmMain::~frmMain() {
    m_closing = true;
    m_app->Link().SetBetweenExchanges({});
    m_app->Bus().SetEscapeHandler({});
}

void frmMain::ConnectBusCommands() {
    BusGuard& bus = m_app->Bus();
    m_busyControls = new BusyControls(bus, this);
    m_busyControls->Add(fraSensorSelect);
    m_busyControls->Add(fraSensorCommands);
    m_busyControls->Add(fraEditCommands);
    // Typing into a box that a search, a read or a read-back is about to refill would be lost.
    m_busyControls->Add(findChild<QWidget*>(QStringLiteral("tabParameters")));
    // Whole menus rather than their entries: each entry keeps its own state for edit mode and
    // the sensor shown. The menu bar's own entries go through an action group.
    for (const char* menu : {"mnutopFile", "mnutopTools", "mnutopSettings"})
        m_busyControls->Add(findChild<QWidget*>(QLatin1String(menu)));
    m_busyControls->Add({mnutopGettingStarted, mnutopShowAcousticData});
    // The window keeps painting and answering between the frames of a long job; the guard
    // keeps whatever the user starts meanwhile out of the bus until the job ends.
    auto sinceTurn = std::make_shared<QElapsedTimer>();
    sinceTurn->start();
    m_app->Link().SetBetweenExchanges([&bus, sinceTurn] {
        // Every exchange or so is often enough to repaint, and costs the bus next to nothing.
        if (bus.Busy() && sinceTurn->elapsed() >= kEventTurnMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, kEventTurnMs);
            sinceTurn->restart();
        }
    });
    bus.SetEscapeHandler(
        [this](const QString& job, const QString& error) { BusJobEndedByError(job, error); });
    // A close asked for during a job is carried out once the job has let go of the bus.
    connect(&bus, &BusGuard::busyChanged, this, [this](bool busy) {
        if (!busy && m_closeRequested)
            QTimer::singleShot(0, this, &QWidget::close);
    });

    connect(tmrStartUp, &QTimer::timeout, this, &frmMain::StartUpTimerFired);
    connect(tmrLiveCheck, &QTimer::timeout, this, &frmMain::ShowWhetherLive);
    tmrLiveCheck->start();
    connect(tmrUpdateStatus, &QTimer::timeout, this, [this] {
        // A tick that falls inside another job is not queued: the poll simply tries again.
        if (!m_app->Bus().RunIfFree(QStringLiteral("status poll"), [this] { UpdateStatusTick(); }))
            tmrUpdateStatus->start();
    });
    connect(cboSensorID, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            RunBusJob(this, QStringLiteral("select sensor"), [this] { SensorSelected(); });
    });
    connect(cmdEstablishComm, &QPushButton::clicked, this, [this] {
        RunBusJob(this, QStringLiteral("establish communication"), [this] { EstablishComm(); });
    });
    const auto resetErrors = [this] {
        RunBusJob(this, QStringLiteral("reset errors"), [this] { ResetErrors(); });
    };
    connect(cmdResetError, &QPushButton::clicked, this, resetErrors);
    connect(mnuResetError, &QAction::triggered, this, resetErrors);
    connect(mnuAbsoluteTargetStrength, &QAction::triggered, this, [this] {
        RunBusJob(this, QStringLiteral("absolute target strength"),
                  [this] { ToggleAbsoluteTargetStrength(); });
    });
    connect(cmdManualTrigger, &QPushButton::clicked, this,
            [this] { RunBusJob(this, QStringLiteral("trigger"), [this] { ManualTrigger(); }); });
}

void frmMain::ManualTrigger() {
    Sensor* s = ShownSensor();
    if (!s)
        return;
    try {
        if (s->FWVersion() < 60)
            s->Ping();
        else
            s->PerformPingSet();
    } catch (const KestaError& e) {
        LostCommunicationWithSensor(e.Description());
    }
}

void frmMain::RunBusJob(QObject* context, const QString& name, std::function<void()> job) {
    m_app->Bus().Run(context, name, std::move(job));
}

void frmMain::WhenBusFree(QObject* context, const QString& name, std::function<void()> fn) {
    m_app->Bus().WhenFree(context, name, std::move(fn));
}

void frmMain::FormLoad() {
    LogDiagnostic(QStringLiteral("frmMain.Form_Load - start"));
    m_app->automaticStatusUpdate = true;
    setWindowTitle(DisplayTables::kWindowTitle);
    ClearAll();
    cmdCancelEdit->hide();
    cmdProgramSettings->hide();
    lblEditMode->hide();

    Options() = ProcessCommandLineOptions(CommandLineFromArguments(m_arguments));
    DiagnosticLog::SetCode(Options().diagnosticsCode);
    SerialTrafficLog::SetMonitoring(Options().monitorSerial);
    ApplyOptionsToMenus();
    DiagnosticLog::StartRun();
    if (Options().monitorSerial)
        SerialTrafficLog::Start();

    LogDiagnostic(QStringLiteral("frmMain.InitControls - start"));
    LogDiagnostic(QStringLiteral("frmMain.InitControls - end"));
    Selections() = GetUserSelections();
    SetDistanceUnit(Selections().DistanceUnits);
    SetTemperatureUnit(Selections().TemperatureUnits != 0 ? 1 : 0);

    if (!OpenCommPort(Selections().CommPort)) {
        Message1(QStringLiteral("Communications Port ") + QString::number(Selections().CommPort) +
                 QStringLiteral(" cannot be opened."));
        if (!m_portOpenProblem.isEmpty())
            Message1(QStringLiteral("The system says: ") + m_portOpenProblem + QLatin1Char('.'));
        Message1(QStringLiteral("Select a new Communications Port from the \"Settings\" menu, or "
                                "click \"Getting_Started.\""));
        cmdEstablishComm->setEnabled(true);
        mnuSearchForSensors->setEnabled(true);
    }
    fraErrors->hide();
    ClearStatusBox();
    if (!Options().launchPath.isEmpty()) {
        // No search and no poll: the viewer alone runs on the file (RunViewerAlone).
        m_viewerRun = true;
        LogDiagnostic(QStringLiteral("frmMain.Form_Load - end"));
        return;
    }
    MonitorLog(QStringLiteral("Start Up Timer Enabled in frmMain.Form_Load"));
    tmrStartUp->start(50);
    LogDiagnostic(QStringLiteral("frmMain.Form_Load - end"));
}

void frmMain::StartUpTimerFired() {
    tmrStartUp->stop();
    // A search asked for while another job holds the bus (a lost sensor, a new port, a click
    // during programming) starts once that job has ended, never inside it.
    RunBusJob(this, kSearchJob, [this] { StartUpStage(); });
}

void frmMain::StartUpStage() {
    // This search answers every request made before it began.
    tmrStartUp->stop();
    // The search refills the form: an edit cannot outlive it (it is over when the sensor that
    // was being edited is lost), and the commands edit mode held off are needed again.
    m_editor->EditMode(false);
    ClearStatusBox();
    MonitorLog(QStringLiteral("Start Up Timer Disabled in frmMain.tmrStartUp_Timer"));
    m_ready = false;
    m_app->masterSchemes = SensitivitySchemes{};
    BuildSensitivitySchemes(m_app->masterSchemes);
    cmdChangeIDTag->setEnabled(false);
    cmdResetError->setEnabled(false);
    mnuResetError->setEnabled(false);
    mnutopShowAcousticData->setEnabled(false);

    RunSearch();
    if (m_closing)
        return;

    if (!m_app->Found().isEmpty()) {
        if (cboSensorID->currentIndex() < 0) {
            const QSignalBlocker block(cboSensorID);
            cboSensorID->setCurrentIndex(0);
        }
        SensorSelected();
        SayWhenAnotherSensorIsShown();
        Sensor* s = ShownSensor();
        if (s && !s->BootloaderOnly() && !tmrStartUp->isActive()) {
            cmdResetError->setEnabled(true);
            mnuResetError->setEnabled(true);
            tmrUpdateStatus->setInterval(220);
            if (Options().changeEeprom && m_changeEepromWindow)
                WhenBusFree(this, QStringLiteral("change EEPROM window"), m_changeEepromWindow);
            else if (m_app->automaticStatusUpdate)
                tmrUpdateStatus->start();
        }
    } else {
        InitForNoSensor();
    }
    mnutopShowAcousticData->setEnabled(true);
    for (int i = 0; i < 9; ++i)
        QCoreApplication::processEvents();
    m_ready = true;
    if (m_afterNextSearch && !m_closing)
        std::exchange(m_afterNextSearch, {})();
    emit searchFinished();
}

void frmMain::RunSearch() {
    LogDiagnostic(QStringLiteral("OndoModule.SearchForSensors - start"));
    cboMasterSlave->hide();
    lblMasterSlave->hide();
    cboLedOperation->hide();
    lblLedOperation->hide();
    AllWhiteBackgrounds();
    if (mnuSearchForSensors->isEnabled()) {
        StopStatusTimer();
        const bool converterGone = m_reconnect->ConverterGone();
        if (!converterGone && !m_app->Link().PortIsOpen())
            OpenCommPort(Selections().CommPort);
        if (converterGone) {
            // Nothing to walk: the converter's return reopens the port and searches.
            m_app->ReleaseSensors();
            ClearSensorList();
        } else if (!m_app->Link().PortIsOpen()) {
            m_app->ReleaseSensors();
            ClearSensorList();
            Message1(QStringLiteral("A communication port is not open."));
            Message1(QStringLiteral("Connect communications, select a Comm Port via \"Settings\" "
                                    "menu, and/or click \"Getting_Started\"."));
        } else {
            SearchOptions o;
            o.start = Selections().StartSearchID;
            o.stop = Selections().StopSearchID;
            o.port = m_app->Link().PortNumber();
            o.lastDisplayedIDTag = Selections().LastDisplayedIDTag;
            o.oneSensor = Options().oneSensor;
            o.noTimeout = Options().noTimeout;
            o.searchUntilFound = m_app->searchUntilFound;
            m_searching = true;
            SetSwitchModeLists();
            SearchForSensors(*m_app, *this, o);
            m_searching = false;
        }
    }
    LogDiagnostic(QStringLiteral("OndoModule.SearchForSensors - end"));
}

int frmMain::Message(const QString& text) {
    // The search's own line must not open the options dialog while it is being written.
    const bool searchLine = text.startsWith(QLatin1String("Searching for Sensors"));
    if (searchLine)
        lstMessages->SetClickHandling(false);
    const int index = Message1(text);
    if (searchLine)
        lstMessages->SetClickHandling(true);
    return index;
}

void frmMain::AppendToMessage(int index, const QString& text) {
    lstMessages->AppendToLine(index, text);
}

void frmMain::ClearSensorList() {
    m_filling = true;
    cboSensorID->clear();
    m_filling = false;
    m_currentIDTag = -1;
}

void frmMain::FillSensorList(const QList<int>& found, int lastDisplayed) {
    m_filling = true;
    cboSensorID->clear();
    int select = -1;
    for (int id : found) {
        cboSensorID->addItem(QString::number(id));
        if (id == lastDisplayed)
            select = cboSensorID->count() - 1;
    }
    cboSensorID->setCurrentIndex(select);
    m_filling = false;
}

void frmMain::HideEstablishComm() {
    cmdEstablishComm->hide();
}

void frmMain::ProcessEvents() {
    ProcessEventsBriefly();
}

int frmMain::Message1(const QString& text) {
    return lstMessages->Message1(text);
}

bool frmMain::OpenCommPort(int port) {
    SensorCommunication& link = m_app->Link();
    const int previous = link.PortNumber();
    const bool previousOpen = link.PortIsOpen();
    link.SetPortNumber(port);
    try {
        link.OpenCommPort();
    } catch (const KestaError&) {
        m_portOpenProblem = link.OpenProblem();
        // A port that did not open is not stored, and the one in use stays in use: the next
        // start must not fail on it, nor this run lose a bus that worked.
        if (previousOpen && previous != port) {
            link.SetPortNumber(previous);
            try {
                link.OpenCommPort();
            } catch (const KestaError&) {
            }
        }
        if (!link.PortIsOpen()) {
            cmdChangeIDTag->setEnabled(false);
            cmdResetError->setEnabled(false);
            mnuCalVorI->setEnabled(false);
            mnuResetError->setEnabled(false);
        }
        return false;
    }
    Selections().CommPort = port;
    SaveCommPort(port);
    // A single-wire bus echoes every frame; the link must know before the first exchange.
    try {
        link.AutoSetSingleWireComm();
    } catch (const KestaError&) {
        // A port that takes no byte shows at the search's first exchange, with its message.
    }
    return true;
}

void frmMain::ResumeStatusPoll() {
    Sensor* s = ShownSensor();
    if (s && !s->BootloaderOnly() && m_app->automaticStatusUpdate && !m_editor->InEditMode() &&
        !SearchPending() && m_pollHolds == 0)
        tmrUpdateStatus->start(220);
}

int frmMain::CommPort() const {
    return m_app->Link().PortNumber();
}

void frmMain::BusJobEndedByError(const QString& job, const QString& error) {
    const QString name =
        job.isEmpty() ? QStringLiteral("A bus job") : job.at(0).toUpper() + job.mid(1);
    const QString text = QStringLiteral("%1 stopped: %2").arg(name, error);
    if (Options().factoryMode)
        Prompter::Current().Ask(DisplayTables::kWindowTitle, text, Prompter::Buttons::Ok,
                                Prompter::Icon::Critical);
    else
        Message1(text);
    // A search that fails on its own is not started again and again; the user decides.
    if (m_closing || job == kSearchJob)
        return;
    tmrUpdateStatus->stop();
    ArmStartUpTimer(QStringLiteral("Start Up Timer Enabled in frmMain.BusJobEndedByError"));
}

void frmMain::ArmStartUpTimer(const QString& monitorLogLine) {
    MonitorLog(monitorLogLine);
    tmrStartUp->start(50);
}

void frmMain::HoldStatusPoll(bool hold) {
    m_pollHolds = std::max(0, m_pollHolds + (hold ? 1 : -1));
    if (m_pollHolds > 0)
        tmrUpdateStatus->stop();
    else
        ResumeStatusPoll();
}

void frmMain::RedisplayShownSensor() {
    RunBusJob(this, QStringLiteral("redisplay"), [this] {
        if (!m_closing && !m_editor->InEditMode() && !SearchPending())
            SensorSelected();
    });
}

void frmMain::StopStatusTimer() {
    tmrUpdateStatus->stop();
}

bool frmMain::SearchPending() const {
    return m_searching || tmrStartUp->isActive() || m_app->Bus().Waiting().contains(kSearchJob);
}

int frmMain::SensorsOnLine() const {
    return static_cast<int>(m_app->Found().size());
}

void frmMain::EstablishComm() {
    CloseNoFirmwareNotices();
    m_app->Link().CloseCommPort();
    try {
        m_app->Link().OpenCommPort();
        m_app->Link().AutoSetSingleWireComm();
    } catch (const KestaError&) {
    }
    ArmStartUpTimer(QStringLiteral("Start Up Timer Enabled in frmMain.mnuSearchForSensors_Click"));
}

void frmMain::ProgramFirmware() {
    m_firmware->ProgramFirmware();
}

void frmMain::closeEvent(QCloseEvent* event) {
    m_closing = true;
    if (m_app->Bus().Busy()) {
        // Nothing is taken down under a running job: it sees m_closing at its next safe point,
        // and the window closes when it has ended.
        m_closeRequested = true;
        event->ignore();
        return;
    }
    tmrUpdateStatus->stop();
    tmrStartUp->stop();
    m_app->Link().CloseCommPort();
    SaveUserSelections(Selections());
    SaveWindowLayout();
    EndProgram();
    event->accept();
}

void frmMain::SaveWindowLayout() const {
    QSettings store(QStringLiteral("Kesta"), QStringLiteral("Kesta"));
    store.setValue(QStringLiteral("Window/Geometry"), saveGeometry());
    store.setValue(QStringLiteral("Window/State"), saveState());
}

void frmMain::RestoreWindowLayout() {
    QSettings store(QStringLiteral("Kesta"), QStringLiteral("Kesta"));
    const QByteArray geometry = store.value(QStringLiteral("Window/Geometry")).toByteArray();
    if (geometry.isEmpty() || !restoreGeometry(geometry))
        resize(960, 900);
    if (!restoreState(store.value(QStringLiteral("Window/State")).toByteArray())) {
        // A first run: the parameters get the room, the messages a few lines.
        if (auto* dock = findChild<QDockWidget*>(QStringLiteral("dockMessages")))
            resizeDocks({dock}, {lstMessages->fontMetrics().height() * 8}, Qt::Vertical);
    }
}

void frmMain::RunViewerAlone() {
    m_acoustic->ShowFileAlone(Options().launchPath);
    // The folder of the file stays the one the next file dialog starts in.
    SaveUserSelections(Selections());
    EndProgram();
}

void frmMain::EndProgram() {
    tmrUpdateStatus->stop();
    m_app->Link().CloseCommPort();
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if (*it == this || !(*it)->isVisible())
            continue;
        try {
            (*it)->hide();
            (*it)->close();
        } catch (...) {
        }
    }
}
