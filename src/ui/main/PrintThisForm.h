#pragma once

#include <functional>

class QPrinter;
class QWidget;

// Printing a picture of a window (the main window, or the acoustic signal window): the user
// confirms the printer in the platform's print dialog, then the window's image is printed,
// scaled to fit the page.

// The print dialog as a replaceable step: it gets the printer to set up and the window the
// dialog belongs to, and returns false when the user cancelled. Tests put a step in its place
// that picks a PDF file instead of asking anyone.
using PrintDialogStep = std::function<bool(QPrinter& printer, QWidget* parent)>;

// Prints `window` (OndoModule.PrintThisForm). Returns true when a page went to the printer;
// false when the dialog was cancelled or the printer could not be started.
bool PrintThisForm(QWidget* window);

// Replaces the print dialog for the lifetime of the guard and restores the previous step after.
class ScopedPrintDialog {
public:
    explicit ScopedPrintDialog(PrintDialogStep step);
    ~ScopedPrintDialog();
    ScopedPrintDialog(const ScopedPrintDialog&) = delete;
    ScopedPrintDialog& operator=(const ScopedPrintDialog&) = delete;

private:
    PrintDialogStep m_previous;
};
