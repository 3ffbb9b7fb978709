/*
 * Drives one firmware transfer over the serial bus: Run finds the single answering unit by polling
 * every ID tag, switches it into its bootloader when it still runs firmware, streams a synthetic
 * image one byte per frame with a running sum, finishes, and waits for the unit to restart with
 * the new version. Every frame goes through Exchange, which writes it, drops a single-wire echo
 * and checks the six-byte answer; Expect adds retries and turns refusals into text. A failed write
 * sets m_portLost, which stays set for the run and stops all further retries. Step counts progress
 * against m_total, which Run fixes before the first step.
 */
#include "Programmer.h"

#include "Report.h"
#include "link/FrameCodec.h"

#include <QStringList>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// ID tags are scanned from here up to the constructor's lastIdTag.
constexpr int kFirstIdTag = 1;
// A unit takes about a tenth of a second to restart; a real one may take longer.
constexpr auto kRestartWait = 2s;
// Gap between probes while a restarting unit is awaited; each probe also spends up to one answer
// timeout inside Exchange.
constexpr auto kRestartProbe = 50ms;

// Tries of one frame that got no answer: a frame or its answer lost on the line is sent again.
constexpr int kTries = 3;
constexpr auto kRetryPause = 10ms;

// The image is synthetic: the simulated unit checks its length and sum, nothing else. No byte
// is 0, so a data frame sent again (its answer was lost) cannot be taken for the next one.
uint8_t ImageByte(int version, int i) {
    // The modulo comes before adding 1, so every value lies in 1..255; for example version 1 and i
    // 0 give (31 + 0 + 0) % 255 + 1 = 32.
    return uint8_t(1 + (version * 31 + i * 17 + (i >> 3)) % 255);
}

// Writes each byte in decimal, separated by spaces, for error messages.
QString Hex(const Programmer::Response& r) {
    QStringList parts;
    for (uint8_t b : r)
        parts << QString::number(b);
    return parts.join(QLatin1Char(' '));
}

// Turns the reason at index 3 of a refusal answer into text; an unlisted reason keeps its number.
QString RefusalText(int reason) {
    switch (reason) {
    case 1:
        return QStringLiteral("no transfer begun");
    case 2:
        return QStringLiteral("running sum wrong");
    case 3:
        return QStringLiteral("frame count wrong");
    case 4:
        return QStringLiteral("wrong key");
    case 5:
        return QStringLiteral("bad version");
    default:
        return QStringLiteral("reason %1").arg(reason);
    }
}
} // namespace

std::optional<Programmer::Response> Programmer::Exchange(int idTag, uint8_t command, int low,
                                                         int high, int timeoutMs) {
    const FrameCodec::Frame frame =
        FrameCodec::BuildCommand(uint8_t(idTag), command, low, uint8_t(high));
    // Stale bytes, such as a late answer to an earlier try, are dropped before sending so they
    // cannot be read as this frame's answer.
    m_port.DiscardInput();
    for (uint8_t b : frame) {
        // A byte the port will not take marks the port lost for the rest of the run; Expect and
        // FindTheOneUnit stop on it instead of retrying.
        if (!m_port.WriteByte(b)) {
            m_portLost = true;
            return std::nullopt;
        }
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::vector<uint8_t> got;
    for (;;) {
        // Drains every byte available now; the loop ends when ReadByte gives a negative value.
        for (int b = m_port.ReadByte(); b >= 0; b = m_port.ReadByte())
            got.push_back(uint8_t(b));
        // Single-wire wiring hands our own frame back first.
        if (got.size() >= 6 && std::equal(frame.begin(), frame.end(), got.begin()))
            got.erase(got.begin(), got.begin() + 6);
        // Only the first six bytes are used; anything after them stays in got and is ignored.
        if (got.size() >= 6)
            break;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        // The wait is cut to the time still left, so one exchange ends near its deadline; no input
        // before then gives nullopt.
        if (left <= 0 || !m_port.WaitForInput(int(left)))
            return std::nullopt;
    }
    std::array<int, 6> check{};
    Response r{};
    for (size_t i = 0; i < 6; ++i) {
        r[i] = got[i];
        check[i] = got[i];
    }
    // An answer from another ID tag or with a bad checksum counts as no answer, so Expect sends
    // the frame again.
    if (!FrameCodec::ResponseChecksumOk(check) || r[0] != idTag)
        return std::nullopt;
    return r;
}

bool Programmer::Expect(int idTag, uint8_t command, int low, int high, Response* answer,
                        QString* why) {
    auto r = Exchange(idTag, command, low, high);
    // At most kTries exchanges in all, with kRetryPause between them, and only while nothing came
    // back; a refusal or a wrong answer is not retried.
    for (int t = 1; t < kTries && !r && !m_portLost; ++t) {
        std::this_thread::sleep_for(kRetryPause);
        r = Exchange(idTag, command, low, high);
    }
    if (!r) {
        *why =
            m_portLost
                ? QStringLiteral("the port takes no more bytes (device gone?)")
                : QStringLiteral("no answer to command %1 from ID tag %2").arg(command).arg(idTag);
        return false;
    }
    *answer = *r;
    // A refusal carries the refused command at index 2 and the reason at index 3.
    if ((*r)[1] == transfer::kRefused) {
        *why = QStringLiteral("ID tag %1 refused command %2: %3")
                   .arg(idTag)
                   .arg((*r)[2])
                   .arg(RefusalText((*r)[3]));
        return false;
    }
    if ((*r)[1] != command) {
        *why = QStringLiteral("unexpected answer to command %1: %2").arg(command).arg(Hex(*r));
        return false;
    }
    return true;
}

bool Programmer::FindTheOneUnit(Unit* unit) {
    // The status request is answered by every unit: a sensor with its reading, a unit without
    // firmware with its bootloader's signature.
    QStringList found;
    // Every tag is asked once, without retries, and the scan goes on after a hit so that a second
    // unit is noticed.
    for (int id = kFirstIdTag; id <= m_lastIdTag; ++id) {
        const auto r = Exchange(id, BusProtocol::kStatus, 0, 0);
        if (m_portLost) {
            m_report.Fail(QStringLiteral("the port takes no bytes (device gone?)"));
            return false;
        }
        if (!r)
            continue;
        // Overwritten on each hit; it is used only when exactly one tag answered.
        unit->idTag = id;
        // Bytes 1 to 4 matching the bootloader signature mean the unit has no firmware to leave.
        unit->bootloaderOnly = std::equal(r->begin() + 1, r->begin() + 5,
                                          std::begin(BusProtocol::kBootloaderSignature));
        found << QString::number(id);
    }
    if (found.size() != 1) {
        m_report.Fail(found.isEmpty()
                          ? QStringLiteral("no unit answers on the bus (ID tags %1 to %2)")
                                .arg(kFirstIdTag)
                                .arg(m_lastIdTag)
                          : QStringLiteral("%1 units answer (ID tags %2); there must be exactly "
                                           "one on the bus to program firmware")
                                .arg(found.size())
                                .arg(found.join(QStringLiteral(", "))));
        return false;
    }
    return true;
}

std::optional<Programmer::Response> Programmer::AwaitAfterRestart(int idTag, uint8_t command,
                                                                  uint8_t firstByte) {
    const auto deadline = Clock::now() + kRestartWait;
    // Sleeps before each probe, so the first probe comes one probe interval after the restart
    // command; answers with another byte at index 1 are ignored until the deadline.
    while (Clock::now() < deadline) {
        std::this_thread::sleep_until(std::min(deadline, Clock::now() + kRestartProbe));
        const auto r = Exchange(idTag, command, 0, 0);
        if (r && (*r)[1] == firstByte)
            return r;
    }
    return std::nullopt;
}

bool Programmer::Step() {
    ++m_done;
    // Example: with firmware running, m_total is 1 + 1 + 256 + 1 + 1 = 260; after the first step
    // 100 * 1 / 260 is 0 and is clamped to 1, after 130 steps it is 50. Report skips a value not
    // above the last one, so repeated percentages cost no wait.
    return m_report.Progress(std::clamp(100 * m_done / m_total, 1, 100));
}

bool Programmer::Run(int version) {
    Unit unit;
    if (!FindTheOneUnit(&unit))
        return false;
    const int id = unit.idTag;
    // One step each for the bootloader entry (only when firmware runs), the begin frame, every
    // data frame, the finish and the confirmed identity.
    m_total = (unit.bootloaderOnly ? 0 : 1) + 1 + transfer::kImageFrames + 1 + 1;
    if (!m_report.Progress(1))
        return false;
    Response r{};
    QString why;
    auto fail = [&](const QString& text) {
        m_report.Fail(text);
        return false;
    };
    if (!unit.bootloaderOnly) {
        if (!Expect(id, BusProtocol::kEnterBootloader, BusProtocol::kBootloaderKeyLow,
                    BusProtocol::kBootloaderKeyHigh, &r, &why))
            return fail(why);
        // The restarted unit is polled with status requests until one answers with the signature's
        // first byte at index 1.
        if (!AwaitAfterRestart(id, BusProtocol::kStatus, BusProtocol::kBootloaderSignature[0]))
            return fail(QStringLiteral("ID tag %1 did not come back in its bootloader").arg(id));
        if (!Step())
            return false;
    }
    const int frames = transfer::kImageFrames;
    // The frame count goes low byte then high byte: 256 is sent as 0 and 1.
    if (!Expect(id, BusProtocol::kFirmwareBegin, frames & 255, frames >> 8, &r, &why))
        return fail(why);
    if (!Step())
        return false;
    int sum = 0;
    for (int i = 0; i < frames; ++i) {
        const uint8_t b = ImageByte(version, i);
        // The running sum is kept mod 256 and sent as the high byte of each data frame; bytes 200
        // and 100 send sums 200 and 44.
        sum = (sum + b) & 255;
        if (!Expect(id, BusProtocol::kFirmwareData, b, sum, &r, &why))
            return fail(why);
        // The acknowledgement must count this frame (low byte at index 2, high at index 3) and
        // repeat the sum at index 4, so a frame the unit dropped or counted twice stops the run.
        if (r[2] + 256 * r[3] != i + 1 || r[4] != sum)
            return fail(QStringLiteral("frame %1 acknowledged as %2 with sum %3")
                            .arg(i + 1)
                            .arg(r[2] + 256 * r[3])
                            .arg(r[4]));
        if (!Step())
            return false;
    }
    // A finish whose answer was lost has still restarted the unit: what comes back decides.
    r = {};
    // r was cleared just before, so when no answer came at all index 1 is 0 and the run goes on to
    // await the restart; a refusal or wrong answer leaves a nonzero code there and fails.
    if (!Expect(id, BusProtocol::kFirmwareFinish, version, sum, &r, &why) &&
        (m_portLost || r[1] != 0))
        return fail(why);
    if (!Step())
        return false;
    // After the finish the unit must answer an identify request by echoing the command at index 1;
    // index 3 then holds the running firmware version.
    const auto identity = AwaitAfterRestart(id, BusProtocol::kIdentify, BusProtocol::kIdentify);
    if (!identity)
        return fail(QStringLiteral("ID tag %1 did not come back with firmware").arg(id));
    if ((*identity)[3] != version)
        return fail(QStringLiteral("ID tag %1 came back with firmware %2, not %3")
                        .arg(id)
                        .arg((*identity)[3])
                        .arg(version));
    if (!Step())
        return false;
    m_report.Programmed();
    return true;
}
