/*
 * Holds two dialogs: frmCalWarning, a modal confirmation whose default button is Abort, and
 * frmCalVorI, the output calibration window. frmCalVorI takes its limits from the sensor record's
 * firmware version, output kind and DualXduc flag, then posts Open as its first sensor job. Open
 * takes the sensor out of switch mode if needed, switches calibration mode on and shows CalVal10V.
 * Steps and Restore Default both end in Write, which range-checks the count, unlocks with the
 * maintenance command, stores it and re-enters calibration mode; RestoreSensor undoes what Open
 * changed.
 */
#include "ui/main/frmCalVorI.h"

#include "core/AccessCodes.h"
#include "core/Maintenance.h"
#include "sensor/RoutineLog.h"
#include "sensor/Sensor.h"
#include "ui/main/frmMain.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Creates a button owned by parent and gives it the given object name.
QPushButton* Button(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}
} // namespace

frmCalWarning::frmCalWarning(QWidget* parent, bool current, bool switchMode) : QDialog(parent) {
    setObjectName(QStringLiteral("frmCalWarning"));
    setWindowTitle(CalibrationLimits::WarningTitle(current));
    setModal(true);
    lblWarning = new QLabel(CalibrationLimits::WarningText(current, switchMode), this);
    lblWarning->setObjectName(QStringLiteral("lblWarning"));
    lblWarning->setWordWrap(true);
    cmdProceedWithCal = Button(this, "cmdProceedWithCal", tr("&Proceed"));
    cmdAbortCal = Button(this, "cmdAbortCal", tr("&Abort"));
    // Nothing happens to the output unless the user asks for it.
    cmdAbortCal->setDefault(true);
    connect(cmdProceedWithCal, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdAbortCal, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdProceedWithCal);
    buttons->addWidget(cmdAbortCal);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblWarning);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    // Sixty-two average character widths keep the wrapped warning from collapsing into a tall,
    // narrow column.
    lblWarning->setMinimumWidth(fontMetrics().averageCharWidth() * 62);
}

// m_current is declared before m_limits, so it is initialized first and ForOutput receives the
// right output kind; reordering those two members would hand ForOutput an uninitialized value.
frmCalVorI::frmCalVorI(frmMain& main)
    : CalibrationDialog(main, "frmCalVorI"), m_current(main.SensorRecord().CurrentOutput),
      m_limits(CalibrationLimits::ForOutput(main.SensorRecord().FWVersion, m_current,
                                            main.SensorRecord().DualXduc)) {
    const QString word = m_current ? tr("Current") : tr("Voltage");
    setWindowTitle(tr("Calibrate ") + word);

    lblOutputing = new QLabel(this);
    lblOutputing->setObjectName(QStringLiteral("lblOutputing"));
    lblCalValue = new QLabel(this);
    lblCalValue->setObjectName(QStringLiteral("lblCalValue"));
    fraStep = new QGroupBox(word + tr(" Change"), this);
    fraStep->setObjectName(QStringLiteral("fraStep"));
    opCoarse = new QRadioButton(tr("C&oarse"), fraStep);
    opCoarse->setObjectName(QStringLiteral("opCoarse"));
    opFine = new QRadioButton(tr("&Fine"), fraStep);
    opFine->setObjectName(QStringLiteral("opFine"));
    opCoarse->setChecked(true);
    cmdIncreaseVorI = Button(this, "cmdIncreaseVorI", tr("&Increase ") + word);
    cmdDecreaseVorI = Button(this, "cmdDecreaseVorI", tr("&Decrease ") + word);
    cmdRestoreDefault = Button(this, "cmdRestoreDefault", tr("&Restore Default"));
    cmdExitCalV = Button(this, "cmdExitCalV", tr("E&xit"));
    // Exit is not registered as a job button, unlike the three buttons that talk to the sensor.
    for (QPushButton* b : {cmdIncreaseVorI, cmdDecreaseVorI, cmdRestoreDefault})
        AddJobButton(b);
    // Enter must not step the output by accident.
    for (QPushButton* b : {cmdIncreaseVorI, cmdDecreaseVorI, cmdRestoreDefault, cmdExitCalV})
        b->setAutoDefault(false);

    connect(cmdIncreaseVorI, &QPushButton::clicked, this, [this] { Change(+1); });
    connect(cmdDecreaseVorI, &QPushButton::clicked, this, [this] { Change(-1); });
    // Restore Default takes the same Write path as a step, so the default count is range-checked
    // and unlocked just like any other count.
    connect(cmdRestoreDefault, &QPushButton::clicked, this, [this] {
        SensorJob(QStringLiteral("restore full-scale default"),
                  [this](Sensor& s) { Write(s, m_limits.defaultValue); });
    });
    connect(cmdExitCalV, &QPushButton::clicked, this, &frmCalVorI::reject);

    auto* steps = new QVBoxLayout(fraStep);
    steps->addWidget(opCoarse);
    steps->addWidget(opFine);
    auto* change = new QVBoxLayout;
    change->addWidget(cmdIncreaseVorI);
    change->addWidget(cmdDecreaseVorI);
    change->addWidget(cmdRestoreDefault);
    change->addStretch();
    auto* middle = new QHBoxLayout;
    middle->addWidget(fraStep);
    middle->addLayout(change);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(cmdExitCalV);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblOutputing);
    layout->addWidget(lblCalValue);
    layout->addSpacing(6);
    layout->addLayout(middle);
    layout->addSpacing(6);
    layout->addLayout(bottom);
    // Room for the meter reading to be noted beside it without the window feeling cramped.
    setMinimumWidth(fontMetrics().averageCharWidth() * 52);

    // The window shows first, so the user sees what is happening while the sensor restarts.
    QTimer::singleShot(0, this, [this] {
        SensorJob(QStringLiteral("start output calibration"), [this](Sensor& s) { Open(s); });
    });
}

void frmCalVorI::Open(Sensor& sensor) {
    RoutineLog log("frmCalVorI.Form_Load");
    // A sensor in switch mode is put into linear mode and rebooted before calibration starts; the
    // flag is what lets RestoreSensor put switch mode back later.
    if (sensor.SwitchMode()) {
        m_switchModeRemembered = true;
        sensor.SetSwitchMode(false);
        sensor.Boot();
    }
    lblOutputing->setText(CalibrationLimits::OutputText(IDTag(), m_current));
    sensor.CalVoltageOrCurrentMode(QStringLiteral("ON"));
    ShowValue(sensor.CalVal10V());
    SetWorking(true);
}

void frmCalVorI::Change(int32_t direction) {
    // The step size is read from the radio buttons at click time and captured by value, so the job
    // uses the choice made when the button was pressed.
    const int32_t step =
        opFine->isChecked() ? CalibrationLimits::kFineStep : CalibrationLimits::kCoarseStep;
    SensorJob(direction > 0 ? QStringLiteral("increase full scale")
                            : QStringLiteral("decrease full scale"),
              [this, step, direction](Sensor& s) {
                  // Stepped works from the count read back from the sensor; for example, Decrease
                  // with Fine checked passes -kFineStep.
                  Write(s, CalibrationLimits::Stepped(m_limits, s.CalVal10V(), direction * step));
              });
}

void frmCalVorI::Write(Sensor& sensor, int32_t value) {
    // An out-of-range count is only reported and nothing is written, so the sensor keeps its
    // previous full-scale count.
    if (!m_limits.range.Holds(value)) {
        m_main.Message1(CalibrationLimits::OutOfRange(m_limits.range, value));
        return;
    }
    // CalVal10V is a protected location: the sensor takes it only right after the unlock.
    SendMaintenanceCommand(sensor.Link(), AccessCodes::MaintenanceCode(), sensor.IDTag());
    sensor.SetCalVal10V(value);
    // Calibration mode again, so the output follows the new count at once.
    sensor.CalVoltageOrCurrentMode(QStringLiteral("ON"));
    ShowValue(value);
}

// The bounds come from m_limits, so the label shows the same range that Write checks against.
void frmCalVorI::ShowValue(int32_t value) {
    lblCalValue->setText(tr("Full-scale count %1 (%2 to %3)")
                             .arg(value)
                             .arg(m_limits.range.min)
                             .arg(m_limits.range.max));
}

// Reverses Open: calibration mode goes off first, switch mode comes back only if Open cleared it,
// and the boot comes last so that it follows both setting changes.
void frmCalVorI::RestoreSensor(Sensor& sensor) {
    RoutineLog log("frmCalVorI.Form_Unload");
    sensor.CalVoltageOrCurrentMode(QStringLiteral("OFF"));
    if (m_switchModeRemembered)
        sensor.SetSwitchMode(true);
    sensor.Boot();
}
