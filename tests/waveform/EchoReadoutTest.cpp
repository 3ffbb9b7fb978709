/*
 * Tests StrongestEcho and RowNearest on hand-built plots. Rows numbers each row from 1 and gives
 * it the same distance, so a case's expected row is its position in the list.
 */
#include "waveform/EchoReadout.h"

#include <gtest/gtest.h>

namespace {
// Rows one inch apart, signal and threshold as given.
TracePlot Rows(const std::vector<std::pair<double, double>>& signalAndThreshold) {
    TracePlot plot;
    plot.Hidden = false;
    int32_t n = 0;
    for (const auto& st : signalAndThreshold) {
        PlotRow r;
        r.Row = ++n;
        r.Distance = n;
        r.SignalVolts = st.first;
        r.ThresholdVolts = st.second;
        plot.Rows.push_back(r);
    }
    return plot;
}

TEST(StrongestEcho, SkipsTheRingDownAndMeasuresThePeakAgainstItsOwnThreshold) {
    const struct {
        const char* name;
        std::vector<std::pair<double, double>> rows;
        int32_t peakRow; // 0: none
        double margin;
    } cases[] = {
        {"echo above a lower later stage",
         {{4.0, 3.0}, {3.5, 3.0}, {1.1, 3.0}, {2.9, 2.0}, {1.2, 2.0}},
         4,
         0.9},
        {"echo below its threshold", {{4.0, 2.5}, {1.1, 2.5}, {2.2, 2.5}, {1.1, 2.5}}, 3, -0.3},
        {"ring-down louder than the echo does not count",
         {{4.0, 1.5}, {1.0, 1.5}, {1.6, 1.5}},
         3,
         0.1},
        {"never leaves the ring-down (threshold off)", {{4.0, 0.0}, {1.0, 0.0}, {2.0, 0.0}}, 0, 0},
        {"no rows", {}, 0, 0},
    };
    // In the first case rows 1 and 2 stay above their 3.0 V threshold as ring-down. Once row 3
    // drops below, row 4 is strongest, and 2.9 V against its own 2.0 V gives 0.9. A 0 V threshold
    // is never dropped below, so no peak is found.
    for (const auto& c : cases) {
        const std::optional<EchoPeak> peak = StrongestEcho(Rows(c.rows));
        // A presence mismatch ends the whole test, so the dereferences below run only on a found
        // peak.
        ASSERT_EQ(peak.has_value(), c.peakRow != 0) << c.name;
        if (!peak)
            continue;
        EXPECT_EQ(peak->Row.Row, c.peakRow) << c.name;
        EXPECT_NEAR(peak->MarginVolts, c.margin, 1e-9) << c.name;
    }
}

TEST(RowNearest, PicksTheCloserNeighbourAndHoldsToTheEnds) {
    const TracePlot plot = Rows({{1, 1}, {1, 1}, {1, 1}, {1, 1}}); // distances 1 to 4
    const struct {
        double x;
        int32_t row;
    } cases[] = {{-5.0, 1}, {1.0, 1}, {1.49, 1}, {1.51, 2}, {2.5, 2}, {3.9, 4}, {99.0, 4}};
    // Distance 2.5 lies midway between rows 2 and 3 and expects row 2, so a tie goes to the
    // earlier row. -5 and 99 hold to the first and last rows.
    for (const auto& c : cases)
        EXPECT_EQ(RowNearest(plot, c.x)->Row, c.row) << c.x;
    EXPECT_FALSE(RowNearest(TracePlot{}, 1.0).has_value());
}

} // namespace
