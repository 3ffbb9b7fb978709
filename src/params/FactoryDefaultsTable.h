#pragma once

#include <cstdint>
#include <span>

// One row of the factory defaults table: the part-number patterns it serves and the values that
// differ between rows. The values every row shares are set where the record is built.
struct DefaultsRow {
    int row; // 21 to 45
    // Patterns separated by blanks; "x" stands for any digit but is never compared.
    const char* patterns;
    int32_t range1;            // 1/128 inch
    int32_t range2;            // 1/128 inch
    int32_t output1;           // mV or uA at range 1
    int32_t output2;           // mV or uA at range 2
    int32_t noEchoOutput;      // mV or uA
    int32_t manualTemperature; // sensor temperature count
    int32_t pingInterval;      // timer ticks
};

// Rows 21 to 45 in row order.
std::span<const DefaultsRow> DefaultsRows();
