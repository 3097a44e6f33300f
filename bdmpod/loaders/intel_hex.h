// The Intel hex loader (slot 5): data records of a text file of Intel hex
// records, handed to the host one record at a time; no debug information.
#pragma once

#include <cstdint>
#include <string>

namespace bdmpod::loaders {

// Values of characters as hexadecimal digits, shared with the S-record
// loader: "0"-"9", "A"-"F", "a"-"f" their values, "G" 0 and "H"-"P" 1-9,
// every other character 0xFFFF.
uint16_t HexDigitValue(unsigned char c);

void IntelHexSetName();
void IntelHexErrorText();
void IntelHexRead();
void IntelHexOpen();
void IntelHexClose();
void IntelHexLoadDebug();
void IntelHexFilter(std::string& text);

}  // namespace bdmpod::loaders
