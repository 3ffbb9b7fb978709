#include "ui/main/TrendDock.h"

#include "base/Prompter.h"
#include "core/DisplayTables.h"
#include "core/UserSelections.h"
#include "ui/main/frmMain.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QValueAxis>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// A poll comes every 220 ms; a gap this long means the readout is not live.
constexpr qint64 kStaleMs = 2000;

template <typename T> T* Named(T* w, const char* name) {
    w->setObjectName(QLatin1String(name));
    return w;
}

// The output as a number when the readout shows one ("5.00", "12.3 mA"); switch states are not.
bool OutputNumber(const QString& text, double* value) {
    bool ok = false;
    *value = text.section(QLatin1Char(' '), 0, 0).toDouble(&ok);
    return ok;
}
} // namespace

TrendDock::TrendDock(frmMain& window)
    : QDockWidget(tr("Trend and Logging"), &window), m_window(window) {
    setObjectName(QStringLiteral("dockTrend"));
    m_clock.start();

    auto* chart = new QChart;
    // The axis titles name the lines; a legend would take the room the lines need.
    chart->legend()->hide();
    chart->setMargins(QMargins(4, 4, 4, 4));
    m_distance = new QLineSeries(chart);
    m_distance->setName(tr("Distance"));
    m_output = new QLineSeries(chart);
    m_output->setName(tr("Output"));
    chart->addSeries(m_distance);
    chart->addSeries(m_output);
    m_distance->setColor(QColor(0x1f, 0x5f, 0xbf));
    m_output->setColor(QColor(0x2e, 0x8b, 0x3e));
    m_time = new QValueAxis(chart);
    m_time->setTitleText(tr("seconds ago"));
    m_time->setLabelFormat(QStringLiteral("%.0f"));
    m_distanceAxis = new QValueAxis(chart);
    m_outputAxis = new QValueAxis(chart);
    m_outputAxis->setTitleText(tr("output"));
    m_distanceAxis->setTitleBrush(m_distance->color());
    m_outputAxis->setTitleBrush(m_output->color());
    chart->addAxis(m_time, Qt::AlignBottom);
    chart->addAxis(m_distanceAxis, Qt::AlignLeft);
    chart->addAxis(m_outputAxis, Qt::AlignRight);
    m_distance->attachAxis(m_time);
    m_distance->attachAxis(m_distanceAxis);
    m_output->attachAxis(m_time);
    m_output->attachAxis(m_outputAxis);
    chtTrend = Named(new QChartView(chart), "chtTrend");
    chtTrend->setMinimumSize(360, 220);

    cboTrendMinutes = Named(new QComboBox, "cboTrendMinutes");
    for (int minutes : {1, 5, 15, 60})
        cboTrendMinutes->addItem(tr("Last %n minute(s)", nullptr, minutes), minutes);
    cboTrendMinutes->setCurrentIndex(1);
    lblTrendState = Named(new QLabel(tr("No readings yet")), "lblTrendState");
    chkLogReadings = Named(new QCheckBox(tr("Log every reading to")), "chkLogReadings");
    txtLogFile = Named(new QLineEdit, "txtLogFile");
    txtLogFile->setPlaceholderText(tr("CSV file"));
    txtLogFile->setMinimumWidth(txtLogFile->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 24);
    btnLogFile = Named(new QPushButton(tr("Browse...")), "btnLogFile");
    lblLogRows = Named(new QLabel, "lblLogRows");
    lblLogRows->setMinimumWidth(lblLogRows->fontMetrics().horizontalAdvance(
        QStringLiteral("000000 rows written")));

    auto* span = new QHBoxLayout;
    span->addWidget(cboTrendMinutes);
    span->addWidget(lblTrendState, 1);
    auto* logging = new QHBoxLayout;
    logging->addWidget(chkLogReadings);
    logging->addWidget(txtLogFile, 1);
    logging->addWidget(btnLogFile);
    logging->addWidget(lblLogRows);
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->addLayout(span);
    layout->addWidget(chtTrend, 1);
    layout->addLayout(logging);
    setWidget(body);

    m_redraw = new QTimer(this);
    // The chart follows at a calm pace; a redraw per poll would cost more than the poll.
    m_redraw->setInterval(500);
    connect(m_redraw, &QTimer::timeout, this, &TrendDock::Redraw);
    m_redraw->start();

    connect(&window, &frmMain::statusPolled, this, &TrendDock::Polled);
    connect(chkLogReadings, &QCheckBox::toggled, this, &TrendDock::LoggingToggled);
    connect(btnLogFile, &QPushButton::clicked, this, &TrendDock::ChooseFile);
    connect(cboTrendMinutes, &QComboBox::currentIndexChanged, this, [this] {
        m_dirty = true;
        Redraw();
    });

    window.addDockWidget(Qt::BottomDockWidgetArea, this);
    // Shown from the View menu; hidden at first so the main window looks as users know it.
    QAction* toggle = toggleViewAction();
    toggle->setObjectName(QStringLiteral("mnuTrend"));
    toggle->setText(tr("&Trend and Logging"));
    window.ViewMenu()->addAction(toggle);
    hide();
}

void TrendDock::Polled(const PolledReading& reading) {
    const qint64 now = m_clock.elapsed();
    Point p{now, reading.idTag, reading.detected, reading.range, 0, false};
    p.outputKnown = OutputNumber(reading.outputText, &p.output);
    m_points.push_back(p);
    m_lastPollMs = now;
    m_dirty = true;
    Trim(now);
    if (m_log.IsOpen()) {
        QString error;
        if (m_log.Append(reading, &error)) {
            lblLogRows->setText(tr("%n row(s) written", nullptr, m_log.RowsWritten()));
        } else {
            // Inside the poll: a line in the message list, never a box.
            m_window.Message1(QStringLiteral("Logging stopped: ") + error);
            const QSignalBlocker quiet(chkLogReadings);
            chkLogReadings->setChecked(false);
            txtLogFile->setReadOnly(false);
            btnLogFile->setEnabled(true);
        }
    }
}

void TrendDock::Trim(qint64 nowMs) {
    // Keep the longest window the chart offers.
    const qint64 keep = 60LL * 60 * 1000;
    while (!m_points.empty() && nowMs - m_points.front().ms > keep)
        m_points.pop_front();
}

void TrendDock::Redraw() {
    const qint64 now = m_clock.elapsed();
    const bool stale = m_lastPollMs < 0 || now - m_lastPollMs > kStaleMs;
    if (m_lastPollMs < 0)
        lblTrendState->setText(tr("No readings yet"));
    else if (stale)
        lblTrendState->setText(tr("Not live: last reading %1 s ago").arg((now - m_lastPollMs) / 1000));
    else
        lblTrendState->setText(tr("Live"));
    if (!m_dirty || !isVisible())
        return;
    m_dirty = false;
    const int minutes = cboTrendMinutes->currentData().toInt();
    const double span = minutes * 60.0;
    const int unit = Selections().DistanceUnits;
    const int idTag = m_points.empty() ? 0 : m_points.back().idTag;
    QList<QPointF> distance, output;
    double dMin = 0, dMax = 1, oMin = 0, oMax = 1;
    for (const Point& p : m_points) {
        const double ago = (p.ms - now) / 1000.0;
        // Only the sensor shown now: another one's readings would join up into a false line.
        if (ago < -span || p.idTag != idTag)
            continue;
        if (p.detected) {
            const double d = DisplayTables::DistanceText(p.range, unit).toDouble();
            if (distance.isEmpty())
                dMin = dMax = d;
            dMin = std::min(dMin, d);
            dMax = std::max(dMax, d);
            distance << QPointF(ago, d);
        }
        if (p.outputKnown) {
            if (output.isEmpty())
                oMin = oMax = p.output;
            oMin = std::min(oMin, p.output);
            oMax = std::max(oMax, p.output);
            output << QPointF(ago, p.output);
        }
    }
    m_distance->replace(distance);
    m_output->replace(output);
    m_time->setRange(-span, 0);
    const auto pad = [](double lo, double hi) { return std::max((hi - lo) * 0.1, 0.5); };
    m_distanceAxis->setRange(dMin - pad(dMin, dMax), dMax + pad(dMin, dMax));
    m_outputAxis->setRange(oMin - pad(oMin, oMax), oMax + pad(oMin, oMax));
    m_distanceAxis->setTitleText(tr("distance (%1)").arg(DisplayTables::DistanceUnitName(unit)));
}

void TrendDock::ChooseFile() {
    const QString path = Prompter::Current().SaveFileName(
        tr("Log Readings"), txtLogFile->text(), tr("CSV files (*.csv);;All files (*)"));
    if (!path.isEmpty())
        txtLogFile->setText(path);
}

void TrendDock::LoggingToggled(bool on) {
    if (!on) {
        m_log.Close();
        txtLogFile->setReadOnly(false);
        btnLogFile->setEnabled(true);
        return;
    }
    QString error;
    const QString path = txtLogFile->text().trimmed();
    if (path.isEmpty())
        error = tr("Name the file the readings go to first.");
    else
        m_log.Open(path, Selections().DistanceUnits, Selections().TemperatureUnits != 0, &error);
    if (!m_log.IsOpen()) {
        Prompter::Current().Ask(tr("Log Readings"), error, Prompter::Buttons::Ok,
                                Prompter::Icon::Warning);
        const QSignalBlocker quiet(chkLogReadings);
        chkLogReadings->setChecked(false);
        return;
    }
    txtLogFile->setReadOnly(true);
    btnLogFile->setEnabled(false);
    lblLogRows->setText(tr("%n row(s) written", nullptr, 0));
    m_window.Message1(QStringLiteral("Logging every reading to ") + path + QLatin1Char('.'));
}
