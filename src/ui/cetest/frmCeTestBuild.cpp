// The CE test window's controls and layout.
#include "core/CeTestJudging.h"
#include "core/CeTestRun.h"
#include "ui/cetest/frmCeTest.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Sets the object name that tests and lookups find the widget by, and hands the same pointer back,
// so creating and naming fit in one expression.
template <typename T> T* Named(T* w, const char* name) {
    w->setObjectName(QLatin1String(name));
    return w;
}

// The timers are single-shot, so each one fires once for each start(). They are parented to the
// window and go with it.
QTimer* Timer(QObject* parent, const char* name, int ms) {
    auto* t = Named(new QTimer(parent), name);
    t->setSingleShot(true);
    t->setInterval(ms);
    return t;
}
} // namespace

// Creates every fixed control first, then lays them out. The sensor area starts empty:
// BuildSensorRows makes only its container, and LayOutSensorRows fills it from the run's sensors.
void frmCeTest::BuildWindow() {
    lblSwVer = Named(new QLabel(this), "lblSwVer");
    btnStartTest = Named(new QPushButton(tr("&Start Test"), this), "btnStartTest");
    btnStopTest = Named(new QPushButton(tr("S&top Test"), this), "btnStopTest");
    btnPause = Named(new QPushButton(QStringLiteral("Pa&use"), this), "btnPause");
    btnChangeSensorCommPort = Named(new QPushButton(this), "btnChangeSensorCommPort");
    btnExit = Named(new QPushButton(tr("E&xit"), this), "btnExit");
    txtDataqCommPort = Named(new QLineEdit(this), "txtDataqCommPort");
    // Two characters at most. The width fits three digits plus 16 pixels, which leaves room for
    // the frame around two digits.
    txtDataqCommPort->setMaxLength(2);
    txtDataqCommPort->setFixedWidth(
        txtDataqCommPort->fontMetrics().horizontalAdvance(QStringLiteral("999")) + 16);
    txtOutputPath = Named(new QLineEdit(this), "txtOutputPath");
    txtOutputPath->setMinimumWidth(
        txtOutputPath->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 60);
    lblOutputFile = Named(new QLabel(this), "lblOutputFile");
    // Room for the longer caption, so the path box does not move when a run starts.
    lblOutputFile->setMinimumWidth(
        lblOutputFile->fontMetrics().horizontalAdvance(QStringLiteral("Current Output Path:")) + 4);
    lblSamplesPerSensor = Named(new QLabel(this), "lblSamplesPerSensor");
    chkBeepOnFail = Named(new QCheckBox(tr("&Beep on failure"), this), "chkBeepOnFail");
    ProgBar = Named(new QProgressBar(this), "ProgBar");
    lblVettingSettings = Named(
        new QLabel(tr("Writing the test settings to every sensor and reading them back..."), this),
        "lblVettingSettings");
    lstLog = Named(new QListWidget(this), "lstLog");
    // Tall enough to show six log lines before the list needs to scroll.
    lstLog->setMinimumHeight(lstLog->fontMetrics().height() * 6);
    tmrCeTestStartUp = Timer(this, "tmrCeTestStartUp", 100);
    tmrOpenDataqCommPort = Timer(this, "tmrOpenDataqCommPort", 2000);

    auto* files = new QGridLayout;
    files->addWidget(new QLabel(tr("Instrument port:"), this), 0, 0);
    auto* portRow = new QHBoxLayout;
    portRow->addWidget(txtDataqCommPort);
    portRow->addStretch();
    portRow->addWidget(chkBeepOnFail);
    files->addLayout(portRow, 0, 1);
    files->addWidget(lblOutputFile, 1, 0);
    files->addWidget(txtOutputPath, 1, 1);
    files->addWidget(new QLabel(tr("Samples per sensor:"), this), 2, 0);
    files->addWidget(lblSamplesPerSensor, 2, 1);
    files->setColumnStretch(1, 1);

    auto* vetting = new QHBoxLayout;
    vetting->addWidget(lblVettingSettings);
    vetting->addWidget(ProgBar, 1);
    // Both start hidden. The label's text ties them to writing and reading back the test settings.
    ProgBar->hide();
    lblVettingSettings->hide();

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {btnStartTest, btnPause, btnStopTest, btnChangeSensorCommPort})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(btnExit);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblSwVer);
    layout->addLayout(files);
    layout->addLayout(vetting);
    // The stretch factors 3 and 2 give the sensor area three fifths of any extra height and the
    // log two fifths.
    layout->addWidget(BuildSensorRows(), 3);
    layout->addWidget(lstLog, 2);
    layout->addLayout(buttons);
}

// A group box holds a frameless scroll area whose inner widget, m_rows, is what LayOutSensorRows
// fills. Because widgetResizable is set, m_rows grows with the visible area.
QWidget* frmCeTest::BuildSensorRows() {
    auto* box = new QGroupBox(tr("Sensors"), this);
    auto* scroll = new QScrollArea(box);
    scroll->setObjectName(QStringLiteral("scrSensors"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_rows = new QWidget(scroll);
    scroll->setWidget(m_rows);
    // Eight rows in view without scrolling: the instrument's channels.
    scroll->setMinimumHeight(fontMetrics().height() * 10);
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(scroll);
    return box;
}

void frmCeTest::LayOutSensorRows() {
    // The listed labels are deleted first. A deleted QObject leaves its parent's child list, so
    // the findChildren pass that follows meets only the header labels and deletes nothing twice.
    for (QList<QLabel*>* row : {&lblIdTag, &lblRange, &lblVoltage, &lblFailures}) {
        qDeleteAll(*row);
        row->clear();
    }
    // A widget holds one layout at a time, so the old grid has to go before new
    // QGridLayout(m_rows) can install itself.
    delete m_rows->layout();
    qDeleteAll(m_rows->findChildren<QLabel*>(Qt::FindDirectChildrenOnly));
    auto* grid = new QGridLayout(m_rows);
    const QStringList heads = {tr("ID Tag"), tr("Range in."), tr("Volts"), tr("Failures")};
    for (int c = 0; c < heads.size(); ++c) {
        auto* head = new QLabel(QStringLiteral("<b>%1</b>").arg(heads[c]), m_rows);
        grid->addWidget(head, 0, c);
    }
    // One width, that of "-000.00" plus 8 pixels, is shared by every data column, so the columns
    // stay aligned.
    const int digits = fontMetrics().horizontalAdvance(QStringLiteral("-000.00")) + 8;
    int row = 1;
    // One grid row per sensor, in the order m_run->Sensors() gives, starting at row 1 below the
    // headers.
    for (const CeSensorState& s : m_run->Sensors()) {
        auto add = [&](QList<QLabel*>& list, const char* name, int column, const QString& text) {
            auto* l = new QLabel(text, m_rows);
            // Names take the form lblRange_5 for ID tag 5, so a tag's label can be found by name.
            l->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(s.idTag));
            l->setMinimumWidth(digits);
            grid->addWidget(l, row, column);
            list << l;
            return l;
        };
        add(lblIdTag, "lblIdTag", 0, QString::number(s.idTag));
        add(lblRange, "lblRange", 1, QString());
        QLabel* volts = add(lblVoltage, "lblVoltage", 2, QString());
        // The instrument has eight channels: ID tags 1 to 8.
        volts->setVisible(s.idTag <= kCeLastVoltsIDTag);
        add(lblFailures, "lblFailures", 3, QStringLiteral("0"));
        ++row;
    }
    // Column 3 takes the spare width, and the empty row after the last sensor takes the spare
    // height, which keeps the rows packed at the top left.
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(row, 1);
}
