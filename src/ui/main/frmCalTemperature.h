#pragma once

#include "ui/main/CalibrationDialog.h"

class QLabel;
class QPushButton;

// Temperature calibration of the shown sensor: each click moves the stored correction
// TemperatureCal one step, restarts the sensor and shows the temperature it now measures.
class frmCalTemperature : public CalibrationDialog {
    Q_OBJECT
public:
    explicit frmCalTemperature(frmMain& main);

    QLabel* lblTemperature2;
    QLabel* lblTemperatureUnits2;
    QLabel* lblTemperatureCal;
    QPushButton* cmdIncTemperature2;
    QPushButton* cmdDecTemperature2;
    QPushButton* cmdClose;

private:
    void Change(int32_t delta);
    void ShowTemperature(Sensor& sensor, int32_t correction);
};
