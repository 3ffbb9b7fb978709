// `kesta --help` and `kesta --version` as a user runs them: the real program, without a display.
#include "core/ManualFolder.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace {
struct Result {
    int code = -1;
    QString out;
    QString err;
};

// The window program with no display at all: a run that opened a window would fail here.
Result RunKesta(const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.insert("QT_QPA_PLATFORM", "xcb");
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(KESTA_BIN_DIR "/kesta"), args);
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromLocal8Bit(p.readAllStandardOutput()),
            QString::fromLocal8Bit(p.readAllStandardError())};
}

TEST(ProgramInfoProcess, VersionPrintsAndEndsWithoutADisplay) {
    for (const QStringList& args :
         {QStringList{"--version"}, QStringList{"/ONESENSOR", "--version"}}) {
        const Result r = RunKesta(args);
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_EQ(r.out, "kesta 2.05\n");
    }
}

TEST(ProgramInfoProcess, HelpPrintsTheUsageAndTheManualOfTheSourceTree) {
    const Result r = RunKesta({"--help"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith("Usage: kesta [/OPTION[/OPTION...]]\n")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("  NOTIMEOUT  "));
    // Run from the build tree, the program has no installed manual beside it.
    EXPECT_TRUE(r.out.contains(QDir::cleanPath(ManualFolder::SourceFolder()) + "/index.md"))
        << r.out.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
}
} // namespace
