#pragma once

#include "core/EditedParameters.h"
#include "core/EntryChecks.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

// The parameters the command-line tool reads and writes by their catalogue names, each tied to
// the main window's control for it: its unit, its list of choices, its checks. Values move in
// and out of EditedParameters through their settings-file addresses, the way a recalled file
// fills the window.
struct ParameterAccess {
    enum class Shape {
        Entry,   // a text box, checked by EntryChecks as `kind` number `number`
        Choice,  // a list of named choices, stored as the position
        Index,   // a list of the numbers 0..max (thresholds, end-of-detection index)
        Samples, // the averaging list: 1, 2, 4 … 256 samples, stored as the power of two
        Number,  // a yes/no box or bit set, 0..max
    };
    enum class Needs {
        Always,
        Output,
        LongPingGain,
        ShortPing,
        TransmitPower,
        MasterSlave,
        Led,
        CloseTargetCheck
    };

    QString name; // catalogue name
    int address;  // EEPROM address of the first byte
    Shape shape;
    EntryKind kind = EntryKind::Distance;
    int number = 0;
    QStringList choices;
    int32_t max = 0;
    Needs needs = Needs::Always;
};

namespace ParameterAccessTable {
// Every parameter the window edits, in the window's order.
const QList<ParameterAccess>& All();
// By catalogue name, any letter case; nullptr when the window does not edit it.
const ParameterAccess* Find(const QString& name);

// The values a list-like parameter takes as typed words (choices, sample counts, indexes, yes/no
// as 0 and 1); empty for one typed freely.
QStringList Values(const ParameterAccess& p);

// Whether the sensor of `record` has the parameter.
bool Has(const ParameterAccess& p, const SensorDependentValues& record);

// The value in the sensor's units (the description has none: 0).
int64_t Get(const ParameterAccess& p, const EditedParameters& values);

// The value as the window shows it ("10.00", "Boxcar", "2.03V (8)"), and its unit ("in", "V",
// "ms"; empty when it has none).
QString Text(const ParameterAccess& p, const EditedParameters& values, const EntryContext& context);
QString Unit(const ParameterAccess& p, const EntryContext& context);

// Puts a typed value (the window's units) into `values`, checked as the window checks what a
// user types: not a number, not one of the choices, outside the window's limits. Returns the
// problem, with nothing changed, or nullopt.
std::optional<QString> Assign(const ParameterAccess& p, const QString& text,
                              EditedParameters& values, const EntryContext& context);
} // namespace ParameterAccessTable
