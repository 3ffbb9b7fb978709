/*
 * Checks SearchForSensors against a simulated bus. Each test starts a SimBus from a JSON scenario,
 * points port 21 at the simulator's device through an environment variable, and opens the link. It
 * then searches an ID range while a RecordingHost captures the window's messages, list and
 * selection. The assertions compare the sensors found in AppState, the texts shown, and the number
 * of frames of each kind the simulator received.
 */
#include "core/BusSearch.h"
#include "core/AppState.h"
#include "support/SimFixture.h"
#include "support/TestEnvironment.h"

#include "SimBus.h"

#include <gtest/gtest.h>

namespace {
// The port number whose KESTA_PORT_21 variable holds the simulator's device path.
constexpr int kPort = 21;

// Records what the search tells the window.
struct RecordingHost : SearchHost {
    QStringList lines;
    QList<int> listed;
    int selected = -1;
    // Returns the new line's index so that AppendToMessage can extend the same line later.
    int Message(const QString& text) override {
        lines << text;
        return static_cast<int>(lines.size()) - 1;
    }
    void AppendToMessage(int index, const QString& text) override { lines[index] += text; }
    void ClearSensorList() override { listed.clear(); }
    void FillSensorList(const QList<int>& found, int lastDisplayed) override {
        listed = found;
        // The last displayed ID stays selected only if the search found it again; otherwise
        // nothing is selected (-1).
        selected = found.contains(lastDisplayed) ? lastDisplayed : -1;
    }
    void HideEstablishComm() override {}
    void ProcessEvents() override {}
};

class BusSearchTest : public ::testing::Test {
protected:
    void StartBus(const QString& json) {
        kestasim::SimOptions o;
        o.scenario = WriteScenarioFile(json);
        o.fast = true;
        sim = std::make_unique<kestasim::SimBus>(o);
        QString error;
        ASSERT_TRUE(sim->Start(&error)) << error.toStdString();
        // The variable must be set before OpenCommPort, so that port 21 opens the simulator's
        // device.
        qputenv(qPrintable(QStringLiteral("KESTA_PORT_%1").arg(kPort)),
                sim->DevicePath().toLocal8Bit());
        app.Link().SetPortNumber(kPort);
        app.Link().OpenCommPort();
    }
    void Search(int start, int stop, bool oneSensor = false, int last = 1) {
        SearchOptions o;
        o.start = start;
        o.stop = stop;
        o.port = kPort;
        o.oneSensor = oneSensor;
        o.lastDisplayedIDTag = last;
        // Counters are reset so that frame counts describe this search alone.
        sim->ResetCounters();
        SearchForSensors(app, host, o);
    }

    std::unique_ptr<kestasim::SimBus> sim;
    AppState app;
    RecordingHost host;
};

TEST_F(BusSearchTest, NarrowRangeCostsOneStatusAndOneIdentification) {
    StartBus(R"({"sensors": [{"id": 5, "code": 102, "firmware": 72},
                             {"id": 6, "code": 101, "firmware": 70}]})");
    Search(5, 5);
    // Searching ID 5 alone costs one frame of kind 3 and one of kind 123, the status and
    // identification that the test name refers to. Sensor 6 is never asked.
    EXPECT_EQ(sim->FramesReceived(3), 1);
    EXPECT_EQ(sim->FramesReceived(123), 1);
    EXPECT_EQ(sim->FramesReceived(), 2);
    EXPECT_EQ(app.Found(), QList<int>({5}));
    ASSERT_NE(app.SensorAt(5), nullptr);
    EXPECT_EQ(app.SensorAt(6), nullptr);
    // A one-ID range gives the first line without the trailing "..." that the range 1 to 6 shows.
    EXPECT_EQ(host.lines.first(), "Searching for Sensors 5 to 5 on Port 21");
    EXPECT_EQ(host.lines.last(), "1 Sensor found");
}

TEST_F(BusSearchTest, SortsOutForeignAndUnmarkedDevicesAndListsBootloaders) {
    StartBus(R"({"sensors": [{"id": 1, "kind": "foreign"},
                             {"id": 2, "code": 141, "firmware": 70, "plus": false},
                             {"id": 3, "kind": "bootloader"},
                             {"id": 4, "code": 142, "firmware": 70, "plus": true},
                             {"id": 6, "code": 147, "firmware": 65}]})");
    Search(1, 6, false, 4);
    EXPECT_EQ(app.Found(), QList<int>({3, 4, 6}));
    EXPECT_TRUE(app.SensorAt(3)->BootloaderOnly());
    EXPECT_FALSE(app.SensorAt(4)->BootloaderOnly());
    const QString foreign =
        "Non-RQ40A or RT-20 Series sensor. Remove it from the communications bus.";
    // IDs 1 and 2, a foreign device and one with "plus" false, are the two left out, and each gets
    // the removal message.
    EXPECT_EQ(host.lines.count(foreign), 2) << host.lines.join('\n').toStdString();
    EXPECT_EQ(host.lines.first(), "Searching for Sensors 1 to 6 on Port 21...");
    EXPECT_EQ(host.lines.last(), "3 Sensors found");
    EXPECT_EQ(host.listed, QList<int>({3, 4, 6}));
    EXPECT_EQ(host.selected, 4);
    // the bootloader-only unit was never asked who it is
    EXPECT_EQ(sim->FramesReceived(123), 4);
}

TEST_F(BusSearchTest, OneSensorStopsAtTheFirst) {
    StartBus(R"({"sensors": [{"id": 3, "code": 100, "firmware": 30},
                             {"id": 7, "code": 106, "firmware": 40}]})");
    // The search stops at the first sensor found: IDs 1 and 2 get a status frame twice each and ID
    // 3 once, which makes the 5 counted below.
    Search(1, 10, true, 7);
    EXPECT_EQ(app.Found(), QList<int>({3}));
    // ID 7 was last displayed but not found, so nothing is selected.
    EXPECT_EQ(host.selected, -1);
    // ID tags 1 and 2 are asked twice (the link's retry), 3 once, 4 and up never
    EXPECT_EQ(sim->FramesReceived(3), 5);
}

TEST_F(BusSearchTest, NewSearchReleasesTheOldSensors) {
    StartBus(R"({"sensors": [{"id": 2, "code": 100, "firmware": 30}]})");
    Search(1, 3);
    ASSERT_EQ(app.Found(), QList<int>({2}));
    // After unplugging, a fresh search must drop the old Sensor object, not keep it. Zero still
    // reads "0 Sensor found".
    sim->Control("unplug 2");
    Search(1, 3);
    EXPECT_TRUE(app.Found().isEmpty());
    EXPECT_EQ(app.SensorAt(2), nullptr);
    EXPECT_EQ(host.lines.last(), "0 Sensor found");
}
} // namespace
