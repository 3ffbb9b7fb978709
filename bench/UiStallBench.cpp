// How long the main window goes without handling its events while a bus job runs, on the
// wire-timed simulator: a 5 ms heartbeat timer in the window's event loop, and the longest gap
// between two of its beats during the start-up search, a selection of another sensor (its
// parameters are read) and a Program run.

#include "Benches.h"
#include "DemoBus.h"

#include "core/UserSelections.h"
#include "sim/SimBus.h"
#include "ui/main/ParameterEditor.h"
#include "ui/main/frmMain.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {
// Beats every 5 ms while the event loop runs; remembers the longest gap since Reset.
class Heartbeat {
public:
    Heartbeat() {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout,
                         [this] { m_longest = std::max(m_longest, m_since.restart()); });
        m_since.start();
        m_timer.start();
    }
    void Reset() {
        m_since.restart();
        m_longest = 0;
    }
    qint64 Longest() const { return std::max(m_longest, m_since.elapsed()); }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
};

// Runs the event loop until done() or the time is up, sleeping between events.
bool RunUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

bool Polling(frmMain& w) {
    return w.Ready() && !w.SearchPending() && w.tmrUpdateStatus->isActive();
}
} // namespace

bool Bench::UiStall() {
    // three sensors and five silent ID tags
    const auto bus = StartDemoBus("ui stall", 1, 8);
    if (!bus)
        return false;

    frmMain window;
    window.show();
    Heartbeat beat;
    if (!RunUntil([&] { return Polling(window); }, 30000)) {
        std::fprintf(stderr, "ui stall: the window did not start polling\n");
        return false;
    }
    std::printf("ui_stall_search_ms: %lld\n", static_cast<long long>(beat.Longest()));
    std::fflush(stdout);

    beat.Reset();
    QTimer::singleShot(0, &window, [&] { window.cboSensorID->setCurrentIndex(1); });
    if (!RunUntil([&] { return window.CurrentIDTag() == 2 && Polling(window); }, 30000)) {
        std::fprintf(stderr, "ui stall: the second sensor was not shown\n");
        return false;
    }
    std::printf("ui_stall_select_ms: %lld\n", static_cast<long long>(beat.Longest()));
    std::fflush(stdout);

    window.txtUserDescription->setText(QStringLiteral("Bench run"));
    if (!window.Editor().InEditMode()) {
        std::fprintf(stderr, "ui stall: no edit mode\n");
        return false;
    }
    beat.Reset();
    QTimer::singleShot(0, &window, [&] { window.cmdProgramSettings->click(); });
    if (!RunUntil([&] { return !window.Editor().InEditMode() && Polling(window); }, 30000)) {
        std::fprintf(stderr, "ui stall: programming did not finish\n");
        return false;
    }
    std::printf("ui_stall_program_ms: %lld\n", static_cast<long long>(beat.Longest()));
    window.close();
    return true;
}
