#pragma once

#include <QObject>
#include <QTimer>
#include <initializer_list>

class BusGuard;
class QAction;
class QActionGroup;
class QWidget;

// Greys the controls that would start a bus job while a job runs, so the user sees why a click
// would have to wait. A job that ends within a moment (a status poll) greys nothing: the
// window would flicker four times a second, and a click that lands in it waits those few
// milliseconds instead.
//
// Containers (plain widgets, or whole menus) are disabled rather than the controls themselves,
// and actions through a group, so that each control keeps the enabled state the window gives it
// (even one given during the job) and shows it again when the job ends.
class BusyControls : public QObject {
    Q_OBJECT
public:
    static constexpr int kGreyAfterMs = 150;

    BusyControls(BusGuard& guard, QObject* parent);
    void Add(QWidget* container);
    void Add(std::initializer_list<QAction*> actions);
    bool Greyed() const { return m_greyed; }

    // Whether a control inside a container is enabled by its own state, whatever the container.
    static bool OwnEnabled(const QWidget* control);

private:
    void SetGreyed(bool greyed);

    QList<QWidget*> m_containers;
    QActionGroup* m_actions;
    QTimer m_delay;
    bool m_greyed = false;
};
