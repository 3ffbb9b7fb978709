// The factory window's EEPROM tools: raw reads and writes, the twelve boxes at 200 to 211, the
// serial number, the Plus marker and the crowbar.

#include "base/Wait.h"
#include "core/AccessCodes.h"
#include "core/FactoryCrowbar.h"
#include "core/Maintenance.h"
#include "core/RawEepromWrite.h"
#include "params/ParameterTable.h"
#include "sensor/EepromField.h"
#include "sensor/RoutineLog.h"
#include "sensor/Sensor.h"
#include "ui/factory/frmFactory.h"
#include "ui/main/frmMain.h"

#include <QCheckBox>
#include <QLineEdit>

namespace {
// The twelve boxes Text1[0..11] map to addresses 200 to 211.
constexpr int kManyFirst = 200;
constexpr int kPlusAddress = ParameterTable::kPlusMarkerAddress;
constexpr int kSerialNumberAddress = ParameterTable::At("SerNum");
} // namespace

void frmFactory::ReadOne(Sensor& s) {
    // Reads the entered address and the byte after it. Address 10, for example, fills the data box
    // with byte 10 and the next-data box with byte 11; at 255 the next box is left empty instead
    // of reading 256.
    int32_t address = 0;
    // CheckRawRead validates the address for the given width and fills address only when there is
    // no refusal.
    if (const auto refusal = CheckRawRead(txtReadEEadr->text(), 1, &address)) {
        Refuse(*refusal);
        return;
    }
    txtReadEEdata->setText(QString::number(s.ReadEEPROMByte(address)));
    txtReadEENextData->setText(address < 255 ? QString::number(s.ReadEEPROMByte(address + 1))
                                             : QString());
    Result(QStringLiteral("Address %1 holds %2.").arg(address).arg(txtReadEEdata->text()));
}

void frmFactory::ReadTwo(Sensor& s) {
    int32_t address = 0;
    if (const auto refusal = CheckRawRead(txtReadEEadr2->text(), 2, &address)) {
        Refuse(*refusal);
        return;
    }
    // The low byte comes first: 52 at the address and 18 after it give 52 + 256 × 18 = 4660.
    const int32_t value = s.ReadEEPROMByte(address) + 256 * s.ReadEEPROMByte(address + 1);
    txtReadEEdata2->setText(QString::number(value));
    Result(QStringLiteral("Addresses %1-%2 hold %3.").arg(address).arg(address + 1).arg(value));
}

void frmFactory::ReadFour(Sensor& s) {
    int32_t address = 0;
    if (const auto refusal = CheckRawRead(txtReadEEadr4->text(), 4, &address)) {
        Refuse(*refusal);
        return;
    }
    const int32_t value = s.ReadEE4Bytes(address);
    txtReadEEdata4->setText(QString::number(value));
    Result(QStringLiteral("Addresses %1-%2 hold %3.").arg(address).arg(address + 3).arg(value));
}

// Returns false only when the entries are refused, in which case nothing is written. After any
// write it returns true, even when the read-back differs; ChangePlus relies on this result.
bool frmFactory::WriteRaw(Sensor& s, QLineEdit* address, QLineEdit* data, int width) {
    const RawWriteCheck check = CheckRawWrite(true, address->text(), data->text(), width);
    if (check.refusal) {
        Refuse(*check.refusal);
        return false;
    }
    // The value is split low byte first. For example, 4660 at width 2 writes 52 at the address and
    // 18 at the address plus one.
    auto value = static_cast<uint32_t>(check.write->data);
    for (int i = 0; i < width; ++i) {
        // The sensor takes protected bytes only right after the maintenance command.
        SendMaintenanceCommand(s.Link(), AccessCodes::MaintenanceCode(), s.IDTag());
        s.WriteEEPROMByte(check.write->address + i, static_cast<int32_t>(value % 256));
        value /= 256;
    }
    // The user sees what the sensor stored, not what was typed.
    QLineEdit* readAddress = width == 1 ? txtReadEEadr : width == 2 ? txtReadEEadr2 : txtReadEEadr4;
    readAddress->setText(QString::number(check.write->address));
    if (width == 1)
        ReadOne(s);
    else if (width == 2)
        ReadTwo(s);
    else
        ReadFour(s);
    QLineEdit* readData = width == 1 ? txtReadEEdata : width == 2 ? txtReadEEdata2 : txtReadEEdata4;
    // Written and stored values are compared as decimal text in the read tool's data box.
    const bool took = readData->text() == QString::number(check.write->data);
    Result(took ? QStringLiteral("Wrote %1 at address %2; read back %1.")
                      .arg(check.write->data)
                      .arg(check.write->address)
                : QStringLiteral("Wrote %1 at address %2, but the sensor holds %3.")
                      .arg(check.write->data)
                      .arg(check.write->address)
                      .arg(readData->text()));
    return true;
}

void frmFactory::ReadMany(Sensor& s, bool pause) {
    // The one-second pause is taken only for the button. WriteMany passes false because it reads
    // right after its own writes.
    if (pause)
        WaitMs(1000, true);
    for (int i = 0; i < 12; ++i)
        Text1[static_cast<size_t>(i)]->setText(QString::number(s.ReadEEPROMByte(kManyFirst + i)));
}

void frmFactory::WriteMany(Sensor& s) {
    // All twelve are checked before the first goes out, so a bad box writes none of them.
    std::array<int32_t, 12> values{};
    for (int i = 0; i < 12; ++i) {
        const RawWriteCheck check = CheckRawWrite(true, QString::number(kManyFirst + i),
                                                  Text1[static_cast<size_t>(i)]->text(), 1);
        if (check.refusal) {
            // The refusal text gets the box's address, so the user can tell which of the twelve
            // was rejected.
            Refuse({check.refusal->title,
                    check.refusal->text + QStringLiteral(" (address %1)").arg(kManyFirst + i)});
            return;
        }
        values[static_cast<size_t>(i)] = check.write->data;
    }
    for (int i = 0; i < 12; ++i) {
        // A maintenance command goes before every byte, as in WriteRaw.
        SendMaintenanceCommand(s.Link(), AccessCodes::MaintenanceCode(), s.IDTag());
        s.WriteEEPROMByte(kManyFirst + i, values[static_cast<size_t>(i)]);
    }
    ReadMany(s, false);
    QStringList differ;
    // Every box now shows what the sensor stored, so each is compared with the value that was
    // sent.
    for (int i = 0; i < 12; ++i)
        if (Text1[static_cast<size_t>(i)]->text() !=
            QString::number(values[static_cast<size_t>(i)]))
            differ << QString::number(kManyFirst + i);
    Result(differ.isEmpty()
               ? QStringLiteral("Wrote addresses 200 to 211; all read back as written.")
               : QStringLiteral("Wrote addresses 200 to 211, but these read back differently: ") +
                     differ.join(QStringLiteral(", ")));
}

void frmFactory::ProgramSerialNumber() {
    // The serial number goes to one sensor that is on the bus: an empty or 0 tag would reach
    // every sensor at once.
    bool tagOk = false;
    const int tag = txtIDforSN->text().trimmed().toInt(&tagOk);
    // The tag must parse, lie from 1 to 32 and be among the tags the search found.
    if (!tagOk || tag < 1 || tag > 32 || !m_main.App().Found().contains(tag)) {
        Refuse({QStringLiteral("ID Tag"),
                QStringLiteral("The serial number goes to one sensor on the bus: enter the ID tag "
                               "(1 to 32) of a sensor the search found.")});
        return;
    }
    bool snOk = false;
    const qlonglong sn = txtSN->text().trimmed().toLongLong(&snOk);
    // The limits are those of a four-byte EEPROM field.
    if (!snOk || sn < EepromFields::kFourBytes.minimum || sn > EepromFields::kFourBytes.maximum) {
        Refuse({QStringLiteral("Serial Number"),
                QStringLiteral("The serial number must be a whole number from 0 to %1.")
                    .arg(EepromFields::kFourBytes.maximum)});
        return;
    }
    // The tag was in the found list, but the lookup can still give no sensor object, so that case
    // is refused too.
    const std::shared_ptr<Sensor> s = m_main.App().SensorRef(tag);
    if (!s) {
        Refuse({QStringLiteral("No Sensor Detected"),
                QStringLiteral("Return to the main screen and establish communication.")});
        return;
    }
    // Written as four bytes, then read back after the restart. The message reports whether the
    // value read back equals the typed number.
    s->WriteEE4Bytes(kSerialNumberAddress, static_cast<int32_t>(sn));
    s->Boot();
    const int32_t holds = s->ReadEE4Bytes(kSerialNumberAddress);
    const QString text =
        holds == sn ? QStringLiteral("Serial number %1 programmed into ID Tag %2 and read back.")
                          .arg(sn)
                          .arg(tag)
                    : QStringLiteral("Serial number %1 written to ID Tag %2, but it reads back "
                                     "as %3.")
                          .arg(sn)
                          .arg(tag)
                          .arg(holds);
    Result(text);
    m_main.Message1(text);
}

void frmFactory::ChangePlus(bool on) {
    RoutineLog log("frmFactory.chkPlus_Click");
    // The Plus request is routed through the one-byte write boxes, so WriteRaw's checks and
    // read-back apply. Setting writes the marker value and clearing writes 255.
    txtWriteEEAdr->setText(QString::number(kPlusAddress));
    txtWriteEEdata->setText(QString::number(on ? ParameterTable::kPlusMarker : 255));
    SensorJob(QStringLiteral("Plus"), [this, on](Sensor& s) {
        if (!WriteRaw(s, txtWriteEEAdr, txtWriteEEdata, 1)) {
            // When the write is refused, the box is put back to its old state with its signals
            // blocked.
            const QSignalBlocker block(chkPlus);
            chkPlus->setChecked(!on);
            return;
        }
        // The restart comes first. Then the after-search callback is registered before the startup
        // timer is armed, so it is in place when the new search ends.
        s.Boot();
        m_main.Message1(QStringLiteral("Plus marker %1 on ID Tag %2; searching again.")
                            .arg(on ? QStringLiteral("set") : QStringLiteral("cleared"))
                            .arg(m_idTag));
        // The search replaces every sensor object; the window finds its sensor again by tag.
        m_main.AfterNextSearch([this] {
            const std::shared_ptr<Sensor> again = Target();
            Result(again ? QStringLiteral("ID Tag %1 found again after the search; Plus is %2.")
                               .arg(m_idTag)
                               .arg(again->PlusEnabled() ? QStringLiteral("on")
                                                         : QStringLiteral("off"))
                         : QStringLiteral("ID Tag %1 did not answer the new search.").arg(m_idTag));
            // The box is set from the sensor that answered the new search, not from the user's
            // click.
            if (again) {
                const QSignalBlocker block(chkPlus);
                chkPlus->setChecked(again->PlusEnabled());
            }
        });
        m_main.ArmStartUpTimer(
            QStringLiteral("Start Up Timer Enabled in frmFactory.chkPlus_Click"));
    });
}

void frmFactory::Crowbar(Sensor& s) {
    // The crowbar values are written and checked in one call. The sensor is restarted even when
    // some values did not verify, and each mismatch is listed in the report.
    const ImageProgrammingResult r = ProgramPropertyValues(s, CrowbarValues());
    s.Boot();
    QStringList lines;
    for (const ParameterMismatch& m : r.notVerified)
        lines << m.Message();
    const QString text =
        r.Verified()
            ? QStringLiteral("Crowbar: %1 values written to ID Tag %2 and read back.")
                  .arg(r.programmed)
                  .arg(m_idTag)
            : QStringLiteral("Crowbar: %1 values written to ID Tag %2; these did not verify: %3")
                  .arg(r.programmed)
                  .arg(m_idTag)
                  .arg(lines.join(QStringLiteral("; ")));
    Result(text);
    m_main.Message1(text);
}
