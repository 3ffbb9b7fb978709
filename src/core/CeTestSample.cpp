// One CE test sample: ping all, statuses, instrument readings, judging, result lines.
#include "core/CeTestRun.h"

#include "base/KestaError.h"
#include "base/Wait.h"
#include "core/AppState.h"
#include "core/CeTestFiles.h"
#include "core/CeTestJudging.h"
#include "core/DataqModule.h"
#include "link/BusProtocol.h"
#include "link/LinkErrors.h"
#include "sensor/RoutineLog.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTimer>

namespace {

QString TagList(const QList<int>& tags) {
    QStringList t;
    for (int id : tags)
        t << QString::number(id);
    return t.join(QStringLiteral(", "));
}
} // namespace

void CeTestRun::RunSample() {
    RoutineLog log("frmCeTest.RunCeTest");
    m_sampleRunning = true;
    ++m_sampleCount;
    const QString stamp = CeTimeStamp(QDateTime::currentDateTime());
    for (CeSensorState& s : m_sensors) {
        s.rangeText.clear();
        s.voltsText.clear();
        s.failure.clear();
    }

    SensorCommunication& link = m_app.Link();
    if (m_busPortLost || !link.PortIsOpen()) {
        // A converter pulled out and put back comes back under the same port number.
        try {
            link.OpenCommPort();
            if (m_busPortLost)
                Log(QStringLiteral("Comm Port %1 opened again").arg(link.PortNumber()));
            m_busPortLost = false;
        } catch (const KestaError&) {
            m_busPortLost = true;
        }
    }
    try {
        // Every sensor in software-trigger mode measures once on this; none answers.
        link.SendCommand(BusProtocol::kBroadcastIdTag, BusProtocol::kPingSet, 0, 0);
    } catch (const KestaError& e) {
        LogError(QStringLiteral("PerformPingSet"), e);
        if (e.Number() == LinkErrors::errCannotOpenCommPort)
            m_busPortLost = true;
    }

    // The sensors need the time to measure; the window runs meanwhile.
    bool statusesDue = false;
    const QMetaObject::Connection c =
        connect(m_statusTimer, &QTimer::timeout, this, [&statusesDue] { statusesDue = true; });
    m_statusTimer->start(kStatusDelayMs);
    QElapsedTimer waited;
    waited.start();
    // The elapsed time stands in for a timer someone stopped meanwhile.
    while (!statusesDue && waited.elapsed() < 2 * kStatusDelayMs)
        ProcessEventsBriefly();
    disconnect(c);

    ReadStatuses();
    ReadVolts();
    JudgeAndWrite(stamp);
    m_sampleRunning = false;
    emit sampleDone();
}

void CeTestRun::ReadStatuses() {
    for (CeSensorState& s : m_sensors) {
        const std::shared_ptr<Sensor> sensor = m_app.SensorRef(s.idTag);
        if (!sensor) {
            s.failure = CeFailure::kSensorComm;
            Log(QStringLiteral("GetStatuses - - ID Tag %1 is no longer in the sensor table")
                    .arg(s.idTag));
            continue;
        }
        try {
            s.rangeText = FormatCeNumber(sensor->Range(true) / 128.0);
        } catch (const KestaError& e) {
            s.failure = CeFailure::kSensorComm;
            LogError(QStringLiteral("GetStatuses"), e,
                     QStringLiteral(" - - ID Tag %1").arg(s.idTag));
            if (e.Number() == LinkErrors::errCannotOpenCommPort)
                m_busPortLost = true;
        }
    }
}

void CeTestRun::ReadVolts() {
    // Each sample asks the instrument again, opening its port again when it was lost; but once
    // it has failed to answer in a sample, the other channels of that sample fail at once: a
    // silent instrument must not stretch a sample past its second.
    bool instrumentFailed = false;
    QList<int> notAsked;
    if (!m_dataq.IsOpen()) {
        QString why;
        if (m_dataq.PortNumber() < 1)
            why = QStringLiteral("no port number is set for the instrument");
        else if (m_dataq.OpenDataqPort(m_dataq.PortNumber(), &why))
            Log(QStringLiteral("Dataq Comm Port %1 opened again").arg(m_dataq.PortNumber()));
        if (!m_dataq.IsOpen()) {
            instrumentFailed = true;
            Log(QStringLiteral("ReadDataqChannel Dataq Comm Port did not open: %1").arg(why));
        }
    }
    for (CeSensorState& s : m_sensors) {
        if (s.idTag > kCeLastVoltsIDTag)
            continue;
        if (instrumentFailed) {
            if (s.failure.isEmpty())
                s.failure = CeFailure::kVoltsComm;
            notAsked << s.idTag;
            continue;
        }
        const DataqReading r = m_dataq.ReadDataqChannel(s.idTag - 1, kDataqGain);
        if (!r.ok) {
            instrumentFailed = true;
            if (s.failure.isEmpty())
                s.failure = CeFailure::kVoltsComm;
            Log(QStringLiteral("ReadDataqChannel Volts Comm Fail - - ID Tag %1: %2")
                    .arg(s.idTag)
                    .arg(r.problem));
            continue;
        }
        s.voltsText = FormatCeNumber(r.volts);
        if (r.valuesRead < kDataqAveragedCount)
            Log(QStringLiteral("ReadDataqChannel - - ID Tag %1: %2 of %3 readings averaged")
                    .arg(s.idTag)
                    .arg(r.valuesRead)
                    .arg(kDataqAveragedCount));
    }
    if (!notAsked.isEmpty())
        Log(QStringLiteral("Volts Comm Fail - - ID Tag %1: the instrument was not asked again in "
                           "this sample")
                .arg(TagList(notAsked)));
}

void CeTestRun::JudgeAndWrite(const QString& stamp) {
    bool anyFailure = false;
    QStringList lines;
    for (CeSensorState& s : m_sensors) {
        if (s.failure.isEmpty())
            s.failure = JudgeCeSample(s.idTag, s.rangeText, s.voltsText);
        if (!s.failure.isEmpty()) {
            ++s.failures;
            anyFailure = true;
        }
        lines << QStringList{stamp, QString::number(s.idTag), s.rangeText, s.voltsText, s.failure}
                     .join(QLatin1Char(','));
    }
    if (anyFailure && m_beepOnFail)
        emit beepRequested();
    m_pendingLines += lines;
    AppendPending();
}

bool CeTestRun::AppendPending() {
    QString why;
    if (AppendCeResultLines(m_outputPath, m_pendingLines, &why)) {
        if (m_failedAppends > 0)
            Log(QStringLiteral("%1 result lines kept since the failed write written to %2")
                    .arg(m_pendingLines.size())
                    .arg(m_outputPath));
        m_pendingLines.clear();
        m_failedAppends = 0;
        return true;
    }
    ++m_failedAppends;
    Log(QStringLiteral("Result file %1 could not be appended to (%2); %3 lines kept for the next "
                       "sample")
            .arg(m_outputPath, why)
            .arg(m_pendingLines.size()));
    return false;
}
