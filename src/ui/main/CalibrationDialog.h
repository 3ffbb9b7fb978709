#pragma once

#include <QDialog>
#include <QList>
#include <functional>

class QPushButton;
class Sensor;
class frmMain;

// What the two calibration windows share: they work on the sensor the main window shows, with
// the status poll stopped while they are open; every click that talks to the sensor is a bus
// job, and the buttons stay grey while any job holds the bus; a link error closes the window and
// is the main window's lost communication. Whichever way the window goes (its own button, Esc,
// the title bar, a lost sensor, the program ending), the sensor is first left as it was found
// (RestoreSensor), once.
class CalibrationDialog : public QDialog {
    Q_OBJECT
public:
    CalibrationDialog(frmMain& main, const char* name);
    ~CalibrationDialog() override;

    int IDTag() const { return m_idTag; }
    // The sensor has been left as it was found (or that was attempted).
    bool Ended() const { return m_ended; }
    // Ends the calibration unless that has happened: the way out when the window was taken
    // down by something other than itself.
    void EndIfOpen();

protected:
    // A bus job on the shown sensor, looked up by its ID tag now: `work` gets it when it is
    // still on the bus. Nothing runs once the window is on its way out.
    void SensorJob(const QString& name, std::function<void(Sensor&)> work);
    // Buttons that start a job: enabled only while the bus is free and the window is working.
    void AddJobButton(QPushButton* button);
    // The window is ready for clicks (its opening job is done).
    void SetWorking(bool on);
    // Puts the sensor back as it was before the window opened; runs inside a bus job, and must
    // not rely on the sensor answering.
    virtual void RestoreSensor(Sensor& sensor);

    // Esc, the title bar's close and the window's own exit button all end here.
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    frmMain& m_main;

private:
    // Runs inside a bus job: restores the sensor, closes the window and, unless the sensor or
    // the program is being lost, lets the poll run again.
    void Finish(bool resumePoll);
    void RefreshButtons();

    int m_idTag;
    bool m_pollWasRunning = false;
    bool m_working = false;
    bool m_ending = false;
    bool m_ended = false;
    QList<QPushButton*> m_jobButtons;
};
