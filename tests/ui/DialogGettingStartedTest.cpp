/*
 * Walks the getting-started dialog through finding a USB converter. Ready lists the ports present
 * before the converter is plugged in. Continue lists them again after a settling pause, opens the
 * single new port and searches for sensors. Plugging in is done by emplacing a ScopedPortEnv into
 * an optional, and resetting it unplugs. The hooks set how many sensors are on line or found, and
 * record opens and armed timers. The prompter scripts the answers to the dialog's questions.
 * Transient progress text is caught by LabelRecorder sampling a label while the dialog's own
 * pauses keep the event loop turning.
 */
#include "DialogTestHooks.h"

#include "base/Prompter.h"
#include "core/UserSelections.h"
#include "support/PtyPair.h"
#include "support/TestEnvironment.h"
#include "ui/main/frmGettingStarted.h"

#include "DialogInput.h"
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Only the start and the end of the instructions are compared. The numbered steps in between are
// not checked.
const QString kInstructionsStart = QStringLiteral(
    "This describes sensor connections and provides a procedure to determine a USB converter's COM "
    "port number.\n1) Install the USB/RS485 converter's driver");
const QString kInstructionsEnd = QStringLiteral(
    "5) If the USB converter is connected to the computer, UNPLUG it.\n6) Click the \"Ready\" "
    "button "
    "below.\nNote: It is recommended to exit this program before unplugging the USB converter.");

// Keeps every distinct text a label shows while an operation runs.
class LabelRecorder : public QObject {
public:
    // Samples every 10 ms while the event loop runs, so a text shown for less time than that
    // between ticks can be missed.
    explicit LabelRecorder(QLabel* label) : m_label(label) {
        connect(&m_timer, &QTimer::timeout, this, [this] { Take(); });
        m_timer.start(10);
    }
    // Takes one more sample so the text showing at the time of the call is always included.
    QStringList Seen() {
        Take();
        return m_seen;
    }

private:
    void Take() {
        // Only changes are kept. A repeat of the previous sample is skipped, but a text that comes
        // back after a different one is recorded again.
        if (m_seen.isEmpty() || m_seen.back() != m_label->text())
            m_seen.append(m_label->text());
    }
    // Not owned: the label, and so its dialog, must outlive the recorder.
    QLabel* m_label;
    QTimer m_timer;
    QStringList m_seen;
};

class DialogGettingStarted : public testing::Test {
protected:
    // Resets the shared selections so a search range changed by an earlier test cannot carry over.
    void SetUp() override {
        TestEnvironment::ClearSettings();
        Selections() = UserSelections{};
        ASSERT_TRUE(converter.IsValid() && secondConverter.IsValid());
    }

    // Can be called more than once in a test. Assigning a new dialog destroys the previous one, so
    // the control pointers are looked up again.
    void Open() {
        dialog = std::make_unique<frmGettingStarted>(hooks);
        dialog->show();
        ASSERT_TRUE(DialogInput::Exposed(dialog.get()));
        label2 = dialog->findChild<QLabel*>(QStringLiteral("Label2"));
        label3 = dialog->findChild<QLabel*>(QStringLiteral("Label3"));
        ready = dialog->findChild<QPushButton*>(QStringLiteral("btnReady"));
        cont = dialog->findChild<QPushButton*>(QStringLiteral("btnContinue"));
        retry = dialog->findChild<QPushButton*>(QStringLiteral("btnRetrySearch"));
        close = dialog->findChild<QPushButton*>(QStringLiteral("btnClose"));
        ASSERT_TRUE(label2 && label3 && ready && cont && retry && close);
    }

    // Ready (the "before" list), then Continue with `plugIn` run while the port settles, as a
    // user plugging the converter in after clicking Continue: the timer fires inside the
    // discovery's first pause.
    void Discover(const std::function<void()>& plugIn) {
        DialogInput::Click(ready);
        // An ASSERT failing inside this helper only returns from the helper. The calling test
        // carries on, and its own checks then fail.
        ASSERT_TRUE(cont->isVisible());
        // Queued before the click. The click is delivered synchronously, so this runs inside
        // Continue's handler at its first trip through the event loop.
        QTimer::singleShot(0, dialog.get(), plugIn);
        DialogInput::Click(cont);
    }

    NoPortsPluggedIn noPorts;
    PtyPair converter;
    PtyPair secondConverter;
    // Empty means unplugged. Emplacing registers the port and resetting removes it.
    std::optional<ScopedPortEnv> plugged;
    std::optional<ScopedPortEnv> pluggedToo;
    RecordingPrompter prompter;
    ScopedPrompter scoped{prompter};
    DialogTestHooks hooks;
    std::unique_ptr<frmGettingStarted> dialog;
    QLabel* label2 = nullptr;
    QLabel* label3 = nullptr;
    QPushButton* ready = nullptr;
    QPushButton* cont = nullptr;
    QPushButton* retry = nullptr;
    QPushButton* close = nullptr;
};

TEST_F(DialogGettingStarted, OpeningTextDependsOnWhetherASensorIsOnLine) {
    hooks.sensorsOnLine = 0;
    // Continue and Retry stay hidden until Ready has taken the "before" list.
    Open();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Geting Started"));
    EXPECT_TRUE(label2->text().startsWith(kInstructionsStart));
    EXPECT_TRUE(label2->text().endsWith(kInstructionsEnd));
    EXPECT_FALSE(cont->isVisible());
    EXPECT_FALSE(retry->isVisible());

    hooks.sensorsOnLine = 2;
    // Rebuilt after changing the hook, so the opening text is chosen when the dialog is created.
    Open();
    EXPECT_EQ(label2->text(), QStringLiteral("You've already started! There is a sensor on-line "
                                             "communicating with the computer."));
}

TEST_F(DialogGettingStarted, FindsTheConverterPluggedInAndOpensIt) {
    hooks.sensorsFoundBySearch = 1;
    Open();
    LabelRecorder progress(label3);
    // Exactly one new port, 240, appears between the two listings, so it is taken as the
    // converter.
    Discover([&] { plugged.emplace(240, converter.SlavePath()); });

    EXPECT_EQ(hooks.opened, QList<int>{240});
    EXPECT_EQ(hooks.armed, QStringList{QStringLiteral(
                               "Start Up Timer Enabled in frmCommPortSelection.cmdOK_Click")});
    // The searching message is replaced by the result, so only the recorder can see it.
    EXPECT_TRUE(progress.Seen().contains(
        QStringLiteral("Communications Port set to #240\nSearching for sensors, please wait...")));
    EXPECT_EQ(label2->text(),
              QStringLiteral("Success! Comm Port 240 has been opened and there is a sensor on-line "
                             "communicating with the computer.\nComm Port can be manually "
                             "viewed/changed by accessing >Settings >Communication Port... on the "
                             "main screen menu."));
    EXPECT_FALSE(retry->isVisible());
    EXPECT_TRUE(prompter.asked.isEmpty());
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(DialogGettingStarted, NoSensorOffersARetryThatWidensTheRangeAndSearchesAgain) {
    hooks.sensorsFoundBySearch = 0;
    Open();
    // No sensor is found, so the port is opened but Retry is offered instead of success.
    Discover([&] { plugged.emplace(241, converter.SlavePath()); });
    ASSERT_EQ(hooks.opened, QList<int>{241});
    EXPECT_FALSE(ready->isVisible());
    EXPECT_TRUE(retry->isVisible());
    EXPECT_TRUE(label2->text().startsWith(QStringLiteral("Comm Port 241 has been opened, but")));

    // A range narrower than 1 to 32 makes Retry ask whether to widen it first.
    Selections().StartSearchID = 5;
    Selections().StopSearchID = 9;
    hooks.sensorsFoundBySearch = 1;
    // Answers are used in order. This single Yes answers the one question Retry asks.
    prompter.answers = {Prompter::Answer::Yes};
    LabelRecorder texts(label2);
    DialogInput::Click(retry);

    ASSERT_EQ(prompter.asked.size(), 1);
    EXPECT_EQ(prompter.asked.front().title, QStringLiteral("Sensor Search List is Limited"));
    EXPECT_EQ(prompter.asked.front().text,
              QStringLiteral("The search parameters are not set to search for all ID Tags "
                             "allowed.\nWould you like to search for all ID tags?\n(Yes "
                             "recommmended)\n\n(Search parameters may also be manually accessed "
                             "via the main screen's menu items >Settings >Search Options)"));
    EXPECT_EQ(prompter.asked.front().buttons, Prompter::Buttons::YesNo);
    EXPECT_EQ(Selections().StartSearchID, 1);
    EXPECT_EQ(Selections().StopSearchID, 32);
    EXPECT_TRUE(texts.Seen().contains(
        QStringLiteral("Searching for Sensors 1 to 32 on Port 241. Please wait...")));
    // The port is open already: only a new search, no second open.
    EXPECT_EQ(hooks.opened, QList<int>{241});
    // Armed timers accumulate: the first comes from the open during discovery, the second from the
    // retried search.
    EXPECT_EQ(hooks.armed,
              (QStringList{
                  QStringLiteral("Start Up Timer Enabled in frmCommPortSelection.cmdOK_Click"),
                  QStringLiteral("Start Up Timer Enabled in frmGettingStarted.btnContinueClick")}));
    EXPECT_TRUE(label2->text().startsWith(QStringLiteral("Success! Comm Port 241")));
}

TEST_F(DialogGettingStarted, ThreeFailedTriesAskWhetherToStartOver) {
    struct Case {
        // Zero or two new ports both leave the converter undecided, so each case runs out of
        // tries.
        int newPorts; // none, or two at once: neither says which is the converter
        Prompter::Answer answer;
    };
    for (const Case& c : {Case{0, Prompter::Answer::No}, Case{2, Prompter::Answer::Yes}}) {
        SCOPED_TRACE(c.newPorts);
        // Resetting unplugs the ports from the previous case before the dialog is rebuilt.
        plugged.reset();
        pluggedToo.reset();
        hooks.opened.clear();
        prompter.asked.clear();
        prompter.answers = {c.answer};
        Open();
        LabelRecorder progress(label3);
        Discover([&] {
            if (c.newPorts == 2) {
                plugged.emplace(242, converter.SlavePath());
                pluggedToo.emplace(243, secondConverter.SlavePath());
            }
        });

        const QStringList seen = progress.Seen();
        // Only retries 2 and 3 are announced. Try 4 must never appear, because the third failure
        // leads to the question instead.
        for (int tryNumber : {2, 3})
            EXPECT_TRUE(seen.contains(QStringLiteral("Determining Communications Port Failed, Try "
                                                     "# %1 of 3 in progress. Click \"Close\" to "
                                                     "abort.")
                                          .arg(tryNumber)))
                << tryNumber;
        EXPECT_FALSE(
            seen.contains(QStringLiteral("Determining Communications Port Failed, Try # "
                                         "4 of 3 in progress. Click \"Close\" to abort.")));
        ASSERT_EQ(prompter.asked.size(), 1);
        EXPECT_EQ(prompter.asked.front().title, QStringLiteral("Port Determination Problem"));
        EXPECT_EQ(prompter.asked.front().text,
                  QStringLiteral("Communications port could not be determined.\n(Comm Port can be "
                                 "manually entered by accessing >Settings >Communication Port... "
                                 "on the main screen menu.)\nStart over?"));
        EXPECT_EQ(prompter.asked.front().buttons, Prompter::Buttons::YesNo);
        EXPECT_TRUE(hooks.opened.isEmpty());
        EXPECT_TRUE(hooks.armed.isEmpty());
        const bool startOver = c.answer == Prompter::Answer::Yes;
        // No closes the dialog, while Yes returns it to the opening instructions with Ready usable
        // again.
        EXPECT_EQ(dialog->isVisible(), startOver);
        if (startOver) {
            EXPECT_TRUE(label2->text().startsWith(kInstructionsStart));
            EXPECT_TRUE(ready->isVisible() && ready->isEnabled());
            EXPECT_FALSE(cont->isVisible());
        }
    }
}

TEST_F(DialogGettingStarted, UsersGetTheFullPausesUnlessTheStoreShortensThem) {
    // As users have them: the ports get a second to settle before each listing, and the success
    // stays up for a second and a half with the window busy.
    QSettings(QStringLiteral("Kesta"), QStringLiteral("Kesta"))
        .remove(QStringLiteral("GettingStarted"));
    // Removing the group lets the dialog use its full pause lengths.
    hooks.sensorsFoundBySearch = 1;
    Open();
    QElapsedTimer clock;
    clock.start();
    DialogInput::Click(ready);
    // Click is synchronous, so the elapsed time covers Ready's settling pause. Only a lower bound
    // is checked.
    EXPECT_GE(clock.elapsed(), frmGettingStarted::kSettlingMs);
    ASSERT_TRUE(cont->isVisible());
    // Plugged in before Continue is clicked, which still falls between the two listings, so no
    // timer is needed here.
    plugged.emplace(245, converter.SlavePath());
    clock.restart();
    DialogInput::Click(cont);
    ASSERT_TRUE(label2->text().startsWith(QStringLiteral("Success!")))
        << label2->text().toStdString();
    // Continue waits for the settling pause and then holds the success for the success pause, so
    // the two add up.
    EXPECT_GE(clock.elapsed(), frmGettingStarted::kSettlingMs + frmGettingStarted::kSuccessPauseMs);
}

TEST_F(DialogGettingStarted, CloseDuringTheDiscoveryAbandonsIt) {
    Open();
    // Close is clicked during the settling pause, after the port has appeared. The new port must
    // still not be opened, and nothing is asked.
    Discover([&] {
        plugged.emplace(244, converter.SlavePath());
        DialogInput::Click(close);
    });
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(hooks.opened.isEmpty());
    EXPECT_TRUE(hooks.armed.isEmpty());
    EXPECT_TRUE(prompter.asked.isEmpty());
}

} // namespace
