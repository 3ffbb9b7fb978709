#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

// The user-friendly settings file: every EEPROM parameter of one sensor with a readable label and
// its unit, then the raw image byte by byte. Written for people (support, factory), never read
// back; it always goes to the same place in the Ondo folder and replaces the previous one.

inline const QString kUserFriendlySettingsFileName = QStringLiteral("UserFriendlySettingsFile.txt");

// The lines of the file for a fresh 256-byte image. modelFreq picks the timer-tick note (95, 150
// or 210), currentOutput the output unit; sensorCode and firmware decide what bytes 8 to 10 mean.
QStringList UserFriendlySettingsLines(const std::array<uint8_t, 256>& image, int sensorCode,
                                      int firmware, int modelFreq, bool currentOutput);

// Full path of the file in the Ondo folder.
QString UserFriendlySettingsFilePath();

// Writes the lines to UserFriendlySettingsFilePath(), creating the Ondo folder when it is missing.
// The previous file is replaced only by a complete new one. False with *error set on failure.
bool WriteUserFriendlySettingsFile(const QStringList& lines, QString* error = nullptr);
