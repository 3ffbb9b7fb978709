// What a new user meets first: the firmware entries of the Tools menu, long messages beside the
// docks, and the docks' first sizes.
#include "MainWindowFixture.h"

#include "ui/main/BusMonitor.h"
#include "ui/main/TrendDock.h"

#include <QAction>
#include <QDockWidget>
#include <QMenu>
#include <QMenuBar>

namespace {
using MenusAndMessages = MainWindowFixture;

TEST_F(MenusAndMessages, ProgramFirmwareAndRemoveUsbAreReachableFromTheToolsMenu) {
    // The demo bus with range 1 to 3 brings three sensors on line. Both entries must be visible
    // and enabled, and no action's tip may mention "release yet".
    StartBus(QStringLiteral("demo"));
    StoreRange(1, 3, 1);
    frmMain& w = Open();
    w.show();
    ASSERT_TRUE(WaitUntil([&] { return SearchDone() && w.ShownSensor(); }));
    EXPECT_TRUE(w.mnuProgramFirmware->isVisible());
    EXPECT_TRUE(w.mnuProgramFirmware->isEnabled());
    EXPECT_TRUE(w.mnuRemoveUSB->isVisible());
    EXPECT_TRUE(w.mnuRemoveUSB->isEnabled());
    for (QAction* a : w.findChildren<QAction*>())
        EXPECT_FALSE(a->toolTip().contains("release yet") || a->statusTip().contains("release yet"))
            << a->objectName().toStdString();

    auto* tools = w.menuBar()->findChild<QMenu*>(QStringLiteral("mnutopTools"));
    ASSERT_NE(tools, nullptr);
    const QString shots = qEnvironmentVariable("KESTA_DIALOG_SHOTS");
    // Only with KESTA_DIALOG_SHOTS set is the menu popped up, grabbed and saved as a PNG in that
    // folder.
    if (!shots.isEmpty()) {
        tools->popup(w.mapToGlobal(QPoint(40, 20)));
        QCoreApplication::processEvents();
        tools->grab().save(shots + QStringLiteral("/frmMain-tools-menu.png"));
        tools->hide();
    }

    // Three sensors on line: firmware programming says what it needs, from the menu.
    w.mnuProgramFirmware->trigger();
    // Three sensors on line make programming refuse, with a message and a prompt that counts them.
    ASSERT_TRUE(WaitForMessage("There must be exactly one unit on line to program firmware."));
    EXPECT_TRUE(prompter.WasAsked("There were 3 sensors detected on line."));

    // Removing the USB closes the port after the window reports it.
    w.mnuRemoveUSB->trigger();
    ASSERT_TRUE(WaitForMessage("Communications terminated."));
    EXPECT_TRUE(prompter.WasAsked("It is now OK to remove the USB connector"));
    EXPECT_FALSE(w.App().Link().PortIsOpen());
}

TEST_F(MenusAndMessages, ProgramFirmwareIsHiddenBelowFirmware40) {
    StartBus(R"({"sensors": [{"id": 1, "code": 102, "firmware": 30, "target": "40 in"}]})");
    StoreRange(1, 1, 1);
    frmMain& w = Open();
    ASSERT_TRUE(WaitUntil([&] { return SearchDone() && w.ShownSensor(); }));
    // A sensor on firmware 30 hides the programming entry, but USB removal stays enabled.
    EXPECT_FALSE(w.mnuProgramFirmware->isVisible());
    EXPECT_TRUE(w.mnuRemoveUSB->isEnabled());
}

TEST_F(MenusAndMessages, LongMessagesWrapBesideTheDocksAndTheMonitorOpensTallEnough) {
    qputenv("KESTA_PORT_1", "/dev/nonexistent-kesta-port");
    frmMain& w = Open();
    w.show();
    ASSERT_TRUE(WaitForMessage("Select a new Communications Port from the \"Settings\" menu, or "
                               "click \"Getting_Started.\""));
    // The bus monitor alone first: it opens with room for a dozen frames.
    auto* monitor = w.findChild<BusMonitor*>();
    ASSERT_NE(monitor, nullptr);
    monitor->toggleViewAction()->trigger();
    QCoreApplication::processEvents();
    EXPECT_GE(monitor->height(), 10 * w.fontMetrics().height());

    // Opening the trend dock as well narrows the message list before its lines are measured.
    w.findChild<QAction*>(QStringLiteral("mnuTrend"))->trigger();
    QCoreApplication::processEvents();
    MessageList* list = w.lstMessages;
    // The width is measured after both docks are open.
    const int room = list->viewport()->width();
    int wrapped = 0;
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem* item = list->item(i);
        EXPECT_EQ(item->toolTip(), item->text()) << "shown whole on hover";
        const QRect r = list->visualItemRect(item);
        EXPECT_LE(r.right(), room) << item->text().toStdString();
        // Any line wider than the viewport must wrap to at least two font lines instead of running
        // past the edge.
        if (list->fontMetrics().horizontalAdvance(item->text()) > room) {
            EXPECT_GE(r.height(), 2 * list->fontMetrics().height()) << item->text().toStdString();
            ++wrapped;
        }
    }
    // At least one line must wrap, or the wrap check above would have tested nothing.
    EXPECT_GE(wrapped, 1) << "the advice is longer than the list is wide beside the docks";
    const QString shots = qEnvironmentVariable("KESTA_DIALOG_SHOTS");
    if (!shots.isEmpty())
        w.grab().save(shots + QStringLiteral("/frmMain-no-port-docks.png"));
}
} // namespace
