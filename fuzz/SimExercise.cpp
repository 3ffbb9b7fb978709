#include "SimExercise.h"

#include <cstdlib>

using namespace kestasim;

namespace {

void CheckFrame(const Reaction& r, int idTag) {
    if (!r.answer)
        return;
    unsigned sum = 0;
    for (size_t i = 0; i < 5; ++i)
        sum += r.frame[i];
    if (r.frame[0] != uint8_t(idTag) || r.frame[5] != sum % 256)
        abort();
}

void CheckWaveform(const SimSensor& s, const Reaction& r) {
    const ModelInfo m = s.Model();
    if (s.kind != SensorKind::Bootloader &&
        r.bulk.size() != WindowFor(m.freq, m.lowVoltage).samples)
        abort();
}

} // namespace

void ExerciseSensors(BusState& st, bool waveforms) {
    const auto now = SimClock::now();
    for (size_t i = 0; i < st.sensors.size(); ++i) {
        SimSensor& s = *st.sensors[i];
        s.Measure(st.rng);
        for (int command : {3, 5, 117, 123}) {
            const int id = s.idTag;
            CheckFrame(s.Handle(command, 0, 0, false, now, st.rng), id);
        }
        for (int address : {0, 40, 98, 200, 255, 256})
            CheckFrame(s.Handle(104, address & 255, address >> 8, false, now, st.rng), s.idTag);
        if (waveforms && i == 0) {
            CheckWaveform(s, s.Handle(100, 0, 0, false, now, st.rng));
            CheckWaveform(s, s.Handle(100, 1, 1, false, now, st.rng));
        }
        s.AnalogOutput();
        s.OutputVolts();
        s.Status();
    }
}
