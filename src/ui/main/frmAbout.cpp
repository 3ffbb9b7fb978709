/*
 * Builds the About dialog in code. A large bold product title, the sensor family line and a
 * selectable software version are stacked vertically, with spacing around the version, above a
 * right-aligned OK button. The title, family and version texts all come from DisplayTables. Every
 * widget gets an object name, so it can be found by that name.
 */
#include "ui/main/frmAbout.h"

#include "core/DisplayTables.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

frmAbout::frmAbout(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About ") + DisplayTables::kWindowTitle);

    lblProductName = new QLabel(DisplayTables::kWindowTitle, this);
    lblProductName->setObjectName(QStringLiteral("lblProductName"));
    QFont big = lblProductName->font();
    // Scaling the label's own font by 1.5 keeps the title in proportion to whatever font the
    // system gives; for example, a 9-point font becomes 13.5-point.
    big.setPointSizeF(big.pointSizeF() * 1.5);
    big.setBold(true);
    lblProductName->setFont(big);

    lblFamily = new QLabel(QStringLiteral("For the ") + DisplayTables::kFamilyLabel +
                               QStringLiteral(" ultrasonic sensors"),
                           this);
    lblFamily->setObjectName(QStringLiteral("lblFamily"));

    lblSWVer = new QLabel(
        QStringLiteral("Brevant Software version ") + DisplayTables::VersionText(), this);
    lblSWVer->setObjectName(QStringLiteral("lblSWVer"));
    // Selectable by mouse so the user can copy the version text.
    lblSWVer->setTextInteractionFlags(Qt::TextSelectableByMouse);

    cmdOk = new QPushButton(QStringLiteral("&OK"), this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    // As the default button, Enter closes the dialog.
    cmdOk->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOk);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblProductName);
    layout->addWidget(lblFamily);
    layout->addSpacing(12);
    layout->addWidget(lblSWVer);
    layout->addSpacing(12);
    layout->addLayout(buttons);
    setMinimumWidth(360);

    // The dialog has no other way to finish except the title bar or Escape, which reject.
    connect(cmdOk, &QPushButton::clicked, this, &QDialog::accept);
}
