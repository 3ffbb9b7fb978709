#pragma once

#include "BusState.h"

// Puts every sensor on the simulated bus through what a client asks of it (status, time of
// flight, EEPROM reads, outputs, the "show" text, and with waveforms the first sensor's two
// waveforms, the slow part), so whatever a scenario file or a control line set reaches the
// arithmetic that answers. Aborts on an answer that breaks the frame format.
void ExerciseSensors(kestasim::BusState& state, bool waveforms);
