/*
 * Reads the stored value as text, then as a whole number. Anything that fails this, or falls
 * outside 0 to programMs, gives programMs.
 */
#include "base/ShortenedWait.h"

#include <QSettings>

int ShortenedWait::StoredMs(const QString& key, int programMs) {
    const QSettings store(QStringLiteral("Kesta"), QStringLiteral("Kesta"));
    bool ok = false;
    const int ms = store.value(key).toString().toInt(&ok);
    return ok && ms >= 0 && ms <= programMs ? ms : programMs;
}
