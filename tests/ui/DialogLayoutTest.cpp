/*
 * Builds each main dialog and hands it to CheckDialog, which confirms that the named controls and
 * captions exist and that the visible controls have room and do not overlap. Each dialog lives in
 * its own block, so it is destroyed before the next one is shown. The hooks give the port dialog a
 * current port of 3. A few dialogs also have their fixed texts compared.
 */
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
#include "DialogLayoutCheck.h"
#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <gtest/gtest.h>

namespace {
using DialogLayout::CheckDialog;

TEST(DialogLayout, EveryDialogShowsItsNamedControlsWithRoomToRead) {
    // Clears stored settings so the dialogs open on defaults rather than on values saved by
    // earlier tests.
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
        // The hint is compared word for word, beyond the existence check.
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
        // The version label joins the fixed prefix to the version text from DisplayTables.
        EXPECT_EQ(d.lblSWVer->text(),
                  QStringLiteral("Brevant Software version ") + DisplayTables::VersionText());
        EXPECT_TRUE(d.lblProductName->text().contains(DisplayTables::kWindowTitle));
        EXPECT_TRUE(d.lblFamily->text().contains(DisplayTables::kFamilyLabel));
    }
}

} // namespace
