#pragma once

#include "core/EditedParameters.h"
#include "core/EntryChecks.h"
#include "fleet/SensorSnapshot.h"

#include <QList>
#include <QStringList>
#include <array>
#include <cstdint>

class CliSession;
class Sensor;
struct ParameterAccess;

// The window's Program step for the command-line tool: every value checked as the window checks
// its boxes (a value equal to `held`, what the sensor holds, counts as left alone) and against its
// field; then the bytes that differ from `before` (the sensor's snapshot, taken in this run and
// from which `held` was made) written, the sensor restarted, those bytes read back and every
// parameter checked as Program checks it. Returns kExitOk only when the sensor holds what was
// written; refuses with kExitUsage before anything is written.
// Says what the sensor holds afterwards, in the units in use, for every parameter in `named` and
// every one whose value changed; a value that did not take is named in those units too.
// With `everything` every parameter is written, as the window's Program Settings writes a
// recalled file.
int ProgramAndReport(CliSession& session, Sensor& sensor, const SensorSnapshot& before,
                     EditedParameters values, const EditedParameters& held,
                     const EntryContext& context, const QList<const ParameterAccess*>& named = {},
                     bool everything = false);

// Reads the sensor's snapshot (one pass over its EEPROM) and what it holds of every parameter
// Program writes for its model, made from that snapshot.
struct HeldParameters {
    SensorSnapshot snapshot;
    EditedParameters values;
};
HeldParameters ReadHeldParameters(CliSession& session, Sensor& sensor,
                                  const SensorDependentValues& record);

// The 256 bytes as a table: address, hex, decimal, and the parameters the byte belongs to (the
// first byte of each with its decoded value).
QStringList DumpTable(const std::array<uint8_t, 256>& image);
