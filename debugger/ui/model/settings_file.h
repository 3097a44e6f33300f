// Access to the debugger's settings file "KIVDEBUG.INI" as the frame reads
// it: every value through one scratch text of 510 characters, numbers read
// at the start of a value with the kernel's number parsers (a comment after
// the number is ignored), sections and keys without regard to case.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

constexpr const char* SETTINGS_FILE = "KIVDEBUG.INI";
constexpr size_t SETTING_SCRATCH = 510;

// The value (at most `limit` characters), or `fallback` when it is missing.
std::string ReadSetting(std::string_view section, std::string_view key, std::string_view fallback,
                        size_t limit = SETTING_SCRATCH);
// Writes the value; a null value deletes the key. False when the file
// could not be written.
bool WriteSetting(std::string_view section, std::string_view key, std::optional<std::string_view> value);
// The first letter of the value, or 0 for an empty one.
char FirstLetter(std::string_view value);
// The signed 32-bit number at the start of a text (automatic radix: "0x",
// "0b", a leading "0", else decimal); values above 0x7FFFFFFF written as
// unsigned decimal read back as their 32-bit pattern. Null without digits.
std::optional<int32_t> NumberAtStart(std::string_view text);
// The 32-bit value as unsigned decimal text.
std::string UnsignedText(int32_t value);
