#pragma once

#include <QObject>

class frmMain;

// The main window's calibration commands, on the sensor it shows: Tools > Calibrate Voltage (or
// Current) with its warning, Calibrate Temperature and Display Temperature Cal. It lives as a
// child of the window, connects itself to the menu entries and keeps them enabled only while a
// sensor with firmware is shown and no edit is pending.
class CalibrationCommands : public QObject {
    Q_OBJECT
public:
    explicit CalibrationCommands(frmMain& window);

    // mnuCalVorI: the warning, then the output calibration window; both modal.
    void CalibrateOutput();
    // mnuCalTemperature: the temperature calibration window, modal.
    void CalibrateTemperature();
    // mnuDispTempCal: the stored correction in the message list.
    void DisplayTemperatureCal();

private:
    void RefreshEnabled();

    frmMain& m_window;
};
