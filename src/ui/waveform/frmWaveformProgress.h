#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

// A small window on top of the viewer while data is being collected: how far the transfer is.
// It has nothing to click; the capture ends by itself, or when the viewer is closed.
class frmWaveformProgress : public QWidget {
    Q_OBJECT
public:
    explicit frmWaveformProgress(QWidget* viewer);

    // Shows the window centred over the viewer (if hidden) with the value, 0 to 100.
    void ShowProgress(int value);

    QLabel* lblProgress;
    QProgressBar* pbProgress;
};
