#pragma once

#include <QObject>
#include <QString>
#include <memory>

class frmMain;
class QLabel;
class QProcess;
class QProgressBar;

// Firmware programming through the firmware tool, and letting go of the port so the USB
// converter can be unplugged. Programming is one bus job from the sensor count to the tool's
// result: the port is closed and handed to the tool, the window is disabled and shows the tool's
// progress, and nothing else reaches the bus meanwhile. A successful run ends in a new search,
// after which the sensor the search found is checked for error bits.
class FirmwareCommands : public QObject {
    Q_OBJECT
public:
    explicit FirmwareCommands(frmMain& window);

    // mnuProgramFirmware, and the single-sensor no-firmware notice.
    void ProgramFirmware();
    // mnuRemoveUSB.
    void RemoveUSB();

    // How a run with the tool ended.
    enum class Outcome { Programmed, Failed, NotStarted, Ended, Silent, Abandoned };

private:
    void Run();
    Outcome RunTool();
    Outcome Follow(QProcess& tool);
    bool WaitWhileRunning(QProcess& tool, int ms);
    // Lets go of a tool that is still running without killing it.
    static void LeaveRunning(std::unique_ptr<QProcess> tool);
    void ShowProgress(int percent);
    void CheckErrorsAfterSearch();
    void Failed(const QString& why);

    frmMain& m_window;
    QLabel* m_progressLabel = nullptr;
    QProgressBar* m_progress = nullptr;
};
