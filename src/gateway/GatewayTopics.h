#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

class Sensor;
struct StatusFormat;

// Where the gateway publishes, and what. Every topic carries the bus name, so several gateways
// on several machines can share one broker:
//   PREFIX/BUS/status                 retained "online" / "offline" (also the last will)
//   PREFIX/BUS/SERIAL/reading         one JSON reading, as kesta-cli status --json prints it
//   PREFIX/BUS/SERIAL/info            retained identity: model, firmware, part number, ...
//   PREFIX/BUS/SERIAL/status          retained "online" / "lost"
namespace GatewayTopics {
inline const QByteArray kOnline = "online";
inline const QByteArray kOffline = "offline";
inline const QByteArray kLost = "lost";

QString BusStatus(const QString& prefix, const QString& bus);
QString OfSensor(const QString& prefix, const QString& bus, int serial, const QString& leaf);

// A name that is safe as one topic level: letters, digits, '-', '_' and '.' kept, anything
// else (the wildcards '+' and '#', '/', spaces) becomes '_'.
QString Level(const QString& text);
// The default bus name: this machine's name and the device's file name ("plant7-ttyUSB0").
QString DefaultBusName(const QString& devicePath);

// The sensor's identity (talks to the sensor; link errors go to the caller).
QJsonObject InfoJson(Sensor& sensor);

// Home Assistant's MQTT discovery: one retained config message per value of the reading, under
// haPrefix, so each sensor appears there by itself.
struct Message {
    QString topic;
    QByteArray payload;
};
QList<Message> HomeAssistantConfigs(const QString& haPrefix, const QString& prefix,
                                    const QString& bus, int serial, const QJsonObject& info,
                                    const StatusFormat& format);
} // namespace GatewayTopics
