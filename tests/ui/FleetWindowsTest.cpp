// Tools > Bus Backup, Compare with Backup and Restore from Backup on the simulated demo bus,
// reached through the menu, with clicks and timers fired inside their waits.
#include "MainWindowFixture.h"

#include "fleet/BackupFolder.h"
#include "ui/main/FleetCommands.h"
#include "ui/main/frmBackupCompare.h"
#include "ui/main/frmBusBackup.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QTableWidget>

namespace {
// Offset into a simulated sensor's EEPROM image. The compare test changes the byte at this offset
// on unit 2 and expects the comparison to name it Hysteresis and the restore to put it back.
constexpr int kHysteresis = 90;

// Adds four helpers on top of the main-window fixture: a demo-bus start, a poll that scripts
// whichever modal window opens, a lookup for Tools menu entries, and a backup run through the
// menu. `backups` is a fresh temporary folder for each test.
class FleetWindows : public MainWindowFixture {
protected:
    // The search covers IDs 1 to 5 and shows ID 1 last. It waits up to 15 s for the search to
    // finish and the status poll to run again, so each test starts from an idle window.
    // EXPECT_TRUE only records a timeout, so the window is returned either way.
    frmMain& OpenOnDemoBus() {
        StartBus(QStringLiteral("demo"));
        StoreRange(1, 5, 1);
        frmMain& w = Open();
        EXPECT_TRUE(
            WaitUntil([&] { return SearchDone() && w.tmrUpdateStatus->isActive(); }, 15000));
        return w;
    }

    // Runs `act` on a window of type T once the menu entry has opened it.
    template <class T> void WhenOpen(frmMain& w, std::function<void(T&)> act) {
        // The timer is parented to the window, so it is deleted with the window if no matching
        // dialog ever appears. It ticks every 10 ms from inside the modal dialog's own event loop.
        // `act` is captured by value because WhenOpen returns long before the dialog opens.
        auto* poll = new QTimer(&w);
        QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
            // Only a modal window of type T ends the poll. Any other message box leaves it
            // ticking.
            if (auto* d = qobject_cast<T*>(QApplication::activeModalWidget())) {
                // The timer is stopped before `act` runs, because `act` spins nested waits that
                // would otherwise fire this slot again. deleteLater is used because the timer is
                // still inside its own timeout slot.
                poll->stop();
                poll->deleteLater();
                act(*d);
            }
        });
        poll->start(10);
    }

    // The Tools menu's entry, as a user picks it.
    static QAction* Entry(frmMain& w, const char* name) {
        // findChild searches recursively by object name. EXPECT_NE only records a missing entry,
        // so a caller that triggers the result still dereferences null.
        QAction* a = w.findChild<QMenu*>("mnutopTools")->findChild<QAction*>(name);
        EXPECT_NE(a, nullptr) << name;
        return a;
    }

    // Hidden entries are listed too, so a dot-named folder left by a failed run also breaks the
    // "exactly one folder" checks.
    QStringList Folders() const {
        return QDir(backups.path())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    // A backup made through Tools > Bus Backup; `inside` runs in the backup's wait.
    QString BackUp(frmMain& w, const std::function<void(frmBusBackup&)>& inside = {}) {
        QString result;
        // The lambda holds `result` by reference. That reference stays usable because BackUp does
        // not return until no modal window remains.
        WhenOpen<frmBusBackup>(w, [&](frmBusBackup& d) {
            d.txtFolder->setText(backups.path());
            // The frame counters are cleared so that WhenBusSees reacts only to frames sent by
            // this backup.
            sim->ResetCounters();
            if (inside)
                WhenBusSees(104, [&d, inside] { inside(d); });
            d.cmdStart->click();
            // A 30 s nested wait inside the dialog's loop. The result label is read whether or not
            // the run finished.
            WaitUntil([&] { return !d.Running(); }, 30000);
            result = d.lblResult->text();
            if (shots)
                d.grab().save(QStringLiteral("/tmp/kesta-bus-backup.png"));
            // Cancel closes the dialog, which ends its modal loop.
            d.cmdCancel->click();
        });
        Entry(w, "mnuBusBackup")->trigger();
        // Holds until no modal window is left, whether or not trigger() returned before the dialog
        // closed.
        WaitUntil([] { return !QApplication::activeModalWidget(); });
        return result;
    }

    QTemporaryDir backups;
    bool shots = qEnvironmentVariableIsSet("KESTA_FLEET_SHOTS");
};

// Fires a second Start, both timers and a search request from inside the running backup's wait.
// The backup must still be the current job, and exactly one usable folder may result. The
// requested search must run afterwards.
TEST_F(FleetWindows, BusBackupFromTheToolsMenuRunsOnceWhateverArrivesInsideItsWait) {
    frmMain& w = OpenOnDemoBus();
    bool insideJob = false;
    const QString result = BackUp(w, [&](frmBusBackup& d) {
        insideJob = w.App().Bus().CurrentJob() == QLatin1String("bus backup");
        // A second click, the poll's timer, the start-up timer and the search entry.
        d.cmdStart->click();
        // A zero-interval start makes each timer fire at the next event processing, which happens
        // inside the backup's own wait.
        w.tmrUpdateStatus->start(0);
        w.tmrStartUp->start(0);
        w.mnuSearchForSensors->trigger();
    });
    // Shows the inside action really ran, so the checks below are not passing without it.
    EXPECT_TRUE(Fired());
    EXPECT_TRUE(insideJob);
    EXPECT_TRUE(result.startsWith("3 sensors backed up and checked")) << result.toStdString();
    // One folder means neither the second click nor the other triggers made another backup.
    ASSERT_EQ(Folders().size(), 1) << Folders().join(',').toStdString();
    EXPECT_TRUE(LoadBackupFolder(backups.filePath(Folders().first())).Usable());
    // The search asked for inside the backup ran after it, and the window carries on.
    EXPECT_TRUE(WaitUntil([&] { return SearchDone() && w.tmrUpdateStatus->isActive(); }, 15000));
}

// The simulator is told to fault once backup frames are flowing. The result must start "No backup
// was made", and no folder may remain, partial or complete.
TEST_F(FleetWindows, ABusFailureInsideTheBackupLeavesNoFolderAndSaysSo) {
    frmMain& w = OpenOnDemoBus();
    const QString result = BackUp(w, [&](frmBusBackup&) { sim->Control("fault 3 silent"); });
    EXPECT_TRUE(result.startsWith("No backup was made")) << result.toStdString();
    EXPECT_TRUE(Folders().isEmpty()) << Folders().join(',').toStdString();
}

TEST_F(FleetWindows, CompareNamesTheChangeRestorePutsItBackAndTheTableIsSavedAsCsv) {
    frmMain& w = OpenOnDemoBus();
    ASSERT_TRUE(BackUp(w).startsWith("3 sensors"));
    const QString folder = backups.filePath(Folders().first());
    // The cast wraps above 255, so 252 + 6 is stored as 2. Either way the byte differs from the
    // backup.
    const int was = sim->Eeprom(2)[kHysteresis];
    sim->SetEepromByte(2, kHysteresis, static_cast<uint8_t>(was + 6));
    // Unit 3 was replaced: another serial number; the user says no to writing it.
    sim->SetEepromByte(3, 1, 1);
    sim->SetEepromByte(3, kHysteresis, 40);
    // A single No, which answers the serial-number question the restore asks for unit 3.
    prompter.answers = {Prompter::Answer::No};
    const QString csv = backups.filePath("comparison.csv");
    // Supplies the file name the CSV save asks for, so no real file dialog is shown.
    prompter.fileNames = {csv};

    QStringList differences, results, after;
    // Starts true and is overwritten only inside the hook. Fired() separately proves that the hook
    // ran.
    bool restoreRanOnce = true;
    WhenOpen<frmBackupCompare>(w, [&](frmBackupCompare& d) {
        d.txtFolder->setText(folder);
        d.cmdCompare->click();
        WaitUntil([&] { return !d.Running(); }, 30000);
        // A non-empty column 4 marks a difference. Column 1 is the Bus ID, so entries look like
        // "2:Hysteresis".
        for (int r = 0; r < d.tblComparison->rowCount(); ++r)
            if (d.tblComparison->item(r, 4) && !d.tblComparison->item(r, 4)->text().isEmpty())
                differences << d.tblComparison->item(r, 1)->text() + ":" +
                                   d.tblComparison->item(r, 4)->text();
        d.cmdSaveCsv->click();
        // Counting restarts so that the hook fires on the restore's first frame under 103, not on
        // any frame sent by the compare.
        sim->ResetCounters();
        // Clicks Restore and Compare and fires the poll timer while the restore is waiting. The
        // current job must stay the restore, and the later count of one frame under 103 shows that
        // none of this ran a second restore.
        WhenBusSees(103, [&] {
            d.cmdRestore->click();
            d.cmdCompare->click();
            w.tmrUpdateStatus->start(0);
            restoreRanOnce = w.App().Bus().CurrentJob() == QLatin1String("restore from backup");
        });
        d.cmdRestore->click();
        WaitUntil([&] { return !d.Running(); }, 30000);
        for (int i = 0; i < d.lstResults->count(); ++i)
            results << d.lstResults->item(i)->text();
        // The report after the restore must show unit 2 as "same". value() returns an empty string
        // for a short list, so a missing entry fails the check instead of crashing.
        for (const SensorComparison& c : d.Report().sensors)
            after << KindText(c.kind);
        if (shots)
            d.grab().save(QStringLiteral("/tmp/kesta-backup-compare.png"));
        d.cmdClose->click();
    });
    // The compare window is reached through the Restore entry. The 60 s cap covers the compare,
    // the restore and the prompt.
    Entry(w, "mnuRestoreBackup")->trigger();
    ASSERT_TRUE(WaitUntil([] { return !QApplication::activeModalWidget(); }, 60000));

    EXPECT_TRUE(differences.contains("2:Hysteresis")) << differences.join(',').toStdString();
    EXPECT_TRUE(differences.contains("3:SerNum")) << differences.join(',').toStdString();
    EXPECT_TRUE(Fired());
    EXPECT_TRUE(restoreRanOnce);
    // filter matches substrings. Exactly one line must say unit 2 was restored, and exactly one
    // must say unit 3 was not.
    EXPECT_TRUE(results.filter("ID 2 (serial 24002): restored").size() == 1)
        << results.join('\n').toStdString();
    EXPECT_TRUE(results.filter("ID 3").filter("not restored").size() == 1)
        << results.join('\n').toStdString();
    EXPECT_TRUE(prompter.WasAsked("serial number differs"));
    EXPECT_EQ(sim->FramesReceived(103), 1) << "one byte, once: the second click did nothing";
    // Unit 2 is back at its backed-up value. Unit 3 keeps 40 because the user declined.
    EXPECT_EQ(sim->Eeprom(2)[kHysteresis], was);
    EXPECT_EQ(sim->Eeprom(3)[kHysteresis], 40);
    EXPECT_EQ(after.value(1), "same");
    QFile saved(csv);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray text = saved.readAll();
    EXPECT_TRUE(text.startsWith("Backup ID,Bus ID,Serial")) << text.toStdString();
    EXPECT_TRUE(text.contains(",Hysteresis,")) << text.toStdString();
}

// One byte is appended to a file inside the backup after it was made, so that file no longer
// matches its recorded SHA-256. The compare must name the file and disable Restore, and no frame
// under 103 may reach the bus.
TEST_F(FleetWindows, ATamperedBackupIsNamedInTheWindowAndNothingIsWritten) {
    frmMain& w = OpenOnDemoBus();
    ASSERT_TRUE(BackUp(w).startsWith("3 sensors"));
    const QString folder = backups.filePath(Folders().first());
    QFile dump(folder + "/id01-sn24001-dump.txt");
    ASSERT_TRUE(dump.open(QIODevice::Append));
    dump.write("x");
    dump.close();
    QStringList results;
    WhenOpen<frmBackupCompare>(w, [&](frmBackupCompare& d) {
        d.txtFolder->setText(folder);
        d.cmdCompare->click();
        WaitUntil([&] { return !d.Running(); }, 30000);
        for (int i = 0; i < d.lstResults->count(); ++i)
            results << d.lstResults->item(i)->text();
        EXPECT_FALSE(d.cmdRestore->isEnabled());
        d.cmdClose->click();
    });
    // Cleared before the entry is triggered, so any frame under 103 sent during the compare is
    // counted.
    sim->ResetCounters();
    Entry(w, "mnuCompareBackup")->trigger();
    ASSERT_TRUE(WaitUntil([] { return !QApplication::activeModalWidget(); }, 30000));
    EXPECT_TRUE(results.join('\n').contains("id01-sn24001-dump.txt: SHA-256 does not match"))
        << results.join('\n').toStdString();
    EXPECT_EQ(sim->FramesReceived(103), 0);
}
} // namespace
