#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

// Which EEPROM parameters a firmware actually has. A name list is an ordered list of firmware
// names; names resolve to catalogue entries without regard to letter case.
namespace ParameterModule {
inline constexpr int kNameListCount = 13;
// Name list n (1 to 13); empty for any other n.
QStringList ParameterNameList(int n);
// The list number for a sensor code and firmware version, 0 when the code has none.
int NameListNumberForModel(int32_t sensorCode, int32_t firmwareVersion);
} // namespace ParameterModule

// Empties list, then fills it with the names the firmware has; leaves it empty for a sensor
// code that has no list.
void GetParameterNamesForModel(QStringList& list, int32_t sensorCode, int32_t firmwareVersion);
// Appends each run of non-blank characters of text, in order.
void AddNamesFromList(QStringList& list, const QString& text);
