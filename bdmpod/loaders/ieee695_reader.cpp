#include "bdmpod/loaders/ieee695_reader.h"

#include "bdmpod/core/strings.h"
#include "bdmpod/loaders/loader_common.h"
#include "bdmpod/loaders/loader_trace.h"
#include "bdmpod/loaders/stores.h"

namespace bdmpod::loaders::ieee695 {

Reader reader;

namespace {

constexpr uint8_t kParenOpen = 0xBE;
constexpr uint8_t kParenClose = 0xBF;

bool fail_number(uint8_t code)
{
    SetLoadError(code);
    return false;
}

// Appends an ATN value; values after the fiftieth overwrite the fiftieth.
void append_atn_value(int32_t value)
{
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

}  // namespace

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

bool AtFileEnd() { return reader.file.AtEnd(); }
void SeekTo(int64_t position) { reader.file.Seek(position); }

bool GetHexNumber()
{
    bool parenthesised = reader.current == kParenOpen;
    if (parenthesised && !ReadOn())
        return fail_number(kBadNumber);
    uint8_t first = reader.current;
    if (first < 0x80) {
        reader.last_number = first;
    } else if (first <= 0x84) {
        uint32_t value = 0;
        for (int i = 0; i < first - 0x80; ++i) {
            // A number cut short by the end of the file is no number.
            if (!ReadOn())
                return fail_number(kBadNumber);
            value = value << 8 | reader.current;
        }
        reader.last_number = static_cast<int32_t>(value);
    } else if (first <= 0x88) {
        return fail_number(kNumberTooLarge);
    } else {
        return fail_number(kBadNumber);
    }
    if (parenthesised) {
        while (ReadOn() && reader.current != kParenClose) {
        }
        if (reader.current != kParenClose)
            TraceLine("Error - Cant find expression ending.");
    }
    return true;
}

bool GetStr()
{
    uint8_t length = reader.current;
    if (length >= 0x80) {
        SetLoadError(kBadString);
        return false;
    }
    std::string name;
    for (uint8_t i = 0; i < length; ++i) {
        if (!ReadOn()) {
            SetLoadError(kBadString);
            return false;
        }
        name += static_cast<char>(reader.current);
    }
    reader.last_name = name;
    return true;
}

void SkipNumbers()
{
    while (reader.current < 0x89 || reader.current == kParenOpen) {
        GetHexNumber();
        if (!ReadOn())
            return;
    }
}

bool GetMb()
{
    ReadOn();
    if (!GetStr())
        return false;
    ReadOn();
    if (reader.current < 0x80) {
        if (!GetStr())
            return false;
        ReadOn();
    }
    return true;
}

bool GetAd()
{
    ReadOn();
    if (!GetHexNumber())
        return false;
    ReadOn();
    if (reader.current >= 0x89)
        return true;
    if (!GetHexNumber())
        return false;
    ReadOn();
    if (reader.current == 0xCC || reader.current == 0xCD)
        ReadOn();
    return true;
}

bool GetAs()
{
    ReadOn();
    uint8_t letter = reader.current;
    switch (letter) {
    case 0xC1:
    case 0xC2:
    case 0xC6:
    case 0xCC:
    case 0xCD:
    case 0xD2:
    case 0xD8:
        ReadOn();
        SkipNumbers();
        return true;
    case 0xC7: {
        reader.keep_going = false;
        ReadOn();
        if (!GetHexNumber())
            return false;
        PrintMessageLine("Note - Execution start record found. Start address = $" +
                         LongToHex(static_cast<uint32_t>(reader.last_number)));
        ReadOn();
        return true;
    }
    case 0xC9:
        GetAsi();
        return true;
    case 0xCE:
        GetAsn(false);
        return true;
    case 0xD0: {
        ReadOn();
        if (!number_then_read_on() || !GetHexNumber())
            return false;
        reader.symbol_value = reader.last_number;
        SetRecordAddress(static_cast<uint32_t>(reader.last_number));
        ReadOn();
        return true;
    }
    case 0xD3:
        ReadOn();
        if (!number_then_read_on() || !number_then_read_on())
            return false;
        return true;
    case 0xD7: {
        ReadOn();
        if (!number_then_read_on())
            return false;
        int32_t index = reader.last_number;
        if (!GetHexNumber())
            return false;
        if (index < 0 || index > 7) {
            TraceLine("Error - ASW working register index too large.");
            return false;
        }
        reader.wvar[static_cast<size_t>(index)] = reader.last_number;
        ReadOn();
        return true;
    }
    default:
        TraceLine("ERROR - AS" + std::string(1, static_cast<char>(letter & 0x7F)) + " Unknown AS type.");
        ReadOn();
        SkipNumbers();
        return false;
    }
}

bool GetAsi()
{
    ReadOn();
    if (!number_then_read_on() || !GetHexNumber())
        return false;
    reader.symbol_value = reader.last_number;
    ReadOn();
    return true;
}

bool GetAsn(bool check)
{
    if (check) {
        if (reader.current != 0xE2)
            return false;
        ReadOn();
        if (reader.current != 0xCE)
            return false;
    }
    return GetAsi();
}

namespace {

bool get_name_record(uint8_t type)
{
    if (reader.current != type)
        return false;
    ReadOn();
    if (!number_then_read_on() || !GetStr())
        return false;
    ReadOn();
    return true;
}

}  // namespace

bool GetNn() { return get_name_record(0xF0); }
bool GetNi() { return get_name_record(0xE8); }

bool GetTy()
{
    if (reader.current != 0xF2)
        return false;
    ReadOn();
    if (!GetHexNumber())
        return false;
    reader.ty_index = static_cast<uint16_t>(reader.last_number);
    ReadOn();
    if (reader.current != 0xCE)
        return false;
    ReadOn();
    if (!number_then_read_on() || !GetHexNumber())
        return false;
    reader.ty_code = static_cast<uint16_t>(reader.last_number);
    ReadOn();
    reader.type_byte_count = 0;
    if (reader.type_bytes.size() < kTypeBytesMax)
        reader.type_bytes.assign(kTypeBytesMax, 0);
    auto store = [](uint8_t b) {
        if (reader.type_byte_count >= kTypeBytesMax) {
            TraceLine("Error - ACK - More bytes are too long");
            reader.type_byte_count = 4000;
        }
        reader.type_bytes[reader.type_byte_count++] = b;
    };
    while (reader.current < 0x85 && reader.read_count != 0) {
        uint8_t b = reader.current;
        store(b);
        if (b >= 0x80) {
            for (int i = 0; i < b - 0x80; ++i) {
                if (!ReadOn())
                    return true;
                store(reader.current);
            }
        }
        ReadOn();
    }
    return true;
}

bool GetAtn(bool check)
{
    reader.atn_value_count = 0;
    if (check) {
        if (reader.current != 0xF1)
            return false;
        ReadOn();
        if (reader.current != 0xCE)
            return false;
    }
    ReadOn();
    if (!GetHexNumber())
        return false;
    reader.atn_index = static_cast<uint16_t>(reader.last_number);
    ReadOn();
    if (!GetHexNumber())
        return false;
    reader.atn_type = static_cast<uint16_t>(reader.last_number);
    ReadOn();
    if (!GetHexNumber())
        return false;
    reader.atn_attribute = static_cast<uint16_t>(reader.last_number);
    ReadOn();
    auto values = [](int count) {
        for (int i = 0; i < count; ++i) {
            if (!GetHexNumber())
                return false;
            append_atn_value(reader.last_number);
            ReadOn();
        }
        return true;
    };
    switch (reader.atn_attribute) {
    case 1:
    case 2:
        values(1);
        break;
    case 3:
    case 4:
    case 8:
        break;
    case 7:
        values(2);
        break;
    case 10:
        if (values(1))
            SkipNumbers();
        break;
    case 62:
    case 63:
    case 64:
        if (number_then_read_on() && GetHexNumber()) {
            reader.misc_count = static_cast<uint16_t>(reader.last_number);
            ReadOn();
        } else {
            SetLoadError(0);
        }
        break;
    case 65:
        if (GetStr())
            ReadOn();
        break;
    default:
        while (reader.read_count != 0 && GetHexNumber()) {
            append_atn_value(reader.last_number);
            if (!ReadOn())
                break;
        }
        SetLoadError(0);
        break;
    }
    return true;
}

bool GetAti(bool check)
{
    if (check) {
        if (reader.current != 0xF1)
            return false;
        ReadOn();
        if (reader.current != 0xC9)
            return false;
    }
    ReadOn();
    if (!GetHexNumber())
        return false;
    reader.ati_index = static_cast<uint16_t>(reader.last_number);
    ReadOn();
    if (!GetHexNumber())
        return false;
    reader.ati_type = static_cast<uint16_t>(reader.last_number);
    ReadOn();
    if (!GetHexNumber())
        return false;
    reader.ati_attribute = static_cast<uint16_t>(reader.last_number);
    ReadOn();
    SkipNumbers();
    return true;
}

bool GetAt()
{
    ReadOn();
    while (reader.current >= 0xC0 && reader.current <= 0xDF) {
        if (!ReadOn())
            return false;
        if (!number_then_read_on())
            return false;
    }
    if (!GetHexNumber())
        return false;
    reader.attribute_number = 0;
    ReadOn();
    if (reader.current > 0x88)
        return true;
    if (!GetHexNumber())
        return false;
    reader.attribute_number = static_cast<uint16_t>(reader.last_number);
    ReadOn();
    while (reader.current <= 0x88 && reader.read_count != 0) {
        if (!GetHexNumber())
            return false;
        ReadOn();
    }
    return true;
}

bool SkipMiscellaneous(uint16_t count)
{
    SkipNumbers();
    for (uint16_t i = 0; i < count; ++i) {
        // Records cut short by the end of the file end the skip.
        if (AtFileEnd() && reader.read_count == 0)
            return false;
        bool good = reader.current == 0xF1 ? GetAtn(true) : GetAsn(true);
        if (!good)
            return false;
    }
    return true;
}

bool GetBb()
{
    if (reader.current != 0xF8)
        return false;
    ReadOn();
    if (!GetHexNumber())
        return false;
    reader.block_type = reader.last_number;
    ReadOn();
    if (!GetHexNumber())
        return false;
    reader.block_length = reader.last_number;
    ReadOn();
    if (!GetStr())
        return false;
    reader.block_name = reader.last_name;
    ReadOn();
    return true;
}

bool GetBe()
{
    if (reader.current != 0xF9)
        TraceLine("GET_BE: ERROR!!! Read byte=$" + ByteToHex(reader.current) + "Should have been $F9.");
    ReadOn();
    return true;
}

bool GetSb()
{
    ReadOn();
    if (!GetHexNumber())
        return false;
    ReadOn();
    return true;
}

bool GetRe()
{
    ReadOn();
    if (!GetHexNumber())
        return false;
    reader.repeat_count = reader.last_number;
    ReadOn();
    return true;
}

bool SendLoad()
{
    if (reader.current >= 0x80 || reader.read_count == 0)
        return false;
    uint8_t count = reader.current;
    RecordData data{};
    // A count that promises more bytes than the file holds ends the data.
    if (reader.file.Read(data.data(), count) != count) {
        SetRecordLength(0);
        SetLoadError(kBadSectionAddress);
        return false;
    }
    SetRecordLength(count);
    SetRecordData(data);
    ReadOn();
    return true;
}

bool GetLd()
{
    ReadOn();
    reader.load_continue = SendLoad();
    reader.next_address = static_cast<int32_t>(GetRecordLength() + GetRecordAddress());
    return true;
}

}  // namespace bdmpod::loaders::ieee695
