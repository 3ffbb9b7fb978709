#pragma once

#include "core/EditLimits.h"
#include "core/EditedParameters.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

// The checks of the main window's parameter boxes, as plain functions: the window runs them
// when a box is left, the command-line tool on the values it is given. Texts are the window's.
enum class EntryKind {
    Distance,
    Hysteresis,
    Output,
    SampleRate,
    NoEchoTimeout,
    ManualTemperature,
    Description,
    LpTime,
    SpTime,
    GainSwitchLp,
    GainSwitchSp,
    LockOutLp,
    LockoutSp,
};

// The five distance boxes.
enum class DistanceEntry { Range1, Range2, CloseSetpoint, FarSetpoint, UserSpecMaxRange };

// What the checks depend on besides the value: the shown sensor, its limits and the units.
struct EntryContext {
    SensorDependentValues record;
    EditLimits limits;
    int distanceUnit = 1; // 0 cm, 1 in, 2 ft, 3 m
    bool fahrenheit = false;
    // The close-target check box's caption, which the distance message quotes.
    QString closeTargetCaption;
};

struct EntryCheck {
    QString text;                   // the box's text as the window rewrites it
    std::optional<QString> problem; // the message of a refused value
};

// A box other than a distance: its normalised text and, unless `held` (the sensor's own value
// left alone, which the window's limits do not refuse), the problem with its value. Text that
// is not a number is refused whether held or not.
EntryCheck CheckEntry(EntryKind kind, int number, const QString& text, const EntryContext& context,
                      bool held);

// The distances as the window holds them while it checks one of them, 1/128 inch.
struct DistanceValues {
    int32_t range1 = 0;
    int32_t range2 = 0;
    int32_t closeSetpoint = 0;
    int32_t farSetpoint = 0;
    int32_t userSpecMaxRange = 0;
    int32_t hysteresis = 0; // percent
    bool linearMode = true;
    bool closeTargetCheck = false;
};

struct DistanceCheck {
    int32_t counts = 0;             // the value to hold (the minimum when one count short of it)
    std::optional<QString> problem; // the message of a refused value
    bool withPartners = false;      // the problem involves the boxes checked together with it
};

// A distance box holding `counts`, with the other distances as `values` hold them. `held`: counts
// is the sensor's own value; it is then checked only against its field, not against the window's
// limits (the minimum depends on the close-target check, which nobody may have touched), while
// the rules between it and the boxes checked together with it still apply.
DistanceCheck CheckDistance(DistanceEntry entry, int32_t counts, const DistanceValues& values,
                            const EntryContext& context, bool held = false);
// The distance a record holds for a box, 1/128 inch.
int32_t DistanceField(DistanceEntry entry, const EditedParameters& values);

// The text the window shows for a value in the sensor's units, and the value a text stands for
// (what the window's Program writes for a box the user typed in). Kinds and numbers as in
// CheckEntry; distances by DistanceText / DistanceCounts.
QString EntryText(EntryKind kind, int number, const EditedParameters& values,
                  const EntryContext& context);
int32_t EntryValue(EntryKind kind, const QString& text, const EntryContext& context);

// The boxes in the window's order, with the rules of which are checked for a model.
struct EntryBox {
    EntryKind kind;
    int number; // 1-based among boxes of its kind; for distances the DistanceEntry + 1
};
const std::vector<EntryBox>& EntryBoxes();
bool EntryRelevant(const EntryBox& box, const SensorDependentValues& record);

// The value in the sensor's units a box stands for, to tell whether it was left alone; nullopt
// for distances (see FirstEntryProblem) and the description, which is always checked.
std::optional<int64_t> EntryField(const EntryBox& box, const EditedParameters& values);

// The first problem the window's "check every box" step finds in `values`, where a value equal
// to the one in `held` counts as left alone (nullopt: all pass). Texts as the window shows them.
// A distance one count short of its minimum is raised to it in `values`, as the window does.
std::optional<QString> FirstEntryProblem(EditedParameters& values, const EditedParameters& held,
                                         const EntryContext& context);
