#pragma once

#include "core/RunOptions.h"
#include "core/UserSelections.h"
#include "link/SensorCommunication.h"
#include "support/SimFixture.h"
#include "support/TestEnvironment.h"

#include "SimBus.h"

#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

// kesta-cli run as its own process against an in-process simulated bus on port 1, so a test
// checks what reached the sensors in the simulator's EEPROM rather than in the tool's output.
class CliFixture : public ::testing::Test {
public:
    struct Result {
        int code = -1;
        QString out;
        QString err;
    };

    void SetUp() override {
        TestEnvironment::ClearSettings();
        Options() = RunOptions{};
        Selections() = UserSelections{};
    }
    void TearDown() override { sim.reset(); }

    void StartBus(const QString& scenario = QStringLiteral("demo"), bool wireTimed = false) {
        kestasim::SimOptions o;
        o.scenario = scenario.startsWith('{') ? WriteScenarioFile(scenario) : scenario;
        o.fast = !wireTimed;
        // A bus with wire timing is there for timing rules: the tool keeps the sensors' spacing.
        if (wireTimed)
            TestEnvironment::SetFrameSpacingMs(SensorCommunication::kFrameSpacingMs);
        sim = std::make_unique<kestasim::SimBus>(o);
        QString error;
        ASSERT_TRUE(sim->Start(&error)) << error.toStdString();
        qputenv("KESTA_PORT_1", sim->DevicePath().toLocal8Bit());
        UserSelections s;
        s.CommPort = 1;
        SaveUserSelections(s);
    }

    static QString Program() { return QStringLiteral(KESTA_BIN_DIR "/kesta-cli"); }

    // Runs the tool to its end (a minute at most).
    static Result Run(const QStringList& args) {
        QProcess p;
        p.start(Program(), args);
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
        }
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }

    // Two little-endian bytes of a sensor's EEPROM.
    int Word(int id, int address) const {
        const auto e = sim->Eeprom(id);
        return e[address] | (e[address + 1] << 8);
    }

    std::unique_ptr<kestasim::SimBus> sim;
};

// Prints a result when a check on it fails.
inline std::string Show(const CliFixture::Result& r) {
    return QStringLiteral("exit %1\nstdout:\n%2\nstderr:\n%3")
        .arg(r.code)
        .arg(r.out, r.err)
        .toStdString();
}
