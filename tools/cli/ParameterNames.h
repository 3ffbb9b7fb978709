#pragma once

#include <QString>
#include <QStringList>

// One name for a parameter whichever name the user saw it under: the window's tooltips, settings
// files and text export use the catalogue's user-friendly names ("LinearModeRange2Output"), the
// EEPROM dump and image files the sensor's property names ("mV_or_uA2"), the command line the
// catalogue's firmware names ("MilliVolts2"). Built from those tables, so a name added to one of
// them is accepted here without a second list.
namespace ParameterNames {
// The catalogue's firmware name `name` stands for (any letter case, blanks ignored), or an empty
// text when no table knows the name.
QString FirmwareName(const QString& name);
// The other names of the parameter with this firmware name, in the order the tables give them.
QStringList OtherNames(const QString& firmwareName);
// One line per catalogue parameter: its firmware name and the other names it goes by.
QStringList HelpLines();
} // namespace ParameterNames
