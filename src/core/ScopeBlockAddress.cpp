/*
 * Tells whether a one-byte address belongs to a named parameter of a sensor's code and firmware,
 * and uses that to refuse a stop-after-block address. NamedParameterAt checks the Plus marker
 * first, then searches the parameter catalogue, limited to the model's name list when there is
 * one. CheckStopAfterBlockAddress parses the box with WholeNumber. It refuses only an empty box or
 * an address held by a named parameter; every other case returns nullopt, so the write tool's own
 * checks can run.
 */
#include "core/ScopeBlockAddress.h"

#include "params/ParameterCatalogue.h"
#include "params/ParameterNameLists.h"
#include "params/ParameterTable.h"
#include "sensor/EepromField.h"

namespace {
using ParameterTable::kPlusMarkerAddress;
// From this firmware on the Plus marker is a byte of its own; older units imply it.
constexpr int32_t kFirstPlusMarkerFirmware = 69;

const QString kTitle = QStringLiteral("Stop-After-Block Address");
const QString kHowTo =
    QStringLiteral("type the stop-after-block address in the one-byte write box");
} // namespace

QString NamedParameterAt(int32_t address, int32_t sensorCode, int32_t firmwareVersion) {
    // Below firmware 69 the marker address is not reported as PlusEnabled and is looked up like
    // any other address.
    if (address == kPlusMarkerAddress && firmwareVersion >= kFirstPlusMarkerFirmware)
        return QStringLiteral("PlusEnabled");
    QStringList names;
    GetParameterNamesForModel(names, sensorCode, firmwareVersion);
    Settings catalogue;
    BuildParameterCatalogue(catalogue);
    for (const Setting& s : catalogue) {
        // An empty name list filters nothing, so every catalogue entry is tried.
        if (!names.isEmpty() && !names.contains(s.FirmwareName(), Qt::CaseInsensitive))
            continue;
        // A two-byte setting at 30 claims both 30 and 31. The first matching entry in catalogue
        // order gives the name.
        if (address >= s.Address() && address < s.Address() + s.ByteCount())
            return s.FirmwareName();
    }
    return {};
}

std::optional<RawWriteRefusal> CheckStopAfterBlockAddress(const QString& addressText,
                                                          int32_t sensorCode,
                                                          int32_t firmwareVersion) {
    if (addressText.trimmed().isEmpty())
        return RawWriteRefusal{kTitle, QStringLiteral("The one-byte write box has no address: ") +
                                           kHowTo + QLatin1Char('.')};
    const std::optional<int64_t> address = WholeNumber(addressText);
    // Addresses that are no byte, and the ID tag's, get the write tool's own refusals.
    if (!address || *address < 0 || *address > 255 || *address == kIdTagAddress)
        return std::nullopt;
    const QString name =
        NamedParameterAt(static_cast<int32_t>(*address), sensorCode, firmwareVersion);
    if (name.isEmpty())
        return std::nullopt;
    return RawWriteRefusal{kTitle, QStringLiteral("Address %1 holds %2: ").arg(*address).arg(name) +
                                       kHowTo + QLatin1Char('.')};
}
