/*
 * Checks how BusGuard lets one job at a time use the sensor bus. Run starts a job at once when the
 * bus is free. A Run made while another job holds the bus waits, tied to a context object, and
 * starts from the event loop after that job ends. WhenFree waits the same way but does not take
 * the bus, RunIfFree refuses when the bus is busy, and Hold takes the bus for its own lifetime.
 * The tests also cover busyChanged, dropping requests whose context object is gone, and catching
 * any error that escapes a job.
 */
#include "core/BusGuard.h"

#include "base/KestaError.h"

#include <QCoreApplication>
#include <QObject>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace {
// Lets the guard hand the bus to waiting requests (they start from the event loop).
void RunPendingEvents() {
    // Several passes let events posted while earlier events are handled run as well, such as a
    // waiting job starting once the job before it gives the bus back.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

TEST(BusGuard, ARequestMadeDuringAJobRunsAfterItOnceHoldingTheBus) {
    BusGuard bus;
    QObject context;
    QStringList order;
    bool busyInside = false;
    // The outer job holds the bus, so each Run inside it only joins the waiting list.
    bus.Run(&context, "program", [&] {
        order << "program begins";
        // as if the restart pause let the start-up timer and a click in, twice each
        bus.Run(&context, "search", [&] {
            busyInside = bus.Busy() && bus.CurrentJob() == "search";
            order << "search";
        });
        // A second "search" while one is already waiting is not queued again: Waiting lists
        // "search" once, and "search again" never runs.
        bus.Run(&context, "search", [&] { order << "search again"; });
        bus.Run(&context, "reset errors", [&] { order << "reset"; });
        // Waiting keeps the order in which the requests were made.
        EXPECT_EQ(bus.Waiting(), (QStringList{"search", "reset errors"}));
        order << "program ends";
    });
    EXPECT_EQ(order, (QStringList{"program begins", "program ends"})) << "nothing ran inside";
    RunPendingEvents();
    EXPECT_EQ(order, (QStringList{"program begins", "program ends", "search", "reset"}));
    // A job started from the waiting list holds the bus, and CurrentJob names that job while it
    // runs.
    EXPECT_TRUE(busyInside);
    EXPECT_FALSE(bus.Busy());
    EXPECT_TRUE(bus.Waiting().isEmpty());
}

TEST(BusGuard, ARequestWhoseWindowIsGoneIsDropped) {
    BusGuard bus;
    QObject owner;
    auto dialog = std::make_unique<QObject>();
    bool ran = false;
    // The request waits with the dialog as its context, because "poll" holds the bus.
    bus.Run(&owner, "poll", [&] { bus.Run(dialog.get(), "change ID tag", [&] { ran = true; }); });
    // Destroying the context before the event loop runs removes the request: it neither runs nor
    // stays in Waiting.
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
        // The WhenFree callback runs with the bus free, so a Run inside it starts at once and
        // holds the bus for its own job.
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
    // The error ends the job at the guard's edge, never in the event loop above it.
    EXPECT_NO_THROW(bus.Run(&context, "poll", [] { throw std::runtime_error("port gone"); }));
    EXPECT_FALSE(bus.Busy());
    // The Hold keeps the bus for its whole scope. A second Hold throws logic_error, RunIfFree
    // returns false without running its job, and CurrentJob still names the first holder.
    const BusGuard::Hold hold(bus, "tool");
    EXPECT_THROW(BusGuard::Hold(bus, "second"), std::logic_error);
    EXPECT_FALSE(bus.RunIfFree("poll", [] {}));
    EXPECT_EQ(bus.CurrentJob(), "tool");
}

TEST(BusGuard, TellsWhenTheBusIsTakenAndGivenBack) {
    BusGuard bus;
    QObject context;
    QList<bool> seen;
    // busyChanged fires once with true when the bus is taken and once with false when it is given
    // back.
    QObject::connect(&bus, &BusGuard::busyChanged, [&](bool busy) { seen << busy; });
    bus.Run(&context, "search", [] {});
    EXPECT_EQ(seen, (QList<bool>{true, false}));
}

// Every way into the bus, run now or after waiting, with a job that throws.
struct EscapeCase {
    const char* way;
    bool queued; // asked for while another job held the bus
    // Starts the failing job through one way in. The RunIfFree case ignores the context object.
    std::function<void(BusGuard&, QObject&, std::function<void()>)> start;
};

class BusGuardNet : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(BusGuardNet, AnErrorThatEscapesAJobEndsItFreesTheBusAndIsReportedOnce) {
    const EscapeCase& c = GetParam();
    BusGuard bus;
    QObject context;
    QStringList heard;
    bool busyWhenHeard = true;
    // The handler receives the job name and the error text, and records whether the bus was still
    // held when it was called.
    bus.SetEscapeHandler([&](const QString& job, const QString& error) {
        heard << job + ": " + error;
        busyWhenHeard = bus.Busy();
    });
    const auto failing = [] {
        // Only the error's description appears in the report, after the job name and a colon.
        throw KestaError(-2147215949, "Cannot write to Comm Port 1", "SensorCommunication");
    };
    bool laterRan = false;
    // In the queued case the failing job is asked for inside "poll", so it waits. "later" queues
    // behind it, and RunPendingEvents runs both.
    if (c.queued) {
        bus.Run(&context, "poll", [&] {
            c.start(bus, context, failing);
            bus.Run(&context, "later", [&] { laterRan = true; });
        });
        RunPendingEvents();
    } else {
        ASSERT_NO_THROW(c.start(bus, context, failing));
        bus.Run(&context, "later", [&] { laterRan = true; });
    }
    // Exactly one report for the one failure, whichever way the job came in.
    EXPECT_EQ(heard, (QStringList{"absolute target strength: Cannot write to Comm Port 1"}));
    EXPECT_FALSE(busyWhenHeard) << "the bus is given back before the error is told";
    EXPECT_FALSE(bus.Busy());
    EXPECT_TRUE(laterRan) << "the bus still takes jobs";
}

TEST(BusGuard, AnyKindOfErrorIsCaughtAtTheEdge) {
    BusGuard bus;
    QString said;
    bus.SetEscapeHandler([&](const QString&, const QString& error) { said = error; });
    // With no context object and a free bus, Run starts the job at once.
    EXPECT_NO_THROW(bus.Run(nullptr, "a", [] { throw std::runtime_error("broken"); }));
    EXPECT_EQ(said, "broken");
    // A thrown value that is not a std::exception is reported as "an unknown error".
    EXPECT_NO_THROW(bus.Run(nullptr, "b", [] { throw 42; }));
    EXPECT_EQ(said, "an unknown error");
    EXPECT_FALSE(bus.Busy());
}

// Five ways in. RunIfFree has no queued variant because it refuses while the bus is held.
std::vector<EscapeCase> EscapeCases() {
    const auto run = [](BusGuard& bus, QObject& context, std::function<void()> job) {
        bus.Run(&context, "absolute target strength", std::move(job));
    };
    const auto whenFree = [](BusGuard& bus, QObject& context, std::function<void()> job) {
        bus.WhenFree(&context, "absolute target strength", std::move(job));
    };
    const auto ifFree = [](BusGuard& bus, QObject&, std::function<void()> job) {
        bus.RunIfFree("absolute target strength", job);
    };
    return {{"Run", false, run},
            {"RunQueued", true, run},
            {"WhenFree", false, whenFree},
            {"WhenFreeQueued", true, whenFree},
            {"RunIfFree", false, ifFree}};
}

// Each instance is named after its way in, for example EachWayIn/BusGuardNet.…/RunQueued.
INSTANTIATE_TEST_SUITE_P(EachWayIn, BusGuardNet, ::testing::ValuesIn(EscapeCases()),
                         [](const auto& info) { return std::string(info.param.way); });
} // namespace
