#pragma once

#include <QObject>

class FactoryCommands;
class frmMain;

// The CE test's ways in, both in factory mode only: Tools > CE Test in the main window and the
// CE Test button of the factory window (which closes the bench first). It lives as a child of
// the main window.
class CeTestCommands : public QObject {
    Q_OBJECT
public:
    CeTestCommands(frmMain& window, FactoryCommands& factory);

    // The CE test window, modal; it holds the status poll while it is open.
    void ShowCeTest();

private:
    void RefreshEnabled();

    frmMain& m_window;
};
