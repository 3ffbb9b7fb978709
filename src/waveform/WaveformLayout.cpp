/*
 * Works out which traces a sensor or recalled file has and how the viewer presents them.
 * WaveformTabCount turns a sensor code, firmware version and file format into a tab count, and the
 * other functions take only that count to pick the first trace shown, the tab captions and the
 * captures of a refresh. Only counts 6, 2 and 1 get captions and captures; any other count gets
 * empty lists.
 */
#include "waveform/WaveformLayout.h"

#include "waveform/WaveformTrace.h"

namespace {
constexpr int32_t kTextFileFormat = 3;

bool HasBuiltInShortPing(int32_t sensorCode, int32_t fwVersion) {
    return (sensorCode == 101 && fwVersion >= 4 && fwVersion <= 6) ||
           (sensorCode == 102 && fwVersion >= 4 && fwVersion <= 20) || sensorCode == 142;
}
} // namespace

int32_t WaveformTabCount(int32_t sensorCode, int32_t fwVersion, int32_t fileFormat) {
    // Checked first, so from firmware 60 on neither the sensor code nor the file format changes
    // the answer.
    if (fwVersion >= 60)
        return 6;
    // The text format holds one trace only.
    if (fileFormat != kTextFileFormat && HasBuiltInShortPing(sensorCode, fwVersion))
        return 2;
    // Example: code 102 at firmware 10 gives 2 for a live capture but 1 when the data comes from a
    // format-3 file.
    return 1;
}

int32_t FirstShownTrace(int32_t tabCount) {
    return tabCount == TraceIndex::kCount ? TraceIndex::kShortCombined : 0;
}

QStringList WaveformTabCaptions(int32_t tabCount, bool factoryMode, int32_t fileFormat) {
    switch (tabCount) {
    case 6:
        if (factoryMode)
            return {QStringLiteral("Short Ping Low Gain"),  QStringLiteral("Short Ping High Gain"),
                    QStringLiteral("Long Ping Low Gain"),   QStringLiteral("Long Ping High Gain"),
                    QStringLiteral("Short Pings Combined"), QStringLiteral("Long Pings Combined")};
        return {QString(),
                QString(),
                QString(),
                QString(),
                QStringLiteral("Short Pings Combined"),
                QStringLiteral("Long Pings Combined")};
    case 2:
        return {QStringLiteral("Short Ping"), QStringLiteral("Long Ping")};
    case 1:
        // A lone trace is captioned as a long ping, except from a format-3 file, whose one trace
        // gets the plain caption.
        return {fileFormat == kTextFileFormat ? QStringLiteral("Ping")
                                              : QStringLiteral("Long Ping")};
    default:
        return {};
    }
}

std::vector<TraceCapture> CapturesForLayout(int32_t tabCount) {
    switch (tabCount) {
    case 6:
        return {{0, true, false}, {1, true, true}, {2, false, false}, {3, false, true}};
    case 2:
        return {{0, true, false}, {1, false, false}};
    case 1:
        return {{0, false, false}};
    default:
        return {};
    }
}
