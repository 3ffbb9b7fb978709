#pragma once

#include <QSettings>
#include <QString>

// The name the per-user settings store is kept under (organisation and application alike). The
// firmware tool is told the same name (its first five characters) to report in this store.
inline constexpr char kSelectionStoreName[] = "Kesta";
QSettings SelectionStore();

// The eight selections kept between runs (settings store, section "UserSelections"; numbers as
// decimal text).
struct UserSelections {
    int CommPort = 1;
    int LastDisplayedIDTag = 1;
    int TemperatureUnits = 0; // 0 °C, anything else °F
    int DistanceUnits = 1;    // 0 cm, 1 in, 2 ft, 3 m
    QString LastFilePath;
    int StartSearchID = 1;
    int StopSearchID = 32;
    QString BootloaderCode = QStringLiteral("0");
};

// The program-wide selections.
UserSelections& Selections();

// Reads all eight; a missing or unreadable value takes its default.
UserSelections GetUserSelections();
// False (and *error) when the store could not be written: a locked or read-only store keeps
// last run's values.
bool SaveUserSelections(const UserSelections& s, QString* error = nullptr);
// Stores "CommPort" alone (each time a port is opened).
void SaveCommPort(int port);

// Whether the main window reopens its port and searches by itself when the converter it lost
// comes back ("UserSelections/AutoReconnect", on unless turned off). Kept beside the eight, not
// among them: older versions neither read nor write it.
bool ReconnectAutomatically();
void SetReconnectAutomatically(bool on);
