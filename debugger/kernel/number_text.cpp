/*
 * Turns numbers into short texts and holds small helpers for scanning command text. Each formatter
 * writes to a static buffer of its own per thread, so results of different formatters can be used
 * together, but a second call of the same one overwrites its first result.
 */
#include "debugger/kernel/number_text.h"

#include <cctype>
#include <cstring>

#include "debugger/kernel/format.h"

namespace {

const char* decimal(char* buffer, int32_t value, int base)
{
    size_t n = LongToText(buffer, value, base);
    buffer[n] = '\0';
    return buffer;
}

const char* hex(char* buffer, uint32_t value)
{
    buffer[0] = '0';
    buffer[1] = 'x';
    size_t n = LongToText(buffer + 2, static_cast<int32_t>(value), 16);
    buffer[2 + n] = '\0';
    return buffer;
}

}  // namespace

const char* FormatSignedDecimal(int32_t value)
{
    static thread_local char buffer[16];
    return decimal(buffer, value, -10);
}

const char* FormatDecimal(int32_t value)
{
    static thread_local char buffer[16];
    return decimal(buffer, value, 10);
}

const char* FormatDecimalAlt(int32_t value)
{
    static thread_local char buffer[16];
    return decimal(buffer, value, 10);
}

const char* FormatHexValue(uint32_t value)
{
    static thread_local char buffer[16];
    return hex(buffer, value);
}

const char* FormatHexAddress(uint32_t value)
{
    static thread_local char buffer[16];
    return hex(buffer, value);
}

const char* FormatHexAlt(uint32_t value)
{
    static thread_local char buffer[16];
    hex(buffer, value);
    size_t n = std::strlen(buffer);
    // Pads with blanks to 9 columns: 0x1234 gets three, while a value of eight digits is already
    // 10 long and gets none.
    while (n < 9)
        buffer[n++] = ' ';
    buffer[n] = '\0';
    return buffer;
}

const char* FormatBitAddress(uint32_t byteAddress, int bit)
{
    static thread_local char buffer[13];
    // The trailing blanks are cut at 12 characters, so 0x1000 and bit 3 give 0x1000.3 and four
    // blanks.
    size_t n = FormatIntoBuffer(buffer, 12, "0x%hl.%i        ", {byteAddress, bit});
    buffer[n] = '\0';
    return buffer;
}

const char* SkipWhiteSpace(const char* text)
{
    while (IsWhiteSpace(*text))
        ++text;
    return text;
}

char* SkipWhiteSpace(char* text)
{
    while (IsWhiteSpace(*text))
        ++text;
    return text;
}

// Digits count too, so a caller that needs a name must check its first character itself.
bool IsIdentifierChar(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
}
