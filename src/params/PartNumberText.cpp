#include "params/PartNumberText.h"

QString PartNumberText(int64_t storedValue) {
    const int64_t number = storedValue & 0x7FFFFFFF;
    if (number == 0x7FFFFFFF)
        return kPartNumberUnavailable;
    // Padded to ten places first, so the dash always stands before the last three digits, even
    // for short numbers ("-  5" for 5).
    const QString padded = QString::number(number).rightJustified(10, QLatin1Char(' '));
    return (padded.left(7) + QLatin1Char('-') + padded.mid(7)).trimmed();
}
