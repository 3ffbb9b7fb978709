// The Telnet side of an RFC 2217 port: byte 255 both ways, negotiation kept out of the data.
#include "link/TelnetCodec.h"
#include "link/NetworkAddress.h"

#include <gtest/gtest.h>

namespace {
// Builds a byte array from ints, each cast to char, so bytes up to 255 can be written as numbers.
QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray b;
    for (int v : values)
        b.append(static_cast<char>(v));
    return b;
}

// Each data byte 255 goes out doubled. Two 255s in a row become four, and the single-byte overload
// turns 255 into two.
TEST(TelnetCodec, DataByte255IsDoubledOnTheWayOut) {
    EXPECT_EQ(TelnetCodec::Escape(Bytes({0xAA, 255, 3, 255, 255})),
              Bytes({0xAA, 255, 255, 3, 255, 255, 255, 255}));
    EXPECT_EQ(TelnetCodec::Escape(255), Bytes({255, 255}));
}

TEST(TelnetCodec, NegotiationAndSubnegotiationNeverReachTheData) {
    // What ser2net sends on connect, a port-command answer with a doubled 255 inside, and data
    // of 255 — split at every point, since TCP may cut anywhere.
    const QByteArray wire =
        Bytes({255, 251, 3,   255, 253, 3,   255, 251, 1,   255, 254, 1,   255, 253,
               0,   255, 251, 0,   255, 253, 44,  7,   255, 255, 255, 250, 44,  101,
               0,   0,   255, 255, 255, 240, 8,   255, 241, 255, 255, 9});
    // Each cut splits the wire into two Feed calls on one codec, from an empty first part to an
    // empty second. State carried between calls must give the same data and replies at every cut.
    for (int cut = 0; cut <= wire.size(); ++cut) {
        TelnetCodec codec;
        // Opening is called first, as OpeningSetsTheLineAt19200EightNoneOne shows it sends WILL
        // for COM-PORT; its bytes are not used here.
        codec.Opening();
        QByteArray data, replies;
        codec.Feed(wire.left(cut), &data, &replies);
        codec.Feed(wire.mid(cut), &data, &replies);
        // Data is only 7, the 255 from the first doubled pair, 8, the 255 from the last doubled
        // pair, and 9. The doubled 255 inside the subnegotiation and the 255 241 pair stay out.
        EXPECT_EQ(data, Bytes({7, 255, 8, 255, 9})) << "cut at " << cut;
        // ECHO (1) is refused; binary, go-ahead suppression and COM-PORT were offered already.
        EXPECT_EQ(replies, Bytes({255, 254, 1})) << "cut at " << cut;
    }
}

// Two DO 0 requests get one WILL 0. DO 24 gets WON'T (252) and WILL 24 gets DON'T (254), so an
// option the codec does not take is refused in both directions.
TEST(TelnetCodec, EachRequestIsAnsweredOnceAndUnknownOptionsRefused) {
    TelnetCodec codec;
    QByteArray data, replies;
    codec.Feed(Bytes({255, 253, 0, 255, 253, 0, 255, 253, 24, 255, 251, 24}), &data, &replies);
    EXPECT_TRUE(data.isEmpty());
    EXPECT_EQ(replies, Bytes({255, 251, 0, 255, 252, 24, 255, 254, 24}));
}

// Opening carries WILL COM-PORT and subnegotiations for baud, data size, parity and stop size.
// 19200 is 75 × 256, sent as the four bytes 0 0 0x4B 0.
TEST(TelnetCodec, OpeningSetsTheLineAt19200EightNoneOne) {
    TelnetCodec codec;
    const QByteArray o = codec.Opening();
    EXPECT_TRUE(o.contains(Bytes({255, 251, 44}))) << "WILL COM-PORT-OPTION";
    EXPECT_TRUE(o.contains(Bytes({255, 250, 44, 1, 0, 0, 0x4B, 0, 255, 240}))) << "19200 baud";
    EXPECT_TRUE(o.contains(Bytes({255, 250, 44, 2, 8, 255, 240}))) << "8 data bits";
    EXPECT_TRUE(o.contains(Bytes({255, 250, 44, 3, 1, 255, 240}))) << "no parity";
    EXPECT_TRUE(o.contains(Bytes({255, 250, 44, 4, 1, 255, 240}))) << "1 stop bit";
    // PurgeReceived is static and returns a fixed sequence: COM-PORT subcommand 12 with value 1.
    EXPECT_EQ(TelnetCodec::PurgeReceived(), Bytes({255, 250, 44, 12, 1, 255, 240}));
}

struct AddressCase {
    const char* text;
    bool ok;
    NetworkAddress::Mode mode;
    const char* host;
    int port;
    int allowance;
};

class NetworkAddressParse : public ::testing::TestWithParam<AddressCase> {};

// A refused text must come with a reason. An accepted one must print to a string that parses back
// to the same string.
TEST_P(NetworkAddressParse, OnlyHostAndPortAreTakenAndNothingElse) {
    const AddressCase c = GetParam();
    QString why;
    const std::optional<NetworkAddress> a = NetworkAddress::Parse(QString::fromUtf8(c.text), &why);
    ASSERT_EQ(a.has_value(), c.ok) << c.text;
    if (!c.ok) {
        EXPECT_FALSE(why.isEmpty());
        return;
    }
    EXPECT_EQ(a->mode, c.mode);
    EXPECT_EQ(a->host, QString::fromUtf8(c.host));
    EXPECT_EQ(a->port, c.port);
    EXPECT_EQ(a->allowanceMs, c.allowance);
    EXPECT_EQ(NetworkAddress::Parse(a->ToString())->ToString(), a->ToString()) << "round trip";
}

using M = NetworkAddress::Mode;
// The scheme is case-insensitive, an IPv6 host loses its brackets, and allowance defaults to 0
// while 9999 is refused. Port 0, port 70000, a missing port, shell characters, a trailing path and
// a bare device path all fail.
INSTANTIATE_TEST_SUITE_P(
    Cases, NetworkAddressParse,
    ::testing::Values(AddressCase{"tcp://192.168.1.20:4001", true, M::Raw, "192.168.1.20", 4001, 0},
                      AddressCase{"rfc2217://plant-gw.local:2217?allowance=40", true, M::Rfc2217,
                                  "plant-gw.local", 2217, 40},
                      AddressCase{"TCP://[::1]:7000", true, M::Raw, "::1", 7000, 0},
                      AddressCase{"tcp://host:0", false, M::Raw, "", 0, 0},
                      AddressCase{"tcp://host:70000", false, M::Raw, "", 0, 0},
                      AddressCase{"tcp://host", false, M::Raw, "", 0, 0},
                      AddressCase{"tcp://a;rm -rf ~:4001", false, M::Raw, "", 0, 0},
                      AddressCase{"tcp://$(reboot):4001", false, M::Raw, "", 0, 0},
                      AddressCase{"tcp://host:4001/../../etc", false, M::Raw, "", 0, 0},
                      AddressCase{"rfc2217://host:4001?allowance=9999", false, M::Raw, "", 0, 0},
                      AddressCase{"/dev/ttyUSB0", false, M::Raw, "", 0, 0}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });
} // namespace
