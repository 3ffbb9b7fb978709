// One name for each parameter: every name the window, its files and the dump show is a name the
// command line takes, and what write did is said in the units in use.
#include "CliFixture.h"

#include "core/DisplayTables.h"

namespace {
using CliParameterNames = CliFixture;

TEST_F(CliParameterNames, EveryNameTheProgramShowsReadsTheSameParameter) {
    StartBus();
    // The command line's own name, the tooltip's and settings file's, the dump's and image
    // files' property name, a dump name with blanks, and any letter case.
    const QList<QStringList> sameParameter = {
        {"MilliVolts2", "LinearModeRange2Output", "mV_or_uA2", "linearmoderange2output"},
        {"LockOutLp", "LongPingBlankingTime", "Long Ping Lockout"},
        {"LpThresh1", "LongPingThresh1", "Thresh1"},
        {"ECTC", "MinSensingRangeEnabled", "EnhancedCloseTargetCheck"},
        {"LostEchoMilliVolts", "LinearModeNoEchoOutput", "LostEchomV_or_uA"},
    };
    for (const QStringList& names : sameParameter) {
        QString first;
        for (const QString& name : names) {
            SCOPED_TRACE(name.toStdString());
            const Result r = Run({"read", "--id", "1", name});
            ASSERT_EQ(r.code, 0) << Show(r);
            // Printed under the one name read prints, with the same value.
            EXPECT_TRUE(r.out.startsWith(names[0] + " [")) << Show(r);
            if (first.isEmpty())
                first = r.out;
            EXPECT_EQ(r.out, first);
        }
    }
}

TEST_F(CliParameterNames, ReadHelpListsTheOtherNamesAndWriteTakesThem) {
    const Result help = Run({"read", "--help"});
    ASSERT_EQ(help.code, 0) << Show(help);
    for (const char* line : {"MilliVolts2  (also LinearModeRange2Output, mV_or_uA2)",
                             "Range1  (also LinearModeRange1)", "SerNum  (also SerialNumber)"})
        EXPECT_TRUE(help.out.contains(QLatin1String(line))) << line << "\n" << Show(help);
    // Bytes 8 to 10 mean something else on newer firmware: that name stays apart.
    EXPECT_TRUE(help.out.contains(QLatin1String("\n  ExtraCaptureEnableTime1\n"))) << Show(help);

    StartBus();
    const Result r =
        Run({"write", "--id", "1", "LinearModeRange2Output=2.5", "linearmoderange1=12"});
    ASSERT_EQ(r.code, 0) << Show(r);
    EXPECT_EQ(Word(1, 79), 2500);
    EXPECT_EQ(Word(1, 73), 12 * 128);
}

TEST_F(CliParameterNames, WriteSaysWhatTheSensorHoldsInTheUnitsInUse) {
    StartBus();
    const Result r =
        Run({"write", "--id", "1", "--units", "cm", "Range1=30.48", "MilliVolts1=2.5"});
    ASSERT_EQ(r.code, 0) << Show(r);
    EXPECT_TRUE(r.out.contains("Range1 = 30.48 cm")) << Show(r);
    EXPECT_TRUE(r.out.contains("MilliVolts1 = 2.50 V")) << Show(r);
    EXPECT_TRUE(r.err.contains("Units in use: distances in cm, temperatures in °C, outputs in V"))
        << Show(r);
    EXPECT_FALSE(r.out.contains("Range2 =")) << "only what was named or changed";
}

TEST_F(CliParameterNames, AValueThatDidNotTakeIsNamedInUnitsNotCounts) {
    StartBus();
    // The high byte keeps what it holds: 12 in (1536 = 6 x 256) lands as the low byte only.
    ASSERT_NE(Word(1, 73) >> 8, 6);
    const int holds = Word(1, 73) & 0xff00;
    ASSERT_EQ(sim->Control("fault 1 stuck 100% 74"), "ok");
    const Result r = Run({"write", "--id", "1", "Range1=12"});
    EXPECT_EQ(r.code, 1) << Show(r);
    EXPECT_TRUE(
        r.err.contains(QStringLiteral("Range1 did not take: wrote 12.00 in., sensor holds %1 in.")
                           .arg(DisplayTables::DistanceText(holds, 1).trimmed())))
        << Show(r);
    EXPECT_FALSE(r.err.contains(QString::number(12 * 128))) << Show(r);
}

TEST_F(CliParameterNames, WritingTheIDTagPointsToChangeId) {
    StartBus();
    const auto before = sim->Eeprom(1);
    const Result r = Run({"write", "--id", "1", "IDTag=5"});
    EXPECT_EQ(r.code, 2) << Show(r);
    EXPECT_TRUE(r.err.contains("kesta-cli change-id")) << Show(r);
    EXPECT_EQ(sim->Eeprom(1), before);
}
} // namespace
