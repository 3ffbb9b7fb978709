#pragma once

// A bus converter pulled out (the simulator's "link unplug") before the window noticed, and the
// commands of every window fired on it as a user fires them: each must fail, say so, and leave
// the program running with the bus free for the next job once the converter is back.

#include "EditFixture.h"

#include "core/BusGuard.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <ostream>
#include <vector>

// One command as a user reaches it: the names of the menu entries and buttons clicked in turn
// (each one after the window the previous one opened takes clicks), the last one fired with the
// converter gone.
struct UnpluggedCase {
    std::vector<const char*> path;
    // A box typed into before the last click, so the command gets past its entry checks to the
    // bus: {"txtWriteEEAdr", "200"}. "%image" stands for an EEPROM image file's path, "%file" for
    // a new file's.
    std::vector<std::pair<const char*, const char*>> typed = {};
    // A warning window in between that the user answers by this button ("Proceed").
    const char* through = nullptr;
    // The file chooser the last click opens is answered with a new file's name (else cancelled).
    bool choosesFile = false;
};

inline void PrintTo(const UnpluggedCase& c, std::ostream* os) {
    for (const char* name : c.path)
        *os << '/' << name;
}

// The test name: the names clicked, joined.
inline std::string UnpluggedCaseName(const UnpluggedCase& c) {
    std::string out;
    for (const char* name : c.path)
        out += (out.empty() ? "" : "_") + std::string(name);
    return out;
}

class UnpluggedFixture : public EditFixture {
public:
    // A main window on one sensor behind the converter's link, its search done and the sensor
    // shown; the watch that would notice a pulled converter is stopped (the unplug must reach the
    // commands, not the watch). arguments: the command line; setUp: the window's extra commands
    // (factory, CE test), made before it shows.
    frmMain& OpenWatched(const QStringList& arguments = {},
                         const std::function<void(frmMain&)>& setUp = {}) {
        viaLink = true;
        // The sensors' spacing: at 1 ms a command that wants no answer can be out before the
        // pulled converter's hang-up reaches the port, and nothing would be left to report.
        TestEnvironment::SetFrameSpacingMs(SensorCommunication::kFrameSpacingMs);
        StartBus(kScenario);
        StoreRange(1, 1);
        frmMain& w = Open(arguments);
        if (setUp)
            setUp(w);
        w.show();
        w.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
        EXPECT_TRUE(WaitUntil(
            [&] { return SearchDone() && w.ShownSensor() && w.tmrUpdateStatus->isActive(); }));
        auto* watch = w.findChild<QTimer*>(QStringLiteral("tmrConverterWatch"));
        EXPECT_TRUE(watch);
        if (watch)
            watch->stop();
        return w;
    }

    void Unplug() {
        window->HoldStatusPoll(true);
        ASSERT_TRUE(sim->Control(QStringLiteral("link unplug")).startsWith(QStringLiteral("ok")));
    }

    bool Idle(int ms = 20000) {
        return WaitUntil(
            [&] {
                return !window->App().Bus().Busy() && window->App().Bus().Waiting().isEmpty() &&
                       !window->tmrStartUp->isActive();
            },
            ms);
    }

    // Everything the user can read: the message list, the boxes shown, and the labels and lists
    // of the windows open.
    QStringList Seen() const {
        QStringList out = Messages();
        for (const auto& q : prompter.asked)
            out << q.title + QStringLiteral(": ") + q.text;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top == window.get() || !top->isVisible())
                continue;
            for (QLabel* l : top->findChildren<QLabel*>())
                out << l->text();
            for (QListWidget* list : top->findChildren<QListWidget*>())
                for (int i = 0; i < list->count(); ++i)
                    out << list->item(i)->text();
        }
        return out;
    }

    // What `after` shows that `before` did not (a line shown again counts again).
    static QStringList NewlySeen(const QStringList& before, QStringList after) {
        for (const QString& s : before)
            after.removeOne(s);
        after.removeAll(QString());
        return after;
    }

    static bool SaysFailure(const QStringList& said) {
        static const QRegularExpression failure(
            QStringLiteral("cannot|lost|no response|not |fail|error|exception|time.?out|"
                           "unable|no sensor|did not|could not|is gone|plug the usb converter"),
            QRegularExpression::CaseInsensitiveOption);
        return std::any_of(said.begin(), said.end(),
                           [&](const QString& s) { return s.contains(failure); });
    }

    // The user learns that the command failed, and nothing claims it worked.
    static void ExpectFailureSaid(const QStringList& said) {
        // "could not be saved" and "File not saved" are failures said, not claims.
        static const QRegularExpression success(
            QStringLiteral("(?<!not )(?<!not be )\\b(complete|saved|passed|success)"),
            QRegularExpression::CaseInsensitiveOption);
        const std::string shown = said.join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(SaysFailure(said)) << "the user is told the command failed; shown: " << shown;
        EXPECT_FALSE(std::any_of(said.begin(), said.end(),
                                 [&](const QString& s) { return s.contains(success); }))
            << "nothing claims success: " << shown;
    }

    // The converter back in: the bus takes the next job, and the user's way back (Establish
    // Communication) finds the sensor again through it.
    void ExpectBusBackAfterPlug() {
        ASSERT_TRUE(sim->Control(QStringLiteral("link plug")).startsWith(QStringLiteral("ok")));
        ASSERT_TRUE(Idle()) << "the bus is given back";
        bool ran = false;
        window->RunBusJob(window.get(), QStringLiteral("next"), [&] { ran = true; });
        EXPECT_TRUE(ran);
        ASSERT_TRUE(window->cmdEstablishComm->isEnabled());
        window->cmdEstablishComm->click();
        EXPECT_TRUE(WaitUntil([&] {
            return SearchDone() && window->ShownSensor() && window->CurrentIDTag() == 1 &&
                   !window->App().Bus().Busy();
        })) << "the sensor is found again once the converter is back";
    }

    // Clicks through c.path as a user does, the first name on the main window, and fires the
    // last with the converter pulled out; boxes, windows and file choosers the last click opens
    // are closed again. Returns what the user was shown since that click, once every job it
    // started has ended and the windows the path opened are closed again.
    QStringList FireUnplugged(const UnpluggedCase& c) {
        QStringList shown;
        size_t step = 0;
        bool fired = false;
        QTimer driver;
        driver.setInterval(5);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            if (fired) {
                // Then every window the path opened is closed again, innermost first.
                if (QWidget* open = QApplication::activeModalWidget())
                    CloseWindow(open);
                return;
            }
            if (window->App().Bus().Busy() || !window->App().Bus().Waiting().isEmpty())
                return;
            QWidget* top = QApplication::activeModalWidget();
            // Past the first click, the names belong to the window it opened.
            if (step > 0 && !top)
                return;
            QWidget* owner = top ? top : window.get();
            const bool last = step + 1 == c.path.size();
            const QString name = QLatin1String(c.path[step]);
            QAction* action = owner->findChild<QAction*>(name);
            QAbstractButton* button = owner->findChild<QAbstractButton*>(name);
            if (!action && !button && top && c.through) {
                if (auto* through = top->findChild<QAbstractButton*>(QLatin1String(c.through));
                    through && through->isEnabled())
                    QTimer::singleShot(0, through, &QAbstractButton::click);
                return;
            }
            if (!(action && action->isEnabled()) && !(button && button->isEnabled()))
                return;
            if (!last) {
                // Opened from a fresh stack: the window's own loop must not run in this slot.
                ++step;
                if (action)
                    QTimer::singleShot(0, action, &QAction::trigger);
                else
                    QTimer::singleShot(0, button, &QAbstractButton::click);
                return;
            }
            fired = true;
            Type(*owner, c.typed);
            if (c.choosesFile)
                prompter.fileNames << m_files.filePath(QStringLiteral("chosen"));
            Unplug();
            const QStringList before = Seen();
            shown = CloseWhatOpens(owner, before, [&] {
                if (action)
                    action->trigger();
                else
                    button->click();
                EXPECT_TRUE(Idle()) << "the command ends";
                // A command that goes on by a timer of its own (the CE test's samples) says so
                // at its first turn on the bus.
                WaitUntil([&] { return SaysFailure(NewlySeen(before, Seen())); }, 20000);
                EXPECT_TRUE(Idle());
            });
            shown << NewlySeen(before, Seen());
            shown.removeDuplicates();
        });
        driver.start();
        EXPECT_TRUE(WaitUntil([&] { return fired; }, 60000))
            << "the command never took clicks: " << UnpluggedCaseName(c);
        driver.stop();
        // Back on the main window with the windows closed.
        EXPECT_TRUE(WaitUntil([&] { return !QApplication::activeModalWidget(); }, 30000));
        EXPECT_TRUE(Idle());
        return shown;
    }

private:
    void Type(QWidget& owner, const std::vector<std::pair<const char*, const char*>>& typed) {
        for (const auto& [name, text] : typed) {
            auto* box = owner.findChild<QLineEdit*>(QLatin1String(name));
            ASSERT_TRUE(box) << name;
            const QString t = QLatin1String(text);
            box->setText(t == QLatin1String("%image")  ? ImageFile()
                         : t == QLatin1String("%file") ? m_files.filePath(QStringLiteral("written"))
                                                       : t);
        }
    }

    QString ImageFile() {
        const QString path = m_files.filePath(QStringLiteral("image.txt"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Range1 = 2400\r\nHysteresis = 9\r\n");
        return path;
    }

    // Runs fire while closing every window it opens over owner, as a user who closes what
    // appears once it has had its say: after a bus job of its own (a window that reads the
    // sensor as it opens). Returns what those windows showed that `before` did not.
    QStringList CloseWhatOpens(QWidget* owner, const QStringList& before,
                               const std::function<void()>& fire) {
        BusGuard& bus = window->App().Bus();
        int jobs = 0;
        const QMetaObject::Connection counting =
            QObject::connect(&bus, &BusGuard::busyChanged, [&](bool busy) { jobs += busy; });
        QPointer<QWidget> opened;
        int jobsAtOpening = 0;
        QStringList shown;
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal == owner)
                return;
            if (modal != opened) {
                opened = modal;
                jobsAtOpening = jobs;
            } else if (jobs > jobsAtOpening && !bus.Busy() && bus.Waiting().isEmpty()) {
                shown << NewlySeen(before, Seen());
                CloseWindow(modal);
            }
        });
        closer.start(20);
        fire();
        QObject::disconnect(counting);
        return shown;
    }

    static void CloseWindow(QWidget* w) {
        if (auto* d = qobject_cast<QDialog*>(w))
            d->reject();
        else
            w->close();
    }

    const QString kScenario = QStringLiteral(
        R"({"sensors": [{"id": 1, "code": 102, "firmware": 72, "target": "40 in"}]})");
    QTemporaryDir m_files;
};
