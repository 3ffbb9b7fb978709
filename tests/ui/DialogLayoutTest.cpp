#include "DialogTestHooks.h"

#include "core/DisplayTables.h"
#include "support/TestEnvironment.h"
#include "ui/main/frmAbout.h"
#include "ui/main/frmCommPortSelection.h"
#include "ui/main/frmGettingStarted.h"
#include "ui/main/frmNoFirmwareMulti.h"
#include "ui/main/frmNoFirmwareSingle.h"
#include "ui/main/frmSearchOptions.h"

#include "DialogInput.h"
#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <gtest/gtest.h>

namespace {

struct Control {
    const char* name;
    const char* caption; // nullptr: not a captioned button
};

// Every named control is there with its caption, every visible control has at least the room
// it asks for, and no two visible controls overlap. KESTA_DIALOG_SHOTS=<folder> also saves a
// picture of the dialog there for a person to look at.
void CheckDialog(QDialog& dialog, std::initializer_list<Control> controls) {
    SCOPED_TRACE(dialog.objectName().toStdString());
    dialog.show();
    ASSERT_TRUE(DialogInput::Exposed(&dialog));

    for (const Control& c : controls) {
        QWidget* w = dialog.findChild<QWidget*>(QLatin1String(c.name));
        ASSERT_NE(w, nullptr) << c.name;
        if (c.caption) {
            auto* b = qobject_cast<QAbstractButton*>(w);
            ASSERT_NE(b, nullptr) << c.name;
            EXPECT_EQ(b->text(), QLatin1String(c.caption)) << c.name;
        }
    }

    QList<QWidget*> shown;
    for (QWidget* w : dialog.findChildren<QWidget*>()) {
        if (!w->isVisible() || !(qobject_cast<QAbstractButton*>(w) || qobject_cast<QLabel*>(w) ||
                                 qobject_cast<QLineEdit*>(w)))
            continue;
        const QSize need = w->minimumSizeHint();
        EXPECT_GE(w->width(), need.width()) << w->objectName().toStdString();
        EXPECT_GE(w->height(), need.height()) << w->objectName().toStdString();
        if (auto* label = qobject_cast<QLabel*>(w); label && label->wordWrap()) {
            EXPECT_GE(w->height(), label->heightForWidth(w->width()))
                << w->objectName().toStdString();
        }
        shown.append(w);
    }
    for (int i = 0; i < shown.size(); ++i)
        for (int j = i + 1; j < shown.size(); ++j) {
            const QRect a(shown[i]->mapTo(&dialog, QPoint()), shown[i]->size());
            const QRect b(shown[j]->mapTo(&dialog, QPoint()), shown[j]->size());
            EXPECT_FALSE(a.intersects(b)) << shown[i]->objectName().toStdString() << " / "
                                          << shown[j]->objectName().toStdString();
        }

    const QString shots = qEnvironmentVariable("KESTA_DIALOG_SHOTS");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        dialog.grab().save(shots + QLatin1Char('/') + dialog.objectName() + QStringLiteral(".png"));
    }
}

TEST(DialogLayout, EveryDialogShowsItsNamedControlsWithRoomToRead) {
    TestEnvironment::ClearSettings();
    DialogTestHooks hooks;
    hooks.commPort = 3;
    {
        frmSearchOptions d;
        CheckDialog(d, {{"txtStartSearch", nullptr},
                        {"txtStopSearch", nullptr},
                        {"cmdOk", "&OK"},
                        {"cmdCancel", "&Cancel"},
                        {"cmdDefaults", "&Defaults"},
                        {"lblHint", nullptr}});
        EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("lblHint"))->text(),
                  QStringLiteral("Restricting the ID tags for which the sofware will search will "
                                 "speed up the search for sensors and the start-up of the "
                                 "program."));
    }
    {
        frmCommPortSelection d(hooks);
        CheckDialog(d, {{"txtCommPortNumber", nullptr},
                        {"lblCurrentPort", nullptr},
                        {"cmdOk", "&OK"},
                        {"cmdCancel", "&Cancel"}});
    }
    {
        frmGettingStarted d(hooks);
        CheckDialog(d, {{"btnReady", "&Ready"},
                        {"btnContinue", nullptr},
                        {"btnRetrySearch", nullptr},
                        {"btnClose", "&Close"},
                        {"Label2", nullptr},
                        {"Label3", nullptr},
                        {"ProgressBar1", nullptr}});
    }
    {
        frmNoFirmwareSingle d(hooks);
        CheckDialog(
            d, {{"btnProgramFirmware", "&Program Firmware . . ."}, {"btnClose", "&Close Message"}});
    }
    {
        frmNoFirmwareMulti d(hooks, 12);
        CheckDialog(d, {{"cmdEstablishCommunication", "&Establish Communication"},
                        {"btnClose", "&Close Message"}});
    }
    {
        frmAbout d;
        CheckDialog(d, {{"lblSWVer", nullptr}, {"cmdOk", "&OK"}});
        EXPECT_EQ(d.lblSWVer->text(),
                  QStringLiteral("Brevant Software version ") + DisplayTables::VersionText());
        EXPECT_TRUE(d.lblProductName->text().contains(DisplayTables::kWindowTitle));
        EXPECT_TRUE(d.lblFamily->text().contains(DisplayTables::kFamilyLabel));
    }
}

} // namespace
