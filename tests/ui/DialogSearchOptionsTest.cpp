/*
 * Checks the search-range dialog. It opens on the current range, rejects out-of-range or reversed
 * values with a message and leaves the offending box selected. It stores the range only on a valid
 * OK, in both Selections() and the settings store. SetUp seeds the range as 3 to 30, so any write
 * shows as a change. StoredInSettings reads the store directly to show whether anything was
 * written at all. Typing goes through the boxes' key filtering, as a user's would.
 */
#include "base/Prompter.h"
#include "core/UserSelections.h"
#include "support/TestEnvironment.h"
#include "ui/main/frmSearchOptions.h"

#include "DialogInput.h"
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <gtest/gtest.h>

namespace {

// Tests for the key's presence, not its value, so it detects any write to the store.
bool StoredInSettings(const char* key) {
    QSettings s(QStringLiteral("Kesta"), QStringLiteral("Kesta"));
    return s.contains(QStringLiteral("UserSelections/") + QLatin1String(key));
}

// Replaces the box's text by typing, as a user who selected it all would.
void TypeOver(QLineEdit* box, const QString& text) {
    box->setFocus();
    box->selectAll();
    DialogInput::KeyClicks(box, text);
}

class DialogSearchOptions : public testing::Test {
protected:
    // Clears the prompter here because the loop in one test calls SetUp again while the fixture,
    // and so the prompter, persist.
    void SetUp() override {
        TestEnvironment::ClearSettings();
        prompter.asked.clear();
        Selections() = UserSelections{};
        Selections().StartSearchID = 3;
        Selections().StopSearchID = 30;
        dialog = std::make_unique<frmSearchOptions>();
        dialog->show();
        ASSERT_TRUE(DialogInput::Exposed(dialog.get()));
        start = dialog->findChild<QLineEdit*>(QStringLiteral("txtStartSearch"));
        stop = dialog->findChild<QLineEdit*>(QStringLiteral("txtStopSearch"));
        ok = dialog->findChild<QPushButton*>(QStringLiteral("cmdOk"));
        defaults = dialog->findChild<QPushButton*>(QStringLiteral("cmdDefaults"));
        cancel = dialog->findChild<QPushButton*>(QStringLiteral("cmdCancel"));
        ASSERT_TRUE(start && stop && ok && defaults && cancel);
    }

    RecordingPrompter prompter;
    ScopedPrompter scoped{prompter};
    std::unique_ptr<frmSearchOptions> dialog;
    QLineEdit* start = nullptr;
    QLineEdit* stop = nullptr;
    QPushButton* ok = nullptr;
    QPushButton* defaults = nullptr;
    QPushButton* cancel = nullptr;
};

TEST_F(DialogSearchOptions, OpensOnTheCurrentRange) {
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Search for Sensors - Options"));
    EXPECT_EQ(start->text(), QStringLiteral("3"));
    EXPECT_EQ(stop->text(), QStringLiteral("30"));
    EXPECT_TRUE(prompter.asked.isEmpty()); // filling the boxes is not the user's typing
}

struct RangeCase {
    const char* start;
    const char* stop;
    // Out-of-range values are reported while typing, but a reversed order is only reported on OK.
    bool complainsWhileTyping;
    const char* message; // nullptr: accepted
    const char* selectedBox;
};

TEST_F(DialogSearchOptions, OnlyAValidOrderedRangeIsStored) {
    const RangeCase cases[] = {
        {"0", "32", true, "Start Search ID Tag must be between 1 and 32, inclusive.",
         "txtStartSearch"},
        {"5", "33", true, "Stop Search ID Tag must be between 1 and 32, inclusive.",
         "txtStopSearch"},
        {"10", "4", false,
         "The Start Search ID Tag must be less than or equal to the End Search ID Tag.",
         "txtStartSearch"},
        {"7", "7", false, nullptr, nullptr},
        {"12", "31", false, nullptr, nullptr},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " to " + c.stop);
        // Rebuilds the dialog and restores the seeded range and empty store for each case. The old
        // dialog is destroyed when replaced.
        SetUp();
        TypeOver(start, QLatin1String(c.start));
        TypeOver(stop, QLatin1String(c.stop));
        EXPECT_EQ(!prompter.asked.isEmpty(), c.complainsWhileTyping);
        // Complaints made while typing are dropped so that the check below sees only what OK
        // produced.
        prompter.asked.clear();
        DialogInput::Click(ok);

        if (c.message) {
            ASSERT_EQ(prompter.asked.size(), 1);
            EXPECT_EQ(prompter.asked.front().text, QLatin1String(c.message));
            EXPECT_TRUE(dialog->isVisible());
            auto* box = dialog->findChild<QLineEdit*>(QLatin1String(c.selectedBox));
            // Every character of the offending box is selected, so typing replaces it.
            EXPECT_EQ(box->selectedText(), box->text()); // ready for correction
            EXPECT_EQ(Selections().StartSearchID, 3);
            EXPECT_EQ(Selections().StopSearchID, 30);
            EXPECT_FALSE(StoredInSettings("StartSearchID"));
            EXPECT_FALSE(StoredInSettings("StopSearchID"));
        } else {
            EXPECT_TRUE(prompter.asked.isEmpty());
            EXPECT_FALSE(dialog->isVisible());
            EXPECT_EQ(dialog->result(), QDialog::Accepted);
            const int wantStart = QByteArray(c.start).toInt();
            const int wantStop = QByteArray(c.stop).toInt();
            EXPECT_EQ(Selections().StartSearchID, wantStart);
            EXPECT_EQ(Selections().StopSearchID, wantStop);
            const UserSelections saved = GetUserSelections();
            EXPECT_EQ(saved.StartSearchID, wantStart);
            EXPECT_EQ(saved.StopSearchID, wantStop);
            EXPECT_TRUE(StoredInSettings("DistanceUnits")); // all eight are written together
        }
    }
}

TEST_F(DialogSearchOptions, BoxesTakeOnlyDigitsAndBackspace) {
    // '-', ' ', '.' and '+' arrive as named keys and letters as unknown keys, and all of them are
    // refused, so "a1-b2 .+" leaves "12".
    TypeOver(start, QStringLiteral("a1-b2 .+"));
    EXPECT_EQ(start->text(), QStringLiteral("12"));
    DialogInput::KeyClick(start, Qt::Key_Backspace, QStringLiteral("\b"));
    EXPECT_EQ(start->text(), QStringLiteral("1"));
    QApplication::clipboard()->setText(QStringLiteral("9x"));
    // Confirms the clipboard holds the text, so a refused paste below is the box's doing.
    ASSERT_EQ(QApplication::clipboard()->text(), QStringLiteral("9x"));
    DialogInput::Paste(start);
    EXPECT_EQ(start->text(), QStringLiteral("1"));
    QApplication::clipboard()->setText(QStringLiteral("2"));
    // Pasting is refused even for a single digit, so the box stays "1".
    DialogInput::Paste(start);
    EXPECT_EQ(start->text(), QStringLiteral("1"));
}

TEST_F(DialogSearchOptions, DefaultsOnlyFillTheBoxesAndCancelStoresNothing) {
    TypeOver(start, QStringLiteral("5"));
    TypeOver(stop, QStringLiteral("9"));
    // Defaults refills the boxes with 1 and 32 only. The selections and the store keep 3 and
    // nothing.
    DialogInput::Click(defaults);
    EXPECT_EQ(start->text(), QStringLiteral("1"));
    EXPECT_EQ(stop->text(), QStringLiteral("32"));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(Selections().StartSearchID, 3);
    EXPECT_FALSE(StoredInSettings("StartSearchID"));

    // Cancel rejects the dialog and stores nothing, even after Defaults, and asks no question.
    DialogInput::Click(cancel);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(Selections().StartSearchID, 3);
    EXPECT_EQ(Selections().StopSearchID, 30);
    EXPECT_FALSE(StoredInSettings("StartSearchID"));
    EXPECT_TRUE(prompter.asked.isEmpty());
}

} // namespace
