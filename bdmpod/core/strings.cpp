/*
 * Converts numbers to text and back, pads, trims and splits text, and takes file names apart. The
 * functions keep no state between calls, so they can be called in any order. Text results of
 * variable length end in ShortString or are cut to the same limit, so a long input loses its tail
 * without any report. Number parsing goes through one digit reader that reports failure as an
 * empty optional, and the word and path functions work by searching for delimiters.
 */
#include "bdmpod/core/strings.h"

#include <cctype>
#include <cstdio>
#include <filesystem>

namespace bdmpod {

namespace {

// Fills from the right, one nibble per step, so digits above the requested count are dropped:
// 0x1A5 with 2 digits gives "A5".
std::string hex(uint64_t value, int digits)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text(static_cast<size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, value >>= 4)
        text[static_cast<size_t>(i)] = kDigits[value & 0xF];
    return text;
}

bool is_delimiter(char c) { return c == '/' || c == '\\'; }

bool is_bare_drive(std::string_view path)
{
    return path.size() == 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]));
}

// Takes bare digits only. An empty text or a sign fails here, which is how "$", "h" and "--5" are
// rejected by TextToLong.
std::optional<int64_t> parse_digits(std::string_view s, int base)
{
    if (s.empty())
        return std::nullopt;
    int64_t v = 0;
    for (char c : s) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return std::nullopt;
        v = v * base + d;
        // Checked after each digit, so v stays far below the 64-bit limit however long the text
        // is.
        if (v > 0xFFFFFFFFLL)
            return std::nullopt;
    }
    return v;
}

}  // namespace

std::string ShortString(std::string_view text) { return std::string(text.substr(0, kShortStringMax)); }

std::string ByteToHex(uint8_t value) { return hex(value, 2); }
std::string WordToHex(uint16_t value) { return hex(value, 4); }
std::string LongToHex(uint32_t value) { return hex(value, 8); }
std::string Int64ToHex(uint32_t low, uint32_t high) { return LongToHex(high) + LongToHex(low); }

// An all-zero text has no first nonzero digit, hence the separate "0".
std::string Int64ToHexTrimmed(uint32_t low, uint32_t high)
{
    std::string text = Int64ToHex(low, high);
    size_t first = text.find_first_not_of('0');
    return first == std::string::npos ? "0" : text.substr(first);
}

std::optional<int32_t> TextToLong(std::string_view text)
{
    while (!text.empty() && static_cast<unsigned char>(text.back()) < 33)
        text.remove_suffix(1);
    if (text.empty())
        return std::nullopt;
    std::optional<int64_t> v;
    // The suffix is tested before the prefixes, so "0x1h" is read as the hex digits "0x1" and
    // fails on the "x".
    if (text.back() == 'h' || text.back() == 'H')
        v = parse_digits(text.substr(0, text.size() - 1), 16);
    else if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        v = parse_digits(text.substr(2), 16);
    else if (text[0] == '$')
        v = parse_digits(text.substr(1), 16);
    else {
        bool negative = text[0] == '-';
        if (text[0] == '-' || text[0] == '+')
            text.remove_prefix(1);
        v = parse_digits(text, 10);
        // Only decimal texts are held to the signed range: -2147483648 passes, 2147483648 does
        // not.
        if (v && (negative ? *v > 0x80000000LL : *v > 0x7FFFFFFFLL))
            return std::nullopt;
        if (v && negative)
            v = -*v;
    }
    if (!v)
        return std::nullopt;
    // Hex values keep their bit pattern, so "FFFFFFFFh" becomes -1.
    return static_cast<int32_t>(static_cast<uint32_t>(*v));
}

// The sign test also refuses large hex values: "FFFFFFFFh" arrives as -1.
std::optional<uint16_t> TextToWord(std::string_view text)
{
    auto v = TextToLong(text);
    if (!v || *v < 0 || *v > 0xFFFF)
        return std::nullopt;
    return static_cast<uint16_t>(*v);
}

std::string LongToStr(int32_t value) { return std::to_string(value); }
std::string BoolToText(uint8_t flag) { return flag != 0 ? "TRUE" : "FALSE"; }

std::string FloatToText(double value, int width, int decimals)
{
    char text[64];
    // Width is held to 0 to 40 and decimals to 0 to 18; snprintf cuts longer output to the buffer.
    std::snprintf(text, sizeof text, "%*.*f", width < 0 ? 0 : (width > 40 ? 40 : width),
                  decimals < 0 ? 0 : (decimals > 18 ? 18 : decimals), value);
    return ShortString(text);
}

char UpperCaseChar(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

std::string UpperCaseText(std::string_view text)
{
    std::string out(text.substr(0, kShortStringMax));
    for (char& c : out)
        c = UpperCaseChar(c);
    return out;
}

std::string PadRight(std::string_view text, size_t width)
{
    std::string out = ShortString(text);
    if (width > kShortStringMax)
        width = kShortStringMax;
    if (out.size() < width)
        out.append(width - out.size(), ' ');
    return out;
}

// A text already longer than width is returned whole, not cut to width. "7" padded with '0' to 3
// gives "007".
std::string PadLeftWith(std::string_view text, char with, size_t width)
{
    std::string out = ShortString(text);
    if (width > kShortStringMax)
        width = kShortStringMax;
    if (out.size() < width)
        out.insert(0, width - out.size(), with);
    return out;
}

std::string PadLeft(std::string_view text, size_t width) { return PadLeftWith(text, ' ', width); }

std::string TrimTrailing(std::string_view text)
{
    // Without the unsigned cast, characters from 128 up could compare as negative and be trimmed
    // as blanks.
    while (!text.empty() && static_cast<unsigned char>(text.back()) < 33)
        text.remove_suffix(1);
    return ShortString(text);
}

// Trims before the cut to 255, so leading blanks don't use up the limit.
std::string TrimText(std::string_view text)
{
    while (!text.empty() && static_cast<unsigned char>(text.front()) < 33)
        text.remove_prefix(1);
    return TrimTrailing(text);
}

// Counts the steps from delimiter to word, so a run of delimiters separates just once, as in
// ExtractWord.
size_t WordCount(std::string_view text, std::string_view delimiters)
{
    size_t count = 0;
    bool in_word = false;
    for (char c : text) {
        bool delimiter = delimiters.find(c) != std::string_view::npos;
        if (!delimiter && !in_word)
            ++count;
        in_word = !delimiter;
    }
    return count;
}

std::string ExtractWord(size_t n, std::string_view text, std::string_view delimiters)
{
    size_t count = 0;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && delimiters.find(text[i]) != std::string_view::npos)
            ++i;
        size_t start = i;
        while (i < text.size() && delimiters.find(text[i]) == std::string_view::npos)
            ++i;
        // The length test keeps trailing delimiters from counting as an empty word. Because count
        // rises before the comparison, n = 0 matches nothing and gives "".
        if (i > start && ++count == n)
            return ShortString(text.substr(start, i - start));
    }
    return "";
}

std::string ForceExtension(std::string_view name, std::string_view extension)
{
    if (name.empty())
        return "";
    size_t slash = name.find_last_of("/\\");
    size_t dot = name.find_last_of('.');
    std::string base(name);
    // A dot counts only after the last slash: "a.b/c" with "s19" becomes "a.b/c.s19", while
    // "a/x.hex" becomes "a/x.s19".
    if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash))
        base = std::string(name.substr(0, dot));
    return ShortString(base + "." + std::string(extension));
}

// The colon also delimits here, so "C:x.s19" gives "x.s19". A path ending in a delimiter gives "".
std::string JustFileName(std::string_view path)
{
    size_t slash = path.find_last_of("/\\:");
    return ShortString(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string JustPathName(std::string_view path)
{
    size_t slash = path.find_last_of("/\\");
    // With no slash, only a drive prefix is left to return: "C:x" gives "C:", "x" gives "".
    if (slash == std::string_view::npos) {
        size_t colon = path.find(':');
        return colon == std::string_view::npos ? "" : ShortString(path.substr(0, colon + 1));
    }
    // The root and a drive's root keep their delimiter.
    if (slash == 0 || (slash == 2 && path[1] == ':'))
        return ShortString(path.substr(0, slash + 1));
    return ShortString(path.substr(0, slash));
}

std::string AddBackslash(std::string_view path)
{
    // Empty and "C:" stay as they are, since a slash would turn the current directory into a root.
    if (path.empty() || is_delimiter(path.back()) || is_bare_drive(path))
        return ShortString(path);
    return ShortString(std::string(path) + "/");
}

uint16_t HiWord(uint32_t value) { return static_cast<uint16_t>(value >> 16); }
uint16_t LoWord(uint32_t value) { return static_cast<uint16_t>(value); }

bool FileExistsNoWildcards(std::string_view name)
{
    if (name.empty() || name.find_first_of("*?") != std::string_view::npos)
        return false;
    std::error_code ec;
    // The error_code overload turns a failed lookup into false instead of an exception; a
    // directory also gives false.
    return std::filesystem::is_regular_file(std::filesystem::path(std::string(name)), ec);
}

}  // namespace bdmpod
