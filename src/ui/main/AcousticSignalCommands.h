#pragma once

#include "ui/waveform/AcousticSignalHost.h"

#include <QObject>

class frmMain;

// The main window's way to the waveform viewer: its Ultrasonic Waveform menu entry shows the
// warning (unless in factory mode) and then the viewer, modally, on the selected sensor, with
// the status poll paused meanwhile. It is also what the viewer knows of the main window.
class AcousticSignalCommands : public QObject, public AcousticSignalHost {
    Q_OBJECT
public:
    explicit AcousticSignalCommands(frmMain& window);

    // mnutopShowAcousticData.
    void ShowAcousticData();
    // A run for one waveform file named on the command line: the viewer alone, opened on it,
    // until the user closes it.
    void ShowFileAlone(const QString& path);

    // AcousticSignalHost
    AppState& App() override;
    int SelectedIDTag() const override;
    SensorLabels SelectedSensorLabels() const override;
    int TransmitPowerSelection() const override;
    QString TemperatureText(int32_t count) const override;
    int Message1(const QString& text) override;
    bool PrintWindow(QWidget* window) override;
    WaveformTextFields TextFileFields(Sensor& sensor) override;

private:
    frmMain& m_window;
};
