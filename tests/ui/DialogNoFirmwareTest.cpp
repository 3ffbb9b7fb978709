/*
 * Checks the no-firmware notice: which dialog class appears for a given number of on-line sensors,
 * its title, message, modality and centring, and which main-window hook each button reaches.
 * ShowAndClick schedules an inspector on a 50 ms timer before showing the notice. The inspector
 * fires while the notice's call is still running, which is what lets `seen`, captured by
 * reference, be filled before it is returned. A 5 s watchdog closes any modal widget left up, so a
 * missing notice ends the wait instead of hanging the test.
 */
#include "DialogTestHooks.h"

#include "ui/main/NoFirmwareNotice.h"

#include "DialogInput.h"
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// What the test saw of the notice while it was up.
struct Seen {
    QString className;
    QString title;
    QString message;
    bool modal = false;
    // Zero when the notice is centred on the parent. The test allows 2 pixels either way.
    QPoint offsetFromParentCentre;
};

class DialogNoFirmware : public testing::Test {
protected:
    void SetUp() override {
        // A fixed parent position and size make the centring offset meaningful.
        parent.setGeometry(120, 80, 900, 640);
        parent.show();
        ASSERT_TRUE(DialogInput::Exposed(&parent));
    }

    // Shows the notice and, once it is up, records it and clicks `button` (or runs `act`).
    Seen ShowAndClick(int idTag, int sensorsOnLine, const QString& button,
                      const std::function<void()>& act = {}) {
        Seen seen;
        QTimer::singleShot(50, &parent, [&] {
            QWidget* notice = QApplication::activeModalWidget();
            if (!notice)
                return; // the watchdog below ends the wait; the expectations then fail
            seen.className = QString::fromLatin1(notice->metaObject()->className());
            seen.title = notice->windowTitle();
            seen.modal = notice->isModal();
            if (auto* label = notice->findChild<QLabel*>(QStringLiteral("lblMessage")))
                seen.message = label->text();
            // Frame centres are compared so the window decorations are counted on both sides.
            seen.offsetFromParentCentre =
                notice->frameGeometry().center() - parent.frameGeometry().center();
            if (act)
                act();
            else if (auto* b = notice->findChild<QPushButton*>(button))
                DialogInput::Click(b);
        });
        // Local, so it stops when destroyed as the function returns.
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [] {
            if (QWidget* w = QApplication::activeModalWidget())
                w->close();
        });
        watchdog.start(5000);
        ShowNoFirmwareNotice(&parent, hooks, idTag, sensorsOnLine);
        return seen;
    }

    QWidget parent;
    DialogTestHooks hooks;
};

TEST_F(DialogNoFirmware, NoticeMatchesTheSensorsOnLineAndItsButtonsReachTheMainWindow) {
    struct Case {
        int sensorsOnLine;
        const char* notice;
        const char* button;
        int programCalls;
        int establishCalls;
    };
    // One sensor on line gives the single notice, and two or five give the multi notice. The
    // program hook is only reached from the single notice and the establish hook only from the
    // multi notice.
    const Case cases[] = {
        {1, "frmNoFirmwareSingle", "btnProgramFirmware", 1, 0},
        {1, "frmNoFirmwareSingle", "btnClose", 0, 0},
        {2, "frmNoFirmwareMulti", "cmdEstablishCommunication", 0, 1},
        {5, "frmNoFirmwareMulti", "btnClose", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.notice) + " " + c.button);
        hooks.programCalls = hooks.establishCalls = 0;
        // Primed to true, so a false value afterwards shows it was rewritten when a hook ran.
        hooks.modalWhenCalled = true;
        // ID tag 7 appears in the multi notice's message.
        const Seen seen = ShowAndClick(7, c.sensorsOnLine, QLatin1String(c.button));

        EXPECT_EQ(seen.className, QLatin1String(c.notice));
        EXPECT_EQ(seen.title, QStringLiteral("On-Line Sensor is Missing Firmware"));
        EXPECT_TRUE(seen.modal);
        EXPECT_LE(std::abs(seen.offsetFromParentCentre.x()), 2);
        EXPECT_LE(std::abs(seen.offsetFromParentCentre.y()), 2);
        EXPECT_EQ(seen.message,
                  c.sensorsOnLine == 1
                      ? QStringLiteral("The selected sensor needs firmware.")
                      : QStringLiteral("The selected sensor needs firmware.\nTo program the "
                                       "firmware, remove all sensors\nthat are on-line except ID "
                                       "tag 7.\nThen click \"Establish Communication\" below."));
        EXPECT_EQ(hooks.programCalls, c.programCalls);
        EXPECT_EQ(hooks.establishCalls, c.establishCalls);
        if (c.programCalls + c.establishCalls > 0) {
            EXPECT_FALSE(hooks.modalWhenCalled); // the notice is gone before the work starts
        }
        // After each case no modal widget is left for the next one to find.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

TEST_F(DialogNoFirmware, EstablishingCommunicationClosesAnOpenNotice) {
    for (int sensorsOnLine : {1, 3}) {
        SCOPED_TRACE(sensorsOnLine);
        // Runs CloseNoFirmwareNotices instead of a button, for both the single and the multi
        // notice. Neither hook may run.
        const Seen seen = ShowAndClick(4, sensorsOnLine, {}, [] { CloseNoFirmwareNotices(); });
        EXPECT_FALSE(seen.className.isEmpty());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_EQ(hooks.programCalls + hooks.establishCalls, 0);
    }
}

} // namespace
