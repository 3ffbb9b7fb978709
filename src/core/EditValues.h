#pragma once

#include <QString>
#include <cstdint>

// The conversions between what the user types in the main window's edit boxes and what the
// sensor stores. Pure, so they are checked without a window.
namespace EditValues {
// The number a box holds; an empty or unreadable text counts as 0 (the limits then say what
// is wrong).
double Number(const QString& text);
// True when text (blanks aside) is a finite decimal number.
bool IsNumber(const QString& text);
// Volts or milliamps as typed → mV or µA, rounded to the nearest whole number with halves going
// to the even neighbour.
int32_t Thousandths(double value);
// Microseconds → the sensor's steps of 10 µs (short-ping blanking), to the nearest step.
int32_t TenMicroseconds(double microseconds);
// The digital-output byte: bit 0 no echo, 1 far, 2 mid zone on, 3 mid zone "No Change",
// 4 close. midZone is the list position: 0 Off, 1 On, 2 No Change (3, both bits, as recalled).
int32_t DigOuts(bool noEcho, bool far, int midZone, bool close);
// The mid-zone list position from a DigOuts byte or a recalled position 0..3: the "No Change"
// bit wins.
int MidZonePosition(int32_t twoBits);
// Samples per second ↔ the ping interval in Timer1 ticks of tickNs nanoseconds.
int32_t PingInterval(double samplesPerSecond, int32_t tickNs);
double SampleRate(int32_t pingInterval, int32_t tickNs);
// Degrees Celsius ↔ the sensor's temperature count.
int32_t TemperatureCount(double celsius, bool lowVoltage);
} // namespace EditValues
