// Bus-wide backup and restore against the wire-timed simulator. Their floors are the exchanges
// each job cannot do without, at the protocol's 10 ms between frame starts: a backup reads every
// sensor's EEPROM once (128 word reads; the identity is the search's), and a restore that changes
// one parameter reads the sensor once, writes the one byte, restarts the sensor (its frame and
// the 150 ms the sensor takes) and reads the byte back.

#include "Benches.h"
#include "DemoBus.h"

#include "fleet/BusBackup.h"
#include "fleet/BusRestore.h"
#include "link/SensorCommunication.h"
#include "sensor/Sensor.h"
#include "sim/SimBus.h"

#include <QTemporaryDir>
#include <chrono>
#include <cstdio>

namespace {
constexpr double kSpacingMs = SensorCommunication::kFrameSpacingMs;
constexpr double kRestartPauseMs = 150;
constexpr int kHysteresis = 90;

double MsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

std::unique_ptr<kestasim::SimBus> StartBus(const char* who, const char* scenario, int port) {
    auto bus = Bench::StartWireTimedBus(who, QLatin1String(scenario));
    if (bus)
        qputenv(QStringLiteral("KESTA_PORT_%1").arg(port).toLocal8Bit(),
                bus->DevicePath().toLocal8Bit());
    return bus;
}
} // namespace

bool Bench::Fleet() {
    QTemporaryDir dir;
    try {
        {
            const auto bus = StartBus("backup_32", "full-bus", 61);
            if (!bus)
                return false;
            SensorCommunication link;
            link.SetPortNumber(61);
            link.OpenCommPort();
            QList<std::shared_ptr<Sensor>> sensors;
            for (int id = 1; id <= 32; ++id) {
                sensors << std::make_shared<Sensor>(link, static_cast<uint8_t>(id));
                sensors.last()->SensorCode(); // identified by the search, before the backup
            }
            const auto start = std::chrono::steady_clock::now();
            const QList<SensorSnapshot> snapshots = ReadSnapshots(sensors);
            const double readMs = MsSince(start);
            const BackupWritten w = WriteBusBackup(snapshots, dir.path(), QStringLiteral("bench"),
                                                   QStringLiteral("61"));
            const double ms = MsSince(start);
            if (w.folder.isEmpty()) {
                std::fprintf(stderr, "backup_32: %s\n", qPrintable(w.error));
                return false;
            }
            const double floorMs = 32 * 128 * kSpacingMs;
            std::printf("backup_32_ms: %.0f\n", ms);
            std::printf("backup_32_files_ms: %.0f\n", ms - readMs);
            std::printf("backup_32_ratio_to_floor: %.3f\n", ms / floorMs);
        }
        {
            const auto bus = StartBus("restore_one_change", "demo", 62);
            if (!bus)
                return false;
            SensorCommunication link;
            link.SetPortNumber(62);
            link.OpenCommPort();
            auto sensor = std::make_shared<Sensor>(link, 1);
            sensor->SensorCode();
            QTemporaryDir saved;
            const BackupWritten w = WriteBusBackup(ReadSnapshots({sensor}), saved.path(),
                                                   QStringLiteral("bench"), QStringLiteral("62"));
            const BackupFolder backup = LoadBackupFolder(w.folder);
            bus->SetEepromByte(1, kHysteresis,
                               static_cast<uint8_t>(bus->Eeprom(1)[kHysteresis] ^ 4));

            const auto start = std::chrono::steady_clock::now();
            const LiveSensor live{sensor, TakeSnapshot(*sensor)};
            const double readMs = MsSince(start);
            const QList<RestoreResult> results = RestoreFromBackup(backup, {live}, {});
            const double ms = MsSince(start);
            if (results.size() != 1 || results[0].outcome != RestoreResult::Outcome::Restored) {
                std::fprintf(stderr, "restore_one_change: %s\n",
                             results.isEmpty() ? "nothing restored" : qPrintable(results[0].line));
                return false;
            }
            // 128 reads, one write, the restart frame, one read-back; and the restart itself.
            const double floorMs = (128 + 1 + 1 + 1) * kSpacingMs + kRestartPauseMs;
            std::printf("restore_one_change_ms: %.0f\n", ms);
            std::printf("restore_one_change_after_read_ms: %.0f\n", ms - readMs);
            std::printf("restore_one_change_ratio_to_floor: %.3f\n", ms / floorMs);
        }
    } catch (const KestaError& e) {
        std::fprintf(stderr, "fleet: %s\n", e.what());
        return false;
    }
    return true;
}
