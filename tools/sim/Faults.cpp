/*
 * Converts fault kinds to and from their typed names, turns typed share and argument text into a
 * `Fault`, summarises a `FaultSet` for display, and decides per frame whether a fault fires. The
 * kind's integer value indexes the name table directly, so names, parsing and `Describe` all
 * depend on table order. `Strikes` draws from a caller-owned generator, so a seeded generator
 * gives the same pattern of hits on every run.
 */
#include "Faults.h"

namespace kestasim {

namespace {
// Entry i must name `FaultKind(i)`, because `FaultName` and `ParseFaultKind` index and return
// kinds by position.
const char* const kNames[kFaultKinds] = {"silent", "drop",    "checksum",  "wrong-id", "short",
                                         "late",   "garbage", "unplugged", "stuck"};
}

QString FaultName(FaultKind k) {
    return QString::fromLatin1(kNames[int(k)]);
}

QStringList FaultNames() {
    QStringList out;
    for (const char* n : kNames)
        out << QString::fromLatin1(n);
    return out;
}

// Matching ignores case and surrounding spaces and accepts "unplug", "wrongid" and "wrong_id" as
// aliases. When no name matches, *out is left untouched.
bool ParseFaultKind(const QString& name, FaultKind* out) {
    QString n = name.trimmed().toLower();
    if (n == QLatin1String("unplug"))
        n = QStringLiteral("unplugged");
    if (n == QLatin1String("wrongid") || n == QLatin1String("wrong_id"))
        n = QStringLiteral("wrong-id");
    for (int i = 0; i < kFaultKinds; ++i) {
        if (n == QLatin1String(kNames[i])) {
            *out = FaultKind(i);
            return true;
        }
    }
    return false;
}

// With empty text the per-kind defaults apply: Drop gets share 0.5, Late 80, Garbage 3 and Stuck
// 256. "30%" becomes 0.3, while "1.5", "-1" or "abc" return an error and leave *out unchanged.
QString MakeFault(FaultKind kind, const QString& share, const QString& arg, Fault* out) {
    Fault f;
    f.on = true;
    f.share = kind == FaultKind::Drop ? 0.5 : 1.0;
    f.arg = kind == FaultKind::Late      ? 80
            : kind == FaultKind::Garbage ? 3
            : kind == FaultKind::Stuck   ? 256
                                         : 0;
    if (!share.isEmpty()) {
        QString s = share.trimmed();
        const bool percent = s.endsWith(QLatin1Char('%'));
        if (percent)
            s.chop(1);
        bool ok = false;
        double v = s.toDouble(&ok);
        if (ok && percent)
            v /= 100.0;
        if (!ok || v < 0.0 || v > 1.0)
            return QStringLiteral("share must be 0..1 or a percentage, not \"%1\"").arg(share);
        f.share = v;
    }
    if (!arg.isEmpty()) {
        bool ok = false;
        const int v = arg.trimmed().toInt(&ok);
        if (!ok || v < 0 || v > 60000)
            return QStringLiteral("argument must be a whole number, not \"%1\"").arg(arg);
        f.arg = v;
    }
    *out = f;
    return {};
}

bool FaultSet::Any() const {
    for (const auto& f : items)
        if (f.on)
            return true;
    return false;
}

QString FaultSet::Describe() const {
    QStringList parts;
    for (int i = 0; i < kFaultKinds; ++i) {
        const Fault& f = items[size_t(i)];
        if (!f.on)
            continue;
        QString text = FaultName(FaultKind(i));
        // Only partial shares are shown, so share 0.5 on Drop reads "drop 50%", and a full share
        // adds nothing.
        if (f.share < 1.0)
            text += QStringLiteral(" %1%").arg(f.share * 100.0, 0, 'g', 3);
        if (FaultKind(i) == FaultKind::Late)
            text += QStringLiteral(" %1 ms").arg(f.arg);
        else if (FaultKind(i) == FaultKind::WrongId && f.arg)
            text += QStringLiteral(" as %1").arg(f.arg);
        else if (FaultKind(i) == FaultKind::Garbage)
            text += QStringLiteral(" %1 bytes").arg(f.arg);
        else if (FaultKind(i) == FaultKind::Stuck && f.arg < 256)
            text += QStringLiteral(" at %1").arg(f.arg);
        parts << text;
    }
    return parts.isEmpty() ? QStringLiteral("none") : parts.join(QStringLiteral(", "));
}

// A full share returns true without drawing, so it does not advance the generator. With share 0.3,
// the fault fires when the uniform draw is below 0.3.
bool Strikes(const Fault& f, std::mt19937& rng) {
    if (!f.on)
        return false;
    if (f.share >= 1.0)
        return true;
    return std::uniform_real_distribution<double>(0.0, 1.0)(rng) < f.share;
}

} // namespace kestasim
