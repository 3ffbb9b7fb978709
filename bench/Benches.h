#pragma once

// Each measurement is one function that prints its figures as "name: value" lines on stdout and
// returns false when it could not run. main() runs them in order.
namespace Bench {
bool Eeprom256Read();
bool Search();
bool Poll();
bool UiStall();
bool Cli();
bool Waveform();
bool CeTest();
bool Fleet();
bool Gateway();
// The eeprom and search jobs through ser2net against the same simulator directly.
bool Network();
} // namespace Bench
