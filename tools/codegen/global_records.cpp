// File-level records of the intermediate file.
#include "tools/codegen/global_records.h"

#include <array>
#include <utility>
#include <vector>

#include "tools/codegen/asm_writer.h"
#include "tools/codegen/code_state.h"
#include "tools/codegen/codegen_interface.h"
#include "tools/codegen/debug_text.h"
#include "tools/codegen/diagnostics.h"
#include "tools/codegen/far_pointers.h"
#include "tools/codegen/function_text.h"
#include "tools/codegen/gen_options.h"
#include "tools/codegen/input_reader.h"
#include "tools/codegen/sections.h"

// Reads the records that stand outside expressions (data, constants, names, switch tables, debug
// and asm text) and writes each as assembly at once. read_global_records is the dispatcher: it
// handles records in a loop and returns the first code it leaves to its caller, both at file level
// and inside a function. Each handler must consume exactly its record's fields, even when nothing
// is written, or the next code is read from the wrong place. State kept between records covers
// open switches, the asm block, far section sizes and pooled constants, and reset_global_reader
// clears it for a new unit.
PendingSwitch pending_switch;
namespace {
struct OpenSwitch {
    bool dispatched;  // the jump into the switch was written
    bool cases_live;  // a case label can be reached through a jump
};
std::vector<OpenSwitch> open_switches;
}  // namespace

void open_switch(bool dispatched) {
    if (dispatched)
        for (OpenSwitch& o : open_switches) o.cases_live = true;
    open_switches.push_back({dispatched, dispatched});
}

void close_switch() {
    if (!open_switches.empty()) open_switches.pop_back();
}

// Differs from case_labels_live once a dispatched switch was opened inside an undispatched one:
// after the inner one closes, this is false for the outer switch and case_labels_live is true.
// With no switch open both are true.
bool switch_dispatched() { return open_switches.empty() || open_switches.back().dispatched; }

bool case_labels_live() { return open_switches.empty() || open_switches.back().cases_live; }

// One bit per page register that an equate has named; equate_record sets them.
uint16_t page_registers_defined = 0;
int32_t statement_start_line = 0;

namespace {

bool listing_on = true;
bool asm_state = false;
// The section kind open when the asm block began, zero or less when none was; leave_asm_state goes
// back to it.
int asm_saved_kind = 0;
std::string constant_object;  // the constant object being defined (for ".dcall")
// Bytes counted so far in the current far data section, and below in the far eeprom section;
// count_far_object starts a new section before a limit is passed.
int32_t far_data_total = 0;
int32_t far_eeprom_total = 0;
// Value and label of each pooled long constant, so that equal values share one label.
std::vector<std::pair<int32_t, std::string>> constant_pool;
Label space_table_label = 0;

constexpr int32_t kFarDataLimit = 4096;
constexpr int32_t kFarEepromLimit = 1024;

int32_t read_i32() { return static_cast<int32_t>(read_u32()); }

struct Attributes {
    SpaceFlags flags = 0;
    int32_t second = 0;
};

// Both fields are read in any case, to leave the input at the next record, even if the caller uses
// only the flags.
Attributes read_symbol_attributes(const std::string& name) {
    Attributes a;
    a.flags = map_space(read_u16());
    int32_t size = read_i32();
    char rc = result_class(name, header.single_floats);
    if (rc)
        a.second = (rc == 'r' || rc == 'w') ? 1 : 0;
    else
        a.second = size;
    return a;
}

// The bss check: consumes the reserve records of an object; true when the
// object ended there and went to a bss section.
bool bss_check(const std::string& name, int align, SpaceFlags f, int32_t& reserved) {
    // Nothing has been read yet, so the reserve records stay in the input and read_global_records
    // writes them one by one.
    if (opt.no_bss) return false;
    uint32_t total = 0;
    int code = read_input_byte();
    while (code == 147) {
        total += read_u32();
        code = read_input_byte();
    }
    // Code 210 ends the object, so it holds nothing but reserved space. Reserves of 2 and 4
    // followed by 210 give one ds.b 6 in a bss section; followed by an initial value instead, the
    // 6 goes back through reserved and is written under the label in the data section.
    if (code == 210) {
        int kind = (f & 0x0002) ? kKindUbsct : (f & 0x4000) ? kKindGbss : kKindBss;
        select_section(kind, align);
        asm_printf("%p:;", {name});
        asm_printf(" ds.b %l;", {static_cast<long>(total)});
        return true;
    }
    // The code belongs to the object's contents and is put back for read_global_records to
    // dispatch.
    if (code >= 0) unread_input_byte(code);
    reserved = static_cast<int32_t>(total);
    return false;
}

void write_object_head(const std::string& name, int32_t reserved) {
    asm_printf("%p:;", {name});
    if (reserved) asm_printf(" ds.b %l;", {static_cast<long>(reserved)});
}

void data_record() {
    int align = read_byte();
    std::string name = read_name();
    int32_t reserved = 0;
    if (bss_check(name, align, 0, reserved)) return;
    select_section(kKindData, align);
    constant_object.clear();
    write_object_head(name, reserved);
}

// Keeps a running size and asks for a new section before an object would cross the limit. With
// 4000 bytes counted and a limit of 4096, an object of 200 opens a new section and the total
// becomes 200; one of 96 still fits. A size of 0 takes a section of its own, because setting the
// total to the limit makes the next object start another. The sum is 64-bit so that a large size
// cannot overflow it.
void count_far_object(int32_t& total, int32_t limit, int32_t size) {
    if (size == 0 || static_cast<int64_t>(total) + size > limit) {
        request_new_section();
        total = size == 0 ? limit : size;
    } else {
        total = static_cast<int32_t>(static_cast<int64_t>(total) + size);
    }
}

void data_space_record() {
    int align = read_byte();
    SpaceFlags f = map_space(read_u16());
    int32_t size = read_i32();
    // Cleared before any test of the flag, so joined far data is treated as near data throughout,
    // including the bss check.
    if (opt.far_data_joined) f &= static_cast<SpaceFlags>(~0x0040);
    std::string name = read_name();
    int32_t reserved = 0;
    // Objects with any of the bits 0x0100, 0x0040 or 0x0004 skip the bss check, so their reserve
    // records are written in their own section.
    if (!(f & 0x0144) && bss_check(name, align, f, reserved)) return;
    if (f & 0x0100) {
        // Remembered for write_dcall_for, which names this object in front of function names found
        // in its initial value.
        constant_object = name;
        if ((f & 0x0040) && opt.split_functions) request_new_section();
    } else {
        constant_object.clear();
    }
    if (f & 0x0040) {
        if (f & 0x0004)
            count_far_object(far_eeprom_total, kFarEepromLimit, size);
        else if (!(f & 0x4100))
            count_far_object(far_data_total, kFarDataLimit, size);
    }
    // Comes after the counting above, since a request for a new section has to be made before the
    // section is selected.
    select_section(section_kind(f), align);
    write_object_head(name, reserved);
}

void integer_record() {
    int size = read_byte();
    int32_t value = read_i32();
    // A byte is masked, so -1 is written as 255. Any size other than 1 or 2 is written as a long.
    if (size == 1)
        asm_printf(" dc.b %i;", {value & 0xFF});
    else if (size == 2)
        asm_printf(" dc.w %i;", {value});
    else
        asm_printf(" dc.l %l;", {value});
}

// The target's big-endian words of a real: a double for size 8, else a
// single (the conversion is `pack_target_float`'s, as for pooled constants).
void real_record() {
    int size = read_byte();
    std::array<uint8_t, 8> bytes;
    // Eight bytes are always in the record, whatever the size says.
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(read_byte());
    pack_target_float(bytes, size == 8);
    std::vector<uint16_t> words;
    for (int i = 0; i < (size == 8 ? 4 : 2); ++i)
        words.push_back(static_cast<uint16_t>(bytes[2 * i] << 8 | bytes[2 * i + 1]));
    // The size also limits how many words are written: 4 gives two words and 8 gives four, while a
    // size below 2 writes nothing. The cap keeps an odd size value from reading past the words
    // made above.
    size_t count = static_cast<size_t>(size / 2);
    if (count > words.size()) count = words.size();
    if (count == 0) return;
    asm_printf(" dc.w ");
    for (size_t i = 0; i < count; ++i) asm_printf(i ? ",%i" : "%i", {words[i]});
    asm_printf(";");
}

// The double quote is left out because it would end the quoted string in the directive; it is
// written as a number.
bool printable(int c) { return c >= 32 && c <= 126 && c != '"'; }

// One chunk of string bytes: quoted lines of up to 18 printable bytes and
// numeric lines of up to 6 bytes. Printable bytes go out verbatim.
void string_record() {
    int n = read_byte();
    // An empty chunk is just the terminating zero.
    if (n == 0) {
        asm_printf(" dc.b 0;");
        return;
    }
    std::vector<int> bytes(static_cast<size_t>(n));
    for (int& b : bytes) b = read_byte();
    size_t i = 0;
    const size_t total = bytes.size();
    while (i < total) {
        if (!printable(bytes[i])) {
            asm_printf(" dc.b %i", {bytes[i++]});
            for (int k = 0; k < 5 && i < total; ++k) asm_printf(",%i", {bytes[i++]});
        } else {
            std::string run;
            for (int k = 0; k < 18 && i < total && printable(bytes[i]); ++k) run += static_cast<char>(bytes[i++]);
            asm_printf(" dc.b \"%p\"", {verbatim(run)});
            // A short run takes one following unprintable byte onto its line: the bytes of Hi and
            // a 10 come out as dc.b "Hi",10,0.
            if (i < total && !printable(bytes[i]) && run.size() < 18) asm_printf(",%i", {bytes[i++]});
        }
        // The zero that ends the string is added after the last byte, but not for a chunk of 255
        // bytes, the largest a length byte allows: such a string may go on in the next record.
        asm_printf(i == total && n < 255 ? ",0;" : ";");
    }
}

// Writes a .dcall line only for names that have a result class, and before the address directive
// itself. Inside a constant object the line also names that object as the caller.
void write_dcall_for(const std::string& name) {
    if (!result_class(name, header.single_floats)) return;
    if (!constant_object.empty())
        asm_printf(" .dcall \"%p.T:%p\";", {constant_object, name});
    else
        asm_printf(" .dcall \":%p\";", {name});
}

// name [+offset] as written after an address directive.
std::string with_offset(const std::string& name, int32_t offset, bool full) {
    // Without full, the offset wraps to a signed 16-bit value: 65535 becomes -1 and is written as
    // name-1, and 65536 vanishes. The minus sign comes from the number itself.
    int32_t o = full ? offset : static_cast<int16_t>(offset);
    if (o == 0) return name;
    std::string text = name;
    if (o > 0) text += '+';
    text += std::to_string(o);
    return text;
}

void address_record(const char* directive) {
    std::string name = read_name();
    int32_t offset = read_i32();
    int16_t o = static_cast<int16_t>(offset);
    write_dcall_for(name);
    if (name.empty())
        asm_printf("%p%i;", {directive, o});
    else
        asm_printf("%p%p;", {directive, with_offset(name, o, false)});
}

// Four bytes in all: the address word, the page byte and a zero filler.
void paged_pair(int32_t word, int32_t page) {
    asm_printf(" dc.w %i; dc.b %i,0;", {word & 0xFFFF, page & 0xFF});
}

void address_long_record() {
    std::string name = read_name();
    SpaceFlags f = map_space(read_u16());
    int32_t o = read_i32();
    write_dcall_for(name);
    int t = static_cast<int>(opt.processor);
    bool debug = current_section_kind() == kKindDebug;
    if (name.empty()) {
        // Zero stays a plain long zero in every mode, so a null pointer is not turned into a
        // window address.
        if (o == 0 || (debug && !(f & 0x0040))) {
            asm_printf(" dc.l %l;", {o});
        } else if (debug) {
            // In the debug section the page comes first, as a full word, followed by the address;
            // paged_pair writes them the other way round.
            if (t >= 3)
                asm_printf(" dc.w %i,%i;", {(o >> 16) & 0x7F, o & 0xFFFF});
            else if (t == 0 && !(f & 0x0300) && (f & 0x2000))
                asm_printf(" dc.w %i,%i;", {(o >> 10) & 0xFF, (o & 0x3FF) + 0x400});
            else if (t == 0 && !(f & 0x0300))
                asm_printf(" dc.w %i,%i;", {(o >> 12) & 0xFF, (o & 0xFFF) + 0x7000});
            else
                asm_printf(" dc.w %i,%i;", {(o >> 14) & 0xFF, (o & 0x3FFF) + 0x8000});
        } else if (t == 1 || t == 2 || (f & 0x0300)) {
            // Splits a linear address into a 16K page and an address in the window at 0x8000:
            // 0x14005 gives page 5 and address 0x8005. The branches below do the same with other
            // page sizes and windows.
            paged_pair((o & 0x3FFF) + 0x8000, (o >> 14) & 0xFF);
        } else if (t >= 3 && (f & 0x4000)) {
            // Here the page is bits 16 to 22 and the address is the whole low word, with no window
            // base added.
            paged_pair(o & 0xFFFF, (o >> 16) & 0x7F);
        } else if (t >= 3 && (f & 0x2000)) {
            paged_pair((o & 0x3FF) + 0x800, (o >> 10) & 0xFF);
        } else if (f & 0x2000) {
            paged_pair((o & 0x3FF) + 0x400, (o >> 10) & 0xFF);
        } else {
            // Pages of 4K: 0x3004 gives page 3, with address 0x1004 for processor 3 and up or
            // 0x7004 below that.
            paged_pair((o & 0xFFF) + (t < 3 ? 0x7000 : 0x1000), (o >> 12) & 0xFF);
        }
        return;
    }
    if (!debug) far_offset_in_window(last_plain_name(), f, o);
    std::string target = with_offset(name, o, false);
    if (debug) {
        // A name without a left angle bracket, or with a quote right after it, is written as a
        // plain long; others need their page and address written separately.
        size_t lt = name.find('<');
        if (lt == std::string::npos || (lt + 1 < name.size() && name[lt + 1] == '\''))
            asm_printf(" dc.l %p;", {target});
        else
            asm_printf(" dc.w page(%p); dc.w %p;", {target, target});  // a line each: two long names
    } else if (t >= 3 && (f & 0x4000)) {
        // The offset is kept at 32 bits because phigh takes the part above the low word; cutting
        // it to 16 bits could lose a carry into the page.
        std::string full = with_offset(name, o, true);
        asm_printf(" dc.w plow(%p); dc.b phigh(%p),0;", {full, full});
    } else if (!(f & 0x0040)) {
        asm_printf(" dc.l %p;", {target});
    } else {
        asm_printf(" dc.w %p; dc.b page(%p),0;", {target, target});
    }
}

void equate_record() {
    read_byte();
    std::string name = read_name();
    uint16_t v = static_cast<uint16_t>(read_u32());
    // Matches names such as <'PPAGE, seven characters whose third one tells the registers apart;
    // this one sets 0x40. D and R share a bit.
    if (name.size() == 7 && name.compare(0, 2, "<'") == 0 && name.compare(3, 4, "PAGE") == 0) {
        switch (name[2]) {
            case 'D':
            case 'R': page_registers_defined |= 0x08; break;
            case 'E': page_registers_defined |= 0x10; break;
            case 'G': page_registers_defined |= 0x80; break;
            case 'P': page_registers_defined |= 0x40; break;
            default: break;
        }
    }
    asm_printf("%p: equ %u;", {name, v});
    // Names that begin with a right angle bracket stay local, as do all names under the na option.
    if (!opt.no_alias_xdef && (name.empty() || name[0] != '>')) asm_printf(" xdef %p;", {name});
}

// Returns the code of the record after the table, which read_global_records passes on to its
// caller. An undispatched switch has its records read in full but not written, so that the input
// stays in step.
int switch_table_record() {
    read_byte();
    uint16_t table = read_u16();
    uint16_t deflt = read_u16();
    read_u16();  // number of cases
    int kind = read_u16();
    // These kinds get no table: the case records are left unread in the input, and pending_switch
    // carries the labels and kind to the code that takes kRecInlineSwitch.
    if (kind == 1 || (kind == 2 && (opt.inline_calls || opt.processor > 2))) {
        pending_switch = {table, deflt, kind};
        return kRecInlineSwitch;
    }
    bool wide = kind == 4;
    bool write = switch_dispatched();
    // With position independent code each entry is written relative to its own place in the table
    // instead of as an absolute address.
    const char* rel = opt.pic ? "-$" : "";
    const char* value_format = wide ? " dc.l %l;" : " dc.w %i;";
    if (write) {
        select_section(kKindConst, 0);
        asm_printf("%n:;", {table});
    }
    int code = read_byte();
    // A 205 record is a run of consecutive labels: three cases from value 10 are written as the
    // count 3, the value 10 and the three labels.
    while (code == 205) {
        uint16_t n = read_u16();
        int32_t v = read_i32();
        if (write) {
            asm_printf(" dc.w %u;", {n});
            asm_printf(value_format, {v});
        }
        for (unsigned i = 0; i < n; ++i) {
            uint16_t label = read_u16();
            if (write) asm_printf(" dc.w %n%p;", {label, rel});
        }
        code = read_byte();
    }
    if (code == 206) {
        uint16_t n = read_u16();
        // A zero where a run would have its count ends the runs, and the number of single cases
        // follows. Each pair is read as value and label but written label first.
        if (write) asm_printf(" dc.w 0,%i;", {n});
        for (unsigned i = 0; i < n; ++i) {
            int32_t v = read_i32();
            uint16_t label = read_u16();
            if (write) {
                asm_printf(" dc.w %n%p;", {label, rel});
                asm_printf(value_format, {v});
            }
        }
        code = read_byte();
    }
    // The default label closes the table, after both the runs and the single cases.
    if (write) asm_printf(" dc.w %n%p;", {deflt, rel});
    return code;
}

// The first character of the name is dropped; the rest is the file, then optionally a zero byte
// and the directory. file_buffer gets a leading blank, which the .sfile line strips again.
void file_record() {
    std::string text = read_name();
    size_t start = text.empty() ? 0 : 1;
    std::string rest = text.substr(start);
    size_t zero = rest.find('\0');
    std::string file = rest.substr(0, zero);
    position.file_buffer = " " + file;
    position.file_text = verbatim(file);
    position.directory = zero == std::string::npos ? "" : rest.substr(zero + 1);
}

void leave_asm_state() {
    asm_state = false;
    // Select again the section that was open before the block. When none was
    // (a section pragma has just reset the state, or a new section is
    // requested), the state is kept: the next selection writes its directive.
    if (asm_saved_kind > 0) {
        set_current_section_kind(0);
        select_section(asm_saved_kind, 0);
    } else {
        set_current_section_kind(asm_saved_kind);
    }
    asm_printf(" .sfile;");
}

// A name text from a debug record without its leading "<".
std::string debug_text_of(const std::string& name) {
    return !name.empty() && name[0] == '<' ? name.substr(1) : name;
}

}  // namespace

// The order of the tests is the priority: 0x0100 is looked at first, then 0x0004, 0x4000, 0x0040
// and 0x0002. So 0x0044 gives 0xA0 and 0x0040 alone gives 0x81.
int section_kind(SpaceFlags f) {
    if (f & 0x0100) {
        if (f & 0x4000) return 0x42;
        if (!(f & 0x0040)) return 2;
        return opt.far_functions_joined ? 4 : 0x84;
    }
    if (f & 0x0004) return (f & 0x0040) ? 0xA0 : 0x20;
    if (f & 0x4000) return (f & 0x0040) ? 0xC1 : 0x41;
    if (f & 0x0040) return 0x81;
    return (f & 0x0002) ? 0x10 : 1;
}

// Returns the label of a long constant, writing it on first use. A new value leaves the constants
// section selected, while a value already in the pool writes nothing.
std::string constant_label(int32_t value) {
    for (const auto& [v, label] : constant_pool)
        if (v == value) return label;
    Label label = take_label();
    // The pooled constant is written out at once and outlives any trial
    // generation that is rolled back: its number must never be handed out again.
    literal_label_floor = label;
    std::string text = label_text(label);
    // The leading character makes the label one of the names that equate_record does not export.
    text[0] = '>';
    constant_pool.emplace_back(value, text);
    select_section(kKindConst, 1);
    asm_printf("%p:;", {text});
    asm_printf("%p%l;", {" dc.l ", value});
    return text;
}

// First copies the parser's own strings from the input until read_counted_string returns false,
// then lists the generator's options that are set. cr and t are written with their values, and t
// appears in every unit.
void write_info_block() {
    auto line = [](const std::string& text) {
        asm_printf("%p%p%p", {" .info \"\x06 -\x06", verbatim(text), "\";"});
    };
    asm_printf(" .info \"%p\x06 \x06%p:\";", {verbatim(header.parser_name), verbatim(header.parser_version)});
    std::string s;
    while (read_counted_string(s)) line(s);
    asm_printf(" .info;");
    asm_printf(" .info \"%p\x06 \x06%p:\";", {verbatim(program_name), kGeneratorVersion});
    struct Flag {
        const char* name;
        long value;
    };
    const Flag flags[] = {{"a", opt.asm_optimize}, {"bss", opt.no_bss},       {"bv", opt.volatile_bitfields},
                          {"cf", opt.far_constants}};
    for (const Flag& f : flags)
        if (f.value) line(f.name);
    if (opt.pic) line("cr" + std::to_string(static_cast<uint16_t>(opt.pic)));
    const Flag more[] = {{"cs", opt.split_constants}, {"ct", opt.constants_in_code}, {"df", opt.far_data_joined},
                         {"dv", opt.inline_ediv},     {"i", opt.inline_calls},       {"na", opt.no_alias_xdef},
                         {"sf", opt.split_functions}, {"tf", opt.far_functions_joined}};
    for (const Flag& f : more)
        if (f.value) line(f.name);
    line("t" + std::to_string(static_cast<uint16_t>(opt.processor)));
    asm_printf(" .info;");
}

void write_space_table(const std::optional<std::string>& file_text) {
    // The label is taken at the first use, so records that refer to the table can be written
    // before end_of_unit writes the table itself.
    if (space_table_label == 0) space_table_label = take_label();
    if (!file_text) {
        select_section(kKindDebug, 0);
        asm_printf("%n:;", {space_table_label});
        // The loop maps every flag bit, whether or not the unit used it, so reports from map_space
        // are held back meanwhile.
        set_space_report_suppressed(true);
        for (unsigned bit = 0x8000; bit; bit >>= 1) {
            // Bit 0x2000 is looked up together with 0x1000. The loop writes 16 longs from bit
            // 0x8000 down to 1, and a zero follows them.
            uint16_t word = static_cast<uint16_t>(bit == 0x2000 ? 0x3000 : bit);
            asm_printf(" dc.l %l;", {map_space(word)});
        }
        set_space_report_suppressed(false);
        asm_printf(" dc.l 0;");
        return;
    }
    asm_printf("%O%p:0\",%n;", {verbatim(*file_text), space_table_label});
}

bool space_table_used() { return space_table_label != 0; }

// A pool kept from a former unit would hand out labels that the new output never defines; the same
// holds for the space table label.
void reset_global_reader() {
    listing_on = true;
    asm_state = false;
    constant_object.clear();
    far_data_total = far_eeprom_total = 0;
    constant_pool.clear();
    space_table_label = 0;
    open_switches.clear();
    page_registers_defined = 0;
}

int read_global_records(bool inside_function) {
    for (;;) {
        int code = read_input_byte();
        if (code < 0) return -1;
        // With a listing asked for, runs of equates are hidden from it: the first one writes
        // nolist, and the next record of another kind writes list.
        if (opt.listing && !opt.no_alias_xdef) {
            if (code == 201) {
                if (listing_on) asm_printf(" nolist;");
                listing_on = false;
            } else if (!listing_on) {
                asm_printf(" list;");
                listing_on = true;
            }
        }
        // Only the first chunk of an asm block enters the state; later chunks and the line records
        // between them (code 20) keep it.
        bool entering_asm = !inside_function && code == 203 && !asm_state;
        if (entering_asm) {
            asm_state = true;
            asm_saved_kind = current_section_kind();
            if (asm_saved_kind == kKindDebug) {
                set_current_section_kind(0);
                select_section(kKindDebug, 0);
            }
        } else if (asm_state && code != 203 && code != 20) {
            // Done before the record is handled, so that its output lands in the section that was
            // open before the asm block.
            leave_asm_state();
        }
        switch (code) {
            case 19: file_record(); break;
            case 20:
                position.line = static_cast<int32_t>(read_u32());
                if (inside_function) statement_start_line = position.line;
                break;
            case 131: data_record(); break;
            case 199: data_space_record(); break;
            case 132: {
                std::string name = read_name();
                Attributes a = read_symbol_attributes(name);
                asm_printf(" xdef %p;", {name});
                // Bit 0x0010 is accepted only together with 0x0200; otherwise the error is
                // reported, but the xdef has already been written.
                if ((a.flags & 0x0010) && !(a.flags & 0x0200)) report_error("bad @interrupt usage:", last_plain_name());
                break;
            }
            case 144: {
                std::string name = read_name();
                Attributes a = read_symbol_attributes(name);
                // A builtin gets no xref, since no outside symbol is to be linked for it. Its
                // attributes were read first, so the input is already at the next record.
                if ((a.flags & 0x0020) && is_builtin_function(last_plain_name())) break;
                asm_printf((a.flags & 0x0002) ? " xref.b %p;" : " xref %p;", {name});
                break;
            }
            case 201: equate_record(); break;
            case 137: integer_record(); break;
            case 133: real_record(); break;
            case 147: asm_printf(" ds.b %l;", {static_cast<long>(read_u32())}); break;
            case 148: string_record(); break;
            case 192: address_record(" dc.w "); break;
            case 197: address_record(" dc.b "); break;
            case 200: address_long_record(); break;
            case 184: {
                int align = read_byte();
                read_u16();
                std::string name = read_name();
                select_section(kKindConst, align);
                asm_printf("%p:;", {name});
                break;
            }
            case 185: return switch_table_record();
            case 186: define_space(debug_text_of(read_name())); break;
            case 187: {
                std::string text;
                read_counted_string(text);
                asm_printf("%S;", {verbatim(text)});
                break;
            }
            case 203: {
                // The chunk's length and bytes are still unread, and the caller has to consume
                // them.
                if (inside_function) return code;
                std::string chunk;
                int n = read_byte();
                for (int i = 0; i < n; ++i) chunk += static_cast<char>(read_byte());
                // One position line per block: a chunk may end inside a line.
                if (entering_asm)
                    asm_printf(" .sfile \"%p%p\",%l;",
                               {verbatim(position.directory), verbatim(position.file_buffer.substr(1)), position.line});
                asm_printf("%p", {verbatim(chunk)});
                break;
            }
            case 204: {
                SpaceFlags f = map_space(read_u16());
                std::string name;
                read_counted_string(name);
                use_named_section(f, name);
                break;
            }
            // The end of an object needs no output; bss_check is where this code makes a
            // difference.
            case 210: break;
            case 213:
            case 214:
            case 215: {
                read_byte();
                std::string name = read_name();
                select_section(kKindDebug, 0);
                if (code == 213) {
                    asm_printf("%p:;", {name});
                } else if (code == 214) {
                    std::string text = debug_text_of(name);
                    // The text is a file and a symbol with a tilde between them; without a tilde
                    // the symbol is empty.
                    size_t tilde = text.find('~');
                    std::string file = text.substr(0, tilde);
                    std::string symbol = tilde == std::string::npos ? "" : text.substr(tilde + 1);
                    asm_printf("%T%p%~%p;", {verbatim(file), verbatim(symbol)});
                } else {
                    std::string text = debug_text_of(name);
                    // Given a text, this writes a line that refers to the space table rather than
                    // the table, and takes its label if need be.
                    write_space_table(text);
                    asm_printf("%G%p;", {verbatim(text)});
                }
                break;
            }
            case 251:
                // A new function's line range is read here, so the line of the former function's
                // last statement is forgotten.
                statement_start_line = 0;
                func.first_line = static_cast<int32_t>(read_u32());
                func.last_line = static_cast<int32_t>(read_u32());
                break;
            case 254: {
                set_error_state();
                uint16_t n = read_u16();
                std::string text;
                for (unsigned i = 0; i < n; ++i) {
                    int c = read_byte();
                    if (c != 6) text += static_cast<char>(c);
                }
                text += '`';
                asm_printf(text);
                break;
            }
            // Unhandled codes go back to the caller with their fields unread; 134, for example,
            // makes generator_main call generate_function.
            default: return code;
        }
    }
}
