// What the waveform viewer puts into files: a picture of the shown chart, its plot data, a
// printed picture of the window.
#include "ViewerFixture.h"

#include "base/TextFile.h"
#include "ui/main/PrintThisForm.h"
#include "waveform/PlotDataExport.h"

#include <QChart>
#include <QDate>
#include <QImage>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QTabWidget>

namespace {
using ViewerFiles = ViewerFixture;

// Returns the first `bytes` bytes of the file, or an empty array when it cannot be opened. Callers
// then compare the result with a file's signature.
QByteArray Head(const QString& path, int bytes) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(bytes) : QByteArray();
}

// Each case exports through the menu, with the save dialog's answer supplied by the prompter. The
// file's first bytes must carry the format's signature.
TEST_F(ViewerFiles, ThePictureOfTheShownChartIsWrittenAsPngSvgOrPdf) {
    OpenOn(QStringLiteral(R"({"id": 1, "code": 102, "firmware": 72, "target": "40 in"})"));
    ASSERT_TRUE(Viewer([&](frmAcousticSignal& v) {
        ASSERT_TRUE(FirstCapture(v));
        const struct {
            const char* chosen;
            const char* written;
            QByteArray begins;
        } cases[] = {
            {"echo.png", "echo.png", QByteArray("\x89PNG", 4)},
            {"echo", "echo.png",
             QByteArray("\x89PNG", 4)}, // no suffix: the first the filter offers
            {"echo.svg", "echo.svg", QByteArray("<?xml")},
            {"echo.PDF", "echo.PDF", QByteArray("%PDF")},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.chosen);
            prompter.fileNames = {TempPath(c.chosen)};
            v.mnuExportPicture->trigger();
            EXPECT_EQ(Head(TempPath(c.written), c.begins.size()), c.begins);
        }
        // The picture's title says whose trace it is and when it was captured.
        QFile svg(TempPath("echo.svg"));
        ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
        const QString drawing = QString::fromUtf8(svg.readAll());
        // Tab captions may hold '&' mnemonic markers, which the exported title does not carry.
        const QString trace = v.tabTraces->tabText(v.ShownTrace()).remove('&');
        // The SVG title must contain the ID tag, the serial number, the trace caption and today's
        // date in ISO form.
        for (const QString& part :
             QStringList{QStringLiteral("ID Tag 1"), "Serial " + v.lblSerialNumber->text(), trace,
                         QDate::currentDate().toString(Qt::ISODate)})
            EXPECT_TRUE(drawing.contains(part)) << part.toStdString();
        // The export's title is its own, and the on-screen chart keeps "Ultrasonic Signal".
        EXPECT_EQ(v.MSChart1[v.ShownTrace()]->chart()->title(), "Ultrasonic Signal")
            << "the window's own chart keeps its title";
        const QImage png(TempPath("echo.png"));
        ASSERT_FALSE(png.isNull()) << "a readable PNG";
        EXPECT_GE(png.width(), v.MSChart1[v.ShownTrace()]->width());
        // The curve is on it: black signal and red threshold pixels.
        int black = 0, red = 0;
        // Near-black pixels have all channels below 60. Red pixels have red above 200 and the
        // other channels below 60. Each colour needs more than 500 pixels.
        for (int y = 0; y < png.height(); ++y)
            for (int x = 0; x < png.width(); ++x) {
                const QColor px = png.pixelColor(x, y);
                black += px.red() < 60 && px.green() < 60 && px.blue() < 60;
                red += px.red() > 200 && px.green() < 60 && px.blue() < 60;
            }
        EXPECT_GT(black, 500);
        EXPECT_GT(red, 500);

        // A folder that does not exist makes the save fail. The failure is reported through the
        // prompter and the viewer stays open.
        prompter.fileNames = {TempPath("no/such/folder/echo.png")};
        v.mnuExportPicture->trigger();
        ASSERT_FALSE(prompter.asked.isEmpty());
        EXPECT_TRUE(prompter.asked.last().text.startsWith("The picture could not be saved"));
        EXPECT_TRUE(v.isVisible());
    }));
}

TEST_F(ViewerFiles, PlotDataHoldsExactlyThePointsDrawn) {
    OpenOn(QStringLiteral(R"({"id": 1, "code": 101, "firmware": 72, "target": "60 in"})"));
    // Distance units 0 give the centimetre header checked below.
    Selections().DistanceUnits = 0;
    ASSERT_TRUE(Viewer([&](frmAcousticSignal& v) {
        ASSERT_TRUE(FirstCapture(v));
        // A zoom of 30 % of the default 1400 rows draws 420 rows.
        v.sliderZoom->setValue(30);
        ASSERT_TRUE(WaitUntil([&] { return Drawn(v, v.ShownTrace()).size() == 420; }, 3000));
        prompter.fileNames = {TempPath("rows")};
        // The name "rows" is saved as rows.csv.
        v.mnuExportPlotData->trigger();
        bool ok = false;
        const QStringList lines = TextFile::ReadLines(TempPath("rows.csv"), &ok);
        ASSERT_TRUE(ok);
        const TracePlot& drawn = v.Plot(v.ShownTrace());
        EXPECT_EQ(lines, PlotDataCsvLines(drawn, 0));
        // 421 lines are one header line plus the 420 drawn rows. Row numbers start at 1, so the
        // last row reads 420.
        ASSERT_EQ(lines.size(), 421);
        EXPECT_EQ(lines.first(), "Row,Distance (cm),Signal (V),Threshold (V)");
        const QList<QPointF> points = Drawn(v, v.ShownTrace());
        const QStringList last = lines.last().split(',');
        EXPECT_EQ(last[0], "420");
        EXPECT_NEAR(last[1].toDouble(), points.last().x(), 1e-4);
        EXPECT_NEAR(last[2].toDouble(), points.last().y(), 1e-4);
    }));
}

TEST_F(ViewerFiles, PrintingPutsTheViewerOnPaperAndKeepsItsButtons) {
    OpenOn(QStringLiteral(R"({"id": 1, "code": 102, "firmware": 72})"));
    bool dialogOnViewer = false;
    const QString pdf = TempPath("viewer.pdf");
    // The print dialog is replaced: printing goes to a PDF in the temporary folder, and the flag
    // records whether the dialog's parent was the viewer.
    const ScopedPrintDialog toPdf([&](QPrinter& printer, QWidget* parent) {
        auto* v = qobject_cast<frmAcousticSignal*>(parent);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        dialogOnViewer = v != nullptr;
        return true;
    });
    ASSERT_TRUE(Viewer([&](frmAcousticSignal& v) {
        ASSERT_TRUE(FirstCapture(v));
        v.mnuPrint->trigger();
        EXPECT_EQ(Head(pdf, 4), QByteArray("%PDF"));
        // After printing, the Refresh and Close buttons are still shown.
        EXPECT_FALSE(v.cmdRefreshChart->isHidden());
        EXPECT_FALSE(v.cmdClose->isHidden());
    }));
    EXPECT_TRUE(dialogOnViewer) << "the print dialog belongs to the viewer";
}
} // namespace
