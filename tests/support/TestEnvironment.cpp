#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {
QTemporaryDir* g_root = nullptr;

QSettings Store() {
    return QSettings(QStringLiteral("Kesta"), QStringLiteral("Kesta"));
}

// The frame spacing, and the Getting Started window's pauses shortened the same way: the ports
// of a test settle at once, and nobody reads the outcome. Tests of the pauses users see remove
// them.
void ShortenWaits() {
    TestEnvironment::SetFrameSpacingMs(TestEnvironment::QuickFrameSpacingMs());
    QSettings s = Store();
    s.setValue(QStringLiteral("GettingStarted/SettlingMs"), QStringLiteral("50"));
    s.setValue(QStringLiteral("GettingStarted/SuccessPauseMs"), QStringLiteral("0"));
    s.sync();
}
} // namespace

void TestEnvironment::Install() {
    if (g_root)
        return;
    // A sanitized run names its reports by process id; this line in the test's output tells
    // scripts/test which test a report came from.
    // Not in a test listing, which ctest reads for test names.
    if (!qEnvironmentVariableIsEmpty("KESTA_TEST_PROCESS_LINE") && !GTEST_FLAG_GET(list_tests)) {
        std::printf("kesta-test-process %lld\n", static_cast<long long>(::getpid()));
        std::fflush(stdout); // a process that dies in the leak check at exit flushes nothing
    }
    g_root = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/kesta-test-XXXXXX"));
    const QString root = g_root->path();
    QDir().mkpath(root + QStringLiteral("/config"));
    QDir().mkpath(root + QStringLiteral("/data"));
    qputenv("XDG_CONFIG_HOME", (root + QStringLiteral("/config")).toLocal8Bit());
    qputenv("KESTA_DATA_ROOT", (root + QStringLiteral("/data")).toLocal8Bit());
    QStandardPaths::setTestModeEnabled(false);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       root + QStringLiteral("/config"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                       root + QStringLiteral("/config"));
    QCoreApplication::setOrganizationName(QStringLiteral("Kesta"));
    QCoreApplication::setApplicationName(QStringLiteral("Kesta"));
    ShortenWaits();
}

QString TestEnvironment::Root() {
    return g_root ? g_root->path() : QString();
}

void TestEnvironment::ClearSettings() {
    QSettings s = Store();
    s.clear();
    s.sync();
    ShortenWaits();
}

int TestEnvironment::QuickFrameSpacingMs() {
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("KESTA_TEST_FRAME_SPACING_MS", &ok);
    return ok ? ms : 1;
}

void TestEnvironment::SetFrameSpacingMs(int ms) {
    QSettings s = Store();
    s.setValue(QStringLiteral("Link/FrameSpacingMs"), QString::number(ms));
    s.sync();
}
