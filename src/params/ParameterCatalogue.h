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

// Empties catalogue, then adds a descriptor for every row of the parameter table, in its order.
void BuildParameterCatalogue(Settings& catalogue);
// Removes every descriptor.
void ClearParameterCatalogue(Settings& catalogue);

// The parameter's value decoded from an EEPROM image indexed by address: a 32-character text
// for UserDescrip (zero bytes kept as NUL characters), otherwise the little-endian number, typed
// by the parameter's width so that every value stored data can hold decodes:
//   1 or 2 bytes: int (QMetaType::Int), sign applied to signed entries;
//   3 or 4 bytes: qint64 (QMetaType::LongLong), 0 to 4294967295 (an erased PingInterval is
//                 4294967295), the fourth byte's top bit dropped for the serial, manufacturing
//                 and part numbers;
//   5 to 8 bytes: quint64 (QMetaType::ULongLong), the SelfHeatingCorrections bytes as one number.
// Callers that need text use QVariant::toString(); numbers use toLongLong() (toULongLong() for
// eight bytes).
// Raises ParameterErrors::kInvalidArgument for a name not in the catalogue,
// kSubscriptOutOfRange when the image ends before the parameter does, and kOverflow only for a
// descriptor altered to more than eight bytes (other than UserDescrip).
QVariant GetParameterValueFromImage(const Settings& catalogue, const QString& firmwareName,
                                    std::span<const uint8_t> image);
QVariant GetParameterValueFromImage(const Settings& catalogue, const QString& firmwareName,
                                    const QByteArray& image);

// "85" for a one-byte parameter at 85, "75:76" for two bytes from 75.
QString ParameterAddressRange(int address, int byteCount);
// label + " [" + range + "] = " + value: the shape of every parameter line in text output.
QString ParameterTextLine(const QString& label, int address, int byteCount, const QString& value);
// The same line labelled with the descriptor's NameUserFriendly.
QString ParameterTextLine(const Setting& setting, const QString& value);
