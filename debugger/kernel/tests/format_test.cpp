// The kernel's text library: the format language, number texts and
// parsing, floating-point texts and parsing, string routines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "debugger/kernel/float_parse.h"
#include "debugger/kernel/format.h"
#include "debugger/kernel/number_text.h"
#include "debugger/kernel/string_routines.h"

namespace {

std::string fmt(const char* format, std::initializer_list<FormatArg> args) { return FormatToString(format, args); }

// Field notation by example: "n" takes the width from the argument list ahead of the value, "+"
// right-aligns and "-" left-aligns, and the character after either sign is the pad. So "%+0nhl"
// with 6 and 0x1234 gives "001234", and "%-.4l|" with 7 gives "7...|".
TEST(FormatLanguage, EdgeCases)
{
    // The zero byte in the middle makes "%b" prove that it goes by its length argument and not by
    // a terminator. The expected text is therefore built with an explicit length: nine characters
    // of "f.c:12 | " and these three bytes.
    const uint8_t bytes[] = {'x', 0, 'y'};
    struct Case {
        const char* format;
        std::vector<FormatArg> args;
        std::string expected;
    };
    // The last letter sets how much of the value is used: 300 is 0x12C, which "%hc" cuts to 2c,
    // and -1 under "%hs" is ffff. A format that stops in the middle of a conversion, such as
    // "ab%5.3", gives only the text before it.
    const Case cases[] = {
        {"%+0nhl", {6, 0x1234}, "001234"},
        {"0x%+0nhl", {4, 0x3C}, "0x003c"},
        {"%- 6p", {"ab"}, "ab    "},
        {"%+ np", {5, "ab"}, "   ab"},
        {"%+02hi", {10}, "0a"},
        {"0x%hc", {300}, "0x2c"},
        {"0x%hs", {-1}, "0xffff"},
        {"(%ac) ", {65}, "(A) "},
        {"0b%zl", {5}, "0b101"},
        {"0b%z", {5}, "0b101"},
        {"0b%z!", {5}, "0b101!"},
        {"0%ol", {8}, "010"},
        {"%ul (unknown enum value)", {7}, "7 (unknown enum value)"},
        {"0x%+016hL", {FormatArg::Wide(1)}, "0x0000000000000001"},
        {"%p:%i | %b", {"f.c", 12, bytes, 3}, std::string("f.c:12 | x\0y", 12)},
        {"%05l", {42}, "   42"},          // a leading zero without "+" is only a digit
        {"%+05l", {-42}, "00-42"},         // the sign stays next to the digits
        {"%%", {}, "%"},
        {"%8x|", {}, "        |"},
        {"%+*8x|", {}, "********|"},
        {"%.2p", {"abcdef"}, "ab"},
        {"%.9p", {"abc"}, "abc"},
        {"%.2b", {bytes, 3}, std::string("x\0", 2)},
        {"ab%", {}, "ab"},
        {"ab%-", {}, "ab"},
        {"ab%- ", {}, "ab"},
        {"ab%5", {}, "ab"},
        {"ab%5.3", {}, "ab"},
        {"%l", {-2147483647 - 1}, "-2147483648"},
        {"%ul", {-1}, "4294967295"},
        {"%s", {0x8000}, "-32768"},
        {"%us", {-1}, "65535"},
        {"%c", {-2}, "-2"},
        {"%uc", {0x1FF}, "255"},
        {"%as", {0x4142}, "AB"},
        {"%al", {0x41424344}, "ABCD"},
        {"%L", {FormatArg::Wide(-5)}, "-5"},
        {"%zL", {FormatArg::Wide(6)}, "110"},
        {"%q", {}, "q"},
        {"%5q", {}, "    q"},
        {"%-.4l|", {7}, "7...|"},       // the character after "-" is the pad
        {"%l %l", {1}, "1 0"},             // a missing argument reads as 0
        {"%p|", {}, "|"},                  // and a missing text as empty
        {"%1.5f", {0.5}, "0.50000"},
        {"%1.5f", {-0.25}, "-0.25000"},
        {"%.0f", {2.0}, "2"},
        {"%.10d", {1234.5}, "1.2345000000e+03"},
        {"%.10d", {0.5}, "5.0000000000e-01"},
        {"%.10d", {0.0}, "0.0000000000e+00"},
        {"%.10d", {1e-300}, "1.0000000000e-300"},
        {"%.10d", {-2.5}, "-2.5000000000e+00"},
        {"%.0d", {5.0}, "5e+00"},
        {"%.2d", {9.999}, "1.00e+01"},
        {"%.3f", {0.0006}, "0.001"},
        {"%.3f", {0.0004}, "0.000"},
        {"%.2f", {123456.789}, "123456.79"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatToString(c.format, c.args), c.expected) << c.format;
}

TEST(FormatLanguage, BufferSinkKeepsItsCapacity)
{
    // The z characters are markers: those still in place after a call show where writing stopped.
    char buffer[8] = "zzzzzzz";
    // The result is the number of characters stored, here the full capacity. No terminator is
    // added on top: the fifth byte is still a z.
    EXPECT_EQ(FormatIntoBuffer(buffer, 4, "abcdef", {}), 4u);
    EXPECT_EQ(std::string(buffer, 7), "abcdzzz");
    EXPECT_EQ(FormatIntoBuffer(buffer, 0, "abc%l", {5}), 0u);
    EXPECT_EQ(buffer[0], 'a');
}

TEST(FormatLanguage, PrecisionAboveTheLimitStaysInTheConversionBuffer)
{
    // In full this text would take 101 digits, a point and 500 decimals. The bound of 131
    // characters below shows that the precision is cut before the text is built.
    std::string f = fmt("%.500f", {1e100});
    std::string d = fmt("%.500d", {-1.5e-200});
    EXPECT_LE(f.size(), 131u);
    EXPECT_LE(d.size(), 131u);
    EXPECT_EQ(d.substr(0, 4), "-1.5");
    // The cut costs mantissa digits only; the exponent still has to stand complete at the end.
    EXPECT_EQ(d.substr(d.size() - 5), "e-200");
    // Infinities come out as words, in both the fixed and the exponent form, whatever the
    // precision.
    EXPECT_EQ(fmt("%.2f", {INFINITY}), "inf");
    EXPECT_EQ(fmt("%.2d", {-INFINITY}), "-inf");
}

// The integer conversions against the C library's printf.
TEST(FormatLanguage, IntegerConversionsMatchSnprintf)
{
    // A constant seed repeats the same values in each run, so a failure can be reproduced.
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> width(0, 14);
    for (int i = 0; i < 4000; ++i) {
        int32_t v = static_cast<int32_t>(rng());
        // Most random 32-bit values have nine or ten decimal digits. Shifting every fourth one
        // right by 0 to 30 bits brings in short numbers, where the padding matters; the sign is
        // kept.
        if (i % 4 == 0)
            v >>= rng() % 31;
        int w = width(rng);
        char expected[64];
        // The two flags choose the cast for snprintf, whose variadic argument must agree with its
        // conversion. Our formatter gets the same signed value in all cases and has to reinterpret
        // it by itself.
        struct Conv {
            const char* ours;
            const char* theirs;
            bool unsigned_value;
            bool sixteen;
        };
        const Conv convs[] = {
            {"%nl", "%*d", false, false},   {"%nhl", "%*x", true, false},  {"%nol", "%*o", true, false},
            {"%nul", "%*u", true, false},   {"%+0nl", "%0*d", false, false}, {"%+0nhl", "%0*x", true, false},
            {"%- nl|", "%-*d|", false, false}, {"%ns", "%*hd", false, true}, {"%nhs", "%*hx", true, true},
        };
        for (const Conv& c : convs) {
            if (c.sixteen)
                std::snprintf(expected, sizeof expected, c.theirs, w,
                              c.unsigned_value ? static_cast<unsigned short>(v) : static_cast<short>(v));
            else if (c.unsigned_value)
                std::snprintf(expected, sizeof expected, c.theirs, w, static_cast<unsigned>(v));
            else
                std::snprintf(expected, sizeof expected, c.theirs, w, v);
            std::string ours = fmt(c.ours, {w, v});
            // printf puts a zero pad after the sign; the debugger keeps the
            // sign next to the digits. Compare both without the pad's place.
            if (std::strchr(c.ours, '0') != nullptr && v < 0 && !c.unsigned_value) {
                // For -42 in width 5 printf gives "-0042" and the debugger "00-42". The expected
                // text is rebuilt as zeros followed by the signed digits, and the length check
                // then ties the total width to printf's.
                std::string digits = std::to_string(static_cast<int64_t>(v));
                ASSERT_EQ(ours, std::string(ours.size() - digits.size(), '0') + digits);
                ASSERT_EQ(ours.size(), std::strlen(expected));
            } else {
                ASSERT_EQ(ours, expected) << c.ours << " " << v << " width " << w;
            }
        }
    }
}

// The sign of the base selects the reading of the value: a negative base writes it signed, a
// positive one unsigned, and 0 means signed decimal. So -255 in base -16 is "-ff", while -1 in
// base 16 is "ffffffff".
TEST(NumberTexts, IntegerToText)
{
    char out[80];
    // The routines return a character count, and the text is taken by that count, so no check
    // depends on a terminator.
    auto text = [&](size_t n) { return std::string(out, n); };
    EXPECT_EQ(text(LongToText(out, -255, -16)), "-ff");
    EXPECT_EQ(text(LongToText(out, 0, 0)), "0");
    EXPECT_EQ(text(ShortToText(out, 0x8000, 0)), "-32768");
    EXPECT_EQ(text(LongToText(out, -1, 16)), "ffffffff");
    // The smallest values have no positive counterpart in their own width, so a plain negation
    // before the digits are produced would overflow. The 64-bit case below checks the same limit.
    EXPECT_EQ(text(IntToText(out, -2147483647 - 1, 0)), "-2147483648");
    EXPECT_EQ(text(LongLongToText(out, INT64_MIN, -10)), "-9223372036854775808");
    EXPECT_EQ(text(LongLongToText(out, -1, 2)), std::string(64, '1'));
    EXPECT_EQ(text(LongToText(out, 35, 36)), "z");
}

TEST(NumberTexts, Parsing)
{
    struct Case {
        const char* text;
        size_t length;
        int radix;
        int32_t value;
        size_t consumed;
    };
    // Radix 1 picks the base from the prefix: "0x", "0b" or a leading 0 for octal, so "08" stops
    // after the 0. With a fixed radix a letter may be a digit: "0b1" in radix 16 is 0xB1. A
    // closing "l" is a suffix in radix 16, but in radix 22 it is the digit 21, and "1l" gives 22 +
    // 21 = 43.
    const Case cases[] = {
        {"  -0x1Fl", 8, 1, -31, 8}, {"08", 2, 1, 0, 1},       {"0x", 2, 1, 0, 2},      {"0b101", 5, 1, 5, 5},
        {"12", 1, 1, 1, 1},         {"0b1", 3, 16, 0xB1, 3},  {"0x1f", 4, 16, 0x1F, 4}, {"1l", 2, 16, 0x1, 2},
        {"ffL", 3, 16, 0xFF, 3},       {"1l", 2, 22, 43, 2},    {"", 0, 1, 0, 0},         {"  ", 5, 1, 0, 2},      {"-", 1, 10, 0, 1},
        {"+7", 2, 1, 7, 2},         {"4294967297", 10, 10, 1, 10}, {"zz", 2, 36, 35 * 36 + 35, 2},
        {"0777", 4, 1, 0777, 4},    {"9l", 2, 10, 9, 2},      {"0X1", 3, 1, 1, 3},
    };
    for (const Case& c : cases) {
        // The start value shows that the result is written even when there are no digits: "" and
        // "-" must leave 0 here. Values too large wrap modulo 2^32, so 4294967297 reads as 1.
        int32_t v = 12345;
        EXPECT_EQ(ParseLongNumber(c.text, c.length, v, c.radix), c.consumed) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
    int16_t s = 0;
    EXPECT_EQ(ParseShortNumber("70000", 5, s, 10), 5u);
    // 70000 - 65536 = 4464: the short result keeps the low 16 bits.
    EXPECT_EQ(s, 4464);
    uint32_t u = 0;
    ParseUnsignedNumber("0xffffffff", 10, u, 1);
    EXPECT_EQ(u, 0xFFFFFFFFu);
}

TEST(NumberTexts, ParseOfToTextRoundTrips)
{
    std::mt19937 rng(777);
    char out[80];
    for (int i = 0; i < 20000; ++i) {
        int32_t v = static_cast<int32_t>(rng());
        // Bases 2 to 36. The letter "l" occurs as a digit only from base 22 on, where the parser
        // no longer takes it for a suffix, so a number ending in it still reads back whole.
        int base = 2 + static_cast<int>(rng() % 35);
        size_t n = LongToText(out, v, -base);
        int32_t back = 0;
        ASSERT_EQ(ParseLongNumber(out, n, back, base), n) << std::string(out, n);
        ASSERT_EQ(back, v) << base;
        uint32_t ub = 0;
        n = LongToText(out, v, base);
        ASSERT_EQ(ParseUnsignedNumber(out, n, ub, base), n);
        ASSERT_EQ(ub, static_cast<uint32_t>(v));
        int16_t sb = 0;
        // ShortToText takes the full 32-bit value and writes its low 16 bits, hence the comparison
        // with the cast value.
        n = ShortToText(out, v, -10);
        ASSERT_EQ(ParseShortNumber(out, n, sb, 10), n);
        ASSERT_EQ(sb, static_cast<int16_t>(v));
        // Automatic radix from the texts the debugger writes.
        std::string hex = "0x" + std::string(out, LongToText(out, v, 16));
        ASSERT_EQ(ParseUnsignedNumber(hex.c_str(), hex.size(), ub, 1), hex.size());
        ASSERT_EQ(ub, static_cast<uint32_t>(v));
    }
}

TEST(NumberTexts, MessageTexts)
{
    EXPECT_STREQ(FormatDecimal(-1), "4294967295");
    EXPECT_STREQ(FormatSignedDecimal(-1), "-1");
    // Short texts are filled with blanks to nine characters, yet a longer one is not cut: the next
    // check has all ten.
    EXPECT_STREQ(FormatHexAlt(0x8000), "0x8000   ");
    EXPECT_STREQ(FormatHexAlt(0x12345678), "0x12345678");
    EXPECT_STREQ(FormatHexValue(0), "0x0");
    EXPECT_STREQ(FormatBitAddress(0x20, 3), "0x20.3      ");
    // This field, unlike the one above, is cut at twelve characters, so bit 15 loses its last
    // digit.
    EXPECT_STREQ(FormatBitAddress(0x12345678, 15), "0x12345678.1");
    // Each routine has its own buffer.
    std::string both = std::string(FormatDecimal(1)) + FormatDecimalAlt(2) + FormatHexAddress(3);
    // The calls may run before the texts are joined, and with a shared buffer a later call could
    // overwrite an earlier result.
    EXPECT_EQ(both, "120x3");
    const char text[] = "\t\n\xA0 \x7F" "x";
    // Besides blank, tab and newline, the bytes 0xA0 and 0x7F are skipped as well.
    EXPECT_EQ(*SkipWhiteSpace(text), 'x');
    EXPECT_EQ(*SkipWhiteSpace(" \t"), '\0');
    EXPECT_TRUE(IsIdentifierChar('$'));
    EXPECT_TRUE(IsIdentifierChar('_'));
    EXPECT_FALSE(IsIdentifierChar('.'));
}

TEST(FloatParsing, EdgeCases)
{
    struct Case {
        const char* text;
        double value;
        size_t consumed;
    };
    // An "e" without digits is still consumed and counts as exponent 0, blanks may stand between
    // "e" and its digits, and a closing "l" is taken as a suffix. "1e-600" underflows to 0 but is
    // read to its end; "x" consumes nothing and still stores 0 over the -99.
    const Case cases[] = {
        {"12.5e-1", 1.25, 7}, {"-.5", -0.5, 3},   {"1e", 1, 2},   {"1e 2", 100, 4}, {"3.0l", 3, 3},
        {"1e2l", 100, 4},     {"  +2", 2, 4},     {"x", 0, 0},    {"1e-600", 0, 6}, {"0.000", 0, 5},
    };
    for (const Case& c : cases) {
        double v = -99;
        EXPECT_EQ(ParseDouble(c.text, std::strlen(c.text), v), c.consumed) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
    double neg = 0;
    ParseDouble("-", 1, neg);
    // A lone minus gives negative zero, which compares equal to 0, so only the sign bit can show
    // it.
    EXPECT_TRUE(std::signbit(neg));
    EXPECT_EQ(ScaleByPowerOfTen(1, 3), 1000);
    EXPECT_EQ(ScaleByPowerOfTen(1, -600), 0);
    EXPECT_TRUE(std::isinf(ScaleByPowerOfTen(1, 700)));
    struct Split {
        double in, out;
        int exponent;
    };
    // The value is replaced by a fraction from 0.5 up to but not including 1, and the exponent is
    // returned: 3 = 0.75 * 2^2 and 0.1 = 0.8 * 2^-3. Scaling by a power of two loses no bits here,
    // so the way back is compared exactly.
    for (const Split& s : {Split{3, 0.75, 2}, Split{0.1, 0.8, -3}, Split{0.5, 0.5, 0}}) {
        double v = s.in;
        EXPECT_EQ(SplitBinaryExponent(v), s.exponent);
        EXPECT_DOUBLE_EQ(v, s.out);
        EXPECT_EQ(ScaleByPowerOfTwo(v, s.exponent), s.in);
    }
    double zero = 0;
    // Zero has no such fraction and reports exponent 0.
    EXPECT_EQ(SplitBinaryExponent(zero), 0);
}

// Random decimal texts of at most 15 significant digits read as strtod
// reads them, to 15 digits.
TEST(FloatParsing, MatchesStrtodTo15Digits)
{
    std::mt19937_64 rng(99);
    for (int i = 0; i < 20000; ++i) {
        int digits = 1 + static_cast<int>(rng() % 15);
        std::string mantissa;
        for (int k = 0; k < digits; ++k)
            mantissa += static_cast<char>('0' + rng() % 10);
        // The point may fall before the first digit or after the last, so texts such as ".12" and
        // "12." occur too.
        int point = static_cast<int>(rng() % (digits + 1));
        std::string text = (rng() % 2 ? "-" : "") + mantissa.substr(0, point) + "." + mantissa.substr(point);
        // Exponents run from -280 to 279. With at most 15 digits, nonzero values stay between
        // about 1e-295 and 1e294, inside the normal range of a double, where a relative error
        // bound makes sense.
        if (rng() % 2)
            text += "e" + std::to_string(static_cast<int>(rng() % 560) - 280);
        double ours = 0;
        ASSERT_EQ(ParseDouble(text.c_str(), text.size(), ours), text.size()) << text;
        double theirs = std::strtod(text.c_str(), nullptr);
        if (theirs == 0) {
            ASSERT_EQ(ours, 0) << text;
            continue;
        }
        ASSERT_LE(std::fabs(ours - theirs), 5e-15 * std::fabs(theirs)) << text;
    }
}

// The "f" and "d" texts against printf's, on values whose digits do not
// lie at a rounding tie.
TEST(FloatTexts, MatchPrintfAwayFromTies)
{
    std::mt19937_64 rng(4242);
    char expected[200];
    for (int i = 0; i < 5000; ++i) {
        // An integer of up to about 1e9 times 2^-40 to 2^39 gives both fractions and large values,
        // each exactly representable.
        double v = std::ldexp(static_cast<double>(rng() % 1000000007), static_cast<int>(rng() % 80) - 40);
        if (rng() % 2)
            v = -v;
        int p = static_cast<int>(rng() % 8);
        std::snprintf(expected, sizeof expected, "%.*e", p, v);
        // After the point, too, "n" takes its number from the arguments, so the precision comes
        // before the value.
        std::string ours = fmt("%.nd", {p, v});
        char longer[200];
        std::snprintf(longer, sizeof longer, "%.*e", p + 3, v);
        // Skip values whose next digits make the rounding a near tie.
        std::string tail = std::string(longer).substr(std::string(longer).find('e') - 3, 3);
        if (tail == "500" || tail == "499")
            continue;
        ASSERT_EQ(ours, expected) << v << " p " << p;
        std::snprintf(expected, sizeof expected, "%.*f", p, v);
        std::snprintf(longer, sizeof longer, "%.*f", p + 3, v);
        // The fixed form rounds at another digit than the exponent form, so it needs its own tie
        // check: with p = 2, 1234.5678 is cut after 1.23 in one and after 1234.56 in the other.
        tail = std::string(longer).substr(std::strlen(longer) - 3);
        // The texts keep 17 significant digits.
        if (std::fabs(v) * std::pow(10.0, p) >= 1e15 || tail == "500" || tail == "499")
            continue;
        ASSERT_EQ(fmt("%.nf", {p, v}), expected) << v << " p " << p;
    }
}

// The digits stand for a fraction 0.ddd and the result is its power of ten: 1234.5 is 0.12345 *
// 10^4, and -0.05 is 0.500 * 10^-1 with the sign dropped. Zero gives zeros and exponent 0, and
// 2e-310 covers a subnormal value.
TEST(GenerateDigits, ScalesIntoTheUnitRange)
{
    char d[8];
    EXPECT_EQ(GenerateDigits(d, 1234.5, 5), 4);
    EXPECT_EQ(std::string(d, 5), "12345");
    EXPECT_EQ(GenerateDigits(d, -0.05, 3), -1);
    EXPECT_EQ(std::string(d, 3), "500");
    EXPECT_EQ(GenerateDigits(d, 0, 3), 0);
    EXPECT_EQ(std::string(d, 3), "000");
    EXPECT_EQ(GenerateDigits(d, 1e300, 2), 301);
    EXPECT_EQ(GenerateDigits(d, 2e-310, 1), -309);
}

TEST(StringRoutines, EdgeCases)
{
    char buffer[16];
    char* end = ConcatStrings(buffer, sizeof buffer, {"e", " ", "12"});
    // The returned end points at the terminator, so a further call can append there; the capacity
    // passed must shrink by what is already used, here to 16 - 4 = 12.
    end = ConcatStrings(end, sizeof buffer - static_cast<size_t>(end - buffer), {"34"});
    EXPECT_STREQ(buffer, "e 1234");
    EXPECT_EQ(end, buffer + 6);
    // The capacity counts the terminator: 5 leaves room for four characters.
    ConcatStrings(buffer, 5, {"abcdefgh"});
    EXPECT_STREQ(buffer, "abcd");  // bounded

    // A search that finds nothing returns the length of the text, the same offset as a search for
    // the terminator.
    EXPECT_EQ(FindCharOffset("abc", '\0'), 3u);
    EXPECT_EQ(FindCharOffset("abc", 'c'), 2u);
    EXPECT_EQ(FindAnyCharOffset("abc", ""), 3u);
    EXPECT_EQ(FindAnyCharOffset("abc", "xb"), 1u);
    // These comparisons return 1 for equal and 0 for different, the reverse of strcmp's zero. A
    // length of 0 counts as equal.
    EXPECT_EQ(StringsEqual("ab", "abc"), 0);
    EXPECT_EQ(StringsEqual("", ""), 1);
    EXPECT_EQ(BytesEqual("ab", "ax", 0), 1);
    EXPECT_EQ(BytesEqual("ab", "ax", 2), 0);
    EXPECT_STREQ(SkipBlanks(" \t x"), "x");

    struct Escape {
        const char* text;
        uint16_t value;
        size_t cursor;  // where the cursor is left
    };
    // The cursor is left on the last character of the escape, not behind it, so the caller still
    // has to step on. At most three octal digits are taken: "\1234" is 64 + 16 + 3 = 83 and stops
    // at the 3. There are no hexadecimal escapes, so "\x41" yields just the x.
    const Escape escapes[] = {
        {"\\N", 10, 1}, {"\\q", 'q', 1}, {"\\x41", 'x', 1}, {"\\1234", 83, 3}, {"\\9", 9, 1}, {"\\0", 0, 1},
        {"\\101", 65, 3}, {"\\", '\\', 0}, {"\\\\", '\\', 1}, {"\\\"", '"', 1}, {"\\t", 9, 1}, {"\\V", 11, 1},
    };
    for (const Escape& e : escapes) {
        const char* cursor = e.text;
        EXPECT_EQ(ParseEscape(cursor), e.value) << e.text;
        EXPECT_EQ(static_cast<size_t>(cursor - e.text), e.cursor) << e.text;
    }
}

TEST(StringRoutines, ReadLineAndChains)
{
    std::FILE* f = std::tmpfile();
    std::fputs("abcdef\nab\n", f);
    std::rewind(f);
    char buffer[16];
    // A line longer than the limit is delivered in pieces, the next call going on where this one
    // stopped. The count includes the newline, and 0 means the end of the stream.
    EXPECT_EQ(ReadLine(f, buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "abcd");
    EXPECT_EQ(ReadLine(f, buffer, 8), 3u);  // "ef\n"
    EXPECT_EQ(ReadLine(f, buffer, 8), 3u);
    EXPECT_EQ(std::string(buffer, 3), "ab\n");
    EXPECT_EQ(ReadLine(f, buffer, 8), 0u);
    std::fclose(f);

    // The second argument is the block that follows, so the chain is built from its tail: a, then
    // b, then c.
    ChainedBlock* c = AllocNode(32, nullptr);
    ChainedBlock* b = AllocNode(32, c);
    ChainedBlock* a = AllocNode(32, b);
    EXPECT_EQ(FreeList(a, a), a);  // stop at the first: nothing released
    // FreeList releases blocks up to, but not including, the stop block and returns that one.
    // After this call a and b are gone and only c may be used; the last call releases it.
    EXPECT_EQ(FreeList(a, c), c);
    EXPECT_EQ(FreeList(c, nullptr), nullptr);
}

TEST(StringRoutinesDeathTest, ReadLineWithoutAStreamEndsTheProgram)
{
    char buffer[4];
    // EXPECT_EXIT runs the call in a child process, so the exit does not end the test run; the
    // message is matched against the child's stderr.
    EXPECT_EXIT(ReadLine(nullptr, buffer, 4), ::testing::ExitedWithCode(1), "Kiv: Kivgetl error");
}

}  // namespace
