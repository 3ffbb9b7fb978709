#pragma once

#include "core/CalibrationLimits.h"
#include "ui/main/CalibrationDialog.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

// The warning before the output calibration: it forces the sensor's output to full scale, which
// whatever hangs on that output will see. Proceed accepts, Abort and Esc reject.
class frmCalWarning : public QDialog {
    Q_OBJECT
public:
    frmCalWarning(QWidget* parent, bool current, bool switchMode);

    QLabel* lblWarning;
    QPushButton* cmdProceedWithCal;
    QPushButton* cmdAbortCal;
};

// Output calibration of the shown sensor: the sensor drives its analog output at full scale
// (10 V or 20 mA) and the user raises or lowers the stored full-scale count CalVal10V while
// watching a meter. A sensor in switch mode is put into linear mode meanwhile.
class frmCalVorI : public CalibrationDialog {
    Q_OBJECT
public:
    explicit frmCalVorI(frmMain& main);

    // The sensor was in switch mode when the window opened.
    bool SwitchModeRemembered() const { return m_switchModeRemembered; }

    QLabel* lblOutputing;
    QLabel* lblCalValue;
    QGroupBox* fraStep;
    QRadioButton* opCoarse;
    QRadioButton* opFine;
    QPushButton* cmdIncreaseVorI;
    QPushButton* cmdDecreaseVorI;
    QPushButton* cmdRestoreDefault;
    QPushButton* cmdExitCalV;

protected:
    void RestoreSensor(Sensor& sensor) override;

private:
    void Open(Sensor& sensor);
    void Change(int32_t direction);
    void Write(Sensor& sensor, int32_t value);
    void ShowValue(int32_t value);

    bool m_current;
    CalibrationLimits::OutputCalibration m_limits;
    bool m_switchModeRemembered = false;
};
