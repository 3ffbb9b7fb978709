/*
 * Shared link-test helpers: Bytes builds raw frames from integers, and LinkTest gives each test a
 * scripted peer on a pseudo-terminal, which a link opens under one fixed port number.
 */
#pragma once

#include "link/SensorCommunication.h"
#include "support/ScriptedPeer.h"

#include <gtest/gtest.h>
#include <initializer_list>

inline QByteArray Bytes(std::initializer_list<int> v) {
    QByteArray out;
    // Each int is narrowed to char, so values above 255 lose their high bits.
    for (int b : v)
        out.append(static_cast<char>(b));
    return out;
}

// A link on a real pseudo-terminal to a scripted peer.
class LinkTest : public ::testing::Test {
protected:
    static constexpr int kPort = 7;

    void Open(SensorCommunication& link) {
        // The peer must be published under kPort before the link opens that port number.
        peer.PublishAsPort(kPort);
        link.SetPortNumber(kPort);
        link.OpenCommPort();
        ASSERT_TRUE(link.PortIsOpen());
    }
    ScriptedPeer peer;
};
