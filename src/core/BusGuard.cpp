/*
 * Lets one bus job run at a time on one thread. m_depth is 0 or 1 and marks whether the bus is
 * held. Run and RunIfFree hold the bus through a Hold for the whole job, while WhenFree runs its
 * function without holding it. Requests that arrive while the bus is busy wait in m_waiting, and
 * RunWaiting drains them from a zero-delay timer that End schedules. RunCaught catches whatever a
 * job throws and reports it after the hold is released.
 */
#include "core/BusGuard.h"

#include "base/DiagnosticLog.h"
#include "base/KestaError.h"

#include <QTimer>
#include <optional>
#include <stdexcept>

BusGuard::BusGuard(QObject* parent) : QObject(parent) {}

BusGuard::~BusGuard() = default;

void BusGuard::Begin(const QString& name) {
    // Inside RunCaught this logic_error is caught as a std::exception and reported like any other
    // job error.
    if (m_depth > 0)
        throw std::logic_error("bus job started while another one holds the bus");
    m_depth = 1;
    m_current = name;
    emit busyChanged(true);
}

void BusGuard::End() {
    m_depth = 0;
    m_current.clear();
    emit busyChanged(false);
    // m_drainQueued keeps more than one drain timer from being pending at a time.
    if (!m_waiting.isEmpty() && !m_drainQueued) {
        // Waiting requests run once the ending job's handler has returned, never inside it.
        m_drainQueued = true;
        QTimer::singleShot(0, this, &BusGuard::RunWaiting);
    }
}

void BusGuard::Queue(QObject* context, const QString& name, std::function<void()> job, bool hold) {
    // A duplicate must match both the name and the context; the same name from another context is
    // queued.
    for (const Request& r : m_waiting)
        if (r.name == name && r.context == context)
            return;
    m_waiting.append(Request{context, name, std::move(job), hold});
}

void BusGuard::Run(QObject* context, const QString& name, std::function<void()> job) {
    if (Busy()) {
        Queue(context, name, std::move(job), true);
        return;
    }
    RunCaught(name, job, true);
}

void BusGuard::WhenFree(QObject* context, const QString& name, std::function<void()> fn) {
    if (Busy()) {
        Queue(context, name, std::move(fn), false);
        return;
    }
    RunCaught(name, fn, false);
}

bool BusGuard::RunIfFree(const QString& name, const std::function<void()>& job) {
    if (Busy())
        return false;
    RunCaught(name, job, true);
    return true;
}

void BusGuard::RunCaught(const QString& name, const std::function<void()>& job, bool hold) {
    QString error;
    try {
        std::optional<Hold> held;
        // The Hold lives inside the try, so its destructor calls End before any catch clause runs.
        // busyChanged(false) is therefore emitted before the error is logged.
        if (hold)
            held.emplace(*this, name);
        job();
        return;
    } catch (const KestaError& e) {
        error = e.Description();
    } catch (const std::exception& e) {
        error = QString::fromLocal8Bit(e.what());
    } catch (...) {
        error = QStringLiteral("an unknown error");
    }
    // The hold has ended with the unwinding: the handler may open a box or arm a search.
    LogDiagnostic(QStringLiteral("BusGuard - job \"%1\" ended by an error: %2").arg(name, error));
    if (m_escaped)
        m_escaped(name, error);
}

QStringList BusGuard::Waiting() const {
    QStringList names;
    for (const Request& r : m_waiting)
        names << r.name;
    return names;
}

void BusGuard::RunWaiting() {
    m_drainQueued = false;
    // Busy is checked again on every turn. A request whose context object was destroyed has a null
    // QPointer and is dropped. End called inside this loop may schedule another drain, and that
    // drain finds whatever requests are left.
    while (!Busy() && !m_waiting.isEmpty()) {
        Request r = m_waiting.takeFirst();
        if (!r.context)
            continue;
        // A request queued meanwhile is drained after this one.
        RunCaught(r.name, r.job, r.hold);
    }
}

BusGuard::Hold::Hold(BusGuard& guard, const QString& name) : m_guard(guard) {
    m_guard.Begin(name);
}

BusGuard::Hold::~Hold() {
    m_guard.End();
}
