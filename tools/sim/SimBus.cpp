/*
 * Runs the simulated sensor bus on a background thread: bytes a client writes to the converter's
 * device are timed as if sent at 19200 baud, cut into 6-byte frames and handed to the sensors on
 * the addressed ID tag, and the first answer is queued back with turnaround, fault effects and
 * per-byte timing. Impl holds all shared state behind one mutex, which the loop, Control and every
 * getter take, and device descriptors are used only while it is held. Start loads a scenario or
 * bundle, resets the BusState, plugs the converter and any instrument, opens the trace and returns
 * once Loop runs; Stop undoes this, and Start calls it first.
 */
#include "SimBus.h"

#include "BundleReplay.h"

#include "BusState.h"
#include "Converter.h"
#include "Instrument.h"
#include "Scenario.h"

#include <QDateTime>
#include <QFile>

#include <atomic>
#include <cerrno>
#include <deque>
#include <future>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace kestasim {

namespace {
using namespace std::chrono;
using TimePoint = SimClock::time_point;

// One byte is 10 bits on the line (start, 8 data, stop), about 0.52 ms at 19200 baud.
constexpr auto kByteTime = duration_cast<SimClock::duration>(duration<double>(10.0 / 19200.0));
// A half-received frame is forgotten after this much silence, as the firmware's receiver does.
constexpr auto kPartialFrameTimeout = milliseconds(50);
// Bytes nobody reads for this long are lost, rather than piling up in the simulator.
constexpr auto kUnreadLimit = seconds(1);

// Formats bytes as space-separated decimals for the trace, e.g. {170, 1, 2} as "170 1 2".
QString Decimal(const uint8_t* b, int n) {
    QStringList parts;
    for (int i = 0; i < n; ++i)
        parts << QString::number(b[i]);
    return parts.join(QLatin1Char(' '));
}
} // namespace

struct SimBus::Impl {
    SimOptions options;
    mutable std::mutex mutex;
    BusState state;
    Converter bus;
    std::unique_ptr<Instrument> instrument;
    std::thread thread;
    std::atomic<bool> stopping{false};
    int wakeFd = -1;
    QFile trace;

    struct InByte {
        uint8_t b;
        TimePoint end; // when its stop bit has passed
    };
    struct OutByte {
        uint8_t b;
        TimePoint due;
    };
    std::deque<InByte> in;
    std::deque<OutByte> out;
    TimePoint inLineFree{}, outLineFree{}, lastArrival{};

    // In fast mode bytes take no time, so each due time equals its start.
    SimClock::duration ByteTime() const {
        return state.fast ? SimClock::duration::zero() : kByteTime;
    }

    // Bumps the eventfd counter so a ppoll in Loop returns at once.
    void Wake() {
        if (wakeFd >= 0) {
            const uint64_t one = 1;
            [[maybe_unused]] auto n = ::write(wakeFd, &one, sizeof one);
        }
    }

    // Trace times may lie ahead, as with a queued reply; the wall-clock stamp is shifted by the
    // distance from SimClock::now(), so the log shows when the bytes are due. Each line is flushed
    // so the file stays current.
    void Trace(TimePoint when, const QString& text) {
        if (!trace.isOpen())
            return;
        const auto offset = duration_cast<milliseconds>(when - SimClock::now()).count();
        const QString stamp =
            QDateTime::currentDateTime().addMSecs(offset).toString(QStringLiteral("HH:mm:ss.zzz"));
        trace.write((stamp + QLatin1Char(' ') + text + QLatin1Char('\n')).toUtf8());
        trace.flush();
    }

    // Queues bytes for the line, each due when it has fully left the sensor.
    TimePoint Send(const QByteArray& bytes, TimePoint start) {
        // A reply cannot start before the line is free: with outLineFree 3 ms after start, a
        // 6-byte frame outside fast mode ends about 3 + 6 * 0.52 = 6.1 ms after start.
        TimePoint t = std::max(start, outLineFree);
        for (char c : bytes) {
            t += ByteTime();
            out.push_back({uint8_t(c), t});
        }
        outLineFree = t;
        return t;
    }

    // Writes the bytes already due, at most 4096 per call; bytes not yet due stay queued.
    void FlushOut(TimePoint now) {
        if (!bus.IsPlugged())
            out.clear(); // nobody at the other end
        if (out.empty() || out.front().due > now)
            return;
        char buf[4096];
        size_t n = 0;
        while (n < sizeof buf && n < out.size() && out[n].due <= now) {
            buf[n] = char(out[n].b);
            ++n;
        }
        const ssize_t w = ::write(bus.MasterFd(), buf, n);
        if (w > 0) {
            // Only the w bytes that were accepted leave the queue; the rest wait for the next
            // pass.
            out.erase(out.begin(), out.begin() + w);
        } else if (w < 0 && errno == EAGAIN && now - out.front().due > kUnreadLimit) {
            // Nobody has read the device for a second: what sits in its buffer is lost.
            out.clear();
        }
    }

    // Each byte is stamped with the time its stop bit would pass, as if the bytes came back to
    // back on the line; then the queue is parsed.
    void OnBusBytes(const char* data, ssize_t n, TimePoint now) {
        for (ssize_t i = 0; i < n; ++i) {
            const TimePoint start = std::max(now, inLineFree);
            const TimePoint end = start + ByteTime();
            inLineFree = end;
            in.push_back({uint8_t(data[i]), end});
            if (state.singleWire) { // the wiring itself returns the byte while it is sent
                out.push_back({uint8_t(data[i]), end});
                // Moves outLineFree past the echo, so a reply queued later does not start on top
                // of it.
                outLineFree = std::max(outLineFree, end);
            }
        }
        // lastArrival drives the partial-frame timeout in Loop.
        lastArrival = now;
        ParseFrames();
    }

    // A frame is 6 bytes: the start byte 0xAA, four more bytes, then the low 8 bits of the sum of
    // the first five (170 1 2 3 4 ends in 180). Bytes before a start byte are collected as garbage
    // and traced together; fewer than 6 bytes after a start byte wait for more input.
    void ParseFrames() {
        QByteArray garbage;
        auto flushGarbage = [&] {
            if (!garbage.isEmpty())
                Trace(in.empty() ? SimClock::now() : in.front().end,
                      QStringLiteral("in  (ignored) ") +
                          Decimal(reinterpret_cast<const uint8_t*>(garbage.constData()),
                                  int(garbage.size())));
            garbage.clear();
        };
        while (!in.empty()) {
            if (in.front().b != 0xAA) {
                garbage.append(char(in.front().b));
                in.pop_front();
                continue;
            }
            if (in.size() < 6)
                break;
            uint8_t f[6];
            for (int i = 0; i < 6; ++i)
                f[i] = in[size_t(i)].b;
            if (uint8_t(f[0] + f[1] + f[2] + f[3] + f[4]) != f[5]) {
                // Resynchronise on the next start byte; a real sensor ignores a bad frame.
                garbage.append(char(in.front().b));
                in.pop_front();
                continue;
            }
            flushGarbage();
            const TimePoint done = in[5].end;
            in.erase(in.begin(), in.begin() + 6);
            Dispatch(f, done);
        }
        flushGarbage();
    }

    // f[1] is the ID tag (0 reaches every sensor), f[2] the command, f[3] and f[4] its low and
    // high argument bytes.
    void Dispatch(const uint8_t* f, TimePoint done) {
        const int id = f[1], command = f[2], low = f[3], high = f[4];
        ++state.framesTotal;
        ++state.framesByCommand[size_t(command)];
        Trace(done, QStringLiteral("in  ") + Decimal(f, 6));
        struct Answer {
            SimSensor* sensor;
            Reaction reaction;
        };
        std::vector<Answer> answers;
        // Copy first: a restart may change ID tags while we walk the list.
        std::vector<SimSensor*> list;
        for (const auto& s : state.sensors)
            list.push_back(s.get());
        for (SimSensor* s : list) {
            // On ID 0 every sensor that hears the frame handles it, and Handle is told it was a
            // broadcast.
            if (id != 0 && s->idTag != id)
                continue;
            // Sensors for which Hears(done) is false are skipped before the Drop fault is drawn,
            // so they take no random number.
            if (!s->Hears(done))
                continue;
            if (Strikes(state.Effective(*s, FaultKind::Drop), state.rng)) {
                Trace(done, QStringLiteral("    (lost on the way to %1)").arg(s->idTag));
                continue;
            }
            Reaction r = s->Handle(command, low, high, id == 0, done, state.rng);
            if (r.answer || !r.bulk.isEmpty())
                answers.push_back({s, std::move(r)});
        }
        if (answers.empty()) {
            Noise(state.busFaults[FaultKind::Garbage], done); // bus-wide noise needs no answer
            return;
        }
        // The first answering sensor in list order sets the reply's timing and faults; the others
        // only change a normal frame through the AND below.
        SimSensor& s = *answers.front().sensor;
        Reaction& r = answers.front().reaction;
        // A silent answer sends nothing, not even noise.
        if (Strikes(state.Effective(s, FaultKind::Silent), state.rng)) {
            Trace(done, QStringLiteral("    (%1 is silent)").arg(s.idTag));
            return;
        }
        // Start = end of the last request byte + turnaround (none in fast mode) + the Late fault's
        // arg in ms when it strikes, even in fast mode; turnaroundMs 2 and a Late of 10 start the
        // reply 12 ms after done.
        TimePoint start = done;
        if (!state.fast)
            start +=
                duration_cast<SimClock::duration>(duration<double, std::milli>(state.turnaroundMs));
        const Fault late = state.Effective(s, FaultKind::Late);
        if (Strikes(late, state.rng))
            start += milliseconds(late.arg);

        QByteArray bytes;
        // A bulk block (waveform) is sent instead of a frame; Short drops its last byte, and the
        // sensor stays busy until the whole block has gone out.
        if (!r.bulk.isEmpty()) {
            if (!state.fast)
                start +=
                    duration_cast<SimClock::duration>(duration<double, std::milli>(r.bulkDelayMs));
            bytes = r.bulk;
            if (Strikes(state.Effective(s, FaultKind::Short), state.rng))
                bytes.chop(1);
            const TimePoint end = Send(bytes, start);
            s.busyUntil = end;
            Trace(start,
                  QStringLiteral("out waveform, %1 bytes from %2").arg(bytes.size()).arg(s.idTag));
        } else {
            std::array<uint8_t, 6> frame = r.frame;
            // Two sensors on one ID tag talk over each other: the line carries what both drive.
            for (size_t i = 1; i < answers.size(); ++i)
                for (size_t k = 0; k < 6; ++k)
                    frame[k] &= answers[i].reaction.frame[k];
            // WrongId rewrites byte 0 and recomputes the sum so the frame stays valid apart from
            // the ID; without an arg the next tag is used, wrapping: tag 7 gives 8, tag 32 gives
            // 1.
            const Fault wrongId = state.Effective(s, FaultKind::WrongId);
            if (Strikes(wrongId, state.rng)) {
                frame[0] = uint8_t(wrongId.arg ? wrongId.arg : s.idTag % 32 + 1);
                frame[5] = uint8_t(frame[0] + frame[1] + frame[2] + frame[3] + frame[4]);
            }
            // Drawn after WrongId, so it also spoils a sum that was just recomputed.
            if (Strikes(state.Effective(s, FaultKind::Checksum), state.rng))
                frame[5] = uint8_t(frame[5] + 1);
            // Short sends 5 of the 6 bytes, leaving out the sum.
            int count = 6;
            if (Strikes(state.Effective(s, FaultKind::Short), state.rng))
                count = 5;
            bytes = QByteArray(reinterpret_cast<const char*>(frame.data()), count);
            Send(bytes, start);
            Trace(start, QStringLiteral("out ") + Decimal(frame.data(), count));
        }
        // Passing outLineFree makes the noise follow everything queued, the reply included.
        Noise(state.Effective(s, FaultKind::Garbage), outLineFree);
    }

    // Stray bytes on the line after a frame: what a bad cable or a noisy drive does.
    void Noise(const Fault& garbage, TimePoint after) {
        // garbage.arg bytes, at least 1, each the low byte of a draw from the bus generator.
        if (!Strikes(garbage, state.rng))
            return;
        QByteArray junk;
        for (int i = 0; i < std::max(1, garbage.arg); ++i)
            junk.append(char(state.rng() & 0xff));
        // A 1 ms gap after the line is free, so noise never overlaps a queued byte.
        const TimePoint start = std::max(after, outLineFree) + milliseconds(1);
        Send(junk, start);
        Trace(start,
              QStringLiteral("out (noise) ") +
                  Decimal(reinterpret_cast<const uint8_t*>(junk.constData()), int(junk.size())));
    }

    // Makes the converters follow the control language's `plugged`; runs under the lock, so the
    // bus thread sees a descriptor either before or after. What was on its way over a converter
    // pulled out is lost; the sensors and the instrument keep their own state.
    QString ApplyPlugs() {
        QString problem;
        const TimePoint now = SimClock::now();
        // Both queues are emptied on any change of the bus plug, so no half-frame or old reply
        // crosses it.
        if (state.busPort.plugged != bus.IsPlugged()) {
            in.clear();
            out.clear();
            if (!state.busPort.plugged) {
                bus.Unplug();
                Trace(now, QStringLiteral("    (bus converter unplugged)"));
            } else if (bus.Plug(&problem)) {
                Trace(now,
                      QStringLiteral("    (bus converter plugged in: %1)").arg(bus.DevicePath()));
            } else {
                // A failed plug-in is written back as unplugged, so the state shows what is real;
                // the reason goes back in problem, and an instrument failure overwrites a bus one.
                state.busPort.plugged = false;
            }
        }
        if (instrument && state.instrumentPort.plugged != instrument->IsPlugged()) {
            if (!state.instrumentPort.plugged)
                instrument->Unplug();
            else if (!instrument->Plug(&problem))
                state.instrumentPort.plugged = false;
        }
        state.busPort.device = bus.DevicePath();
        state.busPort.link = bus.LinkPath();
        state.instrumentPort.device = instrument ? instrument->Path() : QString();
        state.instrumentPort.link = instrument ? instrument->LinkPath() : QString();
        return problem;
    }

    // Channel 0 reads ID tag 1, channel 1 tag 2, and so on. A missing sensor, a bootloader or an
    // Unplugged fault reads 0 V.
    double ChannelVolts(int channel) {
        SimSensor* s = state.Find(channel + 1);
        if (!s || s->kind == SensorKind::Bootloader || s->faults[FaultKind::Unplugged].on)
            return 0.0;
        if (!(s->eeprom[ee::kSoftwareTrigger] & 1)) // a free-running sensor follows its target
            s->Measure(state.rng);
        return s->OutputVolts();
    }

    // ready is set first so Start can return. Each pass takes the lock to flush due output, tick
    // the instrument, drop a stale partial frame and find the next deadline; it then waits in
    // ppoll without the lock and reads what arrived.
    void Loop(std::promise<void>* ready) {
        ready->set_value();
        char buf[4096];
        while (!stopping.load()) {
            TimePoint now = SimClock::now();
            std::optional<TimePoint> next;
            bool wantWrite = false;
            int busFd = -1, instrumentFd = -1;
            {
                std::lock_guard lock(mutex);
                busFd = bus.MasterFd();
                instrumentFd = instrument ? instrument->MasterFd() : -1;
                FlushOut(now);
                if (instrument)
                    instrument->Tick(now, [this](int ch) { return ChannelVolts(ch); });
                if (!in.empty() && now - lastArrival > kPartialFrameTimeout) {
                    Trace(now, QStringLiteral("in  (incomplete, dropped) %1 bytes").arg(in.size()));
                    in.clear();
                }
                // A pending partial frame wakes the loop 1 ms after its timeout, so it is dropped
                // on time.
                if (!in.empty())
                    next = lastArrival + kPartialFrameTimeout + milliseconds(1);
                if (!out.empty()) {
                    const TimePoint due = out.front().due;
                    // POLLOUT is asked for only when a byte is already due; before that the
                    // deadline wakes the loop.
                    wantWrite = due <= now;
                    if (!next || due < *next)
                        next = due;
                }
                if (instrument) {
                    if (auto d = instrument->NextDue(); d && (!next || *d < *next))
                        next = d;
                }
            }
            // An unplugged converter's descriptor is -1, which ppoll leaves out.
            pollfd fds[3] = {{wakeFd, POLLIN, 0},
                             {busFd, short(POLLIN | (wantWrite ? POLLOUT : 0)), 0},
                             {instrumentFd, POLLIN, 0}};
            timespec ts{};
            // With no deadline the wait has no limit; only input or Wake ends it.
            timespec* timeout = nullptr;
            if (next) {
                const auto left = std::max(SimClock::duration::zero(), *next - now);
                // A stuck writer is retried every 50 ms instead of spinning on POLLOUT.
                const auto wait =
                    wantWrite ? std::max<SimClock::duration>(left, milliseconds(50)) : left;
                ts.tv_sec = time_t(duration_cast<seconds>(wait).count());
                ts.tv_nsec = long(duration_cast<nanoseconds>(wait).count() % 1000000000);
                timeout = &ts;
            }
            // Any ppoll error other than an interrupting signal ends the loop and the thread.
            if (::ppoll(fds, 3, timeout, nullptr) < 0 && errno != EINTR)
                break;
            now = SimClock::now();
            if (fds[0].revents & POLLIN) {
                uint64_t v;
                // Reading the eventfd resets its counter, so the next ppoll does not return at
                // once.
                [[maybe_unused]] auto r = ::read(wakeFd, &v, sizeof v);
            }
            // The descriptors are used under the lock only: a control line may have unplugged
            // a converter (closed them) while we waited.
            if (fds[1].revents & POLLIN) {
                std::lock_guard lock(mutex);
                const ssize_t n = bus.IsPlugged() ? ::read(bus.MasterFd(), buf, sizeof buf) : 0;
                if (n > 0)
                    OnBusBytes(buf, n, now);
            }
            if (fds[2].revents & POLLIN) {
                std::lock_guard lock(mutex);
                if (instrument && instrument->IsPlugged())
                    instrument->OnReadable(now);
            }
        }
    }
};

SimBus::SimBus(const SimOptions& options) : m(std::make_unique<Impl>()) {
    m->options = options;
}

SimBus::~SimBus() {
    Stop();
}

// The scenario or bundle is loaded before any device is made; a load failure returns with nothing
// plugged.
bool SimBus::Start(QString* error) {
    Stop();
    QString problem;
    Scenario scenario;
    const bool loaded = m->options.bundle.isEmpty()
                            ? LoadScenario(m->options.scenario, &scenario, &problem)
                            : LoadBundleScenario(m->options.bundle, &scenario, &problem);
    if (!loaded) {
        if (error)
            *error = problem;
        return false;
    }
    {
        std::lock_guard lock(m->mutex);
        BusState& st = m->state;
        // The whole BusState is reset, then the options go in before ApplyScenario, which ORs the
        // scenario's singleWire into the option's value.
        st = BusState{};
        st.fast = m->options.fast;
        st.turnaroundMs = m->options.turnaroundMs;
        st.singleWire = m->options.singleWire;
        ApplyScenario(scenario, &st);
        // An instrument is wanted when asked for or when a link path for it is given.
        st.hasInstrument = m->options.instrument || !m->options.instrumentLink.isEmpty();
    }
    m->bus.SetLink(m->options.link);
    if (!m->bus.Plug(&problem)) {
        if (error)
            *error = problem;
        return false;
    }
    if (m->state.hasInstrument) {
        m->instrument = std::make_unique<Instrument>(m->options.fast, &m->state.instrument,
                                                     m->options.instrumentLink);
        if (!m->instrument->Plug(&problem)) {
            if (error)
                *error = problem;
            // On failure the devices already plugged are released, so a failed Start leaves
            // nothing plugged.
            m->bus.Unplug();
            m->instrument.reset();
            return false;
        }
    }
    if (!m->options.traceFile.isEmpty()) {
        m->trace.setFileName(m->options.traceFile);
        if (!m->trace.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
            if (error)
                *error = QStringLiteral("cannot write the trace file %1: %2")
                             .arg(m->options.traceFile, m->trace.errorString());
            m->bus.Unplug();
            m->instrument.reset();
            return false;
        }
    }
    {
        std::lock_guard lock(m->mutex);
        // The hook that applies plug changes runs under the mutex: Control holds it around
        // RunControl.
        m->state.applyPlugs = [impl = m.get()] { return impl->ApplyPlugs(); };
        m->ApplyPlugs(); // records where the devices are
    }
    // Non-blocking so the drain read in Loop never waits.
    m->wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m->stopping = false;
    std::promise<void> ready;
    auto started = ready.get_future();
    // Start waits on the promise, so the thread is running when Start returns; ready lives on this
    // stack frame and is used only before that.
    m->thread = std::thread([this, &ready] { m->Loop(&ready); });
    started.wait();
    return true;
}

void SimBus::Stop() {
    {
        std::lock_guard lock(m->mutex);
        // Cleared first so a control line during shutdown can no longer plug a converter.
        m->state.applyPlugs = nullptr; // nothing serves a device once stopped
    }
    if (m->thread.joinable()) {
        // stopping is set before Wake, so even a ppoll without a deadline returns and sees it.
        m->stopping = true;
        m->Wake();
        m->thread.join();
    }
    if (m->wakeFd >= 0)
        ::close(m->wakeFd);
    m->wakeFd = -1;
    // Devices are released only after the join, when the loop no longer uses them.
    m->instrument.reset();
    m->bus.Unplug();
    m->trace.close();
    m->in.clear();
    m->out.clear();
}

QString SimBus::DevicePath() const {
    std::lock_guard lock(m->mutex);
    return m->bus.DevicePath();
}

QString SimBus::InstrumentDevicePath() const {
    std::lock_guard lock(m->mutex);
    return m->instrument ? m->instrument->Path() : QString();
}

QString SimBus::Control(const QString& line) {
    QString reply;
    {
        std::lock_guard lock(m->mutex);
        reply = RunControl(m->state, line);
    }
    // Wakes the loop after the lock is released so it recomputes its deadline and descriptors from
    // the changed state.
    m->Wake();
    return reply;
}

bool SimBus::HasSensor(int idTag) const {
    std::lock_guard lock(m->mutex);
    return m->state.Find(idTag) != nullptr;
}

// An unknown ID tag gives an image of all 0xff bytes.
std::array<uint8_t, 256> SimBus::Eeprom(int idTag) const {
    std::lock_guard lock(m->mutex);
    std::array<uint8_t, 256> image;
    image.fill(0xff);
    if (const SimSensor* s = m->state.Find(idTag))
        image = s->eeprom;
    return image;
}

void SimBus::SetEepromByte(int idTag, int address, uint8_t value) {
    std::lock_guard lock(m->mutex);
    if (SimSensor* s = m->state.Find(idTag); s && address >= 0 && address <= 255)
        s->eeprom[size_t(address)] = value;
}

// Any negative command gives the total; a command above 255 gives 0.
int SimBus::FramesReceived(int command) const {
    std::lock_guard lock(m->mutex);
    if (command < 0)
        return m->state.framesTotal;
    return command <= 255 ? m->state.framesByCommand[size_t(command)] : 0;
}

void SimBus::ResetCounters() {
    std::lock_guard lock(m->mutex);
    m->state.framesTotal = 0;
    m->state.framesByCommand.fill(0);
}

double SimBus::AnalogOutput(int idTag) const {
    std::lock_guard lock(m->mutex);
    const SimSensor* s = m->state.Find(idTag);
    return s ? s->AnalogOutput() : 0.0;
}

QString SimBus::ScenarioName() const {
    std::lock_guard lock(m->mutex);
    return m->state.scenarioName;
}

} // namespace kestasim
