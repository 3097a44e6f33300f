/*
 * Loads code from an S-record file and debug information from a binary map file. SRecordOpen finds
 * the two from one name and may leave either or both open; SRecordReadNextRecord then puts one
 * data record at a time into the loader state, and MapLoadDebugInfo copies the map's files, lines
 * and symbols into the debug store. The open files and their flags are shared by these functions,
 * so one load runs at a time. Failures are passed on as the load error, which SRecordMakeErrorText
 * turns into text.
 */
#include "bdmpod/loaders/srecord_map.h"

#include <algorithm>
#include <cstring>

#include "bdmpod/core/strings.h"
#include "bdmpod/loaders/intel_hex.h"
#include "bdmpod/loaders/loader_common.h"
#include "bdmpod/loaders/loader_file.h"
#include "bdmpod/loaders/stores.h"

namespace bdmpod::loaders {

const char kMapSignature[] = "Orlen Pod Devices Map File";

namespace {

constexpr size_t kSignatureLength = 26;

enum : uint8_t {
    kNoFiles = 1,
    kBadHexCharacter = 2,
    kBadChecksum = 3,
    kBadMapHeader = 4,
    kTooManyFiles = 5,
    kNoRoomForLines = 6,
    kNoRoomForSymbols = 7,
    kNoData = 8,
    kLineTooLong = 9,
};

// The longest record: "S", its type, and 255 bytes (count, address, data
// and checksum) in two digits each.
constexpr size_t kLongestRecordLine = 4 + 2 * 255;

LoaderFile map_file;
LoaderFile srecord_file;
bool map_file_open = false;
bool srecord_file_open = false;
// Set by read_line for a good record without data bytes. A record length of 0 means the end to the
// host, so SRecordReadNextRecord must step over such records.
bool record_had_no_data = false;
std::string unreadable_name;

// Lower-case digits fail here, so both readers pass their lines through UpperCaseLine first.
bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// Opens `name` as the map file: true when it holds the signature, the file
// left open after it.
bool is_map_file(const std::string& name)
{
    std::string found = name;
    if (!ExistingFile(found) || !map_file.Open(found))
        return false;
    // The signature and at least one byte more. A false from here on leaves the file open, and
    // SRecordOpen closes it.
    if (map_file.Size() < 27)
        return false;
    for (size_t i = 0; i < kSignatureLength; ++i) {
        uint8_t b = 0;
        if (!map_file.ReadByte(b) || b != static_cast<uint8_t>(kMapSignature[i]))
            return false;
    }
    return true;
}

// One line that looks like a data record is enough; lines before it, such as an S0 header, are
// passed over. The cursor stays behind the line found, so the file must be rewound before records
// are read.
bool is_srecord_file(const std::string& name)
{
    std::string found = name;
    if (!ExistingFile(found) || !srecord_file.Open(found))
        return false;
    std::string line;
    while (srecord_file.ReadLine(line)) {
        line.erase(std::remove(line.begin(), line.end(), ' '), line.end());
        line = UpperCaseLine(line);
        if (line.size() > 7 && line[0] == 'S' && (line[1] == '1' || line[1] == '2' || line[1] == '3') &&
            std::all_of(line.begin() + 1, line.end(), is_hex_digit))
            return true;
    }
    return false;
}

// The sibling of `name` with the extension `extension`, beside it.
std::string sibling(const std::string& name, const std::string& extension)
{
    // The extension is cut from the bare file name, so a dot in a directory name does no harm:
    // "a.b.s19" becomes "a.b.MAP".
    std::string base = JustFileName(name);
    size_t dot = base.find_last_of('.');
    if (dot != std::string::npos)
        base.erase(dot);
    return AddBackslash(JustPathName(name)) + base + extension;
}

// A byte of two digits; false when either is no hexadecimal digit.
bool hex_byte(const std::string& line, size_t at, uint8_t& value)
{
    if (at + 2 > line.size() || !is_hex_digit(line[at]) || !is_hex_digit(line[at + 1]))
        return false;
    value = static_cast<uint8_t>(16 * HexDigitValue(static_cast<unsigned char>(line[at])) +
                                 HexDigitValue(static_cast<unsigned char>(line[at + 1])));
    return true;
}

// Puts the next S1, S2 or S3 record into the loader state. Length and address are stored only once
// all digits are read, so a record with a bad digit leaves the length at 0. At the end of the file
// both the length and the load error are 0.
void read_line()
{
    record_had_no_data = false;
    SetLoadError(0);
    SetRecordLength(0);
    if (!srecord_file_open)
        return;
    std::string line;
    for (;;) {
        if (!srecord_file.ReadLine(line))
            return;
        line = UpperCaseLine(TrimLine(line));
        // Every record is read whole; none is longer than 255 bytes.
        if (line.size() > kLongestRecordLine && line[0] == 'S' && line.size() > 1 && line[1] >= '0' &&
            line[1] <= '9') {
            SetLoadError(kLineTooLong);
            return;
        }
        if (line.size() >= 8 && line[0] == 'S' && (line[1] == '1' || line[1] == '2' || line[1] == '3'))
            break;
    }
    // The address has one byte more than the type digit: S1 has 2, S2 has 3 and S3 has 4.
    size_t address_bytes = static_cast<size_t>(line[1] - '0') + 1;
    uint8_t count = 0;
    if (!hex_byte(line, 2, count)) {
        SetLoadError(kBadHexCharacter);
        return;
    }
    // The count covers the address, the data and the checksum.
    if (count < address_bytes + 1) {
        SetLoadError(kNoData);
        return;
    }
    // The type and count take 4 characters and each counted byte 2, so a count of 5 needs 14
    // characters. Anything beyond that is ignored.
    if (4 + 2 * size_t{count} > line.size()) {
        SetLoadError(kBadHexCharacter);
        return;
    }
    uint8_t sum = count;
    uint32_t address = 0;
    for (size_t i = 0; i < address_bytes; ++i) {
        uint8_t b = 0;
        if (!hex_byte(line, 4 + 2 * i, b)) {
            SetLoadError(kBadHexCharacter);
            return;
        }
        address = address << 8 | b;
        sum = static_cast<uint8_t>(sum + b);
    }
    // For "S1051000AABB85" the count 5 less 2 address bytes and the checksum leaves 2 data bytes,
    // which start at character 8.
    size_t length = count - address_bytes - 1;
    size_t at = 4 + 2 * address_bytes;
    RecordData data{};
    for (size_t i = 0; i < length; ++i, at += 2) {
        if (!hex_byte(line, at, data[i])) {
            SetLoadError(kBadHexCharacter);
            return;
        }
        sum = static_cast<uint8_t>(sum + data[i]);
    }
    uint8_t k = 0;
    if (!hex_byte(line, at, k)) {
        SetLoadError(kBadHexCharacter);
        return;
    }
    SetRecordLength(static_cast<uint16_t>(length));
    SetRecordAddress(address);
    if (length > 0)
        SetRecordData(data);
    else
        record_had_no_data = true;
    // The low byte of count, address, data and checksum together must be FF. In "S1051000AABB85"
    // the sum is 7A, and 7A + 85 = FF. The record is already stored when this fails, so the host
    // must look at the load error.
    if (GetSkipSRecordChecksum() == 0 && static_cast<uint8_t>(k + sum) != 0xFF)
        SetLoadError(kBadChecksum);
}

// A zero-ended name from the map; false when the file ends inside it.
bool read_name(std::string& name)
{
    name.clear();
    uint8_t b = 0;
    for (;;) {
        if (!map_file.ReadByte(b))
            return false;
        if (b == 0)
            return true;
        // Characters beyond the limit are read but dropped, so the cursor still ends behind the
        // zero, where the next entry starts.
        if (name.size() < kShortStringMax)
            name += static_cast<char>(b);
    }
}

}  // namespace

void SRecordSetFormatName() { SetFormatName("S-RECORD/Orlen-MAP"); }

void SRecordMakeErrorText()
{
    if (SetSharedErrorText(GetLoadError(), unreadable_name))
        return;
    switch (GetLoadError()) {
    case kNoFiles:
        SetErrorText("ERROR - Neither MAP nor S-Record file " + GetLoadFileName() + " exists.");
        break;
    case kBadHexCharacter:
        SetErrorText("ERROR - Invalid HEX character in S-Record file.");
        break;
    case kBadChecksum:
        SetErrorText("ERROR - Invalid Checksum in S-Record file.");
        break;
    case kBadMapHeader:
        SetErrorText("ERROR - Invalid header in MAP file.");
        break;
    case kTooManyFiles:
        SetErrorText("ERROR - To Many Files or Insufficient Space.");
        break;
    case kNoRoomForLines:
        SetErrorText("ERROR - Insufficient Space for Debug Line Numbers.");
        break;
    case kNoRoomForSymbols:
        SetErrorText("ERROR - Insufficient Space for Debug Symbols.");
        break;
    case kNoData:
        SetErrorText("ERROR - An S-record line contains no data.");
        break;
    case kLineTooLong:
        SetErrorText("ERROR - S-Record line longer than " + std::to_string(kLongestRecordLine) + " characters.");
        break;
    default:
        SetErrorText("ERROR - Unknown");
        break;
    }
}

void SRecordReadNextRecord()
{
    do
        read_line();
    while (record_had_no_data && GetLoadError() == 0);
}

void SRecordOpen()
{
    map_file_open = srecord_file_open = false;
    map_file.Close();
    srecord_file.Close();
    SetLoadError(0);
    std::string name = GetLoadFileName();
    if (uint8_t unusable = UnusableFileError(name)) {
        unreadable_name = name;
        SetLoadError(unusable);
        return;
    }
    // A file that exists and cannot be read fails the open.
    auto unreadable = [&](const std::string& candidate) {
        std::string found = candidate;
        LoaderFile probe;
        if (ExistingFile(found) && !probe.Open(found)) {
            unreadable_name = found;
            SetLoadError(kLoadReadFailure);
            return true;
        }
        return false;
    };
    std::string found = name;
    // A named file that exists must itself be a map or an S-record file; its siblings are then
    // tried only for the other half. A name that does not exist can still load through its
    // siblings.
    if (ExistingFile(found)) {
        if (unreadable(found))
            return;
        map_file_open = is_map_file(found);
        if (!map_file_open) {
            map_file.Close();
            srecord_file_open = is_srecord_file(found);
            if (!srecord_file_open)
                srecord_file.Close();
        }
        if (!map_file_open && !srecord_file_open) {
            SetLoadError(kNoFiles);
            return;
        }
    }
    if (!map_file_open) {
        std::string candidate = sibling(name, ".MAP");
        if (unreadable(candidate))
            return;
        map_file_open = is_map_file(candidate);
        if (!map_file_open)
            map_file.Close();
    }
    if (!srecord_file_open) {
        std::string candidate = sibling(name, ".S19");
        // The map may be open already, so it is closed again before the open fails.
        if (unreadable(candidate)) {
            map_file.Close();
            map_file_open = false;
            return;
        }
        srecord_file_open = is_srecord_file(candidate);
        if (!srecord_file_open)
            srecord_file.Close();
    }
    if (srecord_file_open)
        srecord_file.Seek(0);
    if (!map_file_open && !srecord_file_open)
        SetLoadError(kNoFiles);
}

void SRecordClose()
{
    if (srecord_file_open)
        srecord_file.Close();
    if (map_file_open)
        map_file.Close();
    srecord_file_open = map_file_open = false;
}

// Does nothing, and reports no error, without a map: code can be loaded alone. What was stored
// before an error stays in the store.
void MapLoadDebugInfo()
{
    SetLoadError(0);
    if (!map_file_open)
        return;
    map_file.Seek(static_cast<int64_t>(kSignatureLength));
    uint8_t marker = 0, high = 0, low = 0, file_count = 0;
    if (!map_file.ReadByte(marker) || !map_file.ReadByte(high) || !map_file.ReadByte(low) ||
        (high == 0 && low == 0) || marker != 0x1A || !map_file.ReadByte(file_count)) {
        SetLoadError(kBadMapHeader);
        return;
    }
    // The map numbers its files from 1; the store numbers them after the
    // files it already holds.
    int32_t first_file = GetSourceFileCount();
    std::string name;
    // The count in first_file is taken before this loop adds names. With 3 files held before, the
    // map's file 2 becomes file 5.
    for (uint8_t i = 0; i < file_count; ++i) {
        if (!read_name(name)) {
            SetLoadError(kBadMapHeader);
            return;
        }
        if (!PutDebugFile(name)) {
            SetLoadError(kTooManyFiles);
            return;
        }
    }
    // Entries to the end of the file; one cut short by the end is dropped.
    uint8_t entry[7];
    while (map_file.Read(entry, sizeof entry) == sizeof entry && read_name(name)) {
        int32_t address = static_cast<int32_t>(uint32_t{entry[0]} | uint32_t{entry[1]} << 8 |
                                               uint32_t{entry[2]} << 16 | uint32_t{entry[3]} << 24);
        uint8_t file_number = entry[4];
        int32_t line_number = entry[5] << 8 | entry[6];
        if (file_number != 0 && file_number <= file_count && line_number != 0 &&
            !PutDebugLine(static_cast<uint32_t>(address), first_file + file_number, line_number)) {
            SetLoadError(kNoRoomForLines);
            return;
        }
        if (!name.empty()) {
            DebugSymbol* symbol = nullptr;
            // The scope from 0 to -1 has size -1, which puts the symbol ahead of namesakes with a
            // scope of 0 or more.
            if (PutDebugSymbol(0, 1, 0, nullptr, 0, -1, address, {}, name, nullptr))
                symbol = GetLastSymbol();
            if (symbol == nullptr || !PutDebugAddress(address, symbol)) {
                SetLoadError(kNoRoomForSymbols);
                return;
            }
        }
    }
}

void SRecordGetNameAndFilter(std::string& text) { text = "S-RECORD/Orlen-MAP Object/Debug | *.map;*.s19"; }

}  // namespace bdmpod::loaders
