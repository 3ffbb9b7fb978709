#pragma once

// For targets that read their input from disk as the program does: the input goes to a real
// file in the test environment's folder before each run.

#include "support/TestEnvironment.h"

#include <QFile>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzzinput {
// Sets up the test environment once and names the file in its folder.
inline QString InstallWithFile(const char* name) {
    TestEnvironment::Install();
    return TestEnvironment::Root() + QLatin1Char('/') + QLatin1String(name);
}

// Replaces the file's contents with the input; a file that cannot be written ends the run.
inline void Write(const QString& path, const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!f)
        abort();
    std::fwrite(data, 1, size, f);
    std::fclose(f);
}
} // namespace fuzzinput
