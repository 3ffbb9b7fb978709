// Waveform data files from the viewer: saved from a capture of each kind of sensor, recalled
// without a sensor, refused when they are not waveform files, and the viewer run on a file
// named on the command line.
#include "ViewerFixture.h"

#include "waveform/WaveformFileIO.h"

#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>

namespace {
using ViewerWaveformFiles = ViewerFixture;

// Returns the whole file, or an empty array when it cannot be opened.
QByteArray Bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// True only when the file opened and every byte was written.
bool WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Captures and saves the sensor's waveform through the menu; the bytes of a well-formed file,
// from which the cases make their faulty ones.
QByteArray SaveFirstCapture(ViewerFixture& f, frmAcousticSignal& v) {
    // The ASSERTs need a void function, so they run in an immediately called lambda. A fatal
    // failure leaves `good` as it was, and callers catch it with ASSERT_NO_FATAL_FAILURE.
    QByteArray good;
    [&] {
        ASSERT_TRUE(f.FirstCapture(v));
        f.prompter.fileNames = {f.TempPath("good")};
        v.mnuSaveData->trigger();
        good = Bytes(f.TempPath("good.plot"));
        // 3460 is the size listed for a format-5 file from a 150 kHz sensor before comments. The
        // callers use a code 102, firmware 72 sensor.
        ASSERT_EQ(good.size(), 3460);
    }();
    return good;
}

// `format` is the first byte of a binary file, 3 for the text format and 0 when saving is refused.
// `fixedBytes` is used only for the binary formats.
struct SensorCase {
    const char* name;
    const char* sensor;
    int format;           // 0: refused
    qsizetype fixedBytes; // binary formats: the file's size without comments
};

// Each SensorCase runs the same save-and-recall steps under the name it carries.
class SavedAndRecalled : public ViewerFixture, public testing::WithParamInterface<SensorCase> {};

// A capture saved and recalled shows the same traces, thresholds, timing and comments.
TEST_P(SavedAndRecalled, ShowsWhatWasCaptured) {
    const SensorCase c = GetParam();
    OpenOn(QString::fromLatin1(c.sensor));
    const QString comments = QStringLiteral("Tank 4, after cleaning\nsecond line");
    ASSERT_TRUE(Viewer([&](frmAcousticSignal& v) {
        ASSERT_TRUE(FirstCapture(v));
        ASSERT_TRUE(v.mnuSaveData->isEnabled());
        // Copies are taken before saving so that the recalled contents can be compared with what
        // was captured.
        const WaveformTraces captured = v.Traces();
        const WaveformSource source = v.Source();
        const int tabs = v.TabCount();
        v.txtUserComments->setPlainText(comments);

        prompter.fileNames = {TempPath("echo")};
        v.mnuSaveData->trigger();
        const QByteArray saved = Bytes(TempPath("echo.plot"));
        // A refused format writes no file, and the error carries the save's title.
        if (c.format == 0) {
            EXPECT_TRUE(saved.isEmpty());
            ASSERT_FALSE(prompter.asked.isEmpty());
            EXPECT_EQ(prompter.asked.last().title, "Save Waveform Data Plus");
            EXPECT_TRUE(prompter.asked.last().text.startsWith("Data could not be saved."));
            return;
        }
        ASSERT_FALSE(saved.isEmpty()) << "saved under the name with .plot appended";
        // Text files are recognised by their format marker. Binary files carry the format, sensor
        // code and firmware in bytes 0 to 2.
        if (c.format == 3) {
            EXPECT_TRUE(saved.contains("\r\nData Format Follows\r\nData Format = 3\r\n"));
        } else {
            EXPECT_EQ(saved.at(0), c.format);
            EXPECT_EQ(static_cast<uint8_t>(saved.at(1)), source.SensorCode);
            EXPECT_EQ(static_cast<uint8_t>(saved.at(2)), source.FWVersion);
            // The 34-character comment has one line break, written as CR LF, which adds a byte.
            // For the format-5 150 kHz case the file is 3460 + 34 + 1 = 3495 bytes.
            EXPECT_EQ(saved.size(), c.fixedBytes + comments.size() + 1) << "a CR LF line break";
        }

        // Recalled over another capture: everything comes from the file.
        ASSERT_TRUE(v.RecallFile(TempPath("echo.plot")));
        ASSERT_TRUE(v.Recalled().has_value());
        EXPECT_FALSE(v.mnuSaveData->isEnabled()) << "a recalled file is not saved again";
        EXPECT_EQ(v.txtUserComments->toPlainText(), comments);
        EXPECT_TRUE(v.lblFileName->text().startsWith("File: echo.plot   SW Ver: "));
        // The text format comes back as one tab, compared by samples, threshold and end time. The
        // temperature only matches within a degree.
        if (c.format == 3) {
            EXPECT_EQ(v.TabCount(), 1);
            EXPECT_EQ(v.Traces()[0].Samples, captured[0].Samples);
            EXPECT_EQ(v.Traces()[0].ThresholdVolts, captured[0].ThresholdVolts);
            EXPECT_EQ(v.Traces()[0].EndUSec, captured[0].EndUSec);
            EXPECT_EQ(v.Source().ModelFreq, source.ModelFreq);
            // The file keeps the temperature as the window showed it, to a tenth of a degree.
            EXPECT_NEAR(v.Source().TemperatureValue, source.TemperatureValue, 1.0);
        } else {
            EXPECT_EQ(v.TabCount(), tabs);
            WaveformSource expected = source;
            // The Plus marker lies beyond the 128 bytes a format-4 file keeps.
            if (c.format == 4)
                expected.PlusEnabled = false;
            EXPECT_EQ(v.Source(), expected);
            // Format 5 stores six traces. Format 4 stores two when the file has 1732 fixed bytes
            // and one otherwise. Only the stored traces are compared.
            const int stored = c.format == 5 ? 6 : (c.fixedBytes == 1732 ? 2 : 1);
            for (int t = 0; t < stored; ++t) {
                SCOPED_TRACE(t);
                EXPECT_EQ(v.Traces()[t], captured[t]);
            }
        }
        const int shown = v.ShownTrace();
        EXPECT_FALSE(v.Plot(shown).Rows.empty()) << "the recalled trace is drawn";
        EXPECT_TRUE(v.MSChart1[shown]->isVisible());
    }));
}

// Each case is named after its `name` field, so the case names show in the test output.
INSTANTIATE_TEST_SUITE_P(
    EveryFormat, SavedAndRecalled,
    testing::Values(
        // 150 kHz, firmware 60 on: format 5, 3460 bytes before the comments
        SensorCase{"Format5At150kHz",
                   R"({"id": 1, "code": 102, "firmware": 72, "target": "40 in"})", 5, 3460},
        // 95 kHz, firmware 60 on: format 5, 6980 bytes
        SensorCase{"Format5At95kHz", R"({"id": 1, "code": 101, "firmware": 65, "target": "60 in"})",
                   5, 6980},
        // 150 kHz current output below 60: format 4 with two traces (a built-in short-ping set)
        SensorCase{"Format4At150kHz",
                   R"({"id": 1, "code": 142, "firmware": 4, "plus": true, "target": "40 in"})", 4,
                   1732},
        // 95 kHz current output below 60: format 4 with one trace
        SensorCase{"Format4At95kHz",
                   R"({"id": 1, "code": 141, "firmware": 30, "plus": true, "target": "60 in"})", 4,
                   1812},
        // 150 kHz past firmware 20: the text format
        SensorCase{"TextAt150kHz", R"({"id": 1, "code": 102, "firmware": 25, "target": "40 in"})",
                   3, 0},
        // 210 kHz below 60: the text format
        SensorCase{"TextAt210kHz", R"({"id": 1, "code": 100, "firmware": 50, "target": "20 in"})",
                   3, 0},
        // 210 kHz from 60: no binary format holds it
        SensorCase{"RefusedAt210kHzFrom60",
                   R"({"id": 1, "code": 100, "firmware": 65, "target": "20 in"})", 0, 0}),
    [](const testing::TestParamInfo<SensorCase>& info) { return std::string(info.param.name); });

TEST_F(ViewerWaveformFiles, AFileThatIsNotAWaveformIsRefusedAndNothingOnScreenChanges) {
    OpenOn(QStringLiteral(R"({"id": 1, "code": 102, "firmware": 72, "target": "40 in"})"));
    ASSERT_TRUE(Viewer([&](frmAcousticSignal& v) {
        QByteArray good;
        ASSERT_NO_FATAL_FAILURE(good = SaveFirstCapture(*this, v));
        v.txtUserComments->setPlainText(QStringLiteral("kept"));
        const WaveformTraces before = v.Traces();
        const QString model = v.lblModel->text();

        // The sensor code in byte 1 is changed, so the file keeps its 150 kHz size but names
        // another model.
        QByteArray wrongCode = good;
        wrongCode[1] = char(100); // a 210 kHz model in a 150 kHz-sized file
        const struct {
            const char* name;
            QByteArray bytes;
            bool binary;
            // `cutShort` picks the reading-error title, and `binary` picks which family of file
            // the message names.
            bool cutShort; // a binary file that breaks off: it could not be read whole
        } cases[] = {
            {"empty.plot", QByteArray(), false, false},
            {"truncated.plot", good.left(3000), true, true},
            {"headonly.plot", good.left(100), true, true},
            {"wrongcode.plot", wrongCode, true, false},
            {"text.plot", QByteArray("a file\r\nof something else\r\n"), false, false},
        };
        // Each bad file is recalled through the menu and must raise exactly one message. The trace
        // data, model label and comments on screen must stay as they were, nothing counts as
        // recalled, and saving stays enabled.
        for (const auto& bad : cases) {
            SCOPED_TRACE(bad.name);
            ASSERT_TRUE(WriteBytes(TempPath(bad.name), bad.bytes));
            // The list is cleared so that the count below covers only this recall.
            prompter.asked.clear();
            prompter.fileNames = {TempPath(bad.name)};
            v.mnuRecallData->trigger();
            ASSERT_EQ(prompter.asked.size(), 1);
            EXPECT_EQ(prompter.asked[0].title,
                      bad.cutShort ? QStringLiteral("Recall Ultrasonic Data Error - Reading File..")
                                   : QStringLiteral("Recall Ultrasonic Data Error - Recall File"));
            const QString expected =
                QStringLiteral("The file \"%1\" cannot be interpreted. It may not be %2")
                    .arg(TempPath(bad.name),
                         bad.binary ? QStringLiteral("an RQ40A or RT-20 Series Ultrasonic Data")
                                    : QStringLiteral("an X-510 Ultrasonic Data"));
            EXPECT_TRUE(prompter.asked[0].text.startsWith(expected))
                << prompter.asked[0].text.toStdString();
            EXPECT_EQ(v.Traces(), before);
            EXPECT_EQ(v.lblModel->text(), model);
            EXPECT_EQ(v.txtUserComments->toPlainText(), "kept");
            EXPECT_FALSE(v.Recalled().has_value());
            EXPECT_TRUE(v.mnuSaveData->isEnabled()) << "the capture on show can still be saved";
        }
    }));
}

TEST_F(ViewerWaveformFiles, ACommentTailWithANulCharacterIsRecalledAndTheDropIsSaid) {
    OpenOn(QStringLiteral(R"({"id": 1, "code": 102, "firmware": 72, "target": "40 in"})"));
    ASSERT_TRUE(Viewer([&](frmAcousticSignal& v) {
        QByteArray good;
        ASSERT_NO_FATAL_FAILURE(good = SaveFirstCapture(*this, v));
        // Seven comment bytes with a NUL in the middle are appended. The recall keeps "Tank 4"
        // without a prompt and reports the dropped NUL in the status line.
        ASSERT_TRUE(WriteBytes(TempPath("nul.plot"), good + QByteArray("Tank\0 4", 7)));
        prompter.asked.clear();
        prompter.fileNames = {TempPath("nul.plot")};
        v.mnuRecallData->trigger();
        EXPECT_TRUE(prompter.asked.isEmpty());
        ASSERT_TRUE(v.Recalled().has_value());
        EXPECT_EQ(v.txtUserComments->toPlainText(), "Tank 4");
        EXPECT_TRUE(v.lblCaptureStatus->text().contains("NUL character(s) in the comments were "
                                                        "dropped"))
            << v.lblCaptureStatus->text().toStdString();
    }));
}

// The save fails partway through, after the overwrite has been confirmed. The older file must
// still hold every byte it had.
TEST_F(ViewerWaveformFiles, AFailedSaveLeavesTheOldFileByteForByte) {
    OpenOn(QStringLiteral(R"({"id": 1, "code": 102, "firmware": 72, "target": "40 in"})"));
    const QByteArray old = QByteArray("an older capture, longer than nothing");
    ASSERT_TRUE(WriteBytes(TempPath("echo.plot"), old));
    ASSERT_TRUE(Viewer([&](frmAcousticSignal& v) {
        ASSERT_TRUE(FirstCapture(v));
        // The sensor stops answering while its EEPROM is read for the file.
        sim->Control(QStringLiteral("fault 1 silent"));
        prompter.fileNames = {TempPath("echo.plot")};
        prompter.answers = {Prompter::Answer::Yes}; // overwrite
        v.mnuSaveData->trigger();
        EXPECT_TRUE(prompter.WasAsked("Overwrite?"));
        ASSERT_FALSE(prompter.asked.isEmpty());
        EXPECT_EQ(prompter.asked.last().title, "Save Waveform Data Plus");
        // The old file is unchanged and the status does not report a save.
        EXPECT_EQ(Bytes(TempPath("echo.plot")), old);
        EXPECT_FALSE(v.lblCaptureStatus->text().startsWith("Saved"));
        // The fault is cleared before the steps end.
        sim->Control(QStringLiteral("clear 1"));
    }));
}

TEST_F(ViewerWaveformFiles, TheTextExportAsksBeforeReplacingTheNameItWritesTo) {
    OpenOn(QStringLiteral(R"({"id": 1, "code": 102, "firmware": 72, "target": "40 in"})"));
    ASSERT_TRUE(WriteBytes(TempPath("echo.txt"), "keep me"));
    ASSERT_TRUE(Viewer([&](frmAcousticSignal& v) {
        ASSERT_TRUE(FirstCapture(v));
        // "echo" becomes "echo.txt", a file the save dialog did not ask about.
        prompter.fileNames = {TempPath("echo")};
        prompter.answers = {Prompter::Answer::No};
        v.mnuSaveDataAsText->trigger();
        ASSERT_FALSE(prompter.asked.isEmpty());
        EXPECT_EQ(prompter.asked.last().title, "Overwrite Confirmation");
        EXPECT_EQ(prompter.asked.last().text,
                  QStringLiteral("\"%1\" exists.\n\nOverwrite?").arg(TempPath("echo.txt")));
        EXPECT_EQ(Bytes(TempPath("echo.txt")), "keep me");

        prompter.fileNames = {TempPath("echo")};
        prompter.answers = {Prompter::Answer::Yes};
        v.mnuSaveDataAsText->trigger();
        // Lines are split on LF, so each keeps its CR. There must be more than 4 × 800 lines.
        const QList<QByteArray> lines = Bytes(TempPath("echo.txt")).split('\n');
        ASSERT_GT(lines.size(), 4 * 800);
        EXPECT_EQ(lines[0], TempPath("echo.txt").toLatin1() +
                                ", Waveform data file for RQ40A or RT-20 Series Sensors\r");
        EXPECT_EQ(lines[3], "SensorCode = 102\r");
        EXPECT_TRUE(lines.contains("Long Ping, High Gain Waveform data follows:\r"));
    }));
}

// A click on Refresh inside the save's EEPROM read waits for the save: the file is whole.
TEST_F(ViewerWaveformFiles, ARefreshClickedDuringASaveRunsAfterIt) {
    OpenOn(QStringLiteral(R"({"id": 1, "code": 102, "firmware": 72, "target": "40 in"})"));
    ASSERT_TRUE(Viewer([&](frmAcousticSignal& v) {
        ASSERT_TRUE(FirstCapture(v));
        const WaveformTraces captured = v.Traces();
        bool clickedInside = false;
        // On the first command-104 frame, the handler records whether the bus was busy and clicks
        // Refresh there.
        WhenBusSees(104, [&] {
            clickedInside = window->App().Bus().Busy();
            v.cmdRefreshChart_Click();
        });
        prompter.fileNames = {TempPath("echo.plot")};
        v.mnuSaveData->trigger();
        ASSERT_TRUE(clickedInside);
        // No waveform request was sent during the save, and the saved first trace equals the
        // capture taken before it.
        EXPECT_EQ(sim->FramesReceived(100), 0) << "no waveform request inside the save";
        const std::optional<WaveformFile> file = LoadWaveformFile(TempPath("echo.plot"));
        ASSERT_TRUE(file.has_value());
        EXPECT_EQ(file->Traces[0],
                  std::vector<uint8_t>(captured[0].Samples.begin(), captured[0].Samples.end()));
        // The deferred refresh then sends its waveform requests (command 100) and finishes a
        // capture.
        EXPECT_TRUE(WaitUntil([&] { return sim->FramesReceived(100) >= 4; }, 10000))
            << "the refresh came after";
        EXPECT_TRUE(CaptureDone(v));
    }));
}

// "kesta /path/echo.plot": the viewer alone, on the file, and the program ends when it closes.
TEST_F(ViewerWaveformFiles, AFileOnTheCommandLineOpensTheViewerAlone) {
    OpenOn(QStringLiteral(R"({"id": 1, "code": 101, "firmware": 65, "target": "60 in"})"));
    // Filled inside the steps for comparison with what the file shows later.
    WaveformTraces captured{};
    ASSERT_TRUE(Viewer([&](frmAcousticSignal& v) {
        ASSERT_TRUE(FirstCapture(v));
        captured = v.Traces();
        prompter.fileNames = {TempPath("field capture.plot")};
        v.mnuSaveData->trigger();
    }));
    // The window and simulator are dropped, so the second run has no sensor to search for.
    window.reset();
    sim.reset(); // no sensor needed, none searched for

    // The command line holds only the saved file, which puts the program into viewer-run mode.
    frmMain& w = Open({TempPath("field capture.plot")});
    ASSERT_TRUE(w.ViewerRun());
    bool checked = false;
    // The check is queued for the event loop that RunViewerAlone enters. It waits until the viewer
    // shows the recalled file, checks it, then closes it.
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(WaitUntil([&] {
            frmAcousticSignal* v = ShownViewer();
            return v && v->Recalled().has_value();
        }));
        frmAcousticSignal& v = *ShownViewer();
        EXPECT_FALSE(w.isVisible()) << "the main window stays hidden";
        EXPECT_EQ(v.TabCount(), 6);
        for (int t = 0; t < 6; ++t)
            EXPECT_EQ(v.Traces()[t], captured[t]) << t;
        EXPECT_EQ(v.tabTraces->tabText(v.ShownTrace()).toUpper(), "SHORT PINGS COMBINED");
        // Refresh is disabled because no sensor is behind the recalled data.
        EXPECT_FALSE(v.cmdRefreshChart->isEnabled());
        checked = true;
        v.reject();
    });
    // Returns once the viewer is closed. Neither the status timer nor the start-up timer runs
    // afterwards.
    w.RunViewerAlone();
    EXPECT_TRUE(checked);
    EXPECT_FALSE(w.tmrUpdateStatus->isActive());
    EXPECT_FALSE(w.tmrStartUp->isActive());
}
} // namespace
