/*
 * Both waits start timing on entry. The event-processing form runs at least one turn even for zero
 * milliseconds, and each turn sleeps about a millisecond.
 */
#include "base/Wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

void ProcessEventsBriefly() {
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    QThread::usleep(1000);
}

void WaitMs(int milliseconds, bool processEvents) {
    QElapsedTimer t;
    t.start();
    if (!processEvents) {
        if (milliseconds > 0)
            QThread::msleep(static_cast<unsigned long>(milliseconds));
        return;
    }
    do {
        ProcessEventsBriefly();
    } while (t.elapsed() < milliseconds);
}
