/*
 * A dock that shows the link's traffic record as a table, reading it on a timer only while the
 * dock is visible and not paused. UpdateRunning starts or stops the timer whenever visibility or
 * the pause button changes. Each tick runs Refresh, which takes entries newer than m_seen, counts
 * any gap into m_missed and appends them to the BusMonitorModel. Clear empties the model but keeps
 * m_seen, so cleared frames are never fetched again. Save brings the lines up to date unless
 * paused, then SaveTo writes them after the log's header and reads the file back to check it.
 */
#include "ui/main/BusMonitor.h"

#include "base/FixedFolders.h"
#include "base/Prompter.h"
#include "base/TextFile.h"
#include "link/SerialTrafficLog.h"
#include "ui/main/BusMonitorModel.h"
#include "ui/main/frmMain.h"

#include <QAction>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Sets the object name and returns the same pointer, so a widget is created, named and stored in
// one expression.
template <typename T> T* Named(T* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}
} // namespace

BusMonitor::BusMonitor(frmMain& window)
    : QDockWidget(tr("Bus Monitor"), &window), m_window(window) {
    setObjectName(QStringLiteral("dockBusMonitor"));
    m_model = new BusMonitorModel(this);

    auto* body = new QWidget(this);
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(4, 4, 4, 4);
    auto* bar = new QHBoxLayout;
    cmdMonitorPause = Named(new QPushButton(tr("&Pause")), "cmdMonitorPause");
    cmdMonitorPause->setCheckable(true);
    cmdMonitorPause->setToolTip(tr("Hold the lines shown; the link goes on recording meanwhile."));
    auto* filterLabel = new QLabel(tr("ID Tag:"));
    spnMonitorIDTag = Named(new QSpinBox, "spnMonitorIDTag");
    // The range starts at kAllIDTags; at that lowest value the box shows the special text instead
    // of the number.
    spnMonitorIDTag->setRange(BusMonitorModel::kAllIDTags, 255);
    spnMonitorIDTag->setSpecialValueText(tr("All"));
    spnMonitorIDTag->setValue(BusMonitorModel::kAllIDTags);
    spnMonitorIDTag->setToolTip(tr("Show only the lines of one ID tag (0: frames to all "
                                   "sensors)."));
    filterLabel->setBuddy(spnMonitorIDTag);
    cmdMonitorClear = Named(new QPushButton(tr("C&lear")), "cmdMonitorClear");
    cmdMonitorSave = Named(new QPushButton(tr("&Save...")), "cmdMonitorSave");
    cmdMonitorSave->setToolTip(tr("Write the lines shown to a file, as the serial traffic log "
                                  "writes them."));
    lblMonitorState = Named(new QLabel, "lblMonitorState");
    bar->addWidget(cmdMonitorPause);
    bar->addWidget(filterLabel);
    bar->addWidget(spnMonitorIDTag);
    bar->addWidget(cmdMonitorClear);
    bar->addWidget(cmdMonitorSave);
    bar->addWidget(lblMonitorState, 1);
    v->addLayout(bar);

    tblTraffic = Named(new QTableView, "tblTraffic");
    tblTraffic->setModel(m_model);
    tblTraffic->setSelectionBehavior(QAbstractItemView::SelectRows);
    tblTraffic->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblTraffic->setWordWrap(false);
    tblTraffic->setCornerButtonEnabled(false);
    // Fixed row heights keep a long table cheap to lay out.
    tblTraffic->verticalHeader()->hide();
    tblTraffic->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    tblTraffic->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    tblTraffic->horizontalHeader()->setStretchLastSection(true);
    const int digit = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    // Widths in digit widths, one per Column in enum order; the loop below reads exactly
    // ColumnCount entries. Example: the time column is 13 digits wide plus 12 pixels, enough for
    // the 12 characters of HH:mm:ss.zzz.
    const int widths[] = {13, 4, 20, 6, 20, 26, 5};
    for (int c = 0; c < BusMonitorModel::ColumnCount; ++c)
        tblTraffic->setColumnWidth(c, widths[c] * digit + 12);
    // Room for a header and a dozen frames when it first opens below the messages.
    tblTraffic->setMinimumHeight((fontMetrics().height() + 4) * 13);
    v->addWidget(tblTraffic, 1);
    setWidget(body);

    tmrMonitorRefresh = Named(new QTimer(this), "tmrMonitorRefresh");
    tmrMonitorRefresh->setInterval(kRefreshMs);
    connect(tmrMonitorRefresh, &QTimer::timeout, this, &BusMonitor::Refresh);
    // Showing the dock starts the timer and hiding it stops it, so a closed monitor never reads
    // the record.
    connect(this, &QDockWidget::visibilityChanged, this, [this] { UpdateRunning(); });
    connect(cmdMonitorPause, &QPushButton::toggled, this, [this] { UpdateRunning(); });
    // Changing the filter rebuilds the rows, so the view jumps to the newest line.
    connect(spnMonitorIDTag, &QSpinBox::valueChanged, this, [this](int id) {
        m_model->SetIDTagFilter(id);
        tblTraffic->scrollToBottom();
        ShowState();
    });
    connect(cmdMonitorClear, &QPushButton::clicked, this, [this] {
        m_model->Clear();
        // m_seen is left alone, so the next Refresh goes on from the newest frame already taken
        // in.
        m_missed = 0;
        ShowState();
    });
    connect(cmdMonitorSave, &QPushButton::clicked, this, &BusMonitor::Save);

    // The dock's own toggle action, so the menu entry is checked exactly while the dock is shown.
    mnuBusMonitor = toggleViewAction();
    mnuBusMonitor->setObjectName(QStringLiteral("mnuBusMonitor"));
    mnuBusMonitor->setText(tr("&Bus Monitor"));
    window.ViewMenu()->addAction(mnuBusMonitor);

    // Beside the messages, closed until asked for; the saved layout may open it again.
    if (auto* messages = window.findChild<QDockWidget*>(QStringLiteral("dockMessages"))) {
        window.addDockWidget(Qt::BottomDockWidgetArea, this);
        window.splitDockWidget(messages, this, Qt::Horizontal);
    } else {
        window.addDockWidget(Qt::BottomDockWidgetArea, this);
    }
    // Starts hidden, so the timer stays off until the dock is opened.
    hide();
    ShowState();
}

void BusMonitor::UpdateRunning() {
    // Refreshes at once when starting, so lines appear without waiting a full kRefreshMs. A timer
    // that is already running is left as it is.
    const bool run = isVisible() && !cmdMonitorPause->isChecked();
    if (run && !tmrMonitorRefresh->isActive()) {
        Refresh();
        tmrMonitorRefresh->start();
    } else if (!run) {
        tmrMonitorRefresh->stop();
    }
    ShowState();
}

void BusMonitor::Refresh() {
    const std::vector<TrafficEntry> fresh = m_window.App().Link().Traffic().Since(m_seen);
    if (fresh.empty())
        return;
    // What the record let go of before the monitor looked (a long pause) is counted, not hidden.
    if (fresh.front().sequence > m_seen + 1 && m_seen > 0)
        m_missed += fresh.front().sequence - m_seen - 1;
    m_seen = fresh.back().sequence;
    QScrollBar* scroll = tblTraffic->verticalScrollBar();
    // Must be read before Append, which raises the maximum. Only a view already at the bottom
    // follows new lines; a user reading older lines is not moved.
    const bool following = scroll->value() >= scroll->maximum();
    m_model->Append(fresh);
    if (following)
        tblTraffic->scrollToBottom();
    ShowState();
}

void BusMonitor::ShowState() {
    // Example text: "120 lines, paused; 7 frames passed while the monitor did not look".
    QString text = tr("%1 lines").arg(m_model->rowCount());
    if (cmdMonitorPause->isChecked())
        text += tr(", paused");
    if (m_missed > 0)
        text += tr("; %1 frames passed while the monitor did not look").arg(m_missed);
    lblMonitorState->setText(text);
}

bool BusMonitor::SaveTo(const QString& path, QString* error, int* lineCount) {
    // The header is counted so that lineCount reports only the traffic lines.
    QStringList lines = SerialTrafficLog::HeaderLines(QDir::toNativeSeparators(path));
    const int header = static_cast<int>(lines.size());
    for (const TrafficEntry& e : m_model->Shown())
        lines << SerialTrafficLog::Lines(e);
    if (lineCount)
        *lineCount = static_cast<int>(lines.size()) - header;
    QString why;
    // A failed write with no reason given falls back to a generic message.
    if (!TextFile::WriteLines(path, lines, &why)) {
        if (error)
            *error = why.isEmpty() ? tr("the file could not be written") : why;
        return false;
    }
    bool ok = false;
    // Either a failed read or any difference from what was written counts as failure.
    if (TextFile::ReadLines(path, &ok) != lines || !ok) {
        if (error)
            *error = tr("the file does not read back as written");
        return false;
    }
    return true;
}

void BusMonitor::Save() {
    // The lines shown are what is saved: take in what came meanwhile unless paused.
    if (!cmdMonitorPause->isChecked())
        Refresh();
    const QString path = Prompter::Current().SaveFileName(
        tr("Save Bus Traffic"), FixedFolders::OndoFile(QStringLiteral("BusTraffic.txt")),
        tr("Text files (*.txt);;All files (*)"));
    // An empty path means the save dialog was cancelled.
    if (path.isEmpty())
        return;
    QString error;
    int count = 0;
    if (SaveTo(path, &error, &count)) {
        m_window.Message1(tr("Bus traffic saved to %1 (%2 lines)")
                              .arg(QDir::toNativeSeparators(path))
                              .arg(count));
        return;
    }
    // A failure goes both to the message list and to a warning box.
    const QString text = tr("The bus traffic could not be saved to %1: %2")
                             .arg(QDir::toNativeSeparators(path), error);
    m_window.Message1(text);
    Prompter::Current().Ask(tr("Bus Monitor"), text, Prompter::Buttons::Ok,
                            Prompter::Icon::Warning);
}
