#pragma once

#include <QString>

// What the main window's dialogs ask of the main window. The window implements it; dialog tests
// can implement it with a small fake.
class MainWindowHooks {
public:
    virtual ~MainWindowHooks() = default;

    // Stores the port number as "CommPort", sets it on the link and opens it; true when open.
    virtual bool OpenCommPort(int port) = 0;
    // The number of the port in use.
    virtual int CommPort() const = 0;
    // Requests a fresh search (the start-up timer, the one road into a search). With the
    // serial-monitor option the log line is written first.
    virtual void ArmStartUpTimer(const QString& monitorLogLine) = 0;
    virtual void StopStatusTimer() = 0;
    // True while a search requested by ArmStartUpTimer is pending or running.
    virtual bool SearchPending() const = 0;
    // Sensors accepted by the last search.
    virtual int SensorsOnLine() const = 0;
    // cmdEstablishComm: close the notices, reopen the port, search again.
    virtual void EstablishComm() = 0;
    // Starts firmware programming (not available yet: the window says so).
    virtual void ProgramFirmware() = 0;
};
