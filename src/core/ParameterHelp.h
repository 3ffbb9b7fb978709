#pragma once

#include "core/EntryChecks.h"

#include <QString>
#include <QStringList>
#include <optional>

// What each parameter control of the main window is for, as its tooltip tells it: what it does,
// its unit and its limits for the shown sensor, and the EEPROM field it programs. The limits are
// the ones the window checks (EditLimits through EntryChecks, the distance floor of the model
// and its close-target check), written in the window's units, so the tooltip and the check that
// refuses a value can never tell different stories.
struct ParameterHelpText {
    QString what;   // what the control does, in a sentence or two
    QString unit;   // the unit the control is typed or chosen in; empty where there is none
    QString limits; // "1.00 to 180.00 in." for a box; empty for a list (its entries are the
                    // limits) and for a switch; the reason where the sensor lacks the setting
    QString field;  // "LinearModeRange2 [75:76]": where the sensor keeps it; empty for none
    bool onThisSensor = true; // false: the shown sensor has no such setting
    // A box's lowest and highest accepted value as typed in the window (empty for lists).
    QString minText;
    QString maxText;
};

namespace ParameterHelp {
// The object names of every parameter control of the main window, in window order: the boxes,
// lists, check boxes and option buttons whose values Program writes or the settings file keeps.
const QStringList& Controls();

// The help of one control for the sensor and units of `context`; closeTargetCheck is the state of
// the close-target check box (it moves the lowest distance of the close-range models). nullopt
// for a name not in Controls().
std::optional<ParameterHelpText> For(const QString& control, const EntryContext& context,
                                     bool closeTargetCheck);
} // namespace ParameterHelp
