#pragma once

#include <QString>
#include <QStringList>

// Every question the program asks its user from below the windows goes through here, so the
// windows can show real message boxes and tests can answer from a script.
class Prompter {
public:
    enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
    enum class Answer { Ok, Cancel, Yes, No };
    enum class Icon { None, Information, Warning, Critical, Question };

    virtual ~Prompter() = default;

    virtual Answer Ask(const QString& title, const QString& text, Buttons buttons = Buttons::Ok,
                       Icon icon = Icon::None) = 0;
    // Returns the chosen path, or an empty text when the user cancelled.
    virtual QString OpenFileName(const QString& title, const QString& folder,
                                 const QString& filter) = 0;
    virtual QString SaveFileName(const QString& title, const QString& folder,
                                 const QString& filter) = 0;
    // A save dialog that leaves asking about an existing file to the caller, for callers that
    // add an extension to the chosen name (the dialog would ask about the other name).
    virtual QString SaveFileNameUnconfirmed(const QString& title, const QString& folder,
                                            const QString& filter) {
        return SaveFileName(title, folder, filter);
    }

    // The prompter in force. Until a window or a test installs one, questions are answered with
    // the first button and recorded (see RecordingPrompter).
    static Prompter& Current();
    // Installs p (not owned); nullptr goes back to the built-in recording prompter.
    static void Install(Prompter* p);
};

// Answers every question from a queue (first button when the queue is empty) and keeps every
// question asked: the built-in default, and what tests use to script and inspect dialogs.
class RecordingPrompter : public Prompter {
public:
    struct Question {
        QString title;
        QString text;
        Buttons buttons;
    };

    Answer Ask(const QString& title, const QString& text, Buttons buttons, Icon icon) override;
    QString OpenFileName(const QString& title, const QString& folder,
                         const QString& filter) override;
    QString SaveFileName(const QString& title, const QString& folder,
                         const QString& filter) override;

    QList<Answer> answers;   // consumed front first
    QStringList fileNames;   // consumed front first by the file dialogs
    QList<Question> asked;   // every message box shown
    QStringList fileDialogs; // titles of the file dialogs shown
    QStringList fileFilters; // and the kinds of file each offered

    bool WasAsked(const QString& textPart) const;
};

// Installs a prompter for the lifetime of the guard and restores the previous one after.
class ScopedPrompter {
public:
    explicit ScopedPrompter(Prompter& p);
    ~ScopedPrompter();
    ScopedPrompter(const ScopedPrompter&) = delete;
    ScopedPrompter& operator=(const ScopedPrompter&) = delete;

private:
    Prompter* m_previous;
};
