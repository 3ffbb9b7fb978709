// The factory window's bus tools: actions on every sensor found, the port, and the raw command
// console.

#include "base/KestaError.h"
#include "core/DisplayTables.h"
#include "core/RawCommand.h"
#include "core/RawEepromWrite.h"
#include "core/UserSelections.h"
#include "link/SensorCommunication.h"
#include "sensor/Sensor.h"
#include "ui/factory/frmAllRanges.h"
#include "ui/factory/frmFactory.h"
#include "ui/main/frmMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {
// The console's range: inches to two places, the other units to one.
QString ConsoleRangeText(int32_t counts, int unit) {
    const double inches = counts / 128.0;
    double value = inches;
    switch (unit) {
    case 0:
        value = inches * 2.54;
        break;
    case 2:
        value = inches / 12.0;
        break;
    case 3:
        value = inches * 0.0254;
        break;
    default:
        break;
    }
    // Unit 1 gets two decimal places and every other unit one, so 256 counts in unit 0 gives 2.00
    // in × 2.54 = 5.08, shown as "5.1".
    return DisplayTables::FormatNumber(value, unit == 1 ? QStringLiteral("###0.00")
                                                        : QStringLiteral("##0.0"));
}
} // namespace

// Runs fn once on each sensor the last search found and reports one combined line. A KestaError
// from one sensor is recorded and the loop moves on to the next sensor; any other exception type
// leaves the loop and no report is made.
void frmFactory::ForEverySensor(const QString& what, const std::function<void(Sensor&)>& fn) {
    QStringList done;
    QStringList failed;
    for (const int tag : m_main.App().Found()) {
        const std::shared_ptr<Sensor> s = m_main.App().SensorRef(tag);
        // A tag with no sensor object, or one that answers only as a bootloader, is skipped
        // silently and appears in neither list.
        if (!s || s->BootloaderOnly())
            continue;
        try {
            fn(*s);
            done << QString::number(tag);
        } catch (const KestaError& e) {
            failed << QStringLiteral("ID Tag %1: %2").arg(tag).arg(e.Description());
        }
    }
    // For example, tags 3 and 5 succeed and 7 throws: "ID tag changed to 1: done on ID Tag 3, 5;
    // failed on ID Tag 7: <description>".
    QString text =
        what + QStringLiteral(": ") +
        (done.isEmpty() ? QStringLiteral("no sensor done")
                        : QStringLiteral("done on ID Tag ") + done.join(QStringLiteral(", ")));
    if (!failed.isEmpty())
        text += QStringLiteral("; failed on ") + failed.join(QStringLiteral("; "));
    // The same text goes both to this window's result line and to the main window's message line.
    Result(text);
    m_main.Message1(text);
}

void frmFactory::IdTagsTo1() {
    // The button is disabled around the Job call and enabled again as soon as Job returns.
    cmdIdTagsTo1->setEnabled(false);
    Job(QStringLiteral("All ID Tags to 1"), [this] {
        // Every found sensor is given tag 1, so with more than one sensor on the bus they all end
        // up sharing that tag.
        ForEverySensor(QStringLiteral("ID tag changed to 1"), [](Sensor& s) { s.ChangeIDTag(1); });
        // The sensor table still holds the old tags; only a new search knows the bus again.
        m_main.ArmStartUpTimer(
            QStringLiteral("Start Up Timer Enabled in frmFactory.cmdIdTagsTo1_Click"));
        // The window's own target tag follows the change, so the tools that act on m_idTag address
        // tag 1 from now on.
        m_idTag = 1;
        fraCalibrate->setTitle(
            QStringLiteral("Calibrate Range and Temperature for Sensor ID Tag ") +
            QString::number(m_idTag));
    });
    cmdIdTagsTo1->setEnabled(true);
}

void frmFactory::ReopenPort() {
    bool ok = false;
    const int port = txtPortNumber->text().trimmed().toInt(&ok);
    // The number is checked before any job is queued, so a bad entry never touches the open port.
    if (!ok || port < 1 || port > 255) {
        Refuse({QStringLiteral("Port"),
                QStringLiteral("The port number must be a whole number from 1 to 255.")});
        return;
    }
    Job(QStringLiteral("Open Port"), [this, port] {
        // The current port is closed before the new one is tried. On failure the message names
        // whatever port m_main.CommPort() reports afterwards.
        m_main.App().Link().CloseCommPort();
        const bool open = m_main.OpenCommPort(port);
        const QString text = open ? QStringLiteral("Port %1 open.").arg(port)
                                  : QStringLiteral("Port %1 cannot be opened; port %2 is in use.")
                                        .arg(port)
                                        .arg(m_main.CommPort());
        Result(text);
        m_main.Message1(text);
    });
}

void frmFactory::SendConsoleCommand() {
    // Parse returns either a RawCommand or a refusal string built from the combo box and the three
    // text boxes.
    const auto parsed = RawCommands::Parse(cboCommand->currentText(), txtCommand1->text(),
                                           txtCommand3->text(), txtCommand4->text());
    if (const QString* refused = std::get_if<QString>(&parsed)) {
        // A refused command also unchecks Continuously, so the repeat timer does not keep sending
        // the bad entry.
        chkContinuously->setChecked(false);
        Refuse({QStringLiteral("Command Console"), *refused});
        return;
    }
    // The command is captured by value, so the job does not depend on the text boxes still holding
    // the same entries when it runs.
    const RawCommand c = std::get<RawCommand>(parsed);
    Job(QStringLiteral("Command Console"), [this, c] {
        SensorCommunication& link = m_main.App().Link();
        // Errors stay in the console: a repeating command must not raise a box every turn.
        try {
            if (c.ExpectsResponse()) {
                const ResponseBytes r =
                    link.SendCommandAndGetResponse(c.idTag, c.command, c.data, c.dataHigh);
                lblRecBytes->setText(RawCommands::BytesText(r.bytes));
                // Range and temperature are decoded only for commands that carry a range.
                // Otherwise those labels keep their last values.
                if (c.CarriesRange()) {
                    lblRange->setText(ConsoleRangeText(RawCommands::RangeOf(r.bytes),
                                                       Selections().DistanceUnits));
                    lblTemperature->setText(
                        m_main.TemperatureText(RawCommands::TemperatureCountOf(r.bytes)));
                }
                Result(QStringLiteral("Command %1 to ID Tag %2 answered: %3")
                           .arg(c.command)
                           .arg(c.idTag)
                           .arg(lblRecBytes->text()));
            } else {
                link.SendCommand(c.idTag, c.command, c.data, c.dataHigh);
                lblRecBytes->setText(QStringLiteral("(sent; no answer expected)"));
                Result(QStringLiteral("Command %1 sent to ID Tag %2.").arg(c.command).arg(c.idTag));
            }
        } catch (const KestaError& e) {
            lblRecBytes->setText(e.Description());
            Result(QStringLiteral("Command %1 to ID Tag %2: %3")
                       .arg(c.command)
                       .arg(c.idTag)
                       .arg(e.Description()));
        }
    });
    // Restarting the timer keeps the repeat going: its timeout handler sends again while the box
    // is checked and the window is not closing.
    if (chkContinuously->isChecked())
        tmrContinuously->start();
}

void frmFactory::SensorCodeFromPM() {
    // Fills the console with fixed values and sends them through the same parse and job path, so
    // Parse can still refuse them.
    cboCommand->setCurrentText(QStringLiteral("5"));
    txtCommand3->setText(QStringLiteral("188"));
    txtCommand4->setText(QStringLiteral("125"));
    SendConsoleCommand();
}

void frmFactory::ShowAllRanges() {
    // The dialog is modal: exec() returns only when it closes. ConnectTools calls this only once
    // the bus is free.
    frmAllRanges ranges(m_main, this);
    ranges.exec();
}
