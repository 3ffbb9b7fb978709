// The factory window's lock-out tools and calibration steps against simulated sensors of each
// transducer frequency.

#include "FactoryWindowFixture.h"

namespace {

class FactoryCalibration : public FactoryWindowFixture {};

// Builds one sensor with ID Tag 1 and the given model code; extra is inserted after the target,
// for example an eeprom map.
QString OneSensor(int code, const char* extra = "") {
    return QStringLiteral(
               R"({"sensors": [{"id": 1, "code": %1, "firmware": 72, "target": "48 in"%2}]})")
        .arg(code)
        .arg(QLatin1String(extra));
}

TEST_F(FactoryCalibration, LockoutMicrosecondsBecomeTheSensorsOwnTicks) {
    // 400 us is 500 ticks at 95 kHz, but 1000 at 150 kHz and 2000 at 210 kHz.
    const struct {
        int code;
        int ticks;
    } cases[] = {{101, 500}, {102, 1000}, {100, 2000}};
    // Ticks per microsecond are 1.25, 2.5 and 5 for codes 101, 102 and 100, and the lock-out word
    // sits at address 28.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        OpenFactory(OneSensor(c.code));
        factory->txtLockoutMicroSeconds->setText(QStringLiteral("400"));
        Click(factory->cmdProgLockout);
        EXPECT_EQ(Word(28), c.ticks);
        EXPECT_EQ(factory->lblPassFail->text(), QStringLiteral("PASS"));
        EXPECT_GT(sim->FramesReceived(119), 0) << "restarted before the read-back";
        // TearDown and SetUp give each code a fresh simulator and window.
        TearDown();
        SetUp();
    }
}

TEST_F(FactoryCalibration, ALockoutThatDoesNotFitIsRefusedAndOneThatDoesNotStickFails) {
    OpenFactory(OneSensor(100));
    const int before = Word(28);
    // At 5 ticks per microsecond for code 100, 13108 µs comes to 65540 ticks, past the 65535 a
    // word holds; -5 and abc are refused as well.
    for (const char* us : {"13108", "-5", "abc"}) {
        factory->txtLockoutMicroSeconds->setText(QString::fromLatin1(us));
        Click(factory->cmdProgLockout);
        EXPECT_EQ(Boxes().size(), 1) << us;
    }
    EXPECT_EQ(sim->FramesReceived(103), 0);
    EXPECT_EQ(Word(28), before);
    EXPECT_TRUE(factory->lblPassFail->text().isEmpty());

    // A stuck address 28 keeps the old word, so the read-back comparison gives FAIL.
    ASSERT_FALSE(
        sim->Control(QStringLiteral("fault 1 stuck 100% 28")).startsWith(QStringLiteral("error")));
    factory->txtLockoutMicroSeconds->setText(QStringLiteral("350"));
    Click(factory->cmdProgLockout);
    EXPECT_EQ(factory->lblPassFail->text(), QStringLiteral("FAIL"));
}

TEST_F(FactoryCalibration, TheEnableTemperatureUsesTheModelsConversion) {
    const struct {
        int code;
        int count;
    } cases[] = {{102, 153}, {101, 153}}; // (the low-voltage conversion: unit tests)
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        OpenFactory(OneSensor(c.code));
        factory->txtLockoutTemperature->setText(QStringLiteral("25"));
        Click(factory->cmdProgramTemp);
        EXPECT_EQ(sim->Eeprom(1)[107], c.count);
        EXPECT_EQ(factory->lblPassFail1->text(), QStringLiteral("PASS"));
        factory->txtLockoutTemperature->setText(QStringLiteral("200"));
        Click(factory->cmdProgramTemp);
        EXPECT_EQ(Boxes().size(), 1);
        EXPECT_EQ(sim->Eeprom(1)[107], c.count);
        TearDown();
        SetUp();
    }
}

TEST_F(FactoryCalibration, StepsMoveTheCalibrationByTheChosenAmountAndShowTheReading) {
    // Word 5 starts at 0 and byte 7 starts at 3.
    OpenFactory(OneSensor(102, R"(, "eeprom": {"5": 0, "6": 0, "7": 3})"));
    factory->opCoarseChange->setChecked(true);
    Click(factory->cmdIncRange);
    // A coarse step adds 10 and a fine step 1, so 0 + 10 − 1 − 1 = 8.
    EXPECT_EQ(Word(5), 10);
    factory->opFineChange->setChecked(true);
    Click(factory->cmdDecRange);
    Click(factory->cmdDecRange);
    EXPECT_EQ(Word(5), 8);
    Click(factory->cmdDecTemperature);
    EXPECT_EQ(sim->Eeprom(1)[7], 2);
    // Four steps send four maintenance frames (command 126).
    EXPECT_EQ(sim->FramesReceived(126), 4) << "the maintenance command before each step";
    EXPECT_FALSE(factory->lblRange->text().isEmpty());
    EXPECT_FALSE(factory->lblTemperature->text().isEmpty());
}

} // namespace
