/*
 * Reads broker credentials either from a key=value file or from two environment variables. The
 * file's group and other read bits are checked before any line is parsed. FromFile reports each
 * failure through *problem, which it writes without a null check.
 */
#include "gateway/MqttCredentials.h"

#include <QFile>
#include <QFileInfo>

std::optional<MqttCredentials> MqttCredentials::FromFile(const QString& path, QString* problem) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *problem =
            QStringLiteral("Cannot read the credentials file %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    // As ssh does with a private key: a secret others can read is refused, not used.
    const QFileDevice::Permissions others = QFileDevice::ReadOther | QFileDevice::ReadGroup;
    // ReadGroup is tested as well as ReadOther, so a mode such as 640 is refused along with 644.
    if (QFileInfo(path).permissions() & others) {
        *problem = QStringLiteral("The credentials file %1 can be read by other users; make it "
                                  "readable by its owner alone (chmod 600 %1)")
                       .arg(path);
        return std::nullopt;
    }
    MqttCredentials c;
    int lineNumber = 0;
    while (!file.atEnd()) {
        ++lineNumber;
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // A line with no '=' gives eq -1; left(-1) then returns the whole line, and the eq > 0
        // test rejects it. The same test rejects a line that starts with '='. Keys are matched
        // case-insensitively and values keep their case. A repeated key keeps its last value.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString key = line.left(eq).trimmed().toLower();
        const QString value = line.mid(eq + 1).trimmed();
        if (eq > 0 && key == QLatin1String("username"))
            c.username = value;
        else if (eq > 0 && key == QLatin1String("password"))
            c.password = value;
        else {
            // The line may hold the secret: only its number is told.
            *problem = QStringLiteral("The credentials file %1, line %2: expected username=NAME "
                                      "or password=SECRET")
                           .arg(path)
                           .arg(lineNumber);
            return std::nullopt;
        }
    }
    // Only the username is required; a missing or empty password line is accepted.
    if (c.username.isEmpty()) {
        *problem = QStringLiteral("The credentials file %1 names no username").arg(path);
        return std::nullopt;
    }
    return c;
}

std::optional<MqttCredentials> MqttCredentials::FromEnvironment() {
    const QString user = qEnvironmentVariable("KESTA_MQTT_USERNAME");
    // An empty variable counts as unset. The password variable is read only once a username is
    // present, and it may be empty.
    if (user.isEmpty())
        return std::nullopt;
    return MqttCredentials{user, qEnvironmentVariable("KESTA_MQTT_PASSWORD")};
}
