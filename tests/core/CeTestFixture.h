#pragma once

// The CE test on a simulated bus with its instrument: the sensor bus on port 1, the instrument on
// port 2, the sensors found by the window's search, and the run with its error-log lines.

#include "core/AppState.h"
#include "core/BusSearch.h"
#include "core/CeTestFiles.h"
#include "core/CeTestRun.h"
#include "core/DataqModule.h"

#include "base/FixedFolders.h"
#include "base/Prompter.h"
#include "base/TextFile.h"
#include "base/Wait.h"
#include "support/SimFixture.h"
#include "support/TestEnvironment.h"

#include "sim/SimBus.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

class QuietSearchHost : public SearchHost {
public:
    int Message(const QString&) override { return 0; }
    void AppendToMessage(int, const QString&) override {}
    void ClearSensorList() override {}
    void FillSensorList(const QList<int>&, int) override {}
    void HideEstablishComm() override {}
    void ProcessEvents() override {}
};

class CeTestFixture : public ::testing::Test {
protected:
    static constexpr int kBusPort = 1;
    static constexpr int kInstrumentPort = 2;

    void SetUp() override {
        TestEnvironment::ClearSettings();
        QDir(FixedFolders::CeTest()).removeRecursively();
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override {
        run.reset();
        dataq.reset();
        app.reset();
        sim.reset();
    }

    // Starts the bus (with its instrument), searches IDs start..stop and makes the run. The
    // instrument port is opened unless told not to.
    void StartBus(const QString& scenario, int start, int stop, bool openInstrument = true) {
        kestasim::SimOptions o;
        o.scenario = scenario.startsWith('{') ? WriteScenarioFile(scenario) : scenario;
        o.fast = true;
        o.instrument = true;
        sim = std::make_unique<kestasim::SimBus>(o);
        QString error;
        ASSERT_TRUE(sim->Start(&error)) << error.toStdString();
        qputenv("KESTA_PORT_1", sim->DevicePath().toLocal8Bit());
        qputenv("KESTA_PORT_2", sim->InstrumentDevicePath().toLocal8Bit());
        app = std::make_unique<AppState>();
        app->Link().SetPortNumber(kBusPort);
        app->Link().OpenCommPort();
        SearchOptions s;
        s.start = start;
        s.stop = stop;
        s.port = kBusPort;
        QuietSearchHost host;
        SearchForSensors(*app, host, s);
        dataq = std::make_unique<DataqModule>();
        if (openInstrument) {
            ASSERT_TRUE(dataq->OpenDataqPort(kInstrumentPort, &error)) << error.toStdString();
        }
        MakeRun();
    }

    void MakeRun() {
        run = std::make_unique<CeTestRun>(*app, *dataq);
        QObject::connect(run.get(), &CeTestRun::logged, [this](const QString& l) { logged << l; });
        QObject::connect(run.get(), &CeTestRun::sampleDone, [this] {
            if (onSample)
                onSample(run->SampleCount());
        });
    }

    // Lets the event loop run until `done` or the time limit.
    static bool RunUntil(const std::function<bool()>& done, int limitMs) {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > limitMs)
                return false;
            ProcessEventsBriefly();
        }
        return true;
    }

    // Two little-endian bytes of a sensor's EEPROM.
    int Word(int id, int address) const {
        const auto e = sim->Eeprom(id);
        return e[size_t(address)] | (e[size_t(address + 1)] << 8);
    }
    void SetWord(int id, int address, int value) {
        sim->SetEepromByte(id, address, uint8_t(value & 255));
        sim->SetEepromByte(id, address + 1, uint8_t(value >> 8));
    }

    // Logged lines containing `part`.
    int LoggedCount(const QString& part) const {
        int n = 0;
        for (const QString& l : logged)
            n += l.contains(part) ? 1 : 0;
        return n;
    }

    QTemporaryDir dir;
    std::unique_ptr<kestasim::SimBus> sim;
    std::unique_ptr<AppState> app;
    std::unique_ptr<DataqModule> dataq;
    std::unique_ptr<CeTestRun> run;
    QStringList logged;
    std::function<void(int sample)> onSample;
    RecordingPrompter prompter;
    ScopedPrompter promptScope{prompter};
};
