#pragma once

#include <cstdint>

#include "core/EditLimits.h"
#include "core/EntryChecks.h"
#include "core/SensorProgrammer.h"
#include "params/FactoryDefaults.h"
#include "params/SettingsFileReader.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <array>
#include <vector>

class frmMain;
class ParameterToolTips;
class QLineEdit;
class QWidget;

// Properties of a box whose text is coarser than the sensor's value (times in ticks, the sample
// rate): the value shown and the text it was shown as. While the text is unchanged the editor
// gives back the value itself.
inline constexpr const char* kSensorValueProperty = "sensorValue";
inline constexpr const char* kShownTextProperty = "shownText";

// Shows value as text in box and remembers both.
void ShowKeptValue(QLineEdit* box, int32_t value, const QString& text);
// The remembered value while the box still shows its text, else fromText.
int32_t KeptValue(const QLineEdit* box, int32_t fromText);

// Editing, validating and programming the shown sensor's parameters in the main window.
//
// Touching any parameter control puts the window into edit mode (status poll off, Program and
// Cancel shown). Each text box is checked when the user leaves it; a rejected entry is named in
// the message list, blinks red and keeps the focus. Program writes everything, restarts the
// sensor and reads it back; only when the sensor holds what was written does the window leave
// edit mode.
class ParameterEditor : public QObject {
    Q_OBJECT
public:
    explicit ParameterEditor(frmMain& window);
    ~ParameterEditor() override;

    // The validate step of every box the shown sensor and output mode use, in window order;
    // false at the first failure, which shows its message, blinks and takes the focus (its tab
    // page comes forward). Boxes it rewrites unchanged keep their text, so an untouched window
    // stays out of edit mode.
    bool ValidateAll();
    // Switching on is ignored while the window refills its controls (ready mark clear);
    // switching off always works, and restarts the poll when automatic status update is on.
    void EditMode(bool on);
    bool InEditMode() const { return m_editMode; }

    // A value recalled from a settings file, in the sensor's units, put into the edit field for
    // an EEPROM address or pseudo-address (257 no echo, 258 far, 259 mid zone position 0..3,
    // 260 close, 261 manual blanking), converted to the display units. Other addresses and
    // missing values are ignored. Starts edit mode (when the window is ready). Values are not
    // validated here: Program checks them all.
    void ApplyRecalledValue(int address, const SettingValue& value);
    // Looks up the factory defaults for the shown sensor's part number and puts them into the
    // edit fields (edit mode on). "Part Number Not Found for Defaults" goes to the message list.
    void ShowDefaults();

    // cmdProgramSettings and cmdCancelEdit.
    void ProgramSettings();
    void CancelEdit();

    // What the edit controls hold, in the sensor's units: what ProgramSettings would write.
    // Distances are the held (validated) values.
    EditedParameters Collect() const;
    // The held distances, 1/128 inch.
    int32_t HeldRange1() const;
    int32_t HeldRange2() const;
    int32_t HeldCloseSetpoint() const;
    int32_t HeldFarSetpoint() const;
    int32_t HeldUserSpecMaxRange() const;
    bool SwitchModeChosen() const;
    // The DigOuts byte composed from cboNoEcho, cboGTFS, cboMidZone and cboLTCS.
    int32_t ComposedDigOuts() const;

    // The window has just shown what the sensor holds: from now on, until the next read, a box
    // whose value is exactly that is untouched. An untouched value is not held to the window's
    // limits (it may be stricter than a sensor leaves the factory with); every value, untouched
    // or not, must still fit its field before anything is written.
    void SensorValuesShown();
    // What the sensor held when the window last read it; nullptr before any read.
    const EditedParameters* HeldValues() const { return m_heldKnown ? &m_held : nullptr; }

    // The shown sensor, its limits and the window's units, as the entry checks see them.
    EntryContext Context() const;

    // The limits in force for the shown sensor (refreshed when a sensor or none is shown, and
    // when a unit changes), and the parameter controls' tooltips that tell them.
    const EditLimits& Limits() const { return m_limits; }
    void RefreshLimits();

    // The controls on the blinking list (rejected entries), for tests and printing.
    QList<QWidget*> BlinkingControls() const;

signals:
    void editModeChanged(bool on);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Box;
    void Connect();
    void Touched();
    bool Relevant(const QLineEdit* e) const;
    bool Validate(QLineEdit* e);
    bool ValidateBox(const Box& b);
    bool ValidateDistance(const Box& b);
    bool Untouched(const Box& b) const;
    bool DistanceUntouched(const QLineEdit* e, int32_t counts) const;
    void NoteHiddenBox(const QLineEdit* e);
    void NoteUnshownRecall(int address, int32_t value, const QString& bits, const QString& shown);
    bool FieldsFit(const EditedParameters& values, const ModelControls& controls);
    bool Reject(QLineEdit* box, const QString& message, const QList<QWidget*>& together = {});
    void NormalBackground(QLineEdit* e);
    void ShowBox(QLineEdit* e);
    void ReformatDistance(QLineEdit* e);
    int32_t* HeldFor(const QLineEdit* e);
    void ShowNoEchoTime();
    void Blink(const QList<QWidget*>& controls);
    void BlinkTick();
    QWidget* ControlFor(const QString& parameter) const;
    void StopBlinking();
    void OutputModeChosen();
    void SensitivityChosen(int index);
    void MarkSensitivity();
    void SetDistance(QLineEdit* e, int32_t counts);

    frmMain& w;
    std::vector<Box> m_boxes;
    EditLimits m_limits;
    ParameterToolTips* m_toolTips = nullptr; // a child of the window
    bool m_editMode = false;
    bool m_validating = false;
    bool m_programming = false;
    bool m_marking = false;
    QList<bool> m_enabledBefore; // the commands edit mode switches off, as they were
    QList<QPointer<QWidget>> m_blinking;
    int m_blinkCount = 0;
    DisplayDefaults m_defaults;
    EditedParameters m_held; // what the sensor held when the window last read it
    bool m_heldKnown = false;
};
