/*
 * Searches the bus for sensors. SearchForSensors clears the list once and runs WalkRange over the
 * tags from start to stop. WalkRange probes each tag with a status command and accepts it either
 * as a bootloader unit or by its identify code. For codes 141 and 142 it also requires an EEPROM
 * marker byte. Accepted tags go into AppState through AddSensor. The options decide whether the
 * search repeats until something is found or the host abandons it.
 */
#include "core/BusSearch.h"

#include "base/DiagnosticLog.h"
#include "core/AppState.h"
#include "core/DisplayTables.h"
#include "link/BusProtocol.h"
#include "params/ParameterTable.h"

namespace {
constexpr int kMarkerAddress = ParameterTable::kPlusMarkerAddress;
constexpr int kMarkerValue = ParameterTable::kPlusMarker;

bool IsBootloaderSignature(const ResponseBytes& r) {
    // Bytes 2 to 5 of the status response are compared with the four signature bytes.
    for (int i = 0; i < 4; ++i)
        if (r.Byte(2 + i) != BusProtocol::kBootloaderSignature[i])
            return false;
    return true;
}

// One pass over the range; returns when the range is done or one-sensor found its sensor.
void WalkRange(AppState& app, SearchHost& host, const SearchOptions& o, int line) {
    SensorCommunication& link = app.Link();
    for (int id = o.start; id <= o.stop; ++id) {
        // A progress dot is added for every even tag, so one dot per two tags probed.
        if (id % 2 == 0)
            host.AppendToMessage(line, QStringLiteral("."));
        ResponseBytes status;
        try {
            status = link.SendCommandAndGetResponse(static_cast<uint8_t>(id), BusProtocol::kStatus,
                                                    0, 0);
        } catch (const KestaError&) {
            // A tag that raises a link error, such as no answer, is skipped without a message.
            continue;
        }
        if (IsBootloaderSignature(status)) {
            // A bootloader unit is added and flagged without an identify command.
            app.AddSensor(id).SetBootloaderOnly(true);
            if (o.oneSensor)
                return;
            continue;
        }
        bool accepted = false;
        try {
            const int code = link.SendCommandAndGetResponse(static_cast<uint8_t>(id),
                                                            BusProtocol::kIdentify, 0, 0)
                                 .Byte(3);
            accepted = IsFamilyCode(code);
            if (!accepted && NeedsPlusMarker(code))
                accepted =
                    link.SendCommandAndGetResponse(static_cast<uint8_t>(id),
                                                   BusProtocol::kReadEeprom, kMarkerAddress, 0)
                        .Byte(4) == kMarkerValue;
        } catch (const KestaError&) {
            continue;
        }
        if (accepted) {
            app.AddSensor(id);
            if (o.oneSensor)
                return;
        } else {
            // A sensor that answers but is not accepted is reported, not added, and the walk
            // continues.
            host.Message(QStringLiteral("Non-") + DisplayTables::kFamilyLabel +
                         QStringLiteral(" sensor. Remove it from the communications bus."));
        }
    }
}
} // namespace

bool IsFamilyCode(int code) {
    switch (code) {
    case 100:
    case 101:
    case 102:
    case 106:
    case 107:
    case 146:
    case 147:
        return true;
    default:
        return false;
    }
}

bool NeedsPlusMarker(int code) {
    return code == 141 || code == 142;
}

void SearchForSensors(AppState& app, SearchHost& host, const SearchOptions& o) {
    bool firstPass = true;
    for (;;) {
        const int line = host.Message(QStringLiteral("Searching for Sensors %1 to %2 on Port %3")
                                          .arg(o.start)
                                          .arg(o.stop)
                                          .arg(o.port));
        // A later pass only runs after a pass that found nothing, so there is nothing left to
        // clear.
        if (firstPass) {
            host.ClearSensorList();
            app.ReleaseSensors();
            firstPass = false;
        }
        WalkRange(app, host, o, line);
        // With searchUntilFound, an empty pass lets events run and repeats unless the host has
        // abandoned the search. No count is reported in that case.
        if (app.Found().isEmpty() && o.searchUntilFound) {
            host.ProcessEvents();
            if (host.Abandoned())
                return;
            continue;
        }
        host.FillSensorList(app.Found(), o.lastDisplayedIDTag);
        const int count = static_cast<int>(app.Found().size());
        host.Message(QString::number(count) + (count < 2 ? QStringLiteral(" Sensor found")
                                                         : QStringLiteral(" Sensors found")));
        // Without noTimeout, one reported pass ends the search. With it, the loop repeats after an
        // empty pass until the host abandons.
        if (!o.noTimeout)
            return;
        host.HideEstablishComm();
        host.ProcessEvents();
        if (!app.Found().isEmpty() || host.Abandoned())
            return;
    }
}
