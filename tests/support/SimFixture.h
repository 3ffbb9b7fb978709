#pragma once

#include <QString>

// Writes a scenario (JSON text) to a file of its own in the test's temporary folder and returns
// its path, for SimOptions::scenario.
QString WriteScenarioFile(const QString& json);
