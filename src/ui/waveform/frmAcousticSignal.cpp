// What the acoustic signal window shows: tabs, plots, zoom, read-outs, and its file commands.
#include "ui/waveform/frmAcousticSignal.h"

#include "base/Prompter.h"
#include "core/AppState.h"
#include "core/DisplayTables.h"
#include "core/RunOptions.h"
#include "core/UserSelections.h"
#include "ui/waveform/AcousticSignalHost.h"
#include "ui/waveform/ChartPicture.h"
#include "ui/waveform/WaveformChart.h"
#include "ui/waveform/frmWaveformProgress.h"
#include "waveform/EchoReadout.h"
#include "waveform/PlotDataExport.h"
#include "waveform/TracePlot.h"
#include "waveform/WaveformLayout.h"

#include <QAction>
#include <QChart>
#include <QCheckBox>
#include <QFileInfo>
#include <QGraphicsLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

namespace {
// Redraws are held to 25 a second, so continuous updates and a dragged slider never pile up.
constexpr int kMinDrawSpacingMs = 40;

// All lower case, then the first letter and every letter after a space upper case.
QString ProperCase(const QString& text) {
    // Lower-casing first means a caption that ShowCaptions upper-cased comes back
    // word-capitalised, for example "LONG PINGS COMBINED" becomes "Long Pings Combined", whatever
    // case it was first built with.
    QString out = text.toLower();
    for (qsizetype i = 0; i < out.size(); ++i)
        if (i == 0 || out[i - 1] == QLatin1Char(' '))
            out[i] = out[i].toUpper();
    return out;
}

// The number follows the unit's own format from DisplayTables, then a space and the unit's name.
QString Distance(double value, int unit) {
    return DisplayTables::FormatNumber(value, DisplayTables::DistanceFormat(unit)) +
           QLatin1Char(' ') + DisplayTables::DistanceUnitName(unit);
}

QString Volts(double v) {
    return QString::number(v, 'f', 2) + QStringLiteral(" V");
}

// A sample drawn at the edge of the detector's band was at least that strong (or weak): saying
// only the edge's value would understate an echo that saturates.
QString SignalVolts(double v, bool lowVoltage) {
    // SampleRail's 1 and -1 choose the wording; any other result prints the plain volts.
    switch (SampleRail(v, lowVoltage)) {
    case 1:
        return QStringLiteral("at or above ") + Volts(v);
    case -1:
        return QStringLiteral("at or below ") + Volts(v);
    default:
        return Volts(v);
    }
}

// An empty path gives an empty folder rather than whatever QFileInfo makes of an empty name.
QString FileFolder(const QString& path) {
    return path.isEmpty() ? QString() : QFileInfo(path).absolutePath();
}

// The chosen name, with the first suffix the filter offers when it has none of them.
QString WithSuffix(const QString& path, const QStringList& suffixes) {
    // The suffix is compared in lower case, so "Trace.PNG" is kept as it is, "trace" becomes
    // "trace.png" and "trace.jpg" becomes "trace.jpg.png".
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffixes.contains(suffix) ? path : path + QLatin1Char('.') + suffixes.first();
}
} // namespace

// at() throws std::out_of_range for an index outside 0 to kTabs - 1.
const TracePlot& frmAcousticSignal::Plot(int index) const {
    return m_plots.at(static_cast<size_t>(index));
}

// The zoom comes from m_lastZoom, not the slider's live value, so a slider step not yet taken by
// SliderTick or a release is not drawn.
PlotOptions frmAcousticSignal::CurrentPlotOptions() const {
    PlotOptions o;
    o.Zoom = m_lastZoom;
    o.ExtendedRange = mnuExtendedRange->isChecked();
    o.DistanceUnit = Selections().DistanceUnits;
    return o;
}

// Tab i holds MSChart1[i] and m_plots[i], so the tab index is also the trace index.
int frmAcousticSignal::ShownTrace() const {
    return tabTraces->currentIndex();
}

void frmAcousticSignal::SetupTabs(int32_t sensorCode, int32_t fwVersion, int32_t fileFormat) {
    ApplyTabs(WaveformTabCount(sensorCode, fwVersion, fileFormat), fileFormat);
}

// The blocker keeps currentChanged, which hiding the current tab can emit, from reaching
// TabSelected halfway through; SelectValidTab then picks the tab once every caption is in place.
void frmAcousticSignal::ApplyTabs(int32_t tabCount, int32_t fileFormat) {
    m_tabCount = tabCount;
    const QStringList captions = WaveformTabCaptions(m_tabCount, Options().factoryMode, fileFormat);
    const QSignalBlocker block(tabTraces);
    for (int i = 0; i < kTabs; ++i) {
        const QString caption = captions.value(i);
        tabTraces->setTabText(i, caption);
        // A tab without a caption is one users are not meant to pick: it is not offered at all.
        tabTraces->setTabVisible(i, i < m_tabCount && !caption.isEmpty());
    }
    SelectValidTab();
}

void frmAcousticSignal::SelectValidTab() {
    // Captions are tested after ShowCaptions has changed their case; they stay non-empty, so the
    // test still holds.
    const auto valid = [this](int i) {
        return i >= 0 && i < m_tabCount && !tabTraces->tabText(i).isEmpty();
    };
    int index = tabTraces->currentIndex();
    if (!valid(index)) {
        // The tab the user chose last, when the layout has it; then the last tab of a normal
        // six-tab layout ("Long Pings Combined"); then the first tab with a caption.
        index = m_rememberedTab - 1;
        if (m_tabCount == kTabs && index < TraceIndex::kShortCombined)
            index = TraceIndex::kLongCombined;
        // This tries tabs 0, 1, 2 and so on until one is valid; if none is, index ends at kTabs -
        // 1 and nothing is remembered below.
        for (int i = 0; !valid(index) && i < kTabs; ++i)
            index = i;
    }
    // Set under the blocker, so the change does not call TabSelected and, through it, this method
    // again.
    if (index != tabTraces->currentIndex()) {
        const QSignalBlocker block(tabTraces);
        tabTraces->setCurrentIndex(index);
    }
    if (valid(index))
        m_rememberedTab = index + 1;
    // Captions are redone after the current tab is settled, so only the selected tab's caption is
    // upper case.
    ShowCaptions();
    // A current index of -1 becomes a huge size_t and fails this test, so no read-out is shown
    // then.
    if (static_cast<size_t>(index) < m_plots.size())
        ShowReadout();
}

void frmAcousticSignal::TabSelected(int) {
    SelectValidTab();
    // A tab drawn at an earlier zoom catches up with the slider when it comes forward.
    const int shown = ShownTrace();
    const PlotOptions o = CurrentPlotOptions();
    const auto i = static_cast<size_t>(shown);
    // Only the zoom and the extended-range mark are compared, so a change of distance unit alone
    // does not redraw here; a tab with no rows is not redrawn either.
    if (!m_plots[i].Rows.empty() &&
        (m_drawnWith[i].Zoom != o.Zoom || m_drawnWith[i].ExtendedRange != o.ExtendedRange))
        RequestPlot(shown);
}

void frmAcousticSignal::ShowCaptions() {
    const int selected = tabTraces->currentIndex();
    for (int i = 0; i < kTabs; ++i) {
        const QString text = tabTraces->tabText(i);
        tabTraces->setTabText(i, i == selected ? text.toUpper() : ProperCase(text));
    }
}

// The options are stored in m_drawnWith alongside the rows, so TabSelected can tell later whether
// this tab is out of date.
void frmAcousticSignal::PlotData(int index) {
    const auto i = static_cast<size_t>(index);
    const PlotOptions options = CurrentPlotOptions();
    m_plots[i] = PlotDataRows(m_traces[i], m_source, options);
    m_drawnWith[i] = options;
    WaveformChart* chart = MSChart1[i];
    if (m_plots[i].Hidden) {
        chart->ClearPlot();
        chart->hide();
    } else {
        chart->ShowPlot(m_plots[i], options.DistanceUnit);
        chart->show();
    }
    // Each tab has its own chart, but only the shown tab's plot feeds the read-out.
    if (index == ShownTrace())
        ShowReadout();
    // This prompt comes up each time a plot of such a trace is worked out again, including every
    // zoom redraw.
    if (m_plots[i].PointsCorrected)
        Prompter::Current().Ask(QStringLiteral("Data Error"),
                                QStringLiteral("Index out of range correction."));
}

void frmAcousticSignal::RequestPlot(int index) {
    // Each tab has one bit, so asking twice before a draw still draws that tab once.
    m_pendingPlots |= 1u << index;
    // A running timer picks up the new bit when it fires, so its delay is not restarted.
    if (m_plotLimiter->isActive())
        return;
    // The wait is whatever remains of the 40 ms after the last draw. A draw 15 ms ago gives 25 ms,
    // one 100 ms ago gives 0 (the next pass of the event loop), and with no draw yet "since"
    // counts as 40, giving 0.
    const qint64 since = m_sinceDraw.isValid() ? m_sinceDraw.elapsed() : kMinDrawSpacingMs;
    m_plotLimiter->start(static_cast<int>(std::max<qint64>(0, kMinDrawSpacingMs - since)));
}

void frmAcousticSignal::RequestPlotAll() {
    for (int i = 0; i < kTabs; ++i)
        RequestPlot(i);
}

// Exports and printing call this directly: stopping the timer keeps it from drawing the same tabs
// again. The bits are copied and cleared before drawing, so a request made during PlotData sets a
// fresh bit instead of being wiped.
void frmAcousticSignal::DrawPending() {
    m_plotLimiter->stop();
    const unsigned pending = m_pendingPlots;
    m_pendingPlots = 0;
    m_sinceDraw.restart();
    for (int i = 0; i < kTabs; ++i)
        if (pending & (1u << i))
            PlotData(i);
}

// tmrSlider calls this every 250 ms. Only the shown tab is redrawn; other tabs catch up in
// TabSelected when they come forward.
void frmAcousticSignal::SliderTick() {
    if (sliderZoom->value() == m_lastZoom)
        return;
    m_lastZoom = sliderZoom->value();
    RequestPlot(ShownTrace());
}

void frmAcousticSignal::ShowReadout() {
    const int unit = Selections().DistanceUnits;
    const TracePlot& plot = m_plots[static_cast<size_t>(ShownTrace())];
    // StrongestEcho is asked even for an empty plot; the empty case is checked first, so its
    // answer is not used then.
    const std::optional<EchoPeak> peak = StrongestEcho(plot);
    if (plot.Rows.empty()) {
        lblEchoMargin->setText(tr("No trace drawn."));
    } else if (!peak) {
        lblEchoMargin->setText(tr("None beyond the transmit ring-down."));
    } else {
        const double margin = peak->MarginVolts;
        // The sign is printed on its own and the volts as an absolute value, so a margin of -0.25
        // reads "Margin -0.25 V" and 0.30 reads "Margin +0.30 V".
        lblEchoMargin->setText(tr("%1\nSignal %2\nThreshold %3\nMargin %4%5")
                                   .arg(Distance(peak->Row.Distance, unit),
                                        SignalVolts(peak->Row.SignalVolts, m_source.LowVoltage),
                                        Volts(peak->Row.ThresholdVolts),
                                        margin >= 0 ? QStringLiteral("+") : QStringLiteral("-"),
                                        Volts(std::abs(margin))));
    }
}

void frmAcousticSignal::ShowCursor(const std::optional<PlotRow>& row) {
    if (!row) {
        lblCursor->setText(tr("Point at the chart for distance and volts."));
        return;
    }
    // The sample number goes in a separate arg() call, which fills %4, the lowest marker still
    // left.
    lblCursor->setText(tr("%1\nSignal %2\nThreshold %3\nSample %4")
                           .arg(Distance(row->Distance, Selections().DistanceUnits),
                                SignalVolts(row->SignalVolts, m_source.LowVoltage),
                                Volts(row->ThresholdVolts))
                           .arg(row->Row));
}

void frmAcousticSignal::ContinuousUpdatesToggled(bool on) {
    // During a capture the timer is not started here.
    if (on) {
        if (!m_capturing)
            tmrFirePlot->start();
        return;
    }
    tmrFirePlot->stop();
    // During a capture the progress window is left as it is.
    if (!m_capturing)
        progressWindow->hide();
}

void frmAcousticSignal::SetBusyControls(bool busy) {
    const Sensor* s = m_app.SensorAt(m_host.SelectedIDTag());
    // Refresh needs a selected sensor that is not bootloader-only, and no pending close.
    cmdRefreshChart->setEnabled(!busy && s && !s->BootloaderOnly() && !m_closeRequested);
    for (QAction* a : {mnuExportPicture, mnuExportPlotData, mnuPrint, mnuRecallData})
        a->setEnabled(!busy);
    mnuSaveData->setEnabled(!busy && m_haveCapture);
    // Saving as text also works for a recalled file, but binary Save Data needs a capture.
    mnuSaveDataAsText->setEnabled(!busy && (m_haveCapture || m_recalled));
}

void frmAcousticSignal::ExportPicture() {
    // Pending redraws are drawn first, so the picture and the check below match the current zoom
    // and options.
    DrawPending();
    const int shown = ShownTrace();
    if (m_plots[static_cast<size_t>(shown)].Rows.empty()) {
        Prompter::Current().Ask(tr("Export Picture"), tr("There is no chart to export yet."));
        return;
    }
    QString path = Prompter::Current().SaveFileName(
        tr("Export Picture"), FileFolder(Selections().LastFilePath),
        tr("PNG image (*.png);;SVG drawing (*.svg);;PDF document (*.pdf)"));
    if (path.isEmpty())
        return;
    path = WithSuffix(path, {QStringLiteral("png"), QStringLiteral("svg"), QStringLiteral("pdf")});
    QString error;
    // The picture leaves the program: its title says what it shows, whose and when.
    QChart* chart = MSChart1[static_cast<size_t>(shown)]->chart();
    const QString title = chart->title();
    chart->setTitle(PictureTitle());
    if (chart->layout())
        chart->layout()->activate();
    const bool saved = SaveChartPicture(MSChart1[static_cast<size_t>(shown)], path, &error);
    chart->setTitle(title);
    if (!saved) {
        Prompter::Current().Ask(tr("Export Picture"),
                                tr("The picture could not be saved as %1: %2").arg(path, error),
                                Prompter::Buttons::Ok, Prompter::Icon::Warning);
        return;
    }
    Selections().LastFilePath = path;
    lblCaptureStatus->setText(tr("Picture saved as %1.").arg(path));
}

// Only one of the ID tag and the recalled file's name is given, and the ID tag wins. The file name
// is the text of lblFileName up to its first triple space.
QString frmAcousticSignal::PictureTitle() const {
    QStringList parts;
    if (m_shownIDTag > 0)
        parts << tr("ID Tag %1").arg(m_shownIDTag);
    else if (m_recalled)
        parts << lblFileName->text().section(QStringLiteral("   "), 0, 0);
    if (!lblSerialNumber->text().trimmed().isEmpty())
        parts << tr("Serial %1").arg(lblSerialNumber->text().trimmed());
    // The selected tab's caption is upper case at this point; '&' marks are removed so shortcut
    // marks do not show in the title.
    parts << tabTraces->tabText(ShownTrace()).remove(QLatin1Char('&'));
    if (m_shownSince.isValid())
        parts << m_shownSince.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return QStringLiteral("Ultrasonic Signal - ") + parts.join(QStringLiteral(", "));
}

void frmAcousticSignal::ExportPlotData() {
    // As with the picture, pending redraws come first, so the CSV holds the rows of the current
    // zoom and options.
    DrawPending();
    const TracePlot& plot = m_plots[static_cast<size_t>(ShownTrace())];
    if (plot.Rows.empty()) {
        Prompter::Current().Ask(tr("Export Plot Data"), tr("There is no chart to export yet."));
        return;
    }
    QString path = Prompter::Current().SaveFileName(tr("Export Plot Data"),
                                                    FileFolder(Selections().LastFilePath),
                                                    tr("Comma-separated values (*.csv)"));
    if (path.isEmpty())
        return;
    path = WithSuffix(path, {QStringLiteral("csv")});
    QString error;
    if (!WritePlotDataCsv(path, plot, Selections().DistanceUnits, &error)) {
        Prompter::Current().Ask(tr("Export Plot Data"),
                                tr("The plot data could not be saved as %1: %2").arg(path, error),
                                Prompter::Buttons::Ok, Prompter::Icon::Warning);
        return;
    }
    Selections().LastFilePath = path;
    lblCaptureStatus->setText(tr("Plot data saved as %1.").arg(path));
}

void frmAcousticSignal::PrintWindow() {
    // Pending redraws come first, so the printed charts show the current zoom and options.
    DrawPending();
    m_host.PrintWindow(this);
}
