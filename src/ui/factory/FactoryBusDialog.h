#pragma once

#include <QDialog>
#include <QList>
#include <functional>

class QPushButton;
class frmMain;

// What the factory's small windows share. They drive the bus themselves for as long as they are
// open, so the main window's status poll is held from the moment they show until they hide.
// Every click or timer of theirs that talks to the bus runs as a bus job of the main window's
// guard, and the buttons that start one are grey while any job holds the bus, so a click that
// lands inside a job's wait starts nothing. A close asked for while the window's own job runs
// (its close button, Esc, the title bar) is only noted: the job sees CloseRequested() at its
// next safe point and the window closes once the job has ended, so nothing the job uses is
// taken down under it.
//
// Open these windows once the bus is free (frmMain::WhenBusFree): their own jobs wait for the
// bus, and one opened inside another job would wait for as long as it is open.
class FactoryBusDialog : public QDialog {
    Q_OBJECT
public:
    FactoryBusDialog(frmMain& main, QWidget* parent, const char* name);

    // The window's own bus job is running.
    bool JobRunning() const { return m_jobRunning; }
    // The window has closed, or is closing; no job of its own runs any more.
    bool Closed() const { return m_closed; }

    void done(int result) override;

protected:
    // Runs work as a bus job now, or once the bus is free; nothing runs once the window closed.
    void RunJob(const QString& name, std::function<void()> work);
    // The window should go (its own close, or the program ending): a job leaves at this point.
    bool CloseRequested() const;
    // A button that starts a job: enabled only while the bus is free.
    void AddJobButton(QPushButton* button);
    // Called once, when the window really closes (no job of its own running).
    virtual void WindowClosing() {}

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

    frmMain& m_main;

private:
    void RefreshButtons();

    QList<QPushButton*> m_jobButtons;
    bool m_jobRunning = false;
    bool m_closeRequested = false;
    int m_closeResult = Rejected;
    bool m_closed = false;
    bool m_holdingPoll = false;
};
