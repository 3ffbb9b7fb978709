// Building the acoustic signal window: heading, tabs with their charts, the side panel with
// the read-outs and commands, the menus and the timers.
#include "core/AppState.h"
#include "core/RunOptions.h"
#include "ui/waveform/AcousticSignalHost.h"
#include "ui/waveform/WaveformChart.h"
#include "ui/waveform/frmAcousticSignal.h"
#include "ui/waveform/frmWaveformProgress.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The object name lets a label be found by name; the selectable text lets users copy a value from
// it.
QLabel* NamedLabel(QWidget* parent, const char* name) {
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

QAction* Entry(QMenu* menu, const char* name, const QString& caption) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(QLatin1String(name));
    return a;
}

} // namespace

// The order matters: BuildMenus attaches its menu bar to the layout that BuildWindow creates, and
// FormLoad uses widgets from both.
frmAcousticSignal::frmAcousticSignal(AcousticSignalHost& host, QWidget* parent)
    : QDialog(parent), m_host(host), m_app(host.App()) {
    setObjectName(QStringLiteral("frmAcousticSignal"));
    setWindowTitle(tr("Ultrasonic Waveform"));
    setModal(true);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    BuildWindow();
    BuildMenus();
    FormLoad();
}

frmAcousticSignal::~frmAcousticSignal() = default;

void frmAcousticSignal::BuildWindow() {
    tabTraces = new QTabWidget(this);
    tabTraces->setObjectName(QStringLiteral("tabTraces"));
    for (int i = 0; i < kTabs; ++i) {
        // Each tab is a frame holding one chart with no margins. Tabs start with no caption;
        // ApplyTabs writes them later.
        Frame1[i] = new QWidget(tabTraces);
        Frame1[i]->setObjectName(QStringLiteral("Frame1_%1").arg(i));
        MSChart1[i] = new WaveformChart(Frame1[i]);
        MSChart1[i]->setObjectName(QStringLiteral("MSChart1_%1").arg(i));
        auto* l = new QVBoxLayout(Frame1[i]);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(MSChart1[i]);
        tabTraces->addTab(Frame1[i], QString());
        // Every chart reports to the same lblCursor.
        connect(MSChart1[i], &WaveformChart::cursorRow, this, &frmAcousticSignal::ShowCursor);
    }
    // This is connected after the tabs are added, so the currentChanged signal sent by adding the
    // first tab does not reach TabSelected before a tab layout exists.
    connect(tabTraces, &QTabWidget::currentChanged, this, &frmAcousticSignal::TabSelected);

    txtUserComments = new QPlainTextEdit(this);
    txtUserComments->setObjectName(QStringLiteral("txtUserComments"));
    txtUserComments->setPlaceholderText(tr("Comments on this capture"));
    // The box is three text lines high plus 12 px.
    txtUserComments->setFixedHeight(fontMetrics().lineSpacing() * 3 + 12);

    pbWaveform = new QProgressBar(this);
    pbWaveform->setObjectName(QStringLiteral("pbWaveform"));
    pbWaveform->setRange(0, 100);
    pbWaveform->setMaximumWidth(260);
    lblCollectingData = new QLabel(tr("Collecting data ..."), this);
    lblCollectingData->setObjectName(QStringLiteral("lblCollectingData"));
    lblCaptureStatus = NamedLabel(this, "lblCaptureStatus");
    lblCaptureStatus->setWordWrap(true);
    auto* status = new QHBoxLayout;
    status->addWidget(lblCollectingData);
    status->addWidget(pbWaveform);
    status->addWidget(lblCaptureStatus, 1);

    auto* centre = new QVBoxLayout;
    centre->addWidget(tabTraces, 1);
    centre->addWidget(txtUserComments);
    centre->addLayout(status);
    auto* body = new QHBoxLayout;
    body->addLayout(centre, 1);
    body->addWidget(BuildSidePanel());

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(BuildHeading());
    layout->addLayout(body, 1);

    progressWindow = new frmWaveformProgress(this);
    // tmrSlider repeats every 250 ms once FormLoad starts it, and takes slider steps that no
    // release reported.
    tmrSlider = new QTimer(this);
    tmrSlider->setObjectName(QStringLiteral("tmrSlider"));
    tmrSlider->setInterval(250);
    connect(tmrSlider, &QTimer::timeout, this, &frmAcousticSignal::SliderTick);
    tmrFirePlot = new QTimer(this);
    tmrFirePlot->setObjectName(QStringLiteral("tmrFirePlot"));
    tmrFirePlot->setInterval(10);
    tmrFirePlot->setSingleShot(true);
    // tmrFirePlot fires once, 10 ms after it is started, and starts a capture only while
    // continuous updates are still ticked and no close is pending.
    connect(tmrFirePlot, &QTimer::timeout, this, [this] {
        if (chkContinuousUpdates->isChecked() && !m_closeRequested)
            cmdRefreshChart_Click();
    });
    tmrAbortLoad = new QTimer(this);
    tmrAbortLoad->setObjectName(QStringLiteral("tmrAbortLoad"));
    tmrAbortLoad->setInterval(75);
    // tmrAbortLoad stops itself before calling reject, so it closes the window once per start.
    connect(tmrAbortLoad, &QTimer::timeout, this, [this] {
        tmrAbortLoad->stop();
        reject();
    });
    // m_plotLimiter is single-shot: RequestPlot starts it with the wait that is left, and
    // DrawPending stops it.
    m_plotLimiter = new QTimer(this);
    m_plotLimiter->setSingleShot(true);
    connect(m_plotLimiter, &QTimer::timeout, this, &frmAcousticSignal::DrawPending);
    resize(1120, 760);
}

QWidget* frmAcousticSignal::BuildHeading() {
    auto* box = new QWidget(this);
    lblSerialNumber = NamedLabel(box, "lblSerialNumber");
    lblModel = NamedLabel(box, "lblModel");
    lblFWVersion = NamedLabel(box, "lblFWVersion");
    lblUserDescription = NamedLabel(box, "lblUserDescription");
    lblTemperature = NamedLabel(box, "lblTemperature");
    lblManualTemperature = NamedLabel(box, "lblManualTemperature");
    lblRange = NamedLabel(box, "lblRange");
    lblSensitivity = NamedLabel(box, "lblSensitivity");
    lblFileName = NamedLabel(box, "lblFileName");
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(24);
    // The captions and labels fill the grid in pairs.
    const std::pair<QString, QLabel*> cells[] = {
        {tr("Serial number:"), lblSerialNumber}, {tr("Model:"), lblModel},
        {tr("Firmware:"), lblFWVersion},         {tr("Description:"), lblUserDescription},
        {tr("Temperature:"), lblTemperature},    {tr("Preset temperature:"), lblManualTemperature},
        {tr("Sensor reading:"), lblRange},       {tr("Sensitivity:"), lblSensitivity},
    };
    int i = 0;
    for (const auto& [caption, label] : cells) {
        // Cells go down two rows, then across. Cell 0 is at row 0, columns 0 and 1; cell 1 at row
        // 1, columns 0 and 1; cell 2 at row 0, columns 2 and 3; and so on up to cell 7 at row 1,
        // columns 6 and 7.
        const int row = i % 2;
        const int column = (i / 2) * 2;
        auto* c = new QLabel(caption, box);
        c->setBuddy(label);
        grid->addWidget(c, row, column, Qt::AlignRight);
        grid->addWidget(label, row, column + 1);
        ++i;
    }
    // The file name spans all eight columns of row 2; the stretch on column 7 takes the spare
    // width.
    grid->addWidget(lblFileName, 2, 0, 1, 8);
    grid->setColumnStretch(7, 1);
    return box;
}

QWidget* frmAcousticSignal::BuildSidePanel() {
    auto* panel = new QWidget(this);
    // The panel's width is fixed, so the tabs take any change in window size.
    panel->setFixedWidth(230);
    auto* readout = new QGroupBox(tr("Strongest echo"), panel);
    lblEchoMargin = NamedLabel(readout, "lblEchoMargin");
    lblEchoMargin->setWordWrap(true);
    auto* r1 = new QVBoxLayout(readout);
    r1->addWidget(lblEchoMargin);
    auto* cursor = new QGroupBox(tr("Cursor"), panel);
    lblCursor = NamedLabel(cursor, "lblCursor");
    lblCursor->setWordWrap(true);
    auto* r2 = new QVBoxLayout(cursor);
    r2->addWidget(lblCursor);

    auto* view = new QGroupBox(tr("Zoom"), panel);
    sliderZoom = new QSlider(Qt::Horizontal, view);
    sliderZoom->setObjectName(QStringLiteral("sliderZoom"));
    sliderZoom->setRange(kZoomMin, kZoomMax);
    sliderZoom->setValue(kZoomDefault);
    sliderZoom->setPageStep(10);
    sliderZoom->setToolTip(tr("Share of the trace shown, from the sensor's face outwards"));
    lblZoom = NamedLabel(view, "lblZoom");
    // The label follows every value at once, but drawing waits for a release or the next
    // SliderTick.
    connect(sliderZoom, &QSlider::valueChanged, this,
            [this](int v) { lblZoom->setText(tr("%1 % of the trace").arg(v)); });
    // Letting go of the slider redraws every tab; the slider timer catches keyboard steps.
    connect(sliderZoom, &QSlider::sliderReleased, this, [this] {
        // A release sets m_lastZoom before any tick does, so SliderTick then finds nothing new and
        // does not ask again.
        m_lastZoom = sliderZoom->value();
        RequestPlotAll();
    });
    // The value was set before the valueChanged connection existed, so the first text is written
    // here.
    lblZoom->setText(tr("%1 % of the trace").arg(sliderZoom->value()));
    auto* r3 = new QVBoxLayout(view);
    r3->addWidget(sliderZoom);
    r3->addWidget(lblZoom);

    lblTransmitPowerAS = new QLabel(tr("Transmit power:"), panel);
    lblTransmitPowerAS->setObjectName(QStringLiteral("lblTransmitPowerAS"));
    cboTransmitPowerAS = new QComboBox(panel);
    cboTransmitPowerAS->setObjectName(QStringLiteral("cboTransmitPowerAS"));

    chkContinuousUpdates = new QCheckBox(tr("C&ontinuous updates"), panel);
    chkContinuousUpdates->setObjectName(QStringLiteral("chkContinuousUpdates"));
    connect(chkContinuousUpdates, &QCheckBox::toggled, this,
            &frmAcousticSignal::ContinuousUpdatesToggled);
    cmdRefreshChart = new QPushButton(tr("&Refresh"), panel);
    cmdRefreshChart->setObjectName(QStringLiteral("cmdRefreshChart"));
    cmdRefreshChart->setToolTip(tr("Capture the waveform again"));
    connect(cmdRefreshChart, &QPushButton::clicked, this,
            &frmAcousticSignal::cmdRefreshChart_Click);
    cmdClose = new QPushButton(tr("&Close"), panel);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    connect(cmdClose, &QPushButton::clicked, this, &frmAcousticSignal::reject);
    // Enter in the comments box must not start a capture.
    cmdRefreshChart->setAutoDefault(false);
    cmdClose->setAutoDefault(false);

    auto* l = new QVBoxLayout(panel);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(readout);
    l->addWidget(cursor);
    l->addWidget(view);
    l->addWidget(lblTransmitPowerAS);
    l->addWidget(cboTransmitPowerAS);
    l->addStretch(1);
    l->addWidget(chkContinuousUpdates);
    l->addWidget(cmdRefreshChart);
    l->addWidget(cmdClose);
    return panel;
}

void frmAcousticSignal::BuildMenus() {
    menuBarAS = new QMenuBar(this);
    menuBarAS->setObjectName(QStringLiteral("menuBarAS"));
    // This relies on the layout BuildWindow set on the dialog; called earlier, layout() would be
    // null.
    layout()->setMenuBar(menuBarAS);
    QMenu* file = menuBarAS->addMenu(tr("&File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    file->setToolTipsVisible(true);
    mnuSaveData = Entry(file, "mnuSaveData", tr("&Save Data ..."));
    mnuSaveDataAsText = Entry(file, "mnuSaveDataAsText", tr("Save Data as &Text ..."));
    mnuRecallData = Entry(file, "mnuRecallData", tr("&Recall Data ..."));
    file->addSeparator();
    mnuExportPicture = Entry(file, "mnuExportPicture", tr("Export &Picture ..."));
    mnuExportPlotData = Entry(file, "mnuExportPlotData", tr("Export Plot &Data ..."));
    file->addSeparator();
    mnuPrint = Entry(file, "mnuPrint", tr("&Print ..."));
    file->addSeparator();
    mnuClose = Entry(file, "mnuClose", tr("&Close"));
    QMenu* view = menuBarAS->addMenu(tr("&View"));
    view->setObjectName(QStringLiteral("mnuView"));
    mnuExtendedRange = Entry(view, "mnuExtendedRange", tr("&Extended Range"));
    mnuExtendedRange->setCheckable(true);
    mnuExtendedRange->setToolTip(tr("Draw every sample of a 95 kHz trace"));
    // A factory view: outside factory mode neither the entry nor its menu is offered.
    mnuExtendedRange->setVisible(Options().factoryMode);
    view->menuAction()->setVisible(Options().factoryMode);

    // Dialogs never open inside a capture: they wait until it has ended.
    const auto whenFree = [this](const char* name, void (frmAcousticSignal::*fn)()) {
        return [this, name, fn] {
            m_app.Bus().WhenFree(this, QLatin1String(name), [this, fn] { (this->*fn)(); });
        };
    };
    connect(mnuSaveData, &QAction::triggered, this,
            whenFree("save waveform data", &frmAcousticSignal::SaveData));
    connect(mnuSaveDataAsText, &QAction::triggered, this,
            whenFree("save waveform text", &frmAcousticSignal::SaveDataAsText));
    connect(mnuRecallData, &QAction::triggered, this,
            whenFree("recall waveform data", &frmAcousticSignal::RecallData));
    connect(mnuExportPicture, &QAction::triggered, this,
            whenFree("export picture", &frmAcousticSignal::ExportPicture));
    connect(mnuExportPlotData, &QAction::triggered, this,
            whenFree("export plot data", &frmAcousticSignal::ExportPlotData));
    connect(mnuPrint, &QAction::triggered, this,
            whenFree("print waveform", &frmAcousticSignal::PrintWindow));
    // Close is not wrapped; reject itself keeps a close asked for during a capture.
    connect(mnuClose, &QAction::triggered, this, &frmAcousticSignal::reject);
    // CurrentPlotOptions reads the check mark, so every tab is redrawn with the new value.
    connect(mnuExtendedRange, &QAction::toggled, this, [this] { RequestPlotAll(); });
}

void frmAcousticSignal::FormLoad() {
    pbWaveform->hide();
    lblCollectingData->hide();
    // The transmit power choices are filled in but stay hidden with their label.
    cboTransmitPowerAS->addItems({tr("Normal"), tr("High")});
    cboTransmitPowerAS->hide();
    lblTransmitPowerAS->hide();
    chkContinuousUpdates->setChecked(false);
    // With no row given, the cursor read-out shows its prompt text.
    ShowCursor(std::nullopt);
    tmrSlider->start();
    const Sensor* s = m_app.SensorAt(m_host.SelectedIDTag());
    if (s && !s->BootloaderOnly()) {
        // The tab layout arguments are the same as in the empty branch below; the capture that
        // follows is what fills the tabs.
        SetupTabs(102, 60, 0);
        SetBusyControls(false);
        cmdRefreshChart->setEnabled(true);
        // Once the window shows and its own event loop runs: the capture's waits then paint it.
        QTimer::singleShot(0, this, &frmAcousticSignal::cmdRefreshChart_Click);
        return;
    }
    // Nothing to capture from: an empty window (a file can be recalled into it).
    SetupTabs(102, 60, 0);
    // Nothing has been captured, so the charts are hidden until a file is recalled.
    for (WaveformChart* chart : MSChart1)
        chart->hide();
    cmdRefreshChart->setEnabled(false);
    txtUserComments->setEnabled(false);
    lblRange->clear();
    // m_opening is cleared here, as no capture follows.
    m_opening = false;
    SetBusyControls(false);
    // No plot has rows yet, so the read-out shows its no-trace text.
    ShowReadout();
}
