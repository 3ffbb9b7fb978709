#pragma once

#include <QString>
#include <functional>

class QObject;

// What the main window's dialogs ask of the main window. The window implements it; dialog tests
// can implement it with a small fake.
class MainWindowHooks {
public:
    virtual ~MainWindowHooks() = default;

    // Stores the port number as "CommPort", sets it on the link and opens it; true when open.
    virtual bool OpenCommPort(int port) = 0;
    // Why the last OpenCommPort that failed did not open its port, as the system said it.
    virtual QString PortOpenProblem() const { return {}; }
    // The number of the port in use.
    virtual int CommPort() const = 0;
    // Requests a fresh search (the start-up timer, the one road into a search). With the
    // serial-monitor option the log line is written first.
    virtual void ArmStartUpTimer(const QString& monitorLogLine) = 0;
    virtual void StopStatusTimer() = 0;
    // Starts the status poll again if a sensor with firmware is shown and nothing keeps it off.
    virtual void ResumeStatusPoll() = 0;
    // True while a search requested by ArmStartUpTimer is pending or running.
    virtual bool SearchPending() const = 0;
    // Sensors accepted by the last search.
    virtual int SensorsOnLine() const = 0;
    // cmdEstablishComm: close the notices, reopen the port, search again.
    virtual void EstablishComm() = 0;
    // Starts firmware programming through the firmware tool.
    virtual void ProgramFirmware() = 0;
    // Runs job as a bus job: now when the bus is free, else once the running job has ended.
    virtual void RunBusJob(QObject* context, const QString& name, std::function<void()> job) = 0;
    // Runs fn once no bus job runs, without holding the bus: for a dialog or a flow that waits
    // for jobs of its own (a search it asked for), so that it never opens inside another job.
    virtual void WhenBusFree(QObject* context, const QString& name, std::function<void()> fn) = 0;
};
