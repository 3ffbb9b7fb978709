#pragma once

#include <QString>

// A wait the program keeps for its users (a frame spacing, a pause that lets a device settle or a
// message be read) whose length lives in the settings store only so that test runs against
// simulated devices can shorten it. Users never change it: anything but a whole number from 0 up
// to the program's own length reads as that length, so a store can shorten a wait, never
// lengthen it.
namespace ShortenedWait {
int StoredMs(const QString& key, int programMs);
} // namespace ShortenedWait
