#pragma once

#include <QObject>

class frmMain;
class ParameterEditor;
class QTimer;
class QWidget;

// The tooltips of the main window's parameter controls: what each does, its unit and its limits
// for the shown sensor (ParameterHelp), and for a list its entries as the window offers them.
// Refresh() rewrites them all; the editor calls it whenever the limits in force change (another
// sensor, no sensor, another unit), and the tooltips follow the close-target check box and the
// refilling of a list by themselves.
class ParameterToolTips : public QObject {
    Q_OBJECT
public:
    ParameterToolTips(frmMain& window, const ParameterEditor& editor);

    void Refresh();
    // The tooltip text of one control as Refresh() sets it (for a control of another window:
    // its help with the entries that control offers).
    QString TextFor(QWidget* control) const;

private:
    frmMain& w;
    const ParameterEditor& m_editor;
    QTimer* m_pending = nullptr; // a list was refilled: one refresh once the refill is over
};
