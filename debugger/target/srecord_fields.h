// The hexadecimal fields of S-record lines, as the flash file programming
// and the verify read them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// `digits` hexadecimal digits at `at`; none when the line ends before them
// or a character is not a digit.
std::optional<uint32_t> SRecordHexField(std::string_view line, size_t at, size_t digits);
