/*
 * Keeps the user's selections in a QSettings store that is opened afresh for each access.
 * GetUserSelections syncs first so writes made by another process are seen. It then reads the
 * UserSelections group, where each missing or unreadable value falls back to the struct's default.
 * SaveUserSelections writes the whole group and reports whether the store took it; the comm port
 * and the auto-reconnect flag also have single-key accessors of their own.
 */
#include "core/UserSelections.h"

#include <QSettings>

QSettings SelectionStore() {
    return QSettings(QLatin1String(kSelectionStoreName), QLatin1String(kSelectionStoreName));
}

namespace {
QSettings Store() {
    return SelectionStore();
}

QString StatusText(QSettings::Status status) {
    return status == QSettings::AccessError ? QStringLiteral("it cannot be written")
                                            : QStringLiteral("it is not in a readable format");
}

// Values are kept as text, so they are read back as text, trimmed and parsed. For example, " 5"
// gives 5, while "abc" or a missing key gives the fallback.
int ReadInt(QSettings& s, const char* key, int fallback) {
    bool ok = false;
    const int v = s.value(QLatin1String(key)).toString().trimmed().toInt(&ok);
    return ok ? v : fallback;
}
} // namespace

// One instance for the whole process, created on first use.
UserSelections& Selections() {
    static UserSelections s;
    return s;
}

UserSelections GetUserSelections() {
    QSettings s = Store();
    // The firmware tool reports through this store from its own process: what it wrote since
    // this process last looked must be seen.
    s.sync();
    s.beginGroup(QStringLiteral("UserSelections"));
    // d only supplies the default for each key.
    UserSelections d;
    UserSelections r;
    r.CommPort = ReadInt(s, "CommPort", d.CommPort);
    r.LastDisplayedIDTag = ReadInt(s, "LastDisplayedIDTag", d.LastDisplayedIDTag);
    r.TemperatureUnits = ReadInt(s, "TemperatureUnits", d.TemperatureUnits);
    r.DistanceUnits = ReadInt(s, "DistanceUnits", d.DistanceUnits);
    r.LastFilePath = s.value(QStringLiteral("LastFilePath"), d.LastFilePath).toString();
    r.StartSearchID = ReadInt(s, "StartSearchID", d.StartSearchID);
    r.StopSearchID = ReadInt(s, "StopSearchID", d.StopSearchID);
    r.BootloaderCode = s.value(QStringLiteral("BootloaderCode"), d.BootloaderCode).toString();
    return r;
}

bool SaveUserSelections(const UserSelections& r, QString* error) {
    QSettings s = Store();
    s.beginGroup(QStringLiteral("UserSelections"));
    // Integers are stored as decimal text, which matches how ReadInt reads them back.
    s.setValue(QStringLiteral("CommPort"), QString::number(r.CommPort));
    s.setValue(QStringLiteral("LastDisplayedIDTag"), QString::number(r.LastDisplayedIDTag));
    s.setValue(QStringLiteral("TemperatureUnits"), QString::number(r.TemperatureUnits));
    s.setValue(QStringLiteral("DistanceUnits"), QString::number(r.DistanceUnits));
    s.setValue(QStringLiteral("LastFilePath"), r.LastFilePath);
    s.setValue(QStringLiteral("StartSearchID"), QString::number(r.StartSearchID));
    s.setValue(QStringLiteral("StopSearchID"), QString::number(r.StopSearchID));
    s.setValue(QStringLiteral("BootloaderCode"), r.BootloaderCode);
    s.endGroup();
    // Syncing before checking the status is what makes a failed write visible here.
    s.sync();
    if (s.status() == QSettings::NoError)
        return true;
    // error may be null and is set only on failure. An access error reads "it cannot be written",
    // and any other status reads as a format problem.
    if (error)
        *error = QStringLiteral("The settings store %1 was not saved: %2.")
                     .arg(s.fileName(), StatusText(s.status()));
    return false;
}

void SaveCommPort(int port) {
    QSettings s = Store();
    s.setValue(QStringLiteral("UserSelections/CommPort"), QString::number(port));
    s.sync();
}

bool ReconnectAutomatically() {
    // Defaults to on when the key has never been set.
    return Store().value(QStringLiteral("UserSelections/AutoReconnect"), true).toBool();
}

void SetReconnectAutomatically(bool on) {
    QSettings s = Store();
    // Stored as 1 or 0, which toBool reads back as true or false.
    s.setValue(QStringLiteral("UserSelections/AutoReconnect"), on ? 1 : 0);
    s.sync();
}
