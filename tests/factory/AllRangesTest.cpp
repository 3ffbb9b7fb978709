#include "DialogLayoutCheck.h"
#include "FactoryFixture.h"

#include "ui/factory/frmAllRanges.h"

#include <QListWidget>
#include <QPushButton>

namespace {

constexpr int kPing = 1;
constexpr int kStatus = 3;
constexpr int kReadEeprom = 104;
constexpr int kPlusMarker = 239;

// A 95 kHz sensor at the distance where the simulator reports a raw range of 15803 at 20 °C.
const QString kSensor7 =
    QStringLiteral(R"({"id": 7, "code": 101, "firmware": 72, "target": "123.48 in"})");

class AllRanges : public FactoryFixture {
public:
    // Opens the window as the factory bench does (once the bus is free) and runs steps in it.
    bool Run(const std::function<void(frmAllRanges&)>& steps) {
        return OnModal<frmAllRanges>(
            [&] {
                bool closed = false;
                window->WhenBusFree(window.get(), QStringLiteral("all ranges window"), [&] {
                    frmAllRanges ranges(*window, window.get());
                    ranges.exec();
                    closed = true;
                });
                EXPECT_TRUE(WaitUntil([&] { return closed; }, 30000));
            },
            steps);
    }

    static QStringList Lines(const frmAllRanges& d) {
        QStringList out;
        for (int i = 0; i < d.lstAllRanges->count(); ++i)
            out << d.lstAllRanges->item(i)->text();
        return out;
    }
    // Every line holds a reading or a lost sensor (the first pass is over).
    static bool Filled(const frmAllRanges& d, int count) {
        const QStringList lines = Lines(d);
        return lines.size() == count && std::all_of(lines.begin(), lines.end(), [](auto& l) {
                   return l.endsWith(QLatin1String(" Deg. C")) || l.endsWith(QLatin1String(")")) ||
                          l.endsWith(QLatin1String("Lost Communications"));
               });
    }

    // The line of a sensor as its simulator last reported range and temperature: the range in
    // inches, the count converted to degrees Celsius as the sensors' documentation gives it.
    QString Expected(int idTag, bool lowVoltage) const {
        const int range = SimStatus(idTag, QStringLiteral("range"));
        const int count = SimStatus(idTag, QStringLiteral("temperature count"));
        const double celsius = lowVoltage ? count * 0.58651 - 50.0 : -50.0 + 135.0 * count / 276.21;
        return QStringLiteral("IDTag %1%2........%3\"........%4 Deg. C")
            .arg(idTag < 10 ? QStringLiteral(" ") : QString())
            .arg(idTag)
            .arg(range / 128.0, 0, 'f', 2)
            .arg(celsius, 0, 'f', 1);
    }

    // EEPROM reads from the window's first ping on, but for the Plus marker that telling a
    // sensor's model takes the first time: selecting a sensor in the main window reads every
    // parameter.
    int ParameterReads() const {
        int reads = 0;
        bool counting = false;
        for (const BusLine& f : Frames()) {
            counting = counting || f.command == kPing;
            reads += counting && f.command == kReadEeprom && f.low != kPlusMarker ? 1 : 0;
        }
        return reads;
    }

    void ShowFahrenheit() {
        UserSelections s = GetUserSelections();
        s.TemperatureUnits = 1;
        SaveUserSelections(s);
    }
};

TEST_F(AllRanges, EachSensorIsListedWithItsRangeInInchesAndItsCelsiusTemperature) {
    QFile::remove(trace());
    StartBus(QStringLiteral(R"({"sensors": [{"id": 3, "kind": "bootloader"}, %1,
                 {"id": 12, "code": 104, "firmware": 72, "target": "40 in"}]})")
                 .arg(kSensor7),
             trace());
    StoreRange(1, 12, 7);
    ShowFahrenheit(); // the list shows Celsius whatever the main window shows
    frmMain& w = Open();
    new FactoryCommands(w);
    w.show();
    ASSERT_TRUE(WaitUntil([&] { return SearchDone() && w.tmrUpdateStatus->isActive(); }));
    // The search does not take the low-voltage models; their conversion is the window's all
    // the same, so the unit is put in the table by hand.
    ASSERT_EQ(w.App().Found(), (QList<int>{3, 7}));
    w.App().AddSensor(12);
    ASSERT_EQ(w.CurrentIDTag(), 7);

    QStringList lines;
    bool pollHeld = false;
    ASSERT_TRUE(Run([&](frmAllRanges& d) {
        ASSERT_TRUE(WaitUntil([&] { return Filled(d, 3); }));
        pollHeld = !w.tmrUpdateStatus->isActive();
        lines = Lines(d);
        DialogLayout::CheckDialog(d, {{"lstAllRanges", nullptr}, {"cmdClose", "&Close"}});
    }));
    ASSERT_EQ(SimStatus(7, QStringLiteral("range")), 15803) << "the simulated distance drifted";
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("IDTag  3........Bootloader-Only Unit (no firmware)"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("IDTag  7........123.46\"........")))
        << lines[1].toStdString();
    EXPECT_EQ(lines[1], Expected(7, false));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("IDTag 12........"))) << lines[2].toStdString();
    EXPECT_EQ(lines[2], Expected(12, true));

    for (const BusLine& f : Frames())
        EXPECT_FALSE(f.id == 3 && f.command == kPing) << "a unit without firmware is not pinged";
    // Nothing selected each sensor in the main window: no parameters were read, and it still
    // shows the sensor it showed.
    EXPECT_EQ(ParameterReads(), 0);
    EXPECT_EQ(w.CurrentIDTag(), 7);
    EXPECT_EQ(w.cboSensorID->currentText(), QStringLiteral("7"));
    EXPECT_TRUE(pollHeld);
    EXPECT_TRUE(WaitUntil([&] { return w.tmrUpdateStatus->isActive(); })) << "the poll resumes";
}

TEST_F(AllRanges, ASensorThatStopsAnsweringIsListedAsLostAndThePassGoesOn) {
    const struct {
        const char* fault;
        const char* cure;
    } cases[] = {{"fault 2 silent", "clear 2"}, {"unplug 2", "plug 2"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        OpenPolled(QStringLiteral(R"({"id": 1, "code": 102, "firmware": 72, "target": "40 in"},
                                     {"id": 2, "code": 102, "firmware": 72, "target": "50 in"},
                                     {"id": 3, "code": 102, "firmware": 72, "target": "60 in"})"),
                   3, 1);
        QStringList whileLost;
        QStringList afterCure;
        ASSERT_TRUE(Run([&](frmAllRanges& d) {
            ASSERT_TRUE(WaitUntil([&] { return Filled(d, 3); }));
            sim->Control(QLatin1String(c.fault));
            ASSERT_TRUE(WaitUntil([&] {
                return d.lstAllRanges->item(1)->text() ==
                       QStringLiteral("IDTag  2........Lost Communications");
            }));
            // The pass went on to the next sensor, and the one after it to the first.
            sim->ResetCounters();
            ASSERT_TRUE(WaitUntil([&] { return sim->FramesReceived(kPing) >= 3; }));
            whileLost = Lines(d);
            sim->Control(QLatin1String(c.cure));
            ASSERT_TRUE(WaitUntil([&] {
                return d.lstAllRanges->item(1)->text().endsWith(QLatin1String(" Deg. C"));
            }));
            afterCure = Lines(d);
        }));
        ASSERT_EQ(whileLost.size(), 3);
        EXPECT_EQ(whileLost[0], Expected(1, false));
        EXPECT_EQ(whileLost[2], Expected(3, false));
        ASSERT_EQ(afterCure.size(), 3);
        EXPECT_EQ(afterCure[1], Expected(2, false));
        window->close();
        window.reset();
        sim.reset();
    }
}

TEST_F(AllRanges, ClosingDuringAPassClosesAfterTheSensorBeingReadAndLeavesTheSelection) {
    frmMain& w =
        OpenPolled(QStringLiteral(R"({"id": 1, "code": 102, "firmware": 72, "target": "40 in"},
                                     {"id": 2, "code": 102, "firmware": 72, "target": "50 in"},
                                     {"id": 3, "code": 102, "firmware": 72, "target": "60 in"})"),
                   3, 2);
    bool openAfterClick = false;
    bool passRunningAtClick = false;
    QStringList atClose;
    ASSERT_TRUE(Run([&](frmAllRanges& d) {
        // Inside the first sensor's 75 ms wait.
        WhenBusSees(kPing, [&] {
            passRunningAtClick = d.JobRunning();
            d.cmdClose->click();
            openAfterClick = d.isVisible();
        });
        ASSERT_TRUE(WaitUntil([&] { return !d.isVisible(); }));
        atClose = Lines(d);
    }));
    EXPECT_TRUE(Fired());
    EXPECT_TRUE(passRunningAtClick);
    EXPECT_TRUE(openAfterClick) << "the close waits for the sensor being read";
    ASSERT_EQ(atClose.size(), 3);
    EXPECT_TRUE(atClose[0].endsWith(QLatin1String(" Deg. C"))) << atClose[0].toStdString();
    EXPECT_EQ(atClose[1], QStringLiteral("IDTag  2........"));
    EXPECT_EQ(atClose[2], QStringLiteral("IDTag  3........"));
    EXPECT_EQ(sim->FramesReceived(kPing), 1) << "the pass stopped after the first sensor";

    EXPECT_EQ(w.CurrentIDTag(), 2);
    EXPECT_EQ(w.cboSensorID->currentText(), QStringLiteral("2"));
    ASSERT_TRUE(WaitUntil([&] { return w.tmrUpdateStatus->isActive(); })) << "the poll resumes";
    const int polled = sim->FramesReceived(kStatus);
    EXPECT_TRUE(WaitUntil([&] { return sim->FramesReceived(kStatus) > polled + 2; }));
    EXPECT_EQ(ParameterReads(), 0) << "the shown sensor was never reselected";
}

TEST_F(AllRanges, ATimerFiringInsideAPassStartsNoSecondPass) {
    OpenPolled(QStringLiteral(R"({"id": 1, "code": 102, "firmware": 72, "target": "40 in"},
                                 {"id": 2, "code": 102, "firmware": 72, "target": "50 in"})"),
               2, 1);
    bool insidePass = false;
    ASSERT_TRUE(Run([&](frmAllRanges& d) {
        WhenBusSees(kPing, [&] {
            insidePass = d.JobRunning();
            d.tmrUpdateRanges->start(0);
            d.tmrAllRangesStart->start(0);
        });
        ASSERT_TRUE(WaitUntil([&] { return sim->FramesReceived(kPing) >= 6; }));
    }));
    EXPECT_TRUE(insidePass);

    // From the first ping on, only the window talks: ping and status of one sensor, then of the
    // next; a second pass inside the first would ping a sensor twice in a row.
    QList<BusLine> frames;
    bool started = false;
    for (const BusLine& f : Frames()) {
        started = started || f.command == kPing;
        if (started && (f.command == kPing || f.command == kStatus))
            frames << f;
    }
    ASSERT_GE(frames.size(), 12);
    for (int i = 0; i + 3 < frames.size(); i += 4) {
        SCOPED_TRACE(i);
        const int order[4][2] = {{kPing, 1}, {kStatus, 1}, {kPing, 2}, {kStatus, 2}};
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(frames[i + k].command, order[k][0]) << frames[i + k].text.toStdString();
            EXPECT_EQ(frames[i + k].id, order[k][1]) << frames[i + k].text.toStdString();
        }
        // The next pass waits its 70 ms: none was queued behind this one.
        if (i + 4 < frames.size()) {
            EXPECT_GE(Ms(frames[i + 4].time) - Ms(frames[i + 3].time), 60);
        }
    }
}

TEST_F(AllRanges, AnEmptyBusIsListedAsNoSensors) {
    OpenBus(QString(), 2, 1);
    ASSERT_TRUE(window->App().Found().isEmpty());
    QStringList lines;
    ASSERT_TRUE(Run([&](frmAllRanges& d) {
        ASSERT_TRUE(WaitUntil([&] { return d.lstAllRanges->count() > 0; }));
        lines = Lines(d);
    }));
    EXPECT_EQ(lines, QStringList{QStringLiteral("No Sensors")});
}

} // namespace
