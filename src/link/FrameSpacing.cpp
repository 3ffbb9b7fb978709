/*
 * Returns the frame spacing stored under "Link/FrameSpacingMs", read through
 * ShortenedWait::StoredMs with the sensors' spacing as its default.
 */
#include "link/FrameSpacing.h"

#include "base/ShortenedWait.h"
#include "link/SensorCommunication.h"

int FrameSpacing::StoredMs() {
    return ShortenedWait::StoredMs(QStringLiteral("Link/FrameSpacingMs"),
                                   SensorCommunication::kFrameSpacingMs);
}
