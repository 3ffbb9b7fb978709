/*
 * Checks the start-up option that shows the Change EEPROM window in place of the usual status
 * poll. The window sets one threshold byte on the first sensor found and reports whether the
 * read-back matches. The first test opens a two-sensor bus with the option and, inside the window,
 * confirms that the poll is held. It then drives three attempts: a clean change, a stuck cell and
 * a silent sensor. The second test starts without the option and confirms the window never
 * appears.
 */
#include "DialogLayoutCheck.h"
#include "FactoryFixture.h"

#include "ui/factory/frmChangeEEPROM.h"

#include <QListWidget>
#include <QPushButton>

namespace {

// EEPROM address of the byte the window changes; the window's first line names it Long Ping
// Threshold #4 and gives its target value of 1.
constexpr int kThresh4 = 33;
// Bus command number of a status request, counted to tell whether the poll ran.
constexpr int kStatus = 3;

class ChangeEeprom : public FactoryFixture {
public:
    // Copies the window's message list in order so it can be checked after the window has gone.
    static QStringList Lines(const frmChangeEEPROM& d) {
        QStringList out;
        for (int i = 0; i < d.lstInfo->count(); ++i)
            out << d.lstInfo->item(i)->text();
        return out;
    }
};

TEST_F(ChangeEeprom, TheStartUpOptionShowsTheWindowInsteadOfThePollAndEachAttemptIsCheckedBack) {
    bool shown = false;
    bool pollRan = true;
    int statusFrames = -1;
    QStringList lines;
    ASSERT_TRUE(OnModal<frmChangeEEPROM>(
        [&] {
            // The second sensor is the one shown; the first found is the one changed.
            OpenBus(QStringLiteral(R"({"id": 3, "code": 102, "firmware": 72, "target": "40 in"},
                                      {"id": 5, "code": 102, "firmware": 72, "target": "50 in"})"),
                    5, 5, {QStringLiteral("/CHANGEEEPROM")});
            // Waits up to 20 s until the window has been shown and no modal window remains.
            EXPECT_TRUE(
                WaitUntil([&] { return shown && !QApplication::activeModalWidget(); }, 20000));
        },
        [&](frmChangeEEPROM& d) {
            shown = true;
            ASSERT_EQ(window->CurrentIDTag(), 5);
            DialogLayout::CheckDialog(d,
                                      {{"lstInfo", nullptr}, {"btnChangeEEPROM", "Change EEPROM"}});
            // Counters are reset and 700 ms pass with the window open; in that time neither the
            // poll timer nor any status frame should appear.
            sim->ResetCounters();
            QTest::qWait(700);
            pollRan = window->tmrUpdateStatus->isActive();
            statusFrames = sim->FramesReceived(kStatus);
            // Both sensors get 6 at this address first, so a change to either one would show.
            sim->SetEepromByte(3, kThresh4, 6);
            sim->SetEepromByte(5, kThresh4, 6);

            d.btnChangeEEPROM->click();
            EXPECT_EQ(sim->Eeprom(3)[kThresh4], 1);
            EXPECT_EQ(sim->Eeprom(5)[kThresh4], 6) << "only the first sensor found is changed";

            // A worn cell keeps the old value: only the read-back tells.
            sim->SetEepromByte(3, kThresh4, 6);
            // With every write to address 33 failing, the cell keeps 6 and the read-back reports
            // the change as unverified.
            sim->Control(QStringLiteral("fault 3 stuck 100% 33"));
            d.btnChangeEEPROM->click();
            sim->Control(QStringLiteral("clear 3"));

            // No answer at all is no check either.
            sim->Control(QStringLiteral("fault 3 silent"));
            d.btnChangeEEPROM->click();
            sim->Control(QStringLiteral("clear 3"));
            lines = Lines(d);
        }));
    EXPECT_FALSE(pollRan);
    EXPECT_EQ(statusFrames, 0) << "no poll while the window is open";
    // Five lines: the instruction, one verdict per attempt, and an error line naming sensor 3
    // after the silent attempt.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0],
              QStringLiteral("Click \"Change EEPROM\" to make Long Ping Threshold #4 = 1."));
    EXPECT_EQ(lines[1], QStringLiteral("Change(1) verified."));
    EXPECT_EQ(lines[2], QStringLiteral("CHANGE(2) DID NOT VERIFY."));
    EXPECT_EQ(lines[3], QStringLiteral("CHANGE(3) DID NOT VERIFY."));
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("Sensor with ID Tag 3: ")))
        << lines[4].toStdString();
    EXPECT_TRUE(WaitUntil([&] { return window->tmrUpdateStatus->isActive(); }))
        << "the poll starts once the window is closed";
}

TEST_F(ChangeEeprom, WithoutTheOptionTheWindowNeverShows) {
    bool shown = false;
    OnModal<frmChangeEEPROM>(
        [&] {
            OpenPolled(QStringLiteral(R"({"id": 1, "code": 102, "firmware": 72})"), 1, 1,
                       {QStringLiteral("/5206839174")});
            QTest::qWait(300);
        },
        [&](frmChangeEEPROM&) { shown = true; });
    EXPECT_FALSE(shown);
}

} // namespace
