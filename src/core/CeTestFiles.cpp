/*
 * Builds the paths of the CE test's files in the fixed CeTest folder and reads and writes them:
 * the time-stamped error log, the one-line file naming the instrument's port, and the numbered CSV
 * result files. A result file is created holding only its header, and only when nothing exists at
 * that path. Later lines go through AppendCeResultLines, which cuts the file back to its former
 * size when a write falls short. The error log and port file writers create the folder first, and
 * CreateCeResultFile makes the result file's own folder.
 */
#include "core/CeTestFiles.h"

#include "base/DiagnosticLog.h"
#include "base/FixedFolders.h"
#include "base/TextFile.h"
#include "core/CeTestJudging.h"
#include "link/PortTable.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
QString InCeTest(const char* name) {
    return QDir::toNativeSeparators(QDir(FixedFolders::CeTest()).filePath(QLatin1String(name)));
}

// Each line is converted to the local 8-bit encoding and ends with TextFile::kLineEnd, so a whole
// batch becomes one buffer and one write call.
QByteArray Encoded(const QStringList& lines) {
    QByteArray data;
    for (const QString& line : lines)
        data += line.toLocal8Bit() + TextFile::kLineEnd;
    return data;
}
} // namespace

QString CeResultBasePath() {
    return InCeTest("TolvoSensorsCeTest.csv");
}

QString CeErrorLogPath() {
    return InCeTest("ErrorLog.txt");
}

QString DataqPortFilePath() {
    return InCeTest("DataqCommPort.txt");
}

bool AppendCeErrorLog(const QString& message, bool withTimeStamp) {
    // Any exception from making the folder, building the stamp or writing is swallowed and
    // reported as false, so the log can be written from error paths.
    try {
        FixedFolders::Ensure(FixedFolders::CeTest());
        const QString line =
            withTimeStamp ? CeTimeStamp(QDateTime::currentDateTime()) + QLatin1Char(' ') + message
                          : message;
        if (TextFile::AppendLines(CeErrorLogPath(), {line}))
            return true;
        LogDiagnostic(QStringLiteral("CeTest error log not written: ") + message);
    } catch (...) {
    }
    return false;
}

int ReadDataqPortFile(QString* problem) {
    const QString path = DataqPortFilePath();
    // fail stores the reason when a holder was given and yields 0, a value that no valid port has.
    auto fail = [&](const QString& why) {
        if (problem)
            *problem = why;
        return 0;
    };
    if (!QFileInfo::exists(path))
        return fail(QStringLiteral("The instrument's port number file %1 is missing: enter the "
                                   "instrument's port number (1 to %2).")
                        .arg(path)
                        .arg(kMostDataqPort));
    bool ok = false;
    const QStringList lines = TextFile::ReadLines(path, &ok);
    if (!ok)
        return fail(
            QStringLiteral("The instrument's port number file %1 cannot be read.").arg(path));
    // Only the first line counts, trimmed. An empty file gives an empty text, which toInt rejects,
    // so it takes the 'not a port number' path.
    const QString text = lines.value(0).trimmed();
    bool isNumber = false;
    const int number = text.toInt(&isNumber);
    if (!isNumber || number < 1 || number > kMostDataqPort)
        return fail(QStringLiteral("The instrument's port number file %1 holds \"%2\", not a "
                                   "port number from 1 to %3.")
                        .arg(path, text.left(40))
                        .arg(kMostDataqPort));
    // A number inside 1 to 99 still fails when the port table has no device path for it.
    if (PortTable::DevicePath(number).isEmpty())
        return fail(QStringLiteral("Port %1, named in %2 for the instrument, is not a port of "
                                   "this computer (see the port table).")
                        .arg(number)
                        .arg(path));
    // On success an earlier problem text is cleared, so the caller does not show a stale reason.
    if (problem)
        problem->clear();
    return number;
}

bool WriteDataqPortFile(int portNumber, QString* problem) {
    if (portNumber < 1 || portNumber > kMostDataqPort) {
        if (problem)
            *problem = QStringLiteral("The instrument's port number must be a whole number from "
                                      "1 to %1.")
                           .arg(kMostDataqPort);
        return false;
    }
    FixedFolders::Ensure(FixedFolders::CeTest());
    QString why;
    if (!TextFile::WriteLines(DataqPortFilePath(), {QString::number(portNumber)}, &why)) {
        if (problem)
            *problem = QStringLiteral("%1 could not be written: %2").arg(DataqPortFilePath(), why);
        return false;
    }
    return true;
}

QString CeResultHeader() {
    return QStringLiteral("Date & Time,ID Tag,Range in.,Volts,Failure Reason");
}

bool AppendCeResultLines(const QString& path, const QStringList& lines, QString* error) {
    QFile f(path);
    // Unbuffered: a write the disk refused must not linger in a buffer and reach the file later,
    // behind the size it is cut back to.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    // The size before writing is the point the file is cut back to if the write falls short.
    const qint64 before = f.size();
    const QByteArray data = Encoded(lines);
    if (f.write(data) == data.size() && f.flush())
        return true;
    if (error)
        *error = f.errorString();
    // Whatever part of the lines reached the file goes again: they are all written next time.
    f.resize(before);
    return false;
}

bool CreateCeResultFile(const QString& path, QString* error) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("the folder %1 cannot be made").arg(folder);
        return false;
    }
    QFile f(path);
    // NewOnly makes the open fail when the file already exists, so an existing result file is not
    // truncated.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    const QByteArray data = Encoded({CeResultHeader()});
    if (f.write(data) == data.size() && f.flush())
        return true;
    if (error)
        *error = f.errorString();
    // When the header cannot be written, the half-made file is removed, so the path stays free for
    // the next attempt.
    f.close();
    f.remove();
    return false;
}
