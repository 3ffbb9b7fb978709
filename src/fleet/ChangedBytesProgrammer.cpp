/*
 * Programs a sensor by writing only the EEPROM bytes that a full programming run would change.
 * ProgramChangedBytes checks the values against their field ranges, then replays the whole run on
 * a StoredSensor built from the snapshot. It sends each written byte that differs from the
 * snapshot, restarts the sensor, reads those bytes back and checks the resulting image parameter
 * by parameter. SnapshotParameters reads the same parameters from a snapshot alone.
 */
#include "fleet/ChangedBytesProgrammer.h"

#include "core/FieldRanges.h"
#include "fleet/StoredSensor.h"
#include "sensor/Sensor.h"

namespace {
// These two are written through their properties: the digital outputs so the sensor object's
// memory of them stays true, the transmit power so the transmitter gets its settling pause.
constexpr int kDigOutsAddress = 88;
constexpr int kXmit10VAddress = 121;

// The two property-backed addresses go through their setters; every other address is a plain
// EEPROM write.
void WriteByte(Sensor& s, int address, int value) {
    if (address == kDigOutsAddress)
        s.SetDigOuts(value);
    else if (address == kXmit10VAddress)
        s.SetXmit10V(value);
    else
        s.WriteEEPROMByte(address, value);
}
} // namespace

EditedParameters SnapshotParameters(const SensorSnapshot& snapshot, const ModelControls& controls) {
    StoredSensor stored(snapshot.idTag, snapshot.sensorCode, snapshot.fwVersion, snapshot.image);
    return ReadSensorParameters(stored.Device(), controls);
}

ChangedBytesResult ProgramChangedBytes(Sensor& sensor, const SensorSnapshot& before,
                                       const EditedParameters& values,
                                       const ModelControls& controls,
                                       const std::function<void(const QString&)>& progress,
                                       ChangedBytesResult* partial) {
    ChangedBytesResult local;
    // Filling the caller's result in place keeps `sent` meaningful when a write throws partway.
    ChangedBytesResult& result = partial ? *partial : local;
    result = {};
    result.programming.refused = FieldRanges::OutOfRange(values, controls);
    if (!result.programming.refused.isEmpty())
        return result;

    StoredSensor replay(before.idTag, before.sensorCode, before.fwVersion, before.image);
    replay.RunUntilRestart(
        [&](Sensor& stored) { WriteAllSensorParameters(stored, values, controls); });
    const std::array<uint8_t, 256>& target = replay.Image();
    // Only addresses the replay wrote are compared. For example, a replay writing 10 and 11 where
    // only byte 11 changes gives addresses {11}.
    for (int a : replay.WrittenAddresses())
        if (target[static_cast<size_t>(a)] != before.image[static_cast<size_t>(a)])
            result.addresses << a;

    const auto say = [&progress](const char* text) {
        if (progress)
            progress(QLatin1String(text));
    };
    // Starting from the snapshot gives bytes that were not rewritten their known values for the
    // final check.
    std::array<uint8_t, 256> after = before.image;
    if (!result.addresses.isEmpty()) {
        say("Sending Data to Sensor");
        for (int a : result.addresses) {
            WriteByte(sensor, a, target[static_cast<size_t>(a)]);
            ++result.sent;
        }
        sensor.Boot();
        say("Reading Data from Sensor");
        // The sensor does not confirm writes; only what it holds after the restart counts.
        for (int a : result.addresses)
            after[static_cast<size_t>(a)] = static_cast<uint8_t>(sensor.ReadEEPROMByte(a));
    }
    // The check runs on what was read back, not on what was sent, so a byte the sensor did not
    // keep shows up as a mismatch.
    StoredSensor now(before.idTag, before.sensorCode, before.fwVersion, after);
    result.programming.mismatches = CheckSensorHolds(now.Device(), values, controls);
    return result;
}
