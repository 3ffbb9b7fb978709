/*
 * Edits the inclusive range of ID tags searched for sensors, starting from the program-wide
 * selections. Each box is checked as the user types and again on OK. A value outside 1..32, or a
 * start above the stop, brings up a message and selects the offending text. Only a fully valid
 * range is stored in the selections and saved, and only then is the dialog accepted.
 */
#include "ui/main/frmSearchOptions.h"

#include "base/DiagnosticLog.h"
#include "base/Prompter.h"
#include "core/UserSelections.h"
#include "ui/main/DigitKeyFilter.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <limits>

namespace {
// The upper bound appears in the range check, both messages, the range note and the Defaults
// button.
constexpr int kHighestIDTag = 32;

// An emptied box counts as 0; a number too long for an int is simply out of range.
qlonglong BoxValue(const QLineEdit* box) {
    bool ok = false;
    // Examples: "12" gives 12, "" gives 0, and a number too large for toLongLong gives the largest
    // qlonglong; the last two then fail InRange.
    const qlonglong v = box->text().toLongLong(&ok);
    if (box->text().isEmpty())
        return 0;
    return ok ? v : std::numeric_limits<qlonglong>::max();
}

bool InRange(qlonglong v) {
    // Both ends are inclusive, so 1 and 32 pass while 0 and 33 fail.
    return v >= 1 && v <= kHighestIDTag;
}
} // namespace

frmSearchOptions::frmSearchOptions(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmSearchOptions"));
    setWindowTitle(QStringLiteral("Search for Sensors - Options"));

    txtStartSearch = new QLineEdit(this);
    txtStartSearch->setObjectName(QStringLiteral("txtStartSearch"));
    txtStopSearch = new QLineEdit(this);
    txtStopSearch->setObjectName(QStringLiteral("txtStopSearch"));
    for (QLineEdit* box : {txtStartSearch, txtStopSearch}) {
        DigitKeyFilter::Install(box);
        // Each box is sized to fit five digits plus padding.
        box->setMaximumWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 24);
    }

    lblHint = new QLabel(QStringLiteral("Restricting the ID tags for which the sofware will search "
                                        "will speed up the search for sensors and the start-up of "
                                        "the program."),
                         this);
    lblHint->setObjectName(QStringLiteral("lblHint"));
    lblHint->setWordWrap(true);

    cmdOk = new QPushButton(QStringLiteral("&OK"), this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdOk->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdDefaults = new QPushButton(QStringLiteral("&Defaults"), this);
    cmdDefaults->setObjectName(QStringLiteral("cmdDefaults"));

    auto* form = new QFormLayout;
    auto* startLabel = new QLabel(QStringLiteral("&Start Search ID Tag:"), this);
    startLabel->setBuddy(txtStartSearch);
    auto* stopLabel = new QLabel(QStringLiteral("S&top Search ID Tag:"), this);
    stopLabel->setBuddy(txtStopSearch);
    form->addRow(startLabel, txtStartSearch);
    form->addRow(stopLabel, txtStopSearch);
    auto* rangeNote =
        new QLabel(QStringLiteral("ID tags range from 1 to %1.").arg(kHighestIDTag), this);
    form->addRow(rangeNote);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdDefaults);
    buttons->addStretch();
    buttons->addWidget(cmdOk);
    buttons->addWidget(cmdCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addSpacing(6);
    layout->addWidget(lblHint);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    setMinimumWidth(380);

    const UserSelections& s = Selections();
    txtStartSearch->setText(QString::number(s.StartSearchID));
    txtStopSearch->setText(QString::number(s.StopSearchID));
    // Selecting the start value lets the first keystroke replace it.
    txtStartSearch->selectAll();

    // Connected after the boxes are filled: the values shown on opening are not the user's typing.
    connect(txtStartSearch, &QLineEdit::textChanged, this, [this] { CheckStart(); });
    connect(txtStopSearch, &QLineEdit::textChanged, this, [this] { CheckStop(); });
    connect(cmdOk, &QPushButton::clicked, this, &frmSearchOptions::cmdOk_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdDefaults, &QPushButton::clicked, this, &frmSearchOptions::cmdDefaults_Click);
}

// After the message, focus and selection return to the box so that the user's next typing replaces
// the bad value.
void frmSearchOptions::Complain(QLineEdit* box, const QString& text) {
    Prompter::Current().Ask(windowTitle(), text, Prompter::Buttons::Ok);
    box->setFocus();
    box->selectAll();
}

bool frmSearchOptions::CheckBox(QLineEdit* box, const QString& whichTag) {
    // Since this check runs on every text change, typing "33" into the stop box passes at "3" and
    // complains at "33"; clearing a box to retype it complains at once, because empty counts as 0.
    if (InRange(BoxValue(box)))
        return true;
    Complain(box, QStringLiteral("%1 Search ID Tag must be between 1 and %2, inclusive.")
                      .arg(whichTag)
                      .arg(kHighestIDTag));
    return false;
}

bool frmSearchOptions::CheckStart() {
    return CheckBox(txtStartSearch, QStringLiteral("Start"));
}

bool frmSearchOptions::CheckStop() {
    return CheckBox(txtStopSearch, QStringLiteral("Stop"));
}

void frmSearchOptions::cmdDefaults_Click() {
    // setText fires textChanged, so both checks run here, and both values pass.
    txtStartSearch->setText(QStringLiteral("1"));
    txtStopSearch->setText(QString::number(kHighestIDTag));
}

void frmSearchOptions::cmdOk_Click() {
    LogDiagnostic(QStringLiteral("frmSearchOptions.cmdOk_Click - start"));
    // On failure the dialog stays open with the message already shown.
    if (StoreRange())
        accept();
    LogDiagnostic(QStringLiteral("frmSearchOptions.cmdOk_Click - end"));
}

bool frmSearchOptions::StoreRange() {
    // The checks short-circuit, so an invalid start hides any problem with the stop until the
    // start is corrected.
    if (!CheckStart() || !CheckStop())
        return false;
    // Both values are known to lie in 1..32 here, so narrowing to int keeps them.
    const int start = static_cast<int>(BoxValue(txtStartSearch));
    const int stop = static_cast<int>(BoxValue(txtStopSearch));
    // An equal start and stop is allowed: 5..5 searches the single tag 5.
    if (stop < start) {
        Complain(txtStartSearch,
                 QStringLiteral("The Start Search ID Tag must be less than or equal "
                                "to the End Search ID Tag."));
        return false;
    }
    UserSelections& s = Selections();
    s.StartSearchID = start;
    s.StopSearchID = stop;
    // All selections are written, not only the two search values.
    SaveUserSelections(s);
    return true;
}
