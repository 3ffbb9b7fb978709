/*
 * Formats status readings for display, for the readings log and as JSON. ReadStatusFormat fixes
 * the units and reads the output settings once from the sensor. MakeStatusLine then stamps each
 * reading with the current time and renders its distance, temperature and output texts.
 * LoggedReading and StatusJson both derive their forms from that line and the same format.
 */
#include "core/StatusReport.h"

#include "core/DisplayTables.h"
#include "core/ReadingLog.h"
#include "sensor/OndoModule.h"
#include "sensor/Sensor.h"

#include <QDateTime>

QString StatusFormat::DistanceUnit() const {
    return DisplayTables::DistanceUnitName(distanceUnit);
}

QString StatusFormat::TemperatureUnit() const {
    return fahrenheit ? QStringLiteral("°F") : QStringLiteral("°C");
}

QString StatusFormat::OutputUnit() const {
    return output.currentOutput ? QStringLiteral("mA") : QStringLiteral("V");
}

StatusFormat ReadStatusFormat(Sensor& s, const SensorDependentValues& record, int distanceUnit,
                              bool fahrenheit) {
    StatusFormat f;
    f.distanceUnit = distanceUnit;
    f.fahrenheit = fahrenheit;
    f.lowVoltage = record.LowVoltage;
    // Communication-only sensors have no output: hasOutput false leaves the line's output text
    // empty and keeps the output fields out of the log unit and the JSON.
    f.hasOutput = !record.CommOnlyOutput;
    // Whether the output is current comes from the model record, while switch mode and the span
    // ends come from the sensor's stored settings.
    f.output.currentOutput = record.CurrentOutput;
    f.output.switchMode = s.SwitchMode();
    f.output.range1 = s.Range1();
    f.output.output1 = s.mV_or_uA1();
    f.output.range2 = s.Range2();
    f.output.output2 = s.mV_or_uA2();
    f.output.noEchoOutput = s.LostEchomV_or_uA();
    return f;
}

StatusLine MakeStatusLine(int id, const StatusReading& r, const StatusFormat& f) {
    StatusLine line;
    line.id = id;
    line.reading = r;
    // The time stamp is taken when the line is made: at keeps the exact time and time keeps its
    // text form.
    line.at = QDateTime::currentDateTime();
    line.time = ReadingLog::TimeStamp(line.at);
    // The distance text stays empty without a target, because range is meaningful only then.
    line.distance =
        r.targetDetected ? DisplayTables::DistanceText(r.range, f.distanceUnit) : QString();
    line.temperature = DisplayTables::TemperatureText(r.temperature, f.lowVoltage, f.fahrenheit);
    line.output = f.hasOutput ? OutputText(r, f.output) : QString();
    return line;
}

PolledReading LoggedReading(const StatusLine& line, const StatusFormat& f) {
    PolledReading p;
    p.time = line.at;
    p.idTag = line.id;
    p.status = line.reading;
    p.lowVoltage = f.lowVoltage;
    p.outputText = line.output;
    p.outputUnit = f.hasOutput ? f.OutputUnit() : QString();
    return p;
}

QJsonObject StatusJson(const StatusLine& line, const StatusFormat& f) {
    const StatusReading& r = line.reading;
    // The numbers go out as JSON numbers by parsing the window's texts back, so their precision is
    // what the text shows. The errors field is always present and is 0 unless an error was active.
    QJsonObject o{{QStringLiteral("time"), line.time},
                  {QStringLiteral("id"), line.id},
                  {QStringLiteral("target"), r.targetDetected},
                  {QStringLiteral("temperature"), line.temperature.toDouble()},
                  {QStringLiteral("temperatureUnit"), f.TemperatureUnit()},
                  {QStringLiteral("strength"), r.targetStrength},
                  {QStringLiteral("errorActive"), r.errorActive},
                  {QStringLiteral("errors"), r.errors}};
    // The distance and output keys are added only when there is a value, so an absent key means no
    // target or no output.
    if (r.targetDetected) {
        o.insert(QStringLiteral("distance"), line.distance.toDouble());
        o.insert(QStringLiteral("distanceUnit"), f.DistanceUnit());
    }
    if (f.hasOutput) {
        o.insert(QStringLiteral("output"), line.output.toDouble());
        o.insert(QStringLiteral("outputUnit"), f.OutputUnit());
    }
    return o;
}
