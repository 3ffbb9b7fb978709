// The link's record of its traffic: what the bus monitor shows and the traffic log writes.
#include "link/LinkTraffic.h"
#include "LinkFixture.h"
#include "link/SerialTrafficLog.h"

#include <QDateTime>
#include <QRegularExpression>

namespace {
using Dir = TrafficEntry::Direction;
using Mark = TrafficEntry::Mark;

struct Line {
    Dir direction;
    Mark mark;
    QByteArray bytes; // empty for a note
};

// Copies only the first byteCount bytes of the fixed array, so leftover bytes never reach a
// comparison.
QByteArray BytesOf(const TrafficEntry& e) {
    return QByteArray(reinterpret_cast<const char*>(e.bytes.data()), e.byteCount);
}

// The name becomes the instance's test name through the lambda at the instantiation.
struct RecordCase {
    const char* name;
    int requestId;
    QByteArray answer; // what the peer sends to each request
    std::vector<Line> expected;
};

class Recorded : public LinkTest, public ::testing::WithParamInterface<RecordCase> {};

// Every frame out and in is in the record, in order, each answer marked as the link judged it
// and filed under the request it belongs to.
TEST_P(Recorded, FramesInOrderWithTheirMarks) {
    const RecordCase c = GetParam();
    // Every frame gets the same answer whatever its content or index, so a bad answer repeats on
    // the retry.
    peer.SetResponder([&](const QByteArray&, int) { return c.answer; });
    SensorCommunication link;
    Open(link);
    // Taken before sending, so Since excludes anything recorded earlier.
    const quint64 before = link.Traffic().Newest();
    try {
        // Three of the cases end in an error after the retry; the error is swallowed because only
        // the record is checked.
        link.SendCommandAndGetResponse(static_cast<uint8_t>(c.requestId), 3, 0, 0);
    } catch (const KestaError&) {
    }
    const std::vector<TrafficEntry> got = link.Traffic().Since(before);
    ASSERT_EQ(got.size(), c.expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].direction, c.expected[i].direction);
        EXPECT_EQ(got[i].mark, c.expected[i].mark);
        EXPECT_EQ(BytesOf(got[i]).toHex(' '), c.expected[i].bytes.toHex(' '));
        EXPECT_EQ(got[i].idTag, c.requestId);
        EXPECT_EQ(got[i].command, 3);
        // Only incoming entries carry a response time; outgoing frames and notes hold -1.
        if (got[i].direction == Dir::In)
            EXPECT_GE(got[i].responseMs, 0);
        else
            EXPECT_EQ(got[i].responseMs, -1);
        // Sequence numbers rise by exactly one, so no entry is skipped or dropped.
        if (i > 0)
            EXPECT_EQ(got[i].sequence, got[i - 1].sequence + 1);
    }
    // The peer saw as many frames as there are Out entries: one when answered, two when the retry
    // happened.
    EXPECT_EQ(peer.FrameCount(),
              static_cast<int>(std::count_if(got.begin(), got.end(), [](const TrafficEntry& e) {
                  return e.direction == Dir::Out;
              })));
}

// 170+5+3+0+0 = 178, so the last byte is the sum of the five before it.
const QByteArray kOut5 = Bytes({170, 5, 3, 0, 0, 178});
const QByteArray kGood5 = ScriptedPeer::Response(5, 10, 0, 90, 19);
// The same bytes as kGood5 except the last, 125 where the sum gives 124.
const QByteArray kBadSum5 = Bytes({5, 10, 0, 90, 19, 125});
// A well-formed answer, but from ID tag 9 while the request goes to 5.
const QByteArray kFrom9 = ScriptedPeer::Response(9, 10, 0, 90, 19);

// Every failing case records the request twice, because the link tries once more.
INSTANTIATE_TEST_SUITE_P(Answers, Recorded,
                         ::testing::Values(RecordCase{"Answered",
                                                      5,
                                                      kGood5,
                                                      {{Dir::Out, Mark::None, kOut5},
                                                       {Dir::In, Mark::None, kGood5}}},
                                           RecordCase{"BadChecksum",
                                                      5,
                                                      kBadSum5,
                                                      {{Dir::Out, Mark::None, kOut5},
                                                       {Dir::In, Mark::BadChecksum, kBadSum5},
                                                       {Dir::Out, Mark::None, kOut5},
                                                       {Dir::In, Mark::BadChecksum, kBadSum5}}},
                                           RecordCase{"WrongIDTag",
                                                      5,
                                                      kFrom9,
                                                      {{Dir::Out, Mark::None, kOut5},
                                                       {Dir::In, Mark::WrongIDTag, kFrom9},
                                                       {Dir::Out, Mark::None, kOut5},
                                                       {Dir::In, Mark::WrongIDTag, kFrom9}}},
                                           RecordCase{"Silence",
                                                      5,
                                                      QByteArray(),
                                                      {{Dir::Out, Mark::None, kOut5},
                                                       {Dir::Note, Mark::TimeOut, {}},
                                                       {Dir::Out, Mark::None, kOut5},
                                                       {Dir::Note, Mark::TimeOut, {}}}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The late read answer (command 104) does not match the identification request (123). It is
// recorded as stale and unmatched, and the matching answer that follows completes the call.
TEST_F(LinkTest, ALateAnswerIsRecordedAsUnmatchedBeforeTheRightOne) {
    // An identification request answered first by a late EEPROM-read answer, then its own.
    const QByteArray late = ScriptedPeer::Response(5, 104, 40, 5, 0);
    const QByteArray own = ScriptedPeer::Response(5, 123, 102, 72, 0);
    // Both answers come back together after the single request.
    peer.SetResponder([&](const QByteArray&, int) { return late + own; });
    SensorCommunication link;
    Open(link);
    link.SendCommandAndGetResponse(5, 123, 0, 0);
    // A fresh link, so Since(0) holds the whole record: the request, the stale answer and the
    // matching one.
    const std::vector<TrafficEntry> got = link.Traffic().Since(0);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[1].mark, Mark::Stale);
    EXPECT_TRUE(got[1].Unmatched());
    EXPECT_EQ(BytesOf(got[1]), late);
    EXPECT_EQ(got[2].mark, Mark::None);
    EXPECT_EQ(BytesOf(got[2]), own);
    // The stale answer is timed no later than the one accepted.
    EXPECT_LE(got[1].responseMs, got[2].responseMs);
}

TEST(LinkTrafficRing, KeepsTheNewestInOrderAndSaysWhatItLetGo) {
    // Room for four entries.
    LinkTraffic ring(4);
    EXPECT_TRUE(ring.Since(0).empty());
    for (int i = 1; i <= 6; ++i) {
        TrafficEntry e;
        e.value = i;
        ring.Add(e);
    }
    EXPECT_EQ(ring.Newest(), 6u);
    const auto all = ring.Since(0);
    ASSERT_EQ(all.size(), 4u);
    // Six entries in four slots: sequences 1 and 2 are dropped and 3 to 6 remain, numbered in
    // order of adding from 1.
    EXPECT_EQ(all.front().sequence, 3u) << "the two oldest are gone";
    EXPECT_EQ(all.front().value, 3);
    EXPECT_EQ(all.back().value, 6);
    EXPECT_GT(all.front().timeMs, 0) << "stamped when added";
    // Since(4) returns sequences above 4, which are 5 and 6. Since(6) is empty because 6 is the
    // newest.
    const auto newer = ring.Since(4);
    ASSERT_EQ(newer.size(), 2u);
    EXPECT_EQ(newer[0].value, 5);
    EXPECT_TRUE(ring.Since(6).empty());
}

// The log's lines for each kind of entry, with the entry's own time of day.
TEST(TrafficLogLines, OneEntryEach) {
    // The stamp has 678 milliseconds, which the lines leave out.
    const qint64 at = QDateTime(QDate(2026, 12, 13), QTime(15, 4, 5, 678)).toMSecsSinceEpoch();
    // Fills in an entry by hand, copying the bytes into the fixed array and setting byteCount to
    // match.
    auto entry = [&](Dir d, Mark m, QByteArray bytes, int value = 0) {
        TrafficEntry e;
        e.timeMs = at;
        e.direction = d;
        e.mark = m;
        e.idTag = 5;
        e.command = 3;
        e.byteCount = static_cast<uint8_t>(bytes.size());
        for (int i = 0; i < bytes.size(); ++i)
            e.bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(bytes[i]);
        e.value = value;
        return e;
    };
    using L = QStringList;
    // An outgoing line has no trailing space, while incoming lines end with one.
    EXPECT_EQ(SerialTrafficLog::Lines(entry(Dir::Out, Mark::None, kOut5)),
              L{"15:04:05 OUT: 170 5 3 0 0 178"});
    EXPECT_EQ(SerialTrafficLog::Lines(entry(Dir::In, Mark::None, kGood5)),
              L{"15:04:05 IN: 5 10 0 90 19 124 "});
    // A marked incoming entry adds a second line that names the mark.
    EXPECT_EQ(SerialTrafficLog::Lines(entry(Dir::In, Mark::BadChecksum, kBadSum5)),
              (L{"15:04:05 IN: 5 10 0 90 19 125 ", "BAD CHECKSUM"}));
    EXPECT_EQ(SerialTrafficLog::Lines(entry(Dir::In, Mark::WrongIDTag, kFrom9)),
              (L{"15:04:05 IN: 9 10 0 90 19 128 ", "Invalid ID Tag in Sensor Response"}));
    EXPECT_EQ(SerialTrafficLog::Lines(entry(Dir::In, Mark::Stale, kGood5)),
              (L{"15:04:05 IN: 5 10 0 90 19 124 ", "Stale response discarded"}));
    // Notes carry no time of day.
    EXPECT_EQ(SerialTrafficLog::Lines(entry(Dir::Note, Mark::TimeOut, {})),
              L{"Time-out waiting for Sensor Response"});
    // For this note, value is the port number.
    EXPECT_EQ(SerialTrafficLog::Lines(entry(Dir::Note, Mark::WriteFailed, {}, 3)),
              L{"Cannot write to Comm Port 3"});
    // For a waveform, value is the byte count, and the ID tag comes from idTag.
    EXPECT_EQ(SerialTrafficLog::Lines(entry(Dir::In, Mark::Waveform, {}, 800)),
              L{"Waveform of 800 bytes from ID Tag 5"});
}

} // namespace
