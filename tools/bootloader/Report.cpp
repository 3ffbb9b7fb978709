/*
 * Reports a run's progress and outcome as codes written to the settings store under the caller's
 * title, pacing progress so it climbs steadily and honouring the demonstration switches that stop
 * or kill the run. Progress writes 1..100, Fail logs and writes kFailed, Programmed writes
 * kProgrammed; with an empty title nothing is written.
 */
#include "Report.h"

#include "base/FixedFolders.h"

#include <QDateTime>
#include <QFile>
#include <QSettings>

#include <cstdio>
#include <cstdlib>
#include <thread>

Report::Report(const QString& appTitle, bool logErrors)
    : m_appTitle(appTitle), m_logErrors(logErrors) {}

void Report::SetPacing(int paceMs, int failAt, int dieAt) {
    m_paceMs = paceMs;
    m_failAt = failAt;
    m_dieAt = dieAt;
}

void Report::Write(const QString& value) {
    if (m_appTitle.isEmpty())
        return;
    QSettings s(QStringLiteral("Kesta"), m_appTitle);
    s.setValue(QStringLiteral("UserSelections/BootloaderCode"), value);
    s.sync();
}

bool Report::Progress(int percent) {
    // Values not above the last one return at once without waiting or writing.
    if (percent <= m_last)
        return true;
    // The pace clock starts at the first value written; with paceMs 20, percent 50 is written no
    // earlier than 1 s after it, and on a slower bus the sleep returns at once.
    if (m_last == 0)
        m_started = std::chrono::steady_clock::now();
    // Each step waits for its slot from the first one on, so a quick bus still shows the caller
    // a steady climb.
    std::this_thread::sleep_until(m_started +
                                  std::chrono::milliseconds(qint64(m_paceMs) * percent));
    m_last = percent;
    Write(QString::number(percent));
    // The abrupt end is checked before the failure switch, so with both at one value the process
    // exits without writing 102.
    if (m_dieAt > 0 && percent >= m_dieAt) {
        std::fputs("Bootloader: ending abruptly as KESTA_BOOTLOADER_DIE_AT asks\n", stderr);
        std::fflush(stderr);
        std::_Exit(3); // no result, no clean-up: what a crash or a killed process leaves
    }
    if (m_failAt > 0 && percent >= m_failAt) {
        Fail(QStringLiteral("stopped at %1% as KESTA_BOOTLOADER_FAIL_AT asks").arg(percent));
        return false;
    }
    return true;
}

void Report::Fail(const QString& why) {
    std::fprintf(stderr, "Bootloader: %s\n", qPrintable(why));
    std::fflush(stderr);
    if (m_logErrors && FixedFolders::Ensure(FixedFolders::Ondo())) {
        QFile log(FixedFolders::OndoFile(QStringLiteral("BootloaderErrors.txt")));
        if (log.open(QIODevice::Append | QIODevice::Text))
            log.write((QDateTime::currentDateTime().toString(Qt::ISODate) + QLatin1Char(' ') + why +
                       QLatin1Char('\n'))
                          .toUtf8());
    }
    Write(QString::number(kFailed));
}
