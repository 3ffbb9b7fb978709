#include "core/BusGuard.h"

#include <QTimer>
#include <stdexcept>

BusGuard::BusGuard(QObject* parent) : QObject(parent) {}

BusGuard::~BusGuard() = default;

void BusGuard::Begin(const QString& name) {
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
    if (!m_waiting.isEmpty() && !m_drainQueued) {
        // Waiting requests run once the ending job's handler has returned, never inside it.
        m_drainQueued = true;
        QTimer::singleShot(0, this, &BusGuard::RunWaiting);
    }
}

void BusGuard::Queue(QObject* context, const QString& name, std::function<void()> job, bool hold) {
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
    const Hold hold(*this, name);
    job();
}

void BusGuard::WhenFree(QObject* context, const QString& name, std::function<void()> fn) {
    if (Busy()) {
        Queue(context, name, std::move(fn), false);
        return;
    }
    fn();
}

bool BusGuard::RunIfFree(const QString& name, const std::function<void()>& job) {
    if (Busy())
        return false;
    const Hold hold(*this, name);
    job();
    return true;
}

QStringList BusGuard::Waiting() const {
    QStringList names;
    for (const Request& r : m_waiting)
        names << r.name;
    return names;
}

void BusGuard::RunWaiting() {
    m_drainQueued = false;
    while (!Busy() && !m_waiting.isEmpty()) {
        Request r = m_waiting.takeFirst();
        if (!r.context)
            continue;
        // A request queued meanwhile is drained after this one.
        if (r.hold)
            Run(r.context, r.name, std::move(r.job));
        else
            r.job();
    }
}

BusGuard::Hold::Hold(BusGuard& guard, const QString& name) : m_guard(guard) {
    m_guard.Begin(name);
}

BusGuard::Hold::~Hold() {
    m_guard.End();
}
