#pragma once

#include "core/AppState.h"
#include "core/BusSearch.h"
#include "core/ReadingLog.h"
#include "sensitivity/SensitivitySchemes.h"
#include "sensor/OndoModule.h"
#include "ui/main/MainWindowHooks.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QDockWidget;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QTimer;
class TrendDock;
class BusyControls;
class MessageList;
class ParameterEditor;

// The main window: the start-up object of the program. It finds the sensors, shows the selected
// one's live readings every 220 ms and its parameters, and hosts every command of the menus.
//
// The start-up timer is the one road into a bus search: whatever wants a fresh search arms it.
// Every handler that talks to the bus runs as a bus job (BusGuard): one at a time, a request
// that arrives inside another job's wait runs after it.
class frmMain : public QMainWindow, public MainWindowHooks, private SearchHost {
    Q_OBJECT
public:
    // arguments: the command line after the program name.
    explicit frmMain(const QStringList& arguments = {}, QWidget* parent = nullptr);
    ~frmMain() override;

    AppState& App() { return *m_app; }
    int CurrentIDTag() const { return m_currentIDTag; }
    Sensor* ShownSensor() const;
    int Message1(const QString& text);
    // A raw temperature count as the window shows it: the chosen unit, "##0.0".
    QString TemperatureText(int32_t count) const;
    // Any failure talking to the shown sensor: the message, the poll stopped, a new search.
    void LostCommunicationWithSensor(const QString& error);
    const SensorDependentValues& SensorRecord() const { return m_record; }
    bool Ready() const { return m_ready; }
    // Parameter editing, validation and programming (edit mode, Program, Cancel, recall).
    ParameterEditor& Editor() { return *m_editor; }
    // A waveform file was named on the command line: the run is the viewer alone on it, and
    // this window is never shown or searching.
    bool ViewerRun() const { return m_viewerRun; }
    // The viewer run: the viewer on the file until the user closes it, then the orderly end.
    void RunViewerAlone();
    // Runs fn at the end of the next search, inside it (the bus still held), once.
    void AfterNextSearch(std::function<void()> fn) { m_afterNextSearch = std::move(fn); }
    // The window is being closed: long waits end at their next turn.
    bool Closing() const { return m_closing; }
    // What the start-up stage shows instead of starting the poll when the change-EEPROM option
    // is given and a sensor with firmware answered (the factory bench installs it). It runs
    // once the search's job has ended.
    // A window that drives the bus itself for as long as it is open (the factory bench) keeps
    // the status poll off: every start of the poll timer, also the one at the end of a search,
    // then ends at its first tick. Releasing the last hold resumes the poll as usual.
    void HoldStatusPoll(bool hold);
    // Reads the shown sensor again and redisplays it, as a bus job: a factory tool changed its
    // EEPROM, and a later Program Settings must not write the old values back. Skipped while an
    // edit is pending (the user's edits stay) or a search is on its way (it reads everything).
    void RedisplayShownSensor();
    bool StatusPollHeld() const { return m_pollHolds > 0; }
    void SetChangeEepromWindow(std::function<void()> show) {
        m_changeEepromWindow = std::move(show);
    }

    // MainWindowHooks
    bool OpenCommPort(int port) override;
    QString PortOpenProblem() const override { return m_portOpenProblem; }
    int CommPort() const override;
    void ArmStartUpTimer(const QString& monitorLogLine) override;
    void StopStatusTimer() override;
    void ResumeStatusPoll() override;
    bool SearchPending() const override;
    int SensorsOnLine() const override;
    void EstablishComm() override;
    void ProgramFirmware() override;
    void RunBusJob(QObject* context, const QString& name, std::function<void()> job) override;
    void WhenBusFree(QObject* context, const QString& name, std::function<void()> fn) override;
    // Greys the controls that start bus jobs while a job runs.
    BusyControls& Busy() { return *m_busyControls; }

    // ---- controls, named as users and tests know them ----
    QWidget* fraSensorSelect = nullptr;   // cboSensorID with its caption
    QWidget* fraSensorCommands = nullptr; // the sensor command buttons
    QWidget* fraEditCommands = nullptr;   // Program and Cancel
    QComboBox* cboSensorID = nullptr;
    QPushButton* cmdEstablishComm = nullptr;
    QPushButton* cmdChangeIDTag = nullptr;
    QPushButton* cmdResetError = nullptr;
    QPushButton* cmdManualTrigger = nullptr;
    QPushButton* cmdProgramSettings = nullptr;
    QPushButton* cmdCancelEdit = nullptr;
    QLabel* lblEditMode = nullptr;

    QGroupBox* lblStatus = nullptr;
    QLabel* lblAvgDist = nullptr;
    QLabel* lblDistUnits = nullptr;
    QLabel* lblTargetDetected = nullptr;
    QLabel* lblTargStren = nullptr;
    QLabel* lblTemperature = nullptr;
    QLabel* lblTempUnits = nullptr;
    QLabel* lblOutputValue = nullptr;
    QLabel* lblOutputUnits = nullptr;
    QLabel* lblSerialNumber = nullptr;
    QLabel* lblFactoryDescription = nullptr;
    QLabel* lblOnLine = nullptr;
    QLabel* lblNoSensors = nullptr;
    QLabel* lblLive = nullptr; // says so when the readout is not live
    QGroupBox* fraErrors = nullptr;
    QCheckBox* chkEEReplacementErr = nullptr;
    QCheckBox* chkBrownOutErr = nullptr;
    QCheckBox* chkTemperatureErr = nullptr;
    QCheckBox* chkPeakDetector = nullptr;

    // output
    QRadioButton* opLinearMode = nullptr;
    QRadioButton* opSwitchMode = nullptr;
    QGroupBox* fraLinearMode = nullptr;
    QGroupBox* fraSwitchMode = nullptr;
    QLineEdit* txtRange1 = nullptr;
    QLineEdit* txtRange2 = nullptr;
    QLineEdit* txtVoltsOrMilliamps1 = nullptr;
    QLineEdit* txtVoltsOrMilliamps2 = nullptr;
    QLineEdit* txtVorIforNoEcho = nullptr;
    QLabel* lblOutput1Units = nullptr;
    QLabel* lblOutput2Units = nullptr;
    QLabel* lblNoEchoUnits = nullptr;
    QLineEdit* txtCloseSetpoint = nullptr;
    QLineEdit* txtFarSetPoint = nullptr;
    QLineEdit* txtHysteresis = nullptr;
    QLineEdit* txtUserSpecMaxRange = nullptr;
    QComboBox* cboNoEcho = nullptr;
    QComboBox* cboGTFS = nullptr;
    QComboBox* cboMidZone = nullptr;
    QComboBox* cboLTCS = nullptr;
    // sampling
    QLineEdit* txtSampleRate = nullptr;
    QComboBox* cboAverageLength = nullptr;
    QComboBox* cboAverageType = nullptr;
    QComboBox* cboTriggerMode = nullptr;
    QLineEdit* txtNoEchoTimeout = nullptr;
    QLabel* lblNoEchoTime = nullptr;
    // misc
    QLineEdit* txtUserDescription = nullptr;
    QRadioButton* opAutomaticTemperature = nullptr;
    QRadioButton* opPresetTemperature = nullptr;
    QLineEdit* txtManualTemperature = nullptr;
    QLabel* lblManualTempUnits = nullptr;
    QCheckBox* chkSelfHeatCorr = nullptr;
    QComboBox* cboTransmitPower = nullptr;
    QLabel* lblTransmitPower = nullptr;
    QComboBox* cboMasterSlave = nullptr;
    QLabel* lblMasterSlave = nullptr;
    QComboBox* cboLedOperation = nullptr;
    QLabel* lblLedOperation = nullptr;
    QCheckBox* chkECTC = nullptr;
    // sensitivity
    QComboBox* cboSensitivity = nullptr;
    QGroupBox* frLongPing = nullptr;
    QComboBox* cboLpThresh[4] = {};
    QLineEdit* txtLpThresh2Time = nullptr;
    QLineEdit* txtLpThresh3Time = nullptr;
    QLineEdit* txtLpThresh4Time = nullptr;
    QLineEdit* txtGainSwitchUsecLp = nullptr;
    QLineEdit* txtLpLockout = nullptr;
    QLabel* lblLpGainSwitchTimeUnits = nullptr;
    QLabel* lblLpLockoutUnits = nullptr;
    QGroupBox* frShortPing = nullptr;
    QComboBox* cboSpThresh[4] = {};
    QLineEdit* txtSpThresh2Time = nullptr;
    QLineEdit* txtSpThresh3Time = nullptr;
    QLineEdit* txtSpThresh4Time = nullptr;
    QLineEdit* txtGainSwitchUsecSp = nullptr;
    QLabel* lblSpGainSwitchUnits = nullptr;
    QComboBox* cboAlternateCrossovers = nullptr;
    QCheckBox* chkManualBlanking = nullptr;
    QLineEdit* txtSpLockoutTemp1 = nullptr;
    QLineEdit* txtSpLockoutTemp2 = nullptr;
    QLineEdit* txtSpLockoutTemp3 = nullptr;
    QLabel* lblSpLockoutUnits[3] = {};

    MessageList* lstMessages = nullptr;
    QTimer* tmrStartUp = nullptr;
    QTimer* tmrUpdateStatus = nullptr;
    QTimer* tmrBlinkBad = nullptr;
    QTimer* tmrLiveCheck = nullptr;

    // menus (entries of later work are present and disabled, saying so in their tooltip)
    QAction* mnuSaveSettings = nullptr;
    QAction* mnuRecallSettings = nullptr;
    QAction* mnuPrint = nullptr;
    QAction* mnuExit = nullptr;
    QMenu* mnutopUnits = nullptr;
    QAction* mnuCm = nullptr;
    QAction* mnuIn = nullptr;
    QAction* mnuFt = nullptr;
    QAction* mnuM = nullptr;
    QAction* mnuCelsius = nullptr;
    QAction* mnuFahrenheit = nullptr;
    QAction* mnuResetError = nullptr;
    QAction* mnuCalVorI = nullptr;
    QAction* mnuCalTemperature = nullptr;
    QAction* mnuDispTempCal = nullptr;
    QAction* mnuSearchForSensors = nullptr;
    QAction* mnuUpdateControl = nullptr;
    QAction* mnuBlockDistance = nullptr;
    QAction* mnuAbsoluteTargetStrength = nullptr;
    QAction* mnuRemoveUSB = nullptr;
    QAction* mnuProgramFirmware = nullptr;
    QAction* mnuWriteSettingsFile = nullptr;
    QAction* mnuInternal = nullptr;
    QAction* mnuCeTest = nullptr;
    // View > Trend and Logging.
    TrendDock* trendDock = nullptr;
    // The View menu (the docks' entries), made on first use.
    QMenu* ViewMenu();
    QAction* mnutopShowAcousticData = nullptr;
    QAction* mnuDisplayDefaults = nullptr;
    QAction* mnuCommPort = nullptr;
    QAction* mnuSearchOptions = nullptr;
    QAction* mnutopGettingStarted = nullptr;
    QAction* mnuHelpKestaVer = nullptr;
    QAction* mnuHelpSystem = nullptr;
    QAction* mnuAbout = nullptr;
    QAction* mnuSaveSupportBundle = nullptr;

signals:
    // After each status poll that got an answer, with what the window now shows.
    void statusPolled(const PolledReading& reading);
    // A search has ended (the sensors it found are shown, or none).
    void searchFinished();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    friend class ParameterEditor;
    friend class FirmwareCommands;

    // Clears the ready mark while controls are refilled, so their change signals do not start
    // edit mode, and puts the mark back however the refill ends.
    class Refilling {
    public:
        explicit Refilling(frmMain& w) : m_ready(w.m_ready), m_was(w.m_ready) { m_ready = false; }
        ~Refilling() { m_ready = m_was; }
        Refilling(const Refilling&) = delete;
        Refilling& operator=(const Refilling&) = delete;

    private:
        bool& m_ready;
        bool m_was;
    };

    // construction (frmMainBuild.cpp, frmMainMenus.cpp)
    void BuildWindow();
    QWidget* BuildStatusBox();
    QWidget* BuildOutputPage();
    QWidget* BuildSamplingPage();
    QWidget* BuildSensitivityPage();
    void BuildMenus();
    void ApplyOptionsToMenus();

    // start-up and search (frmMainStartup.cpp)
    void FormLoad();
    void StartUpTimerFired();
    void StartUpStage();
    void RunSearch();
    void ConnectBusCommands();
    void EndProgram();
    // Size, place and dock of the window, kept in the settings store between runs.
    void SaveWindowLayout() const;
    void RestoreWindowLayout();

    // SearchHost
    int Message(const QString& text) override;
    void AppendToMessage(int index, const QString& text) override;
    void ClearSensorList() override;
    void FillSensorList(const QList<int>& found, int lastDisplayed) override;
    void HideEstablishComm() override;
    void ProcessEvents() override;
    bool Abandoned() const override { return m_closing; }

    // selection and display (frmMainSensor.cpp, frmMainDisplay.cpp)
    void SensorSelected();
    void InitForNewSensor(Sensor& sensor);
    void ShowBootloaderOnly(int idTag);
    void InitForNoSensor();
    void ShowModelControls();
    void GetAndDisplayAllSensorParameters();
    void DisplayLinearModeSettings(Sensor& s);
    void DisplaySwitchModeSettings(Sensor& s);
    void DisplaySamplingSettings(Sensor& s);
    void DisplayMiscSettings(Sensor& s);
    void DisplaySensitivitySettings(Sensor& s);
    void ShowScheme(const SensitivityScheme& scheme);
    void FillSensitivityList(const SensitivityScheme& shown);
    void RedisplayDistances();
    void RedisplayTemperatures();
    void ClearStatusBox();
    void ClearAll();
    void AllWhiteBackgrounds();
    void SetOutputCaptions();
    void SetSwitchModeLists();
    void FillThresholdLists();
    void EnableSensorCommands(bool on);

    // status poll (frmMainStatus.cpp)
    void UpdateStatusTick();
    bool PollOnce(Sensor& sensor);
    void ShowStatus(Sensor& sensor);
    void DisplaySensorTemperature();
    void ShowWhetherLive();
    QString OutputText(Sensor& sensor);
    void ResetErrors();
    void ManualTrigger();
    void ToggleAbsoluteTargetStrength();
    // An error no command caught: said once, and the shown sensor is looked for again.
    void BusJobEndedByError(const QString& job, const QString& error);

    // units
    void SetDistanceUnit(int unit);
    void SetTemperatureUnit(int unit);

    std::unique_ptr<AppState> m_app;
    std::unique_ptr<ParameterEditor> m_editor;
    BusyControls* m_busyControls = nullptr;
    QStringList m_arguments;
    SensorDependentValues m_record;
    class AcousticSignalCommands* m_acoustic = nullptr;
    class FirmwareCommands* m_firmware = nullptr;
    class AutoReconnect* m_reconnect = nullptr;
    std::function<void()> m_afterNextSearch;
    std::function<void()> m_changeEepromWindow;
    int m_pollHolds = 0;
    bool m_viewerRun = false;
    SensitivitySchemes m_applicable;
    int m_currentIDTag = -1;
    int32_t m_currentDistance = 0;
    int32_t m_currentTemperature = 0;
    // held parameter values in sensor units, redisplayed when the unit changes
    int32_t m_range1 = 0, m_range2 = 0, m_closeSetpoint = 0, m_farSetpoint = 0, m_userMax = 0;
    int32_t m_manualTemperature = 0;
    bool m_ready = false;
    bool m_filling = false;
    bool m_searching = false;
    bool m_closing = false;
    bool m_closeRequested = false; // asked while a bus job ran: closes when it ends
    bool m_polling = false;
    bool m_outageReported = false;
    // The shown sensor that stopped answering, until the search it started shows a sensor:
    // if that is another one, the user is told so.
    int m_lostIDTag = -1;
    QString m_portOpenProblem;
    void SayWhenAnotherSensorIsShown();
    QList<QLabel*> m_distanceUnitLabels; // beside the distance boxes
    bool m_hasReading = false;           // the status box shows a reading
    QElapsedTimer m_sinceReading;
    QString m_readingTime; // time of day of the reading shown
};
