/*
 * Prints a picture of a window. A high-resolution printer is named after the window and turned to
 * landscape when the window is wider than tall, then handed to the current dialog step. Only after
 * the user accepts is the window grabbed, and the picture is drawn scaled onto the page. The
 * dialog step is one function-local object that ScopedPrintDialog swaps out and back. PrintDress
 * changes one particular window for the grab alone.
 */
#include "ui/main/PrintThisForm.h"

#include "sensor/RoutineLog.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrinter>
#include <QWidget>

#include <utility>
#include <vector>

namespace {
// Only an Accepted result counts as going ahead; closing the dialog any other way is treated as a
// cancel.
bool PlatformPrintDialog(QPrinter& printer, QWidget* parent) {
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QObject::tr("Print"));
    return dialog.exec() == QDialog::Accepted;
}

PrintDialogStep& DialogStep() {
    // A function-local static exists from its first use, and every call here and in
    // ScopedPrintDialog reads and overwrites this one object.
    static PrintDialogStep step = PlatformPrintDialog;
    return step;
}

// The acoustic signal window's own buttons make no sense on paper, and its grey control
// backgrounds print as muddy blocks; both are taken away for the picture and given back after.
class PrintDress {
public:
    // For any window not named frmAcousticSignal this returns with m_dressed false, so the
    // destructor leaves everything alone.
    explicit PrintDress(QWidget* window) : m_window(window) {
        if (window->objectName() != QLatin1String("frmAcousticSignal"))
            return;
        for (const char* name : {"cmdRefreshChart", "cmdClose"}) {
            auto* button = window->findChild<QAbstractButton*>(QLatin1String(name));
            // Only buttons visible now are hidden and remembered, so a button that was already
            // hidden stays hidden after the restore.
            if (button && !button->isHidden()) {
                button->hide();
                m_hidden.push_back(button);
            }
        }
        // The palette and fill flag are saved before being changed; without auto-fill the white
        // Window colour would not be painted behind the widget.
        m_palette = window->palette();
        m_autoFill = window->autoFillBackground();
        QPalette white = m_palette;
        for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button})
            white.setColor(role, Qt::white);
        window->setPalette(white);
        window->setAutoFillBackground(true);
        m_dressed = true;
    }
    ~PrintDress() {
        if (!m_dressed)
            return;
        for (QWidget* button : m_hidden)
            button->show();
        m_window->setPalette(m_palette);
        m_window->setAutoFillBackground(m_autoFill);
    }
    PrintDress(const PrintDress&) = delete;
    PrintDress& operator=(const PrintDress&) = delete;

private:
    QWidget* m_window;
    std::vector<QWidget*> m_hidden;
    QPalette m_palette;
    bool m_autoFill = false;
    bool m_dressed = false;
};
} // namespace

bool PrintThisForm(QWidget* window) {
    RoutineLog log("OndoModule.PrintThisForm");
    if (!window)
        return false;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(window->windowTitle());
    // A wide window fits the paper better on its side.
    if (window->width() > window->height())
        printer.setPageOrientation(QPageLayout::Landscape);
    if (!DialogStep()(printer, window))
        return false;

    QPixmap picture;
    {
        // The braces end the dress right after the grab, so the window is back to normal before
        // painting starts and also when printing fails later.
        const PrintDress dress(window);
        picture = window->grab();
    }
    if (picture.isNull())
        return false;

    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const QRect page = painter.viewport();
    QSize size = picture.size();
    // A 500x800 picture on a 4800x7000 page scales by the smaller ratio, 8.75, to 4375x7000.
    size.scale(page.size(), Qt::KeepAspectRatio);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The picture is centred across the page and kept at its top: with the 4375-wide example the
    // left edge is page.x() + 212.
    painter.drawPixmap(QRect(QPoint(page.x() + (page.width() - size.width()) / 2, page.y()), size),
                       picture);
    return painter.end();
}

ScopedPrintDialog::ScopedPrintDialog(PrintDialogStep step) : m_previous(DialogStep()) {
    // A null step falls back to the platform dialog; the step it replaces was saved in m_previous
    // by the initializer.
    DialogStep() = step ? std::move(step) : PrintDialogStep(PlatformPrintDialog);
}

ScopedPrintDialog::~ScopedPrintDialog() {
    // Guards put back the step they found, so nested guards must end in reverse order of creation.
    DialogStep() = std::move(m_previous);
}
