#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class AppState;
class DataqModule;
class KestaError;
class QTimer;

// One sensor's row of the CE test: the texts of the last sample and the failures since Start.
struct CeSensorState {
    int idTag = 0;
    QString rangeText; // inches, "##0.00"; empty when the sensor did not answer
    QString voltsText; // volts, "##0.00"; empty above ID tag 8 or when not read
    QString failure;   // "", "Range Fail", "Voltage Fail", "Sensor Comm Fail", "Volts Comm Fail"
    int failures = 0;
};

// The unattended CE test, shared by the test window and kesta-cli: every sensor found gets the
// test configuration, then once a second all sensors ping together, each one's range is read
// over the bus and the outputs of ID tags 1 to 8 through the instrument, each reading is judged
// and one line per sensor is appended to the result file.
//
// The loop is driven by its timers, never by a nested endless loop: tmrTimeToPing starts each
// sample as one bus job. A tick that comes while a sample still runs is remembered and the next
// sample starts as soon as it ends, so none is skipped and none doubled. Nothing inside the loop
// asks the user anything: every problem becomes a line in the error log and in `logged`.
// A run is destroyed only while no sample runs (after runningChanged(false), or before Start).
class CeTestRun : public QObject {
    Q_OBJECT
public:
    static constexpr int kSamplePeriodMs = 1000;
    static constexpr int kStatusDelayMs = 100;
    static constexpr int kSettingAttempts = 3;
    // The instrument reads the gain-2 range of its channel (ID tag − 1).
    static constexpr int kDataqGain = 2;

    CeTestRun(AppState& app, DataqModule& dataq, QObject* parent = nullptr);
    ~CeTestRun() override;

    // Writes the CE configuration to every sensor found, restarts it and reads it back, up to 3
    // attempts; then asks through Prompter::Current() "Setting Failure" (or "Communications
    // Problem" when the sensor stopped answering) whether to try again. Runs as one bus job, so
    // it needs a free bus: call it through BusGuard::WhenFree (inside another job it throws
    // std::logic_error and sends nothing). progress(done, total) counts sensors. False when the
    // user answered No or another error ended it: the program is to end.
    bool InitSettings(const std::function<void(int done, int total)>& progress);

    // Creates the result file with its header and starts the sample timer (the first sample
    // comes one period later). An existing file is never replaced: the next free numbered path
    // after it is taken instead (OutputPath() says which). False with the reason in *error.
    bool Start(const QString& path, QString* error);
    // Paused, the timer keeps running but its ticks start no sample.
    void SetPaused(bool paused);
    bool Paused() const { return m_paused; }
    // Ends the run once the running sample (if any) has written its lines.
    void Stop();
    bool Running() const { return m_running; }
    // True while a sample's bus job runs.
    bool SampleRunning() const { return m_sampleRunning; }

    int SampleCount() const { return m_sampleCount; }
    QString OutputPath() const { return m_outputPath; }
    // One per sensor found (bootloader-only units left out), in ID-tag order.
    const QList<CeSensorState>& Sensors() const { return m_sensors; }
    // Result lines that could not be appended yet; they go first with the next sample's.
    int PendingLineCount() const { return static_cast<int>(m_pendingLines.size()); }

    void SetBeepOnFail(bool on) { m_beepOnFail = on; }
    bool BeepOnFail() const { return m_beepOnFail; }

    // Takes the sensors of the last search (after a new port and search; not while running).
    void RefreshSensors();

    // The sample period (tests and benches shorten it; the test runs at kSamplePeriodMs).
    void SetSamplePeriodMs(int ms);

signals:
    // After each sample, once its texts are final and its lines appended (or kept).
    void sampleDone();
    // Each line written to the error log, time stamp included (for the window's list).
    void logged(const QString& line);
    void runningChanged(bool running);
    // A sample had a failure and beep-on-fail is on (the window beeps; there is no sound here).
    void beepRequested();

private:
    void Log(const QString& message);
    void LogError(const QString& routine, const KestaError& e, const QString& tail = {});
    bool InitSettingsJob(const std::function<void(int, int)>& progress);
    // Configures one sensor; false when the program is to end.
    bool InitSensor(int idTag);

    void OnPingTick();
    void StartSample();
    void RunSample();
    void ReadStatuses();
    void ReadVolts();
    void JudgeAndWrite(const QString& stamp);
    void AfterSample();
    void Finish();
    bool AppendPending();

    AppState& m_app;
    DataqModule& m_dataq;
    QTimer* m_pingTimer;
    QTimer* m_statusTimer;
    QList<CeSensorState> m_sensors;
    QString m_outputPath;
    QStringList m_pendingLines;
    int m_periodMs = kSamplePeriodMs;
    int m_sampleCount = 0;
    bool m_running = false;
    bool m_paused = false;
    bool m_stopRequested = false;
    bool m_sampleRunning = false;
    bool m_sampleQueued = false;
    bool m_tickPending = false;
    bool m_beepOnFail = false;
    bool m_busPortLost = false;
    int m_failedAppends = 0;
};
