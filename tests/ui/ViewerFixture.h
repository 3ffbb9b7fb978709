#pragma once

#include "MainWindowFixture.h"

#include "ui/waveform/WaveformChart.h"
#include "ui/waveform/frmAcousticSignal.h"
#include "ui/waveform/frmScopeWarning.h"

#include <QAction>
#include <QFile>
#include <QLineSeries>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// The waveform viewer opened from the main window on a simulated bus. The viewer is modal, so a
// test's steps run inside its own event loop: Viewer() opens it, runs the steps once it shows,
// then closes it and returns when the main window has it back.
class ViewerFixture : public MainWindowFixture {
public:
    // One frame the simulated bus received, from its trace.
    struct BusLine {
        QString time; // HH:mm:ss.zzz
        QString text; // "in  170 1 110 37 1 75", "out waveform, 1680 bytes from 1", ...
        int id = -1;
        int command = -1;
        int low = -1;
        int high = -1;
    };

    // A bus of the given sensors (JSON array entries), searched from ID tag 1 to lastID and
    // shown: sensor 1 selected. arguments: the program's command line.
    frmMain& OpenOn(const QString& sensors, int lastID = 1, const QStringList& arguments = {}) {
        QFile::remove(trace()); // the simulator appends to it
        StartBus(QStringLiteral(R"({"sensors": [%1]})").arg(sensors), trace());
        StoreRange(1, lastID, 1);
        frmMain& w = Open(arguments);
        w.show();
        EXPECT_TRUE(WaitUntil([&] {
            return SearchDone() && w.CurrentIDTag() == 1 && w.tmrUpdateStatus->isActive() &&
                   w.mnutopShowAcousticData->isEnabled();
        }));
        return w;
    }

    // Opens the viewer through the menu (the warning answered with EnterDisplay), runs steps
    // once it shows, and closes it unless the steps did. False when it never opened.
    // beforeEnter runs while the warning shows (the main window's poll is stopped by then).
    bool Viewer(const std::function<void(frmAcousticSignal&)>& steps,
                const std::function<void()>& beforeEnter = {}) {
        bool opened = false;
        QTimer driver;
        driver.setInterval(5);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            if (auto* warning = qobject_cast<frmScopeWarning*>(QApplication::activeModalWidget())) {
                if (beforeEnter)
                    beforeEnter();
                warning->EnterDisplay->click();
                return;
            }
            auto* viewer = qobject_cast<frmAcousticSignal*>(QApplication::activeModalWidget());
            // Steps that wait must not start inside the opening capture's own waits: they would
            // hold it up until they gave up.
            if (!viewer || opened || window->App().Bus().Busy())
                return;
            opened = true;
            driver.stop();
            steps(*viewer);
            if (viewer->isVisible())
                viewer->reject();
        });
        driver.start();
        window->mnutopShowAcousticData->trigger();
        return opened;
    }

    // Waits until the viewer's refresh under way (or about to start) has ended and its plots
    // are drawn.
    static bool CaptureDone(frmAcousticSignal& v, int ms = 20000) {
        return WaitUntil([&] { return !v.Capturing() && !v.PlotsPending(); }, ms);
    }
    // Waits for the opening capture: started, then ended.
    static bool FirstCapture(frmAcousticSignal& v, int ms = 20000) {
        return WaitUntil([&] { return v.Capturing() || v.Traces()[0].SampleCount() > 0; }, ms) &&
               CaptureDone(v, ms);
    }

    // What the chart of a tab draws, as (distance, volts) pairs of its signal series.
    static QList<QPointF> Drawn(frmAcousticSignal& v, int tab) {
        return v.MSChart1[static_cast<size_t>(tab)]->SignalSeries()->points();
    }
    static QList<QPointF> Expected(const TracePlot& plot) {
        QList<QPointF> points;
        for (const PlotRow& r : plot.Rows)
            points.append(QPointF(r.Distance, r.SignalVolts));
        return points;
    }

    // As the main window's, with the counters reset here.
    void WhenBusSees(int command, std::function<void()> action) {
        sim->ResetCounters();
        MainWindowFixture::WhenBusSees(command, std::move(action));
    }

    // The viewer on top, if it is.
    static frmAcousticSignal* ShownViewer() {
        return qobject_cast<frmAcousticSignal*>(QApplication::activeModalWidget());
    }

    // The frames that led to the waveform transfer at line `at`: the selected sensor made deaf
    // for a moment, everyone else told to keep silent, then the request (and, should the
    // selected sensor have caught the silence after all, the requests the link repeated until
    // it listened again). Empty when the transfer was not preceded so.
    static QList<BusLine> SilenceBefore(const QList<BusLine>& lines, int at, int idTag) {
        int i = at - 1;
        while (i >= 0 && lines[i].id == idTag && lines[i].command == 100)
            --i;
        if (i == at - 1 || i < 1)
            return {};
        const BusLine& selected = lines[i - 1];
        const BusLine& everyone = lines[i];
        if (selected.id != idTag || selected.command != 110 || everyone.id != 0 ||
            everyone.command != 110)
            return {};
        return lines.mid(i - 1, at - i + 1);
    }

    // Indexes of the trace lines the waveform transfers start at ("out waveform, ...").
    static QList<int> WaveformLines(const QList<BusLine>& lines) {
        QList<int> at;
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].text.startsWith(QLatin1String("out waveform")))
                at << i;
        return at;
    }

    QString trace() const { return m_dir.filePath(QStringLiteral("bus-trace.txt")); }
    QString TempPath(const QString& name) const { return m_dir.filePath(name); }

    // Every frame line of the trace, in order.
    QList<BusLine> BusLines() const {
        QList<BusLine> lines;
        QFile f(trace());
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
            return lines;
        for (const QByteArray& raw : f.readAll().split('\n')) {
            const QString line = QString::fromUtf8(raw).simplified();
            const QStringList w = line.split(QLatin1Char(' '));
            if (w.size() < 3)
                continue;
            BusLine b;
            b.time = w[0];
            b.text = line.mid(w[0].size() + 1);
            if (w[1] == QLatin1String("in") && w.size() >= 8 && w[2] == QLatin1String("170")) {
                b.id = w[3].toInt();
                b.command = w[4].toInt();
                b.low = w[5].toInt();
                b.high = w[6].toInt();
            } else if (w[1] != QLatin1String("out")) {
                continue;
            }
            lines.append(b);
        }
        return lines;
    }

    static int Ms(const QString& time) {
        return QTime::fromString(time, QStringLiteral("HH:mm:ss.zzz")).msecsSinceStartOfDay();
    }

private:
    QTemporaryDir m_dir;
};
