// Start-up in two stages, the bus search and the orderly shutdown.
#include "base/DiagnosticLog.h"
#include "base/Wait.h"
#include "core/DisplayTables.h"
#include "core/RunOptions.h"
#include "core/UserSelections.h"
#include "link/SerialTrafficLog.h"
#include "sensitivity/SchemeTable.h"
#include "ui/main/MainWindowCommands.h"
#include "ui/main/MessageList.h"
#include "ui/main/NoFirmwareNotice.h"
#include "ui/main/ParameterEditor.h"
#include "ui/main/frmMain.h"
#include "ui/main/frmSearchOptions.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {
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
    m_editor = std::make_unique<ParameterEditor>(*this);
    connect(tmrStartUp, &QTimer::timeout, this, &frmMain::StartUpTimerFired);
    connect(tmrUpdateStatus, &QTimer::timeout, this, &frmMain::UpdateStatusTick);
    connect(cboSensorID, &QComboBox::currentIndexChanged, this, [this] { SensorSelected(); });
    connect(cmdEstablishComm, &QPushButton::clicked, this, [this] { EstablishComm(); });
    connect(cmdResetError, &QPushButton::clicked, this, &frmMain::ResetErrors);
    connect(lstMessages, &MessageList::searchLineClicked, this,
            [this] { frmSearchOptions(this).exec(); });
    connect(cmdManualTrigger, &QPushButton::clicked, this, [this] {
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
    });
    new MainWindowCommands(*this); // a child: connects itself to the menus and cmdChangeIDTag
    FormLoad();
}

frmMain::~frmMain() { m_closing = true; }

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
        Message1(QStringLiteral("Select a new Communications Port from the \"Settings\" menu, or "
                                "click \"Getting_Started.\""));
        cmdEstablishComm->setEnabled(true);
        mnuSearchForSensors->setEnabled(true);
    }
    fraErrors->hide();
    ClearStatusBox();
    if (!Options().launchPath.isEmpty())
        Message1(QStringLiteral("The waveform viewer is not available in this release; ") +
                 Options().launchPath + QStringLiteral(" was not opened."));
    MonitorLog(QStringLiteral("Start Up Timer Enabled in frmMain.Form_Load"));
    tmrStartUp->start(50);
    LogDiagnostic(QStringLiteral("frmMain.Form_Load - end"));
}

void frmMain::StartUpTimerFired() {
    tmrStartUp->stop();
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
        Sensor* s = ShownSensor();
        if (s && !s->BootloaderOnly() && !tmrStartUp->isActive()) {
            cmdResetError->setEnabled(true);
            mnuResetError->setEnabled(true);
            tmrUpdateStatus->setInterval(220);
            if (m_app->automaticStatusUpdate)
                tmrUpdateStatus->start();
        }
    } else {
        InitForNoSensor();
    }
    for (int i = 0; i < 9; ++i)
        QCoreApplication::processEvents();
    m_ready = true;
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
        if (!m_app->Link().PortIsOpen())
            OpenCommPort(Selections().CommPort);
        if (!m_app->Link().PortIsOpen()) {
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

void frmMain::HideEstablishComm() { cmdEstablishComm->hide(); }

void frmMain::ProcessEvents() { ProcessEventsBriefly(); }

int frmMain::Message1(const QString& text) { return lstMessages->Message1(text); }

bool frmMain::OpenCommPort(int port) {
    Selections().CommPort = port;
    SaveCommPort(port);
    m_app->Link().SetPortNumber(port);
    try {
        m_app->Link().OpenCommPort();
        return true;
    } catch (const KestaError&) {
        cmdChangeIDTag->setEnabled(false);
        cmdResetError->setEnabled(false);
        mnuCalVorI->setEnabled(false);
        mnuResetError->setEnabled(false);
        return false;
    }
}

int frmMain::CommPort() const { return m_app->Link().PortNumber(); }

void frmMain::ArmStartUpTimer(const QString& monitorLogLine) {
    MonitorLog(monitorLogLine);
    tmrStartUp->start(50);
}

void frmMain::StopStatusTimer() { tmrUpdateStatus->stop(); }

bool frmMain::SearchPending() const { return m_searching || tmrStartUp->isActive(); }

int frmMain::SensorsOnLine() const { return static_cast<int>(m_app->Found().size()); }

void frmMain::EstablishComm() {
    CloseNoFirmwareNotices();
    m_app->Link().CloseCommPort();
    try {
        m_app->Link().OpenCommPort();
    } catch (const KestaError&) {
    }
    ArmStartUpTimer(QStringLiteral("Start Up Timer Enabled in frmMain.mnuSearchForSensors_Click"));
}

void frmMain::ProgramFirmware() {
    Message1(QStringLiteral("Firmware programming is not available in this release."));
}

void frmMain::closeEvent(QCloseEvent* event) {
    m_closing = true;
    tmrUpdateStatus->stop();
    tmrStartUp->stop();
    m_app->Link().CloseCommPort();
    SaveUserSelections(Selections());
    EndProgram();
    event->accept();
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
