// The line-based control language shared by stdin, the --control socket and SimBus::Control.

#include "BundleReplay.h"
#include "BusState.h"
#include "Scenario.h"

#include <QStringList>

#include <cmath>

namespace kestasim {

namespace {

// Every failure reply starts with "error: ", which is how callers such as the "instrument clear"
// branch tell a failure from an "ok" reply.
QString Error(const QString& text) {
    return QStringLiteral("error: ") + text;
}

// "all" or one ID tag that is on the bus; fills the sensors the command applies to.
QString Targets(BusState& st, const QString& word, std::vector<SimSensor*>* out) {
    // "all" matches in any case and picks up every sensor in bus order; on an empty bus it yields
    // an empty list and no error, so the caller's loops simply do nothing.
    if (word.compare(QLatin1String("all"), Qt::CaseInsensitive) == 0) {
        for (const auto& s : st.sensors)
            out->push_back(s.get());
        return {};
    }
    // The tag is not range-checked here: any integer is accepted, and one not on the bus fails the
    // lookup below instead.
    bool ok = false;
    const int id = word.toInt(&ok);
    if (!ok)
        return Error(QStringLiteral("\"%1\" is not an ID tag (1..32) or \"all\"").arg(word));
    // Success is signalled by an empty string; callers test isEmpty() and return anything else as
    // the reply.
    SimSensor* s = st.Find(id);
    if (!s)
        return Error(QStringLiteral("no sensor with ID tag %1 (see \"list\")").arg(id));
    out->push_back(s);
    return {};
}

// After a change to target, strength, temperature or EEPROM, a fresh reading is taken only while
// bit 0 of the software-trigger byte is clear; with it set, the sensor keeps its last measurement
// here.
void Remeasure(BusState& st, SimSensor* s) {
    if (!(s->eeprom[ee::kSoftwareTrigger] & 1))
        s->Measure(st.rng);
}

// Sixteen rows of sixteen bytes, each row labelled with its first address right-aligned to three
// places, e.g. " 16: ..." for bytes 16 to 31, all values in decimal.
QString EepromDump(const SimSensor& s) {
    QStringList lines;
    for (int row = 0; row < 256; row += 16) {
        QString line = QStringLiteral("%1:").arg(row, 3, 10, QLatin1Char(' '));
        for (int i = 0; i < 16; ++i)
            line += QStringLiteral(" %1").arg(s.eeprom[size_t(row + i)], 3, 10, QLatin1Char(' '));
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

// The wish is stored in `plugged` before the hook runs, so applyPlugs acts on the new state;
// without a hook (no SimBus set it) the reply only describes the port.
QString SetPlugged(BusState& st, ConverterState& port, bool plugged, const QString& name) {
    port.plugged = plugged;
    if (st.applyPlugs) {
        if (const QString problem = st.applyPlugs(); !problem.isEmpty())
            return Error(QStringLiteral("cannot plug in the %1: %2").arg(name, problem));
    }
    return QStringLiteral("ok: %1 %2").arg(name, port.Describe());
}

// Used both as the bare "instrument" reply and, with "ok: " in front, after every successful
// change, so the user always sees the resulting state.
QString InstrumentLine(const BusState& st) {
    return QStringLiteral("instrument: %1; faults: %2")
        .arg(st.instrumentPort.Describe(), st.instrument.Describe());
}

// The words are the whole command line, so w[0] is "instrument" and `args` counts what follows the
// subcommand: "instrument offset 3 -0.5V" has two.
QString RunInstrument(BusState& st, const QStringList& w) {
    if (!st.hasInstrument)
        return Error(QStringLiteral("this simulator has no instrument (start it with "
                                    "--instrument-link PATH)"));
    if (w.size() == 1)
        return InstrumentLine(st);
    const QString sub = w[1].toLower();
    InstrumentFaults& faults = st.instrument;
    const int args = int(w.size()) - 2;
    // "silent" and "talk" set the same flag, true only for "silent"; any extra word makes the
    // command fall through to the usage error.
    if ((sub == QLatin1String("silent") || sub == QLatin1String("talk")) && args == 0) {
        faults.silent = sub == QLatin1String("silent");
        return QStringLiteral("ok: ") + InstrumentLine(st);
    }
    if ((sub == QLatin1String("unplug") || sub == QLatin1String("plug")) && args == 0)
        return SetPlugged(st, st.instrumentPort, sub == QLatin1String("plug"),
                          QStringLiteral("instrument"));
    // Plugging in comes before the reset so that a failed plug returns its error with every fault
    // unchanged.
    if (sub == QLatin1String("clear") && args == 0) {
        // Plugged in first: when that fails, the faults stay as they were.
        if (const QString reply =
                SetPlugged(st, st.instrumentPort, true, QStringLiteral("instrument"));
            reply.startsWith(QLatin1String("error")))
            return reply;
        faults = InstrumentFaults{};
        return QStringLiteral("ok: ") + InstrumentLine(st);
    }
    // "off" sets a zero share directly; any other word is parsed by MakeFault as a share for the
    // garbage kind, and only that share is kept for the instrument.
    if (sub == QLatin1String("garbage") && args == 1) {
        Fault parsed;
        if (w[2].toLower() == QLatin1String("off")) {
            parsed.share = 0.0;
        } else if (const QString problem = MakeFault(FaultKind::Garbage, w[2], {}, &parsed);
                   !problem.isEmpty()) {
            return Error(problem);
        }
        faults.garbageShare = parsed.share;
        return QStringLiteral("ok: ") + InstrumentLine(st);
    }
    // A trailing "V" or "v" is dropped, so "-0.5V" and "-0.5" both give -0.5 volts.
    if (sub == QLatin1String("offset") && args == 2) {
        bool okChannel = false, okVolts = false;
        const int channel = w[2].toInt(&okChannel);
        QString voltsText = w[3];
        if (voltsText.endsWith(QLatin1Char('V'), Qt::CaseInsensitive))
            voltsText.chop(1);
        const double volts = voltsText.toDouble(&okVolts);
        if (!okChannel || channel < 0 || channel >= kInstrumentChannels)
            return Error(QStringLiteral("channel is 0..%1 (channel n reads ID tag n + 1)")
                             .arg(kInstrumentChannels - 1));
        // Written as !(|v| <= max) so that a NaN result is rejected along with values out of
        // range.
        if (!okVolts || !(std::abs(volts) <= kMaxOffsetVolts))
            return Error(QStringLiteral("offset is in volts, within +-%1").arg(kMaxOffsetVolts));
        // A zero offset removes the channel's entry rather than storing 0, so the description
        // lists only channels that really have an offset.
        if (volts == 0.0)
            faults.offsetVolts.erase(channel);
        else
            faults.offsetVolts[channel] = volts;
        return QStringLiteral("ok: ") + InstrumentLine(st);
    }
    return Error(QStringLiteral("usage: instrument [silent|talk|unplug|plug|clear], "
                                "instrument garbage SHARE|off, instrument offset CH VOLTS"));
}

} // namespace

// Unplugged with a link gives e.g. "unplugged (link /tmp/bus removed)"; the device is shown only
// while plugged and known.
QString ConverterState::Describe() const {
    QString text = plugged ? QStringLiteral("plugged in") : QStringLiteral("unplugged");
    if (plugged && !device.isEmpty())
        text += QStringLiteral(", ") + device;
    if (!link.isEmpty())
        text += (plugged ? QStringLiteral(" (link %1)") : QStringLiteral(" (link %1 removed)"))
                    .arg(link);
    return text;
}

QString ControlHelp() {
    return QStringLiteral(
        "Control commands (one per line; ID is an ID tag 1..32, \"all\" where noted):\n"
        "  help                         this text\n"
        "  list                         every sensor: model, part number, target, faults\n"
        "  show ID                      status, analog output and state of one sensor\n"
        "  target ID|all DIST [PCT]     move the target (48, 48in, 1.2m, 120cm, 900mm, 4ft);\n"
        "                               PCT sets its echo strength 0..100\n"
        "  target ID|all none           take the target away (echo lost)\n"
        "  strength ID|all PCT          echo strength 0..100\n"
        "  temp ID|all DEGC             air temperature at the sensor(s), degrees C\n"
        "  gain ID|all ERR              the analog stage's gain error: 0.012 or 1.2% (+-10%)\n"
        "  fault ID|bus KIND [SHARE] [ARG]   inject a fault (SHARE 0..1 or 30%; kinds below)\n"
        "  clear ID|bus [KIND]          clear one or all faults\n"
        "  unplug ID / plug ID          take a sensor off the bus / plug it back (it restarts)\n"
        "  eeprom ID                    the sensor's 256 EEPROM bytes in decimal\n"
        "  poke ID ADDR VALUE           set one EEPROM byte directly\n"
        "  add ID [CODE [FW]]           add a sensor (default code 102, firmware 72)\n"
        "  add ID bootloader            add a unit without firmware\n"
        "  add ID foreign [CODE]        add a device of another family (default code 77)\n"
        "  remove ID                    remove a sensor\n"
        "  bundle FILE                  replace the bus with a support bundle's (as --bundle)\n"
        "  wiring single|two            single wire: the bus returns every byte sent\n"
        "  counters                     frames received per command code\n"
        "  link [unplug|plug]           the bus converter: its state / pull it out (device and\n"
        "                               link gone) / back in (a new device, sensors unchanged)\n"
        "  instrument                   the instrument: its converter, faults and offsets\n"
        "  instrument silent|talk       switch it off (takes bytes, sends nothing) / on again\n"
        "  instrument unplug|plug       pull its converter out / plug it back in (a new device)\n"
        "  instrument garbage SHARE|off spoil that share of its records (0..1 or 30%)\n"
        "  instrument offset CH VOLTS   add VOLTS (+-10) to what channel CH (0..31) reads;\n"
        "                               0 removes it\n"
        "  instrument clear             every instrument fault off, its converter plugged in\n"
        "  quit                         end the simulator (its stdin and --control socket)\n"
        "Faults: silent, drop (default share 50%), checksum, wrong-id [TAG], short,\n"
        "        late [MS] (default 80), garbage [BYTES] (default 3), unplugged,\n"
        "        stuck [ADDR] (EEPROM writes there, default everywhere, do not stick)");
}

// simplified() collapses runs of whitespace, so "target  1   48" splits into three words; an empty
// or blank line gives an empty reply.
QString RunControl(BusState& st, const QString& line) {
    const QStringList w = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (w.isEmpty())
        return {};
    const QString cmd = w[0].toLower();
    std::vector<SimSensor*> sensors;
    // `n` counts the command word too: need(3, ...) asks for the command plus two arguments, and
    // extra words are not rejected by this check.
    auto need = [&](int n, const char* usage) -> QString {
        return w.size() < n ? Error(QStringLiteral("usage: %1").arg(QLatin1String(usage)))
                            : QString();
    };

    if (cmd == QLatin1String("help"))
        return ControlHelp();
    if (cmd == QLatin1String("list")) {
        QStringList lines;
        lines << QStringLiteral("scenario %1, %2 sensor(s), %3 wiring, bus faults: %4")
                     .arg(st.scenarioName)
                     .arg(st.sensors.size())
                     .arg(st.singleWire ? QStringLiteral("single-wire")
                                        : QStringLiteral("two-wire"))
                     .arg(st.busFaults.Describe());
        lines << QStringLiteral("bus converter: ") + st.busPort.Describe();
        if (st.hasInstrument)
            lines << InstrumentLine(st);
        for (const auto& s : st.sensors)
            lines << s->Describe();
        return lines.join(QLatin1Char('\n'));
    }
    // Only command codes that have received frames are listed, e.g. "12 frames (1: 10, 7: 2)".
    if (cmd == QLatin1String("counters")) {
        QStringList parts;
        for (int c = 0; c < 256; ++c)
            if (st.framesByCommand[size_t(c)])
                parts << QStringLiteral("%1: %2").arg(c).arg(st.framesByCommand[size_t(c)]);
        return QStringLiteral("%1 frames (%2)")
            .arg(st.framesTotal)
            .arg(parts.join(QStringLiteral(", ")));
    }
    if (cmd == QLatin1String("link")) {
        if (w.size() == 1)
            return QStringLiteral("bus converter: ") + st.busPort.Describe();
        const QString what = w[1].toLower();
        if (w.size() != 2 || (what != QLatin1String("unplug") && what != QLatin1String("plug")))
            return Error(QStringLiteral("usage: link [unplug|plug]"));
        return SetPlugged(st, st.busPort, what == QLatin1String("plug"),
                          QStringLiteral("bus converter"));
    }
    if (cmd == QLatin1String("instrument"))
        return RunInstrument(st, w);
    // Any word other than "single", in any case, selects two-wire wiring.
    if (cmd == QLatin1String("wiring")) {
        if (auto e = need(2, "wiring single|two"); !e.isEmpty())
            return e;
        st.singleWire = w[1].toLower() == QLatin1String("single");
        return QStringLiteral("ok: %1 wiring").arg(st.singleWire ? "single-wire" : "two-wire");
    }
    // With "all", the status or EEPROM dump of every sensor is joined into one reply, one after
    // another.
    if (cmd == QLatin1String("show") || cmd == QLatin1String("eeprom")) {
        if (auto e = need(2, "show|eeprom ID"); !e.isEmpty())
            return e;
        if (auto e = Targets(st, w[1], &sensors); !e.isEmpty())
            return e;
        QStringList out;
        for (SimSensor* s : sensors)
            out << (cmd == QLatin1String("show") ? s->Status() : EepromDump(*s));
        return out.join(QLatin1Char('\n'));
    }
    if (cmd == QLatin1String("gain")) {
        if (auto e = need(3, "gain ID|all ERR"); !e.isEmpty())
            return e;
        if (auto e = Targets(st, w[1], &sensors); !e.isEmpty())
            return e;
        // A "%" suffix divides by 100: "1.2%" becomes 0.012, the same as writing "0.012"; the
        // NaN-proof comparison then bounds the magnitude by kMaxGainError.
        const bool percent = w[2].endsWith(QLatin1Char('%'));
        bool ok = false;
        const double g = w[2].chopped(percent ? 1 : 0).toDouble(&ok) / (percent ? 100.0 : 1.0);
        if (!ok || !(std::abs(g) <= kMaxGainError))
            return Error(QStringLiteral("gain error is a fraction (0.012) or a percentage (1.2%) "
                                        "within +-%1%")
                             .arg(kMaxGainError * 100.0));
        for (SimSensor* s : sensors)
            s->gainError = g;
        return QStringLiteral("ok");
    }
    if (cmd == QLatin1String("target") || cmd == QLatin1String("strength") ||
        cmd == QLatin1String("temp")) {
        if (auto e = need(3, "target|strength|temp ID|all VALUE"); !e.isEmpty())
            return e;
        if (auto e = Targets(st, w[1], &sensors); !e.isEmpty())
            return e;
        bool ok = true;
        if (cmd == QLatin1String("target")) {
            // For "none" the distance is set to 0 only to pass the check below; the sensor's
            // stored distance is not written, just targetPresent cleared.
            const bool none = w[2].toLower() == QLatin1String("none");
            const auto d = none ? std::optional<double>(0.0) : ParseDistance(w[2]);
            // -1 means no strength was given, so the sensors keep their own; a "%" suffix on the
            // strength is accepted.
            int pct = -1;
            if (w.size() > 3)
                pct = w[3].chopped(w[3].endsWith(QLatin1Char('%')) ? 1 : 0).toInt(&ok);
            if (!d || !ok || pct > 100)
                return Error(
                    QStringLiteral("usage: target ID|all DIST|none [PCT], e.g. target 1 1.2m 75"));
            for (SimSensor* s : sensors) {
                s->targetPresent = !none;
                if (!none)
                    s->distanceIn = *d;
                if (pct >= 0)
                    s->strengthPct = pct;
            }
        } else if (cmd == QLatin1String("strength")) {
            const int pct = w[2].chopped(w[2].endsWith(QLatin1Char('%')) ? 1 : 0).toInt(&ok);
            if (!ok || pct < 0 || pct > 100)
                return Error(QStringLiteral("strength is a percentage 0..100"));
            for (SimSensor* s : sensors)
                s->strengthPct = pct;
        } else {
            const double c = w[2].toDouble(&ok);
            // The range test is written so that a NaN temperature fails it as well.
            if (!ok || !(c >= kMinAirC && c <= kMaxAirC))
                return Error(QStringLiteral("temperature is in degrees C, %1..%2")
                                 .arg(kMinAirC)
                                 .arg(kMaxAirC));
            for (SimSensor* s : sensors)
                s->airC = c;
        }
        // Each changed sensor is measured again so its next reply reflects the new setting,
        // subject to the software-trigger bit in Remeasure.
        for (SimSensor* s : sensors)
            Remeasure(st, s);
        return QStringLiteral("ok");
    }
    if (cmd == QLatin1String("fault") || cmd == QLatin1String("clear")) {
        if (auto e = need(cmd == QLatin1String("fault") ? 3 : 2,
                          "fault ID|bus KIND [SHARE] [ARG] / clear ID|bus [KIND]");
            !e.isEmpty())
            return e;
        std::vector<FaultSet*> sets;
        // "bus" (any case) edits the bus-wide set, which BusState::Effective consults only where a
        // sensor has no fault of that kind switched on.
        if (w[1].toLower() == QLatin1String("bus")) {
            sets.push_back(&st.busFaults);
        } else {
            if (auto e = Targets(st, w[1], &sensors); !e.isEmpty())
                return e;
            for (SimSensor* s : sensors)
                sets.push_back(&s->faults);
        }
        // The default kind is used only when no kind word is given, which happens only for a bare
        // "clear", and that branch then resets the whole set instead.
        FaultKind kind = FaultKind::Silent;
        if (w.size() > 2 && !ParseFaultKind(w[2], &kind))
            return Error(QStringLiteral("unknown fault \"%1\" (known: %2)")
                             .arg(w[2], FaultNames().join(QStringLiteral(", "))));
        if (cmd == QLatin1String("clear")) {
            for (FaultSet* f : sets) {
                if (w.size() > 2)
                    (*f)[kind] = Fault{};
                else
                    *f = FaultSet{};
            }
            return QStringLiteral("ok");
        }
        // Only wrong-id, late, garbage and stuck take an argument; for them a share is written
        // with "%" or a decimal point. For every other kind a number is the share.
        const bool takesArg = kind == FaultKind::WrongId || kind == FaultKind::Late ||
                              kind == FaultKind::Garbage || kind == FaultKind::Stuck;
        QString share, arg;
        // Words after the kind are sorted into share and argument: "fault 3 late 120" makes 120
        // the delay, "fault 3 late 30% 120" adds a 30% share, and "fault 3 drop 0.3" is a share
        // because drop takes no argument; a second word for the same slot is an error.
        for (int i = 3; i < w.size(); ++i) {
            const bool looksLikeShare =
                !takesArg || w[i].endsWith(QLatin1Char('%')) || w[i].contains(QLatin1Char('.'));
            QString& slot = looksLikeShare ? share : arg;
            if (!slot.isEmpty())
                return Error(QStringLiteral("too many values for fault %1").arg(FaultName(kind)));
            slot = w[i];
        }
        Fault fault;
        // The fault is built and checked once, before any set changes, so a bad value leaves every
        // sensor and the bus as they were.
        if (const QString problem = MakeFault(kind, share, arg, &fault); !problem.isEmpty())
            return Error(problem);
        for (FaultSet* f : sets)
            (*f)[kind] = fault;
        return QStringLiteral("ok");
    }
    if (cmd == QLatin1String("unplug") || cmd == QLatin1String("plug")) {
        if (auto e = need(2, "unplug|plug ID|all"); !e.isEmpty())
            return e;
        if (auto e = Targets(st, w[1], &sensors); !e.isEmpty())
            return e;
        // Plugging and unplugging ride on the Unplugged fault flag; a restart happens only when a
        // sensor that was out comes back, so "plug" on a connected sensor changes nothing.
        for (SimSensor* s : sensors) {
            const bool wasOut = s->faults[FaultKind::Unplugged].on;
            s->faults[FaultKind::Unplugged].on = cmd == QLatin1String("unplug");
            if (cmd == QLatin1String("plug") && wasOut) // power comes back: a fresh start
                s->Restart(SimClock::now());
        }
        return QStringLiteral("ok");
    }
    if (cmd == QLatin1String("poke")) {
        if (auto e = need(4, "poke ID ADDR VALUE"); !e.isEmpty())
            return e;
        if (auto e = Targets(st, w[1], &sensors); !e.isEmpty())
            return e;
        bool ok1 = false, ok2 = false;
        // Base 0 follows the C convention, so "0x1F" reads as 31 and a leading zero means octal;
        // both numbers must end up within 0..255.
        const int a = w[2].toInt(&ok1, 0), v = w[3].toInt(&ok2, 0);
        if (!ok1 || !ok2 || a < 0 || a > 255 || v < 0 || v > 255)
            return Error(QStringLiteral("address and value are 0..255"));
        for (SimSensor* s : sensors) {
            s->eeprom[size_t(a)] = uint8_t(v);
            Remeasure(st, s);
        }
        return QStringLiteral("ok");
    }
    if (cmd == QLatin1String("add")) {
        if (auto e = need(2, "add ID [CODE [FW]] | add ID bootloader | add ID foreign [CODE]");
            !e.isEmpty())
            return e;
        bool ok = false;
        SensorEntry entry;
        entry.id = w[1].toInt(&ok);
        if (!ok || entry.id < 1 || entry.id > 32)
            return Error(QStringLiteral("ID tag must be 1..32"));
        if (st.Find(entry.id))
            return Error(QStringLiteral("ID tag %1 is taken").arg(entry.id));
        // `next` is the index of the optional code: "add 5 120 80" gives code 120 and firmware 80,
        // while "add 5 foreign 80" skips the kind word and overrides the foreign default code 77
        // with 80.
        int next = 2;
        const QString kind = w.value(2).toLower();
        if (kind == QLatin1String("bootloader")) {
            entry.kind = SensorKind::Bootloader;
            next = 3;
        } else if (kind == QLatin1String("foreign")) {
            entry.kind = SensorKind::Foreign;
            entry.code = 77;
            next = 3;
        }
        bool okCode = true, okFw = true;
        if (w.size() > next)
            entry.code = w[next].toInt(&okCode);
        if (w.size() > next + 1)
            entry.firmware = w[next + 1].toInt(&okFw);
        if (!okCode || !okFw || entry.code < 0 || entry.code > 255 || entry.firmware < 0 ||
            entry.firmware > 255)
            return Error(QStringLiteral("code and firmware are numbers 0..255"));
        // The new sensor starts in the bus's current air temperature and is measured at once, so
        // it has a reading before the program first asks.
        st.sensors.push_back(BuildSensor(entry, st.airC));
        st.sensors.back()->Measure(st.rng);
        return QStringLiteral("ok: ") + st.sensors.back()->Describe();
    }
    if (cmd == QLatin1String("bundle")) {
        if (auto e = need(2, "bundle FILE.tar.gz"); !e.isEmpty())
            return e;
        Scenario replay;
        QString why;
        // The remaining words are rejoined with single spaces, so "bundle my file.tar.gz" loads
        // "my file.tar.gz"; the bus is replaced only after the bundle loads, so a failed load
        // leaves it untouched.
        if (!LoadBundleScenario(w.mid(1).join(QLatin1Char(' ')), &replay, &why))
            return Error(why);
        ApplyScenario(replay, &st);
        return QStringLiteral("ok: %1, %2 sensor(s)").arg(replay.name).arg(st.sensors.size());
    }
    if (cmd == QLatin1String("remove")) {
        if (auto e = need(2, "remove ID"); !e.isEmpty())
            return e;
        if (auto e = Targets(st, w[1], &sensors); !e.isEmpty())
            return e;
        // The pointers were collected before any erasure; each erase_if destroys the sensor owned
        // by the matching unique_ptr, and no pointer is used after its own removal.
        for (SimSensor* s : sensors)
            std::erase_if(st.sensors, [s](const auto& p) { return p.get() == s; });
        return QStringLiteral("ok");
    }
    return Error(QStringLiteral("unknown command \"%1\" (try \"help\")").arg(w[0]));
}

} // namespace kestasim
