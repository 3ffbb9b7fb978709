// Firmware programming through the firmware tool, on a simulated bus: the unit count, a run to
// success with a new search, the tool's failure, death and silence, and what arrives meanwhile.
#include "MainWindowFixture.h"

#include "ui/main/NoFirmwareNotice.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QSettings>

namespace {
class FirmwareProgramming : public MainWindowFixture {
public:
    void SetUp() override {
        MainWindowFixture::SetUp();
        Store().setValue(QStringLiteral("Bootloader/Program"),
                         QStringLiteral(KESTA_BIN_DIR "/Bootloader"));
        SetToolEnvironment({{"KESTA_BOOTLOADER_PACE_MS", "15"}});
    }
    void TearDown() override {
        ClearToolEnvironment();
        MainWindowFixture::TearDown();
    }

    static QSettings Store() { return QSettings(QStringLiteral("Kesta"), QStringLiteral("Kesta")); }

    // The tool inherits this process's environment: how tests steer its pace and faults. The
    // buses here hold their one unit at ID tag 1, so the tool looks no further (the tool's own
    // tests cover the search over every ID tag).
    static void SetToolEnvironment(std::map<QByteArray, QByteArray> values) {
        ClearToolEnvironment();
        values.try_emplace("KESTA_BOOTLOADER_LAST_ID", "1");
        for (const auto& [name, value] : values)
            qputenv(name.constData(), value);
    }
    static void ClearToolEnvironment() {
        for (const char* name : {"KESTA_BOOTLOADER_PACE_MS", "KESTA_BOOTLOADER_FAIL_AT",
                                 "KESTA_BOOTLOADER_DIE_AT", "KESTA_BOOTLOADER_START_DELAY_MS",
                                 "KESTA_BOOTLOADER_FIRMWARE", "KESTA_BOOTLOADER_LAST_ID"})
            qunsetenv(name);
    }

    frmMain& OpenOn(const QString& scenario, int lastID = 1) {
        StartBus(scenario);
        StoreRange(1, lastID, 1);
        frmMain& w = Open();
        w.show();
        EXPECT_TRUE(WaitUntil([&] { return SearchDone(); }));
        return w;
    }

    QProgressBar* Progress() const {
        return window->findChild<QProgressBar*>(QStringLiteral("pbFirmware"));
    }

    // Runs the programming and watches it: the highest progress shown and whether the window
    // was disabled meanwhile.
    struct Watched {
        int highest = -1;
        bool disabled = false;
    };
    Watched Program(const std::function<void()>& start, const std::function<bool()>& done,
                    int ms = 30000) {
        Watched seen;
        QTimer watch;
        watch.setInterval(10);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!window)
                return;
            if (Progress()->isVisible())
                seen.highest = std::max(seen.highest, Progress()->value());
            seen.disabled = seen.disabled || !window->isEnabled();
        });
        watch.start();
        start();
        EXPECT_TRUE(WaitUntil(done, ms));
        return seen;
    }
};

TEST_F(FirmwareProgramming, OnlyOneUnitOnLineIsProgrammed) {
    const struct {
        const char* scenario;
        int lastID;
        const char* firstLine;
    } cases[] = {
        {R"({"sensors": [{"id": 1, "code": 102, "firmware": 72}, {"id": 2, "code": 102, "firmware": 72}]})",
         2, "There were 2 sensors detected on line."},
        {R"({"sensors": []})", 1, "There were no sensors detected on line."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scenario);
        frmMain& w = OpenOn(QString::fromLatin1(c.scenario), c.lastID);
        prompter.asked.clear();
        w.ProgramFirmware();
        ASSERT_EQ(prompter.asked.size(), 1);
        EXPECT_EQ(prompter.asked[0].title,
                  "Incorrect number of sensors on-line for firmware programming");
        EXPECT_TRUE(prompter.asked[0].text.startsWith(QLatin1String(c.firstLine)));
        EXPECT_TRUE(
            Messages().contains("There must be exactly one unit on line to program firmware."));
        EXPECT_EQ(Selections().BootloaderCode, "0") << "the tool was not started";
        EXPECT_TRUE(w.isEnabled());
        window.reset();
        sim.reset();
    }
}

// A unit without firmware, programmed from its notice, comes back as a sensor and is shown.
TEST_F(FirmwareProgramming, AUnitWithoutFirmwareIsProgrammedFromItsNoticeAndShown) {
    StartBus(QStringLiteral("bootloader"));
    StoreRange(1, 1, 1);
    // The notice comes up inside the search's own wait: it is answered from there.
    QString noticeClass;
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget* notice = QApplication::activeModalWidget();
        if (!notice || !noticeClass.isEmpty())
            return;
        noticeClass = QString::fromLatin1(notice->metaObject()->className());
        if (auto* button = notice->findChild<QPushButton*>(QStringLiteral("btnProgramFirmware")))
            button->click();
    });
    answer.start();
    frmMain* opened = nullptr;
    const Watched seen = Program(
        [&] {
            opened = &Open();
            opened->show();
        },
        [&] {
            return Messages().contains("Sensor was successfully programmed.") && SearchDone() &&
                   opened->ShownSensor() && !opened->ShownSensor()->BootloaderOnly();
        });
    frmMain& w = *opened;
    EXPECT_EQ(noticeClass, "frmNoFirmwareSingle");
    EXPECT_TRUE(seen.disabled) << "no input while the tool works";
    EXPECT_GT(seen.highest, 0) << "the tool's progress was shown";
    EXPECT_TRUE(w.isEnabled());
    EXPECT_FALSE(Progress()->isVisible());
    EXPECT_EQ(w.ShownSensor()->FWVersion(), 72);
    EXPECT_TRUE(WaitUntil([&] { return w.tmrUpdateStatus->isActive(); }));
}

// What the tool ends with decides what the window says; it is usable again in every case.
TEST_F(FirmwareProgramming, AFailureADeadToolAndASilentToolLeaveTheWindowUsable) {
    const struct {
        std::map<QByteArray, QByteArray> environment;
        int timeLimitSeconds;
        const char* box; // empty: no box
    } cases[] = {
        {{{"KESTA_BOOTLOADER_FAIL_AT", "40"}}, 0, ""},
        {{{"KESTA_BOOTLOADER_DIE_AT", "40"}}, 0, "The firmware tool ended without saying"},
        // Not killed: it starts (and ends) by itself a few seconds later.
        {{{"KESTA_BOOTLOADER_START_DELAY_MS", "5000"}}, 1, "The firmware tool gave no result"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        SetToolEnvironment(c.environment);
        if (c.timeLimitSeconds > 0)
            Store().setValue(QStringLiteral("Bootloader/TimeLimitSeconds"), c.timeLimitSeconds);
        frmMain& w =
            OpenOn(QStringLiteral(R"({"sensors": [{"id": 1, "code": 102, "firmware": 72}]})"));
        prompter.asked.clear();
        Program([&] { w.ProgramFirmware(); },
                [&] { return Messages().contains("SENSOR FIRMWARE NOT PROGRAMMED."); });
        EXPECT_TRUE(w.isEnabled());
        EXPECT_FALSE(Progress()->isVisible());
        EXPECT_FALSE(Messages().contains("Sensor was successfully programmed."));
        if (*c.box) {
            ASSERT_FALSE(prompter.asked.isEmpty());
            EXPECT_TRUE(prompter.asked.last().text.startsWith(QLatin1String(c.box)))
                << prompter.asked.last().text.toStdString();
            EXPECT_TRUE(prompter.asked.last().text.contains("Cycle the sensor power"));
        } else {
            EXPECT_TRUE(prompter.asked.isEmpty());
        }
        Store().remove(QStringLiteral("Bootloader/TimeLimitSeconds"));
        window.reset();
        sim.reset();
    }
}

// A slow but healthy transfer that keeps reporting progress is followed past the time limit,
// which counts from the last new value the tool reported.
TEST_F(FirmwareProgramming, AToolStillReportingProgressIsFollowedPastTheLimit) {
    // About eight seconds of transfer, reported every 80 ms: twice the limit, while the reported
    // value never stays the same for long (the tool's own start gets the limit too).
    SetToolEnvironment({{"KESTA_BOOTLOADER_PACE_MS", "80"}});
    Store().setValue(QStringLiteral("Bootloader/TimeLimitSeconds"), 4);
    frmMain& w = OpenOn(QStringLiteral(R"({"sensors": [{"id": 1, "code": 102, "firmware": 72}]})"));
    prompter.asked.clear();
    Program([&] { w.ProgramFirmware(); },
            [&] {
                return Messages().contains("Sensor was successfully programmed.") ||
                       Messages().contains("SENSOR FIRMWARE NOT PROGRAMMED.");
            });
    EXPECT_TRUE(Messages().contains("Sensor was successfully programmed."))
        << Messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(prompter.asked.isEmpty())
        << (prompter.asked.isEmpty() ? std::string() : prompter.asked.last().text.toStdString());
    Store().remove(QStringLiteral("Bootloader/TimeLimitSeconds"));
}

// A store that cannot be written would keep last run's result for the first poll to read.
TEST_F(FirmwareProgramming, AStoreThatCannotBeWrittenStopsBeforeTheToolStarts) {
    frmMain& w = OpenOn(QStringLiteral(R"({"sensors": [{"id": 1, "code": 102, "firmware": 72}]})"));
    ASSERT_TRUE(WaitUntil([&] { return !w.App().Bus().Busy(); }));
    const QString path = Store().fileName();
    // A folder where the store's file belongs: nothing can be written there, not even by root.
    QFile::remove(path);
    ASSERT_TRUE(QDir().mkpath(path));
    prompter.asked.clear();
    sim->ResetCounters();
    w.ProgramFirmware();
    ASSERT_TRUE(WaitUntil([&] { return !prompter.asked.isEmpty(); }));
    EXPECT_EQ(prompter.asked[0].title, "Problem Programming Firmware");
    EXPECT_TRUE(prompter.asked[0].text.startsWith("The settings store"))
        << prompter.asked[0].text.toStdString();
    EXPECT_TRUE(prompter.asked[0].text.contains("was not started"));
    EXPECT_FALSE(Messages().contains("Sensor was successfully programmed."));
    EXPECT_TRUE(w.isEnabled());
    EXPECT_FALSE(Progress()->isVisible());
    QDir(path).removeRecursively();
}

// A sensor with firmware is reflashed; a poll tick and a menu click inside the wait start
// nothing on the bus the tool holds, and error bits the new search finds are cleared.
TEST_F(FirmwareProgramming, ASensorIsReflashedAndNothingElseReachesTheBusMeanwhile) {
    SetToolEnvironment({{"KESTA_BOOTLOADER_PACE_MS", "15"}, {"KESTA_BOOTLOADER_FIRMWARE", "75"}});
    frmMain& w = OpenOn(QStringLiteral(R"({"sensors": [{"id": 1, "code": 102, "firmware": 72}]})"));
    ASSERT_NE(w.ShownSensor(), nullptr);
    // An error bit the sensor comes back with is cleared once the new search has found it.
    sim->SetEepromByte(1, 104, 4);
    bool firedInside = false;
    QTimer inside;
    inside.setInterval(30);
    QObject::connect(&inside, &QTimer::timeout, [&] {
        if (!Progress()->isVisible() || firedInside)
            return;
        firedInside = true;
        w.tmrUpdateStatus->start(0);
        w.tmrStartUp->start(0);
        w.mnuSearchForSensors->trigger();
    });
    inside.start();
    Program([&] { w.ProgramFirmware(); },
            [&] {
                return Messages().contains("Sensor was successfully programmed.") && SearchDone() &&
                       w.ShownSensor() && w.ShownSensor()->FWVersion() == 75;
            });
    EXPECT_TRUE(firedInside);
    EXPECT_TRUE(WaitUntil([&] { return sim->Eeprom(1)[104] == 0 && SearchDone(); }));
    for (const QString& m : Messages())
        EXPECT_FALSE(m.startsWith("Lost communication")) << m.toStdString();
}
} // namespace
