#pragma once

#include "ui/factory/FactoryBusDialog.h"

#include <cstdint>

class QListWidget;
class QPushButton;
class QTimer;
class Sensor;

// The range and temperature of every sensor the last search found, one line each, refreshed
// pass after pass: each sensor is pinged by its ID tag, given 75 ms to measure and asked for its
// status. The main window's selection is left alone (selecting each sensor there would reload
// all its parameters), so it is still the one it was when the window closes.
//
// A pass is one bus job. Closing during a pass takes effect after the sensor being read; a timer
// that fires while a pass runs (inside its wait) starts nothing, and the next pass follows
// 70 ms after the last one ended.
class frmAllRanges : public FactoryBusDialog {
    Q_OBJECT
public:
    frmAllRanges(frmMain& main, QWidget* parent);

    QListWidget* lstAllRanges;
    QPushButton* cmdClose;
    QTimer* tmrAllRangesStart; // the first pass, 100 ms after opening
    QTimer* tmrUpdateRanges;   // each later pass, 70 ms after the one before

protected:
    void WindowClosing() override;

private:
    // "IDTag  7........123.46\"........19.9 Deg. C": the range in inches, the temperature in
    // degrees Celsius whatever the main window shows.
    static QString RangeLine(int idTag, int32_t range, int32_t temperatureCount, bool lowVoltage);
    static QString LostLine(int idTag);
    void StartPass();
    void UpdatePass();
    QString ReadLine(int idTag);

    bool m_passQueued = false;
};
