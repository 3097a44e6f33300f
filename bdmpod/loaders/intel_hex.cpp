/*
 * Decodes colon-led lines of hex digits into one address, length and data block per call.
 * IntelHexOpen finds the file and resets the state; IntelHexRead then calls read_line until it
 * meets a data record, an error or the end of the file. The upper half of the address comes from
 * separate records and is carried from line to line. An error closes the file, so later reads
 * deliver an empty record. The state lives at file level, so one file is read at a time.
 */
#include "bdmpod/loaders/intel_hex.h"

#include <algorithm>

#include "bdmpod/core/strings.h"
#include "bdmpod/loaders/loader_common.h"
#include "bdmpod/loaders/loader_file.h"
#include "bdmpod/loaders/stores.h"

namespace bdmpod::loaders {

namespace {

enum : uint8_t {
    kNoFile = 1,
    kUnexpectedText = 2,
    kBadChecksum = 3,
    kSegmentAddress = 4,
    kUnknownType = 5,
    kLineTooLong = 6,
};

// The longest record: ":" and 260 bytes (count, offset, type, 255 data
// bytes, checksum) in two digits each.
constexpr size_t kLongestRecordLine = 1 + 2 * 260;

std::string file_name;
LoaderFile file;
bool file_open = false;
// Upper half of the address, set by a type 4 record and added to the data records after it until
// the next one; open_named clears it.
uint32_t extended_address = 0;
// Set when a record was accepted but delivers no data, which makes IntelHexRead go on to the next
// line.
bool record_skipped = false;

// A line of digits and its running 8-bit sum. Reading past the line's end
// marks it short.
struct HexLine {
    // A reference, so the line's string must outlive this object.
    const std::string& text;
    size_t at;
    uint8_t sum = 0;
    bool short_line = false;

    uint8_t byte()
    {
        if (at + 2 > text.size()) {
            short_line = true;
            return 0;
        }
        // "3F" gives 16 * 3 + 15 = 63.
        uint8_t v = static_cast<uint8_t>(16 * HexDigitValue(static_cast<unsigned char>(text[at])) +
                                         HexDigitValue(static_cast<unsigned char>(text[at + 1])));
        at += 2;
        return v;
    }
    uint8_t summed()
    {
        uint8_t v = byte();
        sum = static_cast<uint8_t>(sum + v);
        return v;
    }
};

// The code is set first because the text is made from it. With the file closed, later reads do not
// go on past the error.
void fail(uint8_t code)
{
    SetLoadError(code);
    IntelHexErrorText();
    file.Close();
    file_open = false;
}

// The checksum byte after the decoded fields, when checking is on. False
// when the load failed.
bool check_sum(HexLine& line)
{
    // With checking off, the checksum digits are not even read, so a line may lack them.
    if (GetSkipIntelHexChecksum() != 0)
        return true;
    uint8_t k = line.byte();
    if (line.short_line) {
        fail(kUnexpectedText);
        return false;
    }
    // A good record sums to 0 in 8 bits. For ":0100000005FA" the fields give 1 + 5 = 6, and 6 +
    // 0xFA = 0x100, whose low byte is 0.
    if (static_cast<uint8_t>(line.sum + k) != 0) {
        fail(kBadChecksum);
        return false;
    }
    return true;
}

// True means the name was found, even if reading it failed, so that IntelHexOpen stops there and
// keeps the read error instead of trying another name.
bool open_named(const std::string& name)
{
    std::string found = name;
    if (!ExistingFile(found))
        return false;
    file_name = found;
    if (!file.Open(found)) {
        SetLoadError(kLoadReadFailure);
        IntelHexErrorText();
        return true;
    }
    extended_address = 0;
    record_skipped = false;
    file_open = true;
    return true;
}

void read_line()
{
    // Cleared on entry so that the end of the file leaves length 0, error 0 and no skip, which
    // ends the loop in IntelHexRead.
    record_skipped = false;
    SetLoadError(0);
    SetRecordLength(0);
    SetRecordAddress(0);
    if (!file_open || file.AtEnd())
        return;
    std::string text;
    file.ReadLine(text);
    text = UpperCaseLine(text);
    while (TrimLine(text).empty() && !file.AtEnd())
        file.ReadLine(text);
    if (TrimLine(text).empty())
        return;
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    // Every record is read whole; none is longer than 255 data bytes.
    if (TrimLine(text).size() > kLongestRecordLine) {
        fail(kLineTooLong);
        return;
    }
    if (text.empty() || text[0] != ':') {
        fail(kUnexpectedText);
        return;
    }
    HexLine line{text, 1};
    uint8_t count = line.summed();
    uint16_t offset = static_cast<uint16_t>(line.summed() << 8);
    offset = static_cast<uint16_t>(offset | line.summed());
    uint8_t type = line.summed();
    // Every field the record's count and type demand must lie in the line.
    if (line.short_line) {
        fail(kUnexpectedText);
        return;
    }
    switch (type) {
    case 0: {
        if (count == 0)
            return;
        // Tested before length, address or data are set, so a cut-off line delivers nothing.
        if (line.at + 2u * count > text.size()) {
            fail(kUnexpectedText);
            return;
        }
        SetRecordLength(count);
        // With 0x08000000 from a type 4 record and offset 0x0100 the address is 0x08000100.
        uint32_t address = extended_address + offset;
        SetRecordAddress(address == 0xFFFFFFFFu ? 0 : address);
        RecordData data{};
        for (uint8_t i = 0; i < count; ++i)
            data[i] = line.summed();
        SetRecordData(data);
        // The result needs no test: on a mismatch the load error is set, and that marks the data
        // already handed over as bad.
        check_sum(line);
        return;
    }
    // An end record does not stop the reading; it is skipped and lines are read until the file
    // runs out.
    case 1:
        if (check_sum(line))
            record_skipped = true;
        return;
    case 2:
        fail(kSegmentAddress);
        return;
    // Start address records hold no program bytes and are passed over without a checksum test.
    case 3:
    case 5:
        record_skipped = true;
        return;
    case 4: {
        uint8_t high = line.summed();
        uint8_t low = line.summed();
        if (line.short_line) {
            fail(kUnexpectedText);
            return;
        }
        // Bytes 08 and 00 give 0x08000000.
        extended_address = (uint32_t{high} << 24) + (uint32_t{low} << 16);
        if (check_sum(line))
            record_skipped = true;
        return;
    }
    default:
        fail(kUnknownType);
        return;
    }
}

}  // namespace

// The 16-bit result keeps 0xFFFF apart from the value of a digit. A caller that must refuse G to P
// has to test the character itself, as the decimal and hex fields of the ImageCraft loader do.
uint16_t HexDigitValue(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c == 'G')
        return 0;
    if (c >= 'H' && c <= 'P')
        return c - 'H' + 1;
    return 0xFFFF;
}

void IntelHexSetName() { SetFormatName("Intel Hexadecimal"); }

void IntelHexErrorText()
{
    if (SetSharedErrorText(GetLoadError(), file_name))
        return;
    switch (GetLoadError()) {
    case kNoFile:
        SetErrorText("ERROR - File " + file_name + " does not exist");
        break;
    case kUnexpectedText:
        SetErrorText("ERROR - Unexpected text in file " + file_name);
        break;
    case kBadChecksum:
        SetErrorText("ERROR - Invalid checksum in file");
        break;
    case kSegmentAddress:
        SetErrorText("ERROR - Extended Segment Address Record not supported");
        break;
    case kUnknownType:
        SetErrorText("ERROR - Unknown record type");
        break;
    case kLineTooLong:
        SetErrorText("ERROR - Line longer than " + std::to_string(kLongestRecordLine) + " characters in file " +
                     file_name);
        break;
    default:
        SetErrorText("ERROR - Unknown");
        break;
    }
}

void IntelHexRead()
{
    do
        read_line();
    while (GetLoadError() == 0 && record_skipped);
}

void IntelHexOpen()
{
    file_open = false;
    SetLoadError(0);
    file_name = GetLoadFileName();
    std::string given = file_name;
    if (uint8_t unusable = UnusableFileError(given)) {
        SetLoadError(unusable);
        IntelHexErrorText();
        return;
    }
    // The name goes first as given, then with the hex extension. If neither is found, the error
    // names the given one.
    if (open_named(given))
        return;
    if (!given.empty() && open_named(ForceExtension(given, "hex")))
        return;
    file_name = given;
    SetLoadError(kNoFile);
    IntelHexErrorText();
}

void IntelHexClose()
{
    if (file_open)
        file.Close();
    file_open = false;
}

void IntelHexLoadDebug() { SetLoadError(0); }

void IntelHexFilter(std::string& text) { text = "Intel Hexadecimal | *.hex"; }

}  // namespace bdmpod::loaders
