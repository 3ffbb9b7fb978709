// The gateway's pure parts: the broker address, the credentials file, topic levels.
#include "gateway/BrokerAddress.h"
#include "gateway/GatewayTopics.h"
#include "gateway/MqttCredentials.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <gtest/gtest.h>

TEST(BrokerAddress, TakesMqttUrlsAndSaysWhyOthersAreRefused) {
    struct Case {
        const char* url;
        const char* host; // nullptr: refused
        int port;
        const char* why;
    };
    const Case cases[] = {
        {"mqtt://localhost:1883", "localhost", 1883, ""},
        {"mqtt://10.0.0.7", "10.0.0.7", 1883, ""},
        {"mqtt://broker.plant7:8883/", "broker.plant7", 8883, ""},
        {"mqtts://broker:8883", nullptr, 0, "TLS"},
        {"tcp://broker:1883", nullptr, 0, "scheme"},
        {"mqtt://:1883", nullptr, 0, "no host"},
        {"mqtt://user:secret@broker:1883", nullptr, 0, "never go on the command line"},
        {"mqtt://broker:1883/kesta", nullptr, 0, "--topic"},
        {"broker:1883", nullptr, 0, "scheme"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        QString problem;
        const auto a = BrokerAddress::Parse(QLatin1String(c.url), &problem);
        if (c.host) {
            ASSERT_TRUE(a.has_value()) << problem.toStdString();
            EXPECT_EQ(a->host, QLatin1String(c.host));
            EXPECT_EQ(a->port, c.port);
        } else {
            EXPECT_FALSE(a.has_value());
            EXPECT_TRUE(problem.contains(QLatin1String(c.why))) << problem.toStdString();
            EXPECT_FALSE(problem.contains(QLatin1String("secret"))) << problem.toStdString();
        }
    }
}

TEST(MqttCredentials, FileLinesAndPermissions) {
    const QString path = TestEnvironment::Root() + QStringLiteral("/credentials");
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    struct Case {
        QByteArray text;
        QFileDevice::Permissions perms;
        const char* user; // nullptr: refused
        const char* password;
        const char* why;
    };
    const Case cases[] = {
        {"# broker\nusername=plant\npassword = p=w#1 \n", ownerOnly, "plant", "p=w#1", ""},
        {"username=plant\n", ownerOnly, "plant", "", ""},
        {"password=only\n", ownerOnly, nullptr, nullptr, "names no username"},
        {"username=plant\nsecret-without-a-key\n", ownerOnly, nullptr, nullptr, "line 2"},
        {"username=plant\npassword=x\n", ownerOnly | QFileDevice::ReadGroup, nullptr, nullptr,
         "chmod 600"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.text);
        f.close();
        f.setPermissions(c.perms);
        QString problem;
        const auto creds = MqttCredentials::FromFile(path, &problem);
        if (c.user) {
            ASSERT_TRUE(creds.has_value()) << problem.toStdString();
            EXPECT_EQ(creds->username, QLatin1String(c.user));
            EXPECT_EQ(creds->password, QLatin1String(c.password));
        } else {
            EXPECT_FALSE(creds.has_value());
            EXPECT_TRUE(problem.contains(QLatin1String(c.why))) << problem.toStdString();
            EXPECT_FALSE(problem.contains(QLatin1String("secret-without")));
        }
    }
}

TEST(GatewayTopics, LevelsHoldNoWildcardsOrSeparators) {
    EXPECT_EQ(GatewayTopics::Level(QStringLiteral("plant 7/tty+USB#0")),
              QStringLiteral("plant_7_tty_USB_0"));
    EXPECT_EQ(GatewayTopics::Level(QStringLiteral("a-b_c.d")), QStringLiteral("a-b_c.d"));
    EXPECT_TRUE(GatewayTopics::DefaultBusName(QStringLiteral("/dev/ttyUSB0"))
                    .endsWith(QLatin1String("-ttyUSB0")));
    EXPECT_EQ(GatewayTopics::OfSensor(QStringLiteral("site/kesta"), QStringLiteral("bus"), 24001,
                                      QStringLiteral("reading")),
              QStringLiteral("site/kesta/bus/24001/reading"));
}
