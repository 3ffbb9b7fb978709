/*
 * Drives the factory Block Distance window against a simulated sensor bus and checks both the
 * screen and the frames the sensor received. The fixture's Run opens the window from the main menu
 * and waits until the lock-out field is filled and the bus is idle, then hands the window to a
 * test's steps. SetLockout puts a known lock-out word in the simulator before the window opens.
 * The tests cover when the menu entry is offered, programming and reading back accepted values,
 * refusing values outside 0 to 65535, link failures, and clicks that arrive while the sensor
 * restarts.
 */
#include "DialogLayoutCheck.h"
#include "FactoryFixture.h"

#include "ui/factory/frmBlockDistance.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// EEPROM address of the lock-out word's low byte; its high byte is at the next address.
constexpr int kLockOutLp = 28;
// Bus command numbers as they appear in the frames these tests filter and count.
constexpr int kWriteEeprom = 103;
constexpr int kReadEeprom = 104;
constexpr int kBoot = 119;
// Start-up arguments that put the main window in factory mode; the menu test shows that without
// them the entry is hidden.
const QStringList kFactory = {QStringLiteral("/5206839174")};
// One simulated sensor with ID Tag 1 and firmware, which is enough for the entry to be enabled.
const QString kSensor1 = QStringLiteral(R"({"id": 1, "code": 102, "firmware": 72,
                                             "target": "40 in"})");

class BlockDistance : public FactoryFixture {
public:
    // Tools > Block Distance on the shown sensor; steps run once the window has read the
    // sensor's lock-out.
    bool Run(const std::function<void(frmBlockDistance&)>& steps) {
        return OnModal<frmBlockDistance>([&] { window->mnuBlockDistance->trigger(); },
                                         [&](frmBlockDistance& d) {
                                             // Waiting for both a filled field and an idle bus
                                             // keeps the steps from racing the window's opening
                                             // read. A failed ASSERT here only ends this lambda,
                                             // so its outcome reaches the test through OnModal.
                                             ASSERT_TRUE(WaitUntil([&] {
                                                 return !d.txtLockout->text().isEmpty() &&
                                                        !window->App().Bus().Busy();
                                             }));
                                             steps(d);
                                         });
    }

    void SetLockout(int value) {
        // The low byte is stored first: 900 goes in as 132 at address 28 and 3 at address 29,
        // since 900 = 3 × 256 + 132.
        sim->SetEepromByte(1, kLockOutLp, static_cast<uint8_t>(value & 255));
        sim->SetEepromByte(1, kLockOutLp + 1, static_cast<uint8_t>(value >> 8));
    }
};

TEST_F(BlockDistance, TheEntryIsOfferedInFactoryModeOnlyAndForASensorWithFirmware) {
    // Each row opens a fresh bus, and visible and enabled are what the menu entry should show for
    // that start-up.
    const struct {
        const char* name;
        QString sensors;
        QStringList arguments;
        bool visible;
        bool enabled;
    } cases[] = {
        {"user", kSensor1, {}, false, false},
        {"factory", kSensor1, kFactory, true, true},
        {"factory, no sensor", QString(), kFactory, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        frmMain& w = OpenBus(c.sensors, 1, 1, c.arguments);
        // The entry may only become enabled after the sensor is found, so an enabled row waits for
        // it; a disabled row is checked at once.
        if (c.enabled) {
            ASSERT_TRUE(WaitUntil([&] { return w.mnuBlockDistance->isEnabled(); }));
        }
        EXPECT_EQ(w.mnuBlockDistance->isVisible(), c.visible);
        EXPECT_EQ(w.mnuBlockDistance->isEnabled(), c.enabled);
        EXPECT_EQ(w.mnuBlockDistance->text(), QStringLiteral("&Block Distance..."));
        // The window and simulator are dropped after each row so that the next OpenBus starts from
        // nothing.
        window->close();
        window.reset();
        sim.reset();
    }
}

TEST_F(BlockDistance, ProgramsTheRoundedLockoutAndShowsWhatTheSensorReadsBack) {
    // Text typed and the word the sensor should then hold: surrounding spaces are ignored, 1469.6
    // rounds to 1470, and 0 and 65535 are the two ends of the accepted range.
    const struct {
        const char* typed;
        int stored;
    } cases[] = {{"1470", 1470}, {" 1469.6 ", 1470}, {"0", 0}, {"65535", 65535}};
    frmMain& w = OpenPolled(kSensor1, 1, 1, kFactory);
    // The window should open showing 900, which shows that it read the value from the sensor.
    SetLockout(900);
    QString opened, disruption, feedbackBefore;
    bool pollHeld = false;
    QStringList feedback;
    QList<int> stored;
    ASSERT_TRUE(Run([&](frmBlockDistance& d) {
        opened = d.txtLockout->text();
        disruption = d.lblDisruption->text();
        feedbackBefore = d.lblFeedback->text();
        // The status poll timer must be stopped while the window is open, so it is read from
        // inside the window.
        pollHeld = !w.tmrUpdateStatus->isActive();
        DialogLayout::CheckDialog(d, {{"txtLockout", nullptr},
                                      {"lblDisruption", nullptr},
                                      {"lblFeedback", nullptr},
                                      {"cmdProgramUnit", "&Program Unit"},
                                      {"cmdExit", "E&xit"}});
        for (const auto& c : cases) {
            d.txtLockout->setText(QLatin1String(c.typed));
            d.cmdProgramUnit->click();
            feedback << d.lblFeedback->text();
            // The stored word is read straight after each click, so each value is checked before
            // the next one overwrites it.
            stored << EepromWord(1, kLockOutLp);
        }
        d.cmdExit->click();
    }));
    EXPECT_EQ(opened, QStringLiteral("900"));
    EXPECT_EQ(disruption, QStringLiteral("Programming the sensor with ID Tag 1 will momentarily "
                                         "disrupt its output."));
    EXPECT_TRUE(feedbackBefore.isEmpty());
    EXPECT_TRUE(pollHeld);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].typed);
        EXPECT_EQ(stored.value(static_cast<int>(i)), cases[i].stored);
        EXPECT_EQ(
            feedback.value(static_cast<int>(i)),
            QStringLiteral("Data read back from sensor with ID Tag 1 is %1").arg(cases[i].stored));
    }
    // Each value was written, the sensor restarted, then read back.
    QList<int> order;
    // Keeps only frames to sensor 1 that touch the lock-out: writes of either byte, boots, and
    // reads at the word's low address.
    for (const BusLine& f : Frames())
        if (f.id == 1 &&
            ((f.command == kWriteEeprom && (f.low == kLockOutLp || f.low == kLockOutLp + 1)) ||
             f.command == kBoot || (f.command == kReadEeprom && f.low == kLockOutLp)))
            order << f.command;
    // One programming attempt: two byte writes, a restart, then the read-back.
    const QList<int> one = {kWriteEeprom, kWriteEeprom, kBoot, kReadEeprom};
    // The opening read plus four frames per attempt, 1 + 4 × 4 = 17 for the four cases.
    const int window = 1 + 4 * static_cast<int>(std::size(cases));
    // The main window read it before the window opened and reads it again after it closed;
    // the window's own frames start with its opening read, just before the first write.
    const int firstWrite = static_cast<int>(order.indexOf(kWriteEeprom));
    // There must be a frame before the first write, because that frame is the window's opening
    // read.
    ASSERT_GE(firstWrite, 1);
    // Cuts away the main window's reads on both sides so that only the window's own frames remain.
    order = order.mid(firstWrite - 1, window);
    ASSERT_EQ(order.size(), window);
    EXPECT_EQ(order.first(), kReadEeprom) << "the opening read";
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i)
        EXPECT_EQ(order.mid(1 + 4 * i, 4), one) << "attempt " << i;
    // The poll timer starts again only after the window has closed.
    EXPECT_TRUE(WaitUntil([&] { return w.tmrUpdateStatus->isActive(); })) << "the poll resumes";
}

// With the sensor's storage stuck, the write leaves 900 in place, so the label must show the 900
// read back and not the 1470 typed.
TEST_F(BlockDistance, AReadBackShowsWhatTheSensorKeptNotWhatWasSent) {
    OpenPolled(kSensor1, 1, 1, kFactory);
    SetLockout(900);
    sim->Control(QStringLiteral("fault 1 stuck"));
    QString feedback;
    ASSERT_TRUE(Run([&](frmBlockDistance& d) {
        d.txtLockout->setText(QStringLiteral("1470"));
        d.cmdProgramUnit->click();
        feedback = d.lblFeedback->text();
    }));
    EXPECT_EQ(feedback, QStringLiteral("Data read back from sensor with ID Tag 1 is 900"));
}

TEST_F(BlockDistance, AValueOutsideTheFieldIsRefusedAndNothingIsWritten) {
    OpenPolled(kSensor1, 1, 1, kFactory);
    SetLockout(900);
    // Values above the top (70000, 65536), below zero, non-numbers, empty text, a huge exponent
    // and NaN are each refused.
    const char* typed[] = {"70000", "65536", "-1", "abc", "", "1e12", "nan"};
    QStringList kept;
    ASSERT_TRUE(Run([&](frmBlockDistance& d) {
        // Cleared inside the window so that only the prompts from these clicks are counted.
        prompter.asked.clear();
        sim->ResetCounters();
        for (const char* t : typed) {
            d.txtLockout->setText(QLatin1String(t));
            d.cmdProgramUnit->click();
            kept << d.txtLockout->text();
        }
        QTest::qWait(300); // a job queued by mistake would have run by now
    }));
    // No write or restart went out, and the stored 900 is untouched.
    EXPECT_EQ(sim->FramesReceived(kWriteEeprom), 0);
    EXPECT_EQ(sim->FramesReceived(kBoot), 0);
    EXPECT_EQ(EepromWord(1, kLockOutLp), 900);
    // One prompt per refused entry, in the same order as typed.
    ASSERT_EQ(prompter.asked.size(), static_cast<int>(std::size(typed)));
    for (int i = 0; i < prompter.asked.size(); ++i) {
        SCOPED_TRACE(typed[i]);
        EXPECT_EQ(prompter.asked[i].title, QStringLiteral("Block Distance"));
        EXPECT_TRUE(prompter.asked[i].text.contains(QLatin1String("from 0 to 65535")))
            << prompter.asked[i].text.toStdString();
        EXPECT_TRUE(prompter.asked[i].text.contains(QLatin1String("Nothing was sent")));
        EXPECT_EQ(kept[i], QLatin1String(typed[i])) << "the entry is kept for mending";
    }
}

// A silent sensor makes programming fail: there is one prompt titled Programming Problem, and the
// feedback label stays empty because nothing was read back.
TEST_F(BlockDistance, ALinkErrorShowsProgrammingProblemAndNoReadBack) {
    OpenPolled(kSensor1, 1, 1, kFactory);
    QString feedback;
    ASSERT_TRUE(Run([&](frmBlockDistance& d) {
        prompter.asked.clear();
        sim->Control(QStringLiteral("fault 1 silent"));
        d.txtLockout->setText(QStringLiteral("1470"));
        d.cmdProgramUnit->click();
        feedback = d.lblFeedback->text();
        // The fault is cleared before the steps end so that it lasts for this one click only.
        sim->Control(QStringLiteral("clear 1"));
    }));
    ASSERT_EQ(prompter.asked.size(), 1);
    EXPECT_EQ(prompter.asked[0].title, QStringLiteral("Programming Problem"));
    EXPECT_FALSE(prompter.asked[0].text.isEmpty());
    EXPECT_TRUE(feedback.isEmpty()) << feedback.toStdString();
}

TEST_F(BlockDistance, ClicksInsideTheRestartWaitStartNothingAndExitWaitsForTheReadBack) {
    OpenPolled(kSensor1, 1, 1, kFactory);
    SetLockout(900);
    bool openAfterExit = false;
    QString feedback;
    ASSERT_TRUE(Run([&](frmBlockDistance& d) {
        // The callback runs when the boot command goes out, which falls inside the restart wait of
        // the click below. There the second Program click and the Exit click must start nothing,
        // and the window must stay open.
        WhenBusSees(kBoot, [&] {
            d.cmdProgramUnit->click();
            d.cmdExit->click();
            openAfterExit = d.isVisible();
        });
        d.txtLockout->setText(QStringLiteral("1470"));
        d.cmdProgramUnit->click();
        feedback = d.lblFeedback->text();
        QTest::qWait(300); // a second job queued inside the wait would have run by now
    }));
    // Fired confirms that the callback ran, so the checks inside the wait really happened.
    EXPECT_TRUE(Fired());
    EXPECT_TRUE(openAfterExit);
    EXPECT_EQ(feedback, QStringLiteral("Data read back from sensor with ID Tag 1 is 1470"));
    // Exactly one restart and two byte writes: the click inside the wait queued no second attempt.
    EXPECT_EQ(sim->FramesReceived(kBoot), 1);
    EXPECT_EQ(sim->FramesReceived(kWriteEeprom), 2) << "the two bytes of one value";
    EXPECT_EQ(EepromWord(1, kLockOutLp), 1470);
}

} // namespace
