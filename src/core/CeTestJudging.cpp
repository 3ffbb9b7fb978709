#include "core/CeTestJudging.h"

#include "core/CeTestFiles.h"

#include <QFileInfo>
#include <QLocale>
#include <cmath>
#include <cstdlib>
#include <optional>

QString FormatCeNumber(double v) {
    if (!std::isfinite(v))
        return QStringLiteral("0.00");
    QString text = QString::number(v, 'f', 2);
    if (text == QLatin1String("-0.00"))
        text = QStringLiteral("0.00");
    return text;
}

namespace {
// Hundredths of a number written with at most two decimals, exactly: the text is what the user
// and the result file see, so the judgement must agree with it to the last digit.
std::optional<long long> Hundredths(const QString& text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v) || std::fabs(v) > 1e12)
        return std::nullopt;
    return std::llround(v * 100.0);
}

bool OutsideLimit(const QString& text, int centre) {
    const std::optional<long long> h = Hundredths(text);
    return !h || std::llabs(*h - centre) > kCeTolerance;
}
} // namespace

QString JudgeCeSample(int idTag, const QString& rangeText, const QString& voltsText) {
    if (OutsideLimit(rangeText, kCeRangeCentre))
        return CeFailure::kRange;
    if (idTag <= kCeLastVoltsIDTag && OutsideLimit(voltsText, kCeVoltsCentre))
        return CeFailure::kVoltage;
    return QString();
}

QString NextOutputFilePath(const QString& basePath, bool* found) {
    const qsizetype slash =
        std::max(basePath.lastIndexOf(QLatin1Char('/')), basePath.lastIndexOf(QLatin1Char('\\')));
    const qsizetype dot = basePath.lastIndexOf(QLatin1Char('.'));
    const bool hasExtension = dot > slash;
    const QString stem = hasExtension ? basePath.left(dot) : basePath;
    const QString extension = hasExtension ? basePath.mid(dot) : QString();
    for (int n = 1; n <= 999; ++n) {
        const QString candidate =
            stem + QStringLiteral("-%1").arg(n, 3, 10, QLatin1Char('0')) + extension;
        if (!QFileInfo::exists(candidate)) {
            if (found)
                *found = true;
            return candidate;
        }
    }
    if (found)
        *found = false;
    AppendCeErrorLog(QStringLiteral("NextOutputFilePath couldn't find an available Path"));
    return QString();
}

QString CeTimeStamp(const QDateTime& when) {
    const QLocale locale = QLocale::system();
    // The long time format keeps the seconds (one sample a second); a time zone in it would only
    // repeat itself on every line.
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    timeFormat.remove(QLatin1Char('t')).replace(QStringLiteral("  "), QStringLiteral(" "));
    QString stamp = locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                    locale.toString(when.time(), timeFormat.trimmed());
    stamp.replace(QLatin1Char(','), QLatin1Char(' '));
    return stamp;
}
