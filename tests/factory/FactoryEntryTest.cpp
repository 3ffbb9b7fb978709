// Tools > Factory Window: there in factory mode only, opened once the bus is free, with the
// status poll held for as long as it is open.

#include "FactoryWindowFixture.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>

namespace {

// Starts the main window on a one-sensor bus, with or without the factory argument, and registers
// FactoryCommands as the program does. The factory window is modal and runs its own event loop, so
// a timer drives it from inside that loop. The tests check that the entry is hidden outside
// factory mode, that no status frames (command 3) go out while the window is open, and that the
// main window shows a byte the bench wrote once it closes.
const QString kOneSensor =
    R"({"sensors": [{"id": 1, "code": 102, "firmware": 72, "target": "48 in"}]})";

class FactoryEntry : public FactoryWindowFixture {
public:
    // factoryMode chooses between the argument FactoryWindowFixture passes for factory mode and no
    // argument; the window returns once the search is done and a sensor is shown.
    void OpenMain(bool factoryMode) {
        StartBus(kOneSensor);
        Open(factoryMode ? QStringList{QStringLiteral("/5206839174")} : QStringList{});
        new FactoryCommands(*window);
        window->show();
        ASSERT_TRUE(WaitUntil([&] { return SearchDone() && window->ShownSensor(); }));
    }
};

TEST_F(FactoryEntry, OnlyFactoryModeShowsTheEntry) {
    OpenMain(false);
    EXPECT_FALSE(window->mnuInternal->isVisible());
    window->mnuInternal->trigger();
    // After 200 ms there must be no modal window up.
    QTest::qWait(200);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the hidden entry opens nothing";
}

TEST_F(FactoryEntry, ThePollStopsWhileTheWindowIsOpenAndResumesAfter) {
    OpenMain(true);
    ASSERT_TRUE(window->mnuInternal->isVisible());
    // Waiting for the poll to start first means a zero later shows it was held, not that it never
    // ran.
    ASSERT_TRUE(WaitUntil([&] { return window->tmrUpdateStatus->isActive(); }));
    int statusWhileOpen = -1;
    bool sawWindow = false;
    QTimer driver;
    driver.setInterval(10);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto* f = qobject_cast<frmFactory*>(QApplication::activeModalWidget());
        // sawWindow makes the schedule below run once.
        if (!f || sawWindow)
            return;
        sawWindow = true;
        // Let the opening read finish, then watch the bus for a while.
        QTimer::singleShot(1800, [&, f] {
            sim->ResetCounters();
            QTimer::singleShot(1000, [&, f] {
                statusWhileOpen = sim->FramesReceived(3);
                f->close();
            });
        });
    });
    driver.start();
    window->mnuInternal->trigger();
    ASSERT_TRUE(WaitUntil([&] { return statusWhileOpen >= 0; }, 15000));
    driver.stop();
    ASSERT_TRUE(WaitUntil([&] { return QApplication::activeModalWidget() == nullptr; }));
    EXPECT_TRUE(sawWindow);
    EXPECT_EQ(statusWhileOpen, 0) << "no status poll while the bench is open";
    sim->ResetCounters();
    // After the close, status frames must start again.
    EXPECT_TRUE(WaitUntil([&] { return sim->FramesReceived(3) > 0; })) << "the poll resumed";
}

} // namespace

namespace {

TEST_F(FactoryEntry, TheMainWindowShowsWhatTheBenchWroteOnceItCloses) {
    OpenMain(true);
    ASSERT_NE(window->txtHysteresis->text(), QStringLiteral("9"));
    bool done = false;
    QTimer driver;
    driver.setInterval(10);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto* f = qobject_cast<frmFactory*>(QApplication::activeModalWidget());
        // Acts only once the opening read has filled Text1 and the bus is idle, so the write does
        // not run into that read.
        if (!f || done || window->App().Bus().Busy() || f->Text1[0]->text().isEmpty())
            return;
        done = true;
        f->txtWriteEEAdr->setText(QStringLiteral("90"));
        f->txtWriteEEdata->setText(QStringLiteral("9"));
        f->cmdWriteEE->click();
        f->close();
    });
    driver.start();
    window->mnuInternal->trigger();
    ASSERT_TRUE(WaitUntil([&] { return done && !QApplication::activeModalWidget(); }, 15000));
    EXPECT_EQ(sim->Eeprom(1)[90], 9);
    // A Program Settings now must not write the old hysteresis back.
    EXPECT_TRUE(WaitUntil([&] { return window->txtHysteresis->text() == QStringLiteral("9"); }))
        << window->txtHysteresis->text().toStdString();
}

} // namespace
