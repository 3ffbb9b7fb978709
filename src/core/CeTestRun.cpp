// The CE test's run control: start, pause, stop and the sample timer.
#include "core/CeTestRun.h"

#include "base/DiagnosticLog.h"
#include "base/KestaError.h"
#include "core/AppState.h"
#include "core/CeTestFiles.h"
#include "core/CeTestJudging.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>

// Both timers are children of the run, so they are destroyed with it. PreciseTimer keeps the
// one-second period from drifting by a coarse timer's allowance. The ping timer repeats at the
// sample period, and the status timer fires once, kStatusDelayMs after it is started. The sensor
// list is filled from the last search at once, so Sensors() has rows before Start.
CeTestRun::CeTestRun(AppState& app, DataqModule& dataq, QObject* parent)
    : QObject(parent), m_app(app), m_dataq(dataq), m_pingTimer(new QTimer(this)),
      m_statusTimer(new QTimer(this)) {
    m_pingTimer->setObjectName(QStringLiteral("tmrTimeToPing"));
    m_pingTimer->setTimerType(Qt::PreciseTimer);
    m_pingTimer->setInterval(m_periodMs);
    connect(m_pingTimer, &QTimer::timeout, this, &CeTestRun::OnPingTick);
    m_statusTimer->setObjectName(QStringLiteral("tmrTimeToGetStatuses"));
    m_statusTimer->setTimerType(Qt::PreciseTimer);
    m_statusTimer->setSingleShot(true);
    m_statusTimer->setInterval(kStatusDelayMs);
    RefreshSensors();
}

// The timer is stopped first so that no further tick is handled while the run is destroyed. Lines
// still pending from a running test get one last append attempt.
CeTestRun::~CeTestRun() {
    m_pingTimer->stop();
    if (m_running && !m_pendingLines.isEmpty())
        AppendPending();
}

// Each message goes to the diagnostic log without a stamp and to the CE error log with the stamp
// already in front (hence withTimeStamp false). It also reaches the window through logged.
void CeTestRun::Log(const QString& message) {
    const QString line = CeTimeStamp(QDateTime::currentDateTime()) + QLatin1Char(' ') + message;
    LogDiagnostic(QStringLiteral("CeTest: ") + message);
    AppendCeErrorLog(line, false);
    emit logged(line);
}

void CeTestRun::LogError(const QString& routine, const KestaError& e, const QString& tail) {
    Log(routine + QStringLiteral(" Err.Number=") + QString::number(e.Number()) +
        QStringLiteral(" Err.Description=") + e.Description() + tail);
}

// Bootloader-only units, and tags that have no sensor entry, are left out. Sorting puts the rows
// in ID-tag order whatever order Found() has. Every row starts blank, so the failure counts from
// earlier samples are dropped.
void CeTestRun::RefreshSensors() {
    QList<int> tags;
    for (int id : m_app.Found()) {
        const Sensor* s = m_app.SensorAt(id);
        if (s && !s->BootloaderOnly())
            tags << id;
    }
    std::sort(tags.begin(), tags.end());
    m_sensors.clear();
    for (int id : tags) {
        CeSensorState state;
        state.idTag = id;
        m_sensors << state;
    }
}

void CeTestRun::SetSamplePeriodMs(int ms) {
    // A period of 0 or less becomes 1 ms, so the timer is never given a zero interval.
    m_periodMs = std::max(1, ms);
    m_pingTimer->setInterval(m_periodMs);
}

bool CeTestRun::Start(const QString& path, QString* error) {
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (m_running)
        return fail(QStringLiteral("The CE test is already running."));
    RefreshSensors();
    if (m_sensors.isEmpty())
        return fail(QStringLiteral("No sensor was found to test: search the bus first."));
    QString target = path.trimmed();
    if (target.isEmpty())
        return fail(QStringLiteral("Name a result file first."));
    // An existing path is replaced by the first free numbered one. For example, when Results.csv
    // and Results-001.csv both exist, the run writes to Results-002.csv.
    if (QFileInfo::exists(target)) {
        bool found = false;
        const QString next = NextOutputFilePath(target, &found);
        if (!found)
            return fail(QStringLiteral("NextOutputFilePath couldn't find an available Path"));
        target = next;
    }
    QString why;
    if (!CreateCeResultFile(target, &why)) {
        Log(QStringLiteral("Start Test: the result file %1 could not be created: %2")
                .arg(target, why));
        return fail(QStringLiteral("The result file %1 could not be created: %2").arg(target, why));
    }
    // Texts and failure counts are cleared only once the file exists, so a failed start leaves the
    // previous run's rows as they were.
    for (CeSensorState& s : m_sensors) {
        s.rangeText.clear();
        s.voltsText.clear();
        s.failure.clear();
        s.failures = 0;
    }
    m_outputPath = target;
    m_pendingLines.clear();
    m_failedAppends = 0;
    m_sampleCount = 0;
    m_paused = false;
    m_stopRequested = false;
    m_tickPending = false;
    m_running = true;
    Log(QStringLiteral("Start Test: results to %1").arg(target));
    m_pingTimer->start(m_periodMs);
    emit runningChanged(true);
    return true;
}

void CeTestRun::SetPaused(bool paused) {
    if (paused == m_paused)
        return;
    m_paused = paused;
    if (paused)
        m_tickPending = false;
    if (m_running)
        Log(paused ? QStringLiteral("Test paused after sample %1").arg(m_sampleCount)
                   : QStringLiteral("Test resumed after sample %1").arg(m_sampleCount));
}

void CeTestRun::Stop() {
    if (!m_running)
        return;
    m_stopRequested = true;
    m_tickPending = false;
    m_pingTimer->stop();
    // With a sample running or queued, Finish is left to AfterSample or StartSample, so that
    // sample's lines are written first.
    if (!m_sampleRunning && !m_sampleQueued)
        Finish();
}

void CeTestRun::Finish() {
    m_pingTimer->stop();
    if (!m_pendingLines.isEmpty() && !AppendPending())
        Log(QStringLiteral("Stop Test: %1 result lines could not be written to %2 and are lost")
                .arg(m_pendingLines.size())
                .arg(m_outputPath));
    m_pendingLines.clear();
    m_running = false;
    m_stopRequested = false;
    m_tickPending = false;
    Log(QStringLiteral("Stop Test: %1 samples in %2").arg(m_sampleCount).arg(m_outputPath));
    emit runningChanged(false);
}

void CeTestRun::OnPingTick() {
    if (!m_running || m_stopRequested || m_paused)
        return;
    // Inside a sample (its waits run the window's events) a tick only says that the next
    // sample is due; starting it here would nest one bus job in another.
    if (m_sampleRunning || m_sampleQueued) {
        m_tickPending = true;
        return;
    }
    // The sample runs outside the timer's own handler: Qt holds back a timer's next tick while
    // its handler runs, and the loop must see that tick to keep its period.
    m_sampleQueued = true;
    QTimer::singleShot(0, this, &CeTestRun::StartSample);
}

void CeTestRun::StartSample() {
    // A queued sample that finds the run stopped, paused or stopping only clears its flag. If a
    // stop is waiting for it and no sample runs, the run finishes here.
    if (!m_running || m_stopRequested || m_paused) {
        m_sampleQueued = false;
        if (m_running && m_stopRequested && !m_sampleRunning)
            Finish();
        return;
    }
    // The flag stays true while the job waits for the bus, so ticks that come in the meantime are
    // only remembered.
    m_sampleQueued = true;
    // Another job holding the bus (a window's) delays the sample; it runs as soon as the bus is
    // free.
    m_app.Bus().Run(this, QStringLiteral("CE test sample"), [this] {
        m_sampleQueued = false;
        if (m_running && !m_stopRequested)
            RunSample();
        AfterSample();
    });
}

// Runs at the end of each sample's bus job. A requested stop finishes the run now. Otherwise a
// tick that came during the sample starts the next one, so a long sample delays the next sample
// instead of dropping it.
void CeTestRun::AfterSample() {
    if (m_stopRequested) {
        Finish();
        return;
    }
    if (m_tickPending && m_running && !m_paused) {
        m_tickPending = false;
        // After the bus job has unwound, never inside it.
        m_sampleQueued = true;
        QTimer::singleShot(0, this, &CeTestRun::StartSample);
    }
}
