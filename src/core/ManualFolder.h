#pragma once

#include <QString>

// The folder of the user manual (index.md and the pages and pictures it links): installed, it
// lies beside the program's share folder (<prefix>/bin/kesta and <prefix>/share/kesta/manual);
// a program run from a build tree finds the manual in the source tree it was built from.
namespace ManualFolder {
// The installed folder relative to the executable's folder.
inline constexpr const char* kInstalledRelative = "../share/kesta/manual";
// The manual's first page.
inline constexpr const char* kIndexPage = "index.md";

// The manual folder for a program in applicationDir: the installed folder when it holds the
// index page, else the source tree's when it does, else empty.
QString Find(const QString& applicationDir);
// The source tree's manual folder this program was built from.
QString SourceFolder();
} // namespace ManualFolder
