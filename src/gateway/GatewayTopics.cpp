/*
 * Builds the topic names and payloads the gateway publishes, and holds no state. BusStatus and
 * OfSensor join the prefix, bus and serial into slash-separated topics, and Level turns free text
 * into one topic level. InfoJson reads a sensor's identity into JSON. HomeAssistantConfigs turns
 * that JSON and a StatusFormat into discovery config messages whose state and availability topics
 * point back at OfSensor's reading topic and at BusStatus's topic. None of these functions passes
 * prefix or bus through Level, so both land in the topics exactly as given.
 */
#include "gateway/GatewayTopics.h"

#include "core/StatusReport.h"
#include "sensor/Sensor.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSysInfo>

QString GatewayTopics::BusStatus(const QString& prefix, const QString& bus) {
    return prefix + QLatin1Char('/') + bus + QStringLiteral("/status");
}

QString GatewayTopics::OfSensor(const QString& prefix, const QString& bus, int serial,
                                const QString& leaf) {
    // The two-argument arg fills %1 and %2 in one pass, then serial and leaf fill %3 and %4. For
    // example, prefix kesta, bus b1, serial 42 and leaf reading give kesta/b1/42/reading.
    return QStringLiteral("%1/%2/%3/%4").arg(prefix, bus).arg(serial).arg(leaf);
}

QString GatewayTopics::Level(const QString& text) {
    QString out;
    for (const QChar c : text)
        out += (c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('-') ||
                       c == QLatin1Char('_') || c == QLatin1Char('.')
                   ? c
                   : QLatin1Char('_');
    return out;
}

QString GatewayTopics::DefaultBusName(const QString& devicePath) {
    // The host name goes through Level along with the file name, so a host name with a space or
    // '/' still yields one level. QFileInfo keeps only the last path part, so "/dev/ttyUSB0"
    // contributes "ttyUSB0".
    return Level(QSysInfo::machineHostName() + QLatin1Char('-') + QFileInfo(devicePath).fileName());
}

QJsonObject GatewayTopics::InfoJson(Sensor& s) {
    // CommOnlyOutput is tested first, so a sensor that reports both comm-only and current output
    // is published as "none".
    const QString output = s.CommOnlyOutput()  ? QStringLiteral("none")
                           : s.CurrentOutput() ? QStringLiteral("current")
                                               : QStringLiteral("voltage");
    return QJsonObject{{QStringLiteral("id"), s.IDTag()},
                       {QStringLiteral("serialNumber"), s.SerNum()},
                       {QStringLiteral("model"), s.Model()},
                       {QStringLiteral("userModelName"), s.UserModelName()},
                       {QStringLiteral("firmware"), s.FWVersion()},
                       {QStringLiteral("partNumber"), s.PartNumber()},
                       {QStringLiteral("description"), s.UserDescription()},
                       {QStringLiteral("frequencyKHz"), s.ModelFreq()},
                       {QStringLiteral("output"), output}};
}

QList<GatewayTopics::Message> GatewayTopics::HomeAssistantConfigs(const QString& haPrefix,
                                                                  const QString& prefix,
                                                                  const QString& bus, int serial,
                                                                  const QJsonObject& info,
                                                                  const StatusFormat& format) {
    // The id is built from both bus and serial, so the same serial on two buses makes two devices.
    // The id also starts every value's unique_id and its discovery topic.
    const QString id = QStringLiteral("kesta_%1_%2").arg(bus).arg(serial);
    // The firmware field is read with toInt and turned back into text, so a missing or non-numeric
    // firmware field shows as "0".
    const QJsonObject device{
        {QStringLiteral("identifiers"), QJsonArray{id}},
        {QStringLiteral("name"),
         QStringLiteral("%1 %2").arg(info.value(QStringLiteral("model")).toString()).arg(serial)},
        {QStringLiteral("model"), info.value(QStringLiteral("model"))},
        {QStringLiteral("manufacturer"), QStringLiteral("Kesta")},
        {QStringLiteral("sw_version"),
         QString::number(info.value(QStringLiteral("firmware")).toInt())}};
    // Home Assistant spells units without the window's trailing period ("in." -> "in").
    QString distanceUnit = format.DistanceUnit();
    if (distanceUnit.endsWith(QLatin1Char('.')))
        distanceUnit.chop(1);
    struct Value {
        const char* key;
        const char* name;
        QString unit;
        const char* deviceClass;
    };
    // Distance, temperature and strength are always present. Strength has an empty unit and a null
    // device class, so its config gets neither key. The output value is added only when the format
    // has an output, and its device class follows whether that output is current.
    QList<Value> values = {{"distance", "Distance", distanceUnit, "distance"},
                           {"temperature", "Temperature", format.TemperatureUnit(), "temperature"},
                           {"strength", "Target strength", QString(), nullptr}};
    if (format.hasOutput)
        values.append({"output", "Output", format.OutputUnit(),
                       format.output.currentOutput ? "current" : "voltage"});
    QList<Message> messages;
    for (const Value& v : values) {
        const QString key = QLatin1String(v.key);
        QJsonObject config{
            {QStringLiteral("name"), QLatin1String(v.name)},
            {QStringLiteral("unique_id"), id + QLatin1Char('_') + key},
            {QStringLiteral("state_topic"),
             OfSensor(prefix, bus, serial, QStringLiteral("reading"))},
            {QStringLiteral("value_template"), QStringLiteral("{{ value_json.%1 }}").arg(key)},
            {QStringLiteral("availability_topic"), BusStatus(prefix, bus)},
            {QStringLiteral("state_class"), QStringLiteral("measurement")},
            {QStringLiteral("device"), device}};
        if (!v.unit.isEmpty())
            config.insert(QStringLiteral("unit_of_measurement"), v.unit);
        if (v.deviceClass)
            config.insert(QStringLiteral("device_class"), QLatin1String(v.deviceClass));
        // For example, the topic is homeassistant/sensor/kesta_b1_42/distance/config. Every config
        // shares the one reading topic and picks its own field through value_template, here {{
        // value_json.distance }}.
        messages.append({QStringLiteral("%1/sensor/%2/%3/config").arg(haPrefix, id, key),
                         QJsonDocument(config).toJson(QJsonDocument::Compact)});
    }
    return messages;
}
