#include "link/FrameSpacing.h"

#include "link/SensorCommunication.h"

#include <QSettings>

int FrameSpacing::StoredMs() {
    constexpr int kSensorMs = SensorCommunication::kFrameSpacingMs;
    const QSettings store(QStringLiteral("Kesta"), QStringLiteral("Kesta"));
    bool ok = false;
    const int ms = store.value(QStringLiteral("Link/FrameSpacingMs")).toString().toInt(&ok);
    // A larger value would only slow every exchange; a negative one means nothing.
    return ok && ms >= 0 && ms <= kSensorMs ? ms : kSensorMs;
}
