/*
 * Reads and programs LockOutLp for the ID tag the main window showed when this window opened. The
 * first read is a bus job queued from a zero-delay timer, so it runs from the event loop after the
 * constructor has returned. Program Unit checks the typed text before anything is queued. Only a
 * valid value reaches a second bus job, which writes the value, restarts the sensor and reads it
 * back. Sensor errors appear in a critical prompt under one shared title.
 */
#include "ui/factory/frmBlockDistance.h"

#include "base/KestaError.h"
#include "base/Prompter.h"
#include "sensor/EepromField.h"
#include "sensor/RoutineLog.h"
#include "sensor/Sensor.h"
#include "ui/main/frmMain.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace {
const QString kProblemTitle = QStringLiteral("Programming Problem");
// LockOutLp is a word of the sensor's EEPROM; its setter refuses anything else.
constexpr EepromField kLockoutField = EepromFields::kUnsignedWord;
} // namespace

frmBlockDistance::frmBlockDistance(frmMain& main)
    : FactoryBusDialog(main, nullptr, "frmBlockDistance"), m_idTag(main.CurrentIDTag()) {
    setWindowTitle(tr("Block Distance"));
    auto* caption = new QLabel(tr("Long-ping lock-out (Timer1 ticks):"), this);
    txtLockout = new QLineEdit(this);
    txtLockout->setObjectName(QStringLiteral("txtLockout"));
    txtLockout->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 16);
    caption->setBuddy(txtLockout);
    lblDisruption = new QLabel(this);
    lblDisruption->setObjectName(QStringLiteral("lblDisruption"));
    lblDisruption->setText(QStringLiteral("Programming the sensor with ID Tag ") +
                           QString::number(m_idTag) +
                           QStringLiteral(" will momentarily disrupt its output."));
    lblFeedback = new QLabel(this);
    lblFeedback->setObjectName(QStringLiteral("lblFeedback"));
    // Room for the read-back line before there is one, so the window does not jump.
    lblFeedback->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral(
                                     "Data read back from sensor with ID Tag 32 is 65535")) +
                                 8);
    cmdProgramUnit = new QPushButton(tr("&Program Unit"), this);
    cmdProgramUnit->setObjectName(QStringLiteral("cmdProgramUnit"));
    cmdProgramUnit->setDefault(true);
    cmdExit = new QPushButton(tr("E&xit"), this);
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    cmdExit->setAutoDefault(false);
    // Greyed out while any job holds the bus.
    AddJobButton(cmdProgramUnit);
    connect(cmdProgramUnit, &QPushButton::clicked, this, &frmBlockDistance::ProgramUnit);
    connect(cmdExit, &QPushButton::clicked, this, &frmBlockDistance::reject);

    auto* entry = new QHBoxLayout;
    entry->addWidget(caption);
    entry->addWidget(txtLockout);
    entry->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdProgramUnit);
    buttons->addStretch();
    buttons->addWidget(cmdExit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(entry);
    layout->addWidget(lblDisruption);
    layout->addWidget(lblFeedback);
    layout->addSpacing(8);
    layout->addLayout(buttons);

    // The zero-delay timer defers the read until the event loop runs, which happens once exec()
    // starts.
    QTimer::singleShot(0, this, [this] {
        RunJob(QStringLiteral("read block distance"), [this] { ReadLockout(); });
    });
}

std::optional<int32_t> frmBlockDistance::LockoutFromText(const QString& text, QString* refusal) {
    bool numeric = false;
    // The C locale always reads '.' as the decimal point, whatever the system locale is.
    const double typed = QLocale::c().toDouble(text.trimmed(), &numeric);
    // Nearest whole tick, halves up.
    const double ticks = std::floor(typed + 0.5);
    if (numeric && std::isfinite(typed) && ticks >= kLockoutField.minimum &&
        ticks <= kLockoutField.maximum)
        return static_cast<int32_t>(ticks);
    if (refusal)
        *refusal = QStringLiteral("The lock-out must be a number of Timer1 ticks from %1 to %2 "
                                  "(it is rounded to a whole tick); \"%3\" is not. Nothing was "
                                  "sent to the sensor.")
                       .arg(kLockoutField.minimum)
                       .arg(kLockoutField.maximum)
                       .arg(text.trimmed());
    return std::nullopt;
}

void frmBlockDistance::ReadLockout() {
    RoutineLog log("frmBlockDistance.Form_Load");
    const std::shared_ptr<Sensor> sensor = m_main.App().SensorRef(m_idTag);
    if (!sensor)
        return;
    try {
        txtLockout->setText(QString::number(sensor->LockOutLp()));
    } catch (const KestaError& e) {
        ShowProblem(e.Description());
    }
}

void frmBlockDistance::ProgramUnit() {
    QString refusal;
    // Validation runs before any job, so a rejected value never waits for the bus.
    const std::optional<int32_t> ticks = LockoutFromText(txtLockout->text(), &refusal);
    if (!ticks) {
        Prompter::Current().Ask(windowTitle(), refusal, Prompter::Buttons::Ok,
                                Prompter::Icon::Warning);
        return;
    }
    // The value is captured by copy, because the job may run later, once the bus is free.
    RunJob(QStringLiteral("program block distance"), [this, value = *ticks] { Program(value); });
}

void frmBlockDistance::Program(int32_t ticks) {
    RoutineLog log("frmBlockDistance.cmdProgramUnit_Click");
    // Whatever showed before is not what this attempt stored.
    lblFeedback->clear();
    const std::shared_ptr<Sensor> sensor = m_main.App().SensorRef(m_idTag);
    if (!sensor) {
        ShowProblem(QStringLiteral("The sensor with ID Tag %1 is no longer on the bus; nothing "
                                   "was sent.")
                        .arg(m_idTag));
        return;
    }
    try {
        // Write, restart and read back happen in that order. If one of them throws, the later
        // steps are skipped and the feedback stays blank.
        sensor->SetLockOutLp(ticks);
        // The sensor takes the new lock-out from its next start.
        sensor->Boot();
        // Reading back after the restart shows what the sensor actually holds, not what was typed.
        const int32_t stored = sensor->LockOutLp();
        lblFeedback->setText(QStringLiteral("Data read back from sensor with ID Tag ") +
                             QString::number(m_idTag) + QStringLiteral(" is ") +
                             QString::number(stored));
    } catch (const KestaError& e) {
        ShowProblem(e.Description());
    }
}

void frmBlockDistance::ShowProblem(const QString& text) {
    Prompter::Current().Ask(kProblemTitle, text, Prompter::Buttons::Ok, Prompter::Icon::Critical);
}
