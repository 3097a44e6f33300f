/*
 * Reads the records of an IEEE 695 object file, with one function for each kind of record handled.
 * The functions share the global reader, whose current byte is a lookahead that ReadOn moves
 * forward. GetHexNumber and GetStr stop on the last byte of what they read, so a record reader
 * calls ReadOn after each one to reach the next item. A record that reads well leaves current on
 * the first byte after it, ready for the next command. Some readers check their command byte
 * themselves, while others step past it unchecked and rely on the caller. Load data goes out
 * through the shared record address, length and data setters.
 */
#include "bdmpod/loaders/ieee695_reader.h"

#include "bdmpod/core/strings.h"
#include "bdmpod/loaders/loader_common.h"
#include "bdmpod/loaders/loader_trace.h"
#include "bdmpod/loaders/stores.h"

namespace bdmpod::loaders::ieee695 {

// There is a single instance, so one file is read at a time. Results such as last_number and
// last_name are overwritten by the next successful number or string, and a caller that needs one
// for longer has to copy it first.
Reader reader;

namespace {

// Both values lie above the lead bytes GetHexNumber accepts for numbers, so one look at current
// tells a parenthesised expression from a plain number.
constexpr uint8_t kParenOpen = 0xBE;
constexpr uint8_t kParenClose = 0xBF;

// A reader's failure: its trace line, the end of its trace level, false.
bool fail_leave(const char* line)
{
    // Call this only after TraceEnter: it closes one trace level, and a reader that has opened
    // none would unbalance the nesting.
    TraceLine(line);
    TraceLeave();
    return false;
}

// A failure already traced by the reader that met it.
bool leave_false()
{
    TraceLeave();
    return false;
}

// Appends an ATN value; values after the fiftieth overwrite the fiftieth.
void append_atn_value(int32_t value)
{
    // The count grows before the write, so count - 1 is the slot to fill: the first value takes
    // the count from 0 to 1 and lands in slot 0. At the limit the count stays put, which keeps the
    // index inside the array.
    if (reader.atn_value_count < kAtnValuesMax)
        ++reader.atn_value_count;
    reader.atn_values[reader.atn_value_count - 1] = value;
}

// A number, then read on; false when it cannot be read.
bool number_then_read_on()
{
    if (!GetHexNumber())
        return false;
    ReadOn();
    return true;
}

// A number traced after its label (hexadecimal, 8 digits), then read on;
// false (with `failure` traced) when it cannot be read.
bool labelled_number(const char* label, const char* failure)
{
    if (!GetHexNumber()) {
        TraceLine(failure);
        return false;
    }
    // The trace text is built only when tracing is on, which saves the string work on ordinary
    // loads. The cast to unsigned shows a value with its top bit set as its plain 32-bit pattern.
    if (TraceEnabled())
        TraceLine(label + TraceHex32(static_cast<uint32_t>(reader.last_number)));
    ReadOn();
    return true;
}

// The letter of an AS or AT record as text ('I' for 0xC9).
std::string letter_of(uint8_t letter) { return std::string(1, static_cast<char>(letter & 0x7F)); }

}  // namespace

// Records the load error whether or not tracing is on. The result is false in every case, so a
// reader can set the error and leave with a single return statement.
bool Fail(uint8_t code)
{
    SetLoadError(code);
    if (TraceEnabled())
        TraceLine("Error! " + ErrorTextOf(code));
    return false;
}

// Moves the lookahead by one byte. At the end of the file current keeps its old value and only
// read_count drops to 0, so a loop that tests current alone could see the same byte for ever; such
// loops must also check read_count or this result.
bool ReadOn()
{
    uint8_t b = 0;
    if (!reader.file.ReadByte(b)) {
        reader.read_count = 0;
        return false;
    }
    reader.current = b;
    reader.read_count = 1;
    return true;
}

// Concerns the file position, not the lookahead: after the last byte is read, current still holds
// a byte nobody has used. That is why SkipMiscellaneous tests read_count as well.
bool AtFileEnd() { return reader.file.AtEnd(); }
// Moves the file position but leaves current and read_count as they were, so ReadOn has to follow
// before any record reader is called.
void SeekTo(int64_t position) { reader.file.Seek(position); }

// Decodes the number that starts at current into last_number and stops on its last byte, or on the
// closing parenthesis. A byte below 0x80 is the value itself; 0x80 to 0x84 gives the count of
// big-endian bytes that follow. So 0x25 yields 0x25, 0x82 0x12 0x34 yields 0x1234, and 0x80 alone
// yields 0. On failure last_number keeps its earlier value.
bool GetHexNumber()
{
    TraceText("Get_HexNumber:");
    bool parenthesised = reader.current == kParenOpen;
    if (parenthesised && !ReadOn()) {
        TraceLine("Error - Reading hexnumber.");
        return Fail(kBadNumber);
    }
    uint8_t first = reader.current;
    if (first < 0x80) {
        reader.last_number = first;
        if (TraceEnabled())
            TraceLine("TRUE! Hexnumber = data_byte = $" + TraceHex8(first));
    } else if (first <= 0x84) {
        uint32_t value = 0;
        // Each step moves the earlier bytes up by eight bits: for 0x82 0x12 0x34 the value goes 0,
        // 0x12, 0x1234. Four bytes at most fill the 32 bits exactly, so nothing is shifted out.
        for (int i = 0; i < first - 0x80; ++i) {
            // A number cut short by the end of the file is no number.
            if (!ReadOn()) {
                TraceLine("Error - Reading hexnumber.");
                return Fail(kBadNumber);
            }
            value = value << 8 | reader.current;
        }
        // The result is signed: four bytes of 0xFF are stored as -1. Code that uses last_number as
        // an index must therefore check for negative values too.
        reader.last_number = static_cast<int32_t>(value);
        if (TraceEnabled())
            TraceLine("TRUE! reading hexnumber=$" + TraceHex32(value));
    } else {
        if (TraceEnabled())
            TraceLine("data_byte=$" + TraceHex8(first));
        TraceLine("Error - Reading hexnumber.");
        // Lead bytes 0x85 to 0x88 announce five to eight bytes, more than last_number can hold,
        // and get their own error code. Higher bytes do not start a number at all; the default
        // case of GetAtn uses this failure to find the end of its list.
        return Fail(first <= 0x88 ? kNumberTooLarge : kBadNumber);
    }
    if (parenthesised) {
        // Only the first number in the parentheses counts; the rest of the expression is passed
        // over up to its closing byte. If the file ends first, this is traced but the number
        // already read still stands.
        while (ReadOn() && reader.current != kParenClose) {
        }
        if (reader.current != kParenClose)
            TraceLine("Error - Cant find expression ending.");
    }
    return true;
}

// Reads a string whose length is in current, then that many characters, and stops on the last one:
// 0x03 0x41 0x42 0x43 gives "ABC" with current at 0x43. A length of 0 gives an empty name and
// leaves current on the length byte. last_name changes only when the whole string was read.
bool GetStr()
{
    uint8_t length = reader.current;
    if (TraceEnabled())
        TraceEnter("Get_str:  Count size is $" + TraceHex8(length));
    if (length >= 0x80) {
        Fail(kBadString);
        return fail_leave("Error - String couldn't be found.");
    }
    std::string name;
    for (uint8_t i = 0; i < length; ++i) {
        if (!ReadOn()) {
            Fail(kBadString);
            return fail_leave("Error - String couldn't be found.");
        }
        name += static_cast<char>(reader.current);
    }
    reader.last_name = name;
    if (TraceEnabled())
        TraceLine("TRUE! Success. Name_Str='" + name + "'");
    TraceLeave();
    return true;
}

// Passes over consecutive numbers and parenthesised expressions from current, ending on the first
// byte that starts neither, or at the end of the file. If current is already such a byte, nothing
// is consumed. last_number is overwritten on the way, so save it before the call if it is still
// needed.
void SkipNumbers()
{
    TraceEnter("skip_numbers: Skipping following numbers:");
    while (reader.current < 0x89 || reader.current == kParenOpen) {
        if (!GetHexNumber())
            TraceLine("  Number not skipped.");
        else if (TraceEnabled())
            TraceLine("  skipped hexnumber=$" + TraceHex32(static_cast<uint32_t>(reader.last_number)));
        // This step is taken even after a number that could not be read, so a lead byte such as
        // 0x85 cannot hold the loop in place. The break is needed because current stays unchanged
        // at the end of the file.
        if (!ReadOn())
            break;
    }
    TraceLeave();
}

// Steps past the command byte without checking it and reads one or two strings. Only the last one
// read remains in last_name; the first survives only in the trace.
bool GetMb()
{
    TraceEnter("Get_mb: Get Module Begin Info");
    ReadOn();
    if (!GetStr())
        return leave_false();
    if (TraceEnabled())
        TraceLine("String1 Read = '" + reader.last_name + "'");
    ReadOn();
    // The second string is optional. A byte below 0x80 can be its length, while a higher one
    // already belongs to the next record and must be left in current.
    if (reader.current < 0x80) {
        if (!GetStr())
            return leave_false();
        if (TraceEnabled())
            TraceLine("String2 Read = '" + reader.last_name + "'");
        ReadOn();
    }
    TraceLine("TRUE. Success!");
    TraceLeave();
    return true;
}

// The sizes and the byte order are traced but not kept in fields of their own, so the data loaded
// later is not rearranged according to them.
bool GetAd()
{
    TraceEnter("GET_AD: Reading Addressing info ... ");
    ReadOn();
    if (!GetHexNumber())
        return fail_leave("Error reading Bits per MAU.");
    if (TraceEnabled())
        TraceLine("Bits per MAU = " + LongToStr(reader.last_number));
    ReadOn();
    // The second number is optional, and a byte order mark is looked for only after it. Without
    // the number, current is already the next record's first byte.
    if (reader.current < 0x89) {
        if (!GetHexNumber())
            return fail_leave("Error reading MAUs per address.");
        if (TraceEnabled())
            TraceLine("MAUs per Max Address = " + LongToStr(reader.last_number));
        ReadOn();
        if (reader.current == 0xCC || reader.current == 0xCD) {
            TraceLine(reader.current == 0xCC ? "Addresses are MSB First." : "Addresses are LSB First.");
            ReadOn();
        }
    }
    TraceLine("TRUE! Success!");
    TraceLeave();
    return true;
}

// Entered with current on the byte before the letter; that byte is not checked. The letter picks
// the kind of assignment, and letters with no use here still have their numbers consumed so that
// the next record lines up.
bool GetAs()
{
    TraceEnter("GET_AS: Reading AS?...");
    ReadOn();
    uint8_t letter = reader.current;
    switch (letter) {
    case 0xC1:
    case 0xC2:
    case 0xC6:
    case 0xCC:
    case 0xCD:
    case 0xD2:
    case 0xD8: {
        ReadOn();
        // The record is ignored; its first number names the section.
        int32_t section = 0;
        // The section is taken apart from the other numbers because SkipNumbers would overwrite
        // last_number. It stays 0 when no number follows the letter or the first one cannot be
        // read.
        if ((reader.current < 0x89 || reader.current == kParenOpen) && GetHexNumber()) {
            section = reader.last_number;
            ReadOn();
        }
        SkipNumbers();
        if (TraceEnabled())
            TraceLine("Warning - AS" + letter_of(letter) + " Ignored.(Section $" +
                      TraceHex32(static_cast<uint32_t>(section)) + ")");
        break;
    }
    case 0xC7: {
        // Cleared before the address is read, so the request to stop holds even when the number
        // that follows is malformed.
        reader.keep_going = false;
        TraceLine("Load stopped because ASG command encountered.");
        ReadOn();
        if (!GetHexNumber())
            return fail_leave("Error - ASG - Reading code execution start.");
        PrintMessageLine("Note - Execution start record found. Start address = $" +
                         LongToHex(static_cast<uint32_t>(reader.last_number)));
        if (TraceEnabled())
            TraceLine("Warning - ASG Code Execution Start Record Ignored($" +
                      TraceHex32(static_cast<uint32_t>(reader.last_number)) + ")");
        ReadOn();
        break;
    }
    case 0xC9:
        GetAsi();
        break;
    case 0xCE:
        GetAsn(false);
        break;
    case 0xD0: {
        ReadOn();
        if (!GetHexNumber())
            return fail_leave("Error ASP 1 (Binary Load Pointer) - Invalid number.");
        // The next GetHexNumber overwrites last_number, so the section is copied first. It serves
        // only the trace; the second number is what becomes the record address.
        int32_t section = reader.last_number;
        ReadOn();
        if (!GetHexNumber())
            return fail_leave("Error ASP 2 (Binary Load Pointer) - Invalid number.");
        reader.symbol_value = reader.last_number;
        // GetLd later adds the record length to this address to work out where the next data
        // belongs.
        SetRecordAddress(static_cast<uint32_t>(reader.last_number));
        if (TraceEnabled())
            TraceLine("ASP - Binary Load pointer set to $" + TraceHex32(static_cast<uint32_t>(reader.last_number)) +
                      " in section $" + TraceHex32(static_cast<uint32_t>(section)));
        ReadOn();
        break;
    }
    case 0xD3: {
        ReadOn();
        if (!GetHexNumber())
            return fail_leave("Error ASS 1 (Size of Section) - Invalid number.");
        int32_t section = reader.last_number;
        ReadOn();
        if (!GetHexNumber())
            return fail_leave("Error ASS 2 (Size of Section) - Invalid number.");
        if (TraceEnabled())
            TraceLine("Warning - ASS (Size of Section) Ignored.(Section $" +
                      TraceHex32(static_cast<uint32_t>(section)) + "  Value $" +
                      TraceHex32(static_cast<uint32_t>(reader.last_number)) + ")");
        ReadOn();
        break;
    }
    case 0xD7: {
        ReadOn();
        if (!GetHexNumber())
            return fail_leave("Error - Invalid ASW working register value.");
        int32_t index = reader.last_number;
        ReadOn();
        if (!GetHexNumber())
            return fail_leave("Error - ASW value to assign to working register is invalid.");
        // Both bounds are needed: the index is signed, and a four-byte number with its top bit set
        // arrives here as negative. The check has to come before the write into wvar.
        if (index < 0 || index > 7)
            return fail_leave("Error - ASW working register index too large.");
        reader.wvar[static_cast<size_t>(index)] = reader.last_number;
        if (TraceEnabled())
            TraceLine("ASW (Working Register) set. WVAR[$" + TraceHex32(static_cast<uint32_t>(index)) + "]=$" +
                      TraceHex32(static_cast<uint32_t>(reader.last_number)));
        ReadOn();
        break;
    }
    default:
        if (TraceEnabled())
            TraceLine("ERROR - AS" + letter_of(letter) + " Unknown AS type.");
        // Even an unknown letter has its numbers consumed before false is returned, which leaves
        // current on the next byte that is not part of a number.
        ReadOn();
        SkipNumbers();
        TraceLeave();
        return false;
    }
    TraceLine("TRUE. (GET_AS)");
    TraceLeave();
    return true;
}

namespace {

// ASI and ASN: the name index (ignored) and the value; the caller has read
// up to the letter.
bool symbol_value(const char* header, const char* ignored)
{
    TraceEnter(header);
    ReadOn();
    if (!GetHexNumber())
        return fail_leave("Error - Reading symbol name index.");
    if (TraceEnabled())
        TraceLine(ignored + TraceHex32(static_cast<uint32_t>(reader.last_number)) + ")");
    ReadOn();
    if (!GetHexNumber())
        return fail_leave("Error - Reading expression value for symbol.");
    reader.symbol_value = reader.last_number;
    if (TraceEnabled())
        TraceLine("Address = $" + TraceHex32(static_cast<uint32_t>(reader.symbol_value)));
    ReadOn();
    TraceLeave();
    return true;
}

}  // namespace

bool GetAsi() { return symbol_value("GET_ASI: ", "ASI Index Ignored.($"); }

// With check set, current must be on 0xE2 and the next byte must be 0xCE. Without it, the caller
// has already read up to the letter, as GetAs has. A failed check returns directly because no
// trace level has been opened yet; symbol_value opens it.
bool GetAsn(bool check)
{
    if (check) {
        if (reader.current != 0xE2) {
            if (TraceEnabled())
                TraceLine("Error - Not an AS Command. Data_Byte=$" + TraceHex8(reader.current));
            return false;
        }
        ReadOn();
        if (reader.current != 0xCE) {
            if (TraceEnabled())
                TraceLine("Error - AS Type was not N it was $" + TraceHex8(reader.current));
            return false;
        }
    }
    return symbol_value("GET_ASN: ", "ASN Index Ignored.($");
}

namespace {

// NN and NI: the index (ignored) and the name.
bool name_record(uint8_t type, const char* header, const char* not_this, const char* ignored)
{
    TraceEnter(header);
    if (reader.current != type)
        return fail_leave(not_this);
    ReadOn();
    if (!GetHexNumber())
        return fail_leave("Error - While reading name index number.");
    if (TraceEnabled())
        TraceLine(ignored + TraceHex32(static_cast<uint32_t>(reader.last_number)) + ")");
    ReadOn();
    if (!GetStr())
        return fail_leave("Error - While reading Name.");
    if (TraceEnabled())
        TraceLine("Name_str ='" + reader.last_name + "'");
    ReadOn();
    TraceLeave();
    return true;
}

}  // namespace

bool GetNn() { return name_record(0xF0, "GET_NN: ", "Error - Encoding is not NN.", "NN Index Ignored.($"); }
bool GetNi() { return name_record(0xE8, "GET_NI: ", "Error - Encoding is not NI.", "NI Index Ignored.($"); }

// Reads the type index, a name index that is dropped, and the type code, then keeps the remaining
// bytes in their encoded form. The index and the code are cut to 16 bits, so 0x12345 would be kept
// as 0x2345.
bool GetTy()
{
    TraceEnter("GET_TY:");
    if (reader.current != 0xF2)
        return fail_leave("Error - Not TY Type.");
    ReadOn();
    if (!GetHexNumber())
        return fail_leave("Error - Reading TY type index.");
    reader.ty_index = static_cast<uint16_t>(reader.last_number);
    ReadOn();
    if (reader.current != 0xCE)
        return fail_leave("Error - Record type is not N ($CE).");
    ReadOn();
    if (!GetHexNumber())
        return fail_leave("Error - Reading name index.");
    TraceLine("Warning - Ignoring Name Index.");
    ReadOn();
    if (!GetHexNumber())
        return fail_leave("Error reading type information.");
    reader.ty_code = static_cast<uint16_t>(reader.last_number);
    ReadOn();
    reader.type_byte_count = 0;
    // The buffer is sized once and reused for later records. Bytes beyond type_byte_count may be
    // left over from an earlier record, so read no further than that count.
    if (reader.type_bytes.size() < kTypeBytesMax)
        reader.type_bytes.assign(kTypeBytesMax, 0);
    auto store = [](uint8_t b) {
        // When the buffer is full, writing goes back to index 4000, and further bytes overwrite
        // the tail while the start is kept. This relies on kTypeBytesMax being greater than 4000.
        if (reader.type_byte_count >= kTypeBytesMax) {
            TraceLine("Error - ACK - More bytes are too long");
            reader.type_byte_count = 4000;
        }
        reader.type_bytes[reader.type_byte_count++] = b;
    };
    bool whole = true;
    // The read_count test ends the loop at the end of the file, where current would otherwise
    // repeat its last byte endlessly. A byte of 0x85 or more also ends the list and stays in
    // current.
    while (whole && reader.current < 0x85 && reader.read_count != 0) {
        uint8_t b = reader.current;
        // The lead byte is stored along with the bytes it announces: 0x82 0x12 0x34 takes three
        // slots. Whoever reads type_bytes has to decode the numbers again.
        store(b);
        if (b >= 0x80) {
            for (int i = 0; i < b - 0x80; ++i) {
                if (!ReadOn()) {
                    TraceLine("Error while reading additional typing information.");
                    whole = false;
                    break;
                }
                store(reader.current);
            }
        }
        if (whole)
            ReadOn();
    }
    if (TraceEnabled()) {
        TraceText("Additional (More_bytes) Type Info = ");
        for (uint16_t i = 0; i < reader.type_byte_count; ++i)
            TraceText(TraceHex8(reader.type_bytes[i]));
        TraceLine(".");
    }
    TraceLeave();
    return true;
}

// With check set, current must be on 0xF1 and followed by 0xCE; otherwise the caller has stopped
// on the letter. Index, type and attribute are read first, and the attribute then decides how many
// values follow. The value count is reset on entry, so values from an earlier record do not carry
// over.
bool GetAtn(bool check)
{
    TraceEnter("get_atn: ");
    reader.atn_value_count = 0;
    if (check) {
        if (reader.current != 0xF1)
            return fail_leave("Error - Not an AT Command.");
        ReadOn();
        if (reader.current != 0xCE)
            return fail_leave("Error - AT type is not N.");
    }
    ReadOn();
    if (!GetHexNumber())
        return fail_leave("Error - while reading index.");
    reader.atn_index = static_cast<uint16_t>(reader.last_number);
    if (TraceEnabled())
        TraceLine("ATN Index Ignored.($" + TraceHex16(reader.atn_index) + ")");
    ReadOn();
    if (!GetHexNumber())
        return fail_leave("Error - while reading type.");
    reader.atn_type = static_cast<uint16_t>(reader.last_number);
    if (TraceEnabled())
        TraceLine("ATN Type = $" + TraceHex16(reader.atn_type));
    ReadOn();
    if (!GetHexNumber())
        return fail_leave("While reading attribute.");
    reader.atn_attribute = static_cast<uint16_t>(reader.last_number);
    if (TraceEnabled())
        TraceLine("ATN Attribute = $" + TraceHex16(reader.atn_attribute));
    ReadOn();
    // The values that follow the attribute, each traced after its label.
    auto value = [](const char* label, const char* failure) {
        if (!labelled_number(label, failure))
            return false;
        append_atn_value(reader.last_number);
        return true;
    };
    bool good = true;
    switch (reader.atn_attribute) {
    case 1: good = value("Stack Offset = $", "Error Reading Stack Offset."); break;
    case 2: good = value("Register Number = $", "Error Reading Register Number."); break;
    case 3:
    case 4:
    case 8: break;
    case 7:
        // The line comes before the column in atn_values, and the column is read only if the line
        // was.
        good = value("Source Line Number = $", "Error Reading Source Line Number.") &&
               value("Source Line Column = $", "Error Reading Source Line Column.");
        break;
    case 10:
        good = value("Locked Register Number = $", "Error Reading Locked Register Number.");
        if (good)
            SkipNumbers();
        break;
    case 62:
    case 63:
    case 64:
        // The first number is dropped and the second is the one kept in misc_count. If either
        // cannot be read, the load error set by GetHexNumber is cleared again and misc_count keeps
        // its earlier value.
        if (number_then_read_on() && GetHexNumber()) {
            reader.misc_count = static_cast<uint16_t>(reader.last_number);
            ReadOn();
        } else {
            SetLoadError(0);
        }
        break;
    case 65:
        if (GetStr()) {
            TraceLine("Ignored - Miscellaneous Record String.");
            ReadOn();
        } else {
            TraceLine("Error reading Miscellaneous record string.");
        }
        break;
    default:
        // An unlisted attribute has no known number of values, so numbers are taken until
        // GetHexNumber refuses one. With 0x05 0x82 0x01 0x00 0xE2 the values are 5 and 0x100, and
        // current stays on 0xE2 for the next record.
        while (reader.read_count != 0 && GetHexNumber()) {
            append_atn_value(reader.last_number);
            if (TraceEnabled())
                TraceLine("ATN_X[$" + TraceHex16(reader.atn_value_count) + "] = $" +
                          TraceHex32(static_cast<uint32_t>(reader.last_number)));
            if (!ReadOn())
                break;
        }
        // The refusal that normally ends the list has set a load error, which has to be cleared or
        // an ordinary record would count as a failed load.
        SetLoadError(0);
        break;
    }
    // A value that could not be read changes only this trace line. The result is still true, and
    // the load error that GetHexNumber set stays in place.
    TraceLine(good ? "Done Reading ATN Record." : "Error - Done Reading ATN Record.");
    TraceLeave();
    return true;
}

// Follows the same steps as GetAtn up to the attribute, but then skips whatever numbers follow
// instead of interpreting them by attribute.
bool GetAti(bool check)
{
    TraceEnter("get_ati: ");
    if (check) {
        if (reader.current != 0xF1)
            return fail_leave("Error - Not an AT Command.");
        ReadOn();
        if (reader.current != 0xC9)
            return fail_leave("Error - AT type is not I.");
    }
    ReadOn();
    if (!GetHexNumber())
        return fail_leave("Error - while reading index.");
    reader.ati_index = static_cast<uint16_t>(reader.last_number);
    if (TraceEnabled())
        TraceLine("ati Index Ignored.($" + TraceHex16(reader.ati_index) + ")");
    ReadOn();
    if (!GetHexNumber())
        return fail_leave("Error - while reading type.");
    reader.ati_type = static_cast<uint16_t>(reader.last_number);
    if (TraceEnabled())
        TraceLine("ati Type = $" + TraceHex16(reader.ati_type));
    ReadOn();
    if (!GetHexNumber())
        return fail_leave("While reading attribute.");
    reader.ati_attribute = static_cast<uint16_t>(reader.last_number);
    if (TraceEnabled())
        TraceLine("ati Attribute = $" + TraceHex16(reader.ati_attribute));
    ReadOn();
    SkipNumbers();
    TraceLine("Done Reading ati Record.");
    TraceLeave();
    return true;
}

// Steps past the command byte, then takes pairs of a letter and a number, one more number, and an
// optional index. The index is the only value stored in a field of its own; the others are just
// traced.
bool GetAt()
{
    TraceEnter("GET_AT: Get Attribute(Warning - only sets index)...");
    TraceLine("GET_AT: Warning - Doesn't support all AT types.");
    ReadOn();
    while (reader.current >= 0xC0 && reader.current <= 0xDF) {
        if (TraceEnabled())
            TraceLine("AT Byte ($C0..$DF) = $" + TraceHex8(reader.current));
        if (!ReadOn())
            return fail_leave("Error Reading AT information.");
        if (!labelled_number("AT Hexnumber = $", "Error - Reading Index."))
            return fail_leave("Error Reading AT information.");
    }
    if (!GetHexNumber())
        return fail_leave("Error Reading AT information.");
    if (TraceEnabled())
        TraceLine("AT Hexnumber2 = $" + TraceHex32(static_cast<uint32_t>(reader.last_number)));
    // Zero stands when the record has no index. A byte above 0x88 at this point already belongs to
    // the next record.
    reader.attribute_number = 0;
    ReadOn();
    if (reader.current > 0x88) {
        TraceLeave();
        return true;
    }
    if (!GetHexNumber())
        return fail_leave("Error - Reading Index.");
    reader.attribute_number = static_cast<uint16_t>(reader.last_number);
    if (TraceEnabled())
        TraceLine("Index = $" + TraceHex16(reader.attribute_number));
    ReadOn();
    // Extra numbers are consumed so that the next record lines up. The read_count test matters at
    // the end of the file, where current would still look like a number.
    while (reader.current <= 0x88 && reader.read_count != 0)
        if (!labelled_number("AT Hexnumber3 = $", "Error Reading AT information."))
            return leave_false();
    TraceLeave();
    return true;
}

// Passes over count records after first skipping loose numbers; a count of 0 skips just those
// numbers. Each record must be an ATN or an ASN, because a first byte other than 0xF1 is handed to
// GetAsn, whose check rejects all but 0xE2 0xCE. The skipped records still overwrite fields such
// as symbol_value and the atn values.
bool SkipMiscellaneous(uint16_t count)
{
    TraceEnter("SKIP_MISCELLANEOUS RECORDS");
    SkipNumbers();
    for (uint16_t i = 0; i < count; ++i) {
        if (TraceEnabled())
            TraceLine("SKIPPING routine " + LongToStr(i + 1) + "/" + LongToStr(count) + ".");
        // Records cut short by the end of the file end the skip.
        if (AtFileEnd() && reader.read_count == 0)
            return fail_leave("Error skipping routine.");
        bool good = reader.current == 0xF1 ? GetAtn(true) : GetAsn(true);
        if (!good)
            return fail_leave("Error skipping routine.");
    }
    TraceLine("Done skipping miscellaneous records.");
    TraceLeave();
    return true;
}

bool GetBb()
{
    TraceEnter("GET_BB: Reading Block type ... ");
    if (reader.current != 0xF8) {
        if (TraceEnabled())
            TraceLine("Error. Byte was not BB (Begin Block). Byte was $" + TraceHex8(reader.current));
        TraceLeave();
        return false;
    }
    ReadOn();
    if (!labelled_number("Block Type = $", "Error reading block type (hexnumber)."))
        return leave_false();
    reader.block_type = reader.last_number;
    if (!labelled_number(" Block Length = $", "Error reading block length."))
        return leave_false();
    reader.block_length = reader.last_number;
    if (!GetStr())
        return fail_leave("Error reading block name.");
    // Copied because the next string read replaces last_name, while the block name may be needed
    // for longer.
    reader.block_name = reader.last_name;
    if (TraceEnabled())
        TraceLine("Block Name = '" + reader.block_name + "'");
    ReadOn();
    TraceLine("GET_BB = TRUE");
    TraceLeave();
    return true;
}

// Consumes one byte and returns true whatever it was; a byte other than 0xF9 is only traced. A
// caller cannot tell from the result whether the block really ended here.
bool GetBe()
{
    if (reader.current != 0xF9) {
        if (TraceEnabled())
            TraceLine("GET_BE: ERROR!!! Read byte=$" + TraceHex8(reader.current) + "Should have been $F9.");
    } else {
        TraceLine("GET_BE: Block end read properly.");
    }
    ReadOn();
    return true;
}

bool GetSb()
{
    TraceText("GET_SB (Section Begin): ");
    ReadOn();
    if (!GetHexNumber()) {
        TraceLine("Error - While reading SB (Section Number) value.");
        return false;
    }
    if (TraceEnabled())
        TraceLine("Success/Warning - Ignoring Properly read SB value($" +
                  TraceHex32(static_cast<uint32_t>(reader.last_number)) + ")");
    ReadOn();
    return true;
}

// Stores the repetition count and does nothing else with it; no data is repeated in this function.
bool GetRe()
{
    TraceEnter("GET_RE: Replicate Command...");
    ReadOn();
    if (!GetHexNumber())
        return fail_leave("Error - While reading RE (repetition) value.");
    reader.repeat_count = reader.last_number;
    if (TraceEnabled())
        TraceLine("Success - Repeat_load=$" + TraceHex32(static_cast<uint32_t>(reader.repeat_count)));
    ReadOn();
    TraceLeave();
    return true;
}

// Reads one run of data: current holds the count, 0 to 127, and that many bytes follow. They are
// read straight from the file, so current still holds the count until the final ReadOn brings in
// the next count or command. False means there is no further run or the run was cut short; only
// the second sets a load error.
bool SendLoad()
{
    TraceEnter("SEND_LOAD:");
    if (reader.current >= 0x80 || reader.read_count == 0) {
        if (TraceEnabled())
            TraceLine("Exiting - no more data.($" + TraceHex8(reader.current) + ")");
        TraceLeave();
        return false;
    }
    uint8_t count = reader.current;
    RecordData data{};
    // A count that promises more bytes than the file holds ends the data.
    size_t got = reader.file.Read(data.data(), count);
    if (TraceEnabled())
        TraceLine("Success - Attempt Read Length=$" + TraceHex8(count) + " - Actual Load Length=$" +
                  TraceHex8(static_cast<uint32_t>(got)));
    if (got != count) {
        // The length is cleared so that a partial run is not taken for data; the bytes that did
        // arrive are not passed on.
        SetRecordLength(0);
        Fail(kBadSectionAddress);
        TraceLeave();
        return false;
    }
    SetRecordLength(count);
    SetRecordData(data);
    if (TraceEnabled()) {
        TraceText("Bytes : ");
        for (uint8_t i = 0; i < count; ++i)
            TraceText(TraceHex8(data[i]));
        TraceLine(".");
    }
    ReadOn();
    TraceLeave();
    return true;
}

// Steps past the command byte and loads the first run of data. The result is true even when
// SendLoad fails, so look at load_continue to learn whether data was read.
bool GetLd()
{
    TraceEnter("GET_LD:");
    ReadOn();
    reader.load_continue = SendLoad();
    // This must follow SendLoad, which sets the length. With the record address at 0x1000 and a
    // run of 0x20 bytes, next_address becomes 0x1020; after a run cut short the length is 0 and it
    // equals the record address.
    reader.next_address = static_cast<int32_t>(GetRecordLength() + GetRecordAddress());
    if (TraceEnabled())
        TraceLine(std::string(reader.load_continue ? "Send_load_continue=TRUE" : "Send_load_continue=FALSE") +
                  "  Address_Remaining=$" + TraceHex32(static_cast<uint32_t>(reader.next_address)));
    TraceLeave();
    return true;
}

}  // namespace bdmpod::loaders::ieee695
