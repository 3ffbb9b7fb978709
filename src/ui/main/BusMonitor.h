#pragma once

#include <QDockWidget>

class QAction;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableView;
class QTimer;
class BusMonitorModel;
class frmMain;

// View > Bus Monitor: a dock with the live traffic of the sensor bus, one line per frame: time
// to the millisecond, direction, the bytes in hex, the ID tag and command, a mark on a bad
// checksum, an unmatched answer or a missing one, and the response time. Pause, a filter by ID
// tag, and Save, which writes the lines shown in the traffic log's own format.
//
// It only reads the record the link keeps anyway (SensorCommunication::Traffic), and only while it
// is shown: at most ten times a second, never from inside an exchange. The bus runs the same
// whether it is open or not.
class BusMonitor : public QDockWidget {
    Q_OBJECT
public:
    static constexpr int kRefreshMs = 100;

    explicit BusMonitor(frmMain& window);

    BusMonitorModel& Model() { return *m_model; }
    // Takes in what the link recorded since the last look (what the refresh timer does).
    void Refresh();
    // Writes the lines shown, after the log's header lines; true only when the file reads back
    // as written. *lineCount: the traffic lines written (the header not counted).
    bool SaveTo(const QString& path, QString* error, int* lineCount = nullptr);

    QAction* mnuBusMonitor = nullptr; // View > Bus Monitor
    QTableView* tblTraffic = nullptr;
    QPushButton* cmdMonitorPause = nullptr;
    QSpinBox* spnMonitorIDTag = nullptr; // the ID tag filter; its lowest value means all
    QPushButton* cmdMonitorClear = nullptr;
    QPushButton* cmdMonitorSave = nullptr;
    QLabel* lblMonitorState = nullptr;
    QTimer* tmrMonitorRefresh = nullptr;

private:
    void UpdateRunning();
    void ShowState();
    void Save();

    frmMain& m_window;
    BusMonitorModel* m_model = nullptr;
    quint64 m_seen = 0;   // newest sequence number taken in
    quint64 m_missed = 0; // frames the record no longer held when the monitor looked
};
