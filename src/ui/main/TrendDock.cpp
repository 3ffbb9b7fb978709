/*
 * A bottom dock that plots the shown sensor's distance and output over time and can log every
 * polled reading to a CSV file. Each statusPolled signal reaches Polled, which stamps a Point with
 * the dock's elapsed clock, drops points older than an hour and, if the log is open, appends the
 * reading to it. A 500 ms timer runs Redraw. Redraw always updates the live or stale label, but
 * rebuilds the lines only when new data came and the dock is visible. It splits readings into
 * unbroken runs and puts each run into a pooled line series through Fill. ChooseFile decides
 * whether a file is replaced or appended to, and passes a replace choice to LoggingToggled in
 * m_replacePath.
 */
#include "ui/main/TrendDock.h"

#include "base/Prompter.h"
#include "core/CeTestJudging.h"
#include "core/DisplayTables.h"
#include "core/UserSelections.h"
#include "ui/main/frmMain.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMenuBar>
#include <QPen>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>

namespace {
// A poll comes every 220 ms; a gap this long means the readout is not live.
constexpr qint64 kStaleMs = 2000;

// Sets the object name and returns the same pointer, so a widget can be created and named in one
// expression.
template <typename T> T* Named(T* w, const char* name) {
    w->setObjectName(QLatin1String(name));
    return w;
}

// The output as a number when the readout shows one ("5.00", "12.3 mA"); switch states are not.
bool OutputNumber(const QString& text, double* value) {
    // Only the first space-separated word is parsed: "12.3 mA" gives 12.3 and true, while "Open"
    // gives false and leaves *value as 0.
    bool ok = false;
    *value = text.section(QLatin1Char(' '), 0, 0).toDouble(&ok);
    return ok;
}
} // namespace

TrendDock::TrendDock(frmMain& window)
    : QDockWidget(tr("Trend and Logging"), &window), m_window(window) {
    setObjectName(QStringLiteral("dockTrend"));
    // All point times and m_lastPollMs are milliseconds since this start, so they compare without
    // wall-clock jumps.
    m_clock.start();

    auto* chart = new QChart;
    // The axis titles name the lines; a legend would take the room the lines need.
    chart->legend()->hide();
    chart->setMargins(QMargins(4, 4, 4, 4));
    m_time = new QValueAxis(chart);
    m_time->setTitleText(tr("seconds ago"));
    m_time->setLabelFormat(QStringLiteral("%.0f"));
    m_distanceAxis = new QValueAxis(chart);
    m_outputAxis = new QValueAxis(chart);
    m_outputAxis->setTitleText(tr("output"));
    m_distanceAxis->setTitleBrush(QColor(0x1f, 0x5f, 0xbf));
    m_outputAxis->setTitleBrush(QColor(0x2e, 0x8b, 0x3e));
    chart->addAxis(m_time, Qt::AlignBottom);
    chart->addAxis(m_distanceAxis, Qt::AlignLeft);
    chart->addAxis(m_outputAxis, Qt::AlignRight);
    chtTrend = Named(new QChartView(chart), "chtTrend");
    chtTrend->setMinimumSize(360, 220);

    cboTrendMinutes = Named(new QComboBox, "cboTrendMinutes");
    for (int minutes : {1, 5, 15, 60})
        cboTrendMinutes->addItem(tr("Last %n minute(s)", nullptr, minutes), minutes);
    // Index 1 makes the five-minute span the default.
    cboTrendMinutes->setCurrentIndex(1);
    lblTrendState = Named(new QLabel(tr("No readings yet")), "lblTrendState");
    chkLogReadings = Named(new QCheckBox(tr("Log every reading to")), "chkLogReadings");
    txtLogFile = Named(new QLineEdit, "txtLogFile");
    txtLogFile->setPlaceholderText(tr("CSV file"));
    // Wide enough for about 24 'x' characters of the current font.
    txtLogFile->setMinimumWidth(txtLogFile->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 24);
    btnLogFile = Named(new QPushButton(tr("Browse...")), "btnLogFile");
    lblLogRows = Named(new QLabel, "lblLogRows");
    // Sized for a six-digit count, so the row does not shift as the number grows.
    lblLogRows->setMinimumWidth(
        lblLogRows->fontMetrics().horizontalAdvance(QStringLiteral("000000 rows written")));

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
    // Setting m_dirty first makes Redraw rebuild at once; without it Redraw would return before
    // changing the span.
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
    // The output value and known flag start as 0 and false and are set by OutputNumber on the next
    // line.
    Point p{now, reading.idTag, reading.status.targetDetected, reading.status.range, 0, false};
    p.outputKnown = OutputNumber(reading.outputText, &p.output);
    // An empty output text clears the unit, so the output axis title falls back to the plain
    // "output".
    m_outputUnit = reading.outputText.isEmpty() ? QString() : reading.outputUnit;
    m_points.push_back(p);
    m_lastPollMs = now;
    m_dirty = true;
    // Points are trimmed on each poll, so the deque never holds more than an hour even while the
    // dock is hidden.
    Trim(now);
    if (m_log.IsOpen()) {
        QString error;
        if (m_log.Append(reading, &error)) {
            lblLogRows->setText(tr("%n row(s) written", nullptr, m_log.RowsWritten()));
        } else {
            // Inside the poll: a line in the message list, never a box.
            m_window.Message1(QStringLiteral("Logging stopped: ") + error);
            // The blocker keeps this uncheck from reaching LoggingToggled, which is why the path
            // fields are unlocked here by hand.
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
    // Points at most exactly one hour old are kept: at now = 3,700,000 ms, a point at 99,999 ms
    // goes and one at 100,000 ms stays.
    while (!m_points.empty() && nowMs - m_points.front().ms > keep)
        m_points.pop_front();
}

void TrendDock::Redraw() {
    const qint64 now = m_clock.elapsed();
    // A negative m_lastPollMs means no poll has arrived yet. Otherwise the readout is stale after
    // more than 2000 ms: a 5,300 ms gap reads "5 s ago" through integer division.
    const bool stale = m_lastPollMs < 0 || now - m_lastPollMs > kStaleMs;
    if (m_lastPollMs < 0)
        lblTrendState->setText(tr("No readings yet"));
    else if (stale)
        lblTrendState->setText(
            tr("Not live: last reading %1 s ago").arg((now - m_lastPollMs) / 1000));
    else
        lblTrendState->setText(tr("Live"));
    // The label is updated on every tick. The lines wait until the dock is visible, and m_dirty
    // stays set, so showing the dock redraws on the next tick.
    if (!m_dirty || !isVisible())
        return;
    m_dirty = false;
    const int minutes = cboTrendMinutes->currentData().toInt();
    const double span = minutes * 60.0;
    const int unit = Selections().DistanceUnits;
    // Lines are drawn for the sensor of the newest point; with no points the tag is 0.
    const int idTag = m_points.empty() ? 0 : m_points.back().idTag;
    // Each unbroken run of readings is a line of its own: a gap in the polls, a lost echo or
    // another sensor in between must never be bridged by a straight line that looks measured.
    QList<QList<QPointF>> distance, output;
    QList<double> changes; // when the shown sensor became this one
    double dMin = 0, dMax = 1, oMin = 0, oMax = 1;
    bool anyDistance = false, anyOutput = false;
    const Point* previous = nullptr;
    for (const Point& p : m_points) {
        // Ages are negative seconds: with a 5-minute span, a point 301 s old gives -301 and is
        // skipped.
        const double ago = (p.ms - now) / 1000.0;
        if (ago < -span)
            continue;
        // A run breaks at the first point, at a gap over kStaleMs, or when the sensor changes.
        const bool broken =
            !previous || p.ms - previous->ms > kStaleMs || p.idTag != previous->idTag;
        // A mark is placed only where readings switch into the shown sensor, not where they switch
        // away.
        if (previous && p.idTag != previous->idTag && p.idTag == idTag)
            changes << ago;
        // When previous is null, broken is already true, so previous is never dereferenced.
        const bool distanceBroken = broken || !previous->detected;
        const bool outputBroken = broken || !previous->outputKnown;
        // previous moves on before the sensor filter, so another sensor's points still break the
        // shown sensor's runs.
        previous = &p;
        // Only the sensor shown now: another one's readings belong to another scale.
        if (p.idTag != idTag)
            continue;
        if (p.detected) {
            // The range goes through the display text, so the plotted number matches the readout
            // in the chosen unit.
            const double d = DisplayTables::DistanceText(p.range, unit).toDouble();
            // The first value seeds min and max, so the initial 0..1 does not widen the axis.
            if (!anyDistance)
                dMin = dMax = d;
            anyDistance = true;
            dMin = std::min(dMin, d);
            dMax = std::max(dMax, d);
            if (distanceBroken || distance.isEmpty())
                distance.emplaceBack();
            distance.last() << QPointF(ago, d);
        }
        if (p.outputKnown) {
            if (!anyOutput)
                oMin = oMax = p.output;
            anyOutput = true;
            oMin = std::min(oMin, p.output);
            oMax = std::max(oMax, p.output);
            if (outputBroken || output.isEmpty())
                output.emplaceBack();
            output.last() << QPointF(ago, p.output);
        }
    }
    // The padding is 10 % of the span but at least 0.5: 2.0 to 3.0 shows 1.5 to 3.5, 0 to 10 shows
    // -1 to 11, and no data shows -0.5 to 1.5.
    const auto pad = [](double lo, double hi) { return std::max((hi - lo) * 0.1, 0.5); };
    const double dLow = dMin - pad(dMin, dMax), dHigh = dMax + pad(dMin, dMax);
    QList<QList<QPointF>> marks;
    // Each mark is a vertical line from the bottom to the top of the padded distance axis.
    for (double at : changes)
        marks.append(QList<QPointF>{QPointF(at, dLow), QPointF(at, dHigh)});
    Fill(m_distanceLines, distance, m_distanceAxis, QColor(0x1f, 0x5f, 0xbf), Qt::SolidLine);
    Fill(m_outputLines, output, m_outputAxis, QColor(0x2e, 0x8b, 0x3e), Qt::SolidLine);
    Fill(m_changeMarks, marks, m_distanceAxis, QColor(0x80, 0x80, 0x80), Qt::DashLine);
    m_time->setRange(-span, 0);
    m_distanceAxis->setRange(dLow, dHigh);
    m_outputAxis->setRange(oMin - pad(oMin, oMax), oMax + pad(oMin, oMax));
    m_distanceAxis->setTitleText(tr("distance (%1)").arg(DisplayTables::DistanceUnitName(unit)));
    m_outputAxis->setTitleText(m_outputUnit.isEmpty() ? tr("output")
                                                      : tr("output (%1)").arg(m_outputUnit));
}

// The pool only grows: with 3 series and 1 line, series 0 gets the line and series 1 and 2 are
// emptied, not removed.
void TrendDock::Fill(std::vector<QLineSeries*>& pool, const QList<QList<QPointF>>& lines,
                     QValueAxis* axis, const QColor& colour, Qt::PenStyle style) {
    QChart* chart = chtTrend->chart();
    // New series are attached to the time axis and the given axis before their first data, so they
    // plot on the right scale.
    while (pool.size() < static_cast<size_t>(lines.size())) {
        auto* series = new QLineSeries(chart);
        chart->addSeries(series);
        series->attachAxis(m_time);
        series->attachAxis(axis);
        QPen pen(colour);
        pen.setWidth(2);
        pen.setStyle(style);
        series->setPen(pen);
        pool.push_back(series);
    }
    for (size_t i = 0; i < pool.size(); ++i)
        pool[i]->replace(i < static_cast<size_t>(lines.size()) ? lines[static_cast<qsizetype>(i)]
                                                               : QList<QPointF>{});
}

// Counts only non-empty series, which are the lines actually on the chart.
int TrendDock::LineCount(const std::vector<QLineSeries*>& pool) {
    return static_cast<int>(
        std::count_if(pool.begin(), pool.end(), [](QLineSeries* s) { return s->count() > 0; }));
}

void TrendDock::ChooseFile() {
    // The dialog does not ask about an existing file: what happens to it is asked below, in the
    // words of what will really be done.
    QString path = Prompter::Current().SaveFileNameUnconfirmed(
        tr("Log Readings"), txtLogFile->text(), tr("CSV files (*.csv);;All files (*)"));
    if (path.isEmpty())
        return;
    // ".csv" is added only when the name has no suffix at all.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".csv");
    // Cleared first, so an earlier replace choice never carries over to a different file.
    m_replacePath.clear();
    switch (ReadingLog::Inspect(path)) {
    case ReadingLog::FileKind::ReadingsLog: {
        const Prompter::Answer a = Prompter::Current().Ask(
            tr("Log Readings"),
            tr("%1 already holds readings.\n\nYes: append the new readings to it.\nNo: replace "
               "it (the readings in it are lost).")
                .arg(QFileInfo(path).fileName()),
            Prompter::Buttons::YesNoCancel, Prompter::Icon::Question);
        if (a == Prompter::Answer::Cancel)
            return;
        // No means replace. LoggingToggled acts on it only if the path field still holds this
        // exact path.
        if (a == Prompter::Answer::No)
            m_replacePath = path;
        break;
    }
    case ReadingLog::FileKind::Other:
        path = OfferNewFile(path);
        if (path.isEmpty())
            return;
        break;
    // Any other kind of file is taken as chosen without a question.
    default:
        break;
    }
    txtLogFile->setText(path);
}

QString TrendDock::OfferNewFile(const QString& path) {
    // An empty result means no alternative name could be offered, and the user is told to pick
    // another file.
    const QString next = NextOutputFilePath(path, nullptr);
    const QString text =
        tr("%1 is not a readings log of this program, so no readings are added to it.")
            .arg(QFileInfo(path).fileName());
    if (next.isEmpty()) {
        Prompter::Current().Ask(tr("Log Readings"), text + tr("\n\nChoose another file."),
                                Prompter::Buttons::Ok, Prompter::Icon::Warning);
        return {};
    }
    const Prompter::Answer a = Prompter::Current().Ask(
        tr("Log Readings"),
        text + tr("\n\nLog to the new file %1 instead?").arg(QFileInfo(next).fileName()),
        Prompter::Buttons::YesNo, Prompter::Icon::Question);
    // Declining gives an empty path, which every caller treats as a cancel.
    return a == Prompter::Answer::Yes ? next : QString();
}

void TrendDock::LoggingToggled(bool on) {
    // Stopping closes the log and unlocks the path field and Browse button.
    if (!on) {
        m_log.Close();
        txtLogFile->setReadOnly(false);
        btnLogFile->setEnabled(true);
        return;
    }
    QString error;
    QString path = txtLogFile->text().trimmed();
    // Editing the path after choosing replace cancels the choice, because the text no longer
    // matches.
    const bool replace = !path.isEmpty() && path == m_replacePath;
    ReadingLog::FileKind kind = ReadingLog::Inspect(path);
    // The file is checked again at start, since the path may have been typed by hand or the file
    // changed since it was chosen; a chosen replace skips the check.
    if (!path.isEmpty() && !replace && kind == ReadingLog::FileKind::Other) {
        path = OfferNewFile(path);
        if (path.isEmpty()) {
            const QSignalBlocker quiet(chkLogReadings);
            chkLogReadings->setChecked(false);
            return;
        }
        txtLogFile->setText(path);
        // The new path is inspected again, so the message below says whether it is appended to or
        // newly started.
        kind = ReadingLog::Inspect(path);
    }
    if (path.isEmpty())
        error = tr("Name the file the readings go to first.");
    else
        m_log.Open(path, Selections().DistanceUnits, Selections().TemperatureUnits != 0, &error,
                   replace ? ReadingLog::OpenMode::Replace : ReadingLog::OpenMode::Append);
    // Both an empty path and a failed Open end here: the error is shown and the box is unticked
    // without re-entering this handler.
    if (!m_log.IsOpen()) {
        Prompter::Current().Ask(tr("Log Readings"), error, Prompter::Buttons::Ok,
                                Prompter::Icon::Warning);
        const QSignalBlocker quiet(chkLogReadings);
        chkLogReadings->setChecked(false);
        return;
    }
    // Replacing is what was chosen for this start; stopping and starting again adds to the file.
    m_replacePath.clear();
    // The path is locked while logging, so the text always names the open file.
    txtLogFile->setReadOnly(true);
    btnLogFile->setEnabled(false);
    lblLogRows->setText(tr("%n row(s) written", nullptr, 0));
    if (replace)
        m_window.Message1(QStringLiteral("Replaced ") + path +
                          QStringLiteral(": logging every reading to it."));
    else if (kind == ReadingLog::FileKind::ReadingsLog)
        m_window.Message1(QStringLiteral("Appending every reading to ") + path + QLatin1Char('.'));
    else
        m_window.Message1(QStringLiteral("Logging every reading to ") + path + QLatin1Char('.'));
}
