#pragma once

#include "MainWindowFixture.h"
#include "ui/main/ParameterEditor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

// A shown, active main window on a simulated sensor, with helpers that act as a user would:
// type into a box and leave it with Tab.
class EditFixture : public MainWindowFixture {
public:
    frmMain& OpenOn(const QString& scenario) {
        StartBus(scenario);
        StoreRange(1, 1);
        frmMain& w = Open();
        w.show();
        w.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
        EXPECT_TRUE(WaitUntil(
            [&] { return SearchDone() && w.ShownSensor() && w.tmrUpdateStatus->isActive(); }));
        return w;
    }

    // Replaces the box's text by typing, as a user does after selecting it all.
    static void Type(QLineEdit* box, const QString& text) {
        box->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, text);
    }

    // Leaves the box the way users do, with Tab; returns once the focus has settled.
    static void Leave(QLineEdit* box) {
        QTest::keyClick(box, Qt::Key_Tab);
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }

    static void TypeAndLeave(QLineEdit* box, const QString& text) {
        Type(box, text);
        Leave(box);
    }

    // Every parameter control's state by its name, to compare a window before and after.
    static QMap<QString, QString> Snapshot(frmMain& w) {
        QMap<QString, QString> out;
        for (QLineEdit* e : w.findChildren<QLineEdit*>())
            if (!e->objectName().isEmpty() && e->objectName().startsWith("txt"))
                out[e->objectName()] = e->text();
        for (QComboBox* c : w.findChildren<QComboBox*>())
            if (c != w.cboSensorID)
                out[c->objectName()] = c->currentText();
        for (QAbstractButton* b : w.findChildren<QAbstractButton*>())
            if (b->isCheckable() &&
                (b->objectName().startsWith("op") ||
                 (b->objectName().startsWith("chk") && b->parent() != w.fraErrors)))
                out[b->objectName()] = b->isChecked() ? "on" : "off";
        return out;
    }

    int Word(int address) const {
        const auto e = sim->Eeprom(1);
        return e[address] + 256 * e[address + 1];
    }
};
