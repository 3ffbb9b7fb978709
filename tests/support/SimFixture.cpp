/*
 * Each call writes a new numbered file, so scenarios never overwrite each other.
 */
#include "support/SimFixture.h"

#include "support/TestEnvironment.h"

#include <QFile>

QString WriteScenarioFile(const QString& json) {
    static int counter = 0;
    const QString path =
        TestEnvironment::Root() + QStringLiteral("/scenario-%1.json").arg(++counter);
    QFile f(path);
    // If the file cannot be opened, the path is still returned with nothing written.
    if (f.open(QIODevice::WriteOnly))
        f.write(json.toUtf8());
    return path;
}
