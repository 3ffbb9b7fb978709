/*
 * Sends maintenance commands through a link to a scripted peer and counts the frames the peer
 * receives. With no code stored, the long code unlocks and "wrong" does not. Once a code is
 * stored, only that code does.
 */
#include "core/Maintenance.h"
#include "link/SensorCommunication.h"
#include "support/ScriptedPeer.h"
#include "support/TestEnvironment.h"

#include <QSettings>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(Maintenance, OnlyTheAccessCodeUnlocks) {
    TestEnvironment::ClearSettings();
    ScriptedPeer peer;
    peer.PublishAsPort(12);
    SensorCommunication link;
    link.SetPortNumber(12);
    link.OpenCommPort();

    SendMaintenanceCommand(link, "wrong", 5);
    SendMaintenanceCommand(link, "Tolvo5206839174", 5);
    {
        QSettings s("Kesta", "Kesta");
        s.setValue("Access/MaintenanceCode", "SiteCode");
    }
    SendMaintenanceCommand(link, "Tolvo5206839174", 6);
    SendMaintenanceCommand(link, "SiteCode", 7);
    TestEnvironment::ClearSettings();

    // The wait gives the peer time to receive the frames before they are counted.
    std::this_thread::sleep_for(50ms);
    const auto frames = peer.Frames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].frame.toHex(' '), QByteArray("aa 05 7e 26 00 53"));
    EXPECT_EQ(static_cast<uint8_t>(frames[1].frame[1]), 7);
}
