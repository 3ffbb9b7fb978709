#pragma once

#include <QString>
#include <QStringList>

// What the tool was asked to do: the main window's arguments (any order, any case), the options
// for a person at a terminal, and the demonstration switches in the environment.
struct BootOptions {
    int port = 0; // COMn
    bool closeWhenDone = false;
    QString factoryArgument; // "FACTORY" + the factory access code, when given
    bool logErrors = false;
    QString appTitle; // names the settings store the caller reads
    bool help = false;
    int firmwareVersion = 72;
    int paceMs = 30;      // least time between two progress steps
    int failAt = 0;       // 1..100: report failure when progress reaches it
    int dieAt = 0;        // 1..100: end abruptly when progress reaches it
    int startDelayMs = 0; // before anything is reported
    int lastIdTag = 32;   // the search for the one unit asks ID tags 1 to this
    QStringList problems; // arguments refused, with the reason
};

// args without the program name.
BootOptions ParseCommandLine(const QStringList& args);

QString UsageText();
