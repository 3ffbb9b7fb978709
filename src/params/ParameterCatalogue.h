#pragma once

#include "params/Settings.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <span>

// The catalogue of EEPROM parameter descriptors (ParameterModule): where each parameter lives
// in the 256-byte image, its width, its sign and the name text output shows for it.
namespace ParameterModule {
inline constexpr int kCatalogueSize = 81;
}

// Empties catalogue, then adds the 81 descriptors in their fixed order.
void BuildParameterCatalogue(Settings& catalogue);
// Removes every descriptor.
void ClearParameterCatalogue(Settings& catalogue);

// The parameter's value decoded from an EEPROM image indexed by address: a 32-character text
// for UserDescrip (zero bytes kept as NUL characters), otherwise a 32-bit integer (little-endian,
// sign applied to signed 1- and 2-byte entries, top bit of the fourth byte dropped for the
// serial, manufacturing and part numbers).
// Raises ParameterErrors::kInvalidArgument for a name not in the catalogue,
// kSubscriptOutOfRange when the image ends before the parameter does, and kOverflow when the
// unsigned sum does not fit a signed 32-bit integer.
QVariant GetParameterValueFromImage(const Settings& catalogue, const QString& firmwareName,
                                    std::span<const uint8_t> image);
QVariant GetParameterValueFromImage(const Settings& catalogue, const QString& firmwareName,
                                    const QByteArray& image);

// "85" for a one-byte parameter at 85, "73:74" for two bytes from 73.
QString ParameterAddressRange(int address, int byteCount);
// label + " [" + range + "] = " + value: the shape of every parameter line in text output.
QString ParameterTextLine(const QString& label, int address, int byteCount, const QString& value);
// The same line labelled with the descriptor's NameUserFriendly.
QString ParameterTextLine(const Setting& setting, const QString& value);
