/*
 * Reads the two access codes from the Access group of the application's settings store; an empty
 * or missing setting falls back to a fixed built-in value.
 */
#include "core/AccessCodes.h"

#include <QSettings>

namespace {
QString Read(const char* key, const char* fallback) {
    QSettings s(QStringLiteral("Kesta"), QStringLiteral("Kesta"));
    const QString v = s.value(QStringLiteral("Access/") + QLatin1String(key)).toString();
    return v.isEmpty() ? QString::fromLatin1(fallback) : v;
}
} // namespace

QString AccessCodes::FactoryCode() {
    return Read("FactoryCode", "5206839174");
}

QString AccessCodes::MaintenanceCode() {
    return Read("MaintenanceCode", "Tolvo5206839174");
}
