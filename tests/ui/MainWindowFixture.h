#pragma once

#include "base/Prompter.h"
#include "core/RunOptions.h"
#include "core/UserSelections.h"
#include "support/SimFixture.h"
#include "support/TestEnvironment.h"
#include "ui/main/MessageList.h"
#include "ui/main/frmMain.h"

#include "SimBus.h"

#include "core/DisplayTables.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

// A main window on port 1 = an in-process simulated bus (no wire timing), with an empty
// settings store and scripted message boxes.
class MainWindowFixture : public ::testing::Test {
public:
    void SetUp() override {
        TestEnvironment::ClearSettings();
        Options() = RunOptions{};
        Selections() = UserSelections{};
    }

    void TearDown() override {
        if (window) {
            window->close();
            window.reset();
        }
        sim.reset();
    }

    // traceFile: where the simulator writes every frame, for tests of the order of frames.
    void StartBus(const QString& scenario, const QString& traceFile = {}) {
        kestasim::SimOptions o;
        o.scenario = scenario.startsWith('{') ? WriteScenarioFile(scenario) : scenario;
        o.fast = !wireTimed;
        o.traceFile = traceFile;
        // A bus with wire timing is there for timing rules: the link keeps the sensors' spacing.
        if (wireTimed)
            TestEnvironment::SetFrameSpacingMs(SensorCommunication::kFrameSpacingMs);
        // Port 1 through the converter's link: "link unplug" and "link plug" then take it away
        // and bring it back as a new device under the same name.
        if (viaLink)
            o.link = m_links.filePath(QStringLiteral("bus"));
        // The instrument is port 2, through its link, so an unplug and replug finds it again.
        if (withInstrument)
            o.instrumentLink = m_links.filePath(QStringLiteral("instrument"));
        sim = std::make_unique<kestasim::SimBus>(o);
        QString error;
        ASSERT_TRUE(sim->Start(&error)) << error.toStdString();
        qputenv("KESTA_PORT_1", viaLink ? o.link.toLocal8Bit() : sim->DevicePath().toLocal8Bit());
        if (withInstrument)
            qputenv("KESTA_PORT_2", o.instrumentLink.toLocal8Bit());
    }

    void StoreRange(int start, int stop, int lastDisplayed = 1) {
        UserSelections s;
        s.StartSearchID = start;
        s.StopSearchID = stop;
        s.LastDisplayedIDTag = lastDisplayed;
        SaveUserSelections(s);
    }

    frmMain& Open(const QStringList& arguments = {}) {
        window = std::make_unique<frmMain>(arguments);
        return *window;
    }

    // Runs the event loop until pred holds or the time is up.
    static bool WaitUntil(const std::function<bool()>& pred, int ms = 8000) {
        QElapsedTimer t;
        t.start();
        while (!pred()) {
            if (t.elapsed() > ms)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(2);
        }
        return true;
    }

    QStringList Messages() const {
        QStringList out;
        for (int i = 0; i < window->lstMessages->count(); ++i)
            out << window->lstMessages->item(i)->text();
        return out;
    }

    bool WaitForMessage(const QString& text, int ms = 8000) {
        return WaitUntil([&] { return Messages().contains(text); }, ms);
    }

    bool SearchDone() const { return window->Ready() && !window->SearchPending(); }

    // Runs action once, from inside whatever wait the window is in when the simulated bus has
    // received the first frame of `command` since the counters were reset.
    void WhenBusSees(int command, std::function<void()> action) {
        m_fired = false;
        m_watch.setInterval(1);
        QObject::disconnect(&m_watch, nullptr, nullptr, nullptr);
        QObject::connect(&m_watch, &QTimer::timeout, [this, command, action] {
            if (!m_fired && sim->FramesReceived(command) > 0) {
                m_fired = true;
                m_watch.stop();
                action();
            }
        });
        m_watch.start();
    }
    bool Fired() const { return m_fired; }

    // Real 19200-baud timing on the simulated bus (set before StartBus); fast otherwise.
    bool wireTimed = false;
    // Also the CE test's instrument (set before StartBus), as port 2.
    bool withInstrument = false;
    // Port 1 names the bus converter's link rather than its device (set before StartBus).
    bool viaLink = false;
    std::unique_ptr<kestasim::SimBus> sim;
    std::unique_ptr<frmMain> window;
    RecordingPrompter prompter;
    ScopedPrompter scoped{prompter};

private:
    QTemporaryDir m_links;
    QTimer m_watch;
    bool m_fired = false;
};
