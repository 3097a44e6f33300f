// Short-string functions of the library (texts of at most 255 characters)
// and the file-name pieces. The image loaders share them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bdmpod {

constexpr size_t kShortStringMax = 255;

// Cuts a text to a short string.
std::string ShortString(std::string_view text);

std::string ByteToHex(uint8_t value);
std::string WordToHex(uint16_t value);
std::string LongToHex(uint32_t value);
// High half then low half, 8 digits each; the trimmed form drops leading
// zeros and keeps at least one digit.
std::string Int64ToHex(uint32_t low, uint32_t high);
std::string Int64ToHexTrimmed(uint32_t low, uint32_t high);
// A 32-bit number: trailing blanks ignored; a trailing "h"/"H", a leading
// "0x"/"0X" or "$" means hexadecimal, else decimal with an optional sign.
std::optional<int32_t> TextToLong(std::string_view text);
// As TextToLong, and only 0 to 65535.
std::optional<uint16_t> TextToWord(std::string_view text);
std::string LongToStr(int32_t value);
std::string BoolToText(uint8_t flag);
std::string FloatToText(double value, int width, int decimals);
std::string UpperCaseText(std::string_view text);
char UpperCaseChar(char c);
std::string PadRight(std::string_view text, size_t width);
std::string PadLeft(std::string_view text, size_t width);
std::string PadLeftWith(std::string_view text, char with, size_t width);
// Characters below 33 removed at both ends, or at the end.
std::string TrimText(std::string_view text);
std::string TrimTrailing(std::string_view text);
size_t WordCount(std::string_view text, std::string_view delimiters);
// The n-th word (from 1); empty when there is none.
std::string ExtractWord(size_t n, std::string_view text, std::string_view delimiters);
// File-name pieces; "/" and "\" both delimit directories.
std::string ForceExtension(std::string_view name, std::string_view extension);
std::string JustFileName(std::string_view path);
std::string JustPathName(std::string_view path);
std::string AddBackslash(std::string_view path);
uint16_t HiWord(uint32_t value);
uint16_t LoWord(uint32_t value);
// The file exists and its name holds neither "*" nor "?".
bool FileExistsNoWildcards(std::string_view name);

}  // namespace bdmpod
