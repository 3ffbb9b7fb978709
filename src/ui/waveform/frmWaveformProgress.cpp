/*
 * A frameless-looking tool window that carries a 0 to 100 bar for the viewer's captures.
 * ShowProgress both sets the value and brings the window up centred over its parent the first time
 * it is needed, and the caller hides it again.
 */
#include "ui/waveform/frmWaveformProgress.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

frmWaveformProgress::frmWaveformProgress(QWidget* viewer)
    : QWidget(viewer, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("frmWaveformProgress"));
    setWindowTitle(tr("Collecting Data"));
    lblProgress = new QLabel(tr("Collecting ultrasonic data from the sensor ..."), this);
    lblProgress->setObjectName(QStringLiteral("lblProgress"));
    pbProgress = new QProgressBar(this);
    pbProgress->setObjectName(QStringLiteral("pbProgress"));
    pbProgress->setRange(0, 100);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblProgress);
    layout->addWidget(pbProgress);
    setMinimumWidth(320);
}

// The value is always set; placement happens only while hidden, so a visible window is not moved
// again.
void frmWaveformProgress::ShowProgress(int value) {
    pbProgress->setValue(value);
    if (isVisible())
        return;
    adjustSize();
    if (QWidget* viewer = parentWidget()) {
        const QPoint centre = viewer->mapToGlobal(viewer->rect().center());
        // Example: viewer centre at global (500, 400) and a 320 by 80 window gives a top-left
        // corner of (340, 360).
        move(centre - QPoint(width() / 2, height() / 2));
    }
    show();
}
