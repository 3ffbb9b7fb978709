/*
 * Builds the fixed folder paths from one root: KESTA_DATA_ROOT when it is set and non-empty,
 * otherwise C:/ on Windows or the home folder elsewhere. Separators are in the platform's own
 * spelling.
 */
#include "base/FixedFolders.h"

#include <QDir>

namespace {
QString Root() {
    const QByteArray env = qgetenv("KESTA_DATA_ROOT");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
#ifdef Q_OS_WIN
    return QStringLiteral("C:/");
#else
    return QDir::homePath();
#endif
}

QString Under(const char* name) {
    return QDir::toNativeSeparators(QDir(Root()).filePath(QString::fromLatin1(name)));
}
} // namespace

QString FixedFolders::Ondo() {
    return Under("Ondo");
}

QString FixedFolders::CeTest() {
    return Under("CeTest");
}

QString FixedFolders::OndoFile(const QString& name) {
    return QDir::toNativeSeparators(QDir(Ondo()).filePath(name));
}

bool FixedFolders::Ensure(const QString& folder) {
    // mkpath also returns true when the folder already exists.
    return QDir().mkpath(folder);
}
