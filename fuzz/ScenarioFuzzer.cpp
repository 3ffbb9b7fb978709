// Scenario files for kesta-sim: any bytes as JSON, and every sensor a file describes built and put
// through the commands a client sends.

#include "BusState.h"
#include "Scenario.h"
#include "SimExercise.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kestasim::Scenario scenario;
    QString error;
    const bool ok = kestasim::ParseScenarioJson(
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)), &scenario,
        &error);
    if (ok != error.isEmpty()) // a refusal always says why, and only a refusal does
        abort();
    if (!ok)
        return 0;
    kestasim::BusState state;
    kestasim::ApplyScenario(scenario, &state);
    ExerciseSensors(state, true);
    return 0;
}
