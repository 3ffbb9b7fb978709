/*
 * Checks saving and recalling sensor settings files through the main window on a simulated bus.
 * FilesFixture opens or switches the window to one sensor, and its Save and Recall helpers put a
 * file name in the prompter's queue before triggering the menu action, so the file dialog returns
 * that name. The prompter records the dialog titles, filters and boxes the window shows, and the
 * tests check those alongside the file's lines and the simulated EEPROM. The main round trip saves
 * sensor 1, recalls the file onto sensor 2, programs it, and compares both sensors at every
 * address the file names.
 */
#include "MainWindowFixture.h"

#include "base/TextFile.h"
#include "params/SettingsFileReader.h"
#include "params/UserFriendlySettings.h"
#include "ui/main/ParameterEditor.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <map>

namespace {
using FilesSettings = MainWindowFixture;

// Sensor 1 carries settings far from the factory ones; sensor 2 is the same model as delivered.
const char* kTwoAlike = R"({"sensors": [
    {"id": 1, "code": 102, "firmware": 72, "target": "30 in",
     "eeprom": {"73": 0, "74": 40, "75": 0, "76": 8, "77": 208, "78": 7, "79": 136, "80": 19,
                "81": 0, "82": 12, "83": 0, "84": 30, "85": 1, "86": 244, "87": 1, "88": 19,
                "90": 12, "91": 3, "92": 1, "93": 7, "94": 0, "95": 1, "96": 120,
                "98": 0, "99": 35, "41": 84, "42": 97, "43": 110, "44": 107, "45": 32, "46": 51,
                "30": 6, "31": 5, "32": 4, "33": 3, "120": 2, "122": 1}},
    {"id": 2, "code": 102, "firmware": 72, "target": "30 in"}]})";

// Every field the window shows, so a test can tell whether anything changed.
QStringList FieldSnapshot(const frmMain& w) {
    QStringList out;
    // Each widget kind is written with its own separator ('=', '#', '?', '!'), so entries from
    // different kinds of widget stay apart even when their object names match.
    for (const QLineEdit* e : w.findChildren<QLineEdit*>())
        out << e->objectName() + "=" + e->text();
    for (const QComboBox* c : w.findChildren<QComboBox*>())
        out << c->objectName() + "#" + QString::number(c->currentIndex());
    for (const QCheckBox* c : w.findChildren<QCheckBox*>())
        out << c->objectName() + "?" + QString::number(c->checkState());
    for (const QRadioButton* r : w.findChildren<QRadioButton*>())
        out << r->objectName() + "!" + QString::number(r->isChecked());
    return out;
}

// The EEPROM bytes a settings file carries, read from the file's own "[first:last]" labels.
std::vector<int> AddressesIn(const QStringList& lines) {
    // Matches "[41:72]" with both numbers captured, or "[90]" with the second capture empty, so a
    // single address becomes a one-byte range; "[88.2:88.3]" does not match because of the dot.
    static const QRegularExpression range(QStringLiteral(R"(\[(\d+)(?::(\d+))?\])"));
    std::vector<int> out;
    for (const QString& line : lines) {
        const QRegularExpressionMatch m = range.match(line);
        // Only the first address of a label is checked, so the whole range is kept or dropped
        // together.
        if (!m.hasMatch() || !IsRecallableAddress(m.captured(1).toInt()))
            continue;
        const int first = m.captured(1).toInt();
        const int last = m.captured(2).isEmpty() ? first : m.captured(2).toInt();
        // Capped below 256, so a wide or mistyped label cannot run past the EEPROM image. For
        // example, "UserDescription [41:72]" gives the 32 addresses 41 to 72.
        for (int a = first; a <= last && a < 256; ++a)
            out.push_back(a);
    }
    // Bit-field labels such as "[88.2:88.3]" are missed by the pattern, so one such line is enough
    // to add address 88, and it is added once.
    if (std::any_of(lines.begin(), lines.end(),
                    [](const QString& l) { return l.contains("[88."); }))
        out.push_back(88);
    return out;
}

class FilesFixture : public FilesSettings {
protected:
    frmMain& ShowSensor(int id, const QStringList& args = {}) {
        // Reuses the window if one is already open, so args only take effect when the window is
        // first opened.
        frmMain& w = window ? *window : Open(args);
        // Switches by picking the combo entry whose text is the ID; the wait below then covers the
        // search this may start.
        if (w.CurrentIDTag() != id)
            w.cboSensorID->setCurrentIndex(w.cboSensorID->findText(QString::number(id)));
        EXPECT_TRUE(WaitUntil([&] { return SearchDone() && w.CurrentIDTag() == id; }, 15000));
        return w;
    }

    // The file is read back after the menu action, so an empty result means nothing was written at
    // that exact path, as the bare-name test relies on.
    QStringList Save(frmMain& w, const QString& path) {
        prompter.fileNames << path;
        w.mnuSaveSettings->trigger();
        return TextFile::ReadLines(path);
    }

    void Recall(frmMain& w, const QString& path) {
        prompter.fileNames << path;
        w.mnuRecallSettings->trigger();
    }

    // Each test gets a fresh folder, which QTemporaryDir removes along with its files when the
    // fixture is destroyed.
    QTemporaryDir dir;
};
using FilesRoundTrip = FilesFixture;

TEST_F(FilesRoundTrip, SettingsOfOneSensorProgrammedIntoAnotherGiveTheSameBytes) {
    StartBus(kTwoAlike);
    StoreRange(1, 2, 1);
    frmMain& w = ShowSensor(1);
    ASSERT_TRUE(w.mnuSaveSettings->isEnabled());
    const QString path = dir.filePath("tank.txt");
    const QStringList lines = Save(w, path);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(prompter.fileDialogs, QStringList{"Save Setup"});
    EXPECT_EQ(lines.first(), path + ", Settings file for RQ40A or RT-20 Series Sensors");
    EXPECT_EQ(lines.at(1), "SettingsFormat = 1");
    EXPECT_TRUE(lines.contains("UserDescription [41:72] = Tank 3"));
    EXPECT_TRUE(lines.contains("Hysteresis [90] = 12"));
    // The saved path is remembered as the last file path in the user selections.
    EXPECT_EQ(GetUserSelections().LastFilePath, path);
    EXPECT_EQ(Messages().last(), "Settings saved to " + QDir::toNativeSeparators(path));

    const std::vector<int> addresses = AddressesIn(lines);
    ASSERT_GT(addresses.size(), 60u);
    // Compares only the addresses the file carries, so bytes the file leaves out, which are never
    // recalled, cannot fail the test.
    auto differing = [&] {
        std::vector<int> out;
        const auto a = sim->Eeprom(1), b = sim->Eeprom(2);
        for (int address : addresses)
            if (a[address] != b[address])
                out.push_back(address);
        return out;
    };
    // Unless the sensors start out well apart, matching bytes at the end would prove nothing about
    // the recall.
    ASSERT_GT(differing().size(), 20u) << "the two sensors must start out different";

    // ShowSensor reuses the open window here, so w stays valid and now shows sensor 2.
    ShowSensor(2);
    Recall(w, path);
    EXPECT_EQ(prompter.fileDialogs.last(), "Recall Settings");
    // The streamed text is evaluated only when the expectation fails, which is when asked is not
    // empty, so first() is never called on an empty list.
    EXPECT_TRUE(prompter.asked.isEmpty()) << prompter.asked.first().text.toStdString();
    EXPECT_TRUE(w.Editor().InEditMode());
    EXPECT_EQ(w.txtUserDescription->text(), "Tank 3");
    EXPECT_TRUE(w.opSwitchMode->isChecked());
    EXPECT_EQ(Messages().last(), "Settings recalled from " + QDir::toNativeSeparators(path) +
                                     ": program the sensor to keep them");
    ASSERT_TRUE(w.cmdProgramSettings->isVisibleTo(&w));
    w.cmdProgramSettings->click();
    ASSERT_TRUE(WaitForMessage("Programming complete", 15000))
        << Messages().join('\n').toStdString();

    // Programming is complete by now, so every address that still differs is a value the file did
    // not carry across.
    const std::vector<int> left = differing();
    QStringList report;
    for (int a : left)
        report << QString("%1: %2 vs %3").arg(a).arg(sim->Eeprom(1)[a]).arg(sim->Eeprom(2)[a]);
    EXPECT_TRUE(left.empty()) << report.join(", ").toStdString();
}

// Firmware 59 and 60 sit on either side of the boundary: only the firmware 60 file may carry these
// four lines.
TEST_F(FilesRoundTrip, FirmwareBelow60LeavesOutItsFourLines) {
    StartBus(R"({"sensors": [{"id": 1, "code": 102, "firmware": 59},
                             {"id": 2, "code": 102, "firmware": 60}]})");
    StoreRange(1, 2, 1);
    for (const int id : {1, 2}) {
        frmMain& w = ShowSensor(id);
        const QStringList lines = Save(w, dir.filePath(QString("fw%1.txt").arg(id)));
        ASSERT_GT(lines.size(), 20);
        EXPECT_TRUE(lines.contains(QString("FirmwareVersion = %1").arg(id == 1 ? 59 : 60)));
        for (const char* label : {"HeatingCorrections = ", "LEDMode [120] = ",
                                  "TransformerPower [121] = ", "MasterSlave [122] = "}) {
            const bool present = std::any_of(lines.begin(), lines.end(),
                                             [&](const QString& l) { return l.startsWith(label); });
            EXPECT_EQ(present, id == 2) << label << " firmware " << (id == 1 ? 59 : 60);
        }
    }
}

TEST_F(FilesRoundTrip, SavingOverAnExistingFileReplacesItWhole) {
    StartBus(kTwoAlike);
    StoreRange(1, 1, 1);
    frmMain& w = ShowSensor(1);
    const QString path = dir.filePath("old.txt");
    QStringList old;
    // A long old file shows whether the save truncates it or only overwrites its start.
    for (int i = 0; i < 400; ++i)
        old << QString("left over line %1 = %1").arg(i);
    ASSERT_TRUE(TextFile::WriteLines(path, old));
    const QStringList lines = Save(w, path);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.filter("left over").isEmpty());
    EXPECT_LT(lines.size(), 100);
    EXPECT_TRUE(lines.last().startsWith("LongPingGainSwitchTime [125:126] = "));
    // CR LF throughout, and nothing after the last line's end
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // One CR LF per line read back, together with the ending below, means every line, the last
    // included, ends with CR LF and nothing follows it.
    EXPECT_EQ(bytes.count("\r\n"), lines.size());
    EXPECT_TRUE(bytes.endsWith("\r\n"));
}

TEST_F(FilesRoundTrip, TheDialogsOfferSettingsFilesAndABareNameGetsTheExtension) {
    StartBus(kTwoAlike);
    StoreRange(1, 1, 1);
    frmMain& w = ShowSensor(1);
    // Given a bare name, the window writes to the name with ".txt" added, so nothing exists at the
    // name that was typed.
    const QStringList lines = Save(w, dir.filePath("tank"));
    EXPECT_TRUE(lines.isEmpty()) << "no file without the extension";
    const QString path = dir.filePath("tank.txt");
    ASSERT_TRUE(QFile::exists(path));
    ASSERT_EQ(prompter.fileFilters.size(), 1);
    EXPECT_TRUE(prompter.fileFilters[0].startsWith("Settings files (*.txt)"));
    // The same name again: asked about the file it will really replace.
    prompter.answers << Prompter::Answer::No;
    Save(w, dir.filePath("tank"));
    ASSERT_EQ(prompter.asked.size(), 1);
    EXPECT_TRUE(
        prompter.asked[0].text.contains(QDir::toNativeSeparators(path) + " already exists"));
    Recall(w, path);
    EXPECT_TRUE(prompter.fileFilters.last().startsWith("Settings files (*.txt)"));
}

TEST_F(FilesRoundTrip, InvalidEntryOrCancelWritesNothing) {
    StartBus(kTwoAlike);
    StoreRange(1, 1, 1);
    frmMain& w = ShowSensor(1);
    const QString path = dir.filePath("never.txt");
    w.txtHysteresis->setText("80"); // above the 75 % limit
    prompter.fileNames << path;
    w.mnuSaveSettings->trigger();
    // An out-of-range field stops the save before any dialog opens, so nothing is asked and
    // nothing is written.
    EXPECT_TRUE(prompter.fileDialogs.isEmpty()) << "validation comes before the dialog";
    EXPECT_FALSE(QFile::exists(path));

    w.txtHysteresis->setText("10");
    prompter.fileNames = QStringList{QString()}; // the user cancels
    w.mnuSaveSettings->trigger();
    EXPECT_EQ(prompter.fileDialogs, QStringList{"Save Setup"});
    EXPECT_TRUE(GetUserSelections().LastFilePath.isEmpty());
    // After the cancel the folder is empty and no last path is stored.
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

using FilesRecall = FilesFixture;

// Files that do not fit the shown sensor stop with their box before any field changes.
TEST_F(FilesRecall, FileOfAnotherModelChangesNothing) {
    struct Case {
        const char* what;
        QStringList lines;
        const char* title;
        const char* text;
    };
    // The two "Incompatible File" texts differ only in ';' versus '.', and the test pins each one
    // exactly.
    const Case cases[] = {
        {"format 1, another model",
         {"x", "SettingsFormat = 1", "Model = RQ41", "LinearModeRange1 [73:74] = 2400"},
         "Incompatible File",
         "The selected file's model is not compatible with the on-line unit; a like-model file "
         "must be recalled."},
        {"format 1, no model line",
         {"x", "SettingsFormat = 1", "LinearModeRange1 [73:74] = 2400"},
         "File Problem",
         "Recalled file was not a proper settings file. Sensor model was not found. Recalling of "
         "settings will be terminated."},
        {"positional, another frequency",
         {"x", "Software = 1", "Firmware = 30", "Model = 210", "Serial = 5", "Switch = True",
          "Range1 = 2400"},
         "Incompatible File",
         "The selected file's model is not compatible with the on-line unit. A like-model file "
         "must be recalled."},
    };
    StartBus(kTwoAlike);
    StoreRange(1, 1, 1);
    frmMain& w = ShowSensor(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, so the size check below counts only this recall's box.
        prompter.asked.clear();
        const QString path = dir.filePath("other.txt");
        ASSERT_TRUE(TextFile::WriteLines(path, c.lines));
        // The snapshot is taken before each recall, so the comparison covers every field the
        // window shows.
        const QStringList before = FieldSnapshot(w);
        Recall(w, path);
        ASSERT_EQ(prompter.asked.size(), 1);
        EXPECT_EQ(prompter.asked.first().title, c.title);
        EXPECT_EQ(prompter.asked.first().text, c.text);
        EXPECT_EQ(FieldSnapshot(w), before);
        EXPECT_FALSE(w.Editor().InEditMode());
    }
}

TEST_F(FilesRecall, PositionalFileFillsTheFieldsByPosition) {
    StartBus(kTwoAlike);
    StoreRange(2, 2, 2);
    frmMain& w = ShowSensor(2);
    // A 150 kHz file of the older layout: header, then values by position.
    const QString path = dir.filePath("legacy.txt");
    ASSERT_TRUE(TextFile::WriteLines(
        path,
        {"Settings", "Software Version = 1.2", "Firmware Version = 9", "Model = 15010",
         "Serial Number = 4711", "Switch Mode = True", "Range 1 = 2560", "Range 2 = 640",
         "Output 1 = 2500", "Output 2 = 7500", "No Echo Output = 500", "Close Setpoint = 1280",
         "Far Setpoint = 3840", "Max Range = 6400", "Hysteresis = 15"}));
    Recall(w, path);
    EXPECT_TRUE(prompter.asked.isEmpty()) << prompter.asked.first().text.toStdString();
    EXPECT_TRUE(w.Editor().InEditMode());
    EXPECT_TRUE(w.opSwitchMode->isChecked());
    // Distances in the file are in 1/128 inch: 2560 / 128 gives 20.00 and 640 / 128 gives 5.00,
    // and outputs in thousandths give 2500 as 2.50.
    EXPECT_EQ(w.txtRange1->text(), "20.00");
    EXPECT_EQ(w.txtRange2->text(), "5.00");
    EXPECT_EQ(w.txtVoltsOrMilliamps1->text(), "2.50");
    EXPECT_EQ(w.txtVoltsOrMilliamps2->text(), "7.50");
    EXPECT_EQ(w.txtVorIforNoEcho->text(), "0.50");
    EXPECT_EQ(w.txtCloseSetpoint->text(), "10.00");
    EXPECT_EQ(w.txtFarSetPoint->text(), "30.00");
    EXPECT_EQ(w.txtUserSpecMaxRange->text(), "50.00");
    EXPECT_EQ(w.txtHysteresis->text(), "15");
}

TEST_F(FilesRecall, LineThatDoesNotParseIsSkippedAndTheRestApplies) {
    StartBus(kTwoAlike);
    StoreRange(2, 2, 2);
    frmMain& w = ShowSensor(2);
    const QString hysteresisBefore = w.txtHysteresis->text();
    // The Model line written below must equal this name, or the recall would stop with the
    // incompatible-model box.
    ASSERT_EQ(w.SensorRecord().UserModelName, "RQ42A-E");
    const QString path = dir.filePath("typed.txt");
    ASSERT_TRUE(TextFile::WriteLines(
        path, {"typed by hand", "SettingsFormat = 1", "Model = " + w.SensorRecord().UserModelName,
               "LinearModeRange1 [73:74] = 2400", "Hysteresis [90] = ten",
               "MidZone [88.2:88.3] = 2", "UserDescription [41:72] =   Tank 3  "}));
    Recall(w, path);
    EXPECT_TRUE(prompter.asked.isEmpty()) << prompter.asked.first().text.toStdString();
    // "ten" does not parse, so hysteresis keeps its earlier value while the lines around it still
    // apply.
    EXPECT_EQ(w.txtHysteresis->text(), hysteresisBefore);
    // 2400 / 128 = 18.75.
    EXPECT_EQ(w.txtRange1->text(), "18.75");
    // The bit field at 88.2 to 88.3 holding 2 selects combo index 2.
    EXPECT_EQ(w.cboMidZone->currentIndex(), 2);
    // The padding spaces around the description are dropped.
    EXPECT_EQ(w.txtUserDescription->text(), "Tank 3");
}

TEST_F(FilesRecall, FactoryModeWritesTheReadableReport) {
    StartBus(kTwoAlike);
    StoreRange(1, 1, 1);
    frmMain& w = ShowSensor(1, {"/5206839174"});
    ASSERT_TRUE(w.mnuWriteSettingsFile->isVisible());
    ASSERT_TRUE(w.mnuWriteSettingsFile->isEnabled());
    // Removing any old report first means the lines read below can only come from this trigger.
    QFile::remove(UserFriendlySettingsFilePath());
    w.mnuWriteSettingsFile->trigger();
    const QStringList lines = TextFile::ReadLines(UserFriendlySettingsFilePath());
    ASSERT_FALSE(lines.isEmpty());
    // Byte 90 holds 12 in kTwoAlike, so the report gives it both as a percentage and as the raw
    // EEPROM value.
    EXPECT_TRUE(lines.contains("Hysteresis = 12 %"));
    EXPECT_TRUE(lines.contains("Range 1 = 10240 (1/128\" Units)"));
    EXPECT_TRUE(lines.contains("EEPROM [90] = 12"));
    EXPECT_TRUE(Messages().contains("Settings written to " +
                                    QDir::toNativeSeparators(UserFriendlySettingsFilePath())));
}
} // namespace
