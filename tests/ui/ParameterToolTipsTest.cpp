// Every parameter control of the main window tells in its tooltip what it does, its unit and its
// limits for the sensor shown, and follows the sensor, the units and the close-target check.
#include "EditFixture.h"

#include "core/ParameterHelp.h"

#include <QSet>
#include <QTabWidget>

namespace {
using ParameterToolTips = EditFixture;

// 150 kHz dual-ping with the close-target check (6 in without it, 4 in with it), and a 210 kHz
// unit before the long-ping gain settings (firmware 59).
const char* kTwoSensors = R"({"sensors": [
    {"id": 1, "code": 102, "firmware": 72, "target": "40 in", "eeprom": {"85": 1, "105": 0}},
    {"id": 2, "code": 100, "firmware": 59, "target": "30 in"}]})";

// The window's parameter controls: what the user types into, picks or ticks on the pages.
QList<QWidget*> ParameterControls(frmMain& w) {
    QList<QWidget*> out;
    auto* tabs = w.findChild<QTabWidget*>("tabParameters");
    for (QWidget* c : tabs->findChildren<QWidget*>()) {
        if (c->objectName().startsWith("qt_")) // a widget's own inner parts
            continue;
        if (qobject_cast<QLineEdit*>(c) || qobject_cast<QComboBox*>(c) ||
            qobject_cast<QCheckBox*>(c) || qobject_cast<QRadioButton*>(c))
            out << c;
    }
    return out;
}

frmMain& Show(ParameterToolTips& f, frmMain& w, int id) {
    if (w.CurrentIDTag() != id)
        w.cboSensorID->setCurrentIndex(w.cboSensorID->findText(QString::number(id)));
    EXPECT_TRUE(f.WaitUntil([&] { return f.SearchDone() && w.CurrentIDTag() == id; }, 15000));
    // a refilled list refreshes its tooltip once the refill is over
    QApplication::processEvents();
    return w;
}

TEST_F(ParameterToolTips, EveryParameterControlSaysWhatItDoesItsUnitAndItsLimits) {
    frmMain& w = OpenOn(R"({"sensors": [{"id": 1, "code": 102, "firmware": 72,
                             "target": "40 in", "eeprom": {"85": 1, "105": 0}}]})");
    QApplication::processEvents();
    const QList<QWidget*> controls = ParameterControls(w);
    QSet<QString> names;
    for (QWidget* c : controls) {
        const QString name = c->objectName();
        SCOPED_TRACE(name.toStdString());
        ASSERT_FALSE(name.isEmpty()) << "a parameter control without a name";
        names << name;
        const QString tip = c->toolTip();
        const auto help = ParameterHelp::For(name, w.Editor().Context(), w.chkECTC->isChecked());
        ASSERT_TRUE(help) << "no help for this control";
        EXPECT_TRUE(tip.contains(help->what)) << tip.toStdString();
        if (!help->unit.isEmpty())
            EXPECT_TRUE(tip.contains("Unit: " + help->unit)) << tip.toStdString();
        if (!help->field.isEmpty())
            EXPECT_TRUE(tip.contains("Kept in the sensor as " + help->field));
        ASSERT_TRUE(help->onThisSensor) << "this sensor has every setting";
        if (auto* list = qobject_cast<QComboBox*>(c)) {
            // the limits of a list are the entries it offers for this sensor
            ASSERT_GT(list->count(), 0);
            EXPECT_TRUE(tip.contains("Limits for this sensor: one of ")) << tip.toStdString();
            EXPECT_TRUE(tip.contains(list->itemText(0))) << tip.toStdString();
            EXPECT_TRUE(tip.contains(list->itemText(list->count() - 1))) << tip.toStdString();
        } else if (qobject_cast<QLineEdit*>(c)) {
            EXPECT_TRUE(tip.contains("Limits for this sensor: " + help->limits))
                << tip.toStdString();
        } else {
            EXPECT_TRUE(tip.contains("Limits for this sensor: ")) << tip.toStdString();
        }
    }
    // Both ways: no control goes without help, and no help names a control the window lacks.
    EXPECT_EQ(names,
              QSet<QString>(ParameterHelp::Controls().begin(), ParameterHelp::Controls().end()));

    struct Row {
        QWidget* control;
        const char* text;
    };
    const Row rows[] = {
        {w.txtRange1, "Unit: in.<br>Limits for this sensor: 6.00 to 180.00 in."},
        {w.txtVoltsOrMilliamps1, "Limits for this sensor: 0.00 to 10.25 V"},
        {w.txtSampleRate, "Limits for this sensor: 1.00 to 40.00 samples/s"},
        {w.txtGainSwitchUsecLp, "Limits for this sensor: 0 to 12000 \u00B5s"},
        {w.txtLpThresh2Time, "Limits for this sensor: 0.000 to 26.214 msec"},
        {w.cboLpThresh[0], "Limits for this sensor: one of 20 entries, "},
        {w.cboMidZone, "Limits for this sensor: one of Off, On, No Change"},
        {w.txtHysteresis,
         "Hysteresis is not active when \"No Change\" is selected for \"Mid Zone\""},
    };
    for (const Row& r : rows)
        EXPECT_TRUE(r.control->toolTip().contains(QString::fromUtf8(r.text)))
            << r.control->objectName().toStdString() << ": " << r.control->toolTip().toStdString();
}

TEST_F(ParameterToolTips, FollowTheShownSensorTheUnitsAndTheCloseTargetCheck) {
    StartBus(kTwoSensors);
    StoreRange(1, 2, 1);
    frmMain& w = Open();
    w.show();
    Show(*this, w, 1);
    EXPECT_TRUE(w.txtRange1->toolTip().contains("6.00 to 180.00 in."))
        << w.txtRange1->toolTip().toStdString();
    EXPECT_TRUE(w.txtGainSwitchUsecLp->toolTip().contains("0 to 12000 \u00B5s"));

    // The close-target check brings the closest distance in.
    w.chkECTC->setChecked(true);
    EXPECT_TRUE(w.txtRange1->toolTip().contains("4.00 to 180.00 in."))
        << w.txtRange1->toolTip().toStdString();
    w.chkECTC->setChecked(false);
    w.Editor().CancelEdit();
    ASSERT_FALSE(w.Editor().InEditMode());

    Show(*this, w, 2);
    EXPECT_TRUE(w.txtRange1->toolTip().contains("1.00 to 61.00 in."))
        << w.txtRange1->toolTip().toStdString();
    EXPECT_TRUE(w.txtGainSwitchUsecLp->toolTip().contains("Not on this sensor: "))
        << w.txtGainSwitchUsecLp->toolTip().toStdString();
    EXPECT_FALSE(w.txtGainSwitchUsecLp->toolTip().contains("Limits for this sensor"));

    w.mnuCm->trigger();
    EXPECT_TRUE(
        w.txtRange1->toolTip().contains("Unit: cm<br>Limits for this sensor: 2.54 to 154.94 cm"))
        << w.txtRange1->toolTip().toStdString();
    w.mnuFahrenheit->trigger();
    EXPECT_TRUE(w.txtManualTemperature->toolTip().contains("-40.0 to 158.0 \u00B0F"))
        << w.txtManualTemperature->toolTip().toStdString();
}
} // namespace
