// Program and Save check every value that goes out, refuse nothing the sensor itself holds,
// and give back exactly what was neither touched nor changed by a recall.
#include "EditFixture.h"

#include "base/TextFile.h"

#include <QAction>
#include <QTemporaryDir>

namespace {
class EditChecked : public EditFixture {
protected:
    // A settings file of the current layout for the shown sensor's model.
    QString SettingsFile(frmMain& w, const QStringList& values) {
        const QString path = dir.filePath(QStringLiteral("recall.txt"));
        EXPECT_TRUE(
            TextFile::WriteLines(path, QStringList{"typed by hand", "SettingsFormat = 1",
                                                   "Model = " + w.SensorRecord().UserModelName} +
                                           values));
        return path;
    }

    void Recall(frmMain& w, const QStringList& values) {
        prompter.fileNames << SettingsFile(w, values);
        w.mnuRecallSettings->trigger();
    }

    // Any change, so Program has something to do: the averaging, put back by the tests after.
    static void TouchAveraging(frmMain& w, int index = 2) {
        w.cboAverageLength->setCurrentIndex(w.cboAverageLength->findData(index));
    }

    QTemporaryDir dir;
};

// An X-510/150 with a 0 to 10 V output, in switch mode.
const char* kSwitchSensor = R"({"sensors": [{"id": 1, "code": 102, "firmware": 72,
                                 "target": "40 in", "eeprom": {"85": 1}}]})";

TEST_F(EditChecked, ProgramChecksTheOutputModeNotChosenToo) {
    frmMain& w = OpenOn(kSwitchSensor);
    ASSERT_TRUE(w.opSwitchMode->isChecked());
    struct Case {
        const char* line;
        const char* message;
        const char* where;
    };
    const Case cases[] = {
        {"LinearModeRange1Output [77:78] = 30000", "Linear Output Voltages must be <= 10.25",
         "The rejected value 30.00 is one of the Linear Mode settings"},
        {"LinearModeRange2 [75:76] = 59904", "Distance must be <= 180.00 in.",
         "The rejected value 468.00 is one of the Linear Mode settings"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Recall(w, {c.line});
        ASSERT_TRUE(w.Editor().InEditMode());
        sim->ResetCounters();
        w.cmdProgramSettings->click();
        const QStringList m = Messages();
        EXPECT_TRUE(m.contains(c.message)) << m.join("\n").toStdString();
        EXPECT_TRUE(m.last().startsWith(c.where)) << m.last().toStdString();
        EXPECT_FALSE(m.contains("Sending Data to Sensor"));
        EXPECT_FALSE(m.contains("Programming complete"));
        EXPECT_EQ(sim->FramesReceived(103), 0) << "nothing written";
        EXPECT_TRUE(w.Editor().InEditMode());
        w.cmdCancelEdit->click();
        ASSERT_FALSE(w.Editor().InEditMode());
    }
}

TEST_F(EditChecked, ARecalledValueItsFieldCannotHoldChangesNothing) {
    frmMain& w = OpenOn(kSwitchSensor);
    struct Case {
        const char* line;
        const char* message;
    };
    const Case cases[] = {
        {"LongPingThresh1 [30] = 200", "Recalled LongPingThresh1 [30] = 200 is outside 0 to 19"},
        {"LinearModeRange1Output [77:78] = 70000",
         "Recalled LinearModeRange1Output [77] = 70000 is outside 0 to 65535"},
        {"MidZone [88.2:88.3] = 4", "Recalled MidZone [259] = 4 is outside 0 to 3"},
    };
    const QMap<QString, QString> before = Snapshot(w);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The good line comes first: a refused file applies none of its lines.
        Recall(w, {"UserDescription [41:72] = Tank 9", c.line});
        EXPECT_TRUE(Messages().contains(c.message)) << Messages().join("\n").toStdString();
        EXPECT_TRUE(Messages().last().startsWith("Nothing was recalled from "));
        EXPECT_EQ(Snapshot(w), before);
        EXPECT_FALSE(w.Editor().InEditMode());
    }
}

TEST_F(EditChecked, AValueOutsideItsFieldIsNotWrittenEvenWhenTheSensorHoldsIt) {
    // The sensor holds a threshold index its table does not have; the window shows it as it is.
    frmMain& w = OpenOn(R"({"sensors": [{"id": 1, "code": 102, "firmware": 72,
                            "target": "40 in", "eeprom": {"30": 200}}]})");
    ASSERT_EQ(w.cboLpThresh[0]->currentData().toInt(), 200);
    TouchAveraging(w);
    sim->ResetCounters();
    w.cmdProgramSettings->click();
    const QStringList m = Messages();
    EXPECT_TRUE(m.contains("Thresh1 = 200 is outside 0 to 19")) << m.join("\n").toStdString();
    EXPECT_EQ(m.last(), "Nothing was written to the sensor");
    EXPECT_EQ(sim->FramesReceived(103), 0);
    EXPECT_TRUE(w.Editor().BlinkingControls().contains(w.cboLpThresh[0]));
    EXPECT_TRUE(w.Editor().InEditMode());
    // chosen from the list, it goes
    w.cboLpThresh[0]->setCurrentIndex(w.cboLpThresh[0]->findData(7));
    w.cmdProgramSettings->click();
    ASSERT_TRUE(WaitForMessage("Programming complete")) << Messages().join("\n").toStdString();
    EXPECT_EQ(sim->Eeprom(1)[30], 7);
}

// Whatever the sensor holds is saved, and one change (the averaging) programs every other byte
// back as the sensor held it: the model-dependent writes match what each model has, and nothing
// shown is rounded away. Where a case types a value afterwards, it is taken as typed.
TEST_F(EditChecked, WhatTheSensorHoldsIsSavedAndProgrammedBackAsItIs) {
    struct Held {
        int address;
        int value; // the word at address
    };
    struct Typed {
        QLineEdit* frmMain::*box = nullptr;
        const char* text = nullptr;
        Held word{};
    };
    struct Case {
        const char* what;
        QString scenario;
        std::vector<Held> words;             // held before, so expected after
        std::function<void(frmMain&)> shown; // what the window shows first, where it matters
        Typed typed;
    };
    const auto family = [](int code, int firmware) {
        return QStringLiteral(R"({"sensors": [{"id": 1, "code": %1, "firmware": %2,
                                  "target": "40 in"}]})")
            .arg(code)
            .arg(firmware);
    };
    const Case cases[] = {
        // Each shown text alone would give back another value: 1001 ticks of 0.4 µs show as
        // 0.400 ms (1000), 4 ticks as 2 µs (5), 123456 ticks as 20.25 samples/s (123457), and
        // 1002/128 inch as 0.652 ft (1001).
        {"values that show rounded",
         R"({"sensors": [{"id": 1, "code": 146, "firmware": 65, "target": "40 in",
             "eeprom": {"34": 233, "35": 3, "28": 4, "29": 0, "75": 234, "76": 3,
                        "100": 64, "101": 226, "102": 1, "103": 0}}]})",
         {{34, 1001}, {28, 4}, {75, 1002}, {100, 123456 & 0xFFFF}, {102, 1}},
         [](frmMain& w) {
             w.mnuFt->trigger();
             EXPECT_EQ(w.txtLpThresh2Time->text(), "0.400");
             EXPECT_EQ(w.txtRange2->text(), "0.652");
             EXPECT_EQ(w.txtSampleRate->text(), "20.25");
         },
         {&frmMain::txtLpThresh3Time, "1.000", {36, 2500}}},
        // 1005, 9995 and 10245 mV show as 10 mV steps; none of them may move.
        {"outputs to the millivolt",
         R"({"sensors": [{"id": 1, "code": 102, "firmware": 72, "target": "40 in",
             "eeprom": {"77": 237, "78": 3, "79": 11, "80": 39, "86": 5, "87": 40}}]})",
         {{77, 1005}, {79, 9995}, {86, 10245}},
         nullptr,
         {&frmMain::txtVoltsOrMilliamps1, "1.5", {77, 1500}}},
        // part 730862-601: distance 1 at 1 inch, inside the 4-inch minimum sensing range
        {"factory-fresh 210 kHz", family(100, 72), {{73, 128}}, nullptr, {}},
        // 50000 ticks of 400 ns: 50 samples/s, above what the window offers a 150 kHz sensor
        {"150 kHz at 50 samples/s",
         R"({"sensors": [{"id": 1, "code": 102, "firmware": 72,
            "target": "40 in", "eeprom": {"100": 80, "101": 195, "102": 0, "103": 0}}]})",
         {{100, 50000}, {102, 0}},
         nullptr,
         {}},
        {"family 100, firmware 30", family(100, 30), {}, nullptr, {}},
        {"family 101, firmware 52", family(101, 52), {}, nullptr, {}},
        {"family 106, firmware 65", family(106, 65), {}, nullptr, {}},
        {"family 107, firmware 65", family(107, 65), {}, nullptr, {}},
        {"family 141, firmware 72", family(141, 72), {}, nullptr, {}},
        {"family 142, firmware 72", family(142, 72), {}, nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        frmMain& w = OpenOn(c.scenario);
        if (c.shown)
            c.shown(w);
        const QString path = dir.filePath(QStringLiteral("held.txt"));
        QFile::remove(path);
        prompter.fileNames << path;
        w.mnuSaveSettings->trigger();
        EXPECT_TRUE(Messages().filter("must be").isEmpty()) << Messages().join("\n").toStdString();
        EXPECT_FALSE(TextFile::ReadLines(path).isEmpty()) << "the file was written";

        const auto before = sim->Eeprom(1);
        TouchAveraging(w);
        w.cmdProgramSettings->click();
        ASSERT_TRUE(WaitForMessage("Programming complete")) << Messages().join("\n").toStdString();
        const auto after = sim->Eeprom(1);
        for (int a = 0; a < 256; ++a) {
            if (a != 91)
                EXPECT_EQ(after[a], before[a]) << "address " << a;
        }
        EXPECT_EQ(after[91] & 15, 2);
        for (const Held& word : c.words)
            EXPECT_EQ(Word(word.address), word.value) << "address " << word.address;

        if (!c.typed.box)
            continue;
        TypeAndLeave(w.*c.typed.box, QLatin1String(c.typed.text));
        ASSERT_TRUE(w.Editor().InEditMode());
        w.cmdProgramSettings->click();
        ASSERT_FALSE(w.Editor().InEditMode()) << Messages().join("\n").toStdString();
        EXPECT_EQ(Word(c.typed.word.address), c.typed.word.value);
    }
}

TEST_F(EditChecked, TheFactoryDefaultsOfA210kHzSensorCanBeProgrammed) {
    // Distance 1 at 4 inches now; the defaults put it back at 1 inch.
    frmMain& w = OpenOn(R"({"sensors": [{"id": 1, "code": 100, "firmware": 72,
                            "target": "40 in", "eeprom": {"73": 0, "74": 2, "81": 0, "82": 2}}]})");
    ASSERT_EQ(Word(73), 512);
    w.mnuDisplayDefaults->trigger();
    EXPECT_EQ(w.txtRange1->text(), "1.00");
    w.cmdProgramSettings->click();
    ASSERT_TRUE(WaitForMessage("Programming complete")) << Messages().join("\n").toStdString();
    EXPECT_EQ(Word(73), 128);
    EXPECT_EQ(Word(81), 128);
}

TEST_F(EditChecked, ARecalledValueTheWindowCannotShowIsNamedAndARecalledOutputKeptExactly) {
    frmMain& w = OpenOn(kSwitchSensor);
    Recall(w, {"OutputMode [85] = 2", "AverageSamplesIndex [91] = 20", "TriggerMode [94] = 2",
               "LinearModeRange1Output [77:78] = 1005"});
    const QStringList m = Messages();
    for (const char* named :
         {"Recalled OutputMode [85] = 2 cannot be shown: the sensor reads only its lowest bit, so "
          "the window shows and will write Linear Mode (voltage output).",
          "Recalled AverageSamplesIndex [91] = 20 cannot be shown: the sensor reads only its low "
          "four bits, so the window shows and will write 16 samples.",
          "Recalled TriggerMode [94] = 2 cannot be shown: the sensor reads only its lowest bit, so "
          "the window shows and will write Free Running."})
        EXPECT_TRUE(m.contains(named)) << named << "\n" << m.join("\n").toStdString();
    EXPECT_TRUE(w.opLinearMode->isChecked());
    EXPECT_EQ(w.cboAverageLength->currentText(), "16");
    w.cmdProgramSettings->click();
    ASSERT_TRUE(WaitForMessage("Programming complete")) << Messages().join("\n").toStdString();
    const auto e = sim->Eeprom(1);
    EXPECT_EQ(e[85], 0);
    EXPECT_EQ(e[91], 4);
    EXPECT_EQ(e[94], 0);
    EXPECT_EQ(Word(77), 1005);
}
} // namespace
