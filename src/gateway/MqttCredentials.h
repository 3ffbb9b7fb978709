#pragma once

#include <QString>
#include <optional>

// A user name and password for the broker. They come from a file or from the environment,
// never from the command line (where every user of the machine can read them), and are never
// printed.
struct MqttCredentials {
    QString username;
    QString password;

    // The file holds "username=NAME" and "password=SECRET" lines ('#' starts a comment). It
    // must not be readable by other users. nullopt with the reason in *problem.
    static std::optional<MqttCredentials> FromFile(const QString& path, QString* problem);
    // KESTA_MQTT_USERNAME and KESTA_MQTT_PASSWORD; nullopt when the user name is not set.
    static std::optional<MqttCredentials> FromEnvironment();
};
