/*
 * Builds the KestaError values the link raises, each pairing an error number with a message and
 * the name of the place it came from.
 */
#include "link/LinkErrors.h"

namespace {
const QString kGetResponse = QStringLiteral("SensorCommunication Class - GetResponse Function");
}

KestaError LinkErrors::CannotOpenCommPort(int portNumber) {
    return {errCannotOpenCommPort, QStringLiteral("Cannot Open Comm Port %1").arg(portNumber),
            QStringLiteral("SensorDLL - OpenCommPort Function")};
}

KestaError LinkErrors::CannotWriteCommPort(int portNumber) {
    // A write failure carries the same number as an open failure, so only its message and source
    // text tell the two apart.
    return {errCannotOpenCommPort, QStringLiteral("Cannot write to Comm Port %1").arg(portNumber),
            QStringLiteral("SensorCommunication Class - TransmitFrame Function")};
}

KestaError LinkErrors::NoResponse() {
    return {errNoResponse, QStringLiteral("No Response"), kGetResponse};
}

KestaError LinkErrors::InvalidIDtag() {
    return {errInvalidIDtag, QStringLiteral("Invalid ID Tag in Sensor Response"), kGetResponse};
}

KestaError LinkErrors::InvalidChecksum() {
    return {errInvalidChecksum, QStringLiteral("Invalid Checksum"), kGetResponse};
}

KestaError LinkErrors::AcousticDataTimeOut() {
    return {errAcousticDataTimeOut, QStringLiteral("Time out waiting for ultrasonic data"),
            QStringLiteral("SensorCommunication Class - ") +
                QStringLiteral("GetAcousticData Function")};
}

// Any number from errCannotOpenCommPort to errAcousticDataTimeOut inclusive counts as a link
// error, so every code in that range belongs to the link.
bool LinkErrors::IsLinkError(int32_t number) {
    return number >= errCannotOpenCommPort && number <= errAcousticDataTimeOut;
}
