#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {
QTemporaryDir* g_root = nullptr;
}

void TestEnvironment::Install() {
    if (g_root)
        return;
    g_root = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/kesta-test-XXXXXX"));
    const QString root = g_root->path();
    QDir().mkpath(root + QStringLiteral("/config"));
    QDir().mkpath(root + QStringLiteral("/data"));
    qputenv("XDG_CONFIG_HOME", (root + QStringLiteral("/config")).toLocal8Bit());
    qputenv("KESTA_DATA_ROOT", (root + QStringLiteral("/data")).toLocal8Bit());
    QStandardPaths::setTestModeEnabled(false);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, root + QStringLiteral("/config"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, root + QStringLiteral("/config"));
    QCoreApplication::setOrganizationName(QStringLiteral("Kesta"));
    QCoreApplication::setApplicationName(QStringLiteral("Kesta"));
}

QString TestEnvironment::Root() { return g_root ? g_root->path() : QString(); }

void TestEnvironment::ClearSettings() {
    QSettings s(QStringLiteral("Kesta"), QStringLiteral("Kesta"));
    s.clear();
    s.sync();
}
