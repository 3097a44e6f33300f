// Character classes of the assembler's text: ASCII only, as the C library's
// give them in the "C" locale the programs run in, without a call per character.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace ascii_detail {

enum : uint8_t { kNameStart = 1, kNameChar = 2 };

// The classes of names by byte value: letters, "_" and "." start a name;
// those, digits and "$" continue it.
inline constexpr std::array<uint8_t, 256> kNameClass = [] {
    std::array<uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c) {
        bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        bool digit = c >= '0' && c <= '9';
        if (alpha || c == '_' || c == '.') t[std::size_t(c)] |= kNameStart;
        if (alpha || digit || c == '_' || c == '.' || c == '$') t[std::size_t(c)] |= kNameChar;
    }
    return t;
}();

}  // namespace ascii_detail

inline constexpr bool ascii_digit(char c) { return c >= '0' && c <= '9'; }
inline constexpr bool ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline constexpr bool ascii_alnum(char c) { return ascii_alpha(c) || ascii_digit(c); }
inline constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
// A letter, "_" or ".".
inline constexpr bool ascii_name_start(char c) {
    return ascii_detail::kNameClass[static_cast<unsigned char>(c)] & ascii_detail::kNameStart;
}
// A letter, a digit, "_", "." or "$".
inline constexpr bool ascii_name_char(char c) {
    return ascii_detail::kNameClass[static_cast<unsigned char>(c)] & ascii_detail::kNameChar;
}
