/*
 * Checks how sensor code, firmware version and file format choose the number of waveform tabs,
 * which captions those tabs get, and which trace captures each layout needs.
 */
#include "waveform/WaveformLayout.h"

#include <gtest/gtest.h>

namespace {

TEST(WaveformTabCount, BySensorAndSource) {
    const struct {
        int32_t code;
        int32_t fw;
        int32_t fileFormat;
        int32_t tabs;
    } cases[] = {
        {102, 60, 0, 6}, {100, 75, 5, 6}, {101, 60, 4, 6}, // firmware 60 on
        {101, 3, 0, 1},  {101, 4, 0, 2},  {101, 6, 0, 2},
        {101, 7, 0, 1}, // 101: 4 to 6
        {102, 3, 0, 1},  {102, 4, 0, 2},  {102, 20, 0, 2},
        {102, 21, 0, 1},                  // 102: 4 to 20
        {102, 59, 0, 1},                  // past the short ping
        {142, 1, 0, 2},  {142, 59, 4, 2}, // 142: any below 60
        {141, 59, 0, 1}, {100, 10, 0, 1}, {102, 10, 3, 1},
        {142, 1, 3, 1}, // a text file holds one trace
    };
    // The cases expect six tabs from firmware 60 on; below that, format 3 gives one, and otherwise
    // 101 at firmware 4 to 6, 102 at 4 to 20 and 142 at any version give two, all else one.
    for (const auto& c : cases)
        EXPECT_EQ(WaveformTabCount(c.code, c.fw, c.fileFormat), c.tabs)
            << c.code << " fw " << c.fw << " format " << c.fileFormat;
}

TEST(WaveformTabCaptions, ByLayoutAndMode) {
    const struct {
        int32_t tabs;
        bool factory;
        int32_t fileFormat;
        QStringList captions;
    } cases[] = {
        {6,
         true,
         0,
         {"Short Ping Low Gain", "Short Ping High Gain", "Long Ping Low Gain",
          "Long Ping High Gain", "Short Pings Combined", "Long Pings Combined"}},
        {6, false, 5, {"", "", "", "", "Short Pings Combined", "Long Pings Combined"}},
        {2, false, 0, {"Short Ping", "Long Ping"}},
        {1, false, 0, {"Long Ping"}},
        {1, true, 3, {"Ping"}},
        {3, false, 0, {}},
    };
    // Format 5 outside factory mode blanks the four single-trace captions, format 3 names a lone
    // tab Ping instead of Long Ping, and an unsupported count such as 3 gets no captions.
    for (const auto& c : cases)
        EXPECT_EQ(WaveformTabCaptions(c.tabs, c.factory, c.fileFormat), c.captions) << c.tabs;
}

TEST(CapturesForLayout, ShortAndLongPingsByLayout) {
    const std::vector<TraceCapture> six{
        {0, true, false}, {1, true, true}, {2, false, false}, {3, false, true}};
    // Six tabs need only four captures, indices 0 to 3; a lone tab's capture has its first flag
    // false, unlike index 0 of the other layouts, and zero tabs need none.
    EXPECT_EQ(CapturesForLayout(6), six);
    const std::vector<TraceCapture> two{{0, true, false}, {1, false, false}};
    EXPECT_EQ(CapturesForLayout(2), two);
    const std::vector<TraceCapture> one{{0, false, false}};
    EXPECT_EQ(CapturesForLayout(1), one);
    EXPECT_TRUE(CapturesForLayout(0).empty());
}

} // namespace
