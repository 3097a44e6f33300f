// The formatted-output engine, the integer <-> text conversions and the
// decimal texts of doubles.
#include "debugger/kernel/format.h"

#include <cmath>
#include <cstring>

// From entry 1 on, entry i is 10^(2^(i-1)), so bit i-1 of a decimal exponent selects entry i.
// ScaleByPowerOfTen and GenerateDigits both depend on this layout.
const double PowersOfTen[POWERS_OF_TEN_COUNT] = {1, 10, 100, 1e4, 1e8, 1e16, 1e32, 1e64, 1e128, 1e256};

namespace {

// Must hold the longest number FormatOutput builds: "%f" needs up to 128 characters (sign, 126
// digits, point) and "%d" up to 129 at MAX_PRECISION.
constexpr size_t CONVERSION_BUFFER = 132;
constexpr int MAX_PRECISION = 121;

// Drops the sign that only selects signed output; 0 and bases outside 2 to 36 become 10, so the
// division in unsigned_to_text never sees a base below 2.
int usable_base(int base)
{
    if (base == 0)
        return 10;
    if (base < 0)
        base = -base;
    return base >= 2 && base <= 36 ? base : 10;
}

size_t unsigned_to_text(char* out, uint64_t value, int base)
{
    // Base 2 needs up to 64 digits for a 64-bit value.
    char digits[66];
    size_t n = 0;
    // Digits come out lowest first and are reversed below; testing at the end lets 0 still give
    // one digit. No terminator is written.
    do {
        int d = static_cast<int>(value % static_cast<unsigned>(base));
        digits[n++] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
        value /= static_cast<unsigned>(base);
    } while (value != 0);
    for (size_t i = 0; i < n; ++i)
        out[i] = digits[n - 1 - i];
    return n;
}

// The shared steps of the family: `magnitude` is the value's unsigned
// pattern in the member's width, `negative` its sign when read as signed.
size_t integer_to_text(char* out, uint64_t pattern, bool negative, uint64_t magnitude, int base)
{
    // A base of 0 or below asks for signed text, a positive one for the raw pattern: the short -1
    // gives "-1" in base -10 but "ffff" in base 16.
    if (base <= 0 && negative) {
        out[0] = '-';
        return 1 + unsigned_to_text(out + 1, magnitude, usable_base(base));
    }
    return unsigned_to_text(out, pattern, usable_base(base));
}

// The argument cursor.
struct Cursor {
    FormatArgs args;
    size_t next = 0;
    // Running out of arguments gives null, which the readers below turn into 0 or a null pointer,
    // so a format with too few arguments still completes.
    const FormatArg* take() { return next < args.size() ? &args[next++] : nullptr; }
    int64_t integer()
    {
        const FormatArg* a = take();
        if (a == nullptr)
            return 0;
        if (a->kind == FormatArg::Real) {
            // Truncated, held at the ends of the 32-bit range (0 for NaN).
            double d = a->real;
            return d != d ? 0 : d <= -2147483648.0 ? INT32_MIN : d >= 2147483647.0 ? INT32_MAX : static_cast<int32_t>(d);
        }
        return a->kind == FormatArg::Pointer ? 0 : a->integer;
    }
    double real()
    {
        const FormatArg* a = take();
        if (a == nullptr)
            return 0;
        return a->kind == FormatArg::Real ? a->real : static_cast<double>(a->integer);
    }
    // An argument of another kind is consumed all the same and read as null, so the following
    // conversions keep their places.
    const void* pointer()
    {
        const FormatArg* a = take();
        return a != nullptr && a->kind == FormatArg::Pointer ? a->pointer : nullptr;
    }
};

bool is_conversion_letter(char c)
{
    // strchr also finds the terminator, so a NUL has to be excluded separately.
    return std::strchr("lisLcxbpfd", c) != nullptr && c != '\0';
}

// The result is 0 for no mode and for 'a' alike. FormatOutput replaces 0 by base -10, which is
// what allows a minus sign.
int mode_radix(char mode)
{
    switch (mode) {
    case 'h': return 16;
    case 'o': return 8;
    case 'u': return 10;
    case 'z': return 2;
    default: return 0;  // signed decimal
    }
}

// Reads "digits", or "n"/"N" for the next argument (low 16 bits, signed).
int read_count(const char*& f, Cursor& cursor)
{
    if (*f == 'n' || *f == 'N') {
        ++f;
        // The count can be negative here: such a width pads nothing, and such a precision counts
        // as 0 or as no limit, depending on the conversion.
        return static_cast<int16_t>(cursor.integer());
    }
    int value = 0;
    while (*f >= '0' && *f <= '9') {
        // Growth stops at six digits, so a long run cannot overflow the int; the remaining digits
        // are still skipped.
        if (value < 100000)
            value = value * 10 + (*f - '0');
        ++f;
    }
    return value;
}

}  // namespace

size_t IntToText(char* out, int32_t value, int base) { return LongToText(out, value, base); }

size_t LongToText(char* out, int32_t value, int base)
{
    uint32_t pattern = static_cast<uint32_t>(value);
    // Negating the unsigned pattern also works for INT32_MIN, whose magnitude 2147483648 does not
    // fit an int32_t.
    return integer_to_text(out, pattern, value < 0, value < 0 ? 0u - pattern : pattern, base);
}

size_t ShortToText(char* out, int32_t value, int base)
{
    // Only the low 16 bits count, and their top bit is the sign: 65535 in base -10 gives "-1".
    uint16_t pattern = static_cast<uint16_t>(value);
    bool negative = (pattern & 0x8000) != 0;
    return integer_to_text(out, pattern, negative, negative ? static_cast<uint16_t>(0u - pattern) : pattern, base);
}

size_t LongLongToText(char* out, int64_t value, int base)
{
    uint64_t pattern = static_cast<uint64_t>(value);
    return integer_to_text(out, pattern, value < 0, value < 0 ? 0ull - pattern : pattern, base);
}

size_t ReadNumberSign(const char* text, size_t length, bool& negative)
{
    size_t i = 0;
    auto at = [&](size_t k) -> unsigned char { return k < length ? static_cast<unsigned char>(text[k]) : 0; };
    // Control characters, blanks and codes from 127 up are skipped, but a NUL stops the scan even
    // before `length`.
    while (i < length && at(i) != 0 && (at(i) <= 32 || at(i) >= 127))
        ++i;
    negative = at(i) == '-';
    // At most one sign is taken; in "--5" the second one stays at the returned index.
    if (at(i) == '-' || at(i) == '+')
        ++i;
    return i;
}

namespace {

// The number-parsing steps over an accumulator of `bits` bits.
size_t parse_number(const char* text, size_t length, uint64_t& result, int radix, int bits)
{
    // Reads past `length` give 0, so the look-ahead for a prefix or suffix never touches
    // characters outside the text.
    auto at = [&](size_t k) -> unsigned char { return k < length ? static_cast<unsigned char>(text[k]) : 0; };
    bool negative = false;
    size_t i = ReadNumberSign(text, length, negative);
    auto remain = [&](size_t k) { return k < length && text[k] != '\0' ? length - k : 0; };
    auto has_two = [&] { return remain(i) >= 2 && at(i + 1) != 0; };
    // Radix 1 means that the text chooses: "0x" is 16, "0b" is 2, another leading 0 is 8, the rest
    // 10. The octal 0 is not skipped but read as a digit, so a lone "0" is still consumed.
    if (radix == 1) {
        if (has_two() && at(i) == '0' && (at(i + 1) == 'x' || at(i + 1) == 'X')) {
            radix = 16;
            i += 2;
        } else if (has_two() && at(i) == '0' && (at(i + 1) == 'b' || at(i + 1) == 'B')) {
            radix = 2;
            i += 2;
        } else if (at(i) == '0') {
            radix = 8;
        } else {
            radix = 10;
        }
    } else if (radix == 16 && has_two() && at(i) == '0' && (at(i + 1) == 'x' || at(i + 1) == 'X')) {
        i += 2;
    }
    if (radix < 2 || radix > 36)
        radix = 10;
    // Shifting a 64-bit value by 64 is undefined, so the full width gets its own mask.
    const uint64_t mask = bits == 64 ? ~0ull : (1ull << bits) - 1;
    uint64_t value = 0;
    while (i < length) {
        unsigned char c = at(i);
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'z')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'Z')
            digit = c - 'A' + 10;
        else
            break;
        // A digit too large for the radix ends the number without an error: "129" in radix 8 stops
        // before the 9 with the value 10 and two characters consumed.
        if (digit >= radix)
            break;
        // Overflow wraps to the accumulator's width: "65537" read into 16 bits gives 1.
        value = (value * static_cast<unsigned>(radix) + static_cast<unsigned>(digit)) & mask;
        ++i;
    }
    // The sign is applied as two's complement within the width, so "-1" in 16 bits becomes 0xFFFF,
    // which ParseShortNumber's cast turns back into -1.
    result = (negative ? 0 - value : value) & mask;
    // One long suffix is consumed but changes nothing in the value.
    if (i < length && (at(i) == 'l' || at(i) == 'L'))
        ++i;
    return i;
}

}  // namespace

size_t ParseShortNumber(const char* text, size_t length, int16_t& result, int radix)
{
    uint64_t v = 0;
    size_t n = parse_number(text, length, v, radix, 16);
    result = static_cast<int16_t>(static_cast<uint16_t>(v));
    return n;
}

size_t ParseLongNumber(const char* text, size_t length, int32_t& result, int radix)
{
    uint64_t v = 0;
    size_t n = parse_number(text, length, v, radix, 32);
    result = static_cast<int32_t>(static_cast<uint32_t>(v));
    return n;
}

size_t ParseUnsignedNumber(const char* text, size_t length, uint32_t& result, int radix)
{
    uint64_t v = 0;
    size_t n = parse_number(text, length, v, radix, 32);
    result = static_cast<uint32_t>(v);
    return n;
}

// Writes `count` digits, cut rather than rounded and without a terminator, and returns e such that
// the absolute value is about 0.DIGITS times 10^e. The sign is left to the caller; zero,
// infinities and NaN give all '0' and 0.
int16_t GenerateDigits(char* out, double value, int count)
{
    value = std::fabs(value);
    int exponent = 0;
    if (value == 0 || !std::isfinite(value)) {
        for (int i = 0; i < count; ++i)
            out[i] = '0';
        return 0;
    }
    if (value >= 1) {
        // One pass from the largest power down brings the value below 10, and the step after it
        // below 1. For 123.45 entry 2 divides by 100 and adds 2, then the last step adds 1:
        // 0.12345 with exponent 3.
        for (int i = POWERS_OF_TEN_COUNT - 1; i >= 1; --i)
            if (PowersOfTen[i] <= value) {
                value /= PowersOfTen[i];
                exponent += 1 << (i - 1);
            }
        if (value >= 1) {
            value /= 10;
            exponent += 1;
        }
    } else if (value < 0.1) {
        // The mirror case multiplies while the product stays below 1: 0.00123 takes only entry 2
        // and becomes 0.123 with exponent -2.
        for (int i = POWERS_OF_TEN_COUNT - 1; i >= 1; --i)
            if (value * PowersOfTen[i] < 1) {
                value *= PowersOfTen[i];
                exponent -= 1 << (i - 1);
            }
    }
    int n = 0;
    while (n < count && value != 0) {
        value *= 10;
        int digit = static_cast<int>(value);
        value -= digit;
        // Rounding in the arithmetic can yield a digit of 10, which is stored as 0 with a carry:
        // after "12" it makes "130".
        if (digit >= 10) {
            digit -= 10;
            // Carry into what is written already.
            for (int k = n - 1; k >= 0; --k) {
                if (out[k] < '9') {
                    ++out[k];
                    break;
                }
                out[k] = k == 0 ? '9' : '0';
                if (k == 0)
                    break;
            }
        }
        out[n++] = static_cast<char>('0' + (digit > 9 ? 9 : digit));
    }
    while (n < count)
        out[n++] = '0';
    return static_cast<int16_t>(exponent);
}

namespace {

// Rounds the digit string to `keep` digits, half up; returns 1 when the
// carry ran out of the first digit (the string then reads 1000...).
int round_digits(char* digits, int length, int keep)
{
    // With `keep` outside the string nothing is rounded. A `keep` of 0 is valid: the first digit
    // alone decides between all zeros and a carry.
    if (keep < 0 || keep >= length)
        return 0;
    bool up = digits[keep] >= '5';
    for (int i = keep; i < length; ++i)
        digits[i] = '0';
    if (!up)
        return 0;
    // Keeping 3 digits turns "1996" into "2000" and returns 0, while "9996" becomes "1000" and
    // returns 1, upon which the caller raises its exponent.
    for (int i = keep - 1; i >= 0; --i) {
        if (digits[i] < '9') {
            ++digits[i];
            return 0;
        }
        digits[i] = '0';
    }
    digits[0] = '1';
    return 1;
}

// Writes "nan", "inf" or "-inf" without a terminator; a NaN never shows its sign.
size_t special_text(char* out, double value)
{
    size_t n = 0;
    if (std::signbit(value) && !std::isnan(value))
        out[n++] = '-';
    const char* word = std::isnan(value) ? "nan" : "inf";
    std::memcpy(out + n, word, 3);
    return n + 3;
}

}  // namespace

size_t FixedToText(char* out, double value, int integerLimit, int precision)
{
    if (!std::isfinite(value))
        return special_text(out, value);
    if (precision < 0)
        precision = 0;
    if (integerLimit < 1)
        integerLimit = 1;
    size_t n = 0;
    if (value < 0) {
        out[n++] = '-';
        value = -value;
    }
    char digits[18];
    int e = GenerateDigits(digits, value, 18);
    // Digits wanted before and after the point together. The cap at 17 leaves the 18th digit for
    // rounding only.
    int keep = e + precision;
    if (keep > 17)
        keep = 17;
    // 9.996 with precision 2 keeps three digits of "9996"; the carry gives "1000" and e goes from
    // 1 to 2, so the text is "10.00".
    if (round_digits(digits, 18, keep))
        ++e;
    int used = 0;
    // Surplus leading digits are dropped to bound the text length: 12345 with a limit of 3 prints
    // as "345".
    if (e > integerLimit) {
        used = e - integerLimit;
        e = integerLimit;
    }
    auto next_digit = [&]() -> char { return used < 17 ? digits[used++] : '0'; };
    if (e > 0) {
        for (int i = 0; i < e; ++i)
            out[n++] = next_digit();
    } else {
        out[n++] = '0';
    }
    if (precision > 0) {
        out[n++] = '.';
        int place = 0;
        // A negative e stands for zeros right after the point: 0.05 has e = -1, so one zero comes
        // before the 5. They count towards the precision.
        for (int z = e; z < 0 && place < precision; ++z, ++place)
            out[n++] = '0';
        for (; place < precision; ++place)
            out[n++] = next_digit();
    }
    return n;
}

size_t ExpToText(char* out, double value, int integerDigits, int fractionDigits)
{
    if (!std::isfinite(value))
        return special_text(out, value);
    if (integerDigits < 1)
        integerDigits = 1;
    if (fractionDigits < 0)
        fractionDigits = 0;
    if (fractionDigits > MAX_PRECISION)
        fractionDigits = MAX_PRECISION;
    size_t n = 0;
    if (value < 0) {
        out[n++] = '-';
        value = -value;
    }
    int size = integerDigits + fractionDigits;
    // One digit more than `size` is generated for rounding, and the array holds 18; places beyond
    // the 17 digits are filled with '0'.
    if (size > 17)
        size = 17;
    char digits[18];
    int e = GenerateDigits(digits, value, size + 1);
    if (round_digits(digits, size + 1, size))
        ++e;
    int used = 0;
    auto next_digit = [&]() -> char { return used < size ? digits[used++] : '0'; };
    for (int i = 0; i < integerDigits; ++i) {
        out[n++] = next_digit();
        // The digits stand for 0.ddd times 10^e, so each one moved before the point lowers the
        // exponent: 1234.5 starts with e = 4 and prints as "1.23e+03" with two fraction digits.
        --e;
    }
    if (fractionDigits > 0) {
        out[n++] = '.';
        for (int i = 0; i < fractionDigits; ++i)
            out[n++] = next_digit();
    }
    out[n++] = 'e';
    // Zero would otherwise show the -1 left by the loop above.
    int exponent = value == 0 ? 0 : e;
    if (exponent < 0) {
        out[n++] = '-';
        exponent = -exponent;
    } else {
        out[n++] = '+';
    }
    if (exponent >= 100) {
        out[n++] = static_cast<char>('0' + exponent / 100 % 10);
        exponent %= 100;
    }
    out[n++] = static_cast<char>('0' + exponent / 10);
    out[n++] = static_cast<char>('0' + exponent % 10);
    return n;
}

// A conversion is "%", an optional '-' or '+' with its pad character, width, ".precision", mode
// letter and conversion letter. Literal runs and converted pieces go to the sink in text order,
// and the cursor hands out arguments from left to right, counts given as "n" included.
void FormatOutput(FormatSink sink, void* context, const char* format, FormatArgs args)
{
    if (format == nullptr)
        return;
    Cursor cursor{args};
    const char* f = format;
    char buffer[CONVERSION_BUFFER];
    for (;;) {
        const char* percent = std::strchr(f, '%');
        size_t run = percent != nullptr ? static_cast<size_t>(percent - f) : std::strlen(f);
        if (run > 0)
            sink(context, f, run);
        if (percent == nullptr)
            return;
        f = percent + 1;

        bool left = false;
        char pad = ' ';
        if (*f == '-' || *f == '+') {
            left = *f == '-';
            if (f[1] == '\0')
                return;
            // The character after the sign is always the pad: 42 gives "00042" with "%+05l" and
            // "42000" with "%-05l". Without a sign the pad is a blank, and a leading 0 is just
            // part of the width.
            pad = f[1];
            f += 2;
        }
        int width = read_count(f, cursor);
        int precision = 0;
        if (*f == '.') {
            ++f;
            precision = read_count(f, cursor);
        }
        char mode = 0;
        if (*f != '\0' && std::strchr("houza", *f) != nullptr)
            mode = *f++;
        if (*f == '\0' && mode == 0)
            return;

        const char* text = buffer;
        size_t length = 0;
        // A mode letter without a conversion letter behind it acts as a whole conversion of a
        // 32-bit value; in "%h," the comma remains ordinary text.
        char conversion = mode != 0 && !is_conversion_letter(*f) ? 'l' : *f;
        bool mode_as_conversion = mode != 0 && !is_conversion_letter(*f);
        const int radix = mode_radix(mode);
        switch (conversion) {
        case 'l':
        case 'i': {
            int32_t v = static_cast<int32_t>(cursor.integer());
            if (mode == 'a') {
                // The bytes go out highest first whatever the host's byte order: 0x41424344 prints
                // as "ABCD".
                for (int k = 0; k < 4; ++k)
                    buffer[k] = static_cast<char>(static_cast<uint32_t>(v) >> (24 - 8 * k));
                length = 4;
            } else {
                length = LongToText(buffer, v, radix == 0 ? -10 : radix);
            }
            break;
        }
        case 's': {
            int32_t v = static_cast<int32_t>(cursor.integer());
            if (mode == 'a') {
                buffer[0] = static_cast<char>(v >> 8);
                buffer[1] = static_cast<char>(v);
                length = 2;
            } else {
                length = ShortToText(buffer, v, radix == 0 ? -10 : radix);
            }
            break;
        }
        case 'c': {
            int32_t v = static_cast<int32_t>(cursor.integer());
            if (mode == 'a') {
                buffer[0] = static_cast<char>(v);
                length = 1;
            } else if (radix != 0) {
                // With a radix only the low byte is shown, so -1 gives "ff" in hex; without one it
                // prints as a signed short, "-1".
                length = LongToText(buffer, v & 0xFF, radix);
            } else {
                length = ShortToText(buffer, v, -10);
            }
            break;
        }
        case 'L':
            length = LongLongToText(buffer, cursor.integer(), radix == 0 ? -10 : radix);
            break;
        // Takes no argument and has no text of its own, so only the padding appears: "%+*10x"
        // writes ten asterisks.
        case 'x':
            break;
        case 'b': {
            const char* bytes = static_cast<const char*>(cursor.pointer());
            // The length is a second argument, cut to 16 bits. It is taken even when the pointer
            // is null, so that later conversions stay aligned.
            int count = static_cast<uint16_t>(cursor.integer());
            if (precision > 0 && precision < count)
                count = precision;
            text = bytes;
            length = bytes != nullptr ? static_cast<size_t>(count) : 0;
            break;
        }
        case 'p': {
            const char* p = static_cast<const char*>(cursor.pointer());
            text = p != nullptr ? p : "";
            // The whole string is measured before the precision shortens it, so it must be
            // terminated even when a precision is given. A precision of 0 means no limit.
            length = std::strlen(text);
            if (precision > 0 && static_cast<size_t>(precision) < length)
                length = static_cast<size_t>(precision);
            break;
        }
        case 'f': {
            double v = cursor.real();
            int p = precision < 0 ? 0 : precision > MAX_PRECISION ? MAX_PRECISION : precision;
            // Integer and fraction digits share 126 places, which keeps the text inside the
            // buffer; at the highest precision 5 integer digits remain.
            length = FixedToText(buffer, v, 126 - p, p);
            break;
        }
        case 'd': {
            double v = cursor.real();
            int p = precision < 0 ? 0 : precision > MAX_PRECISION ? MAX_PRECISION : precision;
            length = ExpToText(buffer, v, 1, p);
            break;
        }
        default:
            // An unknown letter prints itself and takes no argument, which is how "%%" yields a
            // percent sign.
            text = f;
            length = 1;
            break;
        }
        // The signed comparison makes a negative width pad nothing; text longer than the width is
        // never cut.
        if (!left)
            for (; static_cast<int>(length) < width; --width)
                sink(context, &pad, 1);
        if (length > 0)
            sink(context, text, length);
        if (left)
            for (; static_cast<int>(length) < width; --width)
                sink(context, &pad, 1);
        // A mode letter that served as the conversion is already behind f; stepping on would
        // swallow a literal character or run past the terminator.
        f = mode_as_conversion ? f : f + 1;
    }
}

namespace {
struct BufferSink {
    char* at;
    size_t capacity;
    size_t count;
};
void buffer_sink(void* context, const char* text, size_t count)
{
    BufferSink* s = static_cast<BufferSink*>(context);
    // Text beyond the capacity is dropped while formatting carries on, so the arguments are still
    // consumed as usual.
    for (size_t i = 0; i < count && s->count < s->capacity; ++i)
        s->at[s->count++] = text[i];
}
void string_sink(void* context, const char* text, size_t count) { static_cast<std::string*>(context)->append(text, count); }
}  // namespace

size_t FormatIntoBuffer(char* buffer, size_t capacity, const char* format, FormatArgs args)
{
    BufferSink sink{buffer, capacity, 0};
    FormatOutput(buffer_sink, &sink, format, args);
    // The count never exceeds the capacity, and no terminator is added; a caller that needs one
    // has to leave room and write it.
    return sink.count;
}

std::string FormatToString(const char* format, FormatArgs args)
{
    std::string out;
    FormatOutput(string_sink, &out, format, args);
    return out;
}
