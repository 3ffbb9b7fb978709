/*
 * Implements the prompter with real Qt widgets. Ask builds a modal QMessageBox, translates the
 * interface's icon and button sets into Qt's standard ones, runs it with exec and translates the
 * pressed button back into an Answer. The three file-name methods hand straight off to the static
 * QFileDialog helpers. Every dialog is parented to the widget given at construction, so it opens
 * over that window and blocks it while shown.
 */
#include "ui/main/WidgetPrompter.h"

#include <QFileDialog>
#include <QMessageBox>

Prompter::Answer WidgetPrompter::Ask(const QString& title, const QString& text, Buttons buttons,
                                     Icon icon) {
    QMessageBox box(m_parent);
    box.setWindowTitle(title);
    box.setText(text);
    switch (icon) {
    case Icon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case Icon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case Icon::Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    case Icon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    // Icon::None sets nothing, so the box keeps Qt's default of no icon.
    case Icon::None:
        break;
    }
    switch (buttons) {
    case Buttons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case Buttons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case Buttons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case Buttons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    // exec blocks in a local event loop until the box closes; any result other than Ok, Yes or No,
    // Cancel included, comes back as Answer::Cancel.
    switch (box.exec()) {
    case QMessageBox::Ok:
        return Answer::Ok;
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        return Answer::Cancel;
    }
}

QString WidgetPrompter::OpenFileName(const QString& title, const QString& folder,
                                     const QString& filter) {
    // Qt returns an empty string when the user cancels, and the save variants below do the same.
    return QFileDialog::getOpenFileName(m_parent, title, folder, filter);
}

QString WidgetPrompter::SaveFileName(const QString& title, const QString& folder,
                                     const QString& filter) {
    return QFileDialog::getSaveFileName(m_parent, title, folder, filter);
}

QString WidgetPrompter::SaveFileNameUnconfirmed(const QString& title, const QString& folder,
                                                const QString& filter) {
    // DontConfirmOverwrite drops Qt's "replace existing file?" question, so a caller using this
    // variant must handle an existing file itself.
    return QFileDialog::getSaveFileName(m_parent, title, folder, filter, nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}
