// Support bundles as customers send them: any bytes. The archive reader, the sensors it
// describes and the simulator's replay of them, straight from memory.

#include "BundleReplay.h"
#include "bundle/archive/BundleArchive.h"
#include "bundle/archive/BundledSensors.h"

#include <cstdlib>

namespace {
// What the reader accepts is what the manifest vouches for, within the bounds.
void Check(const BundleArchive::Contents& contents) {
    qint64 total = 0;
    for (auto it = contents.files.cbegin(); it != contents.files.cend(); ++it) {
        if (!BundleArchive::SafeName(it.key()) || it.value().size() > BundleArchive::kMaxFileBytes)
            abort();
        total += it.value().size();
    }
    if (total > BundleArchive::kMaxTotalBytes || contents.files.size() > BundleArchive::kMaxFiles)
        abort();
    QString error;
    const auto sensors = BundledSensors::Read(contents, &error);
    if (sensors.has_value() == !error.isEmpty())
        abort();
    if (!sensors)
        return;
    for (const BundledSensor& s : *sensors)
        if (s.idTag < 1 || s.idTag > BundledSensors::kMaxIDTag || s.strength > 100)
            abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QString error;
    const auto contents = BundleArchive::Read(bytes, &error);
    if (contents.has_value() == !error.isEmpty())
        abort();
    if (!contents)
        return 0;
    Check(*contents);
    kestasim::Scenario scenario;
    if (!kestasim::BundleScenario(bytes, &scenario, &error) && error.isEmpty())
        abort();
    for (const kestasim::SensorEntry& e : scenario.sensors)
        if (e.strength < 0 || e.strength > 100 || !(e.distanceIn >= 0) || e.eeprom.size() > 256)
            abort();
    return 0;
}
