// The factory window's EEPROM files: the annotated dump and the image file.

#include "core/EepromDump.h"
#include "core/EepromImageProgrammer.h"
#include "core/RawEepromWrite.h"
#include "params/EepromImageFile.h"
#include "sensor/Sensor.h"
#include "ui/factory/frmFactory.h"
#include "ui/main/frmMain.h"

#include <QLabel>
#include <QLineEdit>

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
        const ImageProgrammingResult r = ProgramEepromImage(s, image);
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
