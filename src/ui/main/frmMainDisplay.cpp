// Showing the shown sensor's parameters in the edit controls, in the chosen units.
#include "base/DiagnosticLog.h"
#include "core/DisplayTables.h"
#include "core/UserSelections.h"
#include "sensitivity/ThresholdModule.h"
#include "sensor/TemperatureConversion.h"
#include "ui/main/MessageList.h"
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
QString Fixed(double v, const char* picture) {
    return DisplayTables::FormatNumber(v, QString::fromLatin1(picture));
}

void SelectData(QComboBox* c, int value) {
    int i = c->findData(value);
    if (i < 0) {
        // A value the list does not offer is still shown as it is, rather than hidden.
        c->addItem(QString::number(value), value);
        i = c->count() - 1;
    }
    c->setCurrentIndex(i);
}

void Fill(QComboBox* c, const QStringList& texts) {
    c->clear();
    for (int i = 0; i < texts.size(); ++i)
        c->addItem(texts[i], i);
}
} // namespace

void frmMain::ClearStatusBox() {
    for (QLabel* l : {lblAvgDist, lblTargetDetected, lblTargStren, lblTemperature, lblOutputValue,
                      lblSerialNumber, lblFactoryDescription})
        l->clear();
    lblDistUnits->hide();
    fraErrors->hide();
}

void frmMain::ClearAll() {
    for (QLineEdit* e : findChildren<QLineEdit*>())
        e->clear();
    for (QComboBox* c : {cboSensitivity})
        c->clear();
}

void frmMain::AllWhiteBackgrounds() {
    for (QWidget* w : findChildren<QLineEdit*>())
        w->setStyleSheet(QString());
    for (QWidget* w : findChildren<QComboBox*>())
        w->setStyleSheet(QString());
}

void frmMain::SetOutputCaptions() {
    const bool current = m_record.CurrentOutput;
    const QString unit = current ? QStringLiteral("mA") : QStringLiteral("Volts");
    for (QLabel* l : {lblOutput1Units, lblOutput2Units, lblNoEchoUnits, lblOutputUnits})
        l->setText(unit);
    opLinearMode->setText(current ? tr("&Linear Mode (current output)")
                                  : tr("&Linear Mode (voltage output)"));
    opSwitchMode->setText(tr("S&witch Mode"));
}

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
    for (int n = 0; n <= 8; ++n)
        cboAverageLength->addItem(QString::number(1 << n), n);
    cboAlternateCrossovers->clear();
    for (int n = 0; n <= 15; ++n)
        cboAlternateCrossovers->addItem(QString::number(n), n);
}

void frmMain::FillThresholdLists() {
    for (int k = 0; k < 4; ++k) {
        for (QComboBox* c : {cboLpThresh[k], cboSpThresh[k]}) {
            c->clear();
            for (int index = 0; index < 20; ++index)
                c->addItem(ThresholdText(index, m_record.LowVoltage), index);
        }
    }
}

void frmMain::GetAndDisplayAllSensorParameters() {
    Sensor* s = ShownSensor();
    if (!s)
        return;
    LogDiagnostic(QStringLiteral("frmMain.GetAndDisplayAllSensorParameters - start"));
    const bool wasReady = m_ready;
    m_ready = false;
    DisplayLinearModeSettings(*s);
    DisplaySwitchModeSettings(*s);
    DisplaySamplingSettings(*s);
    DisplayMiscSettings(*s);
    DisplaySensitivitySettings(*s);
    m_ready = wasReady;
    LogDiagnostic(QStringLiteral("frmMain.GetAndDisplayAllSensorParameters - end"));
}

void frmMain::DisplayLinearModeSettings(Sensor& s) {
    m_range1 = s.Range1();
    m_range2 = s.Range2();
    txtVoltsOrMilliamps1->setText(Fixed(s.mV_or_uA1() / 1000.0, "##0.00"));
    txtVoltsOrMilliamps2->setText(Fixed(s.mV_or_uA2() / 1000.0, "##0.00"));
    txtVorIforNoEcho->setText(Fixed(s.LostEchomV_or_uA() / 1000.0, "##0.00"));
    const bool switchMode = s.SwitchMode();
    opSwitchMode->setChecked(switchMode);
    opLinearMode->setChecked(!switchMode);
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
    SelectData(cboMidZone, s.NoChange() ? 2 : (s.MidDigOut() ? 1 : 0));
    RedisplayDistances();
}

void frmMain::DisplaySamplingSettings(Sensor& s) {
    const int32_t interval = s.PingInterval();
    const double tickNs = m_record.nSecPerT1Tick;
    double rate = 0.0;
    if (interval > 0 && tickNs > 0)
        rate = 1e9 / (interval * tickNs);
    txtSampleRate->setText(Fixed(rate, "##0.00"));
    SelectData(cboAverageLength, s.AverageLen());
    SelectData(cboAverageType, s.BoxcarAvg() ? 1 : 0);
    SelectData(cboTriggerMode, s.SoftwareTriggerMode() ? 1 : 0);
    const int32_t timeout = s.NoEchoTimeout();
    txtNoEchoTimeout->setText(QString::number(timeout));
    lblNoEchoTime->setText(rate > 0 ? QStringLiteral("(%1 sec)").arg(Fixed(timeout / rate, "##0.00"))
                                    : QString());
}

void frmMain::DisplayMiscSettings(Sensor& s) {
    txtUserDescription->setText(s.UserDescription());
    const bool preset = s.ManualTemperatureCompensation();
    opPresetTemperature->setChecked(preset);
    opAutomaticTemperature->setChecked(!preset);
    m_manualTemperature = s.ManualTemperature();
    chkSelfHeatCorr->setChecked(s.SelfHeatAdjDisabled() == 0);
    if (cboTransmitPower->isVisibleTo(this))
        SelectData(cboTransmitPower, s.Xmit10V());
    if (cboMasterSlave->isVisibleTo(this))
        SelectData(cboMasterSlave, s.MasterSlave());
    if (cboLedOperation->isVisibleTo(this))
        SelectData(cboLedOperation, s.LedOperation());
    const bool ectc = s.EnhancedCloseTargetCheck();
    chkECTC->setChecked(ectc);
    chkECTC->setText(OndoModule::MinimumSensingRangeText(
        m_record, Selections().DistanceUnits, DisplayTables::DistanceFactor(Selections().DistanceUnits),
        [](double v) {
            return DisplayTables::FormatNumber(v,
                                               DisplayTables::DistanceFormat(Selections().DistanceUnits));
        }));
    mnuAbsoluteTargetStrength->setChecked(s.AbsoluteTargetStrength());
    RedisplayTemperatures();
}

void frmMain::DisplaySensitivitySettings(Sensor& s) {
    const int32_t freq = m_record.ModelFreq;
    auto msec = [freq](int32_t ticks) { return OndoModule::Timer1UnitsToMSecText(ticks, freq); };
    auto number = [](const QString& text) { return text.section(QLatin1Char(' '), 0, 0); };
    SelectData(cboLpThresh[0], s.Thresh1());
    SelectData(cboLpThresh[1], s.Thresh2());
    SelectData(cboLpThresh[2], s.Thresh3());
    SelectData(cboLpThresh[3], s.Thresh4());
    txtLpThresh2Time->setText(number(msec(s.Thresh2Time())));
    txtLpThresh3Time->setText(number(msec(s.Thresh3Time())));
    txtLpThresh4Time->setText(number(msec(s.Thresh4Time())));
    txtGainSwitchUsecLp->setText(QString::number(s.GainSwitchUsecLp()));
    txtLpLockout->setText(
        QString::number(std::lround(OndoModule::Timer1UnitsToUSec(s.LockOutLp(), freq))));
    if (frShortPing->isVisibleTo(this)) {
        SelectData(cboSpThresh[0], s.SpThresh1());
        SelectData(cboSpThresh[1], s.SpThresh2());
        SelectData(cboSpThresh[2], s.SpThresh3());
        SelectData(cboSpThresh[3], s.SpThresh4());
        txtSpThresh2Time->setText(number(msec(s.SpThresh2Time())));
        txtSpThresh3Time->setText(number(msec(s.SpThresh3Time())));
        txtSpThresh4Time->setText(number(msec(s.SpThresh4Time())));
        txtGainSwitchUsecSp->setText(QString::number(s.GainSwitchUsecSp()));
        SelectData(cboAlternateCrossovers, s.AlternateCrossovers());
        // Short-ping blanking is kept in steps of 10 µs.
        txtSpLockoutTemp1->setText(QString::number(s.LockoutSpTemp1() * 10));
        txtSpLockoutTemp2->setText(QString::number(s.LockoutSpTemp2() * 10));
        txtSpLockoutTemp3->setText(QString::number(s.LockoutSpTemp3() * 10));
    }
}

void frmMain::RedisplayDistances() {
    if (!ShownSensor() || ShownSensor()->BootloaderOnly())
        return;
    const int unit = Selections().DistanceUnits;
    txtRange1->setText(DisplayTables::DistanceText(m_range1, unit));
    txtRange2->setText(DisplayTables::DistanceText(m_range2, unit));
    txtCloseSetpoint->setText(DisplayTables::DistanceText(m_closeSetpoint, unit));
    txtFarSetPoint->setText(DisplayTables::DistanceText(m_farSetpoint, unit));
    txtUserSpecMaxRange->setText(DisplayTables::DistanceText(m_userMax, unit));
}

void frmMain::RedisplayTemperatures() {
    const bool fahrenheit = Selections().TemperatureUnits != 0;
    const QString unit = fahrenheit ? QStringLiteral("°F") : QStringLiteral("°C");
    lblTempUnits->setText(unit);
    lblManualTempUnits->setText(unit);
    if (ShownSensor() && !ShownSensor()->BootloaderOnly()) {
        double c = TemperatureConversion::CountToCelsius(m_manualTemperature, m_record.LowVoltage);
        txtManualTemperature->setText(
            Fixed(fahrenheit ? TemperatureConversion::CelsiusToFahrenheit(c) : c, "##0.0"));
        if (!lblTemperature->text().isEmpty())
            DisplaySensorTemperature();
    }
}

void frmMain::SetDistanceUnit(int unit) {
    if (unit < 0 || unit > 3)
        unit = 1;
    Selections().DistanceUnits = unit;
    QAction* entries[4] = {mnuCm, mnuIn, mnuFt, mnuM};
    for (int i = 0; i < 4; ++i)
        entries[i]->setChecked(i == unit);
    lblDistUnits->setText(DisplayTables::DistanceUnitName(unit));
    RedisplayDistances();
    if (!lblAvgDist->text().isEmpty() && lblDistUnits->isVisibleTo(this))
        lblAvgDist->setText(DisplayTables::DistanceText(m_currentDistance, unit));
    if (chkECTC->isVisibleTo(this))
        chkECTC->setText(OndoModule::MinimumSensingRangeText(
            m_record, unit, DisplayTables::DistanceFactor(unit), [unit](double v) {
                return DisplayTables::FormatNumber(v, DisplayTables::DistanceFormat(unit));
            }));
}

void frmMain::SetTemperatureUnit(int unit) {
    Selections().TemperatureUnits = unit;
    mnuCelsius->setChecked(unit == 0);
    mnuFahrenheit->setChecked(unit != 0);
    RedisplayTemperatures();
}
