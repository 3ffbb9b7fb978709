// Takes the user manual's pictures from the real windows on the simulated demo bus:
//   QT_QPA_PLATFORM=offscreen manual-shots OUTPUT_FOLDER
// Every window is driven as a user would drive it (menus, buttons, the modal windows' own
// buttons), so the pictures show what the program shows. scripts/manual-shots runs it.
#include "base/FixedFolders.h"
#include "base/Prompter.h"
#include "core/AppState.h"
#include "core/BusGuard.h"
#include "core/CeTestFiles.h"
#include "core/CeTestRun.h"
#include "core/UserSelections.h"
#include "link/NetworkPorts.h"
#include "ui/cetest/CeTestCommands.h"
#include "ui/cetest/frmCeTest.h"
#include "ui/factory/FactoryCommands.h"
#include "ui/factory/frmFactory.h"
#include "ui/main/CalibrationDialog.h"
#include "ui/main/ParameterEditor.h"
#include "ui/main/TrendDock.h"
#include "ui/main/frmCalVorI.h"
#include "ui/main/frmCommPortSelection.h"
#include "ui/main/frmMain.h"
#include "ui/main/frmSearchOptions.h"
#include "ui/waveform/frmAcousticSignal.h"
#include "ui/waveform/frmScopeWarning.h"

#include "SimBus.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>

namespace {
QString g_out;
int g_failures = 0;

// Questions from below the windows are answered with their first button and noted.
class QuietPrompter : public Prompter {
public:
    Answer Ask(const QString& title, const QString&, Buttons buttons, Icon) override {
        std::fprintf(stderr, "asked: %s\n", qPrintable(title));
        return buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel ? Answer::Yes
                                                                            : Answer::Ok;
    }
    QString OpenFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString SaveFileName(const QString&, const QString&, const QString&) override { return {}; }
};

bool WaitUntil(const std::function<bool()>& done, int ms = 20000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    return true;
}

void Settle(int ms = 300) {
    WaitUntil([] { return false; }, ms);
}

bool BusIdle(frmMain& w) {
    return !w.App().Bus().Busy() && w.App().Bus().Waiting().isEmpty();
}

// A picture as small as it stays legible: the windows use few colours.
void Save(QWidget* widget, const QString& name) {
    const QImage image = widget->grab().toImage().convertToFormat(
        QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
    const QString path = g_out + QLatin1Char('/') + name;
    if (image.save(path, "PNG", 9)) {
        std::printf("%s\n", qPrintable(path));
    } else {
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        ++g_failures;
    }
}

void Fail(const char* what) {
    std::fprintf(stderr, "no picture: %s\n", what);
    ++g_failures;
}

// Opens a modal window through `trigger`, answers the modal windows before it with `answer`,
// and once `ready` holds for the window of type W runs `shoot` and `close`.
template <class W>
void ThroughModal(frmMain& w, const std::function<void()>& trigger,
                  const std::function<bool(QWidget*)>& answer, const std::function<bool(W&)>& ready,
                  const std::function<void(W&)>& shoot, const std::function<void(W&)>& close,
                  const char* what) {
    bool shot = false;
    QTimer driver;
    driver.setInterval(20);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || shot)
            return;
        if (auto* target = qobject_cast<W*>(modal)) {
            if (!ready(*target) || !BusIdle(w))
                return;
            shot = true;
            driver.stop();
            Settle();
            shoot(*target);
            close(*target);
            return;
        }
        answer(modal);
    });
    driver.start();
    trigger();
    WaitUntil([&] { return shot && !QApplication::activeModalWidget() && BusIdle(w); });
    if (!shot)
        Fail(what);
}

// The bus monitor and the trend dock open beside the messages, after a minute of readings
// would be too slow: a few seconds of a target moving show the line.
void DockShots(frmMain& w, kestasim::SimBus& sim) {
    w.findChild<QAction*>(QStringLiteral("mnuBusMonitor"))->trigger();
    w.findChild<QAction*>(QStringLiteral("mnuTrend"))->trigger();
    w.resize(1280, 960);
    for (int inches = 40; inches <= 56; inches += 4) {
        sim.Control(QStringLiteral("target 1 %1in").arg(inches));
        Settle(700);
    }
    Settle(600);
    Save(&w, QStringLiteral("bus-monitor.png"));
    w.trendDock->raise(); // its tab beside the monitor's
    Settle(700);
    Save(&w, QStringLiteral("trend.png"));
    w.findChild<QAction*>(QStringLiteral("mnuBusMonitor"))->trigger();
    w.findChild<QAction*>(QStringLiteral("mnuTrend"))->trigger();
    sim.Control(QStringLiteral("target 1 48in"));
}

void MainWindowShots(frmMain& w) {
    auto* tabs = w.findChild<QTabWidget*>(QStringLiteral("tabParameters"));
    tabs->setCurrentIndex(0);
    Settle(1200); // a few status readings
    Save(&w, QStringLiteral("main-window.png"));

    tabs->setCurrentIndex(2);
    Settle();
    Save(tabs, QStringLiteral("sensitivity-page.png"));
    tabs->setCurrentIndex(0);

    // A distance beyond the sensor's reach, refused as the user leaves the box.
    w.txtRange1->setFocus();
    w.txtRange1->setText(QStringLiteral("900"));
    w.Editor().ValidateAll();
    WaitUntil([&] { return w.txtRange1->styleSheet().contains(QLatin1String("red")); }, 3000);
    Save(&w, QStringLiteral("edit-mode.png"));
    w.RunBusJob(&w, QStringLiteral("cancel"), [&w] { w.Editor().CancelEdit(); });
    WaitUntil([&] { return !w.Editor().InEditMode() && BusIdle(w); });

    {
        // A bus behind a device server, kept under port 9 beside the simulated one.
        QString why;
        NetworkPorts::Store(
            9, *NetworkAddress::Parse(QStringLiteral("rfc2217://192.168.10.20:2217?allowance=20")),
            &why);
        frmCommPortSelection ports(w, &w);
        ports.show();
        Settle();
        Save(&ports, QStringLiteral("comm-port.png"));
    }
    {
        frmSearchOptions options(&w);
        options.show();
        Settle();
        Save(&options, QStringLiteral("search-options.png"));
    }

    ThroughModal<frmAcousticSignal>(
        w, [&w] { w.mnutopShowAcousticData->trigger(); },
        [](QWidget* modal) {
            if (auto* warning = qobject_cast<frmScopeWarning*>(modal))
                warning->EnterDisplay->click();
            return true;
        },
        [](frmAcousticSignal& v) {
            return !v.Capturing() && !v.PlotsPending() && v.Traces()[0].SampleCount() > 0;
        },
        [](frmAcousticSignal& v) {
            v.resize(1000, 640);
            Settle(600);
            Save(&v, QStringLiteral("waveform-viewer.png"));
        },
        [](frmAcousticSignal& v) { v.reject(); }, "waveform viewer");

    ThroughModal<frmCalVorI>(
        w, [&w] { w.mnuCalVorI->trigger(); },
        [](QWidget* modal) {
            if (auto* warning = qobject_cast<frmCalWarning*>(modal))
                warning->cmdProceedWithCal->click();
            return true;
        },
        [](frmCalVorI& d) { return d.cmdIncreaseVorI->isEnabled(); },
        [](frmCalVorI& d) { Save(&d, QStringLiteral("calibrate-voltage.png")); },
        [](frmCalVorI& d) { d.cmdExitCalV->click(); }, "calibration");
}

void FactoryShots(frmMain& w, kestasim::SimBus& sim) {
    w.HoldStatusPoll(true);
    WaitUntil([&] { return BusIdle(w); });
    {
        frmFactory factory(w);
        factory.show();
        if (WaitUntil([&] { return !factory.Text1[0]->text().isEmpty() && BusIdle(w); })) {
            Settle();
            Save(&factory, QStringLiteral("factory-window.png"));
        } else {
            Fail("factory window");
        }
        factory.close();
        WaitUntil([&] { return factory.isHidden() && BusIdle(w); });
    }
    {
        frmCeTest ce(w);
        ce.show();
        // Two samples into a run, paused: rows with readings, the targets where the test wants
        // them.
        for (int id = 1; id <= 3; ++id)
            sim.Control(QStringLiteral("target %1 14.76in").arg(id));
        if (WaitUntil([&] { return ce.Ready() && BusIdle(w); }, 60000)) {
            ce.btnStartTest->click();
            WaitUntil([&] { return ce.Run().SampleCount() >= 2; });
            ce.btnPause->click();
            WaitUntil([&] { return ce.Run().Paused() && !ce.Run().SampleRunning() && BusIdle(w); });
            Settle();
            Save(&ce, QStringLiteral("ce-test.png"));
            ce.btnStopTest->click();
            WaitUntil([&] { return BusIdle(w); });
        } else {
            Fail("CE test window");
        }
        ce.close();
        WaitUntil([&] { return ce.Closed() && BusIdle(w); }, 15000);
    }
    w.HoldStatusPoll(false);
}

// The main window on port 1 of the simulated bus, its search done and sensor 1 shown.
std::unique_ptr<frmMain> OpenMain(const QStringList& arguments) {
    auto w = std::make_unique<frmMain>(arguments);
    w->resize(1000, 760);
    w->show();
    if (!WaitUntil([&] {
            return w->Ready() && !w->SearchPending() && w->CurrentIDTag() == 1 &&
                   w->tmrUpdateStatus->isActive() && BusIdle(*w);
        })) {
        std::fprintf(stderr, "the search did not find the demo bus\n");
        return nullptr;
    }
    return w;
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: QT_QPA_PLATFORM=offscreen manual-shots OUTPUT_FOLDER\n");
        return 2;
    }
    // Settings and data folders of its own: the user's stay untouched. The data folder's path
    // shows in the CE test window, so it is the same on every run.
    QTemporaryDir home;
    const QString data = QDir::temp().filePath(QStringLiteral("kesta-manual-shots"));
    QDir(data).removeRecursively();
    QDir().mkpath(data);
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("KESTA_DATA_ROOT", data.toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Kesta"));
    QApplication::setApplicationName(QStringLiteral("Kesta"));
    g_out = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir().mkpath(g_out);

    kestasim::SimOptions o;
    o.scenario = QStringLiteral("demo");
    o.fast = true;
    o.instrumentLink = data + QStringLiteral("/instrument");
    kestasim::SimBus sim(o);
    QString error;
    if (!sim.Start(&error)) {
        std::fprintf(stderr, "kesta-sim: %s\n", qPrintable(error));
        return 1;
    }
    qputenv("KESTA_PORT_1", sim.DevicePath().toLocal8Bit());
    qputenv("KESTA_PORT_2", o.instrumentLink.toLocal8Bit());
    UserSelections s;
    s.StopSearchID = 3;
    SaveUserSelections(s);
    QString problem;
    FixedFolders::Ensure(FixedFolders::CeTest());
    if (!WriteDataqPortFile(2, &problem))
        std::fprintf(stderr, "%s\n", qPrintable(problem));

    QuietPrompter prompter;
    Prompter::Install(&prompter);
    if (auto w = OpenMain({})) {
        MainWindowShots(*w);
        DockShots(*w, sim);
    } else
        ++g_failures;
    // Factory mode: the factory keyword (its default setting) on the command line.
    if (auto w = OpenMain({QStringLiteral("/5206839174")}))
        FactoryShots(*w, sim);
    else
        ++g_failures;
    Prompter::Install(nullptr);
    sim.Stop();
    QDir(data).removeRecursively();
    return g_failures == 0 ? 0 : 1;
}
