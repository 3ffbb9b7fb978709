#pragma once

#include <QObject>
#include <QString>

class QAction;
class QTimer;
class frmMain;

// Reconnecting by itself: when the converter behind the window's port is unplugged, the window
// says so and waits; when it is plugged in again (the same device, or a device under the port's
// number again) the port is reopened and the bus searched, without a click, and the message list
// says whether the sensor that was lost is there again. Settings > Reconnect Automatically turns
// it off: the window then says the converter is back and waits for Establish Communication.
//
// The watch looks for the port's device once a second and never touches the port itself;
// reopening is a bus job like any other, so it never starts inside another one.
class AutoReconnect : public QObject {
    Q_OBJECT
public:
    static constexpr int kWatchIntervalMs = 1000;

    explicit AutoReconnect(frmMain& window);

    // Asked by the search before it walks the bus (inside its job). True when the port's
    // converter is gone: the window has said so, closed the dead port and waits; the search has
    // nothing to walk.
    bool ConverterGone();
    // Called by a status poll that waits for its sensor without a time-out, between two tries
    // (inside its job): the poll holds the bus all along, so it takes the converter back itself,
    // reopening the port once the converter is there again, and the poll's own lines say so.
    void WithinPollRetry();
    // The port whose converter is awaited; 0 when none is.
    int WaitingForPort() const { return m_gonePort; }

    QAction* mnuReconnect = nullptr; // Settings > Reconnect Automatically
    QTimer* tmrConverterWatch = nullptr;

private:
    void Look();
    // The converter of `port` is gone: said, the poll stopped, the dead port closed.
    void Gone(int port);
    void Reconnect();
    void SearchFinished();
    void Message(const QString& text);

    frmMain& m_window;
    int m_gonePort = 0;
    int m_lostIDTag = -1;    // the sensor shown when the converter went
    int m_lastShownTag = -1; // the sensor the window showed at the last look
    bool m_backSaid = false; // "back" said while reconnecting is off, or the port would not open
    bool m_searchAsked = false;
    int m_foundAgainTag = -1;   // the sensor the reconnect's search looks for
    bool m_pollSawGone = false; // a poll without time-out saw the converter go
};
