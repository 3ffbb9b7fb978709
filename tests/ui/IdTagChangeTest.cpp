/*
 * Tests the Change ID Tag dialog on a simulated bus. A 10 ms poll finds the modal dialog and
 * scripts it from inside its own event loop, so the button's click() returns only after the dialog
 * has closed. The first test checks the offered tags and that the status poll pauses, then checks
 * the stored selection, the re-search and the sensor's new address. The second closes the dialog
 * by Cancel and by Escape and expects no frames under 103 and no queued search. The third checks
 * when the button is enabled.
 */
#include "MainWindowFixture.h"

#include "ui/main/frmChangeIDTag.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {
using IdTagChange = MainWindowFixture;

// Sensors at IDs 1, 2 and 5. StartBus sees the leading '{' and writes this text to a scenario
// file.
const char* kThreeSensors = R"({"sensors": [{"id": 1, "code": 102, "firmware": 72},
                                            {"id": 2, "code": 100, "firmware": 30},
                                            {"id": 5, "code": 106, "firmware": 65}]})";

QStringList Entries(const QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// Runs `act` on the ID tag dialog once the button has opened it, as a user at the keyboard would.
void WhenDialogOpens(frmMain& w, const std::function<void(frmChangeIDTag&)>& act) {
    auto* poll = new QTimer(&w);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
        // Other modal boxes are ignored. Only this dialog stops the poll.
        if (auto* d = qobject_cast<frmChangeIDTag*>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            act(*d);
        }
    });
    poll->start(10);
}

TEST_F(IdTagChange, OffersTheFreeTagsAndTheSensorIsFoundUnderItsNewTag) {
    StartBus(kThreeSensors);
    // The search covers 1 to 32 and shows 5 last, so sensor 5 is selected when the search ends.
    StoreRange(1, 32, 5);
    frmMain& w = Open();
    ASSERT_TRUE(WaitUntil([&] { return SearchDone() && w.CurrentIDTag() == 5; }, 15000));
    ASSERT_TRUE(w.cmdChangeIDTag->isEnabled());
    ASSERT_TRUE(w.tmrUpdateStatus->isActive());

    QString label;
    QStringList offered;
    bool editable = true;
    bool pollStopped = false;
    WhenDialogOpens(w, [&](frmChangeIDTag& d) {
        label = d.lblChangeID1->text();
        offered = Entries(d.cboAvailableIDs);
        editable = d.cboAvailableIDs->isEditable();
        // Read while the dialog is open, to show the status poll is paused during the dialog.
        pollStopped = !w.tmrUpdateStatus->isActive();
        d.cboAvailableIDs->setCurrentIndex(d.cboAvailableIDs->findText("7"));
        d.cmdOk->click();
    });
    w.cmdChangeIDTag->click();

    EXPECT_EQ(label, "Change ID Tag from 5 to");
    // Tags 1 to 32 minus those in use: 1, 2 and 5 are taken, which leaves 3, 4 and then 6 to 32.
    QStringList expected{"3", "4"};
    for (int id = 6; id <= 32; ++id)
        expected << QString::number(id);
    EXPECT_EQ(offered, expected);
    EXPECT_FALSE(editable);
    EXPECT_TRUE(pollStopped);
    // The key is written before the search, so it is in the store already.
    EXPECT_EQ(GetUserSelections().LastDisplayedIDTag, 7);

    // OK queues a new search. The wait ends when that search selects tag 7.
    ASSERT_TRUE(WaitUntil([&] { return SearchDone() && w.CurrentIDTag() == 7; }, 15000))
        << Messages().join('\n').toStdString();
    EXPECT_EQ(Entries(w.cboSensorID), (QStringList{"1", "2", "7"}));
    EXPECT_EQ(w.cboSensorID->currentText(), "7");
    // Code 106 belonged to the sensor at 5, so the same unit now answers at 7.
    EXPECT_EQ(w.SensorRecord().SensorCode, 106);
    EXPECT_EQ(sim->Eeprom(7)[40], 7);
    EXPECT_TRUE(w.tmrUpdateStatus->isActive());
}

TEST_F(IdTagChange, CancelAndEscapeChangeNothingAndTheResumedPollKeepsGoing) {
    StartBus(kThreeSensors);
    StoreRange(1, 8, 2);
    frmMain& w = Open();
    ASSERT_TRUE(WaitUntil([&] { return SearchDone() && w.CurrentIDTag() == 2; }, 15000));
    // A baseline, because the search frames sent while the window opened are already counted.
    const int writesBefore = sim->FramesReceived(103);
    struct Way {
        const char* name;
        std::function<void(frmChangeIDTag&)> close;
    };
    // Both closings run in turn against the same window. `changed` starts true, so a dialog that
    // never opens fails the check.
    for (const Way& way :
         {Way{"cmdCancel", [](frmChangeIDTag& d) { d.cmdCancel->click(); }},
          Way{"Esc", [](frmChangeIDTag& d) { QTest::keyClick(&d, Qt::Key_Escape); }}}) {
        bool changed = true;
        WhenDialogOpens(w, [&](frmChangeIDTag& d) {
            way.close(d);
            changed = d.ChangeMade();
        });
        w.cmdChangeIDTag->click();
        EXPECT_FALSE(changed) << way.name;
        EXPECT_TRUE(w.tmrUpdateStatus->isActive()) << way.name;
        // No search may be queued after a cancelled change.
        EXPECT_FALSE(w.SearchPending()) << way.name;
    }
    EXPECT_EQ(sim->FramesReceived(103), writesBefore);
    EXPECT_EQ(sim->Eeprom(2)[40], 2);
}

TEST_F(IdTagChange, ButtonIsOnlyForASensorWithFirmwareOffTag32) {
    StartBus(R"({"sensors": [{"id": 4, "code": 102, "firmware": 72},
                             {"id": 32, "code": 100, "firmware": 30}]})");
    StoreRange(1, 32, 4);
    frmMain& w = Open();
    ASSERT_TRUE(WaitUntil([&] { return SearchDone() && w.CurrentIDTag() == 4; }, 15000));
    EXPECT_TRUE(w.cmdChangeIDTag->isEnabled());
    // Switching the selection must re-evaluate the button each time: enabled at 4, disabled at 32,
    // and enabled again back at 4.
    w.cboSensorID->setCurrentIndex(w.cboSensorID->findText("32"));
    ASSERT_EQ(w.CurrentIDTag(), 32);
    EXPECT_FALSE(w.cmdChangeIDTag->isEnabled());
    w.cboSensorID->setCurrentIndex(w.cboSensorID->findText("4"));
    EXPECT_TRUE(w.cmdChangeIDTag->isEnabled());
}

} // namespace
