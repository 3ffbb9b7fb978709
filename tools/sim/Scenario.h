#pragma once

// Scenarios: which sensors sit on the simulated bus, what they look at, and what goes wrong.
// Built-in ones by name, anything else from a JSON file (format in README.md).

#include "Faults.h"
#include "SimSensor.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace kestasim {

struct SensorEntry {
    int id = 1;
    SensorKind kind = SensorKind::Normal;
    int code = 102;
    int firmware = 72;
    std::optional<bool> plus; // default: firmware 60 or above
    uint32_t partNumber = 0;  // 0: the model's usual part number
    uint32_t serial = 0;      // 0: derived from the ID tag
    bool target = true;
    double distanceIn = 48.0;
    int strength = 75;
    std::optional<double> temperatureC; // default: the scenario's air temperature
    int rangeNoise = 0;
    std::optional<double> gainError;         // fraction; default: derived from the ID tag
    std::vector<std::pair<int, int>> eeprom; // address, byte: applied over the factory image
    FaultSet faults;
};

struct Scenario {
    QString name;
    QString description;
    bool singleWire = false;
    double temperatureC = 20.0;
    uint32_t seed = 1;
    FaultSet faults;
    std::vector<SensorEntry> sensors;
};

// nameOrPath: a built-in name, or a path to a JSON file. False with a reason on failure.
bool LoadScenario(const QString& nameOrPath, Scenario* out, QString* error);
bool ParseScenarioJson(const QByteArray& json, Scenario* out, QString* error);
QStringList BuiltInScenarioNames();
QString BuiltInScenarioHelp(); // one line per built-in scenario

std::unique_ptr<SimSensor> BuildSensor(const SensorEntry& entry, double airC);

struct BusState;
// Puts the scenario's sensors, bus faults, wiring, air and random seed on the bus, each sensor
// with a first measurement taken; the rest of the state is left as it is.
void ApplyScenario(const Scenario& scenario, BusState* state);

// "48", "48 in", "1.2 m", "120cm", "900 mm", "4 ft": inches, or nullopt.
std::optional<double> ParseDistance(const QString& text);

} // namespace kestasim
