#pragma once

#include <QString>
#include <QStringList>

// The CE test's files in the CeTest folder (C:\CeTest on Windows, FixedFolders::CeTest()).

// .../TolvoSensorsCeTest.csv: the result files are numbered after it.
QString CeResultBasePath();
// .../ErrorLog.txt and .../DataqCommPort.txt.
QString CeErrorLogPath();
QString DataqPortFilePath();

// Appends one line to the error log: the time stamp and a space (when asked for), then the message.
// Creates the folder when missing. False when the line could not be written; never throws.
bool AppendCeErrorLog(const QString& message, bool withTimeStamp = true);

// The instrument's port number from its file: 0 with a problem text for the user when the file
// is missing or unreadable, does not hold a whole number from 1 to 99, or the number names no
// port.
int ReadDataqPortFile(QString* problem);
// Replaces the file with the number as its only line (1 to 99). False with a problem otherwise.
bool WriteDataqPortFile(int portNumber, QString* problem);
inline constexpr int kMostDataqPort = 99;

// The CE result file's header line.
QString CeResultHeader();
// Appends result lines (CR LF) as a whole or not at all: a write cut short (a full disk) is taken
// back, so that lines kept for a later attempt are never in the file twice. False with the reason.
bool AppendCeResultLines(const QString& path, const QStringList& lines, QString* error);
// Creates a new result file holding the header; never replaces an existing file.
bool CreateCeResultFile(const QString& path, QString* error);
