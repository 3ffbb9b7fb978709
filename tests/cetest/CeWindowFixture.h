#pragma once

#include "MainWindowFixture.h"

#include "base/FixedFolders.h"
#include "base/TextFile.h"
#include "core/BusGuard.h"
#include "core/CeTestFiles.h"
#include "core/CeTestRun.h"
#include "core/DataqModule.h"
#include "ui/cetest/CeTestCommands.h"
#include "ui/cetest/frmCeTest.h"
#include "ui/factory/FactoryCommands.h"

#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

// The main window in factory mode on a simulated bus with the instrument on port 2, its search
// done, and the CE test window open with the test settings written (shown, not modal, so the
// test drives it directly).
class CeWindowFixture : public MainWindowFixture {
public:
    // lastID: the search's last ID tag; before: control lines for the simulator before the
    // program starts (extra sensors, targets).
    void OpenCeTest(const QString& scenario, int lastID, const QStringList& before = {}) {
        withInstrument = true;
        StartBus(scenario);
        for (const QString& line : before)
            ASSERT_FALSE(sim->Control(line).startsWith(QStringLiteral("error")))
                << line.toStdString();
        StoreRange(1, lastID, 1);
        // Each test starts with no result files and an empty error log.
        QDir(FixedFolders::CeTest()).removeRecursively();
        QString problem;
        ASSERT_TRUE(WriteDataqPortFile(2, &problem)) << problem.toStdString();
        Open({QStringLiteral("/5206839174")}); // the factory code (the default setting)
        factoryCommands = new FactoryCommands(*window);
        commands = new CeTestCommands(*window, *factoryCommands);
        window->show();
        ASSERT_TRUE(WaitUntil([&] { return SearchDone() && window->ShownSensor(); }));
        ASSERT_TRUE(WaitIdle());
        ce = std::make_unique<frmCeTest>(*window);
        startEnabledAtOpening = ce->btnStartTest->isEnabled();
        ce->show();
        ASSERT_TRUE(WaitUntil([&] { return ce->Ready(); }, 60000));
        ASSERT_TRUE(WaitIdle());
        sim->ResetCounters();
    }

    void TearDown() override {
        if (ce) {
            ce->close();
            WaitUntil([&] { return ce->Closed(); }, 15000);
            ce.reset();
        }
        MainWindowFixture::TearDown();
    }

    bool WaitIdle(int ms = 15000) {
        return WaitUntil(
            [&] { return !window->App().Bus().Busy() && window->App().Bus().Waiting().isEmpty(); },
            ms);
    }

    bool WaitSamples(int count, int ms = 20000) {
        return WaitUntil([&] { return ce->Run().SampleCount() >= count; }, ms);
    }

    QStringList WindowLines() const {
        QStringList out;
        for (int i = 0; i < ce->lstLog->count(); ++i)
            out << ce->lstLog->item(i)->text();
        return out;
    }

    QLabel* Row(const char* name, int idTag) const {
        return ce->findChild<QLabel*>(QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(idTag));
    }

    FactoryCommands* factoryCommands = nullptr;
    CeTestCommands* commands = nullptr;
    std::unique_ptr<frmCeTest> ce;
    bool startEnabledAtOpening = true;
};
