#pragma once

#include "core/StatusReading.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

class Sensor;
struct SensorDependentValues;

// How one sensor's readings are shown: the units chosen and the output its settings drive.
struct StatusFormat {
    int distanceUnit = 1; // 0 cm, 1 in, 2 ft, 3 m
    bool fahrenheit = false;
    bool lowVoltage = false;
    bool hasOutput = true;
    OutputSettings output;

    QString DistanceUnit() const;
    QString TemperatureUnit() const;
    QString OutputUnit() const;
};

// The output settings are read from the sensor's EEPROM; link errors go to the caller.
StatusFormat ReadStatusFormat(Sensor& sensor, const SensorDependentValues& record, int distanceUnit,
                              bool fahrenheit);

// One reading as the window shows it, time-stamped.
struct StatusLine {
    QDateTime at;
    QString time; // local time with its UTC offset, to the millisecond
    int id = 0;
    StatusReading reading;
    QString distance; // in the unit, "" without a target
    QString temperature;
    QString output; // "" for sensors without an output
};

StatusLine MakeStatusLine(int id, const StatusReading& reading, const StatusFormat& format);

struct PolledReading;
// The line as the readings log keeps it.
PolledReading LoggedReading(const StatusLine& line, const StatusFormat& format);

// The reading as one JSON object: the same names wherever a reading leaves the program
// (kesta-cli status --json, the gateway's published readings).
QJsonObject StatusJson(const StatusLine& line, const StatusFormat& format);
