// The factory window's controls and layout: a header that every tool's result can be read in,
// the tools on four pages, and the newest result at the foot.

#include "core/RawCommand.h"
#include "core/ThresholdSweep.h"
#include "ui/factory/frmFactory.h"

#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QValueAxis>

namespace {
// Sets the object name and returns the same pointer with its type kept, so a widget can be created
// and named in one expression; the names are how the controls are found by name.
template <typename W> W* Named(W* w, const char* name) {
    w->setObjectName(QLatin1String(name));
    return w;
}

QLineEdit* Edit(const char* name, int chars = 7) {
    auto* e = Named(new QLineEdit, name);
    // The maximum width is the width of a '0' times (chars + 2), plus 12 px. For example, with
    // chars = 3 and a 7 px digit that is 7 × 5 + 12 = 47 px. Only the maximum is capped, so the
    // box can still shrink.
    e->setMaximumWidth(e->fontMetrics().horizontalAdvance(QLatin1Char('0')) * (chars + 2) + 12);
    return e;
}

QLineEdit* Readout(const char* name, int chars = 7) {
    QLineEdit* e = Edit(name, chars);
    // Readouts are the same boxes made read-only, for values a tool fills in.
    e->setReadOnly(true);
    return e;
}

QPushButton* Button(const char* name, const QString& caption) {
    return Named(new QPushButton(caption), name);
}

QLabel* Label(const char* name, const QString& text = {}) {
    return Named(new QLabel(text), name);
}

// A row of widgets, left-aligned, in a group of its own.
QGroupBox* Group(const QString& title, QLayout* layout) {
    // setLayout gives the group box ownership of the layout and of the widgets in it.
    auto* g = new QGroupBox(title);
    g->setLayout(layout);
    return g;
}
} // namespace

void frmFactory::BuildWindow() {
    // The root layout is created on the dialog, so everything added below ends up owned by the
    // window.
    auto* root = new QVBoxLayout(this);
    root->addWidget(BuildHeader());
    tabTools = Named(new QTabWidget, "tabTools");
    tabTools->addTab(BuildEepromPage(), tr("EEPROM"));
    tabTools->addTab(BuildCalibrationPage(), tr("Calibration and Lock-out"));
    tabTools->addTab(BuildBusPage(), tr("Bus and Console"));
    tabTools->addTab(BuildSweepPage(), tr("Sweep and Scope"));
    // A stretch of 1 makes the tabs take all extra height; the header and foot keep their size.
    root->addWidget(tabTools, 1);

    auto* foot = new QHBoxLayout;
    lblFactoryStatus = Label("lblFactoryStatus");
    lblFactoryStatus->setWordWrap(true);
    // The result can be selected with the mouse so it can be copied, but not edited.
    lblFactoryStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Two lines always reserved, so a longer result does not move the buttons.
    lblFactoryStatus->setMinimumHeight(lblFactoryStatus->fontMetrics().lineSpacing() * 2 + 4);
    foot->addWidget(lblFactoryStatus, 1);
    cmdClose = Button("cmdClose", tr("&Close"));
    cmdClose->setAutoDefault(false);
    // Bottom alignment keeps Close level with the last of the status label's two reserved lines.
    foot->addWidget(cmdClose, 0, Qt::AlignBottom);
    root->addLayout(foot);

    // Owned by the window, single-shot and 100 ms long: each start gives one timeout. closeEvent
    // stops it when the window closes.
    tmrContinuously = Named(new QTimer(this), "tmrContinuously");
    tmrContinuously->setSingleShot(true);
    tmrContinuously->setInterval(100);
    // This runs after every page is built, so it reaches every button on every tab. With
    // auto-default off, Enter in a line edit does not press the nearest button.
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setAutoDefault(false);
}

QWidget* frmFactory::BuildHeader() {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    // Zero margins line the header up with the edges of the tab widget below it.
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    lblSwVerWithRev = Label("lblSwVerWithRev");
    lblBLonlyWarning = Label("lblBLonlyWarning");
    // The warning is styled up front but stays empty unless the constructor finds a
    // bootloader-only unit.
    lblBLonlyWarning->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold"));
    lblManufacturingNumber = Label("lblManufacturingNumber");
    lblPartNumber = Label("lblPartNumber");
    lblRange = Label("lblRange");
    lblTemperature = Label("lblTemperature");
    lblTemperatureUnits = Label("lblTemperatureUnits");
    // Both readings reserve the width of "00000.00 in." so the row does not jump as the digits
    // change.
    for (QLabel* l : {lblRange, lblTemperature})
        l->setMinimumWidth(l->fontMetrics().horizontalAdvance(QStringLiteral("00000.00 in.")));
    auto* top = new QHBoxLayout;
    top->addWidget(lblSwVerWithRev);
    top->addSpacing(24);
    // The warning takes the rest of the top line, so a long message does not squeeze the version
    // label.
    top->addWidget(lblBLonlyWarning, 1);
    v->addLayout(top);
    v->addWidget(lblManufacturingNumber);
    v->addWidget(lblPartNumber);
    auto* reading = new QHBoxLayout;
    reading->addWidget(new QLabel(tr("Range:")));
    reading->addWidget(lblRange);
    reading->addSpacing(16);
    reading->addWidget(new QLabel(tr("Temperature:")));
    reading->addWidget(lblTemperature);
    reading->addWidget(lblTemperatureUnits);
    reading->addStretch(1);
    v->addLayout(reading);
    return w;
}

QWidget* frmFactory::BuildEepromPage() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);

    auto* rw = new QGridLayout;
    // The column headers start at column 1, because column 0 holds the buttons.
    rw->addWidget(new QLabel(tr("Address")), 0, 1);
    rw->addWidget(new QLabel(tr("Data")), 0, 2);
    rw->addWidget(new QLabel(tr("Next byte")), 0, 3);
    txtReadEEadr = Edit("txtReadEEadr", 3);
    txtReadEEdata = Readout("txtReadEEdata", 3);
    txtReadEENextData = Readout("txtReadEENextData", 3);
    cmdReadEE = Button("cmdReadEE", tr("Read 1 Byte"));
    txtReadEEadr2 = Edit("txtReadEEadr2", 3);
    txtReadEEdata2 = Readout("txtReadEEdata2", 5);
    cmdReadEE2 = Button("cmdReadEE2", tr("Read 2 Bytes"));
    txtReadEEadr4 = Edit("txtReadEEadr4", 3);
    txtReadEEdata4 = Readout("txtReadEEdata4", 10);
    cmdReadEE4 = Button("cmdReadEE4", tr("Read 4 Bytes"));
    txtWriteEEAdr = Edit("txtWriteEEAdr", 3);
    txtWriteEEdata = Edit("txtWriteEEdata", 3);
    cmdWriteEE = Button("cmdWriteEE", tr("Write 1 Byte"));
    txtWriteEEAdr2 = Edit("txtWriteEEAdr2", 3);
    txtWriteEEdata2 = Edit("txtWriteEEdata2", 5);
    cmdWriteEE2 = Button("cmdWriteEE2", tr("Write 2 Bytes"));
    txtWriteEEAdr4 = Edit("txtWriteEEAdr4", 3);
    txtWriteEEdata4 = Edit("txtWriteEEdata4", 10);
    cmdWriteEE4 = Button("cmdWriteEE4", tr("Write 4 Bytes"));
    // One table drives the layout of all six read and write rows; only the 1-byte read has a
    // next-byte readout, so the others leave column 3 empty.
    const struct {
        QPushButton* button;
        QLineEdit* address;
        QLineEdit* data;
        QLineEdit* next;
    } rows[] = {{cmdReadEE, txtReadEEadr, txtReadEEdata, txtReadEENextData},
                {cmdReadEE2, txtReadEEadr2, txtReadEEdata2, nullptr},
                {cmdReadEE4, txtReadEEadr4, txtReadEEdata4, nullptr},
                {cmdWriteEE, txtWriteEEAdr, txtWriteEEdata, nullptr},
                {cmdWriteEE2, txtWriteEEAdr2, txtWriteEEdata2, nullptr},
                {cmdWriteEE4, txtWriteEEAdr4, txtWriteEEdata4, nullptr}};
    // Rows start at 1, below the header row.
    int r = 1;
    for (const auto& row : rows) {
        rw->addWidget(row.button, r, 0);
        rw->addWidget(row.address, r, 1);
        rw->addWidget(row.data, r, 2);
        if (row.next)
            rw->addWidget(row.next, r, 3);
        ++r;
    }
    // The empty stretching column 4 keeps the narrow boxes packed to the left.
    rw->setColumnStretch(4, 1);
    grid->addWidget(
        Group(tr("Raw EEPROM (addresses 0 to 255; 40, the ID tag, is never written)"), rw), 0, 0, 1,
        2);

    auto* many = new QGridLayout;
    // Twelve boxes named Text1_0 to Text1_11 sit under labels 200 + i. For example, Text1_5 is
    // under 205.
    for (int i = 0; i < 12; ++i) {
        const QByteArray name = "Text1_" + QByteArray::number(i);
        Text1[static_cast<size_t>(i)] = Edit(name.constData(), 3);
        many->addWidget(new QLabel(QString::number(200 + i)), 0, i, Qt::AlignHCenter);
        many->addWidget(Text1[static_cast<size_t>(i)], 1, i);
    }
    cmdReadManyEE = Button("cmdReadManyEE", tr("Read 200-211"));
    cmdWriteManyEE = Button("cmdWriteManyEE", tr("Write 200-211"));
    // Each button spans four of the twelve columns, side by side from the left.
    many->addWidget(cmdReadManyEE, 2, 0, 1, 4);
    many->addWidget(cmdWriteManyEE, 2, 4, 1, 4);
    grid->addWidget(Group(tr("Addresses 200 to 211"), many), 1, 0, 1, 2);

    auto* files = new QGridLayout;
    txtEepromDumpPath = Named(new QLineEdit, "txtEepromDumpPath");
    btnEepromDump = Button("btnEepromDump", tr("Dump EEPROM to File"));
    txtSettingsFilePath = Named(new QLineEdit, "txtSettingsFilePath");
    btnLoadEeepromFromFile = Button("btnLoadEeepromFromFile", tr("Load EEPROM from File"));
    btnBrowseDump = Button("btnBrowseDump", tr("Browse..."));
    btnBrowseImage = Button("btnBrowseImage", tr("Browse..."));
    files->addWidget(new QLabel(tr("Dump file:")), 0, 0);
    files->addWidget(txtEepromDumpPath, 0, 1);
    files->addWidget(btnBrowseDump, 0, 2);
    files->addWidget(btnEepromDump, 0, 3);
    files->addWidget(new QLabel(tr("Image file:")), 1, 0);
    files->addWidget(txtSettingsFilePath, 1, 1);
    files->addWidget(btnBrowseImage, 1, 2);
    files->addWidget(btnLoadEeepromFromFile, 1, 3);
    // Column 1 stretches, so the path boxes take the width and the buttons keep their size.
    files->setColumnStretch(1, 1);
    grid->addWidget(Group(tr("EEPROM Files"), files), 2, 0, 1, 2);

    auto* sn = new QGridLayout;
    txtIDforSN = Edit("txtIDforSN", 2);
    txtSN = Edit("txtSN", 10);
    cmdProgramSN = Button("cmdProgramSN", tr("Program Serial Number"));
    sn->addWidget(new QLabel(tr("ID Tag:")), 0, 0);
    sn->addWidget(txtIDforSN, 0, 1);
    sn->addWidget(new QLabel(tr("Serial number:")), 0, 2);
    sn->addWidget(txtSN, 0, 3);
    sn->addWidget(cmdProgramSN, 1, 0, 1, 4);
    sn->setColumnStretch(4, 1);
    // Serial number and Sensor share row 3. Row 4 is empty with stretch 1 and takes the spare
    // height, so the groups stay at the top.
    grid->addWidget(Group(tr("Serial Number"), sn), 3, 0);

    auto* other = new QVBoxLayout;
    chkPlus = Named(new QCheckBox(tr("Plus")), "chkPlus");
    cmdCrowbarEEPROM = Button("cmdCrowbarEEPROM", tr("Crowbar EEPROM (factory set)"));
    other->addWidget(chkPlus);
    other->addWidget(cmdCrowbarEEPROM);
    other->addStretch(1);
    grid->addWidget(Group(tr("Sensor"), other), 3, 1);
    grid->setRowStretch(4, 1);
    return page;
}

QWidget* frmFactory::BuildCalibrationPage() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);

    auto* cal = new QGridLayout;
    opCoarseChange = Named(new QRadioButton(tr("Coarse (10)")), "opCoarseChange");
    opFineChange = Named(new QRadioButton(tr("Fine (1)")), "opFineChange");
    // The two radio buttons share a parent, so they are exclusive; Fine is chosen at start.
    opFineChange->setChecked(true);
    cmdIncRange = Button("cmdIncRange", tr("Range +"));
    cmdDecRange = Button("cmdDecRange", tr("Range -"));
    cmdIncTemperature = Button("cmdIncTemperature", tr("Temperature +"));
    cmdDecTemperature = Button("cmdDecTemperature", tr("Temperature -"));
    cal->addWidget(opCoarseChange, 0, 0);
    cal->addWidget(opFineChange, 0, 1);
    cal->addWidget(cmdIncRange, 1, 0);
    cal->addWidget(cmdDecRange, 1, 1);
    cal->addWidget(cmdIncTemperature, 2, 0);
    cal->addWidget(cmdDecTemperature, 2, 1);
    // The group is built with no title; the constructor sets it with the sensor's ID tag.
    fraCalibrate = Group(QString(), cal);
    fraCalibrate->setObjectName(QStringLiteral("fraCalibrate"));
    grid->addWidget(fraCalibrate, 0, 0, 1, 2);

    auto* lock = new QGridLayout;
    txtLockoutMicroSeconds = Edit("txtLockoutMicroSeconds", 6);
    cmdProgLockout = Button("cmdProgLockout", tr("Program Lock-out"));
    lblPassFail = Label("lblPassFail");
    txtLockoutTemperature = Edit("txtLockoutTemperature", 5);
    cmdProgramTemp = Button("cmdProgramTemp", tr("Program Enable Temperature"));
    lblPassFail1 = Label("lblPassFail1");
    // Both pass/fail labels reserve twice the width of "FAIL" in bold, so the verdict does not
    // shift the row.
    for (QLabel* l : {lblPassFail, lblPassFail1}) {
        l->setMinimumWidth(l->fontMetrics().horizontalAdvance(QStringLiteral("FAIL")) * 2);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    lock->addWidget(new QLabel(tr("Long-ping lock-out (\u00b5s):")), 0, 0);
    lock->addWidget(txtLockoutMicroSeconds, 0, 1);
    lock->addWidget(cmdProgLockout, 0, 2);
    lock->addWidget(lblPassFail, 0, 3);
    lock->addWidget(new QLabel(tr("Lock-out enable temperature (Deg. C):")), 1, 0);
    lock->addWidget(txtLockoutTemperature, 1, 1);
    lock->addWidget(cmdProgramTemp, 1, 2);
    lock->addWidget(lblPassFail1, 1, 3);
    lock->setColumnStretch(4, 1);
    grid->addWidget(Group(tr("Lock-out"), lock), 1, 0, 1, 2);

    cmdBoot = Button("cmdBoot", tr("Restart Sensor (Boot)"));
    grid->addWidget(cmdBoot, 2, 0);
    grid->setRowStretch(3, 1);
    grid->setColumnStretch(1, 1);
    return page;
}

QWidget* frmFactory::BuildBusPage() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);

    auto* bus = new QGridLayout;
    cmdIdTagsTo1 = Button("cmdIdTagsTo1", tr("All ID Tags to 1"));
    cmdAllTriggersInternal = Button("cmdAllTriggersInternal", tr("All Triggers Internal"));
    cmdAllTriggersManual = Button("cmdAllTriggersManual", tr("All Triggers Manual"));
    cmdShowAllRanges = Button("cmdShowAllRanges", tr("Show All Ranges..."));
    cmdCeTest = Button("cmdCeTest", tr("CE Test..."));
    // CE Test is built hidden, so it stays out of sight unless shown later.
    cmdCeTest->hide();
    chkSearchUntilFound = Named(new QCheckBox(tr("Search until found")), "chkSearchUntilFound");
    txtPortNumber = Edit("txtPortNumber", 3);
    Command1 = Button("Command1", tr("Open Port"));
    bus->addWidget(cmdIdTagsTo1, 0, 0);
    bus->addWidget(cmdAllTriggersInternal, 0, 1);
    bus->addWidget(cmdAllTriggersManual, 0, 2);
    bus->addWidget(cmdShowAllRanges, 1, 0);
    bus->addWidget(chkSearchUntilFound, 1, 1);
    auto* port = new QHBoxLayout;
    port->addWidget(new QLabel(tr("Port:")));
    port->addWidget(txtPortNumber);
    port->addWidget(Command1);
    port->addStretch(1);
    bus->addLayout(port, 1, 2);
    bus->addWidget(cmdCeTest, 2, 0);
    bus->setColumnStretch(3, 1);
    grid->addWidget(Group(tr("Every Sensor on the Bus"), bus), 0, 0);

    auto* console = new QGridLayout;
    cboCommand = Named(new QComboBox, "cboCommand");
    cboCommand->setEditable(true);
    // The list comes from RawCommands::Names(), and the box is editable, so a command can also be
    // typed.
    cboCommand->addItems(RawCommands::Names());
    // The editor inside the box gets the box's height: room for a whole line of text.
    cboCommand->setMinimumHeight(cboCommand->lineEdit()->minimumSizeHint().height() + 6);
    txtCommand1 = Edit("txtCommand1", 3);
    txtCommand3 = Edit("txtCommand3", 3);
    txtCommand4 = Edit("txtCommand4", 3);
    // All three boxes start at "0"; the constructor replaces the ID tag box with the sensor's tag
    // when there is one.
    for (QLineEdit* e : {txtCommand1, txtCommand3, txtCommand4})
        e->setText(QStringLiteral("0"));
    cmdSendCommand = Button("cmdSendCommand", tr("Send"));
    chkContinuously = Named(new QCheckBox(tr("Continuously")), "chkContinuously");
    cmdClear = Button("cmdClear", tr("Clear"));
    btnSensorCodeFromPM = Button("btnSensorCodeFromPM", tr("Sensor Code from PM"));
    lblRecBytes = Label("lblRecBytes");
    // The label reserves room for six 3-digit bytes, so a reply of that length does not widen the
    // row; it is selectable for copying.
    lblRecBytes->setMinimumWidth(
        lblRecBytes->fontMetrics().horizontalAdvance(QStringLiteral("255 255 255 255 255 255  ")));
    lblRecBytes->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblRecBytes->setMinimumHeight(lblRecBytes->fontMetrics().height() + 6);
    console->addWidget(new QLabel(tr("Command")), 0, 0);
    console->addWidget(new QLabel(tr("ID Tag")), 0, 1);
    console->addWidget(new QLabel(tr("Data")), 0, 2);
    console->addWidget(new QLabel(tr("Data high")), 0, 3);
    console->addWidget(cboCommand, 1, 0);
    console->addWidget(txtCommand1, 1, 1);
    console->addWidget(txtCommand3, 1, 2);
    console->addWidget(txtCommand4, 1, 3);
    console->addWidget(cmdSendCommand, 1, 4);
    console->addWidget(chkContinuously, 1, 5);
    console->addWidget(new QLabel(tr("Received:")), 2, 0);
    console->addWidget(lblRecBytes, 2, 1, 1, 3);
    console->addWidget(cmdClear, 2, 4);
    console->addWidget(btnSensorCodeFromPM, 2, 5);
    console->setColumnStretch(6, 1);
    grid->addWidget(Group(tr("Command Console"), console), 1, 0);
    grid->setRowStretch(2, 1);
    return page;
}

QWidget* frmFactory::BuildSweepPage() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);

    auto* sweep = new QGridLayout;
    // Two header pairs at columns 0 and 2, one over each column of sweep entries.
    for (int column : {0, 2}) {
        sweep->addWidget(new QLabel(tr("Thresh1 (V)")), 0, column);
        sweep->addWidget(new QLabel(tr("Range")), 0, column + 1);
    }
    for (int i = 0; i < ThresholdSweep::kEntries; ++i) {
        const auto at = static_cast<size_t>(i);
        const QByteArray n = QByteArray::number(i);
        opThresh[at] = Named(new QRadioButton, ("opThresh_" + n).constData());
        lblThresh[at] = Label(("lblThresh_" + n).constData());
        lblRange1[at] = Label(("lblRange1_" + n).constData());
        lblRange1[at]->setMinimumWidth(
            lblRange1[at]->fontMetrics().horizontalAdvance(QStringLiteral("0000.000")));
        auto* choice = new QHBoxLayout;
        choice->setSpacing(2);
        choice->addWidget(opThresh[at]);
        choice->addWidget(lblThresh[at]);
        // Entries 0 to 8 go in rows 1 to 9 of columns 0 and 1, and entries 9 to 17 in columns 2
        // and 3. For example, i = 10 lands in row 2, with its choice in column 2 and its range in
        // column 3.
        sweep->addLayout(choice, 1 + i % 9, (i / 9) * 2);
        sweep->addWidget(lblRange1[at], 1 + i % 9, (i / 9) * 2 + 1);
    }
    // All 18 radio buttons share one group, so exactly one entry is chosen, and entry 0 is chosen
    // at start.
    opThresh[0]->setChecked(true);
    cmdMeasure = Button("cmdMeasure", tr("Measure"));
    cmdMeasureAll = Button("cmdMeasureAll", tr("Measure All 18"));
    cmdMeasureAndSave = Button("cmdMeasureAndSave", tr("Measure and Save"));
    cmdSaveToFile = Button("cmdSaveToFile", tr("Save to File"));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {cmdMeasure, cmdMeasureAll, cmdMeasureAndSave, cmdSaveToFile})
        buttons->addWidget(b);
    buttons->addStretch(1);
    // The buttons go in row 10, under the 9 entry rows, and the file line in row 11; row 12 takes
    // the spare height.
    sweep->addLayout(buttons, 10, 0, 1, 4);
    txtFilePath = Named(new QLineEdit, "txtFilePath");
    txtFilePath1 = Edit("txtFilePath1", 4);
    // The name suffix and extension boxes are sized for 4 and 5 characters and start as "001" and
    // ".txt".
    txtFilePath2 = Edit("txtFilePath2", 5);
    txtFilePath1->setText(QStringLiteral("001"));
    txtFilePath2->setText(QStringLiteral(".txt"));
    chkAutoIncr = Named(new QCheckBox(tr("Auto increment")), "chkAutoIncr");
    auto* file = new QHBoxLayout;
    file->addWidget(new QLabel(tr("File:")));
    file->addWidget(txtFilePath, 1);
    file->addWidget(txtFilePath1);
    file->addWidget(txtFilePath2);
    btnBrowseSweep = Button("btnBrowseSweep", tr("Browse..."));
    file->addWidget(btnBrowseSweep);
    file->addWidget(chkAutoIncr);
    sweep->addLayout(file, 11, 0, 1, 4);
    sweep->setRowStretch(12, 1);
    grid->addWidget(Group(tr("Threshold Sweep"), sweep), 0, 0);

    auto* scope = new QGridLayout;
    txtStopAfterBlock = Edit("txtStopAfterBlock", 2);
    // The block count starts at 10; the label gives 1 to 40 as its range.
    txtStopAfterBlock->setText(QStringLiteral("10"));
    chkShortPing = Named(new QCheckBox(tr("Short ping")), "chkShortPing");
    chkHighGain = Named(new QCheckBox(tr("High gain")), "chkHighGain");
    cmdGetScopePlot = Button("cmdGetScopePlot", tr("Get Scope Plot"));
    lblScopeBytes = Label("lblScopeBytes");
    auto* note = new QLabel(tr("The block count is written with the 1-byte write tool, to the "
                               "address in its box."));
    note->setWordWrap(true);
    scope->addWidget(new QLabel(tr("Blocks of 80 bytes (1-40):")), 0, 0);
    scope->addWidget(txtStopAfterBlock, 0, 1);
    scope->addWidget(chkShortPing, 0, 2);
    scope->addWidget(chkHighGain, 0, 3);
    scope->addWidget(cmdGetScopePlot, 0, 4);
    scope->addWidget(note, 1, 0, 1, 5);
    // The chart is built with one empty series, which m_scopeSeries keeps so a capture can fill it
    // later.
    auto* chart = new QChart;
    m_scopeSeries = new QLineSeries;
    chart->addSeries(m_scopeSeries);
    auto* x = new QValueAxis;
    auto* y = new QValueAxis;
    x->setTitleText(tr("Sample"));
    y->setTitleText(tr("Amplitude"));
    // The y axis spans 0 to 255, the range of one byte, and the x axis spans 0 to 80, the size of
    // one block, before any capture.
    y->setRange(0, 255);
    x->setRange(0, 80);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    m_scopeSeries->attachAxis(x);
    m_scopeSeries->attachAxis(y);
    chart->legend()->hide();
    // The view is given the chart, and a minimum height of 160 px keeps the plot readable in the
    // grid.
    chtScope = Named(new QChartView(chart), "chtScope");
    chtScope->setMinimumHeight(160);
    scope->addWidget(chtScope, 2, 0, 1, 5);
    scope->addWidget(lblScopeBytes, 3, 0, 1, 5);
    grid->addWidget(Group(tr("Raw Scope Capture"), scope), 0, 1);
    grid->setColumnStretch(1, 1);
    return page;
}
