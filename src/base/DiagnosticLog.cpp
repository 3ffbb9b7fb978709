/*
 * The diagnostics code and the indentation depth are file-level state shared by every call.
 * StartRun empties the log, and each LogDiagnostic entry appends at most one indented line. A code
 * of 0 turns both into nothing.
 */
#include "base/DiagnosticLog.h"

#include "base/FixedFolders.h"
#include "base/TextFile.h"

#include <algorithm>

namespace {
int32_t g_code = 0;
int g_depth = 0;

bool EndsWithNoCase(const QString& text, const char* tail) {
    return text.endsWith(QLatin1String(tail), Qt::CaseInsensitive);
}
} // namespace

void DiagnosticLog::SetCode(int32_t code) {
    g_code = code;
}
int32_t DiagnosticLog::Code() {
    return g_code;
}
int DiagnosticLog::Depth() {
    return g_depth;
}
void DiagnosticLog::ResetDepth() {
    g_depth = 0;
}
QString DiagnosticLog::FilePath() {
    return FixedFolders::OndoFile(QStringLiteral("OndoDiagnostics.txt"));
}

void DiagnosticLog::StartRun() {
    if (g_code == 0)
        return;
    FixedFolders::Ensure(FixedFolders::Ondo());
    TextFile::Truncate(FilePath());
}

void LogDiagnostic(const QString& input) {
    try {
        if (g_code == 0)
            return;
        // A code with bit 0 clear still opens (and so creates) the file for every entry, but
        // writes nothing: it shows the log is reachable without filling it.
        const QString path = DiagnosticLog::FilePath();
        if ((g_code & 1) == 0) {
            TextFile::AppendLines(path, {});
            return;
        }
        QString text = input;
        QStringList out;
        // Worked example: "Load - START" at depth 0 raises the depth to 4 and writes four spaces
        // followed by "Load".
        const bool isStart = text.size() >= 5 && EndsWithNoCase(text, "START");
        if (isStart) {
            g_depth += 4;
            text.chop(5);
            if (text.endsWith(QLatin1String(" - ")))
                text.chop(3);
            out << QString(g_depth, QLatin1Char(' ')) + text;
        } else if (!EndsWithNoCase(text, "END")) {
            out << QString(g_depth + 4, QLatin1Char(' ')) + text;
        }
        if (text.size() >= 3 && EndsWithNoCase(text, "END"))
            g_depth = std::max(0, g_depth - 4);
        TextFile::AppendLines(path, out);
    } catch (...) {
    }
}
