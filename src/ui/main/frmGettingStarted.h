#pragma once

#include <QDialog>
#include <QList>

class MainWindowHooks;
class QLabel;
class QProgressBar;
class QPushButton;

// Getting_Started: finds the USB converter's port by listing the openable ports before and after
// the user plugs the converter in, then opens that port and searches for sensors.
class frmGettingStarted : public QDialog {
    Q_OBJECT
public:
    explicit frmGettingStarted(MainWindowHooks& hooks, QWidget* parent = nullptr);

    static QString ConnectionInstructions();

    QLabel* Label2; // what the user should do now, and the outcome
    QLabel* Label3; // progress of the port determination
    QProgressBar* ProgressBar1;
    QPushButton* btnReady;
    QPushButton* btnContinue;
    QPushButton* btnRetrySearch;
    QPushButton* btnClose;

    static constexpr int kHighestPort = 256;
    // How long the ports are given to settle before they are listed, and how long the outcome
    // stays up with the window busy. Both as users see them; test runs shorten them in the
    // settings store ("GettingStarted/SettlingMs", "GettingStarted/SuccessPauseMs").
    static constexpr int kSettlingMs = 1000;
    static constexpr int kSuccessPauseMs = 1500;
    static constexpr int kTries = 3;

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void btnReady_Click();
    void btnContinue_Click();
    void btnRetrySearch_Click();
    void ShowStart(const QString& text);
    void ListPortsBefore();
    void RunDiscovery();
    // The port was found: open it (or, on a retry, just search again) and report the outcome.
    void UsePort(int port);
    // Every port that can be opened now; false when the user closed the window meanwhile.
    bool ListAvailablePorts(QList<int>& ports, int progressFrom, int progressTo);
    // Waits with the window running; false when the user closed the window meanwhile.
    bool Pause(int milliseconds);
    static int SettlingMs();
    void SetBusy(bool busy);

    MainWindowHooks& m_hooks;
    QList<int> m_before;
    QList<int> m_after;
    bool m_busy = false;
    bool m_closed = false;
    bool m_retrying = false;
};
