// The intermediate file's byte reader and field readers.
#include "tools/codegen/input_reader.h"

#include <algorithm>

#include "tools/codegen/diagnostics.h"
#include "tools/codegen/gen_options.h"

namespace {
// Supplies the code generator with bytes and small decoded fields from one open input file. Every
// multi-byte reader goes through read_byte, which turns the end of the input into a panic, so
// callers of those readers need no check for it; read_input_byte reports the end as -1 instead.
// The buffer, its position and the one pushed-back byte are shared state that set_input clears.
// read_type passes its space words through map_space, whose user rows get their bits from
// define_space, so spaces must be defined before a word that uses them is read.
std::FILE* input = nullptr;
unsigned char buffer[128];
int count = 0;   // bytes in the buffer; -1 at the end
int next = 0;
int pushed = -1;  // a byte pushed back

std::string plain_name;

struct SpaceRow {
    const char* name;
    uint16_t mask;
    SpaceFlags bits;
};
// The first nine rows start with mask 0 and get a bit from define_space; the rows after them have
// fixed masks. Keep user rows first when adding one, and adjust this count.
constexpr int kUserRows = 9;
SpaceRow space_table[] = {
    {"dir", 0, 0x0002},      {"eeprom", 0, 0x0004},    {"bool", 0, 0x0008},  {"interrupt", 0, 0x0010},
    {"epage", 0, 0x2000},    {"gpage", 0, 0x4000},     {"ppage", 0, 0x8000}, {"svpage", 0, 0x0004},
    {"builtin", 0, 0x0020},  {"inline", 0x0200, 0x0020}, {"nostack", 0x0400, 0x2000},
    {"func", 0x0800, 0x0200}, {"vol", 0x4000, 0x0080},  {"cons", 0x8000, 0x0100},
    {"far", 0x3000, 0x0040}, {"tiny", 0x1000, 0x0002},  {"near", 0x2000, 0x0001},
    {"packed", 0x0100, 0x0001},
};
uint16_t next_user_bit = 0x0100;
bool report_suppressed = false;
}  // namespace

void set_input(std::FILE* in) {
    input = in;
    count = 0;
    next = 0;
    pushed = -1;
}

int read_input_byte() {
    if (pushed >= 0) {
        int c = pushed;
        pushed = -1;
        return c;
    }
    // Once a read returns nothing, count stays -1 and later calls return -1 without touching the
    // file again, until set_input resets it.
    if (next >= count) {
        if (count < 0 || !input) return -1;
        size_t n = std::fread(buffer, 1, sizeof buffer, input);
        if (n == 0) {
            count = -1;
            return -1;
        }
        count = static_cast<int>(n);
        next = 0;
    }
    return buffer[next++];
}

void unread_input_byte(int c) {
    // There is room for one byte only, and the end marker -1 cannot be pushed back.
    if (pushed >= 0 || c < 0) panic("BACKCH");
    pushed = c;
}

int read_byte() {
    int c = read_input_byte();
    if (c < 0) panic("EOF");
    return c;
}

uint16_t read_u16() {
    // The low byte is read in its own statement because the operands of | have no fixed evaluation
    // order.
    int lo = read_byte();
    return static_cast<uint16_t>(lo | (read_byte() << 8));
}

uint32_t read_u32() {
    uint32_t lo = read_u16();
    return lo | (static_cast<uint32_t>(read_u16()) << 16);
}

bool read_counted_string(std::string& out) {
    int n = read_byte();
    if (n == 0) return false;
    out.clear();
    for (int i = 0; i < n; ++i) out += static_cast<char>(read_byte());
    return true;
}

std::string read_name() {
    int length = read_byte();
    uint16_t label = read_u16();
    std::string text;
    if (label != 0) {
        text += '>';
        unsigned n = label;
        // The octal digits come out lowest first: label 10 (octal 12) gives ">21". The text only
        // has to be unique, so it is not reversed.
        do {
            text += static_cast<char>('0' + (n & 7));
            n >>= 3;
        } while (n);
    }
    if (length != 0) {
        std::string marks = "<";
        int flags = read_byte();
        if (flags & 0x80) {
            int kind = flags & 7;
            // Bit 0x04 belongs both to this test and to the kind, so "f<" goes with kinds 4 to 6:
            // flags 0x8D give kind 5 and the marks "f<^".
            if ((flags & 0x0C) == 0x0C && kind <= 6) marks = "f<";
            if (flags & 0x10) marks += '\'';
            if (kind == 4) marks += '@';
            if (kind == 5) marks += '^';
            if (kind == 6) marks += '&';
        }
        std::string name;
        // The length counts the flags byte, so the name itself has length - 1 bytes.
        for (int i = 1; i < length; ++i) {
            // Control bytes are no part of a name (they would switch the
            // writer's modes); the 0 byte that separates a directory stays.
            int c = read_byte();
            if (c == 0 || (c >= 32 && c != 127)) name += static_cast<char>(c);
        }
        // The assembler takes names of 255 characters: a static's label and
        // the marks come before the name, which gives way.
        const size_t prefix = text.size() + (marks[0] == 'f' ? 2 : 1);
        const size_t room = prefix < 255 ? 255 - prefix : 0;
        const size_t end = std::min(name.find('\0'), name.size());
        // Only the part before the 0 byte is shortened. Without a label the room is 254, so a
        // 300-character name loses 46 characters while the 0 byte and the directory after it stay.
        if (end > room) name.erase(room, end - room);
        text += marks;
        text += name;
        plain_name = name.substr(0, name.find('\0'));
    }
    return text;
}

const std::string& last_plain_name() { return plain_name; }

TypeRead read_type() {
    TypeRead r;
    int c = read_byte();
    if (c & 0x80) r.space = map_space(read_u16());
    int t = c & 0x0F;
    r.type = static_cast<TypeWord>(t);
    if (t == kTypePointer) {
        r.target_space = map_space(read_u16());
    } else if (t == kTypeIntField || t == kTypeLongField || t == kTypeCharField) {
        int b1 = read_byte();
        int b2 = read_byte();
        // The first bit and the width must lie in the field's container.
        int bits = t == kTypeCharField ? 8 : t == kTypeIntField ? 16 : 32;
        if (b2 < 1 || b1 + b2 > bits) panic("BAD INPUT");
        // The first bit goes to bits 4-9 and the width to bits 10-15, where field_offset and
        // field_width look for them: first bit 3 and width 5 add 0x1430 to the type.
        r.type = static_cast<TypeWord>(t | (b1 << 4) | (b2 << 10));
    } else if (t == kTypeStruct) {
        r.size = static_cast<int32_t>(read_u32());
    }
    return r;
}

SpaceFlags map_space(uint16_t w) {
    if (w == 0) return 0;
    SpaceFlags r = 0;
    for (const SpaceRow& row : space_table) {
        uint16_t m = row.mask;
        if (m == 0) continue;
        // The two bits 0x3000 hold one value, so they are compared as a whole; a plain bit test
        // would let 0x3000 match the "tiny" and "near" rows too.
        bool applies = (m & 0x3000) ? (w & 0x3000) == m : (w & m) == m;
        if (applies) r |= row.bits;
    }
    if (r == 0 && !report_suppressed) report_error("!unknown space modifier");
    if (!(r & 0x4000)) {
        // Contradicting flags are settled here: 0x0080 or 0x0004 removes 0x0100, otherwise 0x0100
        // removes 0x0002. The word 0xC000 first gives 0x0180 and ends as 0x0080.
        if (r & 0x0084)
            r &= static_cast<SpaceFlags>(~0x0100);
        else if (r & 0x0100)
            r &= static_cast<SpaceFlags>(~0x0002);
    }
    if (!opt.far_constants && (r & 0x0040)) {
        if (r & 0x8000)
            r |= 0x0100;
        else
            r &= static_cast<SpaceFlags>(~0x0100);
    }
    if (opt.processor < 3) {
        r &= static_cast<SpaceFlags>(~0x4000);
    } else if ((r & 0x0040) && (r & 0x0004)) {
        if (r & 0x4000)
            r &= static_cast<SpaceFlags>(~0x2000);
        else
            r |= 0x2000;
    }
    // These two bits serve only inside this function: 0x8000 steers the far case above, and 0x0001
    // keeps a word such as 0x2000 from counting as unknown.
    r &= static_cast<SpaceFlags>(~(0x8000 | 0x0001));
    return r;
}

void define_space(const std::string& name) {
    for (int i = 0; i < kUserRows; ++i) {
        if (name != space_table[i].name) continue;
        if (space_table[i].mask != 0) {
            report_error("!redefined space: ", name);
            return;
        }
        // Bits are handed out downwards, 0x0080 to the first space defined and 0x0040 to the
        // second, so the order of the definitions decides what a space word means.
        next_user_bit >>= 1;
        space_table[i].mask = next_user_bit;
        return;
    }
    report_error("unknown space: ", name);
}

void reset_space_table() {
    for (int i = 0; i < kUserRows; ++i) space_table[i].mask = 0;
    next_user_bit = 0x0100;
}

void set_space_report_suppressed(bool on) { report_suppressed = on; }
