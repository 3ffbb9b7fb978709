#pragma once

#include "core/ReadingLog.h"

#include <QDockWidget>
#include <QElapsedTimer>
#include <QList>
#include <QPointF>
#include <deque>
#include <vector>

class QCheckBox;
class QColor;
class QChartView;
class QComboBox;
class QLabel;
class QLineEdit;
class QLineSeries;
class QPushButton;
class QTimer;
class QValueAxis;
class frmMain;

// The shown sensor's distance and output over the last minutes, and a switch that logs every
// poll to a CSV file. It only listens to the main window's polls, so it costs the bus nothing.
// Docked at the bottom of the main window; View > Trend and Logging shows or hides it.
class TrendDock : public QDockWidget {
    Q_OBJECT
public:
    explicit TrendDock(frmMain& window);

    QChartView* chtTrend = nullptr;
    QComboBox* cboTrendMinutes = nullptr;
    QLabel* lblTrendState = nullptr;
    QCheckBox* chkLogReadings = nullptr;
    QLineEdit* txtLogFile = nullptr;
    QPushButton* btnLogFile = nullptr;
    QLabel* lblLogRows = nullptr;

    // The points now in the chart's window (for tests and the state line).
    int PointCount() const { return static_cast<int>(m_points.size()); }
    const ReadingLog& Log() const { return m_log; }
    // Unbroken runs drawn now, and marks where the shown sensor changed (for tests).
    int DistanceLineCount() const { return LineCount(m_distanceLines); }
    int SensorChangeMarkCount() const { return LineCount(m_changeMarks); }

private:
    struct Point {
        qint64 ms; // since the dock started
        int idTag;
        bool detected;
        int32_t range;
        double output;
        bool outputKnown;
    };
    void Polled(const PolledReading& reading);
    void LoggingToggled(bool on);
    void ChooseFile();
    // Asks whether to log to the next free numbered name beside a file that is not a readings
    // log; that name, or empty when the user declines.
    QString OfferNewFile(const QString& path);
    void Redraw();
    void Trim(qint64 nowMs);
    // Shows one series per line in the pool, growing it as needed; spare series are emptied.
    void Fill(std::vector<QLineSeries*>& pool, const QList<QList<QPointF>>& lines, QValueAxis* axis,
              const QColor& colour, Qt::PenStyle style);
    static int LineCount(const std::vector<QLineSeries*>& pool);

    frmMain& m_window;
    ReadingLog m_log;
    QString m_replacePath; // the file the user chose to replace at the next start of logging
    std::deque<Point> m_points;
    QElapsedTimer m_clock;
    qint64 m_lastPollMs = -1;
    bool m_dirty = false;
    QTimer* m_redraw = nullptr;
    std::vector<QLineSeries*> m_distanceLines;
    std::vector<QLineSeries*> m_outputLines;
    std::vector<QLineSeries*> m_changeMarks;
    QString m_outputUnit;
    QValueAxis* m_time = nullptr;
    QValueAxis* m_distanceAxis = nullptr;
    QValueAxis* m_outputAxis = nullptr;
};
