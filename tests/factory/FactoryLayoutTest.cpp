// The factory window as staff see it: every page's controls have their room and none overlap,
// and the all-ranges window opens from it and hands the bus back.

#include "DialogLayoutCheck.h"
#include "FactoryWindowFixture.h"

#include "ui/factory/frmAllRanges.h"

#include <QApplication>
#include <QListWidget>

namespace {

// Opens the factory window with two sensors on the bus and runs DialogLayout::CheckDialog on every
// tab, saving one screenshot per tab when KESTA_DIALOG_SHOTS names a directory. It then drives the
// modal all-ranges window from a timer until that window lists both sensors, closes it, and checks
// the bench still reads its own sensor.
const QString kTwoSensors =
    R"({"sensors": [{"id": 1, "code": 102, "firmware": 72, "target": "48 in"},
                    {"id": 3, "code": 101, "firmware": 65, "target": "60 in"}]})";

class FactoryLayout : public FactoryWindowFixture {};

TEST_F(FactoryLayout, EveryPageHasRoomForItsControls) {
    OpenFactory(kTwoSensors);
    for (int page = 0; page < factory->tabTools->count(); ++page) {
        SCOPED_TRACE(factory->tabTools->tabText(page).toStdString());
        factory->tabTools->setCurrentIndex(page);
        DialogLayout::CheckDialog(*factory, {{"cmdClose", "&Close"}});
        // Screenshots are taken only when the variable is set, one PNG per page index.
        const QString shots = qEnvironmentVariable("KESTA_DIALOG_SHOTS");
        if (!shots.isEmpty())
            factory->grab().save(shots + QStringLiteral("/frmFactory-%1.png").arg(page));
    }
}

TEST_F(FactoryLayout, AllRangesOpensFromTheBenchAndListsEverySensor) {
    OpenFactory(kTwoSensors);
    QStringList lines;
    QTimer driver;
    driver.setInterval(10);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto* r = qobject_cast<frmAllRanges*>(QApplication::activeModalWidget());
        if (!r)
            return;
        QStringList now;
        for (int i = 0; i < r->lstAllRanges->count(); ++i)
            now << r->lstAllRanges->item(i)->text();
        // Two "Deg. C" lines are needed, as many as the bus has sensors; earlier ticks see the
        // list still filling.
        if (now.filter(QStringLiteral("Deg. C")).size() < 2)
            return;
        lines = now;
        driver.stop();
        r->cmdClose->click();
    });
    driver.start();
    factory->cmdShowAllRanges->click();
    // Up to 15 s for the list to fill and the window to close.
    ASSERT_TRUE(
        WaitUntil([&] { return !lines.isEmpty() && !QApplication::activeModalWidget(); }, 15000));
    EXPECT_TRUE(lines.filter(QStringLiteral("IDTag  1........")).size() == 1)
        << lines.join('|').toStdString();
    EXPECT_TRUE(lines.filter(QStringLiteral("IDTag  3........")).size() == 1);
    // The bench still works on its own sensor afterwards.
    factory->txtReadEEadr->setText(QStringLiteral("90"));
    Click(factory->cmdReadEE);
    // The expected value comes from the simulator's byte 90 for tag 1, so a match shows the read
    // went to the bench's own sensor.
    EXPECT_EQ(factory->txtReadEEdata->text(), QString::number(sim->Eeprom(1)[90]));
}

} // namespace
