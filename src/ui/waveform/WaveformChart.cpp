/*
 * Plots a trace's signal and threshold voltages against distance on one shared pair of value axes,
 * with a dashed vertical cursor that follows the mouse. ShowPlot keeps a copy of the plot, so
 * PointAt can snap the mouse position to the nearest row. Each mouse move emits that row, leaving
 * the view emits no row, and a resize redraws the cursor at its remembered row. Both ShowPlot and
 * ClearPlot drop the cursor.
 */
#include "ui/waveform/WaveformChart.h"

#include "waveform/EchoReadout.h"

#include <QChart>
#include <QGraphicsLineItem>
#include <QLineSeries>
#include <QMouseEvent>
#include <QValueAxis>
#include <cmath>

namespace {
// A round step (1, 2 or 5 times a power of ten) giving about `ticks` intervals over span.
double NiceStep(double span, int ticks) {
    // Example: span 37 with 8 ticks gives raw 4.625 and power 1; 1 and 2 are too small, so the
    // step is 5. Span 0.3 gives raw 0.0375 and power 0.01, so the step is 0.05. The span must be
    // positive for log10.
    const double raw = span / ticks;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0})
        if (raw <= m * power)
            return m * power;
    return 10.0 * power;
}

QString LabelFormat(double step) {
    // A step of 5 gives "%.0f", 0.5 gives "%.1f", and 0.05 or anything smaller gives "%.2f".
    if (step >= 1.0)
        return QStringLiteral("%.0f");
    return step >= 0.1 ? QStringLiteral("%.1f") : QStringLiteral("%.2f");
}
} // namespace

WaveformChart::WaveformChart(QWidget* parent) : QChartView(parent) {
    auto* chart = new QChart;
    chart->setTitle(QStringLiteral("Ultrasonic Signal"));
    chart->setBackgroundBrush(Qt::white);
    chart->setPlotAreaBackgroundVisible(false);
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setMargins(QMargins(4, 4, 4, 4));

    m_signal = new QLineSeries(chart);
    m_signal->setName(QStringLiteral("Signal"));
    m_signal->setPen(QPen(Qt::black, 1.2));
    m_threshold = new QLineSeries(chart);
    m_threshold->setName(QStringLiteral("Threshold"));
    m_threshold->setPen(QPen(Qt::red, 1.6));
    chart->addSeries(m_signal);
    chart->addSeries(m_threshold);

    m_axisX = new QValueAxis(chart);
    m_axisX->setTitleText(DistanceAxisTitle(1));
    m_axisX->setTickType(QValueAxis::TicksDynamic);
    // Anchoring at 0 puts the grid lines on multiples of the interval, not at the axis minimum.
    m_axisX->setTickAnchor(0.0);
    m_axisY = new QValueAxis(chart);
    m_axisY->setTickType(QValueAxis::TicksDynamic);
    m_axisY->setTickAnchor(0.0);
    // The Y grid stays at 0.5 V whatever the range; only the X step is recomputed for each plot.
    m_axisY->setTickInterval(0.5);
    m_axisY->setTitleText(QStringLiteral("Volts"));
    m_axisY->setLabelFormat(QStringLiteral("%.1f"));
    chart->addAxis(m_axisX, Qt::AlignBottom);
    chart->addAxis(m_axisY, Qt::AlignLeft);
    for (QLineSeries* s : {m_signal, m_threshold}) {
        s->attachAxis(m_axisX);
        s->attachAxis(m_axisY);
    }
    // The view comes with a chart of its own, which it lets go of, undeleted, when given ours.
    QChart* builtIn = this->chart();
    setChart(chart);
    delete builtIn;
    setRenderHint(QPainter::Antialiasing);
    // The read-out follows the mouse without a button held.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);

    // The cursor is a graphics item inside the chart, drawn above both series (z 10) and hidden
    // until a row is under the mouse.
    m_cursor = new QGraphicsLineItem(chart);
    m_cursor->setPen(QPen(QColor(0, 90, 200), 1, Qt::DashLine));
    m_cursor->setZValue(10);
    m_cursor->hide();
    // Called last, because it needs the series, the axes and the cursor to exist.
    ClearPlot();
}

void WaveformChart::ShowPlot(const TracePlot& plot, int distanceUnit) {
    m_plot = plot;
    QList<QPointF> signal;
    QList<QPointF> threshold;
    signal.reserve(static_cast<qsizetype>(plot.Rows.size()));
    threshold.reserve(static_cast<qsizetype>(plot.Rows.size()));
    for (const PlotRow& r : plot.Rows) {
        signal.append(QPointF(r.Distance, r.SignalVolts));
        threshold.append(QPointF(r.Distance, r.ThresholdVolts));
    }
    // replace swaps each series' points in one call rather than point by point.
    m_signal->replace(signal);
    m_threshold->replace(threshold);
    m_axisX->setTitleText(DistanceAxisTitle(distanceUnit));
    // A span of zero (every row at distance 0) would make no axis at all.
    const double xMax = plot.Axes.XMax > plot.Axes.XMin ? plot.Axes.XMax : plot.Axes.XMin + 1.0;
    // The span is the rows' own; only the grid lines fall on round numbers.
    m_axisX->setRange(plot.Axes.XMin, xMax);
    const double step = NiceStep(xMax - plot.Axes.XMin, 8);
    m_axisX->setTickInterval(step);
    m_axisX->setLabelFormat(LabelFormat(step));
    m_axisY->setRange(plot.Axes.YMin, plot.Axes.YMax);
    // A row from the previous plot may not exist in this one, so the cursor is dropped until the
    // mouse moves.
    m_cursorRow.reset();
    m_cursor->hide();
}

void WaveformChart::ClearPlot() {
    m_plot = TracePlot{};
    m_signal->clear();
    m_threshold->clear();
    m_axisX->setRange(0.0, 1.0);
    // With no plot, the axes show fixed ranges of 0..1 on X and 1..4 V on Y.
    m_axisY->setRange(1.0, 4.0);
    m_cursorRow.reset();
    m_cursor->hide();
}

std::optional<PlotRow> WaveformChart::PointAt(const QPoint& viewPos) {
    // The view position is mapped to scene and then chart coordinates; outside the plot area, or
    // with no rows, the result is no row and the cursor is hidden.
    const QPointF scenePos = mapToScene(viewPos);
    const QPointF chartPos = chart()->mapFromScene(scenePos);
    std::optional<PlotRow> row;
    if (!m_plot.Rows.empty() && chart()->plotArea().contains(chartPos))
        row = RowNearest(m_plot, chart()->mapToValue(chartPos, m_signal).x());
    PlaceCursor(row);
    return row;
}

void WaveformChart::mouseMoveEvent(QMouseEvent* event) {
    // Every move emits a row, or no row outside the plot area, so listeners can clear their
    // read-out.
    emit cursorRow(PointAt(event->position().toPoint()));
    QChartView::mouseMoveEvent(event);
}

void WaveformChart::leaveEvent(QEvent* event) {
    PlaceCursor(std::nullopt);
    emit cursorRow(std::nullopt);
    QChartView::leaveEvent(event);
}

void WaveformChart::resizeEvent(QResizeEvent* event) {
    QChartView::resizeEvent(event);
    // The base class lays out the plot area again first; the cursor line is then rebuilt from the
    // remembered row, because its pixel ends have moved.
    PlaceCursor(m_cursorRow);
}

void WaveformChart::PlaceCursor(const std::optional<PlotRow>& row) {
    m_cursorRow = row;
    if (!row) {
        m_cursor->hide();
        return;
    }
    // The line runs from the Y axis maximum down to its minimum at the row's distance, so it spans
    // the full plot height.
    const QPointF top = chart()->mapToPosition(QPointF(row->Distance, m_axisY->max()), m_signal);
    const QPointF bottom = chart()->mapToPosition(QPointF(row->Distance, m_axisY->min()), m_signal);
    m_cursor->setLine(QLineF(top, bottom));
    m_cursor->show();
}
