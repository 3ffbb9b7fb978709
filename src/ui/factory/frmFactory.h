#pragma once

#include <QDialog>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTimer;
class QChartView;
class QLineSeries;
class frmMain;
class Sensor;
struct RawWriteRefusal;

// The factory bench for one sensor at a time: raw EEPROM reads and writes, the annotated dump,
// EEPROM image files, the serial number, range and temperature calibration by steps, the
// lock-out tools with their pass/fail check, bulk actions over the bus, a raw command console,
// the threshold sweep and a raw scope capture.
//
// Every tool runs as a bus job of the main window. The window keeps the ID tag of the sensor the
// main window showed when it opened and looks the sensor up by that tag whenever a tool acts, so
// a new search (after the Plus marker changes) never leaves it holding a stale sensor. The
// status poll is held by the caller for as long as the window is open.
class frmFactory : public QDialog {
    Q_OBJECT
public:
    explicit frmFactory(frmMain& main);
    ~frmFactory() override;

    int IDTag() const { return m_idTag; }
    // The newest outcome of a tool, also shown at the foot of the window.
    QString LastResult() const;
    // The window was closed with its CE Test button.
    bool CeTestRequested() const { return m_ceTestRequested; }

    // ---- controls, named as production staff and tests know them ----
    QTabWidget* tabTools = nullptr;
    QLabel* lblSwVerWithRev = nullptr;
    QLabel* lblBLonlyWarning = nullptr;
    QLabel* lblManufacturingNumber = nullptr;
    QLabel* lblPartNumber = nullptr;
    QLabel* lblRange = nullptr;
    QLabel* lblTemperature = nullptr;
    QLabel* lblTemperatureUnits = nullptr;
    QLabel* lblFactoryStatus = nullptr;

    // raw EEPROM reads and writes
    QLineEdit* txtReadEEadr = nullptr;
    QLineEdit* txtReadEEdata = nullptr;
    QLineEdit* txtReadEENextData = nullptr;
    QPushButton* cmdReadEE = nullptr;
    QLineEdit* txtReadEEadr2 = nullptr;
    QLineEdit* txtReadEEdata2 = nullptr;
    QPushButton* cmdReadEE2 = nullptr;
    QLineEdit* txtReadEEadr4 = nullptr;
    QLineEdit* txtReadEEdata4 = nullptr;
    QPushButton* cmdReadEE4 = nullptr;
    QLineEdit* txtWriteEEAdr = nullptr;
    QLineEdit* txtWriteEEdata = nullptr;
    QPushButton* cmdWriteEE = nullptr;
    QLineEdit* txtWriteEEAdr2 = nullptr;
    QLineEdit* txtWriteEEdata2 = nullptr;
    QPushButton* cmdWriteEE2 = nullptr;
    QLineEdit* txtWriteEEAdr4 = nullptr;
    QLineEdit* txtWriteEEdata4 = nullptr;
    QPushButton* cmdWriteEE4 = nullptr;
    std::array<QLineEdit*, 12> Text1{};
    QPushButton* cmdReadManyEE = nullptr;
    QPushButton* cmdWriteManyEE = nullptr;
    // files
    QLineEdit* txtEepromDumpPath = nullptr;
    QPushButton* btnEepromDump = nullptr;
    QLineEdit* txtSettingsFilePath = nullptr;
    QPushButton* btnLoadEeepromFromFile = nullptr;
    // file dialogs for the typed paths
    QPushButton* btnBrowseDump = nullptr;
    QPushButton* btnBrowseImage = nullptr;
    QPushButton* btnBrowseSweep = nullptr;
    // serial number, Plus marker, crowbar
    QLineEdit* txtIDforSN = nullptr;
    QLineEdit* txtSN = nullptr;
    QPushButton* cmdProgramSN = nullptr;
    QCheckBox* chkPlus = nullptr;
    QPushButton* cmdCrowbarEEPROM = nullptr;

    // calibration and lock-out
    QGroupBox* fraCalibrate = nullptr;
    QRadioButton* opCoarseChange = nullptr;
    QRadioButton* opFineChange = nullptr;
    QPushButton* cmdIncRange = nullptr;
    QPushButton* cmdDecRange = nullptr;
    QPushButton* cmdIncTemperature = nullptr;
    QPushButton* cmdDecTemperature = nullptr;
    QLineEdit* txtLockoutMicroSeconds = nullptr;
    QPushButton* cmdProgLockout = nullptr;
    QLabel* lblPassFail = nullptr;
    QLineEdit* txtLockoutTemperature = nullptr;
    QPushButton* cmdProgramTemp = nullptr;
    QLabel* lblPassFail1 = nullptr;
    QPushButton* cmdBoot = nullptr;

    // the bus
    QPushButton* cmdIdTagsTo1 = nullptr;
    QPushButton* cmdAllTriggersInternal = nullptr;
    QPushButton* cmdAllTriggersManual = nullptr;
    QLineEdit* txtPortNumber = nullptr;
    QPushButton* Command1 = nullptr;
    QCheckBox* chkSearchUntilFound = nullptr;
    QPushButton* cmdShowAllRanges = nullptr;
    // Closes the bench and opens the CE test (shown only where the program has one).
    QPushButton* cmdCeTest = nullptr;
    // console
    QComboBox* cboCommand = nullptr;
    QLineEdit* txtCommand1 = nullptr;
    QLineEdit* txtCommand3 = nullptr;
    QLineEdit* txtCommand4 = nullptr;
    QPushButton* cmdSendCommand = nullptr;
    QCheckBox* chkContinuously = nullptr;
    QPushButton* cmdClear = nullptr;
    QLabel* lblRecBytes = nullptr;
    QPushButton* btnSensorCodeFromPM = nullptr;
    QTimer* tmrContinuously = nullptr;

    // threshold sweep
    std::array<QRadioButton*, 18> opThresh{};
    std::array<QLabel*, 18> lblThresh{};
    std::array<QLabel*, 18> lblRange1{};
    QPushButton* cmdMeasure = nullptr;
    QPushButton* cmdMeasureAll = nullptr;
    QPushButton* cmdMeasureAndSave = nullptr;
    QPushButton* cmdSaveToFile = nullptr;
    QLineEdit* txtFilePath = nullptr;
    QLineEdit* txtFilePath1 = nullptr;
    QLineEdit* txtFilePath2 = nullptr;
    QCheckBox* chkAutoIncr = nullptr;
    // raw scope capture
    QLineEdit* txtStopAfterBlock = nullptr;
    QCheckBox* chkShortPing = nullptr;
    QCheckBox* chkHighGain = nullptr;
    QPushButton* cmdGetScopePlot = nullptr;
    QChartView* chtScope = nullptr;
    QLabel* lblScopeBytes = nullptr;

    QPushButton* cmdClose = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    // construction (frmFactoryBuild.cpp)
    void BuildWindow();
    QWidget* BuildHeader();
    QWidget* BuildEepromPage();
    QWidget* BuildCalibrationPage();
    QWidget* BuildBusPage();
    QWidget* BuildSweepPage();
    void ConnectTools();

    // opening and the shared frame of every tool (frmFactory.cpp)
    void FormLoad(Sensor& s);
    // Runs fn as a bus job; a link error ends the tool with its message.
    void Job(const QString& name, std::function<void()> fn);
    // The same on the window's sensor, looked up by ID tag when the job starts; without one,
    // the "No Sensor Detected" box.
    void SensorJob(const QString& name, std::function<void(Sensor&)> fn);
    std::shared_ptr<Sensor> Target() const;
    void Refuse(const RawWriteRefusal& refusal);
    void Result(const QString& text);
    void ShowRangeAndTemperature(Sensor& s);
    void ShowStatusBytes(int32_t rangeCounts, int32_t temperatureCount);
    void BusyChanged(bool busy);

    // EEPROM tools (frmFactoryEeprom.cpp)
    void ReadOne(Sensor& s);
    void ReadTwo(Sensor& s);
    void ReadFour(Sensor& s);
    // Checks and writes one raw value; false when refused (nothing sent).
    bool WriteRaw(Sensor& s, QLineEdit* address, QLineEdit* data, int width);
    void ReadMany(Sensor& s, bool pause);
    void WriteMany(Sensor& s);
    void DumpEeprom(Sensor& s);
    void LoadImageFile();
    void BrowseDumpFile();
    void BrowseImageFile();
    void BrowseSweepFile();
    void ProgramSerialNumber();
    void ChangePlus(bool on);
    void Crowbar(Sensor& s);

    // calibration and lock-out (frmFactoryCalibration.cpp)
    int Step() const;
    void StepRangeCal(Sensor& s, int direction);
    void StepTemperatureCal(Sensor& s, int direction);
    void ProgramLockout(Sensor& s);
    void ProgramLockoutTemperature(Sensor& s);
    void ShowPassFail(QLabel* label, bool pass);

    // the bus and the console (frmFactoryBus.cpp)
    void ForEverySensor(const QString& what, const std::function<void(Sensor&)>& fn);
    void IdTagsTo1();
    void ReopenPort();
    void SendConsoleCommand();
    void SensorCodeFromPM();
    void ShowAllRanges();

    // sweep and scope (frmFactorySweep.cpp)
    void PrepareSweep(Sensor& s);
    void MeasureEntry(Sensor& s, int entry);
    int ChosenEntry() const;
    void MeasureAll(Sensor& s);
    bool SaveSweepFile();
    void ReportSweepChanges(Sensor& s);
    void GetScopePlot();

    frmMain& m_main;
    int m_idTag = -1;
    bool m_closeRequested = false;
    bool m_closing = false;
    bool m_ceTestRequested = false;
    // The values the sweep found before it first changed them, for the report when it ends.
    struct SweepOrigin {
        bool softwareTrigger = false;
        int32_t averageLen = 0;
        std::array<int32_t, 4> thresh{};
    };
    std::optional<SweepOrigin> m_sweepOrigin;
    static SweepOrigin ReadSweepSettings(Sensor& s);
    std::array<std::optional<QString>, 18> m_sweepRanges;
    QLineSeries* m_scopeSeries = nullptr;
};
