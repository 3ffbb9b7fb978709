#pragma once

#include "waveform/CaptureFile.h"
#include "waveform/RecalledWaveform.h"
#include "waveform/TracePlot.h"
#include "waveform/WaveformTrace.h"

#include <QDateTime>
#include <QDialog>
#include <QElapsedTimer>
#include <QString>
#include <array>
#include <optional>

class AcousticSignalHost;
class AppState;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenuBar;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSlider;
class QTabWidget;
class QTimer;
class Sensor;
struct CaptureSettings;
class WaveformChart;
class frmWaveformProgress;

// The acoustic signal window: captures the echo waveform of the sensor selected in the main
// window and plots it against the detection-threshold staircase, one tab per trace.
//
// A capture is one bus job (the refresh): the sensor's settings are read, then each trace of
// the layout is fetched, with the other sensors on the bus told to keep silent around each
// transfer. The transfers let window events run, so the window keeps painting and answering;
// closing it meanwhile ends the capture after the transfer under way and its silence, and then
// closes the window.
class frmAcousticSignal : public QDialog {
    Q_OBJECT
public:
    explicit frmAcousticSignal(AcousticSignalHost& host, QWidget* parent = nullptr);
    ~frmAcousticSignal() override;

    static constexpr int kTabs = TraceIndex::kCount;

    // ---- state, for printing, exporting and tests ----
    const WaveformTraces& Traces() const { return m_traces; }
    const WaveformSource& Source() const { return m_source; }
    int TabCount() const { return m_tabCount; }
    // The rows the chart of a tab draws now.
    const TracePlot& Plot(int index) const;
    // What a plot is drawn with now: the zoom last taken from the slider, the extended-range
    // mark and the main window's distance unit.
    PlotOptions CurrentPlotOptions() const;
    bool Capturing() const { return m_capturing; }
    // Plots asked for and not drawn yet (redraws are held to 25 a second).
    bool PlotsPending() const { return m_pendingPlots != 0; }
    // The trace shown on the selected tab.
    int ShownTrace() const;

    // ---- controls, named as users and tests know them ----
    QMenuBar* menuBarAS = nullptr;
    QAction* mnuSaveData = nullptr;
    QAction* mnuSaveDataAsText = nullptr;
    QAction* mnuRecallData = nullptr;
    QAction* mnuExportPicture = nullptr;
    QAction* mnuExportPlotData = nullptr;
    QAction* mnuPrint = nullptr;
    QAction* mnuClose = nullptr;
    QAction* mnuExtendedRange = nullptr;
    QTabWidget* tabTraces = nullptr;
    std::array<QWidget*, kTabs> Frame1{};
    std::array<WaveformChart*, kTabs> MSChart1{};
    QLabel* lblSerialNumber = nullptr;
    QLabel* lblModel = nullptr;
    QLabel* lblFWVersion = nullptr;
    QLabel* lblUserDescription = nullptr;
    QLabel* lblTemperature = nullptr;
    QLabel* lblManualTemperature = nullptr;
    QLabel* lblRange = nullptr; // what the sensor reported at the capture
    QLabel* lblSensitivity = nullptr;
    QLabel* lblFileName = nullptr;
    QLabel* lblEchoMargin = nullptr;
    QLabel* lblCursor = nullptr;
    QLabel* lblZoom = nullptr;
    QLabel* lblCollectingData = nullptr;
    QLabel* lblCaptureStatus = nullptr;
    QLabel* lblTransmitPowerAS = nullptr;
    QComboBox* cboTransmitPowerAS = nullptr;
    QSlider* sliderZoom = nullptr;
    QCheckBox* chkContinuousUpdates = nullptr;
    QPushButton* cmdRefreshChart = nullptr;
    QPushButton* cmdClose = nullptr;
    QProgressBar* pbWaveform = nullptr;
    QPlainTextEdit* txtUserComments = nullptr;
    QTimer* tmrSlider = nullptr;
    QTimer* tmrFirePlot = nullptr;
    QTimer* tmrAbortLoad = nullptr;
    frmWaveformProgress* progressWindow = nullptr;

    // cmdRefreshChart: a capture of every trace of the sensor's layout, as a bus job.
    void cmdRefreshChart_Click();
    // Builds the tab strip for a layout (fileFormat 0: live data).
    void SetupTabs(int32_t sensorCode, int32_t fwVersion, int32_t fileFormat);
    // Shows a waveform file (File > Recall Data, or a file named on the command line). A file
    // that cannot be read is reported and leaves the window as it was; false then.
    bool RecallFile(const QString& path);
    // The file on show, while one is.
    const std::optional<RecalledWaveform>& Recalled() const { return m_recalled; }

public slots:
    // Esc, cmdClose, File > Close and the title bar's close all come here. During a capture the
    // request is kept and carried out when the capture has ended.
    void reject() override;

private:
    // construction (frmAcousticSignalBuild.cpp)
    void BuildWindow();
    void BuildMenus();
    QWidget* BuildHeading();
    QWidget* BuildSidePanel();
    void FormLoad();

    // capture (frmAcousticSignalCapture.cpp)
    void RefreshChart();
    bool CaptureTrace(Sensor& s, int trace, bool shortPing, bool highGain, int from, int to);
    bool GetOnLinePlotData(Sensor& s, bool shortPing, bool highGain, int32_t retries);
    void FormUnload();
    void SetProgress(int value);
    void ClearDataUpTop();
    void PopulateBoxesFromMainForm(const CaptureSettings& v);
    void RefreshEnded(bool complete, bool linkError);

    // display (frmAcousticSignal.cpp)
    void PlotData(int index);
    void RequestPlot(int index);
    void RequestPlotAll();
    void DrawPending();
    void SelectValidTab();
    void TabSelected(int index);
    void ShowCaptions();
    void ShowReadout();
    void ShowCursor(const std::optional<PlotRow>& row);
    void SliderTick();
    void ContinuousUpdatesToggled(bool on);
    void SetBusyControls(bool busy);
    void ExportPicture();
    void ExportPlotData();
    void PrintWindow();
    void ApplyTabs(int32_t tabCount, int32_t fileFormat);

    // waveform files (frmAcousticSignalFiles.cpp)
    void SaveData();
    void SaveDataAsText();
    void RecallData();
    QString GetFilePath(QString (*nameRule)(const QString&));
    ShownCapture CaptureOnShow() const;
    void WriteDataFile(const QString& path);
    void WriteTextFile(const QString& path);
    void ShowRecalled(const RecalledWaveform& r, const QString& path);

    AcousticSignalHost& m_host;
    AppState& m_app;
    WaveformTraces m_traces{};
    std::array<TracePlot, kTabs> m_plots{};
    std::array<PlotOptions, kTabs> m_drawnWith{}; // the options each tab was last drawn with
    WaveformSource m_source;
    int m_tabCount = 6;
    int m_rememberedTab = 5; // from 1, as users count tabs
    int m_lastZoom = kZoomDefault;
    std::vector<int32_t> m_shownSamples; // the last capture's samples
    QString m_captureError;              // why the last capture failed
    bool m_haveCapture = false;          // a complete capture is on show
    std::optional<RecalledWaveform> m_recalled;
    // When the traces on show were captured (or their file written) and from which ID tag (0
    // for a file): what an exported picture's title says.
    QDateTime m_shownSince;
    int m_shownIDTag = 0;
    QString PictureTitle() const;
    bool m_capturing = false;
    bool m_opening = true;
    bool m_closeRequested = false;
    bool m_unloaded = false;
    bool m_selectingTab = false;
    unsigned m_pendingPlots = 0; // one bit per tab
    QTimer* m_plotLimiter = nullptr;
    QElapsedTimer m_sinceDraw;
};
