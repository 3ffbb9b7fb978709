// The CE test configuration written to every sensor before a run.
#include "core/CeTestRun.h"

#include "base/KestaError.h"
#include "base/Prompter.h"
#include "core/AppState.h"
#include "core/CeTestSettings.h"
#include "link/LinkErrors.h"
#include "sensor/RoutineLog.h"

#include <stdexcept>

// The whole configuration runs as one bus job. The lambda writes into result, which stays false if
// the job never runs. A refused bus throws instead of returning false, so that false keeps its one
// meaning: the program is to end.
bool CeTestRun::InitSettings(const std::function<void(int, int)>& progress) {
    RoutineLog log("frmCeTest.InitSettings");
    bool result = false;
    // Waiting here for another job would wait for ever: this call would sit inside that job's
    // own wait. Callers reach the bus through BusGuard::WhenFree.
    if (!m_app.Bus().RunIfFree(QStringLiteral("CE test settings"),
                               [&] { result = InitSettingsJob(progress); }))
        throw std::logic_error("InitSettings needs a free bus (call it through WhenFree)");
    return result;
}

bool CeTestRun::InitSettingsJob(const std::function<void(int, int)>& progress) {
    // The sensor list is rebuilt from the last search before counting, so total matches the
    // sensors configured. progress gets 0 first, then one more after each sensor.
    RefreshSensors();
    const int total = static_cast<int>(m_sensors.size());
    if (progress)
        progress(0, total);
    for (int i = 0; i < total; ++i) {
        // The first sensor whose configuration ends the program stops the loop, and the sensors
        // after it are left unconfigured.
        if (!InitSensor(m_sensors.at(i).idTag))
            return false;
        if (progress)
            progress(i + 1, total);
    }
    return true;
}

bool CeTestRun::InitSensor(int idTag) {
    const std::shared_ptr<Sensor> sensor = m_app.SensorRef(idTag);
    if (!sensor)
        return true; // released by a search meanwhile: nothing left to configure
    // Each round makes kSettingAttempts (3) tries, and the outer loop repeats rounds for as long
    // as the user answers Yes.
    for (;;) {
        bool lastWasLinkFailure = false;
        for (int attempt = 1; attempt <= kSettingAttempts; ++attempt) {
            try {
                const QList<ParameterMismatch> wrong = WriteCeTestSettings(*sensor);
                if (wrong.isEmpty())
                    return true;
                // A read-back mismatch after a link error resets the flag, so the prompt names the
                // kind of the round's last failure.
                lastWasLinkFailure = false;
                QStringList what;
                for (const ParameterMismatch& m : wrong)
                    what << m.Message();
                Log(QStringLiteral("InitSettings - - ID Tag %1, attempt %2: %3")
                        .arg(idTag)
                        .arg(attempt)
                        .arg(what.join(QStringLiteral("; "))));
            } catch (const KestaError& e) {
                // Only link errors are retried. Any other KestaError shows a critical message and
                // ends the program at once, without the retry prompt.
                if (!LinkErrors::IsLinkError(e.Number())) {
                    LogError(QStringLiteral("InitSettings"), e);
                    Prompter::Current().Ask(
                        QStringLiteral("CE Test"),
                        QStringLiteral("Error in InitSettings Subroutine:\n") + e.Description() +
                            QStringLiteral(".\nThere may be missing Sensor(s).\nProgram will "
                                           "terminate."),
                        Prompter::Buttons::Ok, Prompter::Icon::Critical);
                    return false;
                }
                lastWasLinkFailure = true;
                LogError(QStringLiteral("InitSettings"), e,
                         QStringLiteral(" - - ID Tag %1, attempt %2").arg(idTag).arg(attempt));
            }
        }
        // Three link errors in a round give "Communications Problem". A link error followed by two
        // mismatches gives "Setting Failure".
        const QString title = lastWasLinkFailure ? QStringLiteral("Communications Problem")
                                                 : QStringLiteral("Setting Failure");
        const QString text = (lastWasLinkFailure ? QStringLiteral("Communications Failed ")
                                                 : QStringLiteral("Settings did not verify ")) +
                             QString::number(kSettingAttempts) +
                             QStringLiteral(" times for Sensor ") + QString::number(idTag) +
                             QStringLiteral(".\n\nTry Again?  ('No' ends program)");
        // Any answer other than Yes ends the program. Yes starts a fresh round of three attempts.
        if (Prompter::Current().Ask(title, text, Prompter::Buttons::YesNo,
                                    Prompter::Icon::Question) != Prompter::Answer::Yes) {
            Log(QStringLiteral("InitSettings - - ID Tag %1: %2, the program ends")
                    .arg(idTag)
                    .arg(title));
            return false;
        }
    }
}
