// Showing the shown sensor's parameters in the edit controls, in the chosen units.
#include "base/DiagnosticLog.h"
#include "core/DisplayTables.h"
#include "core/EditValues.h"
#include "core/ModelControls.h"
#include "core/ShownSensitivity.h"
#include "core/UserSelections.h"
#include "sensitivity/SensitivityModule.h"
#include "sensitivity/ThresholdModule.h"
#include "sensor/TemperatureConversion.h"
#include "ui/main/MessageList.h"
#include "ui/main/ParameterEditor.h"
#include "ui/main/frmMain.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <cmath>

namespace {
// Lets callers pass the picture to DisplayTables::FormatNumber as a plain string literal.
QString Fixed(double v, const char* picture) {
    return DisplayTables::FormatNumber(v, QString::fromLatin1(picture));
}

// Looks the value up in the item data, not the text. For example, cboAlternateCrossovers holds 0
// to 15, so a value of 20 appends an item "20" with data 20 and selects it; that extra item stays
// until the list is refilled.
void SelectData(QComboBox* c, int value) {
    int i = c->findData(value);
    if (i < 0) {
        // A value the list does not offer is still shown as it is, rather than hidden.
        c->addItem(QString::number(value), value);
        i = c->count() - 1;
    }
    c->setCurrentIndex(i);
}

// Each item's data is its position, e.g. Off = 0, On = 1, No Change = 2, which are the values the
// Display* methods pass to SelectData.
void Fill(QComboBox* c, const QStringList& texts) {
    c->clear();
    for (int i = 0; i < texts.size(); ++i)
        c->addItem(texts[i], i);
}
} // namespace

// Empties the readings and hides the distance unit and the error box. It then clears m_hasReading
// before ShowWhetherLive runs. The temperature and output unit labels keep their text.
void frmMain::ClearStatusBox() {
    for (QLabel* l : {lblAvgDist, lblTargetDetected, lblTargStren, lblTemperature, lblOutputValue,
                      lblSerialNumber, lblFactoryDescription})
        l->clear();
    lblDistUnits->hide();
    fraErrors->hide();
    m_hasReading = false;
    ShowWhetherLive();
}

void frmMain::ClearAll() {
    // The Refilling object lives until the method returns, so it spans every clear below.
    const Refilling refill(*this);
    // Only the parameter pages: the docks' boxes (the log file, the monitor's filter) are the
    // user's own choices and outlive any sensor.
    for (QLineEdit* e : centralWidget()->findChildren<QLineEdit*>())
        e->clear();
    // Of the combo boxes, only the sensitivity list is emptied; the fixed choice lists keep their
    // items.
    cboSensitivity->clear();
}

// Clearing each widget's own style sheet removes any per-box colouring from the parameter edits
// and combos; widgets in the docks are not touched.
void frmMain::AllWhiteBackgrounds() {
    for (QWidget* w : centralWidget()->findChildren<QLineEdit*>())
        w->setStyleSheet(QString());
    for (QWidget* w : centralWidget()->findChildren<QComboBox*>())
        w->setStyleSheet(QString());
}

// The same unit, mA or Volts, goes to the three linear-mode unit labels and the status box's
// output unit, so all four follow CurrentOutput together.
void frmMain::SetOutputCaptions() {
    const bool current = m_record.CurrentOutput;
    const QString unit = current ? QStringLiteral("mA") : QStringLiteral("Volts");
    for (QLabel* l : {lblOutput1Units, lblOutput2Units, lblNoEchoUnits, lblOutputUnits})
        l->setText(unit);
    opLinearMode->setText(current ? tr("&Linear Mode (current output)")
                                  : tr("&Linear Mode (voltage output)"));
    opSwitchMode->setText(tr("S&witch Mode"));
}

// Fills every fixed choice list, switch-mode and others alike, with items whose data is the code
// that SelectData is later given.
void frmMain::SetSwitchModeLists() {
    for (QComboBox* c : {cboNoEcho, cboGTFS, cboLTCS})
        Fill(c, {tr("Off"), tr("On")});
    // Mid zone has two bits: the output on, or left as it was ("No Change").
    Fill(cboMidZone, {tr("Off"), tr("On"), tr("No Change")});
    Fill(cboAverageType, {tr("Running"), tr("Boxcar")});
    Fill(cboTriggerMode, {tr("Free Running"), tr("Software Trigger")});
    Fill(cboTransmitPower, {tr("Normal Power"), tr("High Power")});
    Fill(cboMasterSlave, {tr("Independent"), tr("Master"), tr("Slave")});
    Fill(cboLedOperation, {tr("Mode 0"), tr("Mode 1"), tr("Mode 2"), tr("Mode 3")});
    cboAverageLength->clear();
    // Item data n shows 2^n, so data 0 to 8 read "1" to "256", and an AverageLen of 3 is shown as
    // "8".
    for (int n = 0; n <= 8; ++n)
        cboAverageLength->addItem(QString::number(1 << n), n);
    cboAlternateCrossovers->clear();
    for (int n = 0; n <= 15; ++n)
        cboAlternateCrossovers->addItem(QString::number(n), n);
}

// Refills all eight threshold combos with 20 steps each. The texts depend on m_record.LowVoltage,
// so the lists match the record they were filled for.
void frmMain::FillThresholdLists() {
    for (int k = 0; k < 4; ++k) {
        for (QComboBox* c : {cboLpThresh[k], cboSpThresh[k]}) {
            c->clear();
            for (int index = 0; index < 20; ++index)
                c->addItem(ThresholdText(index, m_record.LowVoltage), index);
        }
    }
}

// Does nothing without a shown sensor. Misc runs before sensitivity because
// DisplaySensitivitySettings reads the transmit power from cboTransmitPower, which
// DisplayMiscSettings has just selected. The editor is told last, once every box holds the
// sensor's values.
void frmMain::GetAndDisplayAllSensorParameters() {
    Sensor* s = ShownSensor();
    if (!s)
        return;
    LogDiagnostic(QStringLiteral("frmMain.GetAndDisplayAllSensorParameters - start"));
    const Refilling refill(*this);
    DisplayLinearModeSettings(*s);
    DisplaySwitchModeSettings(*s);
    DisplaySamplingSettings(*s);
    DisplayMiscSettings(*s);
    DisplaySensitivitySettings(*s);
    m_editor->SensorValuesShown();
    LogDiagnostic(QStringLiteral("frmMain.GetAndDisplayAllSensorParameters - end"));
}

void frmMain::DisplayLinearModeSettings(Sensor& s) {
    // Distances are kept as the sensor's values and turned into text only by RedisplayDistances,
    // in the unit chosen at the time. The output values below are divided by 1000 for display, so
    // 4500 becomes 4.5 before formatting.
    m_range1 = s.Range1();
    m_range2 = s.Range2();
    // Shown in steps of 10 mV or 10 µA; the editor gives back the sensor's own value.
    for (const auto& [box, value] : {std::pair{txtVoltsOrMilliamps1, s.mV_or_uA1()},
                                     std::pair{txtVoltsOrMilliamps2, s.mV_or_uA2()},
                                     std::pair{txtVorIforNoEcho, s.LostEchomV_or_uA()}})
        ShowKeptValue(box, value, Fixed(value / 1000.0, "##0.00"));
    const bool switchMode = s.SwitchMode();
    opSwitchMode->setChecked(switchMode);
    opLinearMode->setChecked(!switchMode);
    // Both groups are hidden for a model without analog or switch output; otherwise only the group
    // for the sensor's mode shows.
    const bool output = ModelControlsFor(m_record).analogOrSwitchOutput;
    fraLinearMode->setVisible(output && !switchMode);
    fraSwitchMode->setVisible(output && switchMode);
    RedisplayDistances();
}

void frmMain::DisplaySwitchModeSettings(Sensor& s) {
    m_closeSetpoint = s.CloseSetpointDist();
    m_farSetpoint = s.FarSetpointDist();
    m_userMax = s.UserSpecMaxRange();
    txtHysteresis->setText(QString::number(s.Hysteresis()));
    SelectData(cboNoEcho, s.NoEchoDigOut() ? 1 : 0);
    SelectData(cboGTFS, s.FarDigOut() ? 1 : 0);
    SelectData(cboLTCS, s.CloseDigOut() ? 1 : 0);
    // NoChange wins over MidDigOut: with NoChange set, the mid zone shows "No Change" whatever
    // MidDigOut says.
    SelectData(cboMidZone, s.NoChange() ? 2 : (s.MidDigOut() ? 1 : 0));
    RedisplayDistances();
}

void frmMain::DisplaySamplingSettings(Sensor& s) {
    const int32_t interval = s.PingInterval();
    const double rate = EditValues::SampleRate(interval, m_record.nSecPerT1Tick);
    // Two decimals of samples per second are coarser than the ticks of the interval.
    ShowKeptValue(txtSampleRate, interval, Fixed(rate, "##0.00"));
    SelectData(cboAverageLength, s.AverageLen());
    SelectData(cboAverageType, s.BoxcarAvg() ? 1 : 0);
    SelectData(cboTriggerMode, s.SoftwareTriggerMode() ? 1 : 0);
    const int32_t timeout = s.NoEchoTimeout();
    txtNoEchoTimeout->setText(QString::number(timeout));
    // The timeout in seconds is samples divided by rate, so 10 samples at 20 samples per second
    // gives 0.5 sec. A rate of 0 or less leaves the label empty, which also avoids dividing by
    // zero.
    lblNoEchoTime->setText(
        rate > 0 ? QStringLiteral("(%1 sec)").arg(Fixed(timeout / rate, "##0.00")) : QString());
}

void frmMain::DisplayMiscSettings(Sensor& s) {
    txtUserDescription->setText(s.UserDescription());
    const bool preset = s.ManualTemperatureCompensation();
    opPresetTemperature->setChecked(preset);
    opAutomaticTemperature->setChecked(!preset);
    m_manualTemperature = s.ManualTemperature();
    // Checked means the correction is on, so the box is checked when SelfHeatAdjDisabled() is 0.
    chkSelfHeatCorr->setChecked(s.SelfHeatAdjDisabled() == 0);
    const ModelControls controls = ModelControlsFor(m_record);
    // Lists for controls the model lacks are left as they were, not cleared.
    if (controls.transmitPower)
        SelectData(cboTransmitPower, s.Xmit10V());
    if (controls.masterSlave)
        SelectData(cboMasterSlave, s.MasterSlave());
    if (controls.ledOperation)
        SelectData(cboLedOperation, s.LedOperation());
    const bool ectc = s.EnhancedCloseTargetCheck();
    chkECTC->setChecked(ectc);
    // The text is built for the distance unit chosen now; SetDistanceUnit rebuilds it when the
    // unit changes.
    chkECTC->setText(OndoModule::MinimumSensingRangeText(
        m_record, Selections().DistanceUnits,
        DisplayTables::DistanceFactor(Selections().DistanceUnits), [](double v) {
            return DisplayTables::FormatNumber(
                v, DisplayTables::DistanceFormat(Selections().DistanceUnits));
        }));
    mnuAbsoluteTargetStrength->setChecked(s.AbsoluteTargetStrength());
    RedisplayTemperatures();
}

// Builds a scheme from the sensor's values and shows it. Short-ping fields are filled only for
// models with short ping; the rest keep what a default SensitivityScheme holds.
void frmMain::DisplaySensitivitySettings(Sensor& s) {
    const ModelControls controls = ModelControlsFor(m_record);
    SensitivityScheme shown;
    shown.SetLpThresh1(s.Thresh1());
    shown.SetLpThresh2(s.Thresh2());
    shown.SetLpThresh3(s.Thresh3());
    shown.SetLpThresh4(s.Thresh4());
    shown.SetLpThresh2Time(s.Thresh2Time());
    shown.SetLpThresh3Time(s.Thresh3Time());
    shown.SetLpThresh4Time(s.Thresh4Time());
    shown.SetLockOutLp(s.LockOutLp());
    shown.SetGainSwitchUsecLp(s.GainSwitchUsecLp());
    if (controls.shortPing) {
        shown.SetSpThresh1(s.SpThresh1());
        shown.SetSpThresh2(s.SpThresh2());
        shown.SetSpThresh3(s.SpThresh3());
        shown.SetSpThresh4(s.SpThresh4());
        shown.SetSpThresh2Time(s.SpThresh2Time());
        shown.SetSpThresh3Time(s.SpThresh3Time());
        shown.SetSpThresh4Time(s.SpThresh4Time());
        shown.SetLockoutSpTemp1(s.LockoutSpTemp1());
        shown.SetLockoutSpTemp2(s.LockoutSpTemp2());
        shown.SetLockoutSpTemp3(s.LockoutSpTemp3());
        shown.SetGainSwitchUsecSp(s.GainSwitchUsecSp());
        shown.SetAlternateCrossovers(s.AlternateCrossovers());
    }
    // Reads the transmit power from the combo rather than the sensor, so it relies on
    // DisplayMiscSettings having selected it first.
    if (controls.transmitPower)
        shown.SetXmit10V(cboTransmitPower->currentData().toInt());
    ShowScheme(shown);
    FillSensitivityList(shown);
}

// Any field equal to kNotInScheme leaves its box or list untouched. Long-ping blanking is
// converted from Timer1 ticks at the model frequency to rounded microseconds. Short-ping blanking
// is multiplied by 10, so a stored 25 shows as 250.
void frmMain::ShowScheme(const SensitivityScheme& scheme) {
    const int32_t freq = m_record.ModelFreq;
    // Threshold step times are kept in Timer1 ticks and shown in milliseconds.
    auto msec = [freq](int32_t ticks) {
        // section keeps the text before the first space, so only the number goes into the box.
        return OndoModule::Timer1UnitsToMSecText(ticks, freq).section(QLatin1Char(' '), 0, 0);
    };
    auto set = [](QLineEdit* e, int32_t v, const QString& text) {
        // The text is coarser than the sensor's ticks; the editor gives back the exact value
        // while the text is unchanged.
        if (v != SensitivityScheme::kNotInScheme)
            ShowKeptValue(e, v, text);
    };
    auto select = [](QComboBox* c, int32_t v) {
        if (v != SensitivityScheme::kNotInScheme)
            SelectData(c, v);
    };
    select(cboLpThresh[0], scheme.LpThresh1());
    select(cboLpThresh[1], scheme.LpThresh2());
    select(cboLpThresh[2], scheme.LpThresh3());
    select(cboLpThresh[3], scheme.LpThresh4());
    set(txtLpThresh2Time, scheme.LpThresh2Time(), msec(scheme.LpThresh2Time()));
    set(txtLpThresh3Time, scheme.LpThresh3Time(), msec(scheme.LpThresh3Time()));
    set(txtLpThresh4Time, scheme.LpThresh4Time(), msec(scheme.LpThresh4Time()));
    set(txtGainSwitchUsecLp, scheme.GainSwitchUsecLp(), QString::number(scheme.GainSwitchUsecLp()));
    set(txtLpLockout, scheme.LockOutLp(),
        QString::number(std::lround(OndoModule::Timer1UnitsToUSec(scheme.LockOutLp(), freq))));
    select(cboSpThresh[0], scheme.SpThresh1());
    select(cboSpThresh[1], scheme.SpThresh2());
    select(cboSpThresh[2], scheme.SpThresh3());
    select(cboSpThresh[3], scheme.SpThresh4());
    set(txtSpThresh2Time, scheme.SpThresh2Time(), msec(scheme.SpThresh2Time()));
    set(txtSpThresh3Time, scheme.SpThresh3Time(), msec(scheme.SpThresh3Time()));
    set(txtSpThresh4Time, scheme.SpThresh4Time(), msec(scheme.SpThresh4Time()));
    set(txtGainSwitchUsecSp, scheme.GainSwitchUsecSp(), QString::number(scheme.GainSwitchUsecSp()));
    select(cboAlternateCrossovers, scheme.AlternateCrossovers());
    // Short-ping blanking is kept in steps of 10 µs.
    set(txtSpLockoutTemp1, scheme.LockoutSpTemp1(), QString::number(scheme.LockoutSpTemp1() * 10));
    set(txtSpLockoutTemp2, scheme.LockoutSpTemp2(), QString::number(scheme.LockoutSpTemp2() * 10));
    set(txtSpLockoutTemp3, scheme.LockoutSpTemp3(), QString::number(scheme.LockoutSpTemp3() * 10));
    select(cboTransmitPower, scheme.Xmit10V());
}

void frmMain::FillSensitivityList(const SensitivityScheme& shown) {
    // Rebuilds the list from the master schemes that apply to this model, firmware version and
    // plus setting.
    m_applicable = BuildApplicableSchemes(m_app->masterSchemes, m_record.Model, m_record.FWVersion,
                                          m_record.PlusEnabled);
    cboSensitivity->clear();
    for (const SensitivityScheme& scheme : m_applicable)
        cboSensitivity->addItem(scheme.Name());
    const QString name = ShownSensitivityName(m_applicable, shown, ModelControlsFor(m_record));
    // A name not among the applicable schemes is appended so it can still be selected. findText
    // returns the first match, so with duplicate names the first such item is chosen.
    if (cboSensitivity->findText(name) < 0)
        cboSensitivity->addItem(name);
    cboSensitivity->setCurrentIndex(cboSensitivity->findText(name));
}

void frmMain::RedisplayDistances() {
    // A sensor that has only its bootloader leaves the distance boxes as they are.
    if (!ShownSensor() || ShownSensor()->BootloaderOnly())
        return;
    const Refilling refill(*this);
    const int unit = Selections().DistanceUnits;
    txtRange1->setText(DisplayTables::DistanceText(m_range1, unit));
    txtRange2->setText(DisplayTables::DistanceText(m_range2, unit));
    txtCloseSetpoint->setText(DisplayTables::DistanceText(m_closeSetpoint, unit));
    txtFarSetPoint->setText(DisplayTables::DistanceText(m_farSetpoint, unit));
    txtUserSpecMaxRange->setText(DisplayTables::DistanceText(m_userMax, unit));
}

void frmMain::RedisplayTemperatures() {
    // Any non-zero TemperatureUnits means Fahrenheit. The unit labels change even without a
    // sensor, but the sensor temperature is redrawn only when a reading is already on screen.
    const bool fahrenheit = Selections().TemperatureUnits != 0;
    const QString unit = fahrenheit ? QStringLiteral("°F") : QStringLiteral("°C");
    lblTempUnits->setText(unit);
    lblManualTempUnits->setText(unit);
    if (ShownSensor() && !ShownSensor()->BootloaderOnly()) {
        const Refilling refill(*this);
        txtManualTemperature->setText(TemperatureText(m_manualTemperature));
        if (!lblTemperature->text().isEmpty())
            DisplaySensorTemperature();
    }
}

void frmMain::SetDistanceUnit(int unit) {
    // Values outside 0–3 fall back to 1; the index follows the order of the four menu entries
    // below.
    if (unit < 0 || unit > 3)
        unit = 1;
    Selections().DistanceUnits = unit;
    QAction* entries[4] = {mnuCm, mnuIn, mnuFt, mnuM};
    for (int i = 0; i < 4; ++i)
        entries[i]->setChecked(i == unit);
    lblDistUnits->setText(DisplayTables::DistanceUnitName(unit));
    for (QLabel* l : m_distanceUnitLabels)
        l->setText(DisplayTables::DistanceUnitName(unit));
    RedisplayDistances();
    // The average distance is rewritten only while a reading is shown. ClearStatusBox hides the
    // unit label, which stops this rewrite.
    if (!lblAvgDist->text().isEmpty() && lblDistUnits->isVisibleTo(this))
        lblAvgDist->setText(DisplayTables::DistanceText(m_currentDistance, unit));
    // Only models with closeTargetCheck have the text rebuilt here.
    if (ModelControlsFor(m_record).closeTargetCheck)
        chkECTC->setText(OndoModule::MinimumSensingRangeText(
            m_record, unit, DisplayTables::DistanceFactor(unit), [unit](double v) {
                return DisplayTables::FormatNumber(v, DisplayTables::DistanceFormat(unit));
            }));
    m_editor->RefreshLimits(); // the tooltips tell the limits in the new unit
}

void frmMain::SetTemperatureUnit(int unit) {
    // There is no range check: 0 checks mnuCelsius, and any other value checks mnuFahrenheit.
    Selections().TemperatureUnits = unit;
    mnuCelsius->setChecked(unit == 0);
    mnuFahrenheit->setChecked(unit != 0);
    RedisplayTemperatures();
    m_editor->RefreshLimits(); // the tooltips tell the limits in the new unit
}
