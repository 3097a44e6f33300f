// Reading and writing the RAM routine files.
#include "debugger/target/flash_routines/routine_file.h"

#include <algorithm>
#include <cstdio>

namespace {

// The value is 0 to 15, or -1 for any other character, which the reader tests before joining two
// digits.
int hex_digit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Address bytes of a record type, 0 for the records without data.
int address_bytes(char type)
{
    // Header, count and end records carry an address field too, so their widths are needed to
    // check the byte count. The -1 for S4 and unknown characters makes read_routine_file refuse
    // the line.
    switch (type) {
    case '1': case '5': case '9': return 2;
    case '2': case '6': case '8': return 3;
    case '3': case '7': return 4;
    case '0': return 2;
    default: return -1;
    }
}

// The count byte covers address, data and checksum, so data may hold at most 254 - width bytes.
// Address bits above width bytes are dropped.
void append_record(std::string& out, char type, uint32_t address, int width, std::span<const uint8_t> data)
{
    std::vector<uint8_t> body;
    body.push_back(static_cast<uint8_t>(width + data.size() + 1));
    for (int i = width - 1; i >= 0; --i)
        body.push_back(static_cast<uint8_t>(address >> (8 * i)));
    body.insert(body.end(), data.begin(), data.end());
    unsigned sum = 0;
    for (uint8_t b : body)
        sum += b;
    // The checksum is the complement of the low byte of the sum. For the end record 03 00 00 the
    // sum is 3 and the checksum 0xFC, giving S9030000FC.
    body.push_back(static_cast<uint8_t>(~sum));
    out += 'S';
    out += type;
    char hex[3];
    for (uint8_t b : body) {
        std::snprintf(hex, sizeof hex, "%02X", b);
        out += hex;
    }
    out += '\n';
}

}  // namespace

RoutineFileRead read_routine_file(std::string_view text)
{
    RoutineFileRead result;
    size_t position = 0;
    int line_number = 0;
    // Clearing the records means a caller gets either a whole file or an error, not the part read
    // before the bad line.
    auto refuse = [&](const std::string& why) {
        result.records.clear();
        result.error = "line " + std::to_string(line_number) + ": " + why;
        return result;
    };
    while (position < text.size()) {
        size_t end = text.find('\n', position);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(position, end - position);
        position = end + 1;
        // Blank lines are counted too, so the number in an error matches the line in the text.
        ++line_number;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        if (line.empty())
            continue;
        if (line[0] != 'S')
            return refuse("not an S-record");
        if (line.size() < 2 || address_bytes(line[1]) < 0)
            return refuse("unknown record type");
        char type = line[1];
        // S and the type make two characters, so an even length leaves whole digit pairs and
        // line[i + 1] below stays inside the line.
        if (line.size() % 2 != 0)
            return refuse("odd number of digits");
        std::vector<uint8_t> bytes;
        for (size_t i = 2; i < line.size(); i += 2) {
            int high = hex_digit(line[i]), low = hex_digit(line[i + 1]);
            if (high < 0 || low < 0)
                return refuse("not a hexadecimal digit");
            bytes.push_back(static_cast<uint8_t>(high << 4 | low));
        }
        int width = address_bytes(type);
        // The empty test comes first because a bare "S1" has no count byte to look at. The minimum
        // count also keeps the slice taken for the data valid.
        if (bytes.empty() || bytes[0] < width + 1)
            return refuse("byte count below the address and checksum");
        // The count does not include itself: a count of 3 needs 4 bytes on the line.
        if (bytes[0] + 1u != bytes.size())
            return refuse("byte count differs from the line");
        unsigned sum = 0;
        for (uint8_t b : bytes)
            sum += b;
        // The stored checksum is part of the sum, so a good record ends in 0xFF, as 03 + 00 + 00 +
        // FC does.
        if ((sum & 0xFF) != 0xFF)
            return refuse("bad checksum");
        // The end record is tested only after its count and checksum passed, so a damaged one is
        // refused.
        if (type == '7' || type == '8' || type == '9')
            break;  // the end record: nothing after it is read
        if (type != '1' && type != '2' && type != '3')
            continue;  // header and count records
        uint32_t address = 0;
        for (int i = 0; i < width; ++i)
            address = address << 8 | bytes[1 + i];
        // The slice leaves out the count, the address and the final checksum. It may be empty.
        result.records.push_back({address, std::vector<uint8_t>(bytes.begin() + 1 + width, bytes.end() - 1)});
    }
    return result;
}

std::string write_routine_file(std::span<const RoutineRecord> records, std::string_view header)
{
    std::string out;
    std::vector<uint8_t> name(header.begin(), header.end());
    append_record(out, '0', 0, 2, name);
    for (const RoutineRecord& r : records) {
        for (size_t at = 0; at < r.data.size(); at += 16) {
            uint32_t offset = r.offset + static_cast<uint32_t>(at);
            size_t count = std::min<size_t>(16, r.data.size() - at);
            std::span<const uint8_t> piece(r.data.data() + at, count);
            // The type depends on the last byte of the piece: 16 bytes at 0xFFF0 end at 0xFFFF and
            // fit S1, while 16 at 0xFFF8 end at 0x10007 and take S2.
            if (offset + count - 1 > 0xFFFF)
                append_record(out, '2', offset, 3, piece);
            else
                append_record(out, '1', offset, 2, piece);
        }
    }
    append_record(out, '9', 0, 2, {});
    return out;
}

std::vector<uint8_t> routine_image(std::span<const RoutineRecord> records)
{
    size_t size = 0;
    for (const RoutineRecord& r : records)
        size = std::max<size_t>(size, r.offset + r.data.size());
    // The limit is tested before the allocation, so a record with a huge offset cannot demand a
    // huge image. An empty result therefore means too large or no data.
    if (size > kRoutineImageMax)
        return {};
    // Gaps stay 0xFF: two bytes at 0 and one at 4 give five bytes, with 2 and 3 unfilled. Where
    // records overlap, the later one wins.
    std::vector<uint8_t> image(size, 0xFF);
    for (const RoutineRecord& r : records)
        std::copy(r.data.begin(), r.data.end(), image.begin() + r.offset);
    return image;
}
