/*
 * Checks that user selections load with defaults from an empty settings store, save as decimal
 * text under the UserSelections group and load back. A value that does not parse falls back to its
 * default. The DisplayTables tests then check range counts in each distance unit, picture
 * formatting and a linear output held at its ends.
 */
#include "core/UserSelections.h"
#include "core/DisplayTables.h"
#include "support/TestEnvironment.h"

#include <QSettings>
#include <gtest/gtest.h>

// The search IDs default to the span 1 to 32.
TEST(UserSelections, DefaultsWhenNothingIsStored) {
    TestEnvironment::ClearSettings();
    const UserSelections s = GetUserSelections();
    EXPECT_EQ(s.CommPort, 1);
    EXPECT_EQ(s.LastDisplayedIDTag, 1);
    EXPECT_EQ(s.TemperatureUnits, 0);
    EXPECT_EQ(s.DistanceUnits, 1);
    EXPECT_EQ(s.LastFilePath, "");
    EXPECT_EQ(s.StartSearchID, 1);
    EXPECT_EQ(s.StopSearchID, 32);
    EXPECT_EQ(s.BootloaderCode, "0");
}

TEST(UserSelections, RoundTripAsDecimalText) {
    TestEnvironment::ClearSettings();
    UserSelections s;
    s.CommPort = 4;
    s.LastDisplayedIDTag = 7;
    s.TemperatureUnits = 1;
    s.DistanceUnits = 3;
    s.LastFilePath = "/tmp/kesta files";
    s.StartSearchID = 5;
    s.StopSearchID = 9;
    s.BootloaderCode = "12";
    SaveUserSelections(s);

    // The raw store holds strings such as "9", not typed values.
    QSettings raw("Kesta", "Kesta");
    EXPECT_EQ(raw.value("UserSelections/StopSearchID").toString(), "9");
    EXPECT_EQ(raw.value("UserSelections/DistanceUnits").toString(), "3");

    const UserSelections r = GetUserSelections();
    EXPECT_EQ(r.CommPort, 4);
    EXPECT_EQ(r.LastDisplayedIDTag, 7);
    EXPECT_EQ(r.TemperatureUnits, 1);
    EXPECT_EQ(r.DistanceUnits, 3);
    EXPECT_EQ(r.LastFilePath, "/tmp/kesta files");
    EXPECT_EQ(r.StartSearchID, 5);
    EXPECT_EQ(r.StopSearchID, 9);
    EXPECT_EQ(r.BootloaderCode, "12");

    // SaveCommPort writes only the port; the other stored selections are untouched.
    SaveCommPort(11);
    EXPECT_EQ(GetUserSelections().CommPort, 11);
    EXPECT_EQ(GetUserSelections().StopSearchID, 9);
}

// Only the key that does not parse falls back to its default; other keys are still read.
TEST(UserSelections, GarbledValueFallsBackToDefault) {
    TestEnvironment::ClearSettings();
    {
        QSettings raw("Kesta", "Kesta");
        raw.setValue("UserSelections/StopSearchID", "thirty");
        raw.setValue("UserSelections/CommPort", "3");
    }
    const UserSelections r = GetUserSelections();
    EXPECT_EQ(r.StopSearchID, 32);
    EXPECT_EQ(r.CommPort, 3);
}

TEST(DisplayTables, UnitsAndFormats) {
    EXPECT_EQ(DisplayTables::DistanceUnitName(0), "cm");
    EXPECT_EQ(DisplayTables::DistanceUnitName(2), "ft.");
    EXPECT_EQ(DisplayTables::DistanceFormat(3), "##0.0000");
    EXPECT_EQ(DisplayTables::VersionText(2, 5), "2.05");
    EXPECT_EQ(DisplayTables::VersionText(3, 12), "3.12");
    struct Row {
        double v;
        const char* picture;
        const char* text;
    };
    // The picture's digits after the point set the decimals. Ties round away from zero: 78.125
    // gives 78.13 and -2.25 gives -2.3.
    for (const Row& r : {Row{3.14159, "##0.00", "3.14"}, Row{0.5, "##0.00", "0.50"},
                         Row{78.125, "##0.00", "78.13"}, Row{-2.25, "##0.0", "-2.3"},
                         Row{1234.5, "##0.0", "1234.5"}, Row{0.004, "##0.00", "0.00"},
                         Row{6.5104, "##0.000", "6.510"}}) {
        EXPECT_EQ(DisplayTables::FormatNumber(r.v, r.picture), r.text) << r.v << " " << r.picture;
    }
}

TEST(DisplayTables, DistanceInEveryUnit) {
    // 128 counts make an inch, so 1280 counts is 10.00 in., 25.40 cm, 10/12 = 0.833 ft. and 0.2540
    // in unit 3. DistanceCounts inverts it, so 1.0 ft. is 12 × 128 = 1536.
    EXPECT_EQ(DisplayTables::DistanceText(1280, 0), "25.40");
    EXPECT_EQ(DisplayTables::DistanceText(1280, 1), "10.00");
    EXPECT_EQ(DisplayTables::DistanceText(1280, 2), "0.833");
    EXPECT_EQ(DisplayTables::DistanceText(1280, 3), "0.2540");
    EXPECT_EQ(DisplayTables::DistanceCounts(10.0, 1), 1280);
    EXPECT_EQ(DisplayTables::DistanceCounts(25.4, 0), 1280);
    EXPECT_EQ(DisplayTables::DistanceCounts(1.0, 2), 1536);
    EXPECT_EQ(DisplayTables::DistanceCounts(0.254, 3), 1280);
}

TEST(DisplayTables, LinearOutputHeldAtTheEnds) {
    // 100 in ↦ 4000 µA, 20 in ↦ 20000 µA
    const int d1 = 100 * 128, d2 = 20 * 128;
    // 60 in. is halfway from 100 in. to 20 in., giving 4000 + 0.5 × 16000 = 12000. 15 in. is
    // nearer than d2 and 120 in. farther than d1, so they stay at the end values.
    EXPECT_DOUBLE_EQ(DisplayTables::LinearOutput(15 * 128, d1, 4000, d2, 20000), 20000.0);
    EXPECT_DOUBLE_EQ(DisplayTables::LinearOutput(120 * 128, d1, 4000, d2, 20000), 4000.0);
    EXPECT_DOUBLE_EQ(DisplayTables::LinearOutput(60 * 128, d1, 4000, d2, 20000), 12000.0);
}
