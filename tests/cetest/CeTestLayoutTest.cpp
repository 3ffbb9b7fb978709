// The CE test window as test staff see it, idle and running: every control has its room, none
// overlap, and the path box does not move when its caption changes.

#include "CeWindowFixture.h"
#include "DialogLayoutCheck.h"

namespace {
class CeTestLayout : public CeWindowFixture {};

TEST_F(CeTestLayout, IdleAndRunningHaveRoomForEveryControl) {
    OpenCeTest(QStringLiteral("full-bus"), 12, {QStringLiteral("target all 15in")});
    ASSERT_EQ(ce->lblIdTag.size(), 12);
    DialogLayout::CheckDialog(*ce, {{"btnStartTest", "&Start Test"},
                                    {"btnPause", "Pa&use"},
                                    {"btnStopTest", "S&top Test"},
                                    {"btnExit", "E&xit"}});
    const QPoint pathAt = ce->txtOutputPath->pos();
    ce->Run().SetSamplePeriodMs(300);
    ce->btnStartTest->click();
    ASSERT_TRUE(WaitSamples(1));
    EXPECT_EQ(ce->txtOutputPath->pos(), pathAt);
    DialogLayout::CheckDialog(*ce, {{"btnPause", "Pa&use"}});
    const QString shots = qEnvironmentVariable("KESTA_DIALOG_SHOTS");
    if (!shots.isEmpty())
        ce->grab().save(shots + QStringLiteral("/frmCeTest-running.png"));
}
} // namespace
