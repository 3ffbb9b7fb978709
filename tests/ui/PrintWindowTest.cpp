/*
 * Prints windows to PDF and checks the result. Each test installs a print dialog step through
 * ScopedPrintDialog for its own scope. ToPdf's step points the printer at a PDF file and accepts,
 * so PrintThisForm writes a file with no dialog shown. The tests then check the file three ways:
 * its raw bytes for an image of the window's size, the diagnostics log for how the calls nest, and
 * the page rendered back to pixels, where RenderPage and Share measure how much of each colour is
 * on it.
 */
#include "MainWindowFixture.h"

#include "base/DiagnosticLog.h"
#include "base/TextFile.h"
#include "ui/main/PrintThisForm.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace {
using PrintWindow = MainWindowFixture;

// The print dialog's stand-in: the user "chooses" a PDF file, or cancels.
PrintDialogStep ToPdf(const QString& path, int* shown = nullptr) {
    // The path is captured by value, so the step still works after the caller's string is gone. A
    // null `shown` means the calls are not counted. Returning true accepts the dialog, so printing
    // goes on into the file.
    return [path, shown](QPrinter& printer, QWidget*) {
        if (shown)
            ++*shown;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        return true;
    };
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    // A file that cannot be opened gives an empty array, so the later `startsWith("%PDF")` check
    // fails and prints an empty prefix.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The first page rendered back to pixels, when poppler's tools are at hand.
QImage RenderPage(const QString& pdf, const QString& folder) {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    // With no renderer on the PATH the result is a null image, which the caller takes as a reason
    // to skip.
    if (tool.isEmpty())
        return {};
    const QString prefix = QDir(folder).filePath(QStringLiteral("page"));
    QProcess p;
    // The page is rendered at 40 dpi to keep the image small. `-singlefile` writes only the first
    // page, with no page-number suffix, which is why `.png` is added to the prefix below.
    p.start(tool, {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("40"),
                   QStringLiteral("-singlefile"), pdf, prefix});
    // A run that hangs past 30 s or exits with an error also gives a null image.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return QImage(prefix + QStringLiteral(".png"));
}

// Share of the page's pixels close to `colour`.
double Share(const QImage& page, QColor colour) {
    qint64 hits = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            // Each channel must be within 39 of the target. For example, the pixel (230, 20, 20)
            // counts as red (255, 0, 0), because its differences are 25, 20 and 20. This tolerance
            // lets slightly blended pixels still count.
            if (std::abs(c.red() - colour.red()) < 40 &&
                std::abs(c.green() - colour.green()) < 40 &&
                std::abs(c.blue() - colour.blue()) < 40)
                ++hits;
        }
    // The share is a fraction from 0 to 1 of all pixels on the page, white margins included.
    return double(hits) / (double(page.width()) * page.height());
}

QWidget* Patch(QWidget* parent, const QColor& colour, const char* name = nullptr) {
    // Named patches are push buttons, so PrintThisForm can find them by object name. Plain patches
    // are 300×300 and named ones are 120×60, so the red and blue areas are equal.
    auto* w = name ? new QPushButton(parent) : new QWidget(parent);
    if (name)
        w->setObjectName(QLatin1String(name));
    w->setAutoFillBackground(true);
    w->setStyleSheet(QStringLiteral("background-color: %1; border: none;").arg(colour.name()));
    w->setFixedSize(name ? QSize(120, 60) : QSize(300, 300));
    return w;
}

TEST_F(PrintWindow, MainWindowGoesToPaperAsItsPicture) {
    StartBus(R"({"sensors": [{"id": 1, "code": 102, "firmware": 72, "target": "30 in"}]})");
    StoreRange(1, 1);
    frmMain& w = Open();
    w.show();
    // The log is only switched on after the search has found ID tag 1, so its entries start with
    // the print action.
    ASSERT_TRUE(WaitUntil([&] { return SearchDone() && w.CurrentIDTag() == 1; }));
    // The window takes the diagnostics code from its command line; switch the log on afterwards.
    DiagnosticLog::SetCode(1);
    DiagnosticLog::StartRun();
    EXPECT_TRUE(w.mnuPrint->isEnabled());
    EXPECT_FALSE(w.mnuPrint->toolTip().contains("Not available"));

    QTemporaryDir dir;
    const QString pdf = dir.filePath("window.pdf");
    int dialogs = 0;
    const ScopedPrintDialog step(ToPdf(pdf, &dialogs));
    w.mnuPrint->trigger();
    // Logging is switched off straight after the print, so the log holds only that run.
    DiagnosticLog::SetCode(0);

    EXPECT_EQ(dialogs, 1);
    const QByteArray bytes = ReadAll(pdf);
    ASSERT_TRUE(bytes.startsWith("%PDF")) << bytes.left(20).toStdString();
    // The window goes into the PDF as an image object, not as drawn text or shapes.
    EXPECT_TRUE(bytes.contains("/Subtype /Image"));
    // The picture goes in at the window's own size in pixels.
    const QSize size = w.grab().size();
    EXPECT_TRUE(bytes.contains(QByteArray("/Width ") + QByteArray::number(size.width())))
        << size.width();
    EXPECT_TRUE(bytes.contains(QByteArray("/Height ") + QByteArray::number(size.height())))
        << size.height();

    // The log keeps start entries, indented by nesting: the routine runs inside the menu handler.
    const QStringList log = TextFile::ReadLines(DiagnosticLog::FilePath());
    auto find = [&](const char* entry) {
        for (int i = 0; i < log.size(); ++i)
            if (log[i].trimmed() == QLatin1String(entry))
                return i;
        return -1;
    };
    const int menu = find("frmMain.mnuPrint_Click");
    const int routine = find("OndoModule.PrintThisForm");
    ASSERT_GE(menu, 0) << log.join('\n').toStdString();
    ASSERT_GT(routine, menu);
    // Nesting shows as indentation. For example, if "frmMain…" starts at column 0 and
    // "OndoModule…" at column 2, then 2 > 0 passes.
    EXPECT_GT(log[routine].indexOf('O'), log[menu].indexOf('f'));
}

TEST_F(PrintWindow, CancelledDialogPrintsNothing) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath("never.pdf");
    QWidget window;
    window.resize(200, 100);
    const ScopedPrintDialog step([&](QPrinter& printer, QWidget*) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        // Returning false cancels the print. The output name is set anyway, so the file being
        // absent proves nothing was written.
        return false;
    });
    EXPECT_FALSE(PrintThisForm(&window));
    EXPECT_FALSE(QFile::exists(pdf));
}

// A window of known colours comes back from paper in those colours, scaled but not distorted;
// the acoustic signal window leaves its two buttons off the page and gets them back after.
TEST_F(PrintWindow, PagePictureMatchesTheWindow) {
    struct Case {
        const char* objectName;
        bool buttonsOnPaper;
    };
    for (const Case c : {Case{"frmSomeWindow", true}, Case{"frmAcousticSignal", false}}) {
        SCOPED_TRACE(c.objectName);
        QWidget window;
        window.setObjectName(QLatin1String(c.objectName));
        auto* row = new QHBoxLayout;
        // Zero spacing puts the red and blue patches side by side, with no gap between them.
        row->setSpacing(0);
        row->addWidget(Patch(&window, Qt::red));
        row->addWidget(Patch(&window, Qt::blue));
        auto* buttons = new QHBoxLayout;
        QWidget* refresh = Patch(&window, Qt::green, "cmdRefreshChart");
        QWidget* close = Patch(&window, Qt::green, "cmdClose");
        buttons->addWidget(refresh);
        buttons->addWidget(close);
        auto* layout = new QVBoxLayout(&window);
        layout->addLayout(row);
        layout->addLayout(buttons);
        window.show();

        QTemporaryDir dir;
        const QString pdf = dir.filePath("page.pdf");
        const ScopedPrintDialog step(ToPdf(pdf));
        ASSERT_TRUE(PrintThisForm(&window));
        // Both buttons must be visible again once printing is done, in both cases.
        EXPECT_TRUE(refresh->isVisible());
        EXPECT_TRUE(close->isVisible());
        const QImage page = RenderPage(pdf, dir.path());
        if (page.isNull())
            GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
        const double red = Share(page, Qt::red);
        const double blue = Share(page, Qt::blue);
        EXPECT_GT(red, 0.05);
        // Both patches have the same area, so their shares should match. For example, 0.12 / 0.115
        // ≈ 1.04 lies within 0.1 of 1.
        EXPECT_NEAR(red / blue, 1.0, 0.1);
        if (c.buttonsOnPaper)
            EXPECT_GT(Share(page, Qt::green), 0.005);
        else
            EXPECT_EQ(Share(page, Qt::green), 0.0);
    }
}
} // namespace
