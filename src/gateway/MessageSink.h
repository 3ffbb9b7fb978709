#pragma once

#include <QByteArray>
#include <QString>

// Where a bus sends what it has to say: the broker in the program, a recorder in benches.
class MessageSink {
public:
    virtual ~MessageSink() = default;
    // Never blocks on the network: a message that cannot go now is held (see MqttPublisher).
    virtual void Publish(const QString& topic, const QByteArray& payload, bool retain) = 0;
};
