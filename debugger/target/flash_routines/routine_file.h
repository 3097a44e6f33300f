// RAM routine files: S-record texts whose addresses are offsets from the
// RAM the routine is loaded into (RAMFORPROG). The reader takes S1, S2 and
// S3 data records by their own address widths, skips S0 and the count
// records (S5, S6) and stops at the first end record (S7, S8, S9); every
// line is checked: a type digit, hexadecimal pairs, a byte count that
// covers at least the address and the checksum and equals what the line
// holds, and the checksum. The writer makes such files.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct RoutineRecord {
    uint32_t offset;  // from the start of the routine's RAM
    std::vector<uint8_t> data;
};

// The data records of a routine file, or the reason it is refused (naming
// the line).
struct RoutineFileRead {
    std::vector<RoutineRecord> records;
    std::optional<std::string> error;
};
RoutineFileRead read_routine_file(std::string_view text);

// The file's text: an S0 header record with `header`, S1 data records of at
// most 16 bytes (S2 when an offset needs more than 16 bits), an S9 end.
std::string write_routine_file(std::span<const RoutineRecord> records, std::string_view header);

// The records laid out in one image from offset 0 (gaps 0xFF); empty when
// they reach beyond kRoutineImageMax bytes.
constexpr size_t kRoutineImageMax = 0x10000;
std::vector<uint8_t> routine_image(std::span<const RoutineRecord> records);
