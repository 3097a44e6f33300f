#include "bdmpod/core/image_reader.h"

#include <array>
#include <fstream>
#include <vector>

#include "bdmpod/core/errors.h"
#include "bdmpod/core/strings.h"
#include "bdmpod/loaders/stores.h"

namespace bdmpod {

namespace {

namespace store = loaders;

bool scrambled = false;

struct Pending {
    std::array<uint8_t, kImageRecordMax> bytes{};
    size_t count = 0;
    int64_t next = -1;  // the address the next byte must have to join
};

struct Load {
    Pending pending;
    uint32_t address = 0;  // of the next byte of the current line
    uint32_t sum = 0;      // count, address and data bytes (never compared)
    bool error = false;
    int32_t bytes = 0;
};

int32_t last_byte_count = 0;

// Digit values: the hexadecimal digits in either case, 0xFFFF otherwise.
constexpr std::array<uint16_t, 256> make_digits()
{
    std::array<uint16_t, 256> t{};
    for (auto& v : t)
        v = 0xFFFF;
    for (int c = '0'; c <= '9'; ++c)
        t[c] = static_cast<uint16_t>(c - '0');
    for (int c = 'A'; c <= 'F'; ++c) {
        t[c] = static_cast<uint16_t>(c - 'A' + 10);
        t[c + 32] = static_cast<uint16_t>(c - 'A' + 10);
    }
    return t;
}
constexpr std::array<uint16_t, 256> kDigits = make_digits();

// The digit pair at `at`; nothing when the line ends before it or a
// character is no digit.
bool pair_at(const std::string& line, size_t at, uint8_t& value)
{
    if (at + 2 > line.size())
        return false;
    uint32_t v = kDigits[static_cast<uint8_t>(line[at])] * 16u + kDigits[static_cast<uint8_t>(line[at + 1])];
    if (v >= 256)
        return false;
    value = static_cast<uint8_t>(v);
    return true;
}

void flush(Load& load)
{
    Pending& p = load.pending;
    if (p.count > 0) {
        int32_t start = static_cast<int32_t>(static_cast<uint32_t>(p.next - static_cast<int64_t>(p.count)));
        if (store::PutObjectRecord(start, std::span(p.bytes.data(), p.count)))
            store::SetObjectRecordCount(store::GetObjectRecordCount() + 1);
        else
            load.error = true;
    }
    p.count = 0;
    p.next = -1;
}

void append(Load& load, uint8_t b)
{
    Pending& p = load.pending;
    if (p.count == kImageRecordMax || static_cast<int64_t>(load.address) != p.next)
        flush(load);
    if (load.error)
        return;
    if (p.count == 0)
        p.next = load.address;
    store::SetObjectByteCount(store::GetObjectByteCount() + 1);
    p.bytes[p.count++] = b;
    load.address = static_cast<uint32_t>(load.address + 1);
    p.next = static_cast<int64_t>(p.next + 1);
    ++load.bytes;
}

// One "S1", "S2" or "S3" line; false when a field is invalid. The count
// covers the address, the data and the checksum byte: a count below the
// address bytes and the checksum, or one that promises more digits than the
// line holds, is invalid.
bool parse_line(Load& load, const std::string& line)
{
    int address_bytes = line[1] - '0' + 1;  // S1 2, S2 3, S3 4
    uint8_t count = 0;
    if (!pair_at(line, 2, count))
        return false;
    if (count < address_bytes + 1)
        return false;
    uint32_t address = 0;
    for (int i = 0; i < address_bytes; ++i) {
        uint8_t b = 0;
        if (!pair_at(line, 4 + 2 * static_cast<size_t>(i), b))
            return false;
        address = address << 8 | b;
        load.sum += b;
    }
    load.sum += count;
    load.address = address;
    size_t data = static_cast<size_t>(count - address_bytes - 1);
    size_t at = 4 + 2 * static_cast<size_t>(address_bytes);
    // S1 and S2 data must stay below 2^16 and 2^24; S3 addresses are not checked.
    uint64_t limit = address_bytes == 2 ? 0x10000 : (address_bytes == 3 ? 0x1000000 : 0x100000000);
    for (size_t i = 0; i < data; ++i) {
        uint8_t b = 0;
        if (!pair_at(line, at + 2 * i, b) || uint64_t{address} + i >= limit)
            return false;
        append(load, b);
        if (load.error)
            return false;
        load.sum += b;
    }
    return true;
}

bool read_image(const std::string& name)
{
    store::ClearObjectRecords();
    store::SetObjectRecordCount(0);
    store::SetObjectByteCount(0);
    last_byte_count = 0;
    if (!FileExistsNoWildcards(name))
        return false;
    std::ifstream file(name, std::ios::binary);
    if (!file)
        throw FileInputError("Unable to read file " + name);
    Load load;
    std::string line;
    while (std::getline(file, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
        if (line.size() < 2 || line[0] != 'S' || line[1] < '1' || line[1] > '3')
            continue;
        if (!parse_line(load, line)) {
            load.error = true;
            break;
        }
    }
    if (file.bad())
        throw FileInputError("Unable to read file " + name);
    if (load.error) {
        store::ClearObjectRecords();
        store::SetObjectRecordCount(0);
        store::SetObjectByteCount(0);
        return false;
    }
    // A refusal of the last record leaves the load good with what it kept.
    flush(load);
    store::RewindObjectRecords();
    last_byte_count = load.bytes;
    return true;
}

}  // namespace

bool LoadScrambledImage(const std::string& name)
{
    scrambled = true;
    try {
        bool ok = read_image(name);
        scrambled = false;
        return ok;
    } catch (...) {
        scrambled = false;
        throw;
    }
}

bool LoadPlainImage(const std::string& name) { return read_image(name); }

void RewindImageRecords() { store::RewindObjectRecords(); }

bool NextImageRecord(int32_t& address, uint16_t& length, std::span<uint8_t> data)
{
    return store::NextObjectRecord(address, length, data);
}

int32_t ImageByteCount() { return last_byte_count; }

}  // namespace bdmpod
