#pragma once

#include "waveform/TracePlot.h"

#include <QString>
#include <QStringList>

// The rows of one drawn trace as comma-separated text: a heading line, then row, distance,
// signal volts and threshold volts of exactly the points the chart draws. The viewer's export
// and the command-line capture write the same lines.
QStringList PlotDataCsvLines(const TracePlot& plot, int distanceUnit);

// Writes those lines (CR LF) in place of the file once they are complete. False with the reason
// in *error when the file cannot be written.
bool WritePlotDataCsv(const QString& path, const TracePlot& plot, int distanceUnit,
                      QString* error = nullptr);
