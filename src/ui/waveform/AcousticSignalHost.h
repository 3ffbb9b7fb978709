#pragma once

#include "waveform/WaveformFile.h"

#include <QString>
#include <cstdint>

class AppState;
class QWidget;
class Sensor;

// What the waveform viewer needs of the window that opens it (the main window), and nothing
// more: the shared bus and sensor table, which sensor is selected there, and a few things that
// window shows or does. The viewer's bus work goes through App().Bus() like every other job.
class AcousticSignalHost {
public:
    // What the opening window shows of its selected sensor, for the viewer's heading.
    struct SensorLabels {
        QString serialNumber;
        QString userDescription;
        QString manualTemperature; // with its unit
        QString sensitivity;       // the sensitivity preset the window names for the sensor
    };

    virtual ~AcousticSignalHost() = default;

    virtual AppState& App() = 0;
    // ID tag of the sensor selected in the opening window; -1 when none is.
    virtual int SelectedIDTag() const = 0;
    virtual SensorLabels SelectedSensorLabels() const = 0;
    // The transmit power that window holds for the selected sensor as programmed (0 normal,
    // 1 high): what closing the viewer puts back if a capture left the sensor otherwise.
    virtual int TransmitPowerSelection() const = 0;
    // A raw temperature count as the opening window shows temperatures (unit and format).
    virtual QString TemperatureText(int32_t count) const = 0;
    // Adds a line to the opening window's message list.
    virtual int Message1(const QString& text) = 0;
    // Prints a picture of the window (the print dialog first); false when nothing was printed.
    virtual bool PrintWindow(QWidget* window) = 0;
    // What a text waveform file records of the opening window for `sensor`, the sensor it shows:
    // its parameters and read-outs as shown. Runs inside the viewer's bus job; link errors go to
    // the caller.
    virtual WaveformTextFields TextFileFields(Sensor& sensor) = 0;
};
