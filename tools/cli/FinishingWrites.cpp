/*
 * Counts SIGINT and SIGTERM in a process-wide counter for as long as a `FinishingWrites` object
 * lives, instead of letting them end the process. It hooks the link's between-exchanges callback,
 * so the count is checked before each next frame; a second signal throws there. The newest traffic
 * entry at construction marks where this command's frames begin. `WrittenSince` maps the EEPROM
 * write frames after that mark back to catalogue parameter names for the abort message. The
 * destructor removes the hook and restores both earlier handlers.
 */
#include "FinishingWrites.h"

#include "CliCommon.h"

#include "link/SensorCommunication.h"
#include "params/ParameterCatalogue.h"
#include "params/Settings.h"

#include <atomic>
#include <set>
#include <unistd.h>

namespace {
// Command number of the EEPROM write frames looked for in the traffic log.
constexpr uint8_t kEepromWriteCommand = 103;

std::atomic<int> g_signals{0};
// The counter is touched from the signal handler, so it is required to be lock-free.
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void OnSignalDuringWrites(int) {
    // `fetch_add` returns the count before this signal, so only the first signal prints. The
    // notice goes out through `write` on the standard error descriptor.
    if (g_signals.fetch_add(1) == 0) {
        // Said from the handler: the writes go on, and the user must know why nothing stops.
        static const char kText[] = "finishing the write (Ctrl-C again to abort)\n";
        const ssize_t ignored = write(STDERR_FILENO, kText, sizeof kText - 1);
        (void)ignored;
    }
}
} // namespace

FinishingWrites::FinishingWrites(SensorCommunication& link)
    : m_link(link), m_firstEntry(link.Traffic().Newest()) {
    // The count starts from zero for each object, so signals counted under an earlier one do not
    // carry over.
    g_signals = 0;
    struct sigaction action {};
    action.sa_handler = OnSignalDuringWrites;
    sigemptyset(&action.sa_mask);
    // The earlier handlers are saved so the destructor can put them back.
    sigaction(SIGINT, &action, &m_oldInt);
    sigaction(SIGTERM, &action, &m_oldTerm);
    // A signal the command was started to ignore (a job in the background of a script) stays
    // ignored: it was never meant to stop anything.
    if (m_oldInt.sa_handler == SIG_IGN)
        sigaction(SIGINT, &m_oldInt, nullptr);
    if (m_oldTerm.sa_handler == SIG_IGN)
        sigaction(SIGTERM, &m_oldTerm, nullptr);
    // The hook runs between link exchanges. That is where a second signal turns into a thrown
    // `CliFailure`, never in the middle of a frame.
    m_link.SetBetweenExchanges([this] { AbortIfAskedTwice(); });
}

FinishingWrites::~FinishingWrites() {
    // The hook is removed before the handlers are restored, so nothing checks the counter once the
    // object is gone.
    m_link.SetBetweenExchanges({});
    sigaction(SIGINT, &m_oldInt, nullptr);
    sigaction(SIGTERM, &m_oldTerm, nullptr);
}

int FinishingWrites::ExitCode(int code) const {
    // Even a single signal, which let the writes finish, turns the exit code into 130.
    return g_signals > 0 ? kExitInterrupted : code;
}

void FinishingWrites::AbortIfAskedTwice() const {
    if (g_signals < 2)
        return;
    // The abort message names only what went out after `m_firstEntry`, counted against the planned
    // bytes if `SetPlannedWrites` was called.
    const QStringList written = WrittenSince(m_link, m_firstEntry, m_planned);
    throw CliFailure{kExitInterrupted,
                     written.isEmpty()
                         ? QStringLiteral("Write aborted before anything was written to the sensor")
                         : QStringLiteral("Write aborted; written to the sensor before the abort: "
                                          "%1. Everything else is as it was, and the sensor was "
                                          "not restarted.")
                               .arg(written.join(QStringLiteral(", ")))};
}

QStringList FinishingWrites::WrittenSince(const SensorCommunication& link, quint64 after,
                                          const QList<int>* planned) {
    std::set<int> addresses;
    for (const TrafficEntry& e : link.Traffic().Since(after))
        if (e.direction == TrafficEntry::Direction::Out && e.command == kEepromWriteCommand &&
            e.byteCount == FrameCodec::kFrameSize)
            addresses.insert(e.bytes[3]);
    Settings catalogue;
    BuildParameterCatalogue(catalogue);
    QStringList names;
    std::set<int> named;
    for (const int a : addresses) {
        bool found = false;
        // Each address goes to the first catalogue setting whose span holds it. `named` keeps a
        // setting of several bytes from being listed once per byte.
        for (const Setting& s : catalogue) {
            const int first = s.Address();
            if (first < 0 || a < first || a >= first + s.ByteCount())
                continue;
            found = true;
            if (!named.insert(first).second)
                break;
            int bytes = 0;
            for (int b = first; b < first + s.ByteCount(); ++b)
                bytes += addresses.count(b) || (planned && !planned->contains(b)) ? 1 : 0;
            names << (bytes == s.ByteCount() ? s.FirmwareName()
                                             : QStringLiteral("%1 (%2 of its %3 bytes)")
                                                   .arg(s.FirmwareName())
                                                   .arg(bytes)
                                                   .arg(s.ByteCount()));
            break;
        }
        // An address inside no catalogue setting is listed by its number.
        if (!found)
            names << QStringLiteral("EEPROM byte %1").arg(a);
    }
    return names;
}
