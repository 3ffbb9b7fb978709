#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

// One bus job at a time.
//
// Everything runs on the window thread and several waits let window events run, so a timer, a
// click or a shortcut can arrive while a search, a poll tick or a programming run is half-way
// through its frames. Every way into the bus therefore goes through Run: when the bus is free
// the job runs at once and holds the bus until it returns; when it is not, the request waits
// and runs as soon as the running job has ended and its stack has unwound. A job never starts
// inside another one, so it never sees the sensor table or the port change under it.
class BusGuard : public QObject {
    Q_OBJECT
public:
    explicit BusGuard(QObject* parent = nullptr);
    ~BusGuard() override;

    bool Busy() const { return m_depth > 0; }
    // The name of the job holding the bus; empty when the bus is free.
    QString CurrentJob() const { return m_current; }

    // Runs job now, holding the bus, or queues it until the bus is free. A request that is
    // already waiting under the same name is not queued twice. A queued request whose context
    // has been destroyed is dropped.
    void Run(QObject* context, const QString& name, std::function<void()> job);
    // Calls fn now when the bus is free, else once it is, without holding the bus: for work that
    // opens a dialog or waits for jobs of its own and so must not start inside another job.
    void WhenFree(QObject* context, const QString& name, std::function<void()> fn);
    // Runs job now if the bus is free; otherwise does nothing. True when it ran.
    bool RunIfFree(const QString& name, const std::function<void()>& job);
    // Requests waiting for the bus, in order.
    QStringList Waiting() const;

    // The last net under every job and every fn of WhenFree: an error that escapes one ends it
    // there, the bus is given back, and then the handler hears the job's name and the error's
    // description. Qt lets no exception pass through its event handlers, so without this net
    // an unplugged converter under a command that forgot to catch would end the program.
    using EscapeHandler = std::function<void(const QString& job, const QString& error)>;
    void SetEscapeHandler(EscapeHandler handler) { m_escaped = std::move(handler); }

    // Holds the bus for a scope. Only for code that must own the bus outright (tests, tools);
    // windows use Run. Throws std::logic_error when the bus is already held.
    class Hold {
    public:
        Hold(BusGuard& guard, const QString& name);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        BusGuard& m_guard;
    };

signals:
    // A job took the bus (true) or gave it back (false).
    void busyChanged(bool busy);

private:
    struct Request {
        QPointer<QObject> context;
        QString name;
        std::function<void()> job;
        bool hold;
    };
    void Queue(QObject* context, const QString& name, std::function<void()> job, bool hold);
    void Begin(const QString& name);
    void End();
    void RunWaiting();
    // Runs job holding the bus, or outside it; whatever escapes is caught and, once the bus is
    // free again, reported.
    void RunCaught(const QString& name, const std::function<void()>& job, bool hold);

    int m_depth = 0;
    QString m_current;
    QList<Request> m_waiting;
    bool m_drainQueued = false;
    EscapeHandler m_escaped;
};
