#pragma once

#include "FakeSensorPeer.h"
#include "base/Prompter.h"
#include "link/SensorCommunication.h"
#include "sensor/Sensor.h"

#include <gtest/gtest.h>
#include <memory>

// A real link on a real pseudo-terminal to scripted sensors; one sensor at ID tag 5 by default.
class PeerFixture : public ::testing::Test {
protected:
    static constexpr int kPort = 47;
    static constexpr uint8_t kId = 5;

    void SetUp() override {
        ASSERT_TRUE(peer.IsValid());
        FakeSensorPeer::Device d;
        d.code = 101;
        d.fwVersion = 60;
        peer.AddDevice(kId, d);
        peer.PublishAsPort(kPort);
        link.SetPortNumber(kPort);
        link.OpenCommPort();
        ASSERT_TRUE(link.PortIsOpen());
        sensor = std::make_unique<Sensor>(link, kId);
    }

    // The frames the peer saw with this command, in order.
    std::vector<FakeSensorPeer::Frame> FramesOf(int command) const {
        std::vector<FakeSensorPeer::Frame> out;
        for (const auto& f : peer.Frames())
            if (f.Command() == command)
                out.push_back(f);
        return out;
    }

    // Writes are not answered, so the last one may still be on its way when a call returns:
    // wait until the line has been quiet for a while.
    // A loaded machine can hold the peer's reader back, so quiet means three checks in a row.
    void Drain() const {
        int seen = -1;
        int quiet = 0;
        for (int i = 0; i < 200 && quiet < 3; ++i) {
            const int now = peer.Count(-1);
            quiet = now == seen ? quiet + 1 : 0;
            seen = now;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
    }

    // Waits (up to a generous deadline, for loaded machines) until `count` frames with this
    // command have arrived, then until the line is quiet, and returns them.
    std::vector<FakeSensorPeer::Frame> AwaitFramesOf(int command, size_t count) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (FramesOf(command).size() < count && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Drain();
        return FramesOf(command);
    }

    FakeSensorPeer peer;
    SensorCommunication link;
    std::unique_ptr<Sensor> sensor;
    RecordingPrompter prompter;
    ScopedPrompter promptScope{prompter};
};
