/*
 * Runs the temperature calibration window, which shows the sensor's measured temperature, the
 * stored correction TemperatureCal and two step buttons. Every sensor access goes through
 * SensorJob, which gets a description and a lambda that receives the Sensor. The first job reads
 * and shows the values. Each click then steps the correction from the value stored in the sensor
 * and rejects it if it falls outside TemperatureCalRange; otherwise it unlocks with the
 * maintenance command, writes the value, boots the sensor and shows the new reading.
 */
#include "ui/main/frmCalTemperature.h"

#include "core/AccessCodes.h"
#include "core/CalibrationLimits.h"
#include "core/Maintenance.h"
#include "core/UserSelections.h"
#include "sensor/RoutineLog.h"
#include "sensor/Sensor.h"
#include "ui/main/frmMain.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

frmCalTemperature::frmCalTemperature(frmMain& main) : CalibrationDialog(main, "frmCalTemperature") {
    setWindowTitle(tr("Calibrate Temperature"));
    auto* caption = new QLabel(tr("Temperature:"), this);
    lblTemperature2 = new QLabel(this);
    lblTemperature2->setObjectName(QStringLiteral("lblTemperature2"));
    lblTemperature2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Room for "-58.0" and "257.0" without the units jumping about.
    lblTemperature2->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("-000.0")));
    // Any nonzero TemperatureUnits setting means Fahrenheit; the caption is set once here and does
    // not follow a change made while the window is open.
    lblTemperatureUnits2 = new QLabel(Selections().TemperatureUnits != 0 ? QStringLiteral("Deg. F")
                                                                         : QStringLiteral("Deg. C"),
                                      this);
    lblTemperatureUnits2->setObjectName(QStringLiteral("lblTemperatureUnits2"));
    lblTemperatureCal = new QLabel(this);
    lblTemperatureCal->setObjectName(QStringLiteral("lblTemperatureCal"));

    cmdIncTemperature2 = new QPushButton(tr("I&ncrement Temperature"), this);
    cmdIncTemperature2->setObjectName(QStringLiteral("cmdIncTemperature2"));
    cmdDecTemperature2 = new QPushButton(tr("D&ecrement Temperature"), this);
    cmdDecTemperature2->setObjectName(QStringLiteral("cmdDecTemperature2"));
    cmdClose = new QPushButton(tr("&Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    // Neither step button becomes the default when focused, so Enter cannot step the correction by
    // accident.
    for (QPushButton* b : {cmdIncTemperature2, cmdDecTemperature2}) {
        b->setAutoDefault(false);
        AddJobButton(b);
    }
    connect(cmdIncTemperature2, &QPushButton::clicked, this, [this] { Change(+1); });
    connect(cmdDecTemperature2, &QPushButton::clicked, this, [this] { Change(-1); });
    connect(cmdClose, &QPushButton::clicked, this, &frmCalTemperature::reject);

    auto* reading = new QGridLayout;
    reading->addWidget(caption, 0, 0);
    reading->addWidget(lblTemperature2, 0, 1);
    reading->addWidget(lblTemperatureUnits2, 0, 2);
    reading->addWidget(lblTemperatureCal, 1, 0, 1, 3);
    reading->setColumnStretch(3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdIncTemperature2);
    buttons->addWidget(cmdDecTemperature2);
    buttons->addStretch();
    buttons->addWidget(cmdClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(reading);
    layout->addSpacing(8);
    layout->addLayout(buttons);

    // A zero-delay single shot posts the first sensor job to the event loop, so it runs only after
    // the constructor has returned and the window exists.
    QTimer::singleShot(0, this, [this] {
        SensorJob(QStringLiteral("start temperature calibration"), [this](Sensor& s) {
            RoutineLog log("frmCalTemperature.Form_Load");
            ShowTemperature(s, s.TemperatureCal());
            SetWorking(true);
        });
    });
}

void frmCalTemperature::Change(int32_t delta) {
    SensorJob(QStringLiteral("temperature calibration step"), [this, delta](Sensor& s) {
        RoutineLog log(delta > 0 ? "frmCalTemperature.cmdIncTemperature2_Click"
                                 : "frmCalTemperature.cmdDecTemperature2_Click");
        // The step starts from the correction read back from the sensor, not from the label, so
        // each click builds on what the sensor actually holds.
        const int32_t value = CalibrationLimits::SteppedTemperatureCal(s.TemperatureCal(), delta);
        const FieldRange field = CalibrationLimits::TemperatureCalRange();
        // An out-of-range result is only reported: nothing is sent to the sensor and the shown
        // values stay as they were.
        if (!field.Holds(value)) {
            m_main.Message1(CalibrationLimits::OutOfRange(field, value));
            return;
        }
        SendMaintenanceCommand(s.Link(), AccessCodes::MaintenanceCode(), s.IDTag());
        s.SetTemperatureCal(value);
        // The sensor applies the correction from its next start.
        s.Boot();
        ShowTemperature(s, value);
    });
}

// The correction is passed in rather than read again, so after a step the label shows the value
// just written next to the temperature the rebooted sensor now reports.
void frmCalTemperature::ShowTemperature(Sensor& sensor, int32_t correction) {
    lblTemperature2->setText(m_main.TemperatureText(sensor.Temperature(true)));
    lblTemperatureCal->setText(tr("Temperature Cal Value = %1").arg(correction));
}
