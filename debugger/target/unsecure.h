// Making a secured HCS12 chip usable again: the whole flash and EEPROM
// mass-erased through their command registers, the chip reset, and the
// security byte programmed to the unsecured value, every step a register
// write through the background debug module (no routine file).
#pragma once

#include <cstdint>

// The clock divider of the erase at a clock speed in kHz: above 12 800 kHz
// the prescaler (0x40) and speed / 8, then speed / 200. At exactly 12 800
// kHz, where speed / 200 would not fit the six divider bits, the prescaler
// is taken too.
uint8_t UnsecureClockDivider(uint32_t speedKHz);

// Runs the sequence at the clock speed (the Speed dialog's); returns the
// result of the final set_speed. Each wait for a command to complete is
// held to a limit on the clock; reaching it reports the step and ends the
// sequence with 0.
int UnsecureChip(uint32_t speedKHz);
