/*
 * Lists the sensor's unsigned EEPROM properties as rows of name, getter, setter, first address and
 * width in bytes, so a test can walk every one of them in one loop. INT_PROPERTY builds each row
 * from a single name: the name's text, a pointer to the getter of that name, and a pointer to the
 * setter with Set in front of it. Several addresses appear twice, under two names for the same
 * bytes. SensorRefusalTest turns each row into its accepted range and expects one write frame per
 * byte, low byte first, starting at the row's address.
 */
#pragma once

#include "sensor/Sensor.h"

// Every unsigned numeric EEPROM property with a getter and a setter: where it lives and how
// many bytes it has.
struct IntProperty {
    const char* name;
    int (Sensor::*get)();
    void (Sensor::*set)(int32_t);
    int address;
    // Width is 1, 2 or 4 bytes. The refusal tests take 255, 65535 or 2147483647 as the largest
    // value for these widths.
    int width;
};

// A row only compiles if Sensor has both a getter with this name and a setter with Set before it.
#define INT_PROPERTY(name, address, width)                                                         \
    { #name, &Sensor::name, &Sensor::Set##name, address, width }

inline const IntProperty kIntProperties[] = {
    INT_PROPERTY(SerNum, 1, 4),
    INT_PROPERTY(LockoutSpTemp1, 8, 1),
    INT_PROPERTY(LockoutSpTemp2, 9, 1),
    INT_PROPERTY(LockoutSpTemp3, 10, 1),
    INT_PROPERTY(ExtraCaptureEnableTime1, 8, 1),
    INT_PROPERTY(ExtraCaptureEnableTime2, 9, 1),
    INT_PROPERTY(ExtraCaptureEnableTime3, 10, 1),
    INT_PROPERTY(SpThresh1, 11, 1),
    INT_PROPERTY(SpThresh2, 12, 1),
    INT_PROPERTY(SpThresh3, 13, 1),
    INT_PROPERTY(SpThresh4, 14, 1),
    INT_PROPERTY(SpThresh2Time, 15, 2),
    INT_PROPERTY(SpThresh3Time, 17, 2),
    INT_PROPERTY(SpThresh4Time, 19, 2),
    INT_PROPERTY(EnableErrors, 21, 1),
    INT_PROPERTY(CalVal10V, 22, 2),
    INT_PROPERTY(SelfHeatAdjDisabled, 24, 1),
    INT_PROPERTY(LockOutLp, 28, 2),
    INT_PROPERTY(Thresh1, 30, 1),
    INT_PROPERTY(Thresh2, 31, 1),
    INT_PROPERTY(Thresh3, 32, 1),
    INT_PROPERTY(Thresh4, 33, 1),
    INT_PROPERTY(LpThresh1, 30, 1),
    INT_PROPERTY(LpThresh2, 31, 1),
    INT_PROPERTY(LpThresh3, 32, 1),
    INT_PROPERTY(LpThresh4, 33, 1),
    INT_PROPERTY(Thresh2Time, 34, 2),
    INT_PROPERTY(Thresh3Time, 36, 2),
    INT_PROPERTY(Thresh4Time, 38, 2),
    INT_PROPERTY(LpThresh2Time, 34, 2),
    INT_PROPERTY(LpThresh3Time, 36, 2),
    INT_PROPERTY(LpThresh4Time, 38, 2),
    INT_PROPERTY(Range1, 73, 2),
    INT_PROPERTY(Range2, 75, 2),
    INT_PROPERTY(mV_or_uA1, 77, 2),
    INT_PROPERTY(mV_or_uA2, 79, 2),
    INT_PROPERTY(CloseSetpointDist, 81, 2),
    INT_PROPERTY(FarSetpointDist, 83, 2),
    INT_PROPERTY(LostEchomV_or_uA, 86, 2),
    INT_PROPERTY(Hysteresis, 90, 1),
    INT_PROPERTY(NoEchoTimeout, 93, 1),
    INT_PROPERTY(ManualTemperature, 96, 1),
    INT_PROPERTY(UserSpecMaxRange, 98, 2),
    INT_PROPERTY(PingInterval, 100, 4),
    INT_PROPERTY(Errors, 104, 1),
    INT_PROPERTY(LockoutEnableTemperature, 107, 1),
    INT_PROPERTY(AlternateCrossovers, 108, 1),
    INT_PROPERTY(GainSwitchUsecSp, 117, 2),
    INT_PROPERTY(LedOperation, 120, 1),
    INT_PROPERTY(MasterSlave, 122, 1),
    INT_PROPERTY(GainSwitchUsecLp, 125, 2),
};
