/*
 * Holds the fixed model table, which Find searches linearly by code, returning a pointer into
 * static storage that lasts for the whole program. ResellerName maps a code, firmware version and
 * Plus state to a reseller's name.
 */
#include "sensor/ModelTable.h"

#include <iterator>

namespace {
// code, model, kHz class, ns per tick, current out, TTL out, low voltage, two transducers
constexpr ModelRow kModels[] = {
    {100, "X-510/210", 210, 200, false, false, false, false},
    {101, "X-510/95", 95, 800, false, false, false, false},
    {102, "X-510/150", 150, 400, false, false, false, false},
    {104, "X-515/150", 150, 400, false, true, true, false},
    {105, "X-515/95", 95, 800, false, true, true, false},
    {106, "X-710/160", 150, 400, false, false, false, true},
    {107, "X-710/95", 95, 800, false, false, false, true},
    {140, "X-530/210", 210, 200, true, false, false, false},
    {141, "X-530/95", 95, 800, true, false, false, false},
    {142, "X-530/150", 150, 400, true, false, false, false},
    {146, "X-730/160", 150, 400, true, false, false, true},
    {147, "X-730/95", 95, 800, true, false, false, true},
};
} // namespace

const ModelRow* ModelTable::Find(int32_t sensorCode) {
    for (const ModelRow& row : kModels)
        if (row.sensorCode == sensorCode)
            return &row;
    return nullptr;
}

QString ModelTable::ResellerName(int32_t sensorCode, int32_t fwVersion, bool plusEnabled) {
    // Firmware 60 to 68 forces Plus whatever the flag says; outside that range the flag decides,
    // e.g. code 102 at firmware 65 with the flag false gives "RQ42A-E".
    const bool plus = (fwVersion >= 60 && fwVersion <= 68) ? true : plusEnabled;
    const bool modern = fwVersion >= 60;
    const char* name = "Unknown";
    switch (sensorCode) {
    case 100:
        name = "RQ41";
        break;
    case 101:
        // Below firmware 60 the Plus state has no effect on the name.
        name = !modern ? "RQ43" : (plus ? "RQ43A-E" : "RQ43A");
        break;
    case 102:
        name = !modern ? "RQ42" : (plus ? "RQ42A-E" : "RQ42A");
        break;
    case 106:
        name = "RT-22-V";
        break;
    case 107:
        name = "RT-21-V";
        break;
    case 141:
        // Codes 141 and 142 get a name only with firmware 60 or later and Plus; otherwise they
        // stay "Unknown", as codes 104, 105 and 140 always do.
        if (modern && plus)
            name = "RQ43A-E-I";
        break;
    case 142:
        if (modern && plus)
            name = "RQ42A-E-I";
        break;
    case 146:
        name = "RT-22";
        break;
    case 147:
        name = "RT-21";
        break;
    default:
        break;
    }
    return QString::fromLatin1(name);
}
