// The command line: the arguments as the system hands them over (the input split at NUL bytes,
// which no argument can hold), rebuilt into one option line and parsed, and the input taken as an
// option line itself.

#include "core/RunOptions.h"
#include "support/TestEnvironment.h"

#include <cstdlib>

namespace {

void Check(const QString& line) {
    const RunOptions o = ProcessCommandLineOptions(line);
    // The launch path is a piece of the line between its first two double quotes.
    if (!o.launchPath.isEmpty() &&
        !line.contains(QLatin1Char('"') + o.launchPath + QLatin1Char('"')))
        abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    TestEnvironment::Install();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    QStringList arguments;
    for (const QByteArray& a : input.split('\0'))
        arguments << QString::fromLocal8Bit(a);
    Check(CommandLineFromArguments(arguments));
    Check(QString::fromLocal8Bit(input));
    return 0;
}
