#pragma once

#include "base/Prompter.h"
#include "fleet/BusBackup.h"
#include "fleet/BusRestore.h"
#include "link/SensorCommunication.h"
#include "sensor/Sensor.h"

#include "sim/SimBus.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// The demo bus (three sensors of three families) in the simulator, the program's own link on
// it, and a sensor object per ID tag: the fleet's jobs run against real frames on a
// pseudo-terminal, and the simulator's EEPROM says what reached the sensors.
class FleetFixture : public ::testing::Test {
protected:
    void SetUp() override {
        kestasim::SimOptions o;
        o.fast = true;
        o.scenario = QStringLiteral("demo");
        sim = std::make_unique<kestasim::SimBus>(o);
        QString error;
        ASSERT_TRUE(sim->Start(&error)) << error.toStdString();
        qputenv("KESTA_PORT_52", sim->DevicePath().toLocal8Bit());
        link.SetPortNumber(52);
        link.SetFrameSpacingMs(1);
        link.OpenCommPort();
        for (int id : {1, 2, 3})
            sensors << std::make_shared<Sensor>(link, static_cast<uint8_t>(id));
    }
    void TearDown() override {
        link.CloseCommPort();
        sim.reset();
    }

    void Poke(int id, int address, int value) {
        sim->SetEepromByte(id, address, static_cast<uint8_t>(value));
    }
    void Control(const QString& line) {
        ASSERT_FALSE(sim->Control(line).startsWith(QLatin1String("error"))) << line.toStdString();
    }

    // A finished backup of the whole bus, in `parent`.
    QString Backup(const QString& parent) {
        const BackupWritten w = WriteBusBackup(ReadSnapshots(sensors), parent,
                                               QStringLiteral("plant"), QStringLiteral("52"));
        EXPECT_FALSE(w.folder.isEmpty()) << w.error.toStdString();
        return w.folder;
    }

    QList<LiveSensor> Live() {
        QList<LiveSensor> bus;
        const QList<SensorSnapshot> snaps = ReadSnapshots(sensors);
        for (qsizetype i = 0; i < sensors.size(); ++i)
            bus << LiveSensor{sensors[i], snaps[i]};
        return bus;
    }

    RecordingPrompter prompter;
    ScopedPrompter scope{prompter};
    std::unique_ptr<kestasim::SimBus> sim;
    SensorCommunication link;
    QList<std::shared_ptr<Sensor>> sensors;
    QTemporaryDir dir;
};
