#pragma once

#include <QString>

// Which sensors a recalled settings file may be applied to. Files carry the model name the
// program showed when they were written; over the years that name changed shape (maker names,
// "Trivane/95 V" style names, reseller names), so a file model accepts a fixed set of on-line
// names. Comparisons are exact and case-sensitive.

// True when a file written for fileModel may be recalled into a sensor shown as onlineModel. A
// file model outside the table is compatible with nothing.
bool IsModelCompatible(const QString& fileModel, const QString& onlineModel);

// The model of a positional (pre-format-1) settings file: those files stored the frequency class
// only ("210", "95", "15010", "15020"); any other text is returned unchanged.
QString LegacyModelName(const QString& storedModel);
