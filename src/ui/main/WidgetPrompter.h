/*
 * Declares the prompter that shows real message boxes and file dialogs; its only state is the
 * parent widget that every dialog it opens is parented to.
 */
#pragma once

#include "base/Prompter.h"

class QWidget;

// The real message boxes and file dialogs, parented to the main window.
class WidgetPrompter : public Prompter {
public:
    explicit WidgetPrompter(QWidget* parent) : m_parent(parent) {}

    Answer Ask(const QString& title, const QString& text, Buttons buttons, Icon icon) override;
    QString OpenFileName(const QString& title, const QString& folder,
                         const QString& filter) override;
    QString SaveFileName(const QString& title, const QString& folder,
                         const QString& filter) override;
    QString SaveFileNameUnconfirmed(const QString& title, const QString& folder,
                                    const QString& filter) override;

private:
    // Not owned; it is used as the parent of each dialog, so it must still exist whenever a prompt
    // is shown.
    QWidget* m_parent;
};
