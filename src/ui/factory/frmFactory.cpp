/*
 * Factory bench for one sensor. The constructor builds the controls, fills the header from the
 * main window's state and follows the bus's busy signal. It then defers the first sensor read to a
 * job that runs once the window is up. Every tool goes through Job, which runs its work as a
 * main-window bus job, skips it once the window is closing, and turns a KestaError into a status
 * line and a warning box. SensorJob adds a fresh lookup of the sensor by ID tag through Target. A
 * close asked for while the bus is busy is put off and retried every 50 ms until the bus is free.
 */
#include "ui/factory/frmFactory.h"

#include "base/KestaError.h"
#include "base/Prompter.h"
#include "core/DisplayTables.h"
#include "core/RawEepromWrite.h"
#include "core/ThresholdSweep.h"
#include "core/UserSelections.h"
#include "params/ParameterTable.h"
#include "sensor/RoutineLog.h"
#include "sensor/Sensor.h"
#include "ui/main/frmMain.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDate>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QTimer>

namespace {
// The build's stamp as the bench shows it beside the version: "[0.YYMM; Rev: DDHH]".
QString BuildStamp() {
    // __DATE__ pads a single-digit day with a second space, and simplified() folds it to one so
    // that "MMM d yyyy" matches. The C locale keeps the English month names parsing whatever the
    // system locale is.
    const QDate date = QLocale::c().toDate(QString::fromLatin1(__DATE__).simplified(),
                                           QStringLiteral("MMM d yyyy"));
    // __TIME__ is "hh:mm:ss", so the first two characters are the hour.
    const QString hour = QString::fromLatin1(__TIME__).left(2);
    // If the date does not parse, the stamp is all zeros rather than an empty one.
    if (!date.isValid())
        return QStringLiteral("  [0.0000; Rev: 0000]");
    // The year and month go after "0.", and the day and hour make up Rev. For example, a build on
    // day 07 at hour 09 shows "Rev: 0709".
    return QStringLiteral("  [0.%1; Rev: %2%3]")
        .arg(date.toString(QStringLiteral("yyMM")), date.toString(QStringLiteral("dd")), hour);
}

// An erased (all ones) or never-written manufacturing number.
bool ValidManufacturingNumber(int32_t value) {
    // Only 0 and INT32_MAX (2147483647) are rejected; every other value, negatives included,
    // counts as valid.
    return value != 0 && value != 2147483647;
}
} // namespace

frmFactory::frmFactory(frmMain& main) : QDialog(&main), m_main(main) {
    RoutineLog log("frmFactory.Form_Load");
    setObjectName(QStringLiteral("frmFactory"));
    setWindowTitle(tr("Factory"));
    // This runs first because every line below writes into widgets that BuildWindow creates.
    BuildWindow();
    ConnectTools();
    // The tag is taken once; each tool then looks the sensor up by it through Target.
    m_idTag = main.CurrentIDTag();
    lblSwVerWithRev->setText(QStringLiteral("SW Ver: ") + DisplayTables::VersionText() +
                             QStringLiteral(", Rev: ") + QString::number(DisplayTables::kRevision) +
                             BuildStamp());
    fraCalibrate->setTitle(QStringLiteral("Calibrate Range and Temperature for Sensor ID Tag ") +
                           QString::number(m_idTag));
    // Each of the first kEntries labels gets its volts text; the label arrays hold 18, so kEntries
    // must not exceed that.
    for (int i = 0; i < ThresholdSweep::kEntries; ++i)
        lblThresh[static_cast<size_t>(i)]->setText(
            QLatin1String(ThresholdSweep::Volts()[static_cast<size_t>(i)]));
    // A tag of 0 or below (the member starts at -1) leaves the ID boxes as built, so the console's
    // ID box keeps "0".
    if (m_idTag > 0) {
        txtIDforSN->setText(QString::number(m_idTag));
        txtCommand1->setText(QString::number(m_idTag));
    }
    txtPortNumber->setText(QString::number(main.CommPort()));
    chkSearchUntilFound->setChecked(main.App().searchUntilFound);
    lblTemperatureUnits->setText(Selections().TemperatureUnits != 0 ? QStringLiteral("Deg. F")
                                                                    : QStringLiteral("Deg. C"));
    // The handler is called once by hand with the current state, so the tabs start disabled if a
    // job is already running when the window opens.
    connect(&main.App().Bus(), &BusGuard::busyChanged, this, &frmFactory::BusyChanged);
    BusyChanged(main.App().Bus().Busy());

    std::shared_ptr<Sensor> s = Target();
    // Without a sensor, no opening job is queued and the bootloader check is skipped.
    if (!s) {
        Result(tr("No sensor is shown in the main window; the tools that need one will say so."));
        return;
    }
    if (s->BootloaderOnly())
        lblBLonlyWarning->setText(QStringLiteral(
            "Bootloader-Only Unit is on line. All features on this form may not work."));
    // The sensor is read once the window is up, as a job of its own.
    QTimer::singleShot(0, this, [this] {
        Job(QStringLiteral("factory window opening"), [this] {
            std::shared_ptr<Sensor> held = Target();
            if (held && !held->BootloaderOnly())
                FormLoad(*held);
        });
    });
}

frmFactory::~frmFactory() = default;

void frmFactory::FormLoad(Sensor& s) {
    try {
        const QString tag = QString::number(m_idTag);
        const int32_t manufacturing = s.ReadEE4Bytes(ParameterTable::At("ManufacturingNumber"));
        // The header turns red only in the error branch; nothing shown here resets the colour.
        if (ValidManufacturingNumber(manufacturing)) {
            lblManufacturingNumber->setText(QStringLiteral("Manufacturing Number for ID Tag ") +
                                            tag + QStringLiteral(" = ") +
                                            QString::number(manufacturing));
        } else {
            lblManufacturingNumber->setText(QStringLiteral("Manufacturing Number Error: ") +
                                            QStringLiteral("Manufacturing Number for ID Tag ") +
                                            tag + QStringLiteral(" is invalid (") +
                                            QString::number(manufacturing) + QStringLiteral(")."));
            lblManufacturingNumber->setStyleSheet(QStringLiteral("color: #b00000"));
        }
        lblPartNumber->setText(QStringLiteral("Part Number for ID Tag ") + tag +
                               QStringLiteral(" = ") + QString::number(s.PartNumber()));
        {
            // The blocker stops the check box from emitting while it is set from the sensor, so
            // showing the value does not act as a user change.
            const QSignalBlocker block(chkPlus);
            chkPlus->setChecked(s.PlusEnabled());
        }
        ShowRangeAndTemperature(s);
        ReadMany(s, true);
    } catch (const KestaError& e) {
        // The question comes before the status line is set; the status line gets the error text
        // whatever the answer.
        const Prompter::Answer a =
            Prompter::Current().Ask(QStringLiteral("Exception"),
                                    QStringLiteral("frmFactory.Form_Load\n") + e.Description() +
                                        QStringLiteral("\n\nContinue ? (No ends the program)"),
                                    Prompter::Buttons::YesNo);
        Result(QStringLiteral("Opening: ") + e.Description());
        if (a == Prompter::Answer::No) {
            // Ends the program the orderly way, once this job has unwound.
            QTimer::singleShot(0, &m_main, [this] {
                done(QDialog::Rejected);
                m_main.close();
            });
        }
    }
}

std::shared_ptr<Sensor> frmFactory::Target() const {
    // A tag of 0 or below gives null without asking the application.
    return m_idTag > 0 ? m_main.App().SensorRef(m_idTag) : nullptr;
}

void frmFactory::Job(const QString& name, std::function<void()> fn) {
    // The name is captured by value for the error text. The m_closing check makes a job that was
    // queued before the window closed do nothing.
    m_main.RunBusJob(this, name, [this, name, fn = std::move(fn)] {
        if (m_closing)
            return;
        try {
            fn();
        } catch (const KestaError& e) {
            Result(name + QStringLiteral(": ") + e.Description());
            Prompter::Current().Ask(name, e.Description(), Prompter::Buttons::Ok,
                                    Prompter::Icon::Warning);
        }
    });
}

void frmFactory::SensorJob(const QString& name, std::function<void(Sensor&)> fn) {
    Job(name, [this, fn = std::move(fn)] {
        // Held for the whole job: a search asked for meanwhile cannot free it under the tool.
        const std::shared_ptr<Sensor> s = Target();
        // With no sensor, fn is never called and the user gets the "No Sensor Detected" box
        // instead.
        if (!s) {
            Refuse({QStringLiteral("No Sensor Detected"),
                    QStringLiteral("Return to the main screen and establish communication.")});
            return;
        }
        fn(*s);
    });
}

void frmFactory::Refuse(const RawWriteRefusal& refusal) {
    // The same title and text go to the status line and to a modal warning.
    Result(refusal.title + QStringLiteral(": ") + refusal.text);
    Prompter::Current().Ask(refusal.title, refusal.text, Prompter::Buttons::Ok,
                            Prompter::Icon::Warning);
}

void frmFactory::Result(const QString& text) {
    lblFactoryStatus->setText(text);
}

QString frmFactory::LastResult() const {
    return lblFactoryStatus->text();
}

void frmFactory::ShowRangeAndTemperature(Sensor& s) {
    const int32_t range = s.Range(true);
    ShowStatusBytes(range, s.Temperature(false));
}

void frmFactory::ShowStatusBytes(int32_t rangeCounts, int32_t temperatureCount) {
    // The DistanceUnits selection picks both the number format and the unit name, so the two
    // always match.
    const int unit = Selections().DistanceUnits;
    lblRange->setText(DisplayTables::DistanceText(rangeCounts, unit) + QLatin1Char(' ') +
                      DisplayTables::DistanceUnitName(unit));
    lblTemperature->setText(m_main.TemperatureText(temperatureCount));
}

void frmFactory::BusyChanged(bool busy) {
    // Nothing starts a second job from here while one runs; Close stays, as a request.
    tabTools->setEnabled(!busy);
}

void frmFactory::reject() {
    // Esc and the title-bar close both go through close(), so closeEvent's busy check applies to
    // them too.
    close();
}

void frmFactory::closeEvent(QCloseEvent* event) {
    // A running tool finishes first (its waits let this click in); the window then closes.
    if (m_main.App().Bus().Busy()) {
        m_closeRequested = true;
        Result(tr("Closing once the running tool has finished..."));
        event->ignore();
        QTimer::singleShot(50, this, [this] {
            if (m_closeRequested)
                close();
        });
        return;
    }
    // m_closing is set before the dialog finishes, so jobs still queued return at once. The
    // continuous console timer is stopped and its box cleared.
    m_closing = true;
    tmrContinuously->stop();
    chkContinuously->setChecked(false);
    event->accept();
    done(QDialog::Rejected);
}
