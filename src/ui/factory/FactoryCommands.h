#pragma once

#include <QObject>

#include <functional>

class frmMain;

// The factory bench's ways in from the main window: Tools > Factory Window and Tools > Block
// Distance (both shown in factory mode only) and the change-EEPROM window that the start-up
// option shows instead of the status poll. It lives as a child of the main window.
class FactoryCommands : public QObject {
    Q_OBJECT
public:
    explicit FactoryCommands(frmMain& window);

    // mnuInternal: the factory window, modal, with the status poll held while it is open.
    void ShowFactoryWindow();
    // mnuBlockDistance: the block distance of the shown sensor, modal; the window holds the poll.
    void ShowBlockDistance();
    // The change-EEPROM window, modal; the window holds the poll.
    void ShowChangeEeprom();
    // What the factory window's CE Test button opens once the bench has closed; without one the
    // button is not shown.
    void SetCeTestOpener(std::function<void()> open) { m_ceTestOpener = std::move(open); }

private:
    void RefreshEnabled();

    frmMain& m_window;
    std::function<void()> m_ceTestOpener;
};
