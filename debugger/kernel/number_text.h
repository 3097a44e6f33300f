// Number texts for messages and windows, each in a static buffer of its
// own (valid until the same routine is called again), and the character
// tests the whole kernel uses.
#pragma once

#include <cstdint>

const char* FormatSignedDecimal(int32_t value);
const char* FormatDecimal(int32_t value);
const char* FormatDecimalAlt(int32_t value);
const char* FormatHexValue(uint32_t value);
const char* FormatHexAddress(uint32_t value);
const char* FormatHexAlt(uint32_t value);
const char* FormatBitAddress(uint32_t byteAddress, int bit);

// The first character that is the end of the text or neither a control
// character or blank (1 to 32) nor a byte of 127 and above.
const char* SkipWhiteSpace(const char* text);
char* SkipWhiteSpace(char* text);
// White space of the kernel: every byte that is not NUL and lies outside 0x21-0x7E.
inline bool IsWhiteSpace(char c)
{
    unsigned char u = static_cast<unsigned char>(c);
    return u != 0 && (u <= 32 || u >= 127);
}
bool IsIdentifierChar(int c);
