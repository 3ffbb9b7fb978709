#include "DemoBus.h"

#include "core/UserSelections.h"

#include <cstdio>

std::unique_ptr<kestasim::SimBus> Bench::StartDemoBus(const char* who, int start, int stop) {
    kestasim::SimOptions options;
    options.scenario = QStringLiteral("demo");
    options.fast = false;
    auto bus = std::make_unique<kestasim::SimBus>(options);
    QString error;
    if (!bus->Start(&error)) {
        std::fprintf(stderr, "%s: simulator did not start: %s\n", who, qPrintable(error));
        return nullptr;
    }
    qputenv("KESTA_PORT_1", bus->DevicePath().toLocal8Bit());
    UserSelections s;
    s.StartSearchID = start;
    s.StopSearchID = stop;
    s.LastDisplayedIDTag = start;
    SaveUserSelections(s);
    return bus;
}
