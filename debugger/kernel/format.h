// The kernel's formatted-output engine and number texts: the format
// language every debugger text is written in, the integer <-> text
// conversions with the debugger's number syntax, and the decimal texts of
// doubles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>

// One argument of a format: the typed form of the language's 32-bit slots.
// An integer, a 16-bit value or a width takes one; a double or a 64-bit
// integer two; "p" a text, "b" a pointer and then a count.
struct FormatArg {
    enum Kind : uint8_t { Integer, Long64, Real, Pointer };
    Kind kind = Integer;
    int64_t integer = 0;
    double real = 0;
    const void* pointer = nullptr;

    FormatArg(int v) : integer(v) {}
    FormatArg(unsigned v) : integer(static_cast<int32_t>(v)) {}
    FormatArg(long v) : integer(static_cast<int32_t>(v)) {}
    FormatArg(unsigned long v) : integer(static_cast<int32_t>(v)) {}
    FormatArg(double v) : kind(Real), real(v) {}
    FormatArg(const char* text) : kind(Pointer), pointer(text) {}
    FormatArg(const uint8_t* bytes) : kind(Pointer), pointer(bytes) {}
    static FormatArg Wide(int64_t v)
    {
        FormatArg a(0);
        a.kind = Long64;
        a.integer = v;
        return a;
    }
};

using FormatArgs = std::span<const FormatArg>;

// The output routine: (context, characters, count), count at least 1.
using FormatSink = void (*)(void* context, const char* text, size_t count);

// Formats the zero-ended format with the arguments, passing every piece of
// output to the sink. Missing arguments read as 0 (or an empty text).
void FormatOutput(FormatSink sink, void* context, const char* format, FormatArgs args);

// Formats into the buffer, storing at most `capacity` characters; returns
// the count stored. No terminator is written.
size_t FormatIntoBuffer(char* buffer, size_t capacity, const char* format, FormatArgs args);
inline size_t FormatIntoBuffer(char* buffer, size_t capacity, const char* format,
                               std::initializer_list<FormatArg> args)
{
    return FormatIntoBuffer(buffer, capacity, format, FormatArgs(args.begin(), args.size()));
}
// The whole output as a string.
std::string FormatToString(const char* format, FormatArgs args);
inline std::string FormatToString(const char* format, std::initializer_list<FormatArg> args)
{
    return FormatToString(format, FormatArgs(args.begin(), args.size()));
}

// Digits of the value in the base (0 or negative: signed, 0 meaning 10;
// lower-case letters above 9); the count written, no terminator. `out`
// must hold 66 characters.
size_t IntToText(char* out, int32_t value, int base);
size_t LongToText(char* out, int32_t value, int base);
size_t ShortToText(char* out, int32_t value, int base);
size_t LongLongToText(char* out, int64_t value, int base);

// The start of a number text within `length` characters: leading
// characters that are not printable ASCII (1 to 32, 127 to 255) skipped,
// then one "-" (negative set) or "+". Returns the count consumed.
size_t ReadNumberSign(const char* text, size_t length, bool& negative);

// Reads a number from at most `length` characters (radix 1: automatic by
// "0x", "0b", a leading "0"; else 2 to 36); returns the count consumed.
size_t ParseShortNumber(const char* text, size_t length, int16_t& result, int radix);
size_t ParseLongNumber(const char* text, size_t length, int32_t& result, int radix);
size_t ParseUnsignedNumber(const char* text, size_t length, uint32_t& result, int radix);

// The powers-of-ten table: 1, 10, 100, 1e4, 1e8, ... 1e256.
constexpr int POWERS_OF_TEN_COUNT = 10;
extern const double PowersOfTen[POWERS_OF_TEN_COUNT];

// `count` decimal digits of the magnitude (0.d1d2... times 10 to the
// result); returns the decimal exponent.
int16_t GenerateDigits(char* out, double value, int count);
// The texts of "%.Nf" and "%.Nd"; lengths written, no terminator. `out`
// must hold 132 characters for the limits the format language uses.
size_t FixedToText(char* out, double value, int integerLimit, int precision);
size_t ExpToText(char* out, double value, int integerDigits, int fractionDigits);
