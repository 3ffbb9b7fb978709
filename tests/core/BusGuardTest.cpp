#include "core/BusGuard.h"

#include <QCoreApplication>
#include <QObject>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace {
// Lets the guard hand the bus to waiting requests (they start from the event loop).
void RunPendingEvents() {
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

TEST(BusGuard, ARequestMadeDuringAJobRunsAfterItOnceHoldingTheBus) {
    BusGuard bus;
    QObject context;
    QStringList order;
    bool busyInside = false;
    bus.Run(&context, "program", [&] {
        order << "program begins";
        // as if the restart pause let the start-up timer and a click in, twice each
        bus.Run(&context, "search", [&] {
            busyInside = bus.Busy() && bus.CurrentJob() == "search";
            order << "search";
        });
        bus.Run(&context, "search", [&] { order << "search again"; });
        bus.Run(&context, "reset errors", [&] { order << "reset"; });
        EXPECT_EQ(bus.Waiting(), (QStringList{"search", "reset errors"}));
        order << "program ends";
    });
    EXPECT_EQ(order, (QStringList{"program begins", "program ends"})) << "nothing ran inside";
    RunPendingEvents();
    EXPECT_EQ(order, (QStringList{"program begins", "program ends", "search", "reset"}));
    EXPECT_TRUE(busyInside);
    EXPECT_FALSE(bus.Busy());
    EXPECT_TRUE(bus.Waiting().isEmpty());
}

TEST(BusGuard, ARequestWhoseWindowIsGoneIsDropped) {
    BusGuard bus;
    QObject owner;
    auto dialog = std::make_unique<QObject>();
    bool ran = false;
    bus.Run(&owner, "poll", [&] { bus.Run(dialog.get(), "change ID tag", [&] { ran = true; }); });
    dialog.reset();
    RunPendingEvents();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(bus.Waiting().isEmpty());
}

TEST(BusGuard, WhenFreeWaitsForTheBusButDoesNotHoldIt) {
    BusGuard bus;
    QObject context;
    bool heldWhileFree = true;
    bool jobInsideRan = false;
    bus.Run(&context, "poll", [&] {
        bus.WhenFree(&context, "open dialog", [&] {
            heldWhileFree = bus.Busy();
            // the dialog's own button starts a job at once
            bus.Run(&context, "open port", [&] { jobInsideRan = bus.Busy(); });
        });
    });
    RunPendingEvents();
    EXPECT_FALSE(heldWhileFree);
    EXPECT_TRUE(jobInsideRan);
}

TEST(BusGuard, AJobThatThrowsGivesTheBusBackAndHoldingItTwiceIsRefused) {
    BusGuard bus;
    QObject context;
    EXPECT_THROW(bus.Run(&context, "poll", [] { throw std::runtime_error("port gone"); }),
                 std::runtime_error);
    EXPECT_FALSE(bus.Busy());
    const BusGuard::Hold hold(bus, "tool");
    EXPECT_THROW(BusGuard::Hold(bus, "second"), std::logic_error);
    EXPECT_FALSE(bus.RunIfFree("poll", [] {}));
    EXPECT_EQ(bus.CurrentJob(), "tool");
}

TEST(BusGuard, TellsWhenTheBusIsTakenAndGivenBack) {
    BusGuard bus;
    QObject context;
    QList<bool> seen;
    QObject::connect(&bus, &BusGuard::busyChanged, [&](bool busy) { seen << busy; });
    bus.Run(&context, "search", [] {});
    EXPECT_EQ(seen, (QList<bool>{true, false}));
}
} // namespace
