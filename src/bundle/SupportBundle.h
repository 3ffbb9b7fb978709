#pragma once

#include "bundle/archive/BundleArchive.h"

#include <QString>
#include <QStringList>

#include <functional>

class AppState;

// Help > Save Support Bundle and `kesta-cli bundle`: everything support needs to see a
// customer's bus as it was, in one archive (see BundleArchive): the program and machine, the
// settings store without its access codes, the port table, per sensor found its identity,
// latest status, 256 EEPROM bytes, settings file and, when asked, one waveform data file; the
// link's frame record, the diagnostics log and the last hour of the readings log.
struct SupportBundleRequest {
    QString path;
    bool waveforms = false;
    QString frontEnd;    // "kesta" or "kesta-cli": who made the bundle
    QString readingsLog; // the readings log to take the last hour from; empty: none
    // Runs between the steps and inside waveform transfers (the window lets its events run).
    std::function<void()> idle;
    // One line per step, for the window's message list or the terminal.
    std::function<void(const QString&)> progress;
};

struct SupportBundleResult {
    bool saved = false;
    QString error;     // why nothing was saved
    int sensors = 0;   // sensors described
    int waveforms = 0; // waveform files kept
    QStringList notes; // what could not be gathered (also listed in bundle.json)
};

// Gathers from the sensors the last search found (one bus job: the caller holds the bus), then
// writes the archive under a temporary name and renames it when complete. A sensor that stops
// answering is noted and the rest is still saved.
SupportBundleResult SaveSupportBundle(AppState& app, const SupportBundleRequest& request);

// The parts of the bundle about the machine rather than the bus (also used by tests).
namespace SupportBundleParts {
// Program, version, operating system, Qt, run options (never the factory keyword).
QByteArray ProgramJson(const QString& frontEnd);
// The settings store as "[Section]" and "key=value" lines, access codes and anything named like
// a password, secret or token left out, and any value equal to an access code removed. The names
// of the keys left out go to *omitted.
QByteArray SettingsStoreText(QStringList* omitted);
// Every port number 1..32 that names a device: "n device" lines.
QByteArray PortTableText();
// The link's record of its frames, oldest first, one line per frame with its time.
QByteArray BusMonitorText(AppState& app);
// The last bytes of the diagnostics log (empty when there is none).
QByteArray DiagnosticsLogTail();
// The header and the rows of the last hour of a readings log.
QByteArray ReadingsLastHour(const QString& path);
// Removes every occurrence of the access codes from a text (a log may quote a command line).
QByteArray WithoutAccessCodes(QByteArray text);
} // namespace SupportBundleParts
