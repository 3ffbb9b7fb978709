/*
 * Supports launching the external firmware tool and following its progress. It finds the
 * executable, builds its arguments, swaps in a development copy and reads its time limit, with
 * settings taken from the selection store. ReadReport turns the tool's numeric code into a Report.
 * NextPollMs keeps the current interval for any report that is not progress, so a poll that starts
 * at kStartPollMs stays at 1 s until progress appears.
 */
#include "core/BootloaderTool.h"

#include "core/AccessCodes.h"
#include "core/UserSelections.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace {
const QString kDefaultDevelopmentCopy =
    QStringLiteral("C:\\VS2010\\PeloBootloader\\PeloBootloader\\bin\\Release\\Bootloader.exe");
constexpr int kDefaultTimeLimitMs = 10 * 60 * 1000;
constexpr int kStartPollMs = 1000;
constexpr int kPollMs = 3000;
constexpr int kShortPollMs = 800;
constexpr int kShortPollFromPercent = 80;

QSettings Store() {
    return SelectionStore();
}
} // namespace

QString BootloaderTool::ProgramPath() {
    const QString configured = Store().value(QStringLiteral("Bootloader/Program")).toString();
    if (!configured.isEmpty())
        return configured;
#ifdef Q_OS_WIN
    const QString name = QStringLiteral("Bootloader.exe");
#else
    const QString name = QStringLiteral("Bootloader");
#endif
    // With no setting, the tool is looked for beside the running executable.
    return QDir(QCoreApplication::applicationDirPath()).filePath(name);
}

QStringList BootloaderTool::Arguments(int port, bool factoryMode) {
    // For example, Arguments(3, false) gives "COM3", "CloseWhenDone" and then the AppTitle
    // argument.
    QStringList args{QStringLiteral("COM") + QString::number(port),
                     QStringLiteral("CloseWhenDone")};
    if (factoryMode)
        args << QStringLiteral("FACTORY") + AccessCodes::FactoryCode()
             << QStringLiteral("LogErrors");
    // The store this program reads the report from, whatever the process calls itself.
    args << QStringLiteral("AppTitle=") + QString::fromLatin1(kSelectionStoreName).left(5);
    return args;
}

QString BootloaderTool::DevelopmentCopySource() {
    return Store()
        .value(QStringLiteral("Bootloader/DevelopmentCopy"), kDefaultDevelopmentCopy)
        .toString();
}

bool BootloaderTool::CopyDevelopmentCopy(const QString& source, const QString& target,
                                         QString* error) {
    const QString temporary = target + QStringLiteral(".new");
    // A leftover .new from an earlier failed attempt must go first, because QFile::copy fails when
    // the destination exists.
    QFile::remove(temporary);
    QFile from(source);
    if (!from.copy(temporary)) {
        if (error)
            *error = from.errorString();
        return false;
    }
    // Renaming over the old tool is the last step: until then the old one stays usable.
    QFile::remove(target + QStringLiteral(".old"));
    const bool hadOld = QFileInfo::exists(target);
    if (hadOld && !QFile::rename(target, target + QStringLiteral(".old"))) {
        QFile::remove(temporary);
        if (error)
            *error = QStringLiteral("%1 could not be replaced (is it still running?)").arg(target);
        return false;
    }
    if (!QFile::rename(temporary, target)) {
        // The old tool is renamed back so the target path still holds a working program.
        if (hadOld)
            QFile::rename(target + QStringLiteral(".old"), target);
        QFile::remove(temporary);
        if (error)
            *error = QStringLiteral("%1 could not be replaced").arg(target);
        return false;
    }
    QFile::remove(target + QStringLiteral(".old"));
    // Execute bits are added for platforms where a copied file might not be runnable.
    QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::ExeOwner |
                                      QFileDevice::ExeUser);
    return true;
}

int BootloaderTool::TimeLimitMs() {
    bool ok = false;
    const int seconds =
        Store().value(QStringLiteral("Bootloader/TimeLimitSeconds")).toString().toInt(&ok);
    // A non-number, zero or negative setting gives the ten-minute default; "90" gives 90000 ms.
    return ok && seconds > 0 ? seconds * 1000 : kDefaultTimeLimitMs;
}

BootloaderTool::Report BootloaderTool::ReadReport(const QString& code) {
    bool ok = false;
    const int n = code.trimmed().toInt(&ok);
    // Codes 1 to 100 are progress percent, 101 means programmed and 102 means failed. Zero,
    // negative numbers, numbers above 102 and non-numbers all read as NotStarted.
    if (!ok || n <= 0 || n > 102)
        return {};
    if (n == 101)
        return {Report::Kind::Programmed, 100};
    if (n == 102)
        return {Report::Kind::Failed, 0};
    return {Report::Kind::Progress, n};
}

int BootloaderTool::NextPollMs(int currentMs, const Report& report) {
    if (report.kind != Report::Kind::Progress)
        return currentMs;
    // Once at 800 ms, the interval stays there even if a later percent is lower. From 3000 ms, 85
    // % gives 800 ms and 40 % keeps 3000 ms; from 1000 ms, 5 % gives 3000 ms.
    if (report.percent >= kShortPollFromPercent || currentMs == kShortPollMs)
        return kShortPollMs;
    return kPollMs;
}
