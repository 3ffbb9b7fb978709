/*
 * Saves a chart widget to disk as a picture, choosing PNG, SVG or PDF by the file's lowercase
 * suffix. Each writer scales the widget's own painting into its target through Render.
 * SaveChartPicture writes through a QSaveFile, so the named file is replaced only when drawing,
 * flushing and committing all succeed. On any failure the partial file is discarded, and the
 * reason goes to *error when a pointer is given.
 */
#include "ui/waveform/ChartPicture.h"

#include <QFileInfo>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSvgGenerator>
#include <QWidget>

namespace {
// Twice the screen's pixels: a picture for a report stays sharp when it is scaled.
constexpr int kPixelScale = 2;

// Scales the widget's size to fit the target: a 600×400 widget drawn into a 1200×800 image gets a
// factor of 2 on each axis. save and restore keep the painter's state for the caller.
void Render(QWidget* chart, QPainter& painter, const QRect& target) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.save();
    painter.translate(target.topLeft());
    painter.scale(double(target.width()) / chart->width(),
                  double(target.height()) / chart->height());
    chart->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    painter.restore();
}

bool WritePng(QWidget* chart, QSaveFile& file) {
    // The image starts uninitialised, so it is filled with white before drawing.
    QImage image(chart->size() * kPixelScale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        Render(chart, painter, image.rect());
    }
    return image.save(&file, "PNG");
}

bool WriteSvg(QWidget* chart, QSaveFile& file) {
    QSvgGenerator svg;
    svg.setOutputDevice(&file);
    svg.setSize(chart->size());
    svg.setViewBox(QRect(QPoint(), chart->size()));
    svg.setTitle(QStringLiteral("Ultrasonic Signal"));
    QPainter painter;
    if (!painter.begin(&svg))
        return false;
    Render(chart, painter, QRect(QPoint(), chart->size()));
    return painter.end();
}

bool WritePdf(QWidget* chart, QSaveFile& file) {
    QPdfWriter pdf(&file);
    pdf.setTitle(QStringLiteral("Ultrasonic Signal"));
    // At 96 pixels to 72 points per inch, the page matches the widget: an 800×600 widget gives a
    // 600×450 pt page.
    pdf.setPageSize(QPageSize(QSizeF(chart->size()) * 0.75, QPageSize::Point));
    pdf.setPageMargins(QMarginsF());
    pdf.setResolution(300);
    QPainter painter;
    if (!painter.begin(&pdf))
        return false;
    // The viewport spans the whole page at 300 dpi, so the chart is scaled to fill it.
    Render(chart, painter, painter.viewport());
    return painter.end();
}
} // namespace

bool SaveChartPicture(QWidget* chart, const QString& path, QString* error) {
    // "PNG" and "png" are treated alike; a path with no suffix is refused with an empty suffix in
    // the message.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != QLatin1String("png") && suffix != QLatin1String("svg") &&
        suffix != QLatin1String("pdf")) {
        if (error)
            *error = QObject::tr("A picture is saved as .png, .svg or .pdf, not .%1.").arg(suffix);
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    bool written = false;
    if (suffix == QLatin1String("png"))
        written = WritePng(chart, file);
    else if (suffix == QLatin1String("svg"))
        written = WriteSvg(chart, file);
    else
        written = WritePdf(chart, file);
    // Flushed first: commit does not report a buffered tail that fails to reach the disk.
    if (!written || !file.flush() || !file.commit()) {
        if (error)
            *error = written ? file.errorString() : QObject::tr("The picture could not be drawn.");
        file.cancelWriting();
        return false;
    }
    return true;
}
