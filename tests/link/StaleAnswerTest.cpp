// Answers that belong to an earlier request. A sensor that answers after the link has given up
// on it puts that answer on the line during a later exchange; identification and EEPROM-read
// answers repeat what they answer, so such a frame is recognised and passed over.

#include "LinkFixture.h"
#include "link/SerialTrafficLog.h"

#include <QFile>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {
// The ID tag of every request and every scripted answer.
constexpr int kId = 5;

// A command 104 answer carries the address in its next byte. An answer for another address can
// therefore be told apart from the one asked for.
QByteArray ReadAnswer(int address, int b0, int b1) {
    return ScriptedPeer::Response(kId, 104, address, b0, b1);
}
// An answer that carries command 123 followed by a code and a firmware value.
QByteArray IdentAnswer(int code, int firmware) {
    return ScriptedPeer::Response(kId, 123, code, firmware, 0);
}
// Its second byte is 10, not a request's command, so it does not match an identification request
// (123).
QByteArray StatusAnswer() {
    return ScriptedPeer::Response(kId, 10, 0, 90, 19);
}

// Part of what the peer sends for one request, after a pause.
struct Piece {
    int afterMs;
    QByteArray bytes;
};

// One request, the peer's scripted reaction, and the expected outcome. staleLines is how many
// "Stale response discarded" lines the traffic log must hold.
struct StaleCase {
    const char* name;
    int command, data;
    // What the peer sends for each frame it receives, in order; frames beyond get silence.
    std::vector<std::vector<Piece>> replies;
    QByteArray expected; // the answer returned; empty when the exchange fails
    int32_t error;
    int frames; // 2: the link retried
    int staleLines;
};

class StaleAnswers : public LinkTest, public ::testing::WithParamInterface<StaleCase> {};

// Returns -1 when the log cannot be opened, which no expected count matches. Otherwise it counts
// CR LF separated lines equal to the text.
int CountLines(const QString& path, const QString& line) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    return static_cast<int>(
        QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n")).count(line));
}

// The responder sends each piece itself after its pause and then returns nothing. Answers can thus
// reach the link in parts, spread across one wait.
TEST_P(StaleAnswers, AreSkippedWithinTheSameWait) {
    const StaleCase c = GetParam();
    peer.SetResponder([&](const QByteArray&, int index) {
        if (index < static_cast<int>(c.replies.size()))
            for (const Piece& p : c.replies[static_cast<size_t>(index)]) {
                // The sleep holds back the later pieces. For example, a 10 ms gap puts the right
                // answer on the line after the stale one has already arrived.
                std::this_thread::sleep_for(std::chrono::milliseconds(p.afterMs));
                peer.Send(p.bytes);
            }
        return QByteArray();
    });
    SerialTrafficLog::SetMonitoring(true);
    SerialTrafficLog::Start();
    {
        SensorCommunication link;
        Open(link);
        try {
            const ResponseBytes r = link.SendCommandAndGetResponse(kId, c.command, c.data, 0);
            QByteArray got;
            for (int b : r.bytes)
                got.append(static_cast<char>(b));
            EXPECT_EQ(got.toHex(' '), c.expected.toHex(' '));
        } catch (const KestaError& e) {
            EXPECT_TRUE(c.expected.isEmpty()) << "failed with " << e.what();
            EXPECT_EQ(e.Number(), c.error);
        }
    }
    SerialTrafficLog::SetMonitoring(false);
    // Two frames mean the first wait ended without an accepted answer and the request was sent
    // again.
    EXPECT_EQ(peer.FrameCount(), c.frames);
    EXPECT_EQ(CountLines(SerialTrafficLog::FilePath(), QStringLiteral("Stale response discarded")),
              c.staleLines);
}

// Worked example, reading address 77. An answer for 75 ahead of the one for 77 is dropped, with
// one log line, and 77 is returned from one frame. When both attempts get only the 75 answer, each
// is dropped (two lines) and the call ends in no response after two frames. A status request
// (command 3) takes even a read answer and logs nothing.
INSTANTIATE_TEST_SUITE_P(
    Answers, StaleAnswers,
    ::testing::Values(
        StaleCase{"ReadOfAnotherAddressWaitingBeforeTheRightOne",
                  104,
                  77,
                  {{{0, ReadAnswer(75, 0, 54) + ReadAnswer(77, 12, 34)}}},
                  ReadAnswer(77, 12, 34),
                  0,
                  1,
                  1},
        StaleCase{"ReadOfAnotherAddressArrivingDuringTheWait",
                  104,
                  77,
                  {{{0, ReadAnswer(75, 0, 54)}, {10, ReadAnswer(77, 12, 34)}}},
                  ReadAnswer(77, 12, 34),
                  0,
                  1,
                  1},
        StaleCase{"SeveralStaleAnswersOfDifferentKinds",
                  104,
                  77,
                  {{{0, IdentAnswer(101, 60) + ReadAnswer(76, 1, 2)}, {5, ReadAnswer(77, 12, 34)}}},
                  ReadAnswer(77, 12, 34),
                  0,
                  1,
                  2},
        StaleCase{"StatusAnswerBeforeTheIdentification",
                  123,
                  0,
                  {{{0, StatusAnswer() + IdentAnswer(101, 60)}}},
                  IdentAnswer(101, 60),
                  0,
                  1,
                  1},
        StaleCase{"ReadAnswerBeforeTheIdentification",
                  123,
                  0,
                  {{{0, ReadAnswer(239, 254, 0) + IdentAnswer(141, 70)}}},
                  IdentAnswer(141, 70),
                  0,
                  1,
                  1},
        StaleCase{"OnlyAnotherAddressInBothAttempts",
                  104,
                  77,
                  {{{0, ReadAnswer(75, 0, 54)}}, {{0, ReadAnswer(75, 0, 54)}}},
                  {},
                  SensorCommunication::errNoResponse,
                  2,
                  2},
        StaleCase{"OnlyAStatusAnswerToAnIdentification",
                  123,
                  0,
                  {{{0, StatusAnswer()}}, {{0, StatusAnswer()}}},
                  {},
                  SensorCommunication::errNoResponse,
                  2,
                  2},
        StaleCase{"StaleFirstThenTheRightAnswerToTheRetry",
                  104,
                  77,
                  {{{0, ReadAnswer(75, 0, 54)}}, {{0, ReadAnswer(77, 12, 34)}}},
                  ReadAnswer(77, 12, 34),
                  0,
                  2,
                  1},
        // A status answer repeats nothing of its request, so any valid frame is taken.
        StaleCase{"StatusTakesAnyValidFrame",
                  3,
                  0,
                  {{{0, ReadAnswer(75, 0, 54)}}},
                  ReadAnswer(75, 0, 54),
                  0,
                  1,
                  0}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
