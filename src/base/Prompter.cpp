/*
 * The installed prompter lives in one pointer shared by Current, Install and ScopedPrompter. While
 * that pointer is null, a single function-static RecordingPrompter answers. Each guard restores
 * the pointer it found, so nested guards unwind in reverse order.
 */
#include "base/Prompter.h"

namespace {
Prompter* g_installed = nullptr;

RecordingPrompter& BuiltIn() {
    static RecordingPrompter p;
    return p;
}

// This is the answer used when the queue is empty: Ok for Ok and OkCancel boxes, Yes for YesNo and
// YesNoCancel.
Prompter::Answer FirstButton(Prompter::Buttons b) {
    return (b == Prompter::Buttons::Ok || b == Prompter::Buttons::OkCancel) ? Prompter::Answer::Ok
                                                                            : Prompter::Answer::Yes;
}
} // namespace

Prompter& Prompter::Current() {
    return g_installed ? *g_installed : BuiltIn();
}

void Prompter::Install(Prompter* p) {
    g_installed = p;
}

Prompter::Answer RecordingPrompter::Ask(const QString& title, const QString& text, Buttons buttons,
                                        Icon) {
    asked.append({title, text, buttons});
    // A scripted answer is taken whether or not it matches the buttons shown.
    return answers.isEmpty() ? FirstButton(buttons) : answers.takeFirst();
}

QString RecordingPrompter::OpenFileName(const QString& title, const QString&,
                                        const QString& filter) {
    fileDialogs.append(title);
    fileFilters.append(filter);
    // An empty file-name queue reads as a cancelled dialog.
    return fileNames.isEmpty() ? QString() : fileNames.takeFirst();
}

QString RecordingPrompter::SaveFileName(const QString& title, const QString&,
                                        const QString& filter) {
    fileDialogs.append(title);
    fileFilters.append(filter);
    return fileNames.isEmpty() ? QString() : fileNames.takeFirst();
}

bool RecordingPrompter::WasAsked(const QString& textPart) const {
    for (const auto& q : asked)
        if (q.text.contains(textPart) || q.title.contains(textPart))
            return true;
    return false;
}

// The guard saves the raw pointer, not Current. A guard made while nothing was installed therefore
// restores nullptr, and with it the built-in prompter.
ScopedPrompter::ScopedPrompter(Prompter& p) : m_previous(g_installed) {
    Prompter::Install(&p);
}

ScopedPrompter::~ScopedPrompter() {
    Prompter::Install(m_previous);
}
