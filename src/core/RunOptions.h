#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

// What the command line asked for; lives for the whole run.
struct RunOptions {
    bool temperatureCalibration = false; // CALTEMPERATURE
    bool oneSensor = false;              // ONESENSOR
    bool factoryMode = false;            // the factory keyword (a setting, see AccessCodes)
    bool noTimeout = false;              // NOTIMEOUT
    bool changeEeprom = false;           // CHANGEEEPROM
    bool copyBootloader = false;         // COPYBOOTLOADEREXE
    bool debugMessages = false;          // DEBUGMESSAGES
    bool printVariant = false;           // KVZ
    bool monitorSerial = false;          // MonitorSerialComm
    int32_t diagnosticsCode = 0;         // DiagnosticCode<n>
    QString launchPath;                  // a waveform file to open in the viewer alone
};

// The program-wide run options.
RunOptions& Options();

// Parses an option line: options separated by "/", any case, blanks around a token ignored,
// unknown tokens ignored. A line that starts with a double-quoted path ("C:\…" or, off Windows,
// "/…") names the launch path.
RunOptions ProcessCommandLineOptions(const QString& commandLine);

// Rebuilds one command line from the process arguments (without the program name): arguments
// joined by blanks, and an argument that names an existing file quoted (as its full path), so a
// file path is told apart from the "/"-separated options even where paths themselves start
// with "/".
QString CommandLineFromArguments(const QStringList& arguments);
