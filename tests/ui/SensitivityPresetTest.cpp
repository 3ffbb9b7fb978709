// Simulated sensors leave the factory with their "Normal" preset, so the main window names their
// sensitivity; a sensor whose thresholds were changed by hand is named "Custom".

#include "MainWindowFixture.h"

#include <QComboBox>

namespace {
using SensitivityPreset = MainWindowFixture;

frmMain& ShowSensor(MainWindowFixture& f, frmMain& w, int id) {
    if (w.CurrentIDTag() != id)
        w.cboSensorID->setCurrentIndex(w.cboSensorID->findText(QString::number(id)));
    EXPECT_TRUE(f.WaitUntil(
        [&] { return f.SearchDone() && w.ShownSensor() && w.CurrentIDTag() == id; }, 15000));
    return w;
}

// demo: 1 = code 102 firmware 72 with Plus, 2 = code 146 firmware 65 (Plus by its firmware).
// Sensor 3 (firmware 52) is of a generation the preset table does not cover.
TEST_F(SensitivityPreset, DemoSensorsShowNormal) {
    StartBus(QStringLiteral("demo"));
    StoreRange(1, 2, 1);
    frmMain& w = Open();
    for (int id : {1, 2}) {
        SCOPED_TRACE(testing::Message() << "ID tag " << id);
        ShowSensor(*this, w, id);
        EXPECT_EQ(w.cboSensitivity->currentText(), "Normal");
        EXPECT_EQ(w.cboSensitivity->findText("Custom"), -1);
        EXPECT_EQ(w.cboSensitivity->findText("Invalid"), -1);
    }
}

// mixed: sensor 4 (code 102 firmware 72) has long-ping thresholds 11 and 7 set by its scenario.
TEST_F(SensitivityPreset, HandChangedThresholdsShowCustom) {
    StartBus(QStringLiteral("mixed"));
    StoreRange(4, 4, 4);
    frmMain& w = ShowSensor(*this, Open(), 4);
    EXPECT_EQ(w.cboLpThresh[0]->currentData().toInt(), 11);
    EXPECT_EQ(w.cboLpThresh[1]->currentData().toInt(), 7);
    EXPECT_EQ(w.cboSensitivity->currentText(), "Custom");
    EXPECT_GE(w.cboSensitivity->findText("Normal"), 0) << "the presets are still offered";
}

} // namespace
