/*
 * Drives SensorCommunication against the scripted peer of the LinkTest fixture and checks the
 * bytes it puts on the wire, the answers it accepts, its retries and its timing. A request is six
 * bytes: 170, ID tag, command, data low, data high, and the byte sum kept to its low 8 bits. A
 * six-byte answer ends with the sum of its first five bytes. Tests that measure spacing hand the
 * link a RecordingSerialPort, so gaps are taken where frames enter the port. Acoustic tests check
 * the size and timeout chosen by frequency class, and the last test reads the traffic log file.
 */
#include "LinkFixture.h"
#include "RecordingSerialPort.h"
#include "link/SerialTrafficLog.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace std::chrono;
using Clock = steady_clock;

namespace {

// Answers a status request for ID tag `id` with a fixed status.
ScriptedPeer::Responder StatusFrom(int id) {
    // The answer's sixth byte is the sum of the five given, so for tag 5 it is 5+10+0+90+19 = 124.
    return [id](const QByteArray&, int) { return ScriptedPeer::Response(id, 10, 0, 90, 19); };
}

// A request's four arguments and the six bytes expected on the wire for them.
struct FrameCase {
    int id, command, data, dataHigh;
    QByteArray expected;
};

class FrameOnTheWire : public LinkTest, public ::testing::WithParamInterface<FrameCase> {};

// Waits up to 500 ms for the peer to hold one whole frame, then compares in hex so a failure shows
// every byte.
TEST_P(FrameOnTheWire, DataRuleAndChecksum) {
    const FrameCase c = GetParam();
    SensorCommunication link;
    Open(link);
    link.SendCommand(c.id, c.command, c.data, c.dataHigh);
    const auto deadline = Clock::now() + 500ms;
    while (peer.FrameCount() < 1 && Clock::now() < deadline)
        std::this_thread::sleep_for(2ms);
    ASSERT_EQ(peer.FrameCount(), 1);
    EXPECT_EQ(peer.Frames()[0].frame.toHex(' '), c.expected.toHex(' '));
}

// Worked example: 300 is 256+44, so data low is 44 and high is 1, and the sum 170+5+103+44+1 = 323
// is sent as 67. With data 200, the given high byte 7 is sent, and the sum 485 becomes 229. With
// tag 0, 293 becomes 37 and 1, and the sum 318 becomes 62.
INSTANTIATE_TEST_SUITE_P(
    Frames, FrameOnTheWire,
    ::testing::Values(
        // above 255: data fills both bytes and the separate high byte is ignored
        FrameCase{5, 103, 300, 7, Bytes({170, 5, 103, 44, 1, 67})},
        FrameCase{5, 103, 200, 7, Bytes({170, 5, 103, 200, 7, 229})},
        FrameCase{5, 3, 0, 0, Bytes({170, 5, 3, 0, 0, 178})},
        // byte sum 426 goes out as 170
        FrameCase{5, 100, 151, 0, Bytes({170, 5, 100, 151, 0, 170})},
        FrameCase{0, 110, 293, 0, Bytes({170, 0, 110, 37, 1, 62})}));

// Byte is 1-based over the six answer bytes, so Byte(6) is the checksum 124. A good first answer
// means only one frame is sent.
TEST_F(LinkTest, ReturnsResponseBytesInOrder) {
    peer.SetResponder(StatusFrom(5));
    SensorCommunication link;
    Open(link);
    const ResponseBytes r = link.SendCommandAndGetResponse(5, 3, 0, 0);
    EXPECT_EQ(r.Byte(1), 5);
    EXPECT_EQ(r.Byte(2), 10);
    EXPECT_EQ(r.Byte(4), 90);
    EXPECT_EQ(r.Byte(5), 19);
    EXPECT_EQ(r.Byte(6), 124);
    EXPECT_EQ(peer.FrameCount(), 1);
}

// The peer gives this same answer to every request; error is the number expected from the call.
struct BadAnswerCase {
    const char* name;
    int requestId;
    QByteArray answer;
    int32_t error; // 0: accepted
};

class BadAnswers : public LinkTest, public ::testing::WithParamInterface<BadAnswerCase> {};

// In an error case both attempts get the same bad answer. The link must therefore send twice and
// then throw from GetResponse with the case's number. An accepted answer needs a single frame.
TEST_P(BadAnswers, RetriedOnceThenReported) {
    const BadAnswerCase c = GetParam();
    peer.SetResponder([&](const QByteArray&, int) { return c.answer; });
    SensorCommunication link;
    Open(link);
    if (c.error == 0) {
        EXPECT_NO_THROW(link.SendCommandAndGetResponse(c.requestId, 3, 0, 0));
        EXPECT_EQ(peer.FrameCount(), 1);
        return;
    }
    try {
        link.SendCommandAndGetResponse(c.requestId, 3, 0, 0);
        FAIL() << "no error raised";
    } catch (const KestaError& e) {
        EXPECT_EQ(e.Number(), c.error);
        EXPECT_EQ(e.Source(), "SensorCommunication Class - GetResponse Function");
    }
    EXPECT_EQ(peer.FrameCount(), 2) << "exactly one retry";
}

// A request to tag 0 accepts an answer from tag 9. A checksum of 125 instead of 124 gives the
// checksum error. Five bytes never make a whole answer, so they end as no response.
INSTANTIATE_TEST_SUITE_P(
    Answers, BadAnswers,
    ::testing::Values(BadAnswerCase{"WrongId", 5, ScriptedPeer::Response(9, 10, 0, 90, 19),
                                    SensorCommunication::errInvalidIDtag},
                      BadAnswerCase{"AnyIdForTagZero", 0, ScriptedPeer::Response(9, 10, 0, 90, 19),
                                    0},
                      BadAnswerCase{"BadChecksum", 5, Bytes({5, 10, 0, 90, 19, 125}),
                                    SensorCommunication::errInvalidChecksum},
                      BadAnswerCase{"FiveBytes", 5, Bytes({5, 10, 0, 90, 19}),
                                    SensorCommunication::errNoResponse}),
    [](const auto& info) { return std::string(info.param.name); });

// No responder is set, so each attempt runs its full wait. The RecordingSerialPort is read through
// a reference taken before it was moved into the link, which keeps it for the rest of the test.
TEST_F(LinkTest, SilenceTimesOutThenRetriesAfterPause) {
    auto recording = std::make_unique<RecordingSerialPort>();
    const RecordingSerialPort& port = *recording;
    SensorCommunication link(std::move(recording));
    Open(link);
    const auto start = Clock::now();
    EXPECT_THROW(link.SendCommandAndGetResponse(5, 3, 0, 0), KestaError);
    const auto took = Clock::now() - start;
    EXPECT_EQ(peer.Frames().size(), 2u);
    // the first wait (66 ms) and the pause (10 ms) lie between the two frames; then a second wait
    const auto& starts = port.FrameStarts();
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_GE(starts[1] - starts[0], 76ms);
    // 142 ms: both 66 ms waits plus the 10 ms pause.
    EXPECT_GE(took, 2 * 66ms + 10ms);
}

// Five commands that expect no answer. Each of the four gaps between recorded frame starts must be
// at least 10 ms, so the first and last starts are at least 40 ms apart.
TEST_F(LinkTest, FrameStartsAtLeastTenMillisecondsApart) {
    auto recording = std::make_unique<RecordingSerialPort>();
    const RecordingSerialPort& port = *recording;
    SensorCommunication link(std::move(recording));
    Open(link);
    for (int i = 0; i < 5; ++i)
        link.SendCommand(5, 1, 0, 0);
    const auto deadline = Clock::now() + 500ms;
    while (peer.FrameCount() < 5 && Clock::now() < deadline)
        std::this_thread::sleep_for(2ms);
    ASSERT_EQ(peer.FrameCount(), 5) << "every frame arrives whole";
    // Measured where the program starts each frame, which scheduling cannot bring closer.
    const auto& starts = port.FrameStarts();
    ASSERT_EQ(starts.size(), 5u);
    for (size_t i = 1; i < starts.size(); ++i)
        EXPECT_GE(starts[i] - starts[i - 1], 10ms) << "gap " << i;
    EXPECT_GE(starts[4] - starts[0], 40ms);
}

// On a single-wire bus the link reads its own request back first. The responder returns the
// request followed by the status answer, and the link must skip those six echoed bytes and return
// the answer without a retry.
TEST_F(LinkTest, SingleWireEchoIsConsumedBeforeTheAnswer) {
    peer.SetResponder([](const QByteArray& frame, int) {
        return frame + ScriptedPeer::Response(5, 10, 0, 90, 19);
    });
    SensorCommunication link;
    Open(link);
    link.SetSingleWireComm(true);
    const ResponseBytes r = link.SendCommandAndGetResponse(5, 3, 0, 0);
    EXPECT_EQ(r.Byte(1), 5);
    EXPECT_EQ(r.Byte(4), 90);
    EXPECT_EQ(peer.FrameCount(), 1);
}

TEST_F(LinkTest, SingleWireWithoutEchoWaitsAboutTwentyMilliseconds) {
    SensorCommunication link;
    Open(link);
    link.SetSingleWireComm(true);
    link.SendCommand(5, 1, 0, 0); // the first frame needs no spacing wait
    const auto start = Clock::now();
    link.SendCommand(5, 1, 0, 0);
    // Only the second send is timed, and without any echo it must take at least 20 ms.
    EXPECT_GE(Clock::now() - start, 20ms);
}

// echoMode picks what the peer returns to every frame. expectFrames is how many frames the peer
// holds 30 ms after detection.
struct AutoSetCase {
    const char* name;
    int echoMode; // 0 silent, 1 echo, 2 other bytes
    bool expectSingleWire;
    int expectFrames;
};

class AutoSet : public LinkTest, public ::testing::WithParamInterface<AutoSetCase> {};

// Detection sends AA FE 02 00 00 AA; its last byte is 170+254+2 = 426 kept to its low 8 bits. Only
// an exact echo turns single-wire mode on. Silence leaves it off after one frame. Six other bytes
// leave it off with four frames counted.
TEST_P(AutoSet, DetectsEchoingBus) {
    const AutoSetCase c = GetParam();
    peer.SetResponder([&](const QByteArray& frame, int) {
        if (c.echoMode == 1)
            return frame;
        if (c.echoMode == 2)
            return Bytes({1, 2, 3, 4, 5, 6});
        return QByteArray();
    });
    SensorCommunication link;
    Open(link);
    link.AutoSetSingleWireComm();
    EXPECT_EQ(link.SingleWireComm(), c.expectSingleWire);
    // Lets any frame sent after detection reach the peer before frames are counted.
    std::this_thread::sleep_for(30ms);
    const auto frames = peer.Frames();
    ASSERT_EQ(static_cast<int>(frames.size()), c.expectFrames);
    EXPECT_EQ(frames[0].frame.toHex(' '), Bytes({0xAA, 0xFE, 0x02, 0, 0, 0xAA}).toHex(' '));
}

INSTANTIATE_TEST_SUITE_P(Buses, AutoSet,
                         ::testing::Values(AutoSetCase{"Silent", 0, false, 1},
                                           AutoSetCase{"Echoes", 1, true, 1},
                                           AutoSetCase{"OtherBytes", 2, false, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

// The peer answers only command 100, with 400 bytes counting modulo 251. 210 without low voltage
// is the 400-byte class, so one request, 170 5 100 1 0 (sum 276 sent as 20), brings all of them
// back.
TEST_F(LinkTest, AcousticDataArrivesWhole) {
    peer.SetResponder([](const QByteArray& frame, int) {
        QByteArray wave;
        for (int i = 0; i < 400; ++i)
            wave.append(static_cast<char>(i % 251));
        return frame.at(2) == 100 ? wave : QByteArray();
    });
    SensorCommunication link;
    Open(link);
    const auto data = link.GetAcousticData(5, 210, false, true, false, 0);
    ASSERT_EQ(data.size(), 400u);
    EXPECT_EQ(data[0], 0);
    EXPECT_EQ(data[399], 399 % 251);
    const auto frames = peer.Frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].frame.toHex(' '), Bytes({170, 5, 100, 1, 0, 20}).toHex(' '));
}

// The peer never answers. With 2 as the last argument the request goes out three times before the
// acoustic timeout is raised.
TEST_F(LinkTest, AcousticRetriesThenTimesOut) {
    SensorCommunication link;
    Open(link);
    try {
        link.GetAcousticData(5, 210, true, false, true, 2);
        FAIL() << "no error raised";
    } catch (const KestaError& e) {
        EXPECT_EQ(e.Number(), SensorCommunication::errAcousticDataTimeOut);
        EXPECT_EQ(e.Description(), "Time out waiting for ultrasonic data");
    }
    EXPECT_EQ(peer.FrameCount(), 3);
}

// A sensor told to stop after some blocks sends only those: the link reads exactly the count it
// is given, and no more than the sensor sent when it sends more.
TEST_F(LinkTest, AcousticDataReadsTheByteCountItIsGiven) {
    // sent is what the peer returns and asked is the count passed in. The result and
    // AcousticBuffer must both hold exactly asked bytes, even when the peer sends more.
    struct Case {
        int sent, asked;
    } cases[] = {{240, 240}, {800, 240}, {80, 80}, {800, 800}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.asked << " of " << c.sent);
        peer.SetResponder([c](const QByteArray& frame, int) {
            QByteArray wave;
            for (int i = 0; i < c.sent; ++i)
                wave.append(static_cast<char>(i * 3 % 251));
            return frame.at(2) == 100 ? wave : QByteArray();
        });
        SensorCommunication link;
        Open(link);
        const auto data = link.GetAcousticData(5, 150, false, false, true, 0, c.asked);
        ASSERT_EQ(data.size(), static_cast<size_t>(c.asked));
        // Samples the first, middle and last bytes against the pattern. For example, index 120 of
        // 240 holds 360 mod 251 = 109.
        for (int i : {0, c.asked / 2, c.asked - 1})
            EXPECT_EQ(data[static_cast<size_t>(i)], i * 3 % 251) << i;
        EXPECT_EQ(link.AcousticBuffer().size(), static_cast<size_t>(c.asked));
    }
}

TEST_F(LinkTest, AShortCountKeepsTheWholeTransfersTimeOut) {
    // One byte short of the 240 asked for: the 150 kHz class's 900 ms pass before giving up.
    peer.SetResponder([](const QByteArray& frame, int) {
        // Passing a count does not shorten the wait. With one retry, both attempts use the full
        // 900 ms, hence the 1800 ms floor and two frames.
        return frame.at(2) == 100 ? QByteArray(239, '\x10') : QByteArray();
    });
    SensorCommunication link;
    Open(link);
    const auto start = Clock::now();
    try {
        link.GetAcousticData(5, 150, false, false, false, 1, 240);
        FAIL() << "no error raised";
    } catch (const KestaError& e) {
        EXPECT_EQ(e.Number(), SensorCommunication::errAcousticDataTimeOut);
    }
    EXPECT_GE(Clock::now() - start, 2 * 900ms);
    EXPECT_EQ(peer.FrameCount(), 2);
}

// 0, a negative count, and counts above the 150 class's 800 bytes are each refused with an
// invalid-argument error naming 1 to 800. The 20 ms sleep gives any stray frame time to arrive
// before checking that none was sent.
TEST_F(LinkTest, AByteCountOutsideTheTransferIsRefusedBeforeAnythingIsSent) {
    SensorCommunication link;
    Open(link);
    for (int count : {0, -80, 801, 1680}) {
        SCOPED_TRACE(count);
        try {
            link.GetAcousticData(5, 150, false, false, false, 0, count);
            FAIL() << "no error raised";
        } catch (const KestaError& e) {
            EXPECT_EQ(e.Number(), KestaError::kInvalidArgument);
            EXPECT_TRUE(e.Description().contains("1 to 800")) << e.Description().toStdString();
        }
    }
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(peer.FrameCount(), 0);
}

// AcousticTransfer maps frequency and the low-voltage flag to a byte count and a timeout in ms.
// 210 drops from 400 to 320 bytes at low voltage, 150 and 140 share 800 and 900, and 95 gives 1680
// and 1600. 160 has no class, so the call returns false.
TEST(AcousticSizes, ByFrequencyClass) {
    struct Row {
        int freq;
        bool lowVoltage;
        int bytes, timeout;
    };
    for (const Row& r :
         {Row{210, false, 400, 300}, Row{210, true, 320, 300}, Row{95, false, 1680, 1600},
          Row{150, false, 800, 900}, Row{140, true, 800, 900}}) {
        int bytes = 0, timeout = 0;
        ASSERT_TRUE(SensorCommunication::AcousticTransfer(r.freq, r.lowVoltage, &bytes, &timeout));
        EXPECT_EQ(bytes, r.bytes) << r.freq;
        EXPECT_EQ(timeout, r.timeout) << r.freq;
    }
    int bytes = 0, timeout = 0;
    EXPECT_FALSE(SensorCommunication::AcousticTransfer(160, false, &bytes, &timeout));
}

// 160 has no transfer class, so the call throws before any frame is written.
TEST_F(LinkTest, UnsupportedFrequencySendsNothing) {
    SensorCommunication link;
    Open(link);
    EXPECT_THROW(link.GetAcousticData(5, 160, false, false, false, 0), KestaError);
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(peer.FrameCount(), 0);
}

// KESTA_PORT_9 points at a path that does not exist. The error carries the port number and the
// OpenCommPort source, and the link reports itself closed afterwards.
TEST(LinkOpen, MissingPortRaisesCannotOpen) {
    qputenv("KESTA_PORT_9", "/dev/nonexistent-kesta-port");
    SensorCommunication link;
    link.SetPortNumber(9);
    try {
        link.OpenCommPort();
        FAIL() << "no error raised";
    } catch (const KestaError& e) {
        EXPECT_EQ(e.Number(), SensorCommunication::errCannotOpenCommPort);
        EXPECT_EQ(e.Description(), "Cannot Open Comm Port 9");
        EXPECT_EQ(e.Source(), "SensorDLL - OpenCommPort Function");
    }
    EXPECT_FALSE(link.PortIsOpen());
}

// The first request gets a good answer and the second one from tag 9, so the log holds traffic in
// both directions plus the invalid ID line. The inner block destroys the link before monitoring is
// switched off and the file is read.
TEST_F(LinkTest, TrafficLogLineShapes) {
    peer.SetResponder([](const QByteArray&, int index) {
        return index == 0 ? ScriptedPeer::Response(5, 10, 0, 90, 19)
                          : ScriptedPeer::Response(9, 10, 0, 90, 19);
    });
    SerialTrafficLog::SetMonitoring(true);
    SerialTrafficLog::Start();
    {
        SensorCommunication link;
        Open(link);
        link.SendCommandAndGetResponse(5, 3, 0, 0);
        EXPECT_THROW(link.SendCommandAndGetResponse(5, 3, 0, 0), KestaError);
    }
    SerialTrafficLog::SetMonitoring(false);

    QFile f(SerialTrafficLog::FilePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(f.readAll());
    EXPECT_TRUE(text.contains("\r\n"));
    const QStringList lines = text.split("\r\n", Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines[0], SerialTrafficLog::FilePath());
    EXPECT_EQ(lines[2], "Note: 'IN' and 'OUT' are relative to the computer.");
    const QRegularExpression out("^\\d\\d:\\d\\d:\\d\\d OUT: 170 5 3 0 0 178$");
    const QRegularExpression in("^\\d\\d:\\d\\d:\\d\\d IN: 5 10 0 90 19 124 $");
    EXPECT_TRUE(out.match(lines[3]).hasMatch()) << lines[3].toStdString();
    EXPECT_TRUE(in.match(lines[4]).hasMatch()) << lines[4].toStdString();
    EXPECT_TRUE(lines.contains("Invalid ID Tag in Sensor Response"));
}
} // namespace
