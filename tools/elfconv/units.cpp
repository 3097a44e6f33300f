// The .debug_info section: one compilation unit per source file, with the
// file's global symbols, its functions and their parameters and locals, and
// the members and enumerators of aggregates.
//
// The compiler's description of a file in the debug blob: a file descriptor
// (the source name, followed by the unit-kind byte, and the first scope
// record), a chain of scope records (one per function, the last one for the
// file's globals) and symbol lists of 16-byte records (name, value, type code,
// type-info offset) ended by a record with no name. After each name's
// terminator lies its storage-class byte.
#include <algorithm>
#include <unordered_set>

#include "tools/elfconv/abbreviations.h"
#include "tools/elfconv/converter.h"

namespace {

using Expr = std::vector<uint8_t>;

constexpr uint8_t OP_addr = 0x03, OP_plus_uconst = 0x23, OP_regx = 0x90, OP_bregx = 0x92;
constexpr char kProducer[] = "VARNEL SOFTWARE V4.7.1";

// What a symbol list is written for.
struct ListContext {
    bool in_function = false;
    const DebugItem* start = nullptr;
    const DebugItem* entry = nullptr;
    const DebugItem* end = nullptr;
    int group = -1;              // store group: index of the start item
    // Bytes that a struct or wide return value adds to the offsets of the parameters.
    uint32_t hidden_return = 0;
    // Parameters in registers written so far. The count carries on from scope to scope of a
    // function and helps to pick the register of a later one.
    int register_parameters = 0;
    S12zAllocator s12z;
};

struct SymbolEntry {
    std::string name;
    uint8_t storage_class = 0;
    uint32_t value = 0;
    uint32_t type = 0;
    uint32_t info = 0;
    uint32_t stack_home = 0;     // classes 5 and 22
};

bool family_in(int family, std::initializer_list<int> set) {
    return std::find(set.begin(), set.end(), family) != set.end();
}

// In a unit with a space table the info starts with one extra word, which the type code has no
// level for. 0 means no info and must stay 0, so it is not moved.
uint32_t advanced_info(const Conversion& cv, uint32_t info) {
    return cv.dw.unit_has_space_table && info ? info + 4 : info;
}

SymbolEntry read_symbol(Conversion& cv, uint32_t at) {
    SymbolEntry s;
    uint32_t name = read_debug_word(cv, at);
    s.name = read_debug_string(cv, name);
    // With the name abc at 100, its terminator is at 103, the class byte at 104 and the stack
    // home, for classes 5 and 22, at 105. This needs read_debug_string to return the whole name.
    s.storage_class = read_debug_byte(cv, name + uint32_t(s.name.size()) + 1);
    if (s.storage_class == 5 || s.storage_class == 22)
        s.stack_home = read_debug_word(cv, name + uint32_t(s.name.size()) + 2);
    s.value = read_debug_word(cv, at + 4);
    s.type = read_debug_type_word(cv, at + 8);
    s.info = advanced_info(cv, read_debug_word(cv, at + 12));
    return s;
}

// DW_OP_addr of a fixed address (variables also take the HCS08 rule; fixed
// parameters and locals of functions without a stack frame do not).
Expr address_expr(const Conversion& cv, uint32_t value, bool hcs08_rule = true) {
    int f = cv.target.family;
    if (f == 6) value = hc12_variable_address(cv.mapping, value);
    else if (f == 15 || f == 14) value = global_to_paged(cv.mapping, value);
    else if (f == 16 && hcs08_rule) value = hcs08_variable_address(cv.mapping, value);
    Expr e = {OP_addr, 0, 0, 0, 0};
    store_target_u32(e.data() + 1, value, cv.target.little_endian());
    return e;
}

Expr xgate_frame_expr(int32_t offset) {
    // 0x21 is the register number, followed by a signed offset: 4 gives the bytes 92 21 04.
    Expr e = {OP_bregx, 0x21};
    append_sleb128(e, offset);
    return e;
}

bool is_pointer(uint32_t type) { return (type >> 30) == 1; }

// The attribute values must follow at once in the order of the abbreviation. Types have to be
// resolved before this call, since type_reference may write whole entries of its own.
void begin_entry(Conversion& cv, uint16_t tag, uint8_t variant) { cv.out.uleb(abbrev_code(cv, tag, variant)); }

// A 4-byte location field to be filled by the location list of `r`.
void location_list_placeholder(Conversion& cv, LocationListRecord r, const ListContext& ctx) {
    r.start = ctx.start ? ctx.start->address : 0;
    r.entry = ctx.entry ? ctx.entry->address : r.start;
    r.end = ctx.end ? ctx.end->address : r.start;
    r.base = cv.dw.unit_base;
    r.window = ctx.entry ? uint32_t(ctx.entry->n3) : 0;
    r.field = cv.out.position();
    cv.out.u32(0);
    cv.dw.locations.push_back(r);
}

// Where a class 7 parameter lives, judged by its value, the number of register parameters before
// it and the numbers of the entry item. It must run before the caller raises
// ctx.register_parameters, or the register choice would count the parameter itself.
Expr class7_location(Conversion& cv, const SymbolEntry& s, const ListContext& ctx, uint32_t s12z) {
    const int f = cv.target.family;
    const long n1 = ctx.entry ? ctx.entry->n1 : 0, n2 = ctx.entry ? ctx.entry->n2 : 0;
    const uint32_t w = ctx.entry ? uint32_t(ctx.entry->n3) : 0;
    const int c = ctx.register_parameters;
    const int32_t adj = cv.target.stack_adjustment;
    if (f == 14) {
        // Bit 0x10 is the interrupt mark write_subprogram sets on the start item; without it 2 is
        // added to the offset.
        bool interrupt = ctx.start && (ctx.start->flags & 0x10);
        if (interrupt && ctx.entry && (ctx.entry->flags & 0x08)) return {OP_regx, 0x21};
        return xgate_frame_expr(int32_t(s.value) + (interrupt ? 0 : 2) + adj);
    }
    // With n2 at 0, which is also what a missing entry item gives, the families listed here have
    // the value in a register. The others go on to the tests below.
    if (n2 == 0) {
        if (family_in(f, {2, 16, 9})) return register_location(cv, (s.value == 0 && c != 0) ? 1 : 0, s.type, w);
        if (f == 11) {
            if (is_pointer(s.type) && type_size(cv, s.type, s.info) == 2) return register_location(cv, 0, 17, w);
            return register_location(cv, (s.value == 0 && c != 0) ? 1 : 0, s.type, w);
        }
        if (f == 17) {
            if (is_pointer(s.type)) return register_location(cv, type_size(cv, s.type, s.info), 17, w);
            return register_location(cv, (s.value == 0 && c != 0) ? 2 : s.value == 1 ? 1 : 0, s.type, w);
        }
        if (f == 6 || f == 15) return register_location(cv, s.value, s.type, w);
    }
    if (f == 19 && n2 == n1) return register_location(cv, s12z | 0x60, s.type, w);
    return frame_base_expr(int32_t(s.value) + adj);
}

// Offset of a stack parameter from the frame base.
int32_t parameter_offset(Conversion& cv, const SymbolEntry& s, const ListContext& ctx) {
    const int f = cv.target.family;
    // Value 4 with 2 bytes of hidden return, a 2-byte return address and the paged flag gives 4 +
    // 2 + 2 + 1 = 9 in the first group of families, before the stack adjustment.
    int32_t v = int32_t(s.value + ctx.hidden_return);
    bool paged = ctx.start && (ctx.start->flags & 0x40);
    if (family_in(f, {6, 15, 11, 17})) {
        v += cv.target.return_address_size + (paged ? 1 : 0);
    } else if (f == 20 || f == 21) {
        // Parameters beyond n4 shift by n2 - (n1 + n4): with n1 2, n4 0 and n2 6, value 4 gains 4.
        // The test uses the value without the hidden return.
        if (ctx.entry && ctx.entry->n4 < long(s.value)) v += int32_t(ctx.entry->n2 - (ctx.entry->n1 + ctx.entry->n4));
    } else if (f == 14) {
        if (!(ctx.start && (ctx.start->flags & 0x10))) v += 2;
    } else {
        v += cv.target.return_address_size;
    }
    return v + cv.target.stack_adjustment;
}

// Writes the entry for one symbol. cls can differ from s.storage_class, as write_symbol_records
// turns some class 2 symbols into class 10. Cases with a type resolve it before begin_entry and
// then write the attributes in abbreviation order. ctx is changed: parameters in registers raise
// the count that later ones use.
void write_symbol(Conversion& cv, SymbolEntry s, uint8_t cls, ListContext& ctx) {
    DwarfOutput& o = cv.out;
    const int f = cv.target.family;
    const uint32_t w = ctx.entry ? uint32_t(ctx.entry->n3) : 0;
    const long n1 = ctx.entry ? ctx.entry->n1 : 0, n2 = ctx.entry ? ctx.entry->n2 : 0;
    switch (cls) {
    case 1: case 6: case 8: {
        uint32_t type = type_reference(cv, s.type, s.info);
        begin_entry(cv, TAG_variable, 0);
        o.byte(cls == 6 || (cls == 8 && !ctx.in_function) ? 1 : 0);
        write_block2(cv, address_expr(cv, s.value));
        o.text(s.name);
        o.u32(type);
        return;
    }
    case 2: case 10: {
        uint32_t type = type_reference(cv, s.type, s.info);
        int32_t offset = parameter_offset(cv, s, ctx);
        begin_entry(cv, cls == 2 ? TAG_formal_parameter : TAG_variable, 0);
        if (cls == 10) o.byte(0);
        write_block2(cv, f == 14 ? xgate_frame_expr(offset) : frame_base_expr(offset));
        o.text(s.name);
        o.u32(type);
        return;
    }
    case 3: {
        uint32_t type = type_reference(cv, s.type, s.info);
        // Class 3 values are distances below the frame base, so 6 means offset -6 plus the stack
        // adjustment.
        long v = -long(int32_t(s.value));
        if (cv.options.location_lists && store_letters_differ(cv, v, ctx.group)) {
            begin_entry(cv, TAG_variable, 1);
            o.byte(0);
            LocationListRecord r;
            r.storage_class = 3;
            r.store_group = ctx.group;
            r.value = int32_t(v);
            location_list_placeholder(cv, r, ctx);
        } else {
            begin_entry(cv, TAG_variable, 0);
            o.byte(0);
            // A local the optimised code never keeps in its slot has no
            // location (the slot may be another object's, or above the frame).
            Expr e;
            const uint32_t entry = ctx.entry ? ctx.entry->address : ctx.start ? ctx.start->address : 0;
            if (!store_register_location(cv, v, ctx.group, e) && !never_in_frame(cv, v, ctx.group, entry))
                e = frame_base_expr(cv.target.stack_adjustment - int32_t(s.value));
            write_block2(cv, e);
        }
        o.text(s.name);
        o.u32(type);
        return;
    }
    case 4: {
        uint32_t type = type_reference(cv, s.type, s.info);
        begin_entry(cv, TAG_variable, 0);
        o.byte(0);
        write_block2(cv, register_location(cv, s.value, s.type, w));
        o.text(s.name);
        o.u32(type);
        return;
    }
    case 5: case 22: {
        uint32_t type = type_reference(cv, s.type, s.info);
        ++ctx.register_parameters;
        if (cv.options.location_lists) {
            begin_entry(cv, TAG_formal_parameter, 1);
            LocationListRecord r;
            r.storage_class = cls;
            r.type = s.type;
            r.value = int32_t(s.value);
            r.register_word = int32_t(s.stack_home);
            location_list_placeholder(cv, r, ctx);
        } else {
            begin_entry(cv, TAG_formal_parameter, 0);
            write_block2(cv, register_location(cv, s.value, s.type, w));
        }
        o.text(s.name);
        o.u32(type);
        return;
    }
    case 7: {
        // The allocator keeps its state in ctx, so it must run once for each class 7 symbol, in
        // order, whichever form of location is written.
        uint32_t s12z = f == 19 ? allocate_s12z_register(cv, ctx.s12z, s.value, s.type, s.info) : 0;
        uint32_t type = type_reference(cv, s.type, s.info);
        // False means one expression does not cover the function, so a location list is written if
        // the option is on. n2 at 0, or equal to n1 for family 19, is the same test
        // class7_location uses to pick a register.
        bool whole_function = family_in(f, {2, 6, 9, 11, 15, 16, 17}) ? n2 == 0 : f == 14 ? true : f == 19 ? n2 == n1 : false;
        // Optimised code says where the registers stop holding it.
        const bool kept = cv.options.location_lists && whole_function && register_argument_records(cv, ctx.group);
        if (cv.options.location_lists && (!whole_function || kept)) {
            begin_entry(cv, TAG_formal_parameter, 1);
            LocationListRecord r;
            r.storage_class = 7;
            r.type = s.type;
            r.value = int32_t(s.value);
            r.register_word = f == 19 ? int32_t(s12z | 0x60) : 0;
            if (kept) {
                r.register_argument = true;
                r.store_group = ctx.group;
                // The register expression goes along with the record; it is built here while
                // ctx.register_parameters still counts the earlier parameters alone.
                r.register_expr = class7_location(cv, s, ctx, s12z);
                r.wide_argument = type_size(cv, s.type, s.info) > 2;
            }
            location_list_placeholder(cv, r, ctx);
        } else {
            begin_entry(cv, TAG_formal_parameter, 0);
            write_block2(cv, class7_location(cv, s, ctx, s12z));
        }
        ++ctx.register_parameters;
        o.text(s.name);
        o.u32(type);
        return;
    }
    case 9: {
        uint32_t type = type_reference(cv, s.type, s.info);
        uint32_t size = type_size(cv, s.type, s.info);
        static constexpr uint8_t kContainers[] = {11, 12, 18, 19, 25, 27, 34, 35};
        // The same codes as kBitFieldContainers in types.cpp: type_entry gives them an unsigned
        // type, and the width and position go into the member here.
        bool bits = std::find(std::begin(kContainers), std::end(kContainers), s.type) != std::end(kContainers);
        begin_entry(cv, TAG_member, bits ? 1 : 0);
        o.uleb(size);
        if (bits) {
            uint32_t word = read_debug_word(cv, s.info);
            uint32_t width = word & 0xFF, position = word >> 8;
            uint32_t container = s.type <= 12 ? 8 : s.type <= 19 ? 16 : s.type >= 34 ? 32 : 8 * cv.target.sizes[s.type];
            o.byte(width);
            // Counted from the top of the container unless the option reverses it. A word of
            // 0x0305 means 5 bits at position 3, so a 16-bit container gives 16 - 3 - 5 = 8.
            o.byte(cv.options.reverse_bitfields ? position : container - position - width);
        }
        Expr e = {OP_plus_uconst};
        append_uleb128(e, s.value);
        write_block2(cv, e);
        o.text(s.name);
        o.u32(type);
        return;
    }
    case 12:
        begin_entry(cv, TAG_enumerator, 0);
        o.sleb(int32_t(s.value));
        o.text(s.name);
        return;
    case 14: case 15: case 16: {
        if (cls == 14) s.value += ctx.hidden_return;
        uint32_t type = type_reference(cv, s.type, s.info);
        Expr e;
        // Class 15 sits in a register when n2 is 0 in these families and at a fixed address
        // otherwise. The register branch alone raises the count.
        if (cls == 15 && n2 == 0 && family_in(f, {2, 16, 9, 11})) {
            if (f == 11 && is_pointer(s.type) && type_size(cv, s.type, s.info) == 2)
                e = register_location(cv, 0, 17, w);
            else
                e = register_location(cv, ctx.register_parameters != 0 ? 1 : 0, s.type, w);
            ++ctx.register_parameters;
        } else {
            e = address_expr(cv, s.value, false);
        }
        begin_entry(cv, cls == 16 ? TAG_variable : TAG_formal_parameter, 0);
        if (cls == 16) o.byte(0);
        write_block2(cv, e);
        o.text(s.name);
        o.u32(type);
        return;
    }
    case 17: {
        uint32_t type = type_reference(cv, s.type, s.info);
        begin_entry(cv, TAG_typedef, 0);
        o.text(s.name);
        o.u32(type);
        return;
    }
    case 32: {
        // A local the compiler keeps no place for: an empty location.
        uint32_t type = type_reference(cv, s.type, s.info);
        begin_entry(cv, TAG_variable, 0);
        o.byte(0);
        write_block2(cv, Expr{});
        o.text(s.name);
        o.u32(type);
        return;
    }
    case 30:
        // A tag described for its own sake: its type entry alone.
        type_reference(cv, s.type, s.info);
        return;
    default:
        return;
    }
}

// A record of this class opens an inner block: its value word is the block's low address and its
// info word the high one.
constexpr uint8_t kBlockClass = 31;

// The symbols of one scope of a function: its own, or an inner block's
// with the block's code range.
struct ScopeRecords {
    uint32_t low = 0, high = 0;
    std::vector<uint32_t> records;
};

// The address of a code label the debug blob holds (as the linker wrote
// it: logical, or physical where the blob is relocated physically): the
// same place of the image section that holds it, as the section is mapped;
// of sections that share a range (pages behind one window), the one that
// maps it into the function.
uint32_t code_label_address(const Conversion& cv, uint32_t value, const ListContext& ctx) {
    const uint32_t low = ctx.start ? ctx.start->address : 0;
    const uint32_t high = ctx.end ? ctx.end->address : low;
    uint32_t found = value;
    bool any = false;
    for (const SectionNode& s : cv.sections) {
        if (!s.image || !s.source) continue;
        for (uint32_t base : {s.logical, s.source->physical_address}) {
            // The end itself is accepted, since a block's high label may lie just past the last
            // byte of a section.
            if (value < base || value - base > s.data_size) continue;
            uint32_t a = s.address + (value - base);
            // The first match holds until one inside the function replaces it, and with no match
            // the value is returned unchanged. A section with logical address 0x8000 mapped at
            // 0x40000 turns 0x8010 into 0x40010.
            if (!any || (a >= low && a <= high)) found = a;
            any = true;
        }
    }
    return found;
}

void write_symbol_records(Conversion& cv, std::vector<uint32_t> records, ListContext& ctx);

// A function's table: its own symbols, then each inner block as a lexical
// block, nested by their ranges.
void write_function_scopes(Conversion& cv, const std::vector<uint32_t>& records, ListContext& ctx) {
    // Entry 0 is the function itself. A block has no end record: the symbols after a class 31
    // record belong to it until the next one.
    std::vector<ScopeRecords> scopes(1);
    for (uint32_t at : records) {
        uint32_t name = read_debug_word(cv, at);
        std::string text = read_debug_string(cv, name);
        if (read_debug_byte(cv, name + uint32_t(text.size()) + 1) == kBlockClass) {
            ScopeRecords block;
            block.low = code_label_address(cv, read_debug_word(cv, at + 4), ctx);
            block.high = code_label_address(cv, read_debug_word(cv, at + 12), ctx);
            scopes.push_back(std::move(block));
            continue;
        }
        scopes.back().records.push_back(at);
    }
    write_symbol_records(cv, scopes.front().records, ctx);
    std::vector<ScopeRecords*> blocks;
    // Blocks with an empty or reversed range are dropped together with their symbols. scopes must
    // not grow from here on, as blocks points into it.
    for (size_t i = 1; i < scopes.size(); ++i)
        if (scopes[i].high > scopes[i].low) blocks.push_back(&scopes[i]);
    std::stable_sort(blocks.begin(), blocks.end(), [](const ScopeRecords* a, const ScopeRecords* b) {
        // By start, and the wider first at the same start, so an outer block comes before the
        // blocks inside it.
        return a->low != b->low ? a->low < b->low : a->high > b->high;
    });
    std::vector<const ScopeRecords*> open;
    for (const ScopeRecords* b : blocks) {
        // open holds the chain of blocks not yet closed. For 10-50, 20-30 and 35-40, the third
        // lies outside the second, so one zero byte closes the second and the third becomes a
        // child of the first.
        while (!open.empty() && !(b->low >= open.back()->low && b->high <= open.back()->high)) {
            cv.out.byte(0);
            open.pop_back();
        }
        begin_entry(cv, TAG_lexical_block, 0);
        cv.out.u32(b->low);
        cv.out.u32(b->high);
        write_symbol_records(cv, b->records, ctx);
        open.push_back(b);
    }
    for (; !open.empty(); open.pop_back()) cv.out.byte(0);
}

void write_symbol_list(Conversion& cv, uint32_t list, ListContext& ctx) {
    std::vector<uint32_t> records;
    for (uint32_t at = list; read_debug_word(cv, at) != 0; at += 16) records.push_back(at);
    if (ctx.in_function) return write_function_scopes(cv, records, ctx);
    write_symbol_records(cv, std::move(records), ctx);
}

void write_symbol_records(Conversion& cv, std::vector<uint32_t> records, ListContext& ctx) {
    // A function's symbols are written last record first. The look at the next record below and
    // the register choices depend on this order.
    if (ctx.in_function) std::reverse(records.begin(), records.end());
    if (cv.target.family == 19) ctx.s12z = S12zAllocator{};
    for (size_t i = 0; i < records.size(); ++i) {
        SymbolEntry s = read_symbol(cv, records[i]);
        uint8_t cls = s.storage_class;
        if (ctx.in_function && cls == 2 && i + 1 < records.size()) {
            SymbolEntry next = read_symbol(cv, records[i + 1]);
            // Of neighbouring class 2 symbols with the same offset the last stays a parameter: if
            // x and then y have value 4, x becomes a class 10 variable and y the parameter.
            if (next.storage_class == 2 && next.value == s.value) cls = 10;
        }
        // type_size reads this for _Bool, so a bit number left from the previous symbol could
        // select the wrong entry.
        cv.dw.bit_number = 0;
        if (s.type == 1 && s.info) {
            uint32_t word = read_debug_word(cv, s.info);
            if ((word & 0xFF) == 0) {
                // The value is a bit address here: 0x1235 is bit 5 of byte 0x246. With a nonzero
                // low byte in the word, the bit number comes from the next byte and the value
                // stays as it is.
                cv.dw.bit_number = s.value & 7;
                s.value >>= 3;
            } else {
                cv.dw.bit_number = (word >> 8) & 0xFF;
            }
        }
        write_symbol(cv, s, cls, ctx);
    }
}

// The place in the start list of the function `name` of `file`, or the
// list's size when it has none. A start record holds a long name cut to its
// beginning when the record's text was full: the first start not taken yet
// whose name begins that name is the function's then.
size_t find_function_start(Conversion& cv, const std::string& name, const std::string& file) {
    size_t cut = cv.starts.size();
    for (size_t i = 0; i < cv.starts.size(); ++i) {
        const DebugItem& s = cv.items[cv.starts[i]];
        if (s.file != file) continue;
        if (s.name == name) return i;
        if (cut == cv.starts.size() && s.name_cut && !s.taken && name.starts_with(s.name)) cut = i;
    }
    // Marked so that the next long name with the same beginning gets the next cut start; exact
    // matches are not marked.
    if (cut < cv.starts.size()) cv.items[cv.starts[cut]].taken = true;
    return cut;
}

// Writes the function at place i of the start list. starts, entries and ends run in parallel: a
// missing entry is fatal, while a missing end gives the start address as the end. scope holds the
// name at 8, the return type at 20, its info at 24 and the symbol list at 28.
void write_subprogram(Conversion& cv, uint32_t scope, size_t i) {
    const uint32_t name_offset = read_debug_word(cv, scope + 8);
    const std::string name = read_debug_string(cv, name_offset);
    if (i >= cv.entries.size()) fail_fatal("!PANIC missing entry for function " + name);
    DebugItem& start = cv.items[cv.starts[i]];
    DebugItem& entry = cv.items[cv.entries[i]];
    const DebugItem* end = i < cv.ends.size() ? &cv.items[cv.ends[i]] : nullptr;
    // Kept without the skip, because the word advanced_info passes over is the one tested for the
    // interrupt bit below.
    const uint32_t raw_info = read_debug_word(cv, scope + 24);
    const uint32_t return_type = read_debug_type_word(cv, scope + 20);
    const uint32_t return_info = advanced_info(cv, raw_info);
    const uint32_t list = read_debug_word(cv, scope + 28);
    const int f = cv.target.family;

    ListContext ctx;
    ctx.in_function = true;
    ctx.start = &start;
    ctx.entry = &entry;
    ctx.end = end;
    ctx.group = int(cv.starts[i]);
    if (return_type == 72 || return_type == 73) {
        if (family_in(f, {2, 9, 11, 16, 17})) ctx.hidden_return = type_size(cv, return_type, return_info) > 2 ? 2 : 0;
        else if (family_in(f, {8, 18, 20, 21})) ctx.hidden_return = 4;
        else if (f == 19) ctx.hidden_return = 3;
        else ctx.hidden_return = 2;
    } else if (family_in(return_type, {41, 42, 48, 49})) {
        ctx.hidden_return = family_in(f, {8, 18, 19, 20, 21}) ? 0 : 2;
    }
    const bool is_void = return_type == 80;
    uint32_t type = is_void ? 0 : type_reference(cv, return_type, return_info);

    DwarfOutput& o = cv.out;
    begin_entry(cv, is_void ? TAG_void_subprogram : TAG_subprogram, 0);
    o.byte(read_debug_byte(cv, name_offset + uint32_t(name.size()) + 1) == 6 ? 1 : 0);
    o.byte(0);
    Expr frame;
    int32_t base = f == 8 ? 0 : int32_t(entry.n1);
    // The frame base is a register plus an offset: bregx with 0x27 for family 14, otherwise a
    // one-byte breg opcode, where 0x70 is register 0 and 0x7F register 15.
    if (f == 14) frame = {OP_bregx, 0x27};
    else if (f == 8) frame = {0x7E};
    else if (family_in(f, {9, 11, 17, 18})) frame = {0x71};
    else if (f == 10 || f == 21) frame = {0x70};
    else if (f == 20) frame = {0x7D};
    else frame = {0x7F};
    append_sleb128(frame, base);
    write_block2(cv, frame);
    bool interrupt = raw_info != 0 && (translate_space(cv, read_debug_word(cv, raw_info) & 0xFFFF) & 0x10);
    uint32_t convention = 1;
    if (interrupt && family_in(f, {9, 11, 17})) {
        convention = 3;
        // Changes the item that ctx.entry points to, so the symbols below already see the lower n2
        // in their register tests.
        entry.n2 -= 3;
    } else if (interrupt && family_in(f, {6, 15, 14})) {
        convention = 3;
        // class7_location and parameter_offset read this flag, so it has to be set before the
        // symbol list is written.
        start.flags |= 0x10;
    } else if ((start.flags & 0x40) && ((cv.options.page & kPage16k) || family_in(f, {11, 17, 15}))) {
        convention = 0x40;
    }
    o.uleb(convention);
    o.u32(start.address);
    o.u32(end ? end->address : start.address);
    o.text(name);
    if (!is_void) o.u32(type);
    if (list) write_symbol_list(cv, list, ctx);
    // Written even without a symbol list, since the entry's children must be closed either way.
    o.byte(0);
}

}  // namespace

// A 2-byte length and then the bytes. An empty expression gives length 0, which is how a symbol
// without a location is written.
void write_block2(Conversion& cv, const std::vector<uint8_t>& expr) {
    cv.out.u16(uint32_t(expr.size()));
    cv.out.append(expr);
}

void write_aggregate_members(Conversion& cv, uint32_t list) {
    // write_symbol_records clears bit_number for each member, so the value belonging to the symbol
    // that led here is put back afterwards.
    uint32_t saved_bit = cv.dw.bit_number;
    ListContext ctx;
    write_symbol_list(cv, list, ctx);
    cv.dw.bit_number = saved_bit;
}

void write_debug_info(Conversion& cv) {
    cv.verbose("Outputing DEBUG INFO\n");
    DwarfOutput& o = cv.out;
    const int table_family = cv.target.family;
    for (size_t k : cv.files) {
        const DebugItem& file = cv.items[k];
        cv.verbose("     For file: " + file.text + "\n");
        // Registered offsets count from the start of their unit, so they mean nothing in the next
        // one.
        cv.dw.types.clear();
        cv.dw.unit_has_space_table = file.has_opt;
        if (file.has_opt) {
            cv.verbose("Getting SPACE CODING\n");
            uint32_t table = read_debug_word(cv, file.opt_address);
            for (uint32_t i = 0; i < 16; ++i) cv.dw.space_table[i] = uint16_t(read_debug_word(cv, table + 4 * i));
        }
        const uint32_t name = read_debug_word(cv, file.address);
        const uint8_t kind = read_debug_byte(cv, name + uint32_t(read_debug_string(cv, name).size()) + 1);
        const uint32_t first_scope = read_debug_word(cv, file.address + 4);

        // The unit header of DWARF 2 follows: length, version, abbreviation offset 0 and 4-byte
        // addresses. The length is patched at the end and leaves out its own 4 bytes, so a unit of
        // 100 bytes says 96.
        cv.dw.unit_start = o.position();
        o.u32(0);
        o.u16(2);
        o.u32(0);
        o.byte(4);
        // 0 has no line table, 1 has lines without a range, 2 has lines with one. Kind 0x8D adds
        // 4, so the low two bits still tell these apart: 6 is an XGATE unit with a range.
        uint8_t variant = !file.has_lines ? 0 : (file.low == 0 && file.high == 0) ? 1 : 2;
        // Location lists count from the unit's base address: a unit without
        // one range says its base is 0.
        if (variant == 1 && cv.options.location_lists) variant = 3;
        if (kind == 0x8D) variant += 4;
        cv.dw.unit_base = (variant & 3) == 2 ? file.low : 0;
        begin_entry(cv, TAG_compile_unit, variant);
        o.uleb(kind == 0x8C || kind == 0x8D ? 1 : kind == 0x8A ? 0x41 : 0);
        o.text(kProducer);
        o.text(file.text);
        if (kind == 0x8D) o.text("XGATE");
        if ((variant & 3) == 2) {
            o.u32(file.low);
            o.u32(file.high);
        } else if ((variant & 3) == 3) {
            o.u32(0);
        }
        if ((variant & 3) != 0) o.u32(file.line_offset);
        // From here the helpers treat the unit as family 14, so this must come before its symbols
        // are written. The saved family is put back after the unit, or the next one would inherit
        // the change.
        if (kind == 0x8D && table_family == 15) cv.target.family = 14;

        std::vector<uint32_t> scopes;
        std::unordered_set<uint32_t> seen;
        for (uint32_t s = first_scope; s != 0; s = read_debug_word(cv, s)) {
            // A scope met twice means the chain runs in a circle and the walk would not end.
            if (!seen.insert(s).second) fail_input("read error  (4)\n");
            scopes.push_back(s);
        }
        if (!scopes.empty()) {
            cv.verbose("        for globals ... \n");
            if (uint32_t list = read_debug_word(cv, scopes.back() + 28)) {
                ListContext ctx;
                write_symbol_list(cv, list, ctx);
            }
            cv.verbose("        for functions ... \n");
            for (size_t i = 0; i + 1 < scopes.size(); ++i) {
                std::string fname = read_debug_string(cv, read_debug_word(cv, scopes[i] + 8));
                // A function without a start record gets no entry.
                if (size_t start = find_function_start(cv, fname, file.text); start < cv.starts.size())
                    write_subprogram(cv, scopes[i], start);
            }
        }
        // Closes the compile unit's children; the length below has to be patched after this byte,
        // as it counts it too.
        o.byte(0);
        cv.target.family = table_family;
        o.patch_u32(cv.dw.unit_start, uint32_t(o.position() - cv.dw.unit_start - 4));
    }
}
