#pragma once

#include "core/UserSelections.h"

#include <QList>
#include <QString>

// The ID-tag change shared by the window's dialog and the command-line tool.
namespace IDTagChange {
inline constexpr int kLowestIDTag = 1;
inline constexpr int kHighestIDTag = 32;

// The tags a sensor may move to: 1 to 32 without those found on the bus.
QList<int> AvailableIDTags(const QList<int>& found);

// Stores the new tag as the one to show, and widens the search range when it lies outside, so
// the search that follows finds the sensor again. Returns the message of a widened range, or an
// empty text.
QString Remember(UserSelections& selections, int newTag);
} // namespace IDTagChange
