// A port that no longer takes bytes must say so: a frame that silently goes nowhere looks to
// the caller like a sensor that ignored it.

#include "link/SensorCommunication.h"
#include "support/PtyPair.h"

#include <functional>
#include <gtest/gtest.h>

namespace {
// Must agree with the KESTA_PORT_31 variable set in the test and with the 31 in the expected
// description "Cannot write to Comm Port 31".
constexpr int kPort = 31;

// One way of breaking the port paired with one way of sending. The four instantiations cover each
// pairing of the two breaks with the two sends.
struct WriteFailureCase {
    const char* name;
    std::function<void(SensorCommunication&, PtyPair&)> breakPort;
    std::function<void(SensorCommunication&)> send;
};

class PortWriteFailure : public ::testing::TestWithParam<WriteFailureCase> {};

// The link opens the slave side of a pseudo-terminal pair. The port is then broken, either by
// closing it through the link or by unplugging the pair. The send must throw the
// errCannotOpenCommPort number with a write description, and that number must count as a link
// error; returning quietly fails the test.
TEST_P(PortWriteFailure, RaisesThePortErrorAndSendsNothing) {
    const WriteFailureCase c = GetParam();
    PtyPair pty;
    ASSERT_TRUE(pty.IsValid());
    qputenv("KESTA_PORT_31", pty.SlavePath().toLocal8Bit());
    SensorCommunication link;
    link.SetPortNumber(kPort);
    link.OpenCommPort();
    c.breakPort(link, pty);
    try {
        c.send(link);
        FAIL() << "the failed write went unreported";
    } catch (const KestaError& e) {
        EXPECT_EQ(e.Number(), SensorCommunication::errCannotOpenCommPort);
        EXPECT_EQ(e.Description(), "Cannot write to Comm Port 31");
        EXPECT_TRUE(LinkErrors::IsLinkError(e.Number()));
    }
    // Checked only while the master end still has a descriptor. Thirty quiet milliseconds with
    // nothing read shows that no byte of the frame went out.
    if (pty.MasterFd() >= 0) {
        EXPECT_TRUE(pty.ReadUntilQuiet(std::chrono::milliseconds(30)).isEmpty());
    }
}

const auto kClosed = [](SensorCommunication& link, PtyPair&) { link.CloseCommPort(); };
const auto kUnplugged = [](SensorCommunication&, PtyPair& pty) { pty.Unplug(); };
const auto kCommand = [](SensorCommunication& link) { link.SendCommand(5, 1, 0, 0); };
const auto kExchange = [](SensorCommunication& link) {
    link.SendCommandAndGetResponse(5, 3, 0, 0);
};

INSTANTIATE_TEST_SUITE_P(
    Ports, PortWriteFailure,
    ::testing::Values(WriteFailureCase{"ClosedCommand", kClosed, kCommand},
                      WriteFailureCase{"ClosedExchange", kClosed, kExchange},
                      WriteFailureCase{"UnpluggedCommand", kUnplugged, kCommand},
                      WriteFailureCase{"UnpluggedExchange", kUnplugged, kExchange}),
    [](const auto& info) { return std::string(info.param.name); });

// The five named numbers must count as link errors. Zero, the two general codes, and the numbers
// just below errCannotOpenCommPort and just above errAcousticDataTimeOut must not.
TEST(LinkErrorNumbers, OnlyTheFiveLinkErrorsCountAsLinkErrors) {
    for (int32_t n :
         {SensorCommunication::errCannotOpenCommPort, SensorCommunication::errNoResponse,
          SensorCommunication::errInvalidIDtag, SensorCommunication::errInvalidChecksum,
          SensorCommunication::errAcousticDataTimeOut})
        EXPECT_TRUE(LinkErrors::IsLinkError(n)) << n;
    for (int32_t n : {KestaError::kGeneralError, KestaError::kInvalidArgument, 0,
                      SensorCommunication::errCannotOpenCommPort - 1,
                      SensorCommunication::errAcousticDataTimeOut + 1})
        EXPECT_FALSE(LinkErrors::IsLinkError(n)) << n;
}
} // namespace
