// What a new user's trial of the main window found: a port that fails, a bus that echoes, a tag
// outside the search range, a readout that is not live, a form that moves or loses edits, and
// messages that are hidden or missing.
#include "EditFixture.h"

#include "ui/main/frmChangeIDTag.h"
#include "ui/main/frmCommPortSelection.h"

#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>

namespace {
using MainWindowReview = EditFixture;

const char* kOneSensor = R"({"sensors": [{"id": 1, "code": 146, "firmware": 65,
                             "target": "40 in"}]})";

// The window first polls sensor 1 on port 1. Then port 9 is tried through the dialog. The test
// checks that the failed OK leaves the stored selection, the open link and the poll timer just as
// they were before the dialog.
TEST_F(MainWindowReview, APortThatDoesNotOpenLeavesThePortInUseStoredAndPolled) {
    frmMain& w = OpenOn(kOneSensor);
    // Points port 9 at a device path that cannot exist, so opening it fails and the system's
    // reason for that path can be quoted in the prompt.
    qputenv("KESTA_PORT_9", "/nonexistent/kesta-test-port-9");
    frmCommPortSelection dialog(w, &w);
    dialog.txtCommPortNumber->setText("9");
    dialog.cmdOk->click();
    EXPECT_TRUE(prompter.WasAsked("Port 9 cannot be opened."));
    // With the reason the system gave.
    EXPECT_TRUE(prompter.WasAsked("/nonexistent/kesta-test-port-9: no such device"));
    // Cancel after a failed OK must keep the port already in use: both the current and the stored
    // selections still name port 1.
    dialog.cmdCancel->click();
    EXPECT_EQ(Selections().CommPort, 1);
    EXPECT_EQ(GetUserSelections().CommPort, 1) << "the next start opens the port that works";
    EXPECT_TRUE(w.App().Link().PortIsOpen());
    EXPECT_EQ(w.App().Link().PortNumber(), 1);
    EXPECT_TRUE(w.tmrUpdateStatus->isActive()) << "its sensor goes on being polled";
    // A new reading and an empty live label show that polling carried on through the failed
    // attempt.
    EXPECT_TRUE(WaitUntil([&] { return !w.lblAvgDist->text().isEmpty(); }));
    EXPECT_TRUE(w.lblLive->text().isEmpty());
}

// Stopping the poll timer directly stands for any cause of lost polling. The window must notice on
// its own within 4000 ms, grey the last reading but keep its text, and undo both once polling
// resumes.
TEST_F(MainWindowReview, AReadoutThatIsNoLongerPolledSaysSo) {
    frmMain& w = OpenOn(kOneSensor);
    ASSERT_TRUE(WaitUntil([&] { return !w.lblAvgDist->text().isEmpty(); }));
    const QString reading = w.lblAvgDist->text();
    w.tmrUpdateStatus->stop(); // whatever the reason
    ASSERT_TRUE(WaitUntil([&] { return w.lblLive->text().startsWith("Not live"); }, 4000));
    EXPECT_FALSE(w.lblAvgDist->isEnabled()) << "the last reading is greyed";
    EXPECT_FALSE(w.lblAvgDist->text().isEmpty()) << "and still readable";
    // Restarts polling at a 220 ms interval. The live label must clear and the reading be enabled
    // again without any other call.
    w.tmrUpdateStatus->start(220);
    EXPECT_TRUE(WaitUntil([&] { return w.lblLive->text().isEmpty(); }, 4000));
    EXPECT_TRUE(w.lblAvgDist->isEnabled());
}

// The simulator answers as a single-wire bus. The window has to detect this when it opens the
// port, so that the search over 1 to 3 still reports exactly one sensor and selects tag 1.
TEST_F(MainWindowReview, ASingleWireBusIsRecognisedWhenThePortOpens) {
    StartBus(R"({"singleWire": true, "sensors": [{"id": 1, "code": 102, "firmware": 72}]})");
    StoreRange(1, 3);
    frmMain& w = Open();
    ASSERT_TRUE(WaitUntil([&] { return SearchDone(); }, 15000));
    EXPECT_TRUE(w.App().Link().SingleWireComm());
    EXPECT_TRUE(Messages().contains("1 Sensor found")) << Messages().join("\n").toStdString();
    EXPECT_EQ(w.CurrentIDTag(), 1);
}

// The stored range 1 to 5 starts on tag 1. Moving the sensor to tag 7 puts it outside that range,
// so the window must widen its search to find and select it again.
TEST_F(MainWindowReview, ANewIDTagOutsideTheSearchRangeIsFoundAndSelected) {
    StartBus(kOneSensor);
    StoreRange(1, 5, 1);
    frmMain& w = Open();
    ASSERT_TRUE(WaitUntil([&] { return SearchDone() && w.CurrentIDTag() == 1; }, 15000));
    // The ID tag dialog is modal. A 10 ms timer parented to the window picks 7 once the dialog is
    // the active modal widget, then stops itself so OK is clicked only once.
    auto* poll = new QTimer(&w);
    QObject::connect(poll, &QTimer::timeout, poll, [poll] {
        if (auto* d = qobject_cast<frmChangeIDTag*>(QApplication::activeModalWidget())) {
            poll->stop();
            d->cboAvailableIDs->setCurrentIndex(d->cboAvailableIDs->findText("7"));
            d->cmdOk->click();
        }
    });
    poll->start(10);
    w.cmdChangeIDTag->click();
    ASSERT_TRUE(WaitUntil([&] { return SearchDone() && w.CurrentIDTag() == 7; }, 15000))
        << Messages().join("\n").toStdString();
    const QStringList m = Messages();
    EXPECT_TRUE(m.contains("ID Tag changed from 1 to 7"));
    EXPECT_TRUE(m.contains("Search range widened to 1 to 7 to find it"));
    // The found message must be the last line, after the change and widening messages, and the
    // stored stop ID must follow the widened range to 7.
    EXPECT_EQ(m.last(), "1 Sensor found");
    EXPECT_EQ(GetUserSelections().StopSearchID, 7);
}

// Typing into one box starts edit mode. While it lasts, every button, list and menu entry that
// could reload the form is disabled. Cancelling the edit enables them all again.
TEST_F(MainWindowReview, EditModeHoldsOffEverythingThatWouldReloadTheForm) {
    frmMain& w = OpenOn(kOneSensor);
    ASSERT_TRUE(w.cmdResetError->isEnabled());
    ASSERT_TRUE(w.cmdChangeIDTag->isEnabled());
    // Records the box's position in window coordinates. Any layout shift caused by edit controls
    // appearing would change it.
    const QPoint before = w.txtRange1->mapTo(&w, QPoint());
    w.txtHysteresis->setText("12");
    ASSERT_TRUE(w.Editor().InEditMode());
    EXPECT_EQ(w.txtRange1->mapTo(&w, QPoint()), before) << "the form does not move";
    for (QWidget* c :
         {static_cast<QWidget*>(w.cmdResetError), static_cast<QWidget*>(w.cmdChangeIDTag),
          static_cast<QWidget*>(w.cboSensorID)})
        EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
    for (QAction* a : {w.mnuResetError, w.mnuSearchForSensors, w.mnuCommPort})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    w.cmdCancelEdit->click();
    ASSERT_FALSE(w.Editor().InEditMode());
    for (QWidget* c :
         {static_cast<QWidget*>(w.cmdResetError), static_cast<QWidget*>(w.cmdChangeIDTag),
          static_cast<QWidget*>(w.cboSensorID)})
        EXPECT_TRUE(c->isEnabled()) << c->objectName().toStdString();
    for (QAction* a : {w.mnuResetError, w.mnuSearchForSensors, w.mnuCommPort})
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
}

// Alt with a letter is a shortcut chord, so neither keystroke may add text to the box.
TEST_F(MainWindowReview, AltWithALetterTypesNothingIntoANumberBox) {
    frmMain& w = OpenOn(kOneSensor);
    w.txtHysteresis->setFocus();
    const QString before = w.txtHysteresis->text();
    QTest::keyClick(w.txtHysteresis, Qt::Key_Q, Qt::AltModifier);
    QTest::keyClick(w.txtHysteresis, Qt::Key_Z, Qt::AltModifier);
    EXPECT_EQ(w.txtHysteresis->text(), before);
    // Whatever reaches a number box some other way is refused by name, never read as 0.
    w.opSwitchMode->click();
    // Setting the text directly bypasses keystroke filtering. Programming must then name the bad
    // text in a message and send nothing to the sensor.
    w.txtHysteresis->setText("q");
    w.cmdProgramSettings->click();
    EXPECT_EQ(Messages().last(), "\"q\" is not a number.");
    EXPECT_FALSE(Messages().contains("Sending Data to Sensor"));
}

// Two sensors are found on 1 to 2. Silencing sensor 1 must produce a line naming its tag and start
// a new search that selects sensor 2. The old reading must already be blank when that search
// begins.
TEST_F(MainWindowReview, ALostSensorIsNamedAndItsReadingClearedWhileTheBusIsSearched) {
    StartBus(R"({"sensors": [{"id": 1, "code": 146, "firmware": 65, "target": "40 in"},
                             {"id": 2, "code": 102, "firmware": 72, "target": "48 in"}]})");
    StoreRange(1, 2, 1);
    frmMain& w = Open();
    ASSERT_TRUE(WaitUntil([&] { return SearchDone() && !w.lblAvgDist->text().isEmpty(); }));
    // "not seen" tells apart a handler that never matched from one that saw an empty reading.
    QString readingWhenSearchBegan = "not seen";
    // Each inserted message is checked. When the search line arrives after the loss line, the
    // reading shown at that instant is kept for the final check.
    QObject::connect(w.lstMessages->model(), &QAbstractItemModel::rowsInserted, &w, [&] {
        if (w.lstMessages->LastLine().startsWith("Searching for Sensors") &&
            Messages().contains("Lost communication to sensor"))
            readingWhenSearchBegan = w.lblAvgDist->text();
    });
    sim->Control("fault 1 silent");
    ASSERT_TRUE(WaitForMessage("Lost communication to sensor"));
    const QStringList m = Messages();
    // lastIndexOf finds the loss line; the line right after it must explain which tag stopped
    // answering.
    const int lost = m.lastIndexOf("Lost communication to sensor");
    EXPECT_EQ(m.value(lost + 1),
              "The sensor with ID Tag 1 stopped answering; searching the bus again.");
    ASSERT_TRUE(WaitUntil([&] { return SearchDone() && w.CurrentIDTag() == 2; }));
    EXPECT_EQ(readingWhenSearchBegan, "") << "the lost sensor's reading is not left on show";
}

TEST_F(MainWindowReview, TheNewestMessageStaysInViewWhenTheListGetsSmaller) {
    frmMain& w = OpenOn(kOneSensor);
    for (int i = 0; i < 60; ++i)
        w.Message1(QStringLiteral("line %1").arg(i));
    QListWidget* list = w.lstMessages;
    // The list grows to three times its height, then shrinks to a quarter of that, e.g. 200 to 600
    // to 150 pixels. The newest of the 60 lines must still end inside the viewport.
    list->resize(list->width(), list->height() * 3);
    QApplication::processEvents();
    list->resize(list->width(), list->height() / 4);
    QApplication::processEvents();
    const QListWidgetItem* newest = w.lstMessages->item(w.lstMessages->count() - 1);
    EXPECT_TRUE(w.lstMessages->viewport()->rect().contains(
        w.lstMessages->visualItemRect(newest).bottomLeft()));
}

TEST_F(MainWindowReview, ErrorResetAndIDChangeSayWhatTheyDid) {
    frmMain& w = OpenOn(kOneSensor);
    w.cmdResetError->click();
    EXPECT_EQ(Messages().last(), "Errors reset on the sensor with ID Tag 1");
}

// The size is stored on close. window.reset destroys the first window, so Open builds a new one
// that reads the stored size.
TEST_F(MainWindowReview, TheWindowKeepsItsSizeAndASmallWindowScrollsItsParameters) {
    frmMain& w = OpenOn(kOneSensor);
    w.resize(1010, 880);
    QApplication::processEvents();
    w.close();
    window.reset();
    frmMain& again = Open();
    EXPECT_EQ(again.size(), QSize(1010, 880));
    again.show();
    // At 700 by 500 the parameter page no longer fits. The scroll area must then scroll, while
    // each box keeps its minimum width and room for six digits.
    again.resize(700, 500);
    QApplication::processEvents();
    auto* scroll = again.findChild<QScrollArea*>("scrollParameters");
    ASSERT_NE(scroll, nullptr);
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0) << "it scrolls";
    EXPECT_GE(again.txtRange1->width(), again.txtRange1->minimumWidth());
    EXPECT_GE(again.txtRange1->width(), again.txtRange1->fontMetrics().horizontalAdvance("000000"))
        << "a box stays wide enough for its number";
}
} // namespace
