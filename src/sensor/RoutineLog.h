#pragma once

#include "base/DiagnosticLog.h"

#include <exception>

// Writes "<name> - start" now and "<name> - end" when the routine returns normally. A routine
// left by an error gets no end line, which is what tells a reader of the log where it broke.
class RoutineLog {
public:
    explicit RoutineLog(const char* name)
        : m_name(QString::fromLatin1(name)), m_exceptions(std::uncaught_exceptions()) {
        LogDiagnostic(m_name + QStringLiteral(" - start"));
    }
    ~RoutineLog() {
        if (std::uncaught_exceptions() == m_exceptions && !m_skipEnd)
            LogDiagnostic(m_name + QStringLiteral(" - end"));
    }
    RoutineLog(const RoutineLog&) = delete;
    RoutineLog& operator=(const RoutineLog&) = delete;

    // For routines that give up early and say so in a message box instead.
    void SkipEnd() { m_skipEnd = true; }

private:
    QString m_name;
    int m_exceptions;
    bool m_skipEnd = false;
};
