// The CE configuration written to every sensor found, read back, and the questions when it does
// not take or a sensor stops answering.

#include "CeTestFixture.h"

#include "link/LinkErrors.h"

namespace {

using CeTestInit = CeTestFixture;

TEST_F(CeTestInit, EverySensorHoldsTheTestConfigurationAfterItsRestart) {
    // demo: ID 1 voltage output (code 102), ID 2 current output (146), ID 3 older firmware (101).
    StartBus(QStringLiteral("demo"), 1, 3);
    ASSERT_EQ(run->Sensors().size(), 3);
    // Start from values the configuration changes.
    for (int id : {1, 2, 3}) {
        sim->SetEepromByte(id, 94, 0); // free-running
        sim->SetEepromByte(id, 91, 4); // averaging
        SetWord(id, 73, 999);
    }
    sim->ResetCounters();
    QList<std::pair<int, int>> progress;
    ASSERT_TRUE(
        run->InitSettings([&](int done, int total) { progress << std::pair(done, total); }));
    EXPECT_EQ(progress, (QList<std::pair<int, int>>{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
    EXPECT_TRUE(prompter.asked.isEmpty());
    EXPECT_EQ(sim->FramesReceived(119), 3); // each sensor restarted once, on the new values

    for (int id : {1, 2, 3}) {
        SCOPED_TRACE(id);
        const auto e = sim->Eeprom(id);
        EXPECT_EQ(e[91] & 0x0F, 0);     // AverageLen
        EXPECT_EQ(e[108], 1);           // AlternateCrossovers
        EXPECT_EQ(e[92], 1);            // BoxcarAvg
        EXPECT_EQ(e[104], 0);           // Errors
        EXPECT_EQ(Word(id, 125), 1470); // GainSwitchUsecLp
        EXPECT_EQ(Word(id, 117), 1470); // GainSwitchUsecSp
        EXPECT_EQ(Word(id, 28), 1470);  // LockOutLp
        EXPECT_EQ(Word(id, 86), 0);     // LostEchomV_or_uA
        EXPECT_EQ(e[30], 2);            // LpThresh1
        EXPECT_EQ(e[31] + e[32] + e[33], 0);
        EXPECT_EQ(Word(id, 34), 8000); // LpThresh2Time
        EXPECT_EQ(Word(id, 36), 9000);
        EXPECT_EQ(Word(id, 38), 10000);
        EXPECT_EQ(e[95], 0); // ManualTemperatureCompensation
        EXPECT_EQ(e[93], 1); // NoEchoTimeout
        EXPECT_EQ(e[24], 0); // SelfHeatAdjDisabled
        EXPECT_EQ(e[94], 1); // SoftwareTriggerMode
        EXPECT_EQ(e[11], 2); // SpThresh1
        EXPECT_EQ(e[12] + e[13] + e[14], 0);
        EXPECT_EQ(Word(id, 15), 8000); // SpThresh2Time
        EXPECT_EQ(Word(id, 17), 9000);
        EXPECT_EQ(Word(id, 19), 10000);
        EXPECT_EQ(e[8], 147); // LockoutSpTemp1..3
        EXPECT_EQ(e[9], 147);
        EXPECT_EQ(e[10], 147);
        EXPECT_EQ(e[85] & 1, 0);                          // SwitchMode
        EXPECT_EQ(e[121] & 1, 0);                         // Xmit10V
        EXPECT_EQ(e[105], 1);                             // EnhancedCloseTargetCheck
        EXPECT_EQ(Word(id, 73), 1280);                    // Range1 10 in
        EXPECT_EQ(Word(id, 75), 2560);                    // Range2 20 in
        EXPECT_EQ(Word(id, 77), 0);                       // mV_or_uA1
        EXPECT_EQ(Word(id, 79), id == 2 ? 20000 : 10000); // full scale by output type
    }
}

TEST_F(CeTestInit, AValueThatDoesNotTakeIsTriedThreeTimesThenAsked) {
    StartBus(QStringLiteral("demo"), 1, 1);
    sim->SetEepromByte(1, 30, 9);
    sim->Control(QStringLiteral("fault 1 stuck 100% 30")); // LpThresh1 keeps 9
    prompter.answers = {Prompter::Answer::Yes, Prompter::Answer::No};
    EXPECT_FALSE(run->InitSettings({}));
    ASSERT_EQ(prompter.asked.size(), 2);
    EXPECT_EQ(prompter.asked[0].title, QStringLiteral("Setting Failure"));
    EXPECT_EQ(prompter.asked[0].text,
              QStringLiteral("Settings did not verify 3 times for Sensor 1.\n\nTry Again?  ('No' "
                             "ends program)"));
    EXPECT_EQ(prompter.asked[0].buttons, Prompter::Buttons::YesNo);
    // Yes tried three more times.
    EXPECT_EQ(LoggedCount(QStringLiteral("InitSettings - - ID Tag 1, attempt")), 6);
    EXPECT_EQ(LoggedCount(QStringLiteral("LpThresh1")), 6);
    EXPECT_EQ(sim->FramesReceived(119), 6);
    const QStringList log = TextFile::ReadLines(CeErrorLogPath());
    EXPECT_EQ(log.size(), logged.size());
}

TEST_F(CeTestInit, ASensorThatStopsAnsweringIsACommunicationsProblem) {
    StartBus(QStringLiteral("demo"), 1, 3);
    sim->Control(QStringLiteral("fault 2 silent"));
    QList<int> done;
    prompter.answers = {Prompter::Answer::No};
    EXPECT_FALSE(run->InitSettings([&](int d, int) { done << d; }));
    ASSERT_EQ(prompter.asked.size(), 1);
    EXPECT_EQ(prompter.asked[0].title, QStringLiteral("Communications Problem"));
    EXPECT_EQ(prompter.asked[0].text,
              QStringLiteral("Communications Failed 3 times for Sensor 2.\n\nTry Again?  ('No' "
                             "ends program)"));
    EXPECT_EQ(done, (QList<int>{0, 1})); // sensor 1 done, sensor 3 never reached
    EXPECT_EQ(
        LoggedCount(QStringLiteral("InitSettings Err.Number=%1").arg(LinkErrors::errNoResponse)),
        3);
}

TEST_F(CeTestInit, NeverNestsInAnotherBusJobAndRunsOnceItIsOver) {
    StartBus(QStringLiteral("demo"), 1, 1);
    sim->ResetCounters();
    bool initDone = false;
    app->Bus().Run(run.get(), QStringLiteral("another job"), [&] {
        EXPECT_THROW(run->InitSettings({}), std::logic_error);
        EXPECT_EQ(sim->FramesReceived(), 0);
        // The way in from a timer or a click that came during a job.
        app->Bus().WhenFree(run.get(), QStringLiteral("CE start-up"), [&] {
            EXPECT_FALSE(app->Bus().Busy());
            EXPECT_TRUE(run->InitSettings({}));
            initDone = true;
        });
    });
    EXPECT_TRUE(RunUntil([&] { return initDone; }, 10000));
    EXPECT_EQ(sim->FramesReceived(119), 1);
}

} // namespace
