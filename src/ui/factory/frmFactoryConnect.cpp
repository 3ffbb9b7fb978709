// What each control of the factory window starts. Every tool that talks to the bus runs as a
// bus job; the checks that need no sensor run first, so a refused entry never queues a job.

#include "sensor/Sensor.h"
#include "ui/factory/frmFactory.h"
#include "ui/main/frmMain.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

void frmFactory::ConnectTools() {
    // Wraps a tool so that each click hands its name and the tool to SensorJob. Both are captured
    // by value into the slot.
    const auto onSensor = [this](QPushButton* button, const QString& name,
                                 std::function<void(Sensor&)> tool) {
        connect(button, &QPushButton::clicked, this, [this, name, tool] { SensorJob(name, tool); });
    };
    // ConnectTools adds connections on every call, so calling it a second time would make each
    // click run its tool twice.
    onSensor(cmdReadEE, QStringLiteral("Read 1 Byte"), [this](Sensor& s) { ReadOne(s); });
    onSensor(cmdReadEE2, QStringLiteral("Read 2 Bytes"), [this](Sensor& s) { ReadTwo(s); });
    onSensor(cmdReadEE4, QStringLiteral("Read 4 Bytes"), [this](Sensor& s) { ReadFour(s); });
    onSensor(cmdWriteEE, QStringLiteral("Write 1 Byte"),
             [this](Sensor& s) { WriteRaw(s, txtWriteEEAdr, txtWriteEEdata, 1); });
    onSensor(cmdWriteEE2, QStringLiteral("Write 2 Bytes"),
             [this](Sensor& s) { WriteRaw(s, txtWriteEEAdr2, txtWriteEEdata2, 2); });
    onSensor(cmdWriteEE4, QStringLiteral("Write 4 Bytes"),
             [this](Sensor& s) { WriteRaw(s, txtWriteEEAdr4, txtWriteEEdata4, 4); });
    onSensor(cmdReadManyEE, QStringLiteral("Read 200-211"),
             [this](Sensor& s) { ReadMany(s, true); });
    onSensor(cmdWriteManyEE, QStringLiteral("Write 200-211"), [this](Sensor& s) { WriteMany(s); });
    onSensor(btnEepromDump, QStringLiteral("Dump EEPROM"), [this](Sensor& s) { DumpEeprom(s); });
    // The file and browse buttons call their methods directly, with no bus job.
    connect(btnLoadEeepromFromFile, &QPushButton::clicked, this, [this] { LoadImageFile(); });
    connect(btnBrowseDump, &QPushButton::clicked, this, [this] { BrowseDumpFile(); });
    connect(btnBrowseImage, &QPushButton::clicked, this, [this] { BrowseImageFile(); });
    connect(btnBrowseSweep, &QPushButton::clicked, this, [this] { BrowseSweepFile(); });
    connect(cmdProgramSN, &QPushButton::clicked, this, [this] {
        // Serial number programming runs as a plain Job, not a SensorJob, because
        // ProgramSerialNumber picks its sensor from the tag typed beside it.
        Job(QStringLiteral("Program Serial Number"), [this] { ProgramSerialNumber(); });
    });
    // clicked fires on user clicks only, not on setChecked, so ChangePlus's own revert of the box
    // does not call it again.
    connect(chkPlus, &QCheckBox::clicked, this, [this](bool on) { ChangePlus(on); });
    onSensor(cmdCrowbarEEPROM, QStringLiteral("Crowbar EEPROM"), [this](Sensor& s) { Crowbar(s); });

    onSensor(cmdIncRange, QStringLiteral("Range +"), [this](Sensor& s) { StepRangeCal(s, 1); });
    onSensor(cmdDecRange, QStringLiteral("Range -"), [this](Sensor& s) { StepRangeCal(s, -1); });
    onSensor(cmdIncTemperature, QStringLiteral("Temperature +"),
             [this](Sensor& s) { StepTemperatureCal(s, 1); });
    onSensor(cmdDecTemperature, QStringLiteral("Temperature -"),
             [this](Sensor& s) { StepTemperatureCal(s, -1); });
    onSensor(cmdProgLockout, QStringLiteral("Program Lock-out"),
             [this](Sensor& s) { ProgramLockout(s); });
    onSensor(cmdProgramTemp, QStringLiteral("Program Enable Temperature"),
             [this](Sensor& s) { ProgramLockoutTemperature(s); });
    // Restarts the target sensor. The result names the window's tag m_idTag.
    onSensor(cmdBoot, QStringLiteral("Boot"), [this](Sensor& s) {
        s.Boot();
        Result(QStringLiteral("ID Tag %1 restarted.").arg(m_idTag));
    });

    connect(cmdIdTagsTo1, &QPushButton::clicked, this, [this] { IdTagsTo1(); });
    // Each sensor gets the mode change and then a restart, inside one job for the whole bus.
    // Manual turns software trigger mode on; Internal turns it off.
    const auto allTriggers = [this](bool manual) {
        Job(manual ? QStringLiteral("All Triggers Manual")
                   : QStringLiteral("All Triggers Internal"),
            [this, manual] {
                ForEverySensor(manual ? QStringLiteral("Software trigger mode on")
                                      : QStringLiteral("Software trigger mode off"),
                               [manual](Sensor& s) {
                                   s.SetSoftwareTriggerMode(manual);
                                   s.Boot();
                               });
            });
    };
    connect(cmdAllTriggersInternal, &QPushButton::clicked, this,
            [allTriggers] { allTriggers(false); });
    connect(cmdAllTriggersManual, &QPushButton::clicked, this,
            [allTriggers] { allTriggers(true); });
    connect(Command1, &QPushButton::clicked, this, [this] { ReopenPort(); });
    // The flag is written on the app object directly each time the box toggles.
    connect(chkSearchUntilFound, &QCheckBox::toggled, this,
            [this](bool on) { m_main.App().searchUntilFound = on; });
    connect(cmdCeTest, &QPushButton::clicked, this, [this] {
        // The CE test request is recorded before close().
        m_ceTestRequested = true;
        close();
    });
    connect(cmdShowAllRanges, &QPushButton::clicked, this, [this] {
        // The dialog opens only once the main window reports the bus free, rather than as a bus
        // job.
        m_main.WhenBusFree(this, QStringLiteral("all ranges"), [this] { ShowAllRanges(); });
    });

    connect(cmdSendCommand, &QPushButton::clicked, this, [this] { SendConsoleCommand(); });
    connect(tmrContinuously, &QTimer::timeout, this, [this] {
        // The timer may still fire after the box is cleared or while the window is closing, so
        // both are checked before sending.
        if (chkContinuously->isChecked() && !m_closing)
            SendConsoleCommand();
    });
    connect(cmdClear, &QPushButton::clicked, lblRecBytes, &QLabel::clear);
    connect(btnSensorCodeFromPM, &QPushButton::clicked, this, [this] { SensorCodeFromPM(); });

    // Builds the three measure buttons. Each prepares the sweep, measures one chosen entry or all,
    // reports the changes and optionally saves. Measure All never saves, and Save to File saves
    // without measuring.
    const auto sweep = [this](bool all, bool save) {
        SensorJob(QStringLiteral("Threshold Sweep"), [this, all, save](Sensor& s) {
            PrepareSweep(s);
            if (all)
                MeasureAll(s);
            else
                MeasureEntry(s, ChosenEntry());
            ReportSweepChanges(s);
            if (save)
                SaveSweepFile();
        });
    };
    connect(cmdMeasure, &QPushButton::clicked, this, [sweep] { sweep(false, false); });
    connect(cmdMeasureAll, &QPushButton::clicked, this, [sweep] { sweep(true, false); });
    connect(cmdMeasureAndSave, &QPushButton::clicked, this, [sweep] { sweep(false, true); });
    connect(cmdSaveToFile, &QPushButton::clicked, this, [this] { SaveSweepFile(); });
    connect(cmdGetScopePlot, &QPushButton::clicked, this, [this] { GetScopePlot(); });
    connect(cmdClose, &QPushButton::clicked, this, &QWidget::close);
}
