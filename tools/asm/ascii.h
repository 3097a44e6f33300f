// Character classes of the assembler's text: ASCII only, as the C library's
// give them in the "C" locale the programs run in, without a call per character.
#pragma once

inline constexpr bool ascii_digit(char c) { return c >= '0' && c <= '9'; }
inline constexpr bool ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline constexpr bool ascii_alnum(char c) { return ascii_alpha(c) || ascii_digit(c); }
inline constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
