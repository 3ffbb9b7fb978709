// The main window's menu bar, in the order users know it.
#include "base/Prompter.h"
#include "core/DisplayTables.h"
#include "core/ManualFolder.h"
#include "core/RunOptions.h"
#include "ui/main/ParameterEditor.h"
#include "ui/main/frmAbout.h"
#include "ui/main/frmCommPortSelection.h"
#include "ui/main/frmGettingStarted.h"
#include "ui/main/frmHelp.h"
#include "ui/main/frmMain.h"
#include "ui/main/frmSearchOptions.h"
#include <QTimer>

#include <QActionGroup>
#include <QCoreApplication>
#include <QMenuBar>

namespace {
// enabled: false for entries that wait for a sensor to be shown, which enables them.
QAction* Entry(QMenu* menu, const char* name, const QString& caption, bool enabled = true) {
    // The action is appended at the end of the menu, so the order of the Entry calls is the order
    // users see.
    QAction* a = menu->addAction(caption);
    // The object name lets other code find this entry by name through findChild, the way ViewMenu
    // finds its menus.
    a->setObjectName(QString::fromLatin1(name));
    a->setEnabled(enabled);
    return a;
}
} // namespace

// Returns the one View menu, however many docks ask for it. The first call creates it, and each
// later call finds it again by its object name.
QMenu* frmMain::ViewMenu() {
    // Made on first use by the docks that add their entries to it, before Tools.
    auto* view = menuBar()->findChild<QMenu*>(QStringLiteral("mnutopView"));
    if (!view) {
        view = new QMenu(tr("&View"), menuBar());
        view->setObjectName(QStringLiteral("mnutopView"));
        auto* tools = menuBar()->findChild<QMenu*>(QStringLiteral("mnutopTools"));
        // If Tools exists, View goes just before it. Otherwise insertMenu with a null position
        // appends View at the end of the bar.
        menuBar()->insertMenu(tools ? tools->menuAction() : nullptr, view);
    }
    return view;
}

// The bar's order follows the add calls: File, Units, Tools, the Ultrasonic Waveform action,
// Settings, Getting Started, Help. Entries created disabled stay disabled until other code enables
// them through the mnu members stored here.
void frmMain::BuildMenus() {
    QMenuBar* bar = menuBar();
    QMenu* file = bar->addMenu(tr("&File"));
    file->setObjectName(QStringLiteral("mnutopFile"));
    file->setToolTipsVisible(true);
    mnuSaveSettings = Entry(file, "mnuSaveSettings", tr("&Save Settings ..."), false);
    mnuRecallSettings = Entry(file, "mnuRecallSettings", tr("&Recall Settings ..."), false);
    mnuPrint = Entry(file, "mnuPrint", tr("&Print Window ..."), false);
    file->addSeparator();
    mnuExit = Entry(file, "mnuExit", tr("E&xit"));
    // Exit goes through the window's close, so it takes the same path through closeEvent as the
    // title bar's close button.
    connect(mnuExit, &QAction::triggered, this, &QWidget::close);

    mnutopUnits = bar->addMenu(tr("&Units"));
    mnutopUnits->setObjectName(QStringLiteral("mnutopUnits"));
    QMenu* dist = mnutopUnits->addMenu(tr("&Distance"));
    dist->setObjectName(QStringLiteral("mnuDistUnits"));
    mnuCm = Entry(dist, "mnuCm", tr("&Centimeters"));
    mnuIn = Entry(dist, "mnuIn", tr("&Inches"));
    mnuFt = Entry(dist, "mnuFt", tr("&Feet"));
    mnuM = Entry(dist, "mnuM", tr("&Meters"));
    // The array order fixes each entry's unit number: Centimeters 0, Inches 1, Feet 2, Meters 3.
    // Choosing Feet calls SetDistanceUnit(2).
    QAction* distEntries[4] = {mnuCm, mnuIn, mnuFt, mnuM};
    for (int unit = 0; unit < 4; ++unit) {
        distEntries[unit]->setCheckable(true);
        // The lambda captures unit by value, so each of the four entries keeps its own number.
        connect(distEntries[unit], &QAction::triggered, this,
                [this, unit] { SetDistanceUnit(unit); });
    }
    QMenu* temp = mnutopUnits->addMenu(tr("&Temperature"));
    temp->setObjectName(QStringLiteral("mnuTempUnits"));
    mnuCelsius = Entry(temp, "mnuCelsius", tr("&Celsius"));
    mnuFahrenheit = Entry(temp, "mnuFahrenheit", tr("&Fahrenheit"));
    mnuCelsius->setCheckable(true);
    mnuFahrenheit->setCheckable(true);
    // Celsius passes 0 and Fahrenheit 1. FormLoad also maps any nonzero stored temperature unit to
    // 1.
    connect(mnuCelsius, &QAction::triggered, this, [this] { SetTemperatureUnit(0); });
    connect(mnuFahrenheit, &QAction::triggered, this, [this] { SetTemperatureUnit(1); });

    QMenu* tools = bar->addMenu(tr("&Tools"));
    tools->setObjectName(QStringLiteral("mnutopTools"));
    tools->setToolTipsVisible(true);
    mnuResetError = Entry(tools, "mnuResetError", tr("Reset &Error"));
    tools->addSeparator();
    mnuCalVorI = Entry(tools, "mnuCalVorI", tr("&Calibrate Voltage..."), false);
    mnuCalTemperature = Entry(tools, "mnuCalTemperature", tr("Calibrate &Temperature..."), false);
    mnuDispTempCal = Entry(tools, "mnuDispTempCal", tr("Display Temperatue Cal"), false);
    tools->addSeparator();
    mnuSearchForSensors = Entry(tools, "mnuSearchForSensors", tr("&Search for Sensors"));
    // No search runs inside this handler. The timer fires after 50 ms, and the search then runs as
    // the "search" bus job, after any job that holds the bus has ended.
    connect(mnuSearchForSensors, &QAction::triggered, this, [this] {
        ArmStartUpTimer(
            QStringLiteral("Start Up Timer Enabled in frmMain.mnuSearchForSensors_Click"));
    });
    mnuUpdateControl = Entry(tools, "mnuUpdateControl", tr("Periodic Status &Updates"));
    mnuUpdateControl->setCheckable(true);
    // Checked from the start, to match automaticStatusUpdate, which FormLoad sets to true.
    mnuUpdateControl->setChecked(true);
    // Uses toggled rather than triggered, so a setChecked from code also updates the flag and the
    // timer.
    connect(mnuUpdateControl, &QAction::toggled, this, [this](bool on) {
        m_app->automaticStatusUpdate = on;
        // Turning polling on restarts the 220 ms timer only when a sensor with firmware is shown
        // and no edit is open. In any other case only the flag changes.
        if (on && ShownSensor() && !ShownSensor()->BootloaderOnly() && !m_editor->InEditMode())
            tmrUpdateStatus->start(220);
        else if (!on)
            tmrUpdateStatus->stop();
    });
    // ApplyOptionsToMenus hides this entry in every mode.
    mnuBlockDistance = Entry(tools, "mnuBlockDistance", tr("&Block Distance..."), false);
    mnuAbsoluteTargetStrength =
        Entry(tools, "mnuAbsoluteTargetStrength", tr("&Absolute Target Strength"));
    // The check mark is the value that ToggleAbsoluteTargetStrength sends to the sensor.
    mnuAbsoluteTargetStrength->setCheckable(true);
    tools->addSeparator();
    // Both work with or without a sensor shown: firmware programming counts the sensors on line
    // itself and says what it needs; releasing the port needs no sensor at all.
    mnuRemoveUSB = Entry(tools, "mnuRemoveUSB", tr("&Remove USB Connector"));
    mnuProgramFirmware = Entry(tools, "mnuProgramFirmware", tr("&Program Firmware"));
    // Like the Factory Window and CE Test entries below, this shows only in factory mode.
    mnuWriteSettingsFile =
        Entry(tools, "mnuWriteSettingsFile", tr("Write Settings &File in C:\\Ondo"), false);
    mnuInternal = Entry(tools, "mnuInternal", tr("&Factory Window..."), false);
    mnuCeTest = Entry(tools, "mnuCeTest", tr("&CE Test..."), false);

    // A bare action on the bar, with no drop-down, so one click triggers it.
    // AcousticSignalCommands connects to it.
    mnutopShowAcousticData = bar->addAction(tr("Ultr&asonicWaveform"));
    mnutopShowAcousticData->setObjectName(QStringLiteral("mnutopShowAcousticData"));

    QMenu* settings = bar->addMenu(tr("&Settings"));
    settings->setObjectName(QStringLiteral("mnutopSettings"));
    settings->setToolTipsVisible(true);
    mnuDisplayDefaults = Entry(settings, "mnuDisplayDefaults", tr("&Display Default Settings"));
    mnuCommPort = Entry(settings, "mnuCommPort", tr("&Communication Port..."));
    mnuSearchOptions = Entry(settings, "mnuSearchOptions", tr("&Search Options..."));

    mnutopGettingStarted = bar->addAction(tr("&Getting_Started"));
    mnutopGettingStarted->setObjectName(QStringLiteral("mnutopGettingStarted"));
    // Dialogs whose buttons start bus jobs never open inside another job (their jobs would wait
    // for the job that waits for the dialog).
    connect(mnuCommPort, &QAction::triggered, this, [this] {
        // WhenBusFree holds the dialog back until no job holds the bus, because its buttons start
        // bus jobs of their own.
        WhenBusFree(this, QStringLiteral("port dialog"),
                    [this] { frmCommPortSelection(*this, this).exec(); });
    });
    // Search Options opens at once, with no wait for the bus.
    connect(mnuSearchOptions, &QAction::triggered, this, [this] { frmSearchOptions(this).exec(); });
    connect(mnutopGettingStarted, &QAction::triggered, this, [this] {
        WhenBusFree(this, QStringLiteral("getting started"),
                    [this] { frmGettingStarted(*this, this).exec(); });
    });

    QMenu* help = bar->addMenu(tr("&Help"));
    help->setObjectName(QStringLiteral("mnutopHelp"));
    mnuHelpKestaVer = Entry(help, "mnuHelpKestaVer", tr("Kesta Software Version Number"));
    mnuHelpSystem = Entry(help, "mnuHelpSystem", tr("&Help system"));
    mnuSaveSupportBundle = Entry(help, "mnuSaveSupportBundle", tr("Save Support &Bundle..."));
    mnuAbout = Entry(help, "mnuAbout", tr("&About This Program"));
    connect(mnuAbout, &QAction::triggered, this, [this] { frmAbout(this).exec(); });
    // Nothing is captured: the caption and the version text come only from DisplayTables.
    connect(mnuHelpKestaVer, &QAction::triggered, this, [] {
        Prompter::Current().Ask(DisplayTables::kFamilyLabel + QStringLiteral(" Software Version"),
                                QStringLiteral("The Software Version is ") +
                                    DisplayTables::VersionText());
    });
    // The manual shipped with the program, in a window beside this one (no bus involved).
    connect(mnuHelpSystem, &QAction::triggered, this, [this] {
        // The manual's folder is looked up from the directory that holds the running executable.
        frmHelp::ShowManual(this, ManualFolder::Find(QCoreApplication::applicationDirPath()));
    });
}

// Needs BuildMenus to have run first, because it changes the stored entries. FormLoad calls it
// once the command line has been parsed.
void frmMain::ApplyOptionsToMenus() {
    const RunOptions& o = Options();
    // The caption is shortened from "Print Window ..." to "Print".
    if (o.printVariant)
        mnuPrint->setText(tr("&Print"));
    QString title = DisplayTables::kWindowTitle;
    if (o.factoryMode)
        title += QStringLiteral("   SW Ver: ") + DisplayTables::VersionText() +
                 QStringLiteral(", Rev: ") + QString::number(DisplayTables::kRevision);
    setWindowTitle(title);
    // Hidden entries drop out of the menu entirely, so users outside factory mode never see the
    // factory tools.
    mnuInternal->setVisible(o.factoryMode);
    mnuCeTest->setVisible(o.factoryMode);
    mnuWriteSettingsFile->setVisible(o.factoryMode);
    mnuUpdateControl->setVisible(o.factoryMode);
    // The maker's build always hides this entry; the factory bench shows it (FactoryCommands).
    mnuBlockDistance->setVisible(false);
    // Both temperature calibration entries follow a single option.
    mnuCalTemperature->setVisible(o.temperatureCalibration);
    mnuDispTempCal->setVisible(o.temperatureCalibration);
}
