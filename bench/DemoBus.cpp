/*
 * Starts simulated buses at wire speed for the benches. StartDemoBus builds on StartWireTimedBus,
 * then names port 1 after the bus's device and saves start..stop as the stored search range, so a
 * window or tool started afterwards searches that range on the simulator.
 */
#include "DemoBus.h"

#include "core/UserSelections.h"

#include <cstdio>

std::unique_ptr<kestasim::SimBus> Bench::StartWireTimedBus(const char* who, const QString& scenario,
                                                           const QString& link) {
    kestasim::SimOptions options;
    options.scenario = scenario;
    options.fast = false;
    options.link = link;
    auto bus = std::make_unique<kestasim::SimBus>(options);
    QString error;
    if (!bus->Start(&error)) {
        std::fprintf(stderr, "%s: simulator did not start: %s\n", who, qPrintable(error));
        return nullptr;
    }
    return bus;
}

std::unique_ptr<kestasim::SimBus> Bench::StartDemoBus(const char* who, int start, int stop) {
    auto bus = StartWireTimedBus(who, QStringLiteral("demo"));
    if (!bus)
        return nullptr;
    qputenv("KESTA_PORT_1", bus->DevicePath().toLocal8Bit());
    UserSelections s;
    s.StartSearchID = start;
    s.StopSearchID = stop;
    // The displayed sensor starts at the range's first ID, so it is always inside start..stop.
    s.LastDisplayedIDTag = start;
    SaveUserSelections(s);
    return bus;
}
