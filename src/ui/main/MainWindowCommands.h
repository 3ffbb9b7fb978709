#pragma once

#include <QObject>

class frmMain;

// The main window's file, print and ID-tag commands: File > Save Settings, Recall Settings and
// Print, Tools > Write Settings File, and the Change ID Tag button. It lives as a child of the
// window, connects itself to the window's menu entries and button, and keeps them enabled only
// while a sensor with firmware is shown.
class MainWindowCommands : public QObject {
    Q_OBJECT
public:
    explicit MainWindowCommands(frmMain& window);

    // A link error while a command talked to the shown sensor: say so, stop the poll and search
    // again, as the window does for any sensor that stops answering.

    // mnuPrint: a picture of the main window on paper.
    void PrintWindow();
    // cmdChangeIDTag: the ID tag dialog, modal.
    void ChangeIDTag();

private:
    // Sets what the commands may do for what the window shows now.
    void RefreshEnabled();

    frmMain& m_window;
};
