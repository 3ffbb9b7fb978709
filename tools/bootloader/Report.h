#pragma once

#include <QString>

#include <chrono>

// The tool's only channel to the main window: "BootloaderCode" in section "UserSelections" of
// the settings store the caller named. Each value is synced at once, because the caller polls
// the store from another process.
class Report {
public:
    static constexpr int kProgrammed = 101;
    static constexpr int kFailed = 102;

    Report(const QString& appTitle, bool logErrors);

    // The demonstration switches: pace between steps, failure or abrupt end at a progress value.
    void SetPacing(int paceMs, int failAt, int dieAt);

    void Write(const QString& value);
    // One progress value 1..100; waits until the pace allows it. False when the failure switch
    // fired (102 is then written).
    bool Progress(int percent);
    // Says why on stderr and, with LogErrors, in the data folder's error log; writes 102.
    void Fail(const QString& why);
    void Programmed() { Write(QString::number(kProgrammed)); }

private:
    QString m_appTitle;
    bool m_logErrors = false;
    int m_paceMs = 0, m_failAt = 0, m_dieAt = 0;
    int m_last = 0;
    std::chrono::steady_clock::time_point m_started; // when progress 1 was written
};
