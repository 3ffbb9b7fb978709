#include "Benches.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    bool ok = true;
    ok = Bench::Eeprom256Read() && ok;
    std::fflush(stdout);
    return ok ? 0 : 1;
}
