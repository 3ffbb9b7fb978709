// The frame spacing the window and kesta-cli take from the settings store: the sensors' 10 ms
// unless the store lowers it to a whole number of milliseconds from 0 to 10.
#include "link/FrameSpacing.h"
#include "core/AppState.h"
#include "support/TestEnvironment.h"

#include <QSettings>
#include <gtest/gtest.h>

namespace {

// Each test writes the store itself and TearDown clears it, so a stored spacing does not carry
// over into other tests.
class FrameSpacingStore : public ::testing::Test {
protected:
    void TearDown() override { TestEnvironment::ClearSettings(); }

    // An invalid QVariant removes the key, which gives the case of nothing stored; sync writes the
    // change out before FrameSpacing reads it.
    static void Store(const QVariant& value) {
        QSettings s(QStringLiteral("Kesta"), QStringLiteral("Kesta"));
        if (value.isValid())
            s.setValue(QStringLiteral("Link/FrameSpacingMs"), value);
        else
            s.remove(QStringLiteral("Link/FrameSpacingMs"));
        s.sync();
    }
};

// Anything that is not a whole number from 0 to 10, including 11, -3, 2.5 and empty text, falls
// back to the sensors' 10 ms.
TEST_F(FrameSpacingStore, OnlyAWholeNumberUpToTheSensorsSpacingLowersIt) {
    const struct {
        QVariant stored;
        int ms;
    } cases[] = {
        {QVariant(), 10},
        {QStringLiteral("1"), 1},
        {QStringLiteral("0"), 0},
        {QStringLiteral("10"), 10},
        {QStringLiteral("11"), 10},
        {QStringLiteral("-3"), 10},
        {QStringLiteral("2.5"), 10},
        {QStringLiteral("fast"), 10},
        {QStringLiteral(""), 10},
    };
    for (const auto& c : cases) {
        Store(c.stored);
        EXPECT_EQ(FrameSpacing::StoredMs(), c.ms) << c.stored.toString().toStdString();
    }
}

// Each AppState is built after Store, so its link takes the spacing stored at that moment.
TEST_F(FrameSpacingStore, TheSharedLinkTakesItWhenTheProgramStarts) {
    Store(QVariant());
    EXPECT_EQ(AppState().Link().FrameSpacingMs(), 10);
    Store(QStringLiteral("3"));
    EXPECT_EQ(AppState().Link().FrameSpacingMs(), 3);
}

} // namespace
