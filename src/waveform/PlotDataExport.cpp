#include "waveform/PlotDataExport.h"

#include "base/TextFile.h"

namespace {
const char* UnitName(int distanceUnit) {
    static const char* const kNames[] = {"cm", "in", "ft", "m"};
    return (distanceUnit >= 0 && distanceUnit <= 3) ? kNames[distanceUnit] : kNames[1];
}

// Enough digits that a value read back draws the same point; the C locale's decimal point, so
// the file reads the same everywhere.
QString Number(double v, int decimals) {
    return QString::number(v, 'f', decimals);
}
} // namespace

QStringList PlotDataCsvLines(const TracePlot& plot, int distanceUnit) {
    QStringList lines;
    lines << QStringLiteral("Row,Distance (%1),Signal (V),Threshold (V)")
                 .arg(QLatin1String(UnitName(distanceUnit)));
    for (const PlotRow& r : plot.Rows)
        lines << QStringLiteral("%1,%2,%3,%4")
                     .arg(r.Row)
                     .arg(Number(r.Distance, 4), Number(r.SignalVolts, 4),
                          Number(r.ThresholdVolts, 4));
    return lines;
}

bool WritePlotDataCsv(const QString& path, const TracePlot& plot, int distanceUnit,
                      QString* error) {
    return TextFile::WriteLines(path, PlotDataCsvLines(plot, distanceUnit), error);
}
