/*
 * Moves values between the debugger and an open stdio stream under printf-like and scanf-like
 * formats. PrintFormattedToFile evaluates an expression from the argument text for a conversion
 * that needs one, lays out its sign, prefix, zeros and digits, and writes them.
 * ScanFormattedFromFile works the other way: it matches characters from the stream and turns what
 * it reads into `updat` commands run through docmd. Both take the format and argument texts by
 * reference and move them on as they are used up, so after a scan that stops early the format
 * points to the part that did not match.
 */
#include "debugger/kernel/channel_formats.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "debugger/kernel/dispatch.h"
#include "debugger/kernel/expression.h"
#include "debugger/kernel/format.h"
#include "debugger/kernel/number_text.h"
#include "debugger/kernel/string_routines.h"

namespace {

// The text of one argument of `fread` (an assignment target) is at most
// this long; the format and the update command are not bounded here.
constexpr size_t ARGUMENT_TEXT = 511;
// Widths and precisions of `fwrite` are held to this.
constexpr int MAX_FIELD = 1024;

// One evaluated argument in both forms, so a conversion takes the member it needs whatever type
// the expression has: the integer 3 prints as 3.000000 under `%f`. Both stay 0 when the evaluation
// fails.
struct Argument {
    int32_t integer = 0;
    double real = 0;
};

// The next argument expression, evaluated reading the target (0 on an
// error); a "," after it is stepped over.
Argument next_argument(const char*& arguments)
{
    Argument a;
    int error = 0;
    const char* at = SkipWhiteSpace(arguments);
    ValueBlock* v = xexpr(&at, &error, 1);
    if (error == 0) {
        if (v->floating()) {
            a.real = v->value.real;
            a.integer = TruncatedInteger(v->value.real);
        } else {
            a.integer = v->value.integer;
            a.real = static_cast<double>(v->value.integer);
        }
    }
    // The block is released on the error path too, where its value is not looked at.
    xfree(v);
    at = SkipWhiteSpace(at);
    if (*at == ',')
        ++at;
    arguments = at;
    return a;
}

// Digits of an unsigned 32-bit value in a base.
std::string digits(uint32_t value, int base, bool upper)
{
    char buffer[66];
    size_t n = LongToText(buffer, static_cast<int32_t>(value), base);
    std::string text(buffer, n);
    if (upper)
        for (char& c : text)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

// Reads a width or a precision, either digits or `*` for the next argument. The result is a
// magnitude from 0 to MAX_FIELD, and the return value tells whether it was negative, which the
// caller turns into left alignment or a zero precision. With a null `pad` a leading 0 is just a
// digit.
bool ReadFieldNumber(const char*& format, int& result, const char*& arguments, char* pad)
{
    bool negative = false;
    if (*format == '-') {
        negative = true;
        ++format;
    }
    if (*format == '0' && pad != nullptr) {
        *pad = '0';
        ++format;
    }
    result = 0;
    if (*format == '*') {
        ++format;
        result = next_argument(arguments).integer;
        if (result < 0) {
            negative = true;
            // INT32_MIN has no positive counterpart in an int, so negating it would overflow;
            // INT32_MAX is then held to MAX_FIELD like any large value.
            result = result == INT32_MIN ? INT32_MAX : -result;
        }
    } else {
        while (*format >= '0' && *format <= '9') {
            // Further digits are stepped over but no longer added once the number reaches
            // MAX_FIELD, which keeps the int from overflowing: 99999 stops growing at 9999 and
            // ends as 1024.
            if (result < MAX_FIELD)
                result = result * 10 + (*format - '0');
            ++format;
        }
    }
    if (result > MAX_FIELD)
        result = MAX_FIELD;
    return negative;
}

// Takes the text up to the next "," or ";" without evaluating it, since it names a place to assign
// to. The comma is stepped over but a semicolon stays, so argument_left sees there that the
// targets have run out. A text cut to ARGUMENT_TEXT still moves `arguments` past its full length.
std::string NextArgumentText(const char*& arguments)
{
    const char* at = arguments;
    const char* end = at;
    while (*end != '\0' && *end != ',' && *end != ';')
        ++end;
    std::string text(at, std::min(static_cast<size_t>(end - at), ARGUMENT_TEXT));
    arguments = *end == ',' ? end + 1 : end;
    return SkipWhiteSpace(text.c_str());
}

// Arguments are used up in the order C uses: a `*` width first, then a `*` precision, then the
// value. The format is walked to its end, and the result is the number of characters handed to the
// stream, held to INT32_MAX.
int PrintFormattedToFile(std::FILE* stream, const char*& format, const char*& arguments)
{
    long written = 0;
    auto put = [&](const std::string& s) {
        std::fwrite(s.data(), 1, s.size(), stream);
        written += static_cast<long>(s.size());
    };
    const char* f = format;
    while (*f != '\0') {
        if (*f == '\\') {
            put(std::string(1, static_cast<char>(ParseEscape(f))));
            ++f;
            continue;
        }
        if (*f != '%') {
            put(std::string(1, *f++));
            continue;
        }
        ++f;
        bool left = false, plus = false, blank = false, alternate = false;
        for (;; ++f) {
            if (*f == '-')
                left = true;
            else if (*f == '+')
                plus = true;
            else if (*f == ' ')
                blank = true;
            else if (*f == '#')
                alternate = true;
            else
                break;
        }
        char pad = ' ';
        // A precision of -1 means none was given: the floating conversions then take 6 digits, and
        // the zero fill further down counts it as 0.
        int width = 0, precision = -1;
        if (ReadFieldNumber(f, width, arguments, &pad))
            left = true;
        if (*f == '.') {
            ++f;
            int p = 0;
            bool negative = ReadFieldNumber(f, p, arguments, nullptr);
            precision = negative ? 0 : p;
        }
        // Length letters change nothing here, because next_argument delivers a 32-bit integer and
        // a double whatever the operand's size.
        while (*f == 'l' || *f == 'L' || *f == 'h')
            ++f;
        const char conversion = *f;
        if (conversion == '\0')
            break;
        ++f;
        std::string text, sign, prefix;
        bool numeric_sign = false;
        switch (conversion) {
        case 'd':
        case 'i': {
            int32_t v = next_argument(arguments).integer;
            // The base -10 asks for signed decimal, where `%u` passes 10 for the same bits. A
            // minus sign in the text is split off below so that zeros can go between it and the
            // digits.
            text = digits(static_cast<uint32_t>(v), -10, false);
            numeric_sign = true;
            break;
        }
        case 'u': text = digits(static_cast<uint32_t>(next_argument(arguments).integer), 10, false); break;
        case 'o':
            text = digits(static_cast<uint32_t>(next_argument(arguments).integer), 8, false);
            // The octal prefix is left out when the digits already start with 0, so a zero value
            // prints as "0" and not "00".
            if (alternate && text[0] != '0')
                prefix = "0";
            break;
        case 'x':
        case 'X':
            text = digits(static_cast<uint32_t>(next_argument(arguments).integer), 16, conversion == 'X');
            if (alternate)
                prefix = conversion == 'x' ? "0x" : "0X";
            break;
        // `%p` prints plain decimal unless `#` is given, which selects hexadecimal with "0x".
        case 'p': {
            uint32_t v = static_cast<uint32_t>(next_argument(arguments).integer);
            text = alternate ? digits(v, 16, false) : digits(v, 10, false);
            if (alternate)
                prefix = "0x";
            break;
        }
        case 'c': text = std::string(1, static_cast<char>(next_argument(arguments).integer & 0xFF)); break;
        case 'e':
        case 'E': {
            char buffer[160];
            // The precision is held to 17 digits here, which also bounds what goes into the fixed
            // buffer.
            int p = precision < 0 ? 6 : precision > 17 ? 17 : precision;
            text.assign(buffer, ExpToText(buffer, next_argument(arguments).real, 1, p));
            if (conversion == 'E')
                for (char& c : text)
                    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            numeric_sign = true;
            break;
        }
        case 'f': {
            // Every digit of the whole part, the fraction rounded as C rounds
            // the exact value (a tie to the even digit).
            int p = precision < 0 ? 6 : precision > 21 ? 21 : precision;
            // The largest double has 309 digits before the point; with a sign, the point and at
            // most 21 decimals that is 332 characters, so the buffer holds any result.
            char buffer[400];
            int n = std::snprintf(buffer, sizeof buffer, "%.*f", p, next_argument(arguments).real);
            text.assign(buffer, n < 0 ? 0 : std::min<size_t>(static_cast<size_t>(n), sizeof buffer - 1));
            numeric_sign = true;
            break;
        }
        case 'g':
        case 'G':
            break;  // no conversion: no argument, nothing written
        // A letter that is no conversion prints itself and uses no argument; this is also how "%%"
        // gives "%".
        default:
            text = std::string(1, conversion);
            break;
        }
        if (numeric_sign) {
            if (!text.empty() && text[0] == '-') {
                sign = "-";
                text.erase(0, 1);
            } else if (plus) {
                sign = "+";
            } else if (blank) {
                sign = " ";
            }
        }
        const int p = precision < 0 ? 0 : precision;
        // Room is what the width leaves after sign and prefix. For -42 under "%8.5d" the sign
        // leaves 7, the two digits need 3 zeros to reach the precision, and the smaller of 7-2 and
        // 7-5 gives 2 blanks: "  -00042".
        const int room = width - static_cast<int>(sign.size() + prefix.size());
        const int length = static_cast<int>(text.size());
        const int zeros = conversion != 'c' && length < p ? p - length : 0;
        if (!left) {
            int pads = std::min(room - length, room - p);
            // Zero padding goes after the sign and blank padding before it: -42 in a width of 6
            // gives "-00042" with pad '0' and "   -42" with blanks.
            if (pad == '0')
                put(sign + prefix);
            if (pads > 0)
                put(std::string(static_cast<size_t>(pads), pad));
            if (pad != '0')
                put(sign + prefix);
        } else {
            put(sign + prefix);
        }
        if (zeros > 0)
            put(std::string(static_cast<size_t>(zeros), '0'));
        put(text);
        if (left) {
            // Left-aligned fields are filled with blanks whatever `pad` says, since zeros after
            // the digits would change the number.
            int used = static_cast<int>(sign.size() + prefix.size()) + zeros + length;
            if (width > used)
                put(std::string(static_cast<size_t>(width - used), ' '));
        }
    }
    format = f;
    return static_cast<int>(std::min<long>(written, INT32_MAX));
}

// One step of the recognizer for a floating number; the caller starts in state 1. State 258
// follows a sign, 2 is the whole part, 259 a point with no digit before it, 3 the fraction, 4 the
// exponent letter, 261 its sign and 5 its digits. State 6 means the field ended as a complete
// number and 7 that it did not. "-1.5e3" runs 258, 2, 3, 3, 4, 5 and ends in 6, while "1e" or a
// lone "." ends in 7.
int FloatSyntaxStep(int c, int state)
{
    const bool digit = c >= '0' && c <= '9';
    if (digit) {
        switch (state) {
        case 1: case 258: return 2;
        case 4: case 261: return 5;
        case 259: return 3;
        case 2: case 3: case 5: return state;
        default: break;
        }
    } else if (c == '+' || c == '-') {
        if (state == 1)
            return 258;
        if (state == 4)
            return 261;
    } else if (c == '.') {
        if (state == 1 || state == 258)
            return 259;
        if (state == 2)
            return 3;
    } else if (c == 'e' || c == 'E') {
        if (state == 2 || state == 3)
            return 4;
    }
    // Anything else ends the field.
    return state == 2 || state == 3 || state == 5 || state == 6 ? 6 : 7;
}

namespace {

// The one-character pushback reader of fread.
struct ChannelReader {
    std::FILE* stream;
    // Characters taken from the stream; one given back is taken off again. `%n` stores this.
    long count = 0;
    // There is a single slot, so a second unget before the next get would lose a character.
    int given_back = -2;  // -2: none
    // unget leaves this alone, so an end of file met while looking ahead still shows in the scan's
    // result.
    int last = 0;         // the last character read (EOF at the end)

    int get()
    {
        ++count;
        int c;
        if (given_back != -2) {
            c = given_back;
            given_back = -2;
        } else {
            c = std::fgetc(stream);
        }
        last = c;
        return c;
    }
    void unget(int c)
    {
        if (c == EOF)
            return;
        --count;
        given_back = c;
    }
};

bool is_space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Whether an assignment target is left in the argument text. A field of
// characters, one argument each, ends where the arguments end: what is read
// is bounded by the command, not by the stream (/dev/zero has no end).
bool argument_left(const char* arguments)
{
    const char* at = SkipWhiteSpace(arguments);
    return *at != '\0' && *at != ';';
}

// Assigns by running a command line, so the target may be whatever `updat` accepts. The counts
// kept by the caller are of updates issued, not of updates that succeeded.
void assign(const std::string& target, const std::string& value)
{
    std::string command = "updat " + target + " " + value;
    docmd(command.c_str(), 0);
}

}  // namespace

// Matches the stream against the format until the format ends or something does not fit. The
// result is the count of assignments; without one it is -1 if the last read met the end of the
// stream, else 0.
int ScanFormattedFromFile(std::FILE* stream, const char*& format, const char*& arguments)
{
    ChannelReader in{stream};
    int assignments = 0;
    const char* f = format;
    while (*f != '\0') {
        if (*f == ' ' || *f == '\t' || *f == '\n') {
            int c = in.get();
            // White space in the format demands at least one white-space character in the stream,
            // unlike C's scanf, where it may match nothing. After that, a run in the format
            // matches a run of any length.
            if (!is_space(c)) {
                in.unget(c);
                break;
            }
            while (is_space(c = in.get())) {
            }
            in.unget(c);
            while (*f == ' ' || *f == '\t' || *f == '\n')
                ++f;
            continue;
        }
        if (*f != '%' || f[1] == '%') {
            const char wanted = *f;
            int c = in.get();
            if (c != static_cast<unsigned char>(wanted)) {
                in.unget(c);
                break;
            }
            // A literal "%" is written as two characters in the format but matches one in the
            // stream.
            f += wanted == '%' ? 2 : 1;
            continue;
        }
        const char* conversion_start = f;
        ++f;
        bool suppress = false;
        if (*f == '*') {
            suppress = true;
            ++f;
        }
        int width = 0;
        while (*f >= '0' && *f <= '9') {
            // The guard keeps the width below 1000000, so the int cannot overflow however many
            // digits follow.
            if (width < 100000)
                width = width * 10 + (*f - '0');
            ++f;
        }
        bool half = false;
        while (*f == 'l' || *f == 'L' || *f == 'h') {
            // The last length letter decides; `h` makes the integer conversions pass their value
            // on as FormatHexAlt's text rather than in decimal.
            half = *f == 'h';
            ++f;
        }
        const char letter = *f;
        if (letter == '\0') {
            f = conversion_start;
            break;
        }
        // These three take the stream as it stands, since white space may belong to the field or
        // to the count; the other conversions skip it first.
        if (letter != 'n' && letter != 'c' && letter != '[') {
            int c;
            while (is_space(c = in.get())) {
            }
            in.unget(c);
        }
        bool ended = false;
        switch (letter) {
        case 'n':
            if (!suppress)
                assign(NextArgumentText(arguments), std::to_string(in.count));
            ++assignments;
            ++f;
            break;
        case '[': {
            const char* set = f + 1;
            bool negate = *set == '^';
            if (negate)
                ++set;
            // A "]" directly after "[" or "[^" is a member of the set, so the search for the
            // closing one starts behind it. The members are compared literally: in "[a-z]" the "-"
            // is a character, not a range.
            const char* close = std::strchr(set + (*set == ']' ? 1 : 0), ']');
            if (close == nullptr) {
                ended = true;
                break;
            }
            std::string members(set, close);
            int accepted = 0;
            bool cut = false;
            for (int c; width == 0 || accepted < width;) {
                // The target is checked before the read, so a character that has nowhere to go
                // stays in the stream.
                if (!suppress && !argument_left(arguments)) {
                    cut = true;
                    break;
                }
                c = in.get();
                // The comparison stops on a non-member of a plain set and on a member of a negated
                // one: under "[^,]" a comma is found, which equals `negate`, and ends the field.
                if (c == EOF || (members.find(static_cast<char>(c)) != std::string::npos) == negate) {
                    in.unget(c);
                    break;
                }
                ++accepted;
                if (!suppress)
                    assign(NextArgumentText(arguments), std::to_string(c));
            }
            if (accepted == 0 || cut) {
                ended = true;
                break;
            }
            if (!suppress) {
                // The terminating zero needs an argument of its own: "ab" uses three, which get
                // 97, 98 and 0. The whole field counts as one assignment.
                assign(NextArgumentText(arguments), "0");
                ++assignments;
            }
            f = close + 1;
            break;
        }
        case 'c':
        case 's': {
            // Without a width `%c` takes one character and `%s` has no limit. Only `%s` stops at
            // white space and adds a terminating zero.
            int limit = width != 0 ? width : letter == 'c' ? 1 : 0;
            int read = 0;
            bool cut = false;
            for (int c; limit == 0 || read < limit;) {
                if (!suppress && !argument_left(arguments)) {
                    cut = true;
                    break;
                }
                c = in.get();
                if (c == EOF || (letter == 's' && is_space(c))) {
                    in.unget(c);
                    break;
                }
                ++read;
                if (!suppress)
                    assign(NextArgumentText(arguments), std::to_string(c));
            }
            if (read == 0 || cut) {
                ended = true;
                break;
            }
            if (letter == 's' && !suppress) {
                assign(NextArgumentText(arguments), "0");
                ++assignments;
            }
            ++f;
            break;
        }
        case 'd': case 'u': case 'o': case 'x': case 'X': case 'p': case 'i': {
            int base = letter == 'o' ? 8 : letter == 'x' || letter == 'X' ? 16 : 10;
            int limit = width;
            int taken = 0;
            // `taken` counts the characters read including the one in `c`, so `more` tells whether
            // the width allows another. Width 2 on "123" reads the 3 as its third character, gives
            // it back and yields 12.
            auto more = [&] { return limit == 0 || taken < limit; };
            int c = in.get();
            ++taken;
            bool negative = false;
            if (c == '-' || c == '+') {
                negative = c == '-';
                c = in.get();
                ++taken;
            }
            bool any = false;
            // Only `p` and `i` take their base from the text: "0x1F" gives 31 under both, while
            // "017" is octal 15 under `i` and decimal 17 under `p`.
            if ((letter == 'p' || letter == 'i') && c == '0' && more()) {
                any = true;  // a leading "0" counts as read
                int next = in.get();
                ++taken;
                if (next == 'x' || next == 'X') {
                    base = 16;
                    c = in.get();
                    ++taken;
                } else {
                    if (letter == 'i')
                        base = 8;
                    c = next;
                }
            }
            uint64_t value = 0;
            bool overflow = false;
            for (;;) {
                // 99 exceeds every base used here, so any other character, the end of the stream
                // included, ends the number.
                int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'z' ? c - 'a' + 10 : c >= 'A' && c <= 'Z' ? c - 'A' + 10 : 99;
                if (d >= base || (limit != 0 && taken > limit)) {
                    in.unget(c);
                    break;
                }
                any = true;
                value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
                // The flag stays set because the 64-bit value may itself wrap on a long run of
                // digits and look small again. The remaining digits are still read, and the value
                // assigned is 0.
                if (value > 0xFFFFFFFFull)
                    overflow = true;
                c = in.get();
                ++taken;
            }
            if (!any) {
                ended = true;
                break;
            }
            if (overflow)
                value = 0;
            if (!suppress) {
                std::string text = half ? std::string(FormatHexAlt(static_cast<uint32_t>(value)))
                                        : std::to_string(static_cast<uint32_t>(value));
                while (!text.empty() && text.back() == ' ')
                    text.pop_back();
                // A negative number passes its sign in the value text: -12 for x becomes the
                // command "updat x  =-12".
                assign(NextArgumentText(arguments), (negative ? " =-" : "") + text);
                ++assignments;
            }
            ++f;
            break;
        }
        case 'e': case 'E': case 'f': case 'g': case 'G': {
            if (width > 128) {
                ended = true;
                break;
            }
            int limit = width != 0 ? width : 128;
            std::string field;
            int state = 1;
            while (static_cast<int>(field.size()) < limit) {
                int c = in.get();
                // The character is tested before it joins the field, so the one that ends the
                // number goes back to the stream. The end of the stream is passed as 0, which no
                // state accepts.
                int next = c == EOF ? FloatSyntaxStep(0, state) : FloatSyntaxStep(c, state);
                if (next == 6 || next == 7) {
                    in.unget(c);
                    state = next;
                    break;
                }
                field += static_cast<char>(c);
                state = next;
            }
            // A field cut off by its width has met no ending character, so a step with 0 decides
            // whether it is complete: "1e5" is accepted at width 3, but at width 2 "1e" is
            // rejected.
            if (state != 6 && state != 7)
                state = FloatSyntaxStep(0, state);
            if (state != 6) {
                ended = true;
                break;
            }
            if (!suppress) {
                assign(NextArgumentText(arguments), field);
                ++assignments;
            }
            ++f;
            break;
        }
        default:
            ended = true;
            break;
        }
        if (ended) {
            // The format goes back to the "%" of the conversion that failed, so the caller sees
            // which one it was.
            f = conversion_start;
            break;
        }
    }
    format = f;
    // A character given back stays in the stream for the next read.
    if (in.given_back != -2)
        std::ungetc(in.given_back, stream);
    if (assignments == 0)
        return in.last == EOF ? -1 : 0;
    return assignments;
}
