#pragma once

#include <QString>

class QWidget;

// A picture of a chart as a file: PNG, SVG or PDF by the file's suffix (anything else is
// refused). The old file is replaced only once the new one is complete. False with the reason
// in *error.
bool SaveChartPicture(QWidget* chart, const QString& path, QString* error);
