// kesta-sim's control language, one line after another against the demo bus, with the bus's
// sensors put through a client's commands after each line that changed something.

#include "BusState.h"
#include "Scenario.h"
#include "SimExercise.h"

#include <cstdlib>

namespace {
kestasim::Scenario g_demo;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    QString error;
    if (!kestasim::LoadScenario(QStringLiteral("demo"), &g_demo, &error))
        abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kestasim::BusState state;
    kestasim::ApplyScenario(g_demo, &state);
    // With the instrument, so its lines reach their parsing and not only the refusal.
    state.hasInstrument = true;
    const QByteArray input =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const QByteArray& line : input.split('\n')) {
        if (kestasim::RunControl(state, QString::fromUtf8(line)).startsWith(QLatin1String("ok")))
            ExerciseSensors(state, false);
    }
    ExerciseSensors(state, true);
    return 0;
}
