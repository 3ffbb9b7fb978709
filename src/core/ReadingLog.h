#pragma once

#include "core/StatusReading.h"

#include <QDateTime>
#include <QFile>
#include <QString>

#include <cstdint>

// One status reading as it is shown and logged, by the main window's poll and by kesta-cli
// status alike: what the sensor answered, when, and the output it drives as shown.
struct PolledReading {
    QDateTime time; // the row keeps its offset from UTC
    int idTag = 0;
    StatusReading status;
    bool lowVoltage = false; // its model's temperature circuit
    QString outputText;      // as shown (volts, milliamps or the switch state)
    QString outputUnit;      // "V" or "mA"; empty for a sensor without an output
};

// The readings log of the window and of kesta-cli status --csv: one CSV row per reading,
// appended and flushed row by row, so a program that dies mid-run leaves every row it wrote
// whole and readable. Rows end in CR LF like every text file the program writes; the time stamp
// is ISO 8601 with milliseconds and its offset from UTC, so rows from a night across a clock
// change still sort. Every row names its own units, so rows logged before and after a change of
// units or of sensor stay readable in one file.
class ReadingLog {
public:
    // What a file holds, as far as logging to it goes.
    enum class FileKind {
        Missing,     // nothing there yet: a new log
        Empty,       // an empty file: taken as a new log
        ReadingsLog, // starts with this log's header: rows can be added
        Other        // anything else (another program's file, an older log): never added to
    };
    enum class OpenMode { Append, Replace };

    ~ReadingLog();
    static FileKind Inspect(const QString& path);
    // Opens the file: Append adds to a readings log (a new or empty file gets the header first),
    // Replace starts the file afresh. A file of another kind is refused in Append mode, so
    // nothing is ever added to a file the rows do not belong in. Rows keep the units the log was
    // opened with (distance units as the main window numbers them), whatever the window shows
    // later. False with the reason in *error.
    bool Open(const QString& path, int distanceUnit, bool fahrenheit, QString* error,
              OpenMode mode = OpenMode::Append);
    void Close();
    bool IsOpen() const { return m_file.isOpen(); }
    QString Path() const { return m_file.fileName(); }
    int RowsWritten() const { return m_rows; }
    // Writes one row and flushes it to the system. False (and the log closed) when the disk
    // refuses it, with the reason in *error.
    bool Append(const PolledReading& reading, QString* error);

    static QString Header();
    // "2026-12-13T16:04:05.067+01:00": the time as it was where it was read, with its offset.
    static QString TimeStamp(const QDateTime& time);
    static QString Row(const PolledReading& reading, int distanceUnit, bool fahrenheit);
    // "D" detected, "S" switch output on, "E" error active, in that order; "-" for none.
    // The Errors column then holds the sensor's error byte (0 without an active error).
    static QString Flags(const PolledReading& reading);

private:
    QFile m_file;
    int m_rows = 0;
    int m_distanceUnit = 1;
    bool m_fahrenheit = false;
};
