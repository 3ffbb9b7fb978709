/*
 * Drives each sensor on the simulated bus through a fixed set of client commands and checks the
 * answers. Each reply frame must start with the sensor's ID tag and end with the low byte of the
 * sum of its first five bytes. The first sensor's waveform replies must carry the byte count that
 * its model and EEPROM imply.
 */
#include "SimExercise.h"

#include "Models.h"

#include <algorithm>
#include <cstdlib>

using namespace kestasim;

namespace {

void CheckFrame(const Reaction& r, int idTag) {
    if (!r.answer)
        return;
    // Worked example: bytes 7, 3, 0, 10, 2 sum to 22, so byte 5 must be 22. A sum of 300 would
    // need 44.
    unsigned sum = 0;
    for (size_t i = 0; i < 5; ++i)
        sum += r.frame[i];
    if (r.frame[0] != uint8_t(idTag) || r.frame[5] != sum % 256)
        abort();
}

// The bytes a waveform request must bring: the model's whole window, or the first blocks of 80
// when the sensor was told to stop after them (EEPROM 26, read before the request clears it).
qsizetype ExpectedWaveform(const SimSensor& s) {
    const ModelInfo m = s.Model();
    const qsizetype whole = WindowFor(m.freq, m.lowVoltage).samples;
    // A stop of 3 gives min(240, whole). Any value outside 1 to kMostStopAfterBlocks means the
    // whole window.
    const int stop = s.eeprom[ee::kStopAfterBlock];
    if (stop >= 1 && stop <= ee::kMostStopAfterBlocks)
        return std::min<qsizetype>(qsizetype(stop) * 80, whole);
    return whole;
}

void CheckWaveform(const SimSensor& s, qsizetype expected, const Reaction& r) {
    // A bootloader sensor's reply is not held to the expected size.
    if (s.kind != SensorKind::Bootloader && r.bulk.size() != expected)
        abort();
}

} // namespace

void ExerciseSensors(BusState& st, bool waveforms) {
    const auto now = SimClock::now();
    for (size_t i = 0; i < st.sensors.size(); ++i) {
        SimSensor& s = *st.sensors[i];
        s.Measure(st.rng);
        for (int command : {3, 5, 117, 123}) {
            // The tag is read before the call, so the answer is checked against the tag in force
            // when the command went out.
            const int id = s.idTag;
            CheckFrame(s.Handle(command, 0, 0, false, now, st.rng), id);
        }
        // 256 splits into low byte 0 and high byte 1, so one read reaches an address past a single
        // byte's range.
        for (int address : {0, 40, 98, 200, 255, 256})
            CheckFrame(s.Handle(104, address & 255, address >> 8, false, now, st.rng), s.idTag);
        if (waveforms && i == 0) {
            for (int option : {0, 1}) {
                // The size is worked out again for each option because the previous request may
                // have cleared EEPROM 26.
                const qsizetype expected = ExpectedWaveform(s);
                CheckWaveform(s, expected, s.Handle(100, option, option, false, now, st.rng));
            }
        }
        s.AnalogOutput();
        s.OutputVolts();
        s.Status();
    }
}
