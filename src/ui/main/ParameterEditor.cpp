// Edit mode, the handlers of the parameter controls, validation and blinking, Program and Cancel.
#include "ui/main/ParameterEditor.h"

#include "base/DiagnosticLog.h"
#include "base/KestaError.h"
#include "core/DisplayTables.h"
#include "core/EditLimits.h"
#include "core/EditValues.h"
#include "core/EntryChecks.h"
#include "core/ModelControls.h"
#include "core/UserSelections.h"
#include "params/FactoryDefaults.h"
#include "sensitivity/SensitivityModule.h"
#include "sensor/TemperatureConversion.h"
#include "ui/main/BusyControls.h"
#include "ui/main/MessageList.h"
#include "ui/main/NumericKeyFilter.h"
#include "ui/main/ParameterToolTips.h"
#include "ui/main/frmMain.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <cmath>
#include <cstdlib>

namespace {
// Red is used for both the rejected boxes and the message list; white is only ever given to the
// message list between flashes, while boxes get an empty sheet.
const QString kRed = QStringLiteral("background-color: red;");
const QString kWhite = QStringLiteral("background-color: white;");
// Nine ticks of 300 ms: BlinkTick paints red on ticks 1, 3, 5 and 7 and clears on 2, 4, 6 and 8.
// On tick 9, 2.7 s after Blink starts the timer, it stops and restores every background.
constexpr int kBlinkTicks = 9;
constexpr int kBlinkIntervalMs = 300;

using Kind = EntryKind;
} // namespace

// The per-box record: its kind and, for the numbered ones, which of them it is (1-based).
struct ParameterEditor::Box {
    QLineEdit* edit;
    Kind kind;
    // For Distance boxes, number minus one is cast to DistanceEntry in ValidateDistance, so the
    // numbers 1 to 5 below must follow that enum's order.
    int number;
};

namespace {
// Finds the record of a box in the window's list.
template <class List> auto Find(const List& boxes, const QLineEdit* e) {
    // Gives end() for a box not in the list; every caller checks for that.
    return std::find_if(boxes.begin(), boxes.end(), [e](const auto& b) { return b.edit == e; });
}

// Puts the normalised text in; an unchanged text is left alone, so checking a window nobody
// edited does not start an edit.
void Rewrite(QLineEdit* e, const QString& text) {
    if (e->text() != text)
        e->setText(text);
}
} // namespace

ParameterEditor::ParameterEditor(frmMain& window) : QObject(nullptr), w(window) {
    setObjectName(QStringLiteral("ParameterEditor"));
    // Kept in window order: ValidateAll walks this list and stops at the first failure, so the
    // order decides which rejected box is reported and focused.
    m_boxes = {
        {w.txtRange1, Kind::Distance, 1},
        {w.txtVoltsOrMilliamps1, Kind::Output, 1},
        {w.txtRange2, Kind::Distance, 2},
        {w.txtVoltsOrMilliamps2, Kind::Output, 2},
        {w.txtVorIforNoEcho, Kind::Output, 3},
        {w.txtFarSetPoint, Kind::Distance, 4},
        {w.txtHysteresis, Kind::Hysteresis, 0},
        {w.txtCloseSetpoint, Kind::Distance, 3},
        {w.txtUserSpecMaxRange, Kind::Distance, 5},
        {w.txtSampleRate, Kind::SampleRate, 0},
        {w.txtNoEchoTimeout, Kind::NoEchoTimeout, 0},
        {w.txtUserDescription, Kind::Description, 0},
        {w.txtManualTemperature, Kind::ManualTemperature, 0},
        {w.txtLpThresh2Time, Kind::LpTime, 2},
        {w.txtLpThresh3Time, Kind::LpTime, 3},
        {w.txtLpThresh4Time, Kind::LpTime, 4},
        {w.txtGainSwitchUsecLp, Kind::GainSwitchLp, 0},
        {w.txtLpLockout, Kind::LockOutLp, 0},
        {w.txtSpThresh2Time, Kind::SpTime, 2},
        {w.txtSpThresh3Time, Kind::SpTime, 3},
        {w.txtSpThresh4Time, Kind::SpTime, 4},
        {w.txtGainSwitchUsecSp, Kind::GainSwitchSp, 0},
        {w.txtSpLockoutTemp1, Kind::LockoutSp, 1},
        {w.txtSpLockoutTemp2, Kind::LockoutSp, 2},
        {w.txtSpLockoutTemp3, Kind::LockoutSp, 3},
    };
    w.tmrBlinkBad->setInterval(kBlinkIntervalMs);
    m_toolTips = new ParameterToolTips(w, *this);
    // The tooltips object must exist before this call, because RefreshLimits ends by refreshing
    // it.
    RefreshLimits();
    Connect();
}

ParameterEditor::~ParameterEditor() = default;

void ParameterEditor::Connect() {
    for (const Box& b : m_boxes) {
        QLineEdit* e = b.edit;
        // 1. change
        connect(e, &QLineEdit::textChanged, this, [this] { Touched(); });
        // 2. focus, 4. leaving: through the event filter below
        e->installEventFilter(this);
        // 3. key press
        if (b.kind != Kind::Description) {
            // Only distance boxes get an Enter action, which reformats the text in the current
            // unit. In other numeric boxes the filter still uses up Enter and does nothing.
            std::function<void()> enter;
            if (b.kind == Kind::Distance)
                enter = [this, e] { ReformatDistance(e); };
            // Installed after this editor's own filter, so Qt runs it first. Only the manual
            // temperature box accepts a minus sign, and description boxes get no key filter at
            // all.
            e->installEventFilter(
                new NumericKeyFilter(e, b.kind == Kind::ManualTemperature, enter));
        }
    }
    for (QComboBox* c :
         {w.cboAverageLength, w.cboAverageType, w.cboTriggerMode, w.cboNoEcho, w.cboGTFS,
          w.cboMidZone, w.cboLTCS, w.cboLpThresh[0], w.cboLpThresh[1], w.cboLpThresh[2],
          w.cboLpThresh[3], w.cboSpThresh[0], w.cboSpThresh[1], w.cboSpThresh[2], w.cboSpThresh[3],
          w.cboTransmitPower, w.cboMasterSlave, w.cboLedOperation, w.cboAlternateCrossovers})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { Touched(); });
    for (QCheckBox* c : {w.chkManualBlanking, w.chkSelfHeatCorr, w.chkECTC})
        connect(c, &QCheckBox::toggled, this, [this] { Touched(); });
    for (QRadioButton* r : {w.opAutomaticTemperature, w.opPresetTemperature})
        connect(r, &QRadioButton::toggled, this, [this] { Touched(); });
    // Only the radio being checked calls OutputModeChosen, so one change of mode runs it once
    // rather than twice for the pair.
    for (QRadioButton* r : {w.opLinearMode, w.opSwitchMode})
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                OutputModeChosen();
        });
    // The scheme shown follows every change of the detection settings.
    for (QComboBox* c : {w.cboLpThresh[0], w.cboLpThresh[1], w.cboLpThresh[2], w.cboLpThresh[3],
                         w.cboSpThresh[0], w.cboSpThresh[1], w.cboSpThresh[2], w.cboSpThresh[3],
                         w.cboTransmitPower, w.cboAlternateCrossovers})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { MarkSensitivity(); });
    connect(w.cboSensitivity, &QComboBox::currentIndexChanged, this,
            [this](int index) { SensitivityChosen(index); });
    connect(w.tmrBlinkBad, &QTimer::timeout, this, [this] { BlinkTick(); });
    connect(w.cmdProgramSettings, &QPushButton::clicked, this, [this] {
        w.RunBusJob(this, QStringLiteral("program"), [this] { ProgramSettings(); });
    });
    connect(w.cmdCancelEdit, &QPushButton::clicked, this,
            [this] { w.RunBusJob(this, QStringLiteral("cancel edit"), [this] { CancelEdit(); }); });
    w.mnuDisplayDefaults->setEnabled(true);
    w.mnuDisplayDefaults->setToolTip(QString());
    w.mnuDisplayDefaults->setStatusTip(QString());
    connect(w.mnuDisplayDefaults, &QAction::triggered, this, [this] {
        w.RunBusJob(this, QStringLiteral("display defaults"), [this] { ShowDefaults(); });
    });
}

// Always returns false, so the focus events still reach the box after being looked at here.
bool ParameterEditor::eventFilter(QObject* watched, QEvent* event) {
    auto* e = qobject_cast<QLineEdit*>(watched);
    if (!e)
        return false;
    if (event->type() == QEvent::FocusIn) {
        // Clears the red of the box and of the partners it blinks with, so refocusing a rejected
        // box shows its text plainly.
        NormalBackground(e);
    } else if (event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // A menu or another window taking the focus is not the user leaving the box, and
        // neither is the editor handing the focus back to a rejected box (two rejected boxes
        // would otherwise pull the focus to and fro).
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason &&
            reason != Qt::OtherFocusReason && m_editMode && !m_validating && !m_programming &&
            Relevant(e)) {
            // A failed check takes the focus back once the current focus change has finished. The
            // OtherFocusReason used there keeps the box the user moved to from being checked when
            // it loses that focus.
            if (!Validate(e))
                QTimer::singleShot(0, e, [e] {
                    e->setFocus(Qt::OtherFocusReason);
                    e->selectAll();
                });
        }
    }
    return false;
}

void ParameterEditor::RefreshLimits() {
    m_limits = EditLimitsFor(w.m_record);
    m_toolTips->Refresh();
}

// The ready mark is clear while the window refills its controls, so the change signals fired by
// loading a sensor's values do not start an edit.
void ParameterEditor::Touched() {
    if (w.m_ready)
        EditMode(true);
}

void ParameterEditor::EditMode(bool on) {
    if (on && !w.m_ready)
        return;
    // A repeated call does nothing, so the enabled states are saved once on entry and restored
    // once on exit.
    if (on == m_editMode)
        return;
    LogDiagnostic(QStringLiteral("frmMain.EditMode - start"));
    m_editMode = on;
    w.cmdCancelEdit->setVisible(on);
    w.cmdProgramSettings->setVisible(on);
    w.lblEditMode->setVisible(on);
    w.lblStatus->setVisible(!on);
    // Whatever would reload the form from the sensor (and so throw the edits away) or change
    // what it shows is off while the user edits; each gets its own state back afterwards.
    const QList<QWidget*> widgets = {w.cboSensorID, w.cmdManualTrigger, w.cmdResetError,
                                     w.cmdEstablishComm};
    const QList<QAction*> actions = {w.mnuCalVorI, w.mnutopUnits->menuAction(), w.mnuResetError,
                                     w.mnuSearchForSensors, w.mnuCommPort};
    if (on) {
        w.tmrUpdateStatus->stop();
        // The controls' own states: a bus job may have greyed their containers meanwhile.
        m_enabledBefore.clear();
        for (QWidget* c : widgets) {
            m_enabledBefore << BusyControls::OwnEnabled(c);
            c->setEnabled(false);
        }
        for (QAction* a : actions) {
            m_enabledBefore << a->isEnabled();
            a->setEnabled(false);
        }
    } else {
        // Restores in the order saved, widgets first and then actions; an entry missing from the
        // list comes back enabled.
        int i = 0;
        for (QWidget* c : widgets)
            c->setEnabled(m_enabledBefore.value(i++, true));
        for (QAction* a : actions)
            a->setEnabled(m_enabledBefore.value(i++, true));
        Sensor* s = w.ShownSensor();
        // The status poll restarts at 220 ms only with automatic update on, a shown sensor that is
        // not bootloader-only, and the startup timer idle.
        if (w.m_app->automaticStatusUpdate && s && !s->BootloaderOnly() &&
            !w.tmrStartUp->isActive())
            w.tmrUpdateStatus->start(220);
    }
    emit editModeChanged(on);
    LogDiagnostic(QStringLiteral("frmMain.EditMode - end"));
}

bool ParameterEditor::Relevant(const QLineEdit* e) const {
    const auto it = Find(m_boxes, e);
    // A box not in the list is never relevant; otherwise the shown record decides for its kind and
    // number.
    return it != m_boxes.end() && EntryRelevant({it->kind, it->number}, w.m_record);
}

bool ParameterEditor::ValidateAll() {
    for (const Box& b : m_boxes) {
        if (!Relevant(b.edit))
            continue;
        // The first failure brings its tab page forward, focuses it and, if its output-mode frame
        // is hidden, says where it lives.
        if (!Validate(b.edit)) {
            ShowBox(b.edit);
            NoteHiddenBox(b.edit);
            return false;
        }
    }
    return true;
}

void ParameterEditor::NoteHiddenBox(const QLineEdit* e) {
    // A value of the output mode not chosen sits in a box that is not on screen; say where.
    if (e->isVisibleTo(&w))
        return;
    // A hidden box outside the linear-mode frame is taken to be in the switch-mode frame.
    const QGroupBox* frame = w.fraLinearMode->isAncestorOf(e) ? w.fraLinearMode : w.fraSwitchMode;
    w.Message1(QStringLiteral("The rejected value ") + e->text() +
               QStringLiteral(" is one of the ") + frame->title() +
               QStringLiteral(" settings, which are written in either mode."));
}

void ParameterEditor::ShowBox(QLineEdit* e) {
    // Bring the page of a tab that holds the box to the front, so the user sees what blinks.
    for (QWidget* p = e; p; p = p->parentWidget()) {
        auto* stack = qobject_cast<QStackedWidget*>(p->parentWidget());
        if (!stack)
            continue;
        if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()))
            tabs->setCurrentWidget(p);
    }
    e->setFocus(Qt::OtherFocusReason);
    e->selectAll();
}

// Only the five distance boxes have a held value in the window. Any other box gives nullptr, and
// ValidateDistance dereferences the result, so only distance boxes may be passed.
int32_t* ParameterEditor::HeldFor(const QLineEdit* e) {
    if (e == w.txtRange1)
        return &w.m_range1;
    if (e == w.txtRange2)
        return &w.m_range2;
    if (e == w.txtCloseSetpoint)
        return &w.m_closeSetpoint;
    if (e == w.txtFarSetPoint)
        return &w.m_farSetpoint;
    if (e == w.txtUserSpecMaxRange)
        return &w.m_userMax;
    return nullptr;
}

// Reparses the text and shows it in the current distance unit's format; it neither checks the
// value nor updates the held count.
void ParameterEditor::ReformatDistance(QLineEdit* e) {
    const int unit = Selections().DistanceUnits;
    e->setText(DisplayTables::FormatNumber(EditValues::Number(e->text()),
                                           DisplayTables::DistanceFormat(unit)));
}

bool ParameterEditor::Validate(QLineEdit* e) {
    const auto it = Find(m_boxes, e);
    if (it == m_boxes.end())
        return true;
    // Raised for the duration of the check, so focus changes caused by it are not checked in turn
    // by the event filter.
    m_validating = true;
    const bool ok = ValidateBox(*it);
    m_validating = false;
    return ok;
}

EntryContext ParameterEditor::Context() const {
    // A nonzero temperature unit selection is passed as a flag; the ECTC check box's caption goes
    // in as text for the checks to use.
    return {w.m_record, m_limits, Selections().DistanceUnits, Selections().TemperatureUnits != 0,
            w.chkECTC->text()};
}

bool ParameterEditor::ValidateBox(const Box& b) {
    QLineEdit* e = b.edit;
    // Normalised like any other, but not held to the window's limits.
    const bool held = b.kind != Kind::Distance && Untouched(b);
    // Checked before the number test, because that test rejects with the check's own message.
    // Empty text is not treated as a non-number and goes to the check.
    const EntryCheck check = CheckEntry(b.kind, b.number, e->text(), Context(), held);
    if (b.kind != Kind::Description && !e->text().trimmed().isEmpty() &&
        !EditValues::IsNumber(e->text()))
        return Reject(e, *check.problem); // not a number: the text stays for the user to mend
    if (b.kind == Kind::Distance)
        return ValidateDistance(b);
    // The normalised text is written before the problem test, so even a rejected entry shows in
    // its normal form.
    Rewrite(e, check.text);
    if (check.problem)
        return Reject(e, *check.problem);
    // A change to either the rate or the timeout recomputes the seconds shown beside the timeout.
    if (b.kind == Kind::SampleRate || b.kind == Kind::NoEchoTimeout)
        ShowNoEchoTime();
    return true;
}

bool ParameterEditor::ValidateDistance(const Box& b) {
    QLineEdit* e = b.edit;
    const EntryContext context = Context();
    const auto text = [&context](int32_t counts) {
        return DisplayTables::DistanceText(counts, context.distanceUnit);
    };
    // A distance shown and left alone is the held value itself: feet and metres with their few
    // decimals could otherwise move it by a count.
    const int32_t counts = e->text() == text(*HeldFor(e))
                               ? *HeldFor(e)
                               : EntryValue(Kind::Distance, e->text(), context);
    // The sensor's own distance, with its partners also unchanged, is stored as it is and accepted
    // without limits or reformatting.
    if (DistanceUntouched(e, counts)) {
        *HeldFor(e) = counts;
        return true;
    }
    // The other distances come from the held values; hysteresis has none and is parsed from its
    // box's text.
    const DistanceValues values{w.m_range1,
                                w.m_range2,
                                w.m_closeSetpoint,
                                w.m_farSetpoint,
                                w.m_userMax,
                                EntryValue(Kind::Hysteresis, w.txtHysteresis->text(), Context()),
                                w.opLinearMode->isChecked(),
                                w.chkECTC->isChecked()};
    const auto entry = static_cast<DistanceEntry>(b.number - 1);
    // The sensor's own value is not held to limits that hang on another box.
    const bool held = m_heldKnown && counts == DistanceField(entry, m_held);
    const DistanceCheck check = CheckDistance(entry, counts, values, context, held);
    if (check.problem) {
        QList<QWidget*> together;
        // The range boxes blink as a pair. For any other distance box, the close, far and
        // hysteresis boxes blink together.
        if (check.withPartners && (e == w.txtRange1 || e == w.txtRange2))
            together = {w.txtRange1, w.txtRange2};
        else if (check.withPartners)
            together = {w.txtCloseSetpoint, w.txtFarSetPoint, w.txtHysteresis};
        return Reject(e, *check.problem, together);
    }
    *HeldFor(e) = check.counts;
    // What is shown is what will be written.
    const QSignalBlocker quiet(e);
    e->setText(text(check.counts));
    return true;
}

// The sensor's own value, left as the window showed it, passes: the window's limits are for
// what a user chooses, and refusing what the sensor holds would block saving and programming a
// sensor as it left the factory.
bool ParameterEditor::Untouched(const Box& b) const {
    if (!m_heldKnown)
        return false;
    const EntryBox box{b.kind, b.number};
    const std::optional<int64_t> value = EntryField(box, Collect());
    // A field for which EntryField gives no value counts as touched.
    return value && value == EntryField(box, m_held);
}

// A distance is untouched when it and the distances checked together with it are the sensor's.
bool ParameterEditor::DistanceUntouched(const QLineEdit* e, int32_t counts) const {
    if (!m_heldKnown)
        return false;
    const EditedParameters& h = m_held;
    // Example: range 1 is untouched when the typed count equals the sensor's range 1 and the held
    // range 2 also equals the sensor's. The far set point and the user maximum are compared alone.
    if (e == w.txtRange1)
        return counts == h.range1 && w.m_range2 == h.range2;
    if (e == w.txtRange2)
        return counts == h.range2 && w.m_range1 == h.range1;
    if (e == w.txtCloseSetpoint)
        return counts == h.closeSetpoint && w.m_farSetpoint == h.farSetpoint &&
               EntryValue(Kind::Hysteresis, w.txtHysteresis->text(), Context()) == h.hysteresis;
    if (e == w.txtFarSetPoint)
        return counts == h.farSetpoint;
    return e == w.txtUserSpecMaxRange && counts == h.userSpecMaxRange;
}

bool ParameterEditor::Reject(QLineEdit* box, const QString& message,
                             const QList<QWidget*>& together) {
    w.Message1(message);
    QList<QWidget*> controls = together;
    // The rejected box is put at the front unless the check already named it among its partners.
    if (!controls.contains(box))
        controls.prepend(box);
    Blink(controls);
    return false;
}

void ParameterEditor::Blink(const QList<QWidget*>& controls) {
    // Controls already blinking are not added twice. Resetting the count lets a new rejection
    // restart a full nine-tick blink for every listed control.
    for (QWidget* c : controls)
        if (c && !m_blinking.contains(c))
            m_blinking << c;
    m_blinkCount = 0;
    w.tmrBlinkBad->start();
}

void ParameterEditor::NormalBackground(QLineEdit* e) {
    QList<QWidget*> together{e};
    // Partners are cleared together because they were blinked together.
    if (e == w.txtRange1 || e == w.txtRange2)
        together = {w.txtRange1, w.txtRange2};
    else if (e == w.txtCloseSetpoint || e == w.txtFarSetPoint || e == w.txtHysteresis)
        together = {w.txtCloseSetpoint, w.txtFarSetPoint, w.txtHysteresis};
    for (QWidget* c : together)
        c->setStyleSheet(QString());
}

void ParameterEditor::BlinkTick() {
    ++m_blinkCount;
    const bool red = m_blinkCount % 2 == 1;
    if (m_blinkCount >= kBlinkTicks) {
        w.tmrBlinkBad->stop();
        // Controls destroyed since they were listed read as null through their QPointer and are
        // skipped.
        for (QWidget* c : m_blinking)
            if (c)
                c->setStyleSheet(QString());
        w.lstMessages->setStyleSheet(QString());
        m_blinking.clear();
        return;
    }
    for (QWidget* c : m_blinking)
        if (c)
            c->setStyleSheet(red ? kRed : QString());
    w.lstMessages->setStyleSheet(red ? kRed : kWhite);
}

QList<QWidget*> ParameterEditor::BlinkingControls() const {
    QList<QWidget*> out;
    // Controls already destroyed are left out.
    for (const QPointer<QWidget>& c : m_blinking)
        if (c)
            out << c.data();
    return out;
}

void ParameterEditor::StopBlinking() {
    w.tmrBlinkBad->stop();
    m_blinking.clear();
    m_blinkCount = 0;
    w.lstMessages->setStyleSheet(QString());
}

void ParameterEditor::ShowNoEchoTime() {
    const double rate = EditValues::Number(w.txtSampleRate->text());
    const double timeout = EditValues::Number(w.txtNoEchoTimeout->text());
    // Example: a rate of 10 and a timeout of 25 show "(2.50 sec)". A rate of zero, below zero or
    // unparsable leaves the label empty.
    w.lblNoEchoTime->setText(
        rate > 0 ? QStringLiteral("(%1 sec)")
                       .arg(DisplayTables::FormatNumber(timeout / rate, QStringLiteral("##0.00")))
                 : QString());
}

void ParameterEditor::OutputModeChosen() {
    const bool output = ModelControlsFor(w.m_record).analogOrSwitchOutput;
    const bool switchMode = w.opSwitchMode->isChecked();
    // Both frames stay hidden for a model without analog or switch output. Touched then lets a
    // change of mode start edit mode.
    w.fraLinearMode->setVisible(output && !switchMode);
    w.fraSwitchMode->setVisible(output && switchMode);
    Touched();
}

int32_t ParameterEditor::HeldRange1() const {
    return w.m_range1;
}
int32_t ParameterEditor::HeldRange2() const {
    return w.m_range2;
}
int32_t ParameterEditor::HeldCloseSetpoint() const {
    return w.m_closeSetpoint;
}
int32_t ParameterEditor::HeldFarSetpoint() const {
    return w.m_farSetpoint;
}
int32_t ParameterEditor::HeldUserSpecMaxRange() const {
    return w.m_userMax;
}
bool ParameterEditor::SwitchModeChosen() const {
    return w.opSwitchMode->isChecked();
}

int32_t ParameterEditor::ComposedDigOuts() const {
    // For three of the combos, index 1 means on; the mid-zone combo's index is passed as it
    // stands.
    return EditValues::DigOuts(w.cboNoEcho->currentIndex() == 1, w.cboGTFS->currentIndex() == 1,
                               w.cboMidZone->currentIndex(), w.cboLTCS->currentIndex() == 1);
}
