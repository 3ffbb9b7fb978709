// The factory window's EEPROM files: the annotated dump and the image file.

#include "base/KestaError.h"
#include "base/Prompter.h"
#include "core/EepromDump.h"
#include "core/EepromImageProgrammer.h"
#include "core/RawEepromWrite.h"
#include "params/EepromImageFile.h"
#include "sensor/Sensor.h"
#include "ui/factory/frmFactory.h"
#include "ui/main/frmMain.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>

namespace {
const QString kTextFiles = QStringLiteral("Text files (*.txt);;All files (*)");

// The folder a dialog opens in: that of the path already typed, if any.
QString FolderOf(const QLineEdit* box) {
    const QString typed = box->text().trimmed();
    return typed.isEmpty() ? QString() : QFileInfo(typed).absolutePath();
}

// Puts a chosen path in its box; a cancelled dialog leaves the box as it was.
void Take(QLineEdit* box, const QString& chosen) {
    if (!chosen.isEmpty())
        box->setText(chosen);
}
} // namespace

void frmFactory::BrowseDumpFile() {
    Take(txtEepromDumpPath,
         Prompter::Current().SaveFileName(QStringLiteral("EEPROM Dump File"),
                                          FolderOf(txtEepromDumpPath), kTextFiles));
}

void frmFactory::BrowseImageFile() {
    Take(txtSettingsFilePath,
         Prompter::Current().OpenFileName(QStringLiteral("EEPROM Image File"),
                                          FolderOf(txtSettingsFilePath), kTextFiles));
}

void frmFactory::BrowseSweepFile() {
    // The sweep's name is the chosen one with the running number before its extension; the
    // file is only written (and an existing one asked about) on saving.
    const QString chosen = Prompter::Current().SaveFileNameUnconfirmed(
        QStringLiteral("Sweep File"), FolderOf(txtFilePath), kTextFiles);
    if (chosen.isEmpty())
        return;
    const QFileInfo info(chosen);
    const QString suffix = info.suffix();
    txtFilePath->setText(suffix.isEmpty() ? chosen
                                          : chosen.left(chosen.size() - suffix.size() - 1));
    if (!suffix.isEmpty())
        txtFilePath2->setText(QLatin1Char('.') + suffix);
}

void frmFactory::DumpEeprom(Sensor& s) {
    const QString path = txtEepromDumpPath->text().trimmed();
    if (path.isEmpty()) {
        Refuse(
            {QStringLiteral("EEPROM Dump"), QStringLiteral("Enter the dump file's name first.")});
        return;
    }
    // All 256 bytes are read before the file is touched: a sensor that stops answering half-way
    // leaves the old dump as it was.
    const EepromDumpData data = ReadEepromDump(s);
    QString error;
    if (!SaveEepromDump(path, EepromDumpLines(data), &error)) {
        Refuse({QStringLiteral("EEPROM Dump"),
                QStringLiteral("The dump could not be saved to %1: %2").arg(path, error)});
        return;
    }
    const QString text =
        QStringLiteral("EEPROM of ID Tag %1 dumped to %2 (read back).").arg(m_idTag).arg(path);
    Result(text);
    m_main.Message1(text);
}

void frmFactory::LoadImageFile() {
    const QString path = txtSettingsFilePath->text().trimmed();
    // The whole file is read and checked before the sensor is touched: one bad line programs
    // nothing.
    const EepromImageLoad load = LoadEepromImageFile(path);
    if (load.error) {
        Refuse({load.error->title, load.error->text});
        return;
    }
    const EepromImage image = *load.image;
    SensorJob(QStringLiteral("Load EEPROM from File"), [this, image, path, load](Sensor& s) {
        s.Boot();
        int written = 0;
        ImageProgrammingResult r;
        try {
            r = ProgramEepromImage(s, image, &written);
        } catch (const KestaError& e) {
            // Part of the image is in the sensor and part is not: say how far it came.
            const QString text =
                QStringLiteral("%1: the load into ID Tag %2 stopped after %3 of %4 values were "
                               "written (%5). The sensor was not restarted; it holds a mix of old "
                               "and new values until the image is loaded again.")
                    .arg(path)
                    .arg(m_idTag)
                    .arg(written)
                    .arg(image.GivenCount())
                    .arg(e.Description());
            Result(text);
            m_main.Message1(text);
            Prompter::Current().Ask(QStringLiteral("Load EEPROM from File"), text,
                                    Prompter::Buttons::Ok, Prompter::Icon::Warning);
            return;
        }
        s.Boot();
        QString text = QStringLiteral("%1: %2 values programmed into ID Tag %3")
                           .arg(path)
                           .arg(r.programmed)
                           .arg(m_idTag);
        if (r.Verified()) {
            text += QStringLiteral(", all read back as written.");
        } else {
            QStringList lines;
            for (const ParameterMismatch& m : r.notVerified)
                lines << m.Message();
            text += QStringLiteral("; these did not verify: ") + lines.join(QStringLiteral("; "));
        }
        if (!load.ignored.isEmpty())
            text += QStringLiteral(" Names not known and ignored: ") +
                    load.ignored.join(QStringLiteral(", ")) + QLatin1Char('.');
        Result(text);
        m_main.Message1(text);
    });
}
