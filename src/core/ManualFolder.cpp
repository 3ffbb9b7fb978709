#include "core/ManualFolder.h"

#include <QDir>
#include <QFileInfo>

namespace {
bool HoldsIndex(const QString& folder) {
    return !folder.isEmpty() &&
           QFileInfo(QDir(folder).filePath(QLatin1String(ManualFolder::kIndexPage))).isFile();
}
} // namespace

QString ManualFolder::SourceFolder() {
#ifdef KESTA_SOURCE_MANUAL_DIR
    return QStringLiteral(KESTA_SOURCE_MANUAL_DIR);
#else
    return {};
#endif
}

QString ManualFolder::Find(const QString& applicationDir) {
    // The installed copy first: a package installed on a machine that also holds the sources
    // shows the manual that belongs to the installed program.
    const QString installed =
        QDir::cleanPath(QDir(applicationDir).filePath(QLatin1String(kInstalledRelative)));
    if (HoldsIndex(installed))
        return installed;
    const QString source = SourceFolder();
    if (HoldsIndex(source))
        return QDir::cleanPath(source);
    return {};
}
