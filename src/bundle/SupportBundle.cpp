/*
 * Builds one support bundle in memory and hands it to BundleArchive::Write. The machine-side files
 * come first. Then each ID in app.Found() is read through GatherBundleSensor. Then come the link
 * record, the diagnostics tail and the readings from the last hour, and finally a bundle.json
 * summary. A sensor that throws KestaError only adds a note, and the loop goes on to the next. The
 * result counts as saved only after the written file reads back through BundleArchive::ReadFile.
 * The progress and idle callbacks are optional and go through Say and Idle.
 */
#include "bundle/SupportBundle.h"

#include "base/KestaError.h"
#include "bundle/BundleSensor.h"
#include "core/AppState.h"
#include "sensor/Sensor.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {
// Calling an empty std::function throws std::bad_function_call, so an unset progress callback is
// skipped.
void Say(const SupportBundleRequest& r, const QString& line) {
    if (r.progress)
        r.progress(line);
}

void Idle(const SupportBundleRequest& r) {
    if (r.idle)
        r.idle();
}

// A file of the bundle, kept only when there is something in it.
void AddIfAny(QList<BundleArchive::File>& files, const QString& name, const QByteArray& bytes,
              const QString& missing, QStringList& notes) {
    // An empty part becomes a note instead of a zero-byte file, so bundle.json says why the file
    // is absent.
    if (bytes.isEmpty())
        notes << missing;
    else
        files.append({name, bytes});
}
} // namespace

SupportBundleResult SaveSupportBundle(AppState& app, const SupportBundleRequest& request) {
    SupportBundleResult result;
    QList<BundleArchive::File> files;
    QStringList omitted;
    files.append(
        {QStringLiteral("program.json"), SupportBundleParts::ProgramJson(request.frontEnd)});
    files.append(
        {QStringLiteral("settings-store.ini"), SupportBundleParts::SettingsStoreText(&omitted)});
    files.append({QStringLiteral("ports.txt"), SupportBundleParts::PortTableText()});

    QJsonArray sensorList;
    // Taken once, so its size, which tells GatherBundleSensor whether others share the bus, is the
    // same for every sensor.
    const QList<int> found = app.Found();
    for (int id : found) {
        const std::shared_ptr<Sensor> sensor = app.SensorRef(id);
        // A found ID with no sensor object is skipped without a note and is not counted.
        if (!sensor)
            continue;
        Say(request, QStringLiteral("Reading the sensor with ID Tag %1 for the bundle").arg(id));
        try {
            BundleSensorPart part =
                GatherBundleSensor(*sensor, found.size() > 1, request.waveforms, request.idle);
            files.append(part.files);
            result.notes.append(part.notes);
            // Counts only sensors whose gather returned; waveforms counts only those whose
            // waveform file was kept.
            result.waveforms += part.waveformKept ? 1 : 0;
            ++result.sensors;
            sensorList.append(
                QJsonObject{{QStringLiteral("idTag"), id},
                            {QStringLiteral("model"), part.sensor.model},
                            {QStringLiteral("serial"), static_cast<double>(part.sensor.serial)},
                            {QStringLiteral("waveform"), part.waveformKept}});
        } catch (const KestaError& e) {
            // Gather throws before anything reaches files, so a sensor that fails leaves no files
            // of its own in the bundle, only this note.
            result.notes
                << QStringLiteral("ID Tag %1 did not answer: %2").arg(id).arg(e.Description());
        }
        // Runs after every sensor, whether it answered or not.
        Idle(request);
    }

    // Read after the sensors, so the frames of the bundle's own reads are in the record too.
    AddIfAny(files, QStringLiteral("bus-monitor.txt"), SupportBundleParts::BusMonitorText(app),
             QStringLiteral("The link has recorded no frames"), result.notes);
    AddIfAny(files, QStringLiteral("diagnostics.txt"), SupportBundleParts::DiagnosticsLogTail(),
             QStringLiteral("No diagnostics log (it is written when the program runs with "
                            "/DiagnosticCode1)"),
             result.notes);
    AddIfAny(files, QStringLiteral("readings-last-hour.csv"),
             SupportBundleParts::ReadingsLastHour(request.readingsLog),
             QStringLiteral("No readings log was being written"), result.notes);

    // Built after every AddIfAny, so those notes are in it too. Build adds the "format", "version"
    // and "files" keys to this object.
    const QJsonObject summary{
        {QStringLiteral("program"), request.frontEnd},
        {QStringLiteral("sensors"), sensorList},
        {QStringLiteral("waveformsAsked"), request.waveforms},
        {QStringLiteral("settingsLeftOut"), QJsonArray::fromStringList(omitted)},
        {QStringLiteral("notes"), QJsonArray::fromStringList(result.notes)}};
    Say(request, QStringLiteral("Writing the support bundle"));
    // Write has already set result.error, and saved stays false.
    if (!BundleArchive::Write(request.path, files, summary, &result.error))
        return result;
    // Saved means it reads back whole, every file matching its checksum.
    QString why;
    // Reruns the full reader on the written file: bounds, names, sizes and SHA-256 against
    // bundle.json. On failure the file stays at path but the result is not saved.
    if (!BundleArchive::ReadFile(request.path, &why)) {
        result.error = QStringLiteral("it does not read back: ") + why;
        return result;
    }
    result.saved = true;
    return result;
}
