// Construction of the main window's controls and layout.
#include "ui/main/MessageList.h"
#include "ui/main/frmMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Returns the pointer it was given, so a widget can be created, named and stored in one
// expression; the name is decoded as Latin-1.
template <class W> W* Named(W* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// Sizes the box from the width of the digit '0', so it follows the font. With a 7-pixel digit and
// the default of 10 characters, the box may grow to 7 × 13 = 91 pixels and shrinks to no less than
// 7 × 10 = 70. With maxChars 32 the cap is 245 but the floor stays at 70, because the minimum
// counts at most 8 characters.
QLineEdit* Edit(const char* name, int maxChars = 10) {
    auto* e = Named(new QLineEdit, name);
    const int digit = e->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    e->setMaximumWidth(digit * (maxChars + 3));
    // A small window scrolls the parameters rather than squashing the boxes to slivers.
    e->setMinimumWidth(digit * (std::min(maxChars, 8) + 2));
    return e;
}

// AdjustToContents resizes the box to its widest entry each time its items change, so the lists
// filled later decide the width, not this call.
QComboBox* Combo(const char* name) {
    auto* c = Named(new QComboBox, name);
    c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return c;
}

QLabel* Label(const char* name, const QString& text = {}) {
    return Named(new QLabel(text), name);
}

// A value box followed by its unit label on one form row.
QWidget* WithUnit(QWidget* field, QLabel* unit) {
    // Zero margins line the pair up with plain fields in the same form. The trailing stretch keeps
    // the box at its own width on the left instead of spreading it across the row.
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(field);
    h->addWidget(unit);
    h->addStretch();
    return w;
}

// Used for the live readings in the status box: bold at a fixed point size, with no text until a
// reading is shown.
QLabel* Reading(const char* name, int pointSize) {
    auto* l = Label(name);
    QFont f = l->font();
    f.setPointSize(pointSize);
    f.setBold(true);
    l->setFont(f);
    return l;
}
} // namespace

// Builds, in order, the top row of sensor controls, the status box and edit row sharing one place,
// the tabbed parameter pages inside a scroll area, the message dock and the timers. The Build*
// helpers assign the member widgets they create, so those members are set only once this method
// has run.
void frmMain::BuildWindow() {
    auto* central = new QWidget;
    auto* v = new QVBoxLayout(central);

    // The controls that start bus jobs sit in plain containers, which are greyed while a job
    // runs (BusyControls).
    auto* top = new QHBoxLayout;
    fraSensorSelect = Named(new QWidget, "fraSensorSelect");
    auto* select = new QHBoxLayout(fraSensorSelect);
    select->setContentsMargins(0, 0, 0, 0);
    select->addWidget(new QLabel(tr("Sensor ID Tag:")));
    cboSensorID = Combo("cboSensorID");
    // Keeps room for four characters even while the list is still empty.
    cboSensorID->setMinimumContentsLength(4);
    select->addWidget(cboSensorID);
    top->addWidget(fraSensorSelect);
    // Both labels are placed side by side; which of them shows is not decided here.
    lblOnLine = Label("lblOnLine");
    lblNoSensors = Label("lblNoSensors", tr("No Sensors"));
    top->addWidget(lblOnLine);
    top->addWidget(lblNoSensors);
    top->addStretch();
    cmdEstablishComm = Named(new QPushButton(tr("&Establish Communication")), "cmdEstablishComm");
    cmdChangeIDTag = Named(new QPushButton(tr("Change &ID Tag...")), "cmdChangeIDTag");
    cmdChangeIDTag->setToolTip(tr("Changing the ID tag comes with a later release."));
    cmdResetError = Named(new QPushButton(tr("&Reset Error(s)")), "cmdResetError");
    cmdManualTrigger = Named(new QPushButton(tr("&Trigger")), "cmdManualTrigger");
    fraSensorCommands = Named(new QWidget, "fraSensorCommands");
    auto* commands = new QHBoxLayout(fraSensorCommands);
    commands->setContentsMargins(0, 0, 0, 0);
    for (QPushButton* b : {cmdEstablishComm, cmdChangeIDTag, cmdResetError, cmdManualTrigger})
        commands->addWidget(b);
    top->addWidget(fraSensorCommands);
    v->addLayout(top);

    // Edit mode swaps the status box for the edit row in the same place, and both keep their
    // size when hidden, so nothing moves under the mouse at the first keystroke.
    auto* statusOrEdit = new QWidget;
    // The status box and the edit row both go into cell (0, 0) of one grid, so they overlap and
    // the cell takes the size of the larger one.
    auto* cell = new QGridLayout(statusOrEdit);
    cell->setContentsMargins(0, 0, 0, 0);
    cell->addWidget(BuildStatusBox(), 0, 0);
    auto* editRow = new QWidget;
    auto* edit = new QHBoxLayout(editRow);
    lblEditMode = Label("lblEditMode", tr("Edit Mode: change the values, then program the sensor"));
    QFont emphasis = lblEditMode->font();
    // The edit-mode banner is two points larger than the default font and bold.
    emphasis.setPointSize(emphasis.pointSize() + 2);
    emphasis.setBold(true);
    lblEditMode->setFont(emphasis);
    cmdProgramSettings = Named(new QPushButton(tr("&Program Sensor")), "cmdProgramSettings");
    cmdCancelEdit = Named(new QPushButton(tr("Ca&ncel")), "cmdCancelEdit");
    edit->addWidget(lblEditMode);
    edit->addStretch();
    fraEditCommands = Named(new QWidget, "fraEditCommands");
    auto* editCommands = new QHBoxLayout(fraEditCommands);
    editCommands->setContentsMargins(0, 0, 0, 0);
    editCommands->addWidget(cmdProgramSettings);
    editCommands->addWidget(cmdCancelEdit);
    edit->addWidget(fraEditCommands);
    // AlignVCenter centres the shorter edit row within the height of the status box rather than
    // stretching it.
    cell->addWidget(editRow, 0, 0, Qt::AlignVCenter);
    v->addWidget(statusOrEdit);
    // Runs after BuildStatusBox has set lblStatus further up. Retaining size on these four widgets
    // lets either overlapping row be hidden without the cell collapsing.
    for (QWidget* keep : std::initializer_list<QWidget*>{lblStatus, lblEditMode, cmdProgramSettings,
                                                         cmdCancelEdit}) {
        QSizePolicy p = keep->sizePolicy();
        p.setRetainSizeWhenHidden(true);
        keep->setSizePolicy(p);
    }

    // In tab titles "&&" shows a literal ampersand and a single "&" marks the mnemonic, so the
    // second tab reads "Sampling & Misc" with M as its key.
    auto* tabs = Named(new QTabWidget, "tabParameters");
    tabs->addTab(BuildOutputPage(), tr("&Output"));
    tabs->addTab(BuildSamplingPage(), tr("Sampling && &Misc"));
    tabs->addTab(BuildSensitivityPage(), tr("Sensiti&vity"));
    auto* scroll = Named(new QScrollArea, "scrollParameters");
    // widgetResizable lets the tabs stretch to fill the area when there is room. Scroll bars
    // appear only once the window is smaller than the tabs' minimum size, which the minimum widths
    // set by Edit help determine.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(tabs);
    // Stretch 1 gives the parameters all extra height, while the top row and status cell stay at
    // their natural height.
    v->addWidget(scroll, 1);
    setCentralWidget(central);

    auto* dock = Named(new QDockWidget(tr("Messages")), "dockMessages");
    // Only movable and floatable are set, so the dock has no close button.
    dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    lstMessages = new MessageList(dock);
    // At least six text lines high and forty 'x' widths wide, measured in the list's own font.
    lstMessages->setMinimumHeight(lstMessages->fontMetrics().height() * 6);
    lstMessages->setMinimumWidth(lstMessages->fontMetrics().horizontalAdvance(QLatin1Char('x')) *
                                 40);
    dock->setWidget(lstMessages);
    addDockWidget(Qt::BottomDockWidgetArea, dock);

    // The timers are parented to the window, so they are deleted with it. None is started or
    // connected here. tmrStartUp fires once, tmrUpdateStatus is set to 220 ms, tmrLiveCheck to 500
    // ms, and tmrBlinkBad gets no interval here.
    tmrStartUp = Named(new QTimer(this), "tmrStartUp");
    tmrStartUp->setSingleShot(true);
    tmrUpdateStatus = Named(new QTimer(this), "tmrUpdateStatus");
    tmrUpdateStatus->setInterval(220);
    tmrBlinkBad = Named(new QTimer(this), "tmrBlinkBad");
    tmrLiveCheck = Named(new QTimer(this), "tmrLiveCheck");
    tmrLiveCheck->setInterval(500);
}

// Lays the status out on one grid. Columns 0–3 hold caption/value pairs, column 4 holds the error
// box across rows 0–3, and row 4 holds the live line across columns 0–3. The group box is stored
// in lblStatus and also returned for BuildWindow to place.
QWidget* frmMain::BuildStatusBox() {
    lblStatus = Named(new QGroupBox(tr("Sensor Status")), "lblStatus");
    auto* g = new QGridLayout(lblStatus);

    lblAvgDist = Reading("lblAvgDist", 22);
    // Wide enough for the longest reading, right-aligned so the digits stay put as they change.
    lblAvgDist->setMinimumWidth(
        lblAvgDist->fontMetrics().horizontalAdvance(QStringLiteral("0000.0000")));
    lblAvgDist->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblDistUnits = Label("lblDistUnits");
    // The distance unit shares the reading's row at 14 points and not bold, so it stays smaller
    // than the 22-point value.
    QFont big = lblDistUnits->font();
    big.setPointSize(14);
    lblDistUnits->setFont(big);
    auto* dist = new QHBoxLayout;
    dist->addWidget(lblAvgDist);
    dist->addWidget(lblDistUnits);
    dist->addStretch();
    g->addWidget(new QLabel(tr("Distance:")), 0, 0);
    // The distance row spans columns 1 to 3, across both value columns.
    g->addLayout(dist, 0, 1, 1, 3);

    // Puts the caption in column col and the value in col + 1. A unit, when given, is cast to
    // QLabel, so only labels may be passed; every call here passes a label or nullptr.
    auto addPair = [&](int row, int col, const QString& caption, QWidget* value, QWidget* unit) {
        g->addWidget(new QLabel(caption), row, col);
        g->addWidget(unit ? WithUnit(value, static_cast<QLabel*>(unit)) : value, row, col + 1);
    };
    lblTargetDetected = Reading("lblTargetDetected", 11);
    lblTargStren = Reading("lblTargStren", 11);
    lblTemperature = Reading("lblTemperature", 11);
    lblTempUnits = Label("lblTempUnits");
    lblOutputValue = Reading("lblOutputValue", 11);
    lblOutputUnits = Label("lblOutputUnits");
    lblFactoryDescription = Label("lblFactoryDescription");
    lblSerialNumber = Label("lblSerialNumber");
    // Left pairs use columns 0–1 and right pairs use columns 2–3, on rows 1 to 3 below the
    // distance row.
    addPair(1, 0, tr("Target Detected:"), lblTargetDetected, nullptr);
    addPair(1, 2, tr("Target Strength (%):"), lblTargStren, nullptr);
    addPair(2, 0, tr("Temperature:"), lblTemperature, lblTempUnits);
    addPair(2, 2, tr("Output:"), lblOutputValue, lblOutputUnits);
    addPair(3, 0, tr("Model:"), lblFactoryDescription, nullptr);
    addPair(3, 2, tr("Serial Number:"), lblSerialNumber, nullptr);

    fraErrors = Named(new QGroupBox(tr("Errors")), "fraErrors");
    auto* e = new QVBoxLayout(fraErrors);
    chkEEReplacementErr = Named(new QCheckBox(tr("Invalid Setting")), "chkEEReplacementErr");
    chkBrownOutErr = Named(new QCheckBox(tr("Low Supply Voltage Occurred")), "chkBrownOutErr");
    chkTemperatureErr = Named(new QCheckBox(tr("Temperature Sensor")), "chkTemperatureErr");
    chkPeakDetector = Named(new QCheckBox(tr("Echo Detector")), "chkPeakDetector");
    // The error boxes are display only: mouse clicks pass through and they take no focus. The user
    // can neither click nor tab to them, so only code changes their state.
    for (QCheckBox* c : {chkEEReplacementErr, chkBrownOutErr, chkTemperatureErr, chkPeakDetector}) {
        c->setAttribute(Qt::WA_TransparentForMouseEvents);
        c->setFocusPolicy(Qt::NoFocus);
        e->addWidget(c);
    }
    g->addWidget(fraErrors, 0, 4, 4, 1);
    lblLive = Label("lblLive");
    // Dark red text marks the live line.
    lblLive->setStyleSheet(QStringLiteral("color: #a00000;"));
    g->addWidget(lblLive, 4, 0, 1, 4);
    // Only the value columns stretch, so extra width goes to the readings while captions keep
    // their natural width.
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    return lblStatus;
}

// Both mode buttons end up children of this page, and Qt makes sibling radio buttons mutually
// exclusive, so they act as one group without a QButtonGroup.
QWidget* frmMain::BuildOutputPage() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* modes = new QHBoxLayout;
    opLinearMode = Named(new QRadioButton(tr("&Linear Mode")), "opLinearMode");
    opSwitchMode = Named(new QRadioButton(tr("S&witch Mode")), "opSwitchMode");
    modes->addWidget(opLinearMode);
    modes->addWidget(opSwitchMode);
    modes->addStretch();
    v->addLayout(modes);

    auto* groups = new QHBoxLayout;
    fraLinearMode = Named(new QGroupBox(tr("Linear Mode")), "fraLinearMode");
    auto* lf = new QFormLayout(fraLinearMode);
    txtRange1 = Edit("txtRange1");
    txtVoltsOrMilliamps1 = Edit("txtVoltsOrMilliamps1");
    txtRange2 = Edit("txtRange2");
    txtVoltsOrMilliamps2 = Edit("txtVoltsOrMilliamps2");
    txtVorIforNoEcho = Edit("txtVorIforNoEcho");
    lblOutput1Units = Label("lblOutput1Units");
    lblOutput2Units = Label("lblOutput2Units");
    lblNoEchoUnits = Label("lblNoEchoUnits");
    // Distances are typed in the unit of the Units menu; each box says which.
    auto distance = [this](QLineEdit* box) {
        auto* unit = new QLabel;
        // Each unit label is named after its box, e.g. "txtRange1Units", and starts empty.
        // Collecting them in m_distanceUnitLabels lets SetDistanceUnit rewrite them all at once.
        unit->setObjectName(box->objectName() + QStringLiteral("Units"));
        m_distanceUnitLabels << unit;
        return WithUnit(box, unit);
    };
    // FieldsStayAtSizeHint keeps the boxes at the width Edit chose instead of stretching them
    // across the group.
    lf->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    lf->addRow(tr("Distance 1:"), distance(txtRange1));
    lf->addRow(tr("Output at Distance 1:"), WithUnit(txtVoltsOrMilliamps1, lblOutput1Units));
    lf->addRow(tr("Distance 2:"), distance(txtRange2));
    lf->addRow(tr("Output at Distance 2:"), WithUnit(txtVoltsOrMilliamps2, lblOutput2Units));
    lf->addRow(tr("Output with No Echo:"), WithUnit(txtVorIforNoEcho, lblNoEchoUnits));
    groups->addWidget(fraLinearMode);

    fraSwitchMode = Named(new QGroupBox(tr("Switch Mode")), "fraSwitchMode");
    auto* sf = new QFormLayout(fraSwitchMode);
    txtCloseSetpoint = Edit("txtCloseSetpoint");
    txtFarSetPoint = Edit("txtFarSetPoint");
    // The hysteresis box is sized for 4 characters, giving a cap of 7 digit widths and a floor of
    // 6.
    txtHysteresis = Edit("txtHysteresis", 4);
    txtUserSpecMaxRange = Edit("txtUserSpecMaxRange");
    cboNoEcho = Combo("cboNoEcho");
    cboGTFS = Combo("cboGTFS");
    cboMidZone = Combo("cboMidZone");
    cboLTCS = Combo("cboLTCS");
    sf->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    sf->addRow(tr("Close Setpoint:"), distance(txtCloseSetpoint));
    sf->addRow(tr("Far Setpoint:"), distance(txtFarSetPoint));
    sf->addRow(tr("Hysteresis (%):"), txtHysteresis);
    sf->addRow(tr("Maximum Range:"), distance(txtUserSpecMaxRange));
    sf->addRow(tr("No Echo:"), cboNoEcho);
    sf->addRow(tr("Greater than Far Setpoint:"), cboGTFS);
    sf->addRow(tr("Mid Zone:"), cboMidZone);
    sf->addRow(tr("Less than Close Setpoint:"), cboLTCS);
    groups->addWidget(fraSwitchMode);
    v->addLayout(groups);
    v->addStretch();
    return page;
}

// The sampling group is added with no stretch and the miscellaneous group with stretch 1, so spare
// width goes to the latter.
QWidget* frmMain::BuildSamplingPage() {
    auto* page = new QWidget;
    auto* h = new QHBoxLayout(page);

    auto* sampling = Named(new QGroupBox(tr("Sampling")), "fraSampling");
    auto* sf = new QFormLayout(sampling);
    txtSampleRate = Edit("txtSampleRate");
    cboAverageLength = Combo("cboAverageLength");
    cboAverageType = Combo("cboAverageType");
    cboTriggerMode = Combo("cboTriggerMode");
    txtNoEchoTimeout = Edit("txtNoEchoTimeout", 4);
    // Sits beside the timeout box and is later filled with the timeout converted to seconds.
    lblNoEchoTime = Label("lblNoEchoTime");
    sf->addRow(tr("Sample Rate (Samples/sec):"), txtSampleRate);
    sf->addRow(tr("Samples Averaged:"), cboAverageLength);
    sf->addRow(tr("Average Type:"), cboAverageType);
    sf->addRow(tr("Trigger Mode:"), cboTriggerMode);
    sf->addRow(tr("No Echo Timeout (samples):"), WithUnit(txtNoEchoTimeout, lblNoEchoTime));
    h->addWidget(sampling);

    auto* misc = Named(new QGroupBox(tr("Miscellaneous")), "fraMisc");
    auto* mf = new QFormLayout(misc);
    // The box is sized for 32 characters, and setMaxLength caps typed text at the same 32.
    txtUserDescription = Edit("txtUserDescription", 32);
    txtUserDescription->setMaxLength(32);
    // These radio buttons become children of the temp row widget. They therefore form their own
    // exclusive group, apart from the output page's mode buttons.
    opAutomaticTemperature = Named(new QRadioButton(tr("A&utomatic")), "opAutomaticTemperature");
    opPresetTemperature = Named(new QRadioButton(tr("Pr&eset:")), "opPresetTemperature");
    txtManualTemperature = Edit("txtManualTemperature", 6);
    lblManualTempUnits = Label("lblManualTempUnits");
    auto* temp = new QWidget;
    auto* th = new QHBoxLayout(temp);
    th->setContentsMargins(0, 0, 0, 0);
    th->addWidget(opAutomaticTemperature);
    th->addWidget(opPresetTemperature);
    th->addWidget(txtManualTemperature);
    th->addWidget(lblManualTempUnits);
    th->addStretch();
    chkSelfHeatCorr = Named(new QCheckBox(tr("Self-Heating Correction")), "chkSelfHeatCorr");
    cboTransmitPower = Combo("cboTransmitPower");
    // These captions are member labels passed to addRow as widgets, so each row caption is an
    // object that can be reached later, like the combo beside it.
    lblTransmitPower = Label("lblTransmitPower", tr("Transmit Power:"));
    cboMasterSlave = Combo("cboMasterSlave");
    lblMasterSlave = Label("lblMasterSlave", tr("Master/Slave:"));
    cboLedOperation = Combo("cboLedOperation");
    lblLedOperation = Label("lblLedOperation", tr("LED Operation:"));
    chkECTC = Named(new QCheckBox(tr("Minimum Sensing Range")), "chkECTC");
    mf->addRow(tr("User Description:"), txtUserDescription);
    mf->addRow(tr("Temperature Compensation:"), temp);
    // An empty caption puts the check box in the field column, aligned with the boxes above.
    mf->addRow(QString(), chkSelfHeatCorr);
    mf->addRow(lblTransmitPower, cboTransmitPower);
    mf->addRow(lblMasterSlave, cboMasterSlave);
    mf->addRow(lblLedOperation, cboLedOperation);
    mf->addRow(QString(), chkECTC);
    h->addWidget(misc, 1);
    return page;
}

// Builds two grids of the same shape. Row 0 holds headings; rows 1–4 hold thresholds 1–4, with
// start times in column 2 for thresholds 2–4 only; timing rows follow from row 5. The short-ping
// grid continues with manual blanking in row 7 and three blanking boxes in rows 8–10.
QWidget* frmMain::BuildSensitivityPage() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* top = new QFormLayout;
    cboSensitivity = Combo("cboSensitivity");
    top->addRow(tr("Sensitivity:"), cboSensitivity);
    v->addLayout(top);

    auto* groups = new QHBoxLayout;
    frLongPing = Named(new QGroupBox(tr("Long Ping")), "frLongPing");
    auto* lg = new QGridLayout(frLongPing);
    frShortPing = Named(new QGroupBox(tr("Short Ping")), "frShortPing");
    auto* sg = new QGridLayout(frShortPing);
    // Pointers to the member pointers let the loop assign txtLpThresh2Time and its siblings by
    // index. Slot i − 1 holds the start time of threshold i + 1, since threshold 1 has none.
    QLineEdit** lpTimes[3] = {&txtLpThresh2Time, &txtLpThresh3Time, &txtLpThresh4Time};
    QLineEdit** spTimes[3] = {&txtSpThresh2Time, &txtSpThresh3Time, &txtSpThresh4Time};
    static const char* lpThreshNames[4] = {"cboLpThresh1", "cboLpThresh2", "cboLpThresh3",
                                           "cboLpThresh4"};
    static const char* spThreshNames[4] = {"cboSpThresh1", "cboSpThresh2", "cboSpThresh3",
                                           "cboSpThresh4"};
    static const char* lpTimeNames[3] = {"txtLpThresh2Time", "txtLpThresh3Time",
                                         "txtLpThresh4Time"};
    static const char* spTimeNames[3] = {"txtSpThresh2Time", "txtSpThresh3Time",
                                         "txtSpThresh4Time"};
    for (QGridLayout* g : {lg, sg}) {
        g->addWidget(new QLabel(tr("Threshold")), 0, 1);
        g->addWidget(new QLabel(tr("Starts at (msec)")), 0, 2);
    }
    // Trace for i = 1: the threshold-2 combos go to row 2, column 1, and txtLpThresh2Time and
    // txtSpThresh2Time are created and placed in row 2, column 2. At i = 0 no time box is made.
    for (int i = 0; i < 4; ++i) {
        cboLpThresh[i] = Combo(lpThreshNames[i]);
        cboSpThresh[i] = Combo(spThreshNames[i]);
        // Row captions read "1:" to "4:".
        lg->addWidget(new QLabel(tr("%1:").arg(i + 1)), i + 1, 0);
        sg->addWidget(new QLabel(tr("%1:").arg(i + 1)), i + 1, 0);
        lg->addWidget(cboLpThresh[i], i + 1, 1);
        sg->addWidget(cboSpThresh[i], i + 1, 1);
        if (i > 0) {
            *lpTimes[i - 1] = Edit(lpTimeNames[i - 1]);
            *spTimes[i - 1] = Edit(spTimeNames[i - 1]);
            lg->addWidget(*lpTimes[i - 1], i + 1, 2);
            sg->addWidget(*spTimes[i - 1], i + 1, 2);
        }
    }
    const QString micro = QString(QChar(181));
    txtGainSwitchUsecLp = Edit("txtGainSwitchUsecLp");
    lblLpGainSwitchTimeUnits = Label("lblLpGainSwitchTimeUnits", micro + QStringLiteral("SEC"));
    txtLpLockout = Edit("txtLpLockout");
    lblLpLockoutUnits = Label("lblLpLockoutUnits", micro + QStringLiteral("SEC"));
    // Captions span columns 0–1 so the value lands in column 2, under the "Starts at" heading.
    lg->addWidget(new QLabel(tr("Gain Switch Time:")), 5, 0, 1, 2);
    lg->addWidget(WithUnit(txtGainSwitchUsecLp, lblLpGainSwitchTimeUnits), 5, 2);
    lg->addWidget(new QLabel(tr("Blanking Time:")), 6, 0, 1, 2);
    lg->addWidget(WithUnit(txtLpLockout, lblLpLockoutUnits), 6, 2);

    txtGainSwitchUsecSp = Edit("txtGainSwitchUsecSp");
    lblSpGainSwitchUnits = Label("lblSpGainSwitchUnits", micro + QStringLiteral("SEC"));
    sg->addWidget(new QLabel(tr("Gain Switch Time:")), 5, 0, 1, 2);
    sg->addWidget(WithUnit(txtGainSwitchUsecSp, lblSpGainSwitchUnits), 5, 2);
    cboAlternateCrossovers = Combo("cboAlternateCrossovers");
    sg->addWidget(new QLabel(tr("End of Detection:")), 6, 0, 1, 2);
    sg->addWidget(cboAlternateCrossovers, 6, 2);
    chkManualBlanking = Named(new QCheckBox(tr("Manual Blanking")), "chkManualBlanking");
    // Manual blanking spans all three columns of row 7.
    sg->addWidget(chkManualBlanking, 7, 0, 1, 3);
    QLineEdit** lockouts[3] = {&txtSpLockoutTemp1, &txtSpLockoutTemp2, &txtSpLockoutTemp3};
    static const char* lockoutNames[3] = {"txtSpLockoutTemp1", "txtSpLockoutTemp2",
                                          "txtSpLockoutTemp3"};
    static const char* unitNames[3] = {"lblSpLockoutUnits1", "lblSpLockoutUnits2",
                                       "lblSpLockoutUnits3"};
    const QString ranges[3] = {tr("Blanking, Low Temperature:"), tr("Blanking, Mid Temperature:"),
                               tr("Blanking, High Temperature:")};
    // The blanking boxes go to rows 8, 9 and 10.
    for (int i = 0; i < 3; ++i) {
        *lockouts[i] = Edit(lockoutNames[i]);
        // The "&" in the unit text marks a mnemonic. setBuddy directs it to the blanking box
        // beside the label, so the key moves focus to that box.
        lblSpLockoutUnits[i] = Label(unitNames[i], micro + QStringLiteral("SE&C"));
        lblSpLockoutUnits[i]->setBuddy(*lockouts[i]);
        sg->addWidget(new QLabel(ranges[i]), 8 + i, 0, 1, 2);
        sg->addWidget(WithUnit(*lockouts[i], lblSpLockoutUnits[i]), 8 + i, 2);
    }
    groups->addWidget(frLongPing);
    groups->addWidget(frShortPing);
    v->addLayout(groups);
    v->addStretch();
    return page;
}
