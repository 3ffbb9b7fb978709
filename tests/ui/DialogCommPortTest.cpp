/*
 * Drives the comm port selection dialog with simulated keystrokes and clicks, then reads its
 * labels, a recording prompter and the hooks. Port 201 is registered to a pseudo-terminal's slave
 * path and port 202 to a path that does not exist. Together they give one port that opens and one
 * that fails. The hooks supply the current port and record each open attempt, each armed start-up
 * timer and each status stop, so a test can tell what the dialog asked the main window to do. The
 * recording prompter is installed for each test's lifetime and captures any error message instead
 * of showing it.
 */
#include "DialogTestHooks.h"

#include "base/Prompter.h"
#include "link/PortTable.h"
#include "support/PtyPair.h"
#include "support/TestEnvironment.h"
#include "ui/main/frmCommPortSelection.h"

#include "DialogInput.h"
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Maps to the pty's slave path in the fixture, so opening it succeeds.
constexpr int kGoodPort = 201;
// Maps to a file that does not exist under the test root, so opening it fails.
constexpr int kMissingPort = 202;

class DialogCommPort : public testing::Test {
protected:
    void SetUp() override {
        TestEnvironment::ClearSettings();
        ASSERT_TRUE(pty.IsValid());
        // Set before the dialog is built so it opens showing port 201, as the first test checks.
        hooks.commPort = kGoodPort;
        dialog = std::make_unique<frmCommPortSelection>(hooks);
        dialog->show();
        // Waits until the window is on screen, so the input events sent below reach a shown
        // widget.
        ASSERT_TRUE(DialogInput::Exposed(dialog.get()));
        box = dialog->findChild<QLineEdit*>(QStringLiteral("txtCommPortNumber"));
        ok = dialog->findChild<QPushButton*>(QStringLiteral("cmdOk"));
        ASSERT_TRUE(box && ok);
    }

    // Selecting all first makes the typed digits replace the box's text instead of being appended
    // to it.
    void TypePort(int n) {
        box->setFocus();
        box->selectAll();
        DialogInput::KeyClicks(box, QString::number(n));
    }

    // Members are built in declaration order. The pty must come before `good`, which reads its
    // slave path, and `prompter` must come before `scoped`, which installs it.
    PtyPair pty;
    ScopedPortEnv good{kGoodPort, pty.SlavePath()};
    ScopedPortEnv missing{kMissingPort, TestEnvironment::Root() + QStringLiteral("/no-such-tty")};
    RecordingPrompter prompter;
    ScopedPrompter scoped{prompter};
    DialogTestHooks hooks;
    std::unique_ptr<frmCommPortSelection> dialog;
    QLineEdit* box = nullptr;
    QPushButton* ok = nullptr;
};

TEST_F(DialogCommPort, OpensOnTheCurrentPortAndNamesTheDeviceOfTheTypedNumber) {
    auto* current = dialog->findChild<QLabel*>(QStringLiteral("lblCurrentPort"));
    auto* device = dialog->findChild<QLabel*>(QStringLiteral("lblPortDevice"));
    ASSERT_TRUE(current && device);
    EXPECT_EQ(current->text(), QStringLiteral("Current Port Number is 201"));
    EXPECT_EQ(box->text(), QStringLiteral("201"));
    EXPECT_EQ(box->selectedText(), QStringLiteral("201"));
    EXPECT_TRUE(device->text().contains(pty.SlavePath())) << device->text().toStdString();

    // Typed over the selected "201". The box drops the 'x' and '.', so "2x0.2" leaves "202", and
    // the device label follows the new number.
    DialogInput::KeyClicks(box, QStringLiteral("2x0.2"));
    EXPECT_EQ(box->text(), QStringLiteral("202"));
    EXPECT_TRUE(device->text().contains(QStringLiteral("no-such-tty")))
        << device->text().toStdString();
    EXPECT_TRUE(hooks.opened.isEmpty()); // typing alone opens nothing
}

TEST_F(DialogCommPort, OkOpensTheTypedPortOrReportsItAndStays) {
    struct Case {
        int port;
        bool opens;
    };
    // The good port comes last because accepting hides the dialog, and the failing cases need it
    // still up to be retyped.
    for (const Case& c : {Case{kMissingPort, false}, Case{0, false}, Case{kGoodPort, true}}) {
        SCOPED_TRACE(c.port);
        // The recorders carry over between cases, so each case starts from empty ones.
        hooks.opened.clear();
        hooks.armed.clear();
        hooks.statusStops = 0;
        prompter.asked.clear();
        if (c.port == 0) {
            box->setFocus();
            box->selectAll();
            DialogInput::KeyClick(box, Qt::Key_Backspace,
                                  QStringLiteral("\b")); // an emptied box means port 0
        } else {
            TypePort(c.port);
        }
        DialogInput::Click(ok);

        // OK stops the status once whether or not the open succeeds.
        EXPECT_EQ(hooks.statusStops, 1);
        // An open is attempted for the typed number even when the box is empty and the number is
        // 0.
        EXPECT_EQ(hooks.opened, QList<int>{c.port});
        if (c.opens) {
            EXPECT_TRUE(prompter.asked.isEmpty());
            EXPECT_FALSE(dialog->isVisible());
            EXPECT_EQ(dialog->result(), QDialog::Accepted);
            EXPECT_EQ(hooks.armed,
                      QStringList{QStringLiteral(
                          "Start Up Timer Enabled in frmCommPortSelection.cmdOK_Click")});
        } else {
            ASSERT_EQ(prompter.asked.size(), 1);
            EXPECT_EQ(prompter.asked.front().title, QStringLiteral("Error Opening Port"));
            EXPECT_EQ(prompter.asked.front().text,
                      QStringLiteral("Port %1 cannot be opened.").arg(c.port));
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_TRUE(hooks.armed.isEmpty());
        }
    }
}

} // namespace
