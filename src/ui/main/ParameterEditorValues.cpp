// The editor's values: gathering them from the controls, putting recalled values and factory
// defaults in, the sensitivity list, and Program / Cancel.
#include "base/DiagnosticLog.h"
#include "base/KestaError.h"
#include "core/DisplayTables.h"
#include "core/EditValues.h"
#include "core/FieldRanges.h"
#include "core/ModelControls.h"
#include "core/ShownSensitivity.h"
#include "core/UserSelections.h"
#include "params/ParameterTable.h"
#include "sensitivity/SensitivityModule.h"
#include "sensor/TemperatureConversion.h"
#include "ui/main/MessageList.h"
#include "ui/main/ParameterEditor.h"

#include "link/LinkErrors.h"
#include "ui/main/frmMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <cmath>

namespace {
using ParameterTable::At;
using ParameterTable::BitAt;

// Prefers the entry's data as its value; an entry without data falls back to its position, and
// with nothing selected (index -1) the result is 0.
int32_t ListValue(const QComboBox* c) {
    const QVariant v = c->currentData();
    return v.isValid() ? v.toInt() : std::max(0, c->currentIndex());
}

// Selects the entry carrying value; a value the list lacks is added, so nothing is hidden.
void SelectValue(QComboBox* c, int32_t value) {
    // findData gives -1 when no entry carries the value; the added entry's caption is the bare
    // number, so a recalled 7 missing from the list appears and is selected as "7".
    int i = c->findData(value);
    if (i < 0) {
        c->addItem(QString::number(value), value);
        i = c->count() - 1;
    }
    c->setCurrentIndex(i);
}

// Times are shown only for these three model frequencies; for any other the time boxes are left as
// they were, keeping their previous text and kept value.
bool KnownFrequency(int32_t freq) {
    return freq == 95 || freq == 150 || freq == 210;
}

// Keeps only the text before the first space of the converted time, so the box holds just its
// first word.
QString MsecText(int32_t ticks, int32_t freq) {
    return OndoModule::Timer1UnitsToMSecText(ticks, freq).section(QLatin1Char(' '), 0, 0);
}

void ShowTicks(QLineEdit* e, int32_t ticks, const QString& text) {
    ShowKeptValue(e, ticks, text);
}

int32_t Kept(const QLineEdit* e, int32_t fromText) {
    return KeptValue(e, fromText);
}
} // namespace

// Stores the exact value and the text shown for it on the box itself; KeptValue later compares the
// box's current text with that stored text to tell whether the user has edited it.
void ShowKeptValue(QLineEdit* box, int32_t value, const QString& text) {
    box->setText(text);
    box->setProperty(kSensorValueProperty, value);
    box->setProperty(kShownTextProperty, text);
}

// A box the user has not changed goes back exactly as the sensor gave it: its text is coarser
// than the sensor's value, and reprogramming must not shift what was not touched.
int32_t KeptValue(const QLineEdit* box, int32_t fromText) {
    // Example: a sensor value 4987 shown as "4.99" comes back as 4987 while the text is still
    // "4.99"; once the user types "5.00", fromText is used instead. Retyping the exact old text
    // restores the sensor's value, and a box never filled through ShowKeptValue has no stored
    // value and always gives fromText.
    const QVariant v = box->property(kSensorValueProperty);
    return v.isValid() && box->property(kShownTextProperty).toString() == box->text() ? v.toInt()
                                                                                      : fromText;
}

// Reads every edit control into one EditedParameters, converting box text through EntryValue with
// the current entry context; ProgramSettings, FieldsFit, MarkSensitivity and SensorValuesShown all
// take their values from here, so what is not gathered here reaches none of them.
EditedParameters ParameterEditor::Collect() const {
    const EntryContext context = Context();
    const auto value = [&context](EntryKind kind, const QLineEdit* e) {
        return EntryValue(kind, e->text(), context);
    };
    // Boxes coarser than the sensor's value (outputs in steps of 10 mV or 10 µA, times, the
    // sample rate) give back the sensor's own value while their text is unchanged.
    const auto kept = [&value](EntryKind kind, const QLineEdit* e) {
        return Kept(e, value(kind, e));
    };
    EditedParameters v;
    // Distances and setpoints are taken from the window's stored counts, not parsed from the
    // boxes' text.
    v.range1 = w.m_range1;
    v.range2 = w.m_range2;
    v.closeSetpoint = w.m_closeSetpoint;
    v.farSetpoint = w.m_farSetpoint;
    v.userSpecMaxRange = w.m_userMax;
    v.switchMode = w.opSwitchMode->isChecked();
    v.output1 = kept(EntryKind::Output, w.txtVoltsOrMilliamps1);
    v.output2 = kept(EntryKind::Output, w.txtVoltsOrMilliamps2);
    v.noEchoOutput = kept(EntryKind::Output, w.txtVorIforNoEcho);
    v.digOuts = ComposedDigOuts();
    // Read from their text alone, with no kept sensor value: a recalled value in these boxes comes
    // back as whatever their text converts to.
    v.hysteresis = value(EntryKind::Hysteresis, w.txtHysteresis);
    // Entry value 1 means on; any other value, including the 0 of an empty list, gives false.
    v.softwareTriggerMode = ListValue(w.cboTriggerMode) == 1;
    v.boxcarAvg = ListValue(w.cboAverageType) == 1;
    v.averageLen = ListValue(w.cboAverageLength);
    v.noEchoTimeout = value(EntryKind::NoEchoTimeout, w.txtNoEchoTimeout);
    v.pingInterval = kept(EntryKind::SampleRate, w.txtSampleRate);
    v.manualTemperatureCompensation = w.opPresetTemperature->isChecked();
    v.manualTemperature = value(EntryKind::ManualTemperature, w.txtManualTemperature);
    v.userDescription = w.txtUserDescription->text();
    // Inverted: a checked box is stored as 0, matching ApplyRecalledValue, which checks the box
    // only for 0.
    v.selfHeatAdjDisabled = w.chkSelfHeatCorr->isChecked() ? 0 : 1;
    // Only thresholds 2 to 4 have times, so these arrays hold three boxes against four threshold
    // lists; index 0 here pairs with threshold 2.
    QLineEdit* lpTimes[3] = {w.txtLpThresh2Time, w.txtLpThresh3Time, w.txtLpThresh4Time};
    QLineEdit* spTimes[3] = {w.txtSpThresh2Time, w.txtSpThresh3Time, w.txtSpThresh4Time};
    QLineEdit* spLockouts[3] = {w.txtSpLockoutTemp1, w.txtSpLockoutTemp2, w.txtSpLockoutTemp3};
    for (int i = 0; i < 4; ++i) {
        v.thresh[i] = ListValue(w.cboLpThresh[i]);
        v.spThresh[i] = ListValue(w.cboSpThresh[i]);
    }
    for (int i = 0; i < 3; ++i) {
        v.threshTime[i] = kept(EntryKind::LpTime, lpTimes[i]);
        v.spThreshTime[i] = kept(EntryKind::SpTime, spTimes[i]);
        v.lockoutSpTemp[i] = value(EntryKind::LockoutSp, spLockouts[i]);
    }
    v.gainSwitchUsecLp = value(EntryKind::GainSwitchLp, w.txtGainSwitchUsecLp);
    v.lockOutLp = kept(EntryKind::LockOutLp, w.txtLpLockout);
    v.gainSwitchUsecSp = value(EntryKind::GainSwitchSp, w.txtGainSwitchUsecSp);
    v.alternateCrossovers = ListValue(w.cboAlternateCrossovers);
    v.xmit10V = ListValue(w.cboTransmitPower);
    v.masterSlave = ListValue(w.cboMasterSlave);
    v.ledOperation = ListValue(w.cboLedOperation);
    v.enhancedCloseTargetCheck = w.chkECTC->isChecked();
    return v;
}

void ParameterEditor::SensorValuesShown() {
    // Snapshots the values as they stand right after the sensor's values were put in; m_heldKnown
    // marks the snapshot as valid.
    m_held = Collect();
    m_heldKnown = true;
}

void ParameterEditor::NoteUnshownRecall(int address, int32_t value, const QString& bits,
                                        const QString& shown) {
    // An address FieldRanges does not know leaves the name blank, so the message starts "Recalled
    // [" with only the number.
    const std::optional<FieldRange> field = FieldRanges::ForRecalledAddress(address);
    w.Message1(QStringLiteral("Recalled ") + (field ? field->name : QString()) +
               QStringLiteral(" [") + QString::number(address) + QStringLiteral("] = ") +
               QString::number(value) + QStringLiteral(" cannot be shown: the sensor reads only ") +
               bits + QStringLiteral(", so the window shows and will write ") + shown +
               QLatin1Char('.'));
}

// Checks the collected values against what their sensor fields can hold. Each out-of-range line is
// shown, and its first word is taken as the parameter name that ControlFor turns into the control
// to blink; a false result means nothing may be written.
bool ParameterEditor::FieldsFit(const EditedParameters& values, const ModelControls& controls) {
    const QStringList outside = FieldRanges::OutOfRange(values, controls);
    if (outside.isEmpty())
        return true;
    QList<QWidget*> controlsToBlink;
    for (const QString& line : outside) {
        w.Message1(line);
        controlsToBlink << ControlFor(line.section(QLatin1Char(' '), 0, 0));
    }
    w.Message1(QStringLiteral("Nothing was written to the sensor"));
    Blink(controlsToBlink);
    return false;
}

// Keeps the exact counts in the box's held slot before showing them in the chosen distance unit,
// so the text may round while the counts stay exact.
void ParameterEditor::SetDistance(QLineEdit* e, int32_t counts) {
    *HeldFor(e) = counts;
    e->setText(DisplayTables::DistanceText(counts, Selections().DistanceUnits));
}

// Puts one recalled value into the control for its parameter address, switching to edit mode
// first; a missing value changes nothing, and an address not listed below is ignored. ShowDefaults
// also routes every default through here.
void ParameterEditor::ApplyRecalledValue(int address, const SettingValue& value) {
    if (value.Missing())
        return;
    EditMode(true);
    const int32_t n = value.number;
    const int32_t freq = w.m_record.ModelFreq;
    // Outputs arrive in thousandths: 4987 is formatted from 4.987 with two decimals.
    const auto output = [](int32_t thousandths) {
        return DisplayTables::FormatNumber(thousandths / 1000.0, QStringLiteral("##0.00"));
    };
    // The sensor reads these bytes as yes/no by their lowest bit; a file may carry more.
    const auto lowestBit = [this, address, n](const QString& shown) {
        NoteUnshownRecall(address, n, QStringLiteral("its lowest bit"), shown);
    };
    // Shows the ticks as milliseconds while keeping the ticks themselves, so an untouched time box
    // writes back exactly what was recalled.
    const auto time = [freq](QLineEdit* e, int32_t ticks) {
        if (KnownFrequency(freq))
            ShowTicks(e, ticks, MsecText(ticks, freq));
    };
    switch (address) {
    case At("LockoutSpTemp1"):
    case At("LockoutSpTemp2"):
    case At("LockoutSpTemp3"): {
        QLineEdit* boxes[3] = {w.txtSpLockoutTemp1, w.txtSpLockoutTemp2, w.txtSpLockoutTemp3};
        // Shows ten times the stored number, e.g. 5 as "50". The box is picked by its distance
        // from LockoutSpTemp1, which needs the three addresses consecutive and in order.
        boxes[address - At("LockoutSpTemp1")]->setText(QString::number(n * 10));
        break;
    }
    case At("SpThresh1"):
    case At("SpThresh2"):
    case At("SpThresh3"):
    case At("SpThresh4"):
        // Indexed by distance from SpThresh1, so the four addresses must be consecutive and in
        // order; Thresh1 to Thresh4 below rely on the same.
        SelectValue(w.cboSpThresh[address - At("SpThresh1")], n);
        break;
    case At("SpThresh2Time"):
        time(w.txtSpThresh2Time, n);
        break;
    case At("SpThresh3Time"):
        time(w.txtSpThresh3Time, n);
        break;
    case At("SpThresh4Time"):
        time(w.txtSpThresh4Time, n);
        break;
    case At("SelfHeatAdjDisabled"):
        w.chkSelfHeatCorr->setChecked(n == 0);
        break;
    case At("LockOutLp"):
        // Shown in whole microseconds converted from timer ticks, with the ticks kept so an
        // untouched box writes back exactly; an unknown frequency leaves the box as it was.
        if (KnownFrequency(freq))
            ShowTicks(w.txtLpLockout, n,
                      QString::number(std::lround(OndoModule::Timer1UnitsToUSec(n, freq))));
        break;
    case At("Thresh1"):
    case At("Thresh2"):
    case At("Thresh3"):
    case At("Thresh4"):
        SelectValue(w.cboLpThresh[address - At("Thresh1")], n);
        break;
    case At("Thresh2Time"):
        time(w.txtLpThresh2Time, n);
        break;
    case At("Thresh3Time"):
        time(w.txtLpThresh3Time, n);
        break;
    case At("Thresh4Time"):
        time(w.txtLpThresh4Time, n);
        break;
    case At("UserDescription"):
        // A description that arrives as a number, e.g. 42, is shown as "42".
        w.txtUserDescription->setText(value.isText ? value.text : QString::number(n));
        break;
    case At("Range1"):
        SetDistance(w.txtRange1, n);
        break;
    case At("Range2"):
        SetDistance(w.txtRange2, n);
        break;
    case At("mV_or_uA1"):
        ShowKeptValue(w.txtVoltsOrMilliamps1, n, output(n));
        break;
    case At("mV_or_uA2"):
        ShowKeptValue(w.txtVoltsOrMilliamps2, n, output(n));
        break;
    case At("CloseSetpointDist"):
        SetDistance(w.txtCloseSetpoint, n);
        break;
    case At("FarSetpointDist"):
        SetDistance(w.txtFarSetPoint, n);
        break;
    case At("SwitchMode"): {
        // Only the lowest bit picks the mode: 3 selects switch mode like 1 and is reported, since
        // the window can keep only that bit.
        QRadioButton* mode = n & 1 ? w.opSwitchMode : w.opLinearMode;
        mode->setChecked(true);
        if (n > 1)
            lowestBit(mode->text().remove(QLatin1Char('&')));
        break;
    }
    case At("LostEchomV_or_uA"):
        ShowKeptValue(w.txtVorIforNoEcho, n, output(n));
        break;
    case At("Hysteresis"):
        // A negative stored hysteresis is shown as its magnitude, e.g. -3 as "3".
        w.txtHysteresis->setText(QString::number(std::abs(n)));
        break;
    case At("AverageLen"):
        // Only the low four bits select a length: 18 selects the entry for 2, and the note quotes
        // that entry's caption with " samples".
        SelectValue(w.cboAverageLength, n & 15);
        if (n > 15)
            NoteUnshownRecall(address, n, QStringLiteral("its low four bits"),
                              w.cboAverageLength->currentText() + QStringLiteral(" samples"));
        break;
    case At("BoxcarAvg"):
        SelectValue(w.cboAverageType, n & 1);
        if (n > 1)
            lowestBit(w.cboAverageType->currentText());
        break;
    case At("NoEchoTimeout"):
        w.txtNoEchoTimeout->setText(QString::number(n));
        // The shown no-echo time is recomputed whenever either the timeout or the ping interval is
        // recalled.
        ShowNoEchoTime();
        break;
    case At("SoftwareTriggerMode"):
        SelectValue(w.cboTriggerMode, n & 1);
        if (n > 1)
            lowestBit(w.cboTriggerMode->currentText());
        break;
    case At("ManualTemperatureCompensation"): {
        QRadioButton* compensation = n & 1 ? w.opPresetTemperature : w.opAutomaticTemperature;
        compensation->setChecked(true);
        if (n > 1)
            lowestBit(n & 1 ? QStringLiteral("the preset temperature")
                            : QStringLiteral("automatic temperature compensation"));
        break;
    }
    case At("ManualTemperature"):
        w.txtManualTemperature->setText(w.TemperatureText(n));
        break;
    case At("UserSpecMaxRange"):
        SetDistance(w.txtUserSpecMaxRange, n);
        break;
    case At("PingInterval"):
        // Shown as a sample rate worked out from the ticks and the record's nSecPerT1Tick, to two
        // decimals; the ticks are kept so an unchanged box returns them exactly.
        ShowTicks(w.txtSampleRate, n,
                  DisplayTables::FormatNumber(EditValues::SampleRate(n, w.m_record.nSecPerT1Tick),
                                              QStringLiteral("##0.00")));
        ShowNoEchoTime();
        break;
    case At("EnhancedCloseTargetCheck"):
        // Only exactly 1 checks the box; any other value leaves it unchecked.
        w.chkECTC->setChecked(n == 1);
        break;
    case At("AlternateCrossovers"):
        SelectValue(w.cboAlternateCrossovers, n);
        break;
    case At("GainSwitchUsecSp"):
        w.txtGainSwitchUsecSp->setText(QString::number(n));
        break;
    case At("LedOperation"):
        SelectValue(w.cboLedOperation, n);
        break;
    case At("Xmit10V"):
        SelectValue(w.cboTransmitPower, n & 1);
        if (n > 1)
            lowestBit(w.cboTransmitPower->currentText());
        break;
    case At("MasterSlave"):
        SelectValue(w.cboMasterSlave, n);
        break;
    case At("GainSwitchUsecLp"):
        w.txtGainSwitchUsecLp->setText(QString::number(n));
        break;
    case BitAt("SwitchModeNoEchoOutput"):
        // The bit fields set their lists by position: any nonzero value picks entry 1, zero picks
        // entry 0.
        w.cboNoEcho->setCurrentIndex(n ? 1 : 0);
        break;
    case BitAt(">FarSetpoint"):
        w.cboGTFS->setCurrentIndex(n ? 1 : 0);
        break;
    case BitAt("MidZone"):
        w.cboMidZone->setCurrentIndex(EditValues::MidZonePosition(n));
        break;
    case BitAt("<CloseSetpoint"):
        w.cboLTCS->setCurrentIndex(n ? 1 : 0);
        break;
    case BitAt("ManualBlanking"):
        w.chkManualBlanking->setChecked(n != 0);
        break;
    default:
        break; // not an edit field of this window
    }
}

// Loads the factory defaults for the shown sensor's part number and feeds them through
// ApplyRecalledValue as if recalled, so they get the same conversions, kept values and notes.
// Nothing happens with no sensor or a bootloader-only one; a failed part-number read reports lost
// communication, and a failed load returns before any control changes.
void ParameterEditor::ShowDefaults() {
    Sensor* s = w.ShownSensor();
    if (!s || s->BootloaderOnly())
        return;
    int64_t partNumber = 0;
    try {
        partNumber = s->PartNumber();
    } catch (const KestaError& e) {
        w.LostCommunicationWithSensor(e.Description());
        return;
    }
    if (!LoadDefaultsForSensor(partNumber, m_defaults,
                               [this](const QString& text) { w.Message1(text); }))
        return;
    EditMode(true);
    const DefaultSettings& d = m_defaults.values;
    const auto put = [this](int address, int32_t n) {
        SettingValue v;
        v.number = n;
        ApplyRecalledValue(address, v);
    };
    // The description goes in as text, so it is not shown as a number.
    SettingValue description;
    description.isText = true;
    description.text = d.userDescription;
    ApplyRecalledValue(At("UserDescription"), description);
    put(At("SelfHeatAdjDisabled"), d.selfHeatAdjDisabled);
    put(At("Range1"), d.range1);
    put(At("Range2"), d.range2);
    put(At("mV_or_uA1"), d.output1);
    put(At("mV_or_uA2"), d.output2);
    put(At("CloseSetpointDist"), d.closeSetpoint);
    put(At("FarSetpointDist"), d.farSetpoint);
    // Any output mode other than 1 selects linear mode.
    put(At("SwitchMode"), d.outputMode == 1 ? 1 : 0);
    put(At("LostEchomV_or_uA"), d.noEchoOutput);
    put(BitAt("SwitchModeNoEchoOutput"), m_defaults.noEchoState);
    put(BitAt(">FarSetpoint"), m_defaults.farState);
    put(BitAt("MidZone"), m_defaults.midZone);
    put(BitAt("<CloseSetpoint"), m_defaults.closeState);
    put(At("Hysteresis"), d.hysteresis);
    // The average and trigger lists are set by position, not through SelectValue, so these
    // defaults are taken as list indexes.
    w.cboAverageLength->setCurrentIndex(d.averageLength);
    w.cboAverageType->setCurrentIndex(d.averageType);
    put(At("NoEchoTimeout"), d.noEchoTimeout);
    w.cboTriggerMode->setCurrentIndex(d.triggerMode);
    put(At("ManualTemperatureCompensation"), d.temperatureCompensation);
    put(At("ManualTemperature"), d.manualTemperature);
    put(At("UserSpecMaxRange"), d.userMaxRange);
    put(At("PingInterval"), d.pingInterval);
    // Only models with the close-target check get its default; on others the box keeps its state.
    if (ModelControlsFor(w.m_record).closeTargetCheck)
        put(At("EnhancedCloseTargetCheck"), d.minRangeEnabled);
}

// Applies the sensitivity scheme picked by name from the applicable schemes. Ignored before the
// window is ready, with no entry (index -1), or while m_marking is set. m_marking, held during
// ShowScheme, also makes MarkSensitivity return at once, so the control changes ShowScheme makes
// do not re-mark the list. A name with no scheme still enters edit mode.
void ParameterEditor::SensitivityChosen(int index) {
    if (!w.m_ready || m_marking || index < 0)
        return;
    const SensitivityScheme* scheme =
        FindSchemeByName(w.m_applicable, w.cboSensitivity->itemText(index));
    if (scheme) {
        m_marking = true;
        w.ShowScheme(*scheme);
        m_marking = false;
    }
    EditMode(true);
}

// Names the scheme the current values amount to and selects it, adding the name first when the
// list lacks it so it can always be selected; m_marking keeps SensitivityChosen from applying that
// selection back.
void ParameterEditor::MarkSensitivity() {
    if (!w.m_ready || m_marking || w.cboSensitivity->count() == 0)
        return;
    const ModelControls c = ModelControlsFor(w.m_record);
    const QString name = ShownSensitivityName(w.m_applicable, SchemeOfParameters(Collect(), c), c);
    m_marking = true;
    if (w.cboSensitivity->findText(name) < 0)
        w.cboSensitivity->addItem(name);
    w.cboSensitivity->setCurrentIndex(w.cboSensitivity->findText(name));
    m_marking = false;
}

void ParameterEditor::ProgramSettings() {
    // Held for the whole run: writes, restart and read-back all go to this one sensor.
    const std::shared_ptr<Sensor> held = w.App().SensorRef(w.CurrentIDTag());
    Sensor* s = held.get();
    // m_programming blocks a second run while one is in progress, and CancelEdit returns while it
    // is set.
    if (m_programming || !s || s->BootloaderOnly())
        return;
    LogDiagnostic(QStringLiteral("frmMain.cmdProgramSettings_Click - start"));
    const ModelControls controls = ModelControlsFor(w.m_record);
    // Every value that goes to the sensor is checked first: the boxes against the window's
    // limits, then everything against what its field can hold.
    if (!ValidateAll() || !FieldsFit(Collect(), controls)) {
        LogDiagnostic(QStringLiteral("frmMain.cmdProgramSettings_Click - end"));
        return;
    }
    // Both buttons stay disabled for the run and are enabled again before any outcome is reported,
    // on every path through the try below.
    m_programming = true;
    w.cmdProgramSettings->setEnabled(false);
    w.cmdCancelEdit->setEnabled(false);
    const EditedParameters values = Collect();
    bool lost = false;
    QString error;
    QList<ParameterMismatch> mismatches;
    bool refused = false;
    try {
        // The fields were checked above, with the controls to blink; nothing is refused here.
        mismatches = ProgramSensorParameters(*s, values, controls, [this](const QString& text) {
                         w.Message1(text);
                     }).mismatches;
        // Only a run with no mismatch reads the whole sensor back into the window.
        if (mismatches.isEmpty())
            w.GetAndDisplayAllSensorParameters();
    } catch (const KestaError& e) {
        lost = true;
        // A KestaError whose number is not a link error is taken as a refused value rather than a
        // lost connection.
        refused = !LinkErrors::IsLinkError(e.Number());
        error = e.Description();
    }
    m_programming = false;
    w.cmdProgramSettings->setEnabled(true);
    w.cmdCancelEdit->setEnabled(true);
    if (refused) {
        // A value the sensor object would not send is no lost sensor: say which, keep the edit.
        w.Message1(error);
        w.Message1(QStringLiteral("Programming incomplete: program the sensor again"));
    } else if (lost) {
        // Some writes may have reached the sensor and some not: it holds neither set for sure.
        w.Message1(QStringLiteral("Programming incomplete: program the sensor again"));
        w.LostCommunicationWithSensor(error);
    } else if (mismatches.isEmpty()) {
        w.Message1(QStringLiteral("Programming complete"));
        // Edit mode ends only here; every other outcome keeps the edit so the sensor can be
        // programmed again.
        EditMode(false);
    } else {
        // The user's values stay in the boxes, so programming can simply be tried again; the
        // controls of the values that did not take blink.
        QList<QWidget*> controls;
        for (const ParameterMismatch& m : mismatches) {
            w.Message1(m.Message());
            controls << ControlFor(m.name);
        }
        Blink(controls);
        w.Message1(QStringLiteral("Programming incomplete: program the sensor again"));
    }
    LogDiagnostic(QStringLiteral("frmMain.cmdProgramSettings_Click - end"));
}

// Maps a parameter name, as used in FieldsFit's lines and in mismatch names, to its control by
// linear search; an unknown name gives nullptr. DigOuts maps to the mid-zone list.
QWidget* ParameterEditor::ControlFor(const QString& parameter) const {
    const QList<std::pair<const char*, QWidget*>> controls = {
        {"Range1", w.txtRange1},
        {"Range2", w.txtRange2},
        {"CloseSetpointDist", w.txtCloseSetpoint},
        {"FarSetpointDist", w.txtFarSetPoint},
        {"UserSpecMaxRange", w.txtUserSpecMaxRange},
        {"SwitchMode", w.opSwitchMode},
        {"mV_or_uA1", w.txtVoltsOrMilliamps1},
        {"mV_or_uA2", w.txtVoltsOrMilliamps2},
        {"LostEchomV_or_uA", w.txtVorIforNoEcho},
        {"DigOuts", w.cboMidZone},
        {"Hysteresis", w.txtHysteresis},
        {"SoftwareTriggerMode", w.cboTriggerMode},
        {"BoxcarAvg", w.cboAverageType},
        {"AverageLen", w.cboAverageLength},
        {"NoEchoTimeout", w.txtNoEchoTimeout},
        {"PingInterval", w.txtSampleRate},
        {"ManualTemperatureCompensation", w.opPresetTemperature},
        {"ManualTemperature", w.txtManualTemperature},
        {"UserDescription", w.txtUserDescription},
        {"SelfHeatAdjDisabled", w.chkSelfHeatCorr},
        {"Thresh1", w.cboLpThresh[0]},
        {"Thresh2", w.cboLpThresh[1]},
        {"Thresh3", w.cboLpThresh[2]},
        {"Thresh4", w.cboLpThresh[3]},
        {"Thresh2Time", w.txtLpThresh2Time},
        {"Thresh3Time", w.txtLpThresh3Time},
        {"Thresh4Time", w.txtLpThresh4Time},
        {"GainSwitchUsecLp", w.txtGainSwitchUsecLp},
        {"LockOutLp", w.txtLpLockout},
        {"SpThresh1", w.cboSpThresh[0]},
        {"SpThresh2", w.cboSpThresh[1]},
        {"SpThresh3", w.cboSpThresh[2]},
        {"SpThresh4", w.cboSpThresh[3]},
        {"SpThresh2Time", w.txtSpThresh2Time},
        {"SpThresh3Time", w.txtSpThresh3Time},
        {"SpThresh4Time", w.txtSpThresh4Time},
        {"GainSwitchUsecSp", w.txtGainSwitchUsecSp},
        {"AlternateCrossovers", w.cboAlternateCrossovers},
        {"LockoutSpTemp1", w.txtSpLockoutTemp1},
        {"LockoutSpTemp2", w.txtSpLockoutTemp2},
        {"LockoutSpTemp3", w.txtSpLockoutTemp3},
        {"Xmit10V", w.cboTransmitPower},
        {"MasterSlave", w.cboMasterSlave},
        {"LedOperation", w.cboLedOperation},
        {"EnhancedCloseTargetCheck", w.chkECTC},
    };
    for (const auto& [name, control] : controls)
        if (parameter == QLatin1String(name))
            return control;
    return nullptr;
}

// Discards the edit by rereading every parameter from the sensor; ignored while programming. If
// the read fails, communication is reported lost and edit mode stays on.
void ParameterEditor::CancelEdit() {
    if (m_programming)
        return;
    StopBlinking();
    w.AllWhiteBackgrounds();
    try {
        w.GetAndDisplayAllSensorParameters();
    } catch (const KestaError& e) {
        w.LostCommunicationWithSensor(e.Description());
        return;
    }
    EditMode(false);
}
