#pragma once

#include <QDialog>
#include <QObject>

class QCheckBox;
class QLabel;
class QPushButton;
class frmMain;

// What Help > Save Support Bundle asks first: whether a waveform of each sensor goes along.
class frmSupportBundle : public QDialog {
    Q_OBJECT
public:
    explicit frmSupportBundle(QWidget* parent = nullptr);

    QLabel* lblBundle = nullptr;
    QCheckBox* chkBundleWaveforms = nullptr;
    QPushButton* cmdSaveBundle = nullptr;
    QPushButton* cmdCancelBundle = nullptr;
};

// Help > Save Support Bundle: the dialog, the viewer's warning when waveforms go along, the file
// dialog, then one bus job that reads every sensor the search found and writes the archive
// (src/bundle). The window's events run inside it; every other way into the bus waits.
class SupportBundleCommands : public QObject {
    Q_OBJECT
public:
    explicit SupportBundleCommands(frmMain& window);

    // The file name the save dialog offers: the time it is made, so bundles do not overwrite.
    static QString SuggestedName();

private:
    void Ask();
    void Save(const QString& path, bool waveforms);

    frmMain& m_window;
};
