#pragma once

#include "waveform/TracePlot.h"

#include <QChartView>
#include <optional>

class QGraphicsLineItem;
class QLineSeries;
class QValueAxis;

// The chart of one tab: the signal in black and the threshold staircase in red over distance,
// drawn from the rows PlotDataRows worked out, with a cursor line under the mouse.
class WaveformChart : public QChartView {
    Q_OBJECT
public:
    explicit WaveformChart(QWidget* parent = nullptr);

    // Draws these rows with their axis span; the unit names the X axis.
    void ShowPlot(const TracePlot& plot, int distanceUnit);
    // No curve (a trace with too few samples, or none yet).
    void ClearPlot();
    const TracePlot& Plot() const { return m_plot; }

    QLineSeries* SignalSeries() const { return m_signal; }
    QLineSeries* ThresholdSeries() const { return m_threshold; }
    QValueAxis* AxisX() const { return m_axisX; }
    QValueAxis* AxisY() const { return m_axisY; }

    // The row under a point of the view, and the cursor line drawn there; nothing outside the
    // plot area or with no rows. Mouse moves come here too.
    std::optional<PlotRow> PointAt(const QPoint& viewPos);

signals:
    // The mouse is over the plot at this row, or (nullopt) has left it.
    void cursorRow(std::optional<PlotRow> row);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void PlaceCursor(const std::optional<PlotRow>& row);

    QLineSeries* m_signal;
    QLineSeries* m_threshold;
    QValueAxis* m_axisX;
    QValueAxis* m_axisY;
    QGraphicsLineItem* m_cursor;
    std::optional<PlotRow> m_cursorRow;
    TracePlot m_plot;
};
