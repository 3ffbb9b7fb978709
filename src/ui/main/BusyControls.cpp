/*
 * Greys the added containers and actions only when BusGuard stays busy longer than kGreyAfterMs.
 * The start of a busy spell starts a single-shot timer, and the end of one stops it and ungreys,
 * so a 100 ms job greys nothing.
 */
#include "ui/main/BusyControls.h"

#include "core/BusGuard.h"

#include <QAction>
#include <QActionGroup>
#include <QWidget>

BusyControls::BusyControls(BusGuard& guard, QObject* parent)
    : QObject(parent), m_actions(new QActionGroup(this)) {
    m_actions->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
    m_delay.setSingleShot(true);
    m_delay.setInterval(kGreyAfterMs);
    connect(&m_delay, &QTimer::timeout, this, [this] { SetGreyed(true); });
    connect(&guard, &BusGuard::busyChanged, this, [this](bool busy) {
        if (busy) {
            m_delay.start();
        } else {
            m_delay.stop();
            SetGreyed(false);
        }
    });
}

void BusyControls::Add(QWidget* container) {
    m_containers.append(container);
}

void BusyControls::Add(std::initializer_list<QAction*> actions) {
    for (QAction* a : actions)
        m_actions->addAction(a);
}

bool BusyControls::OwnEnabled(const QWidget* control) {
    // Qt sets WA_ForceDisabled only on a widget disabled by itself, never on one disabled only
    // through an ancestor.
    return !control->testAttribute(Qt::WA_ForceDisabled);
}

void BusyControls::SetGreyed(bool greyed) {
    // Returns early when nothing changes, so repeated calls leave the containers alone.
    if (greyed == m_greyed)
        return;
    m_greyed = greyed;
    for (QWidget* c : m_containers)
        c->setEnabled(!greyed);
    m_actions->setEnabled(!greyed);
}
