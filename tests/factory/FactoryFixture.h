#pragma once

#include "ViewerFixture.h"

#include "ui/factory/FactoryCommands.h"

#include <QApplication>
#include <QComboBox>
#include <QRegularExpression>

inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

// The main window with the factory bench's entries (as the program builds it) on a simulated
// bus with a trace of every frame. The factory windows are modal, so a test's steps run inside
// their event loop: OnModal drives them.
class FactoryFixture : public ViewerFixture {
public:
    // A bus of the given sensors (JSON array entries), searched from ID tag 1 to lastID, with
    // `shown` selected; arguments as on the command line. Returns once the search is done.
    frmMain& OpenBus(const QString& sensors, int lastID, int shown,
                     const QStringList& arguments = {}) {
        QFile::remove(trace());
        StartBus(QStringLiteral(R"({"sensors": [%1]})").arg(sensors), trace());
        StoreRange(1, lastID, shown);
        frmMain& w = Open(arguments);
        new FactoryCommands(w); // as the program does, before the start-up timer fires
        w.show();
        EXPECT_TRUE(WaitUntil([&] { return SearchDone(); }, 15000));
        return w;
    }

    // The bus of OpenBus, with the shown sensor polled.
    frmMain& OpenPolled(const QString& sensors, int lastID, int shown,
                        const QStringList& arguments = {}) {
        frmMain& w = OpenBus(sensors, lastID, shown, arguments);
        EXPECT_TRUE(WaitUntil([&] {
            return SearchDone() && w.CurrentIDTag() == shown && w.tmrUpdateStatus->isActive();
        }));
        return w;
    }

    // Runs steps on the modal window of type T once it shows (from inside its event loop) and
    // closes it (reject) unless the steps did; `open` opens it and returns once it is closed.
    // False when it never showed. Steps that wait must not start inside one of the window's
    // jobs (its waits let this driver in): they would hold the job up until they gave up.
    template <class T>
    bool OnModal(const std::function<void()>& open, const std::function<void(T&)>& steps) {
        bool ran = false;
        QTimer driver;
        driver.setInterval(5);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            auto* d = qobject_cast<T*>(QApplication::activeModalWidget());
            if (!d || ran || window->App().Bus().Busy())
                return;
            ran = true;
            driver.stop();
            steps(*d);
            if (d->isVisible())
                d->reject();
        });
        driver.start();
        open();
        return ran;
    }

    // One value of the simulator's `show ID` status line ("range 15803 (123.46 in), temperature
    // count 143, ..."): what the sensor last reported.
    int SimStatus(int idTag, const QString& field) const {
        const QString shown = sim->Control(QStringLiteral("show %1").arg(idTag));
        const QRegularExpression re(QRegularExpression::escape(field) + QStringLiteral(" (\\d+)"));
        const QRegularExpressionMatch m = re.match(shown);
        EXPECT_TRUE(m.hasMatch()) << field.toStdString() << " in " << shown.toStdString();
        return m.captured(1).toInt();
    }

    int EepromWord(int idTag, int address) const {
        const auto e = sim->Eeprom(idTag);
        return e[static_cast<size_t>(address)] + 256 * e[static_cast<size_t>(address) + 1];
    }

    // The frames of the trace with a command, from line `from` on.
    QList<BusLine> Frames(int from = 0) const {
        QList<BusLine> out;
        const QList<BusLine> lines = BusLines();
        for (int i = from; i < lines.size(); ++i)
            if (lines[i].command >= 0)
                out << lines[i];
        return out;
    }
};
