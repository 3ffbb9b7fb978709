#pragma once

#include "FakeSensorPeer.h"
#include "base/Prompter.h"
#include "link/SensorCommunication.h"
#include "sensor/Sensor.h"
#include "support/TestEnvironment.h"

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
        // The peer answers at once and no test here is about spacing.
        link.SetFrameSpacingMs(TestEnvironment::QuickFrameSpacingMs());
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

    // Writes are not answered, so the last one may still be on its way when a call returns: a
    // marker frame sent after it arrives after it, and then everything sent so far is in.
    // The deadline is only there for a peer that stopped reading (a loaded machine takes far
    // less).
    void Drain() {
        link.SendCommand(FakeSensorPeer::kMarkerId, FakeSensorPeer::kMarkerCommand, 0, 0);
        ASSERT_TRUE(peer.AwaitMarkers(++m_markersSent, std::chrono::seconds(30)))
            << "the peer never saw marker " << m_markersSent;
    }

    // Every frame with this command sent so far, once it has arrived. The count the test expects
    // is the caller's to check on what this returns: after the marker, nothing more can come.
    std::vector<FakeSensorPeer::Frame> AwaitFramesOf(int command, size_t /*expected*/) {
        Drain();
        return FramesOf(command);
    }

    FakeSensorPeer peer;
    SensorCommunication link;
    std::unique_ptr<Sensor> sensor;
    RecordingPrompter prompter;
    ScopedPrompter promptScope{prompter};

private:
    int m_markersSent = 0;
};
