// The debug information tables of -x, written as data records (labels 213,
// addresses 200, integers 137, strings 148, texts 187, directives 214/215).
//
// Items and their bytes in the debug section: a label marks a position; a
// pointer is the 4-byte address of a label (null: 4 zero bytes); a byte is 1
// byte; a word 4 bytes, most significant first; a string its bytes and a 0.
//
// Layouts, as the readers walk them (offsets in bytes):
//  - file descriptor: +0 pointer to the file name (followed by the processor
//    byte), +4 pointer to the first function descriptor;
//  - function descriptor: +0 next descriptor (null: the last one, which
//    describes the file scope), +4 the file descriptor, +8 the name (followed
//    by the storage class byte), +12 first line, +16 last line, +20 type word,
//    +24 type-descriptor word list, +28 symbol entries, +32 cross references;
//  - symbol entry (16 bytes, a list ends at a null first word): name, value,
//    type word, type-descriptor word list;
//  - type-descriptor word list: the symbol's space word, a bit-field word, one
//    word per derivation level, a structure descriptor pointer;
//  - structure descriptor: +0 the tag name entry, then member entries, ended
//    by a null pointer and the size;
//  - block entry (class 31, named "{"): the locals after it, up to the next
//    block entry, belong to an inner block whose code runs from the address
//    at +4 up to (not including) the address at +12;
//  - tag entry (class 30, file scope): a symbol entry named after a tag, with
//    value 0 and the tag's type, so that every tag of the file is described
//    whatever objects use it;
//  - local without a home (class 32): an auto or register local that no
//    code of the function reads or writes (its uses were replaced by the
//    value it was known to hold, its stores taken away), with value 0: the
//    slot laid out for it is never written, and the frame may be gone.
#include "tools/parser/debug_tables.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "tools/common/cmdfile.h"
#include "tools/parser/diagnostics.h"
#include "tools/parser/expr_tree.h"
#include "tools/parser/ir_format.h"
#include "tools/parser/ir_writer.h"
#include "tools/parser/ir_writer_tree.h"
#include "tools/parser/macros.h"
#include "tools/parser/settings.h"
#include "tools/parser/source_files.h"
#include "tools/parser/statements.h"
#include "tools/parser/symbols.h"
#include "tools/parser/types.h"

namespace {

// ---- Tables ----

struct BasicCodeRow {
    uint8_t kind;
    uint8_t code;
};
// Basic codes by type kind; enumerations are coded by their integer type.
constexpr BasicCodeRow kBasicCodes[] = {
    {TK_CHAR, 8},           {TK_UCHAR, 10},         {TK_BITFIELD_CHAR, 11}, {TK_SHORT, 16},
    {TK_USHORT, 17},        {TK_BITFIELD_SHORT, 25}, {TK_INT, 24},          {TK_UINT, 26},
    {TK_BITFIELD_INT, 25},  {TK_LONG, 32},          {TK_ULONG, 33},         {TK_BITFIELD_LONG, 34},
    {TK_FLOAT, 40},         {TK_DOUBLE, 41},        {TK_STRUCT, 72},        {TK_UNION, 73},
    {TK_VOID, 80},
};
// Enumeration codes by the size class of the integer type: char, short, int, long.
constexpr uint8_t kEnumCodes[4] = {75, 76, 77, 78};

struct StorageClassRow {
    uint8_t storage;
    uint8_t plain;         // in a function with a frame on the stack
    uint8_t static_frame;  // in a nostack function
    uint8_t first;         // first argument passed in registers
    uint8_t first_static;
};
constexpr StorageClassRow kStorageClasses[] = {
    {STORAGE_NONE, 6, 6, 6, 6},
    {STORAGE_EXTERN, 6, 6, 6, 6},
    {STORAGE_ALIAS, 8, 8, 8, 8},
    {STORAGE_PARAM, 2, 14, 7, 15},
    {STORAGE_REGISTER_PARAM, 5, 5, 22, 22},
    {STORAGE_AUTO, 3, 16, 3, 16},
    {STORAGE_ENUM_CONST, 12, 12, 12, 12},
    {STORAGE_REGISTER, 4, 4, 4, 4},
    {STORAGE_STATIC, 1, 1, 1, 1},
    {STORAGE_MEMBER, 9, 9, 9, 9},
    {STORAGE_TYPEDEF, 17, 17, 17, 17},
};
// An argument whose value lives in the frame (it shares a local's storage).
constexpr uint32_t kArgumentInFrame = 0x400000;

constexpr uint8_t kTagKindByte[3] = {10, 11, 13};  // struct, union, enum
constexpr uint8_t kProcessorByte = 140;

// ---- State ----

struct FileDebugState {
    uint16_t base = 0;  // label of the file's name string: later labels are this file's
};
std::unordered_map<const ParserFileRecord*, FileDebugState> file_states;

// The static block of a nostack function: its locals are addressed from it.
struct StaticFrame {
    bool active = false;
    std::string name;
    uint16_t label = 0;
    uint16_t space = 0;
    int32_t arguments = 0;  // offset of the arguments: after the result pointer when there is one
};
StaticFrame static_frame;
const SymbolNode* current_function = nullptr;
// Descriptor labels of the symbols of the table being written (names pass to
// values pass). Kept per symbol: a shared type node (a basic type, a typedef's
// pointer) must not lead one symbol to another symbol's description.
std::unordered_map<const SymbolNode*, uint16_t> descriptor_labels;

// The bottom part of the identifier list made of file-level records, as the
// cross references of the last function found it: its records from the
// bottom up and each one's place. It holds while records are only put at
// the head of the list; any other change of the file-level records has it
// read again. A record in it gets a call or reference mark only through
// mark_symbol, so the marked ones are found without walking it.
struct FileChain {
    std::vector<const SymbolNode*> records;
    std::unordered_map<const SymbolNode*, size_t> place;
    uint32_t changes = 0;
    bool read = false;
};
FileChain file_chain;

bool analyser() { return parser_settings.an || parser_settings.asp; }
uint16_t next_label() { return uint16_t(new_label_number()); }

// ---- Items ----

void put_label(uint16_t label) {
    put_byte(ir::REC_DEBUG_LABEL);
    put_byte(0);
    write_name_record({}, label, 0);
}

void put_pointer(uint16_t label) {
    put_byte(ir::REC_ADDRESS_LONG);
    if (label)
        write_name_record({}, label, 0);
    else
        write_empty_name();
    if (!analyser()) put_u16(0);
    put_u32(0);
}

void put_item_byte(uint8_t value) { write_integer(value, 1); }
void put_word(uint32_t value) { write_integer(int32_t(value), 4); }
void put_string(std::string_view text) { write_string_data(text); }

void put_directive(uint8_t code, std::string_view text) {
    put_byte(code);
    put_byte(0);
    write_name_record(text, 0, 0);
}

uint32_t byte_reversed(uint32_t w) {
    return (w >> 24) | ((w >> 8) & 0xFF00) | ((w << 8) & 0xFF0000) | (w << 24);
}

// The address of a symbol's object, with its space word.
void put_symbol_address(const SymbolNode* s, int32_t offset) {
    put_byte(ir::REC_ADDRESS_LONG);
    int32_t base = 0;
    if (s->storage == STORAGE_ALIAS && s->alias_address && s->alias_address->u.symbol) {
        write_name(s->alias_address->u.symbol);
        base = s->value;
    } else {
        write_name(s);
    }
    if (!analyser()) put_u16(s->space);
    put_u32(uint32_t(base + offset));
}

// The address of the current function's static block plus an offset.
void put_static_frame_address(int32_t offset) {
    put_byte(ir::REC_ADDRESS_LONG);
    write_name_record(static_frame.name, static_frame.label, 0x81);
    if (!analyser()) put_u16(static_frame.space);
    put_u32(uint32_t(offset));
}

// ---- Classification ----

bool is_function_symbol(const SymbolNode* s) { return s->type && s->type->kind == TK_FUNCTION; }

bool is_described(const SymbolNode* s) {
    if (s->storage == STORAGE_EXTERN || is_function_symbol(s)) return false;
    if (s->storage == STORAGE_ALIAS && !(s->flags & SYM_USED) && parser_settings.xu) return false;
    if (s->storage == STORAGE_STATIC && !(s->flags & SYM_USED) && !parser_settings.ku) return false;
    if (s->flags & SYM_HIDDEN) return false;
    std::string_view name = symbol_name(s);
    if (name.empty() || name[0] == '.') return false;
    if (s->storage == STORAGE_AUTO && !(s->flags & SYM_LAID_OUT)) return false;
    return true;
}

// A scope or file list that holds something worth a symbol table.
bool holds_table_symbols(const std::vector<const SymbolNode*>& symbols) {
    for (const SymbolNode* s : symbols) {
        if (s->storage == STORAGE_EXTERN || is_function_symbol(s)) continue;
        return true;
    }
    return false;
}

const TypeNode* enum_base(const TypeNode* t) {
    return t && t->base ? t->base : nullptr;
}

// True when the first argument is passed in registers.
bool first_argument_in_register(const SymbolNode* argument) {
    if (current_function && current_function->type) {
        const TypeNode* result = without_enum(current_function->type->base);
        if (result && (result->kind == TK_STRUCT || result->kind == TK_UNION || result->kind == TK_DOUBLE))
            return false;
    }
    const TypeNode* t = without_enum(argument->type);
    if (!t) return false;
    if (t->kind == TK_STRUCT || t->kind == TK_UNION) return false;
    if (t->kind == TK_FLOAT && !parser_settings.f && !parser_settings.nw) return false;
    return type_size(t) < 5;
}

// ---- Type parts ----

enum DebugPass { NAMES = 0, VALUES = 1 };

void write_symbol_entry(const SymbolNode* s, DebugPass pass);

// The tag name entry of a structure, union or enumeration (names pass).
uint16_t write_tag_name_entry(const TypeNode* t, uint16_t base) {
    SymbolNode* tag = t->tag;
    if (!tag || symbol_name(tag).empty()) {
        uint16_t k = next_label();
        put_label(k);
        put_item_byte(0);
        return k;
    }
    uint16_t known = uint16_t(tag->debug_id);
    if (known > base) return known;
    uint16_t k = next_label();
    tag->debug_id = int16_t(k);
    put_label(k);
    put_string(symbol_name(tag));
    unsigned which = t->kind == TK_STRUCT ? 0 : t->kind == TK_UNION ? 1 : 2;
    put_item_byte(kTagKindByte[which]);
    return k;
}

std::vector<const SymbolNode*> members_of(const TypeNode* t) {
    std::vector<const SymbolNode*> members;
    if (t->kind == TK_ENUM) {
        for (const SymbolNode* c = t->members; c; c = c->enum_next) {
            members.push_back(c);
            if (c->flags & SYM_LAST_ENUM) break;
        }
    } else {
        for (const SymbolNode* m = t->members; m; m = m->next) members.push_back(m);
    }
    return members;
}

// The description of a structure, union or enumeration (names pass).
void write_aggregate_description(TypeNode* t, uint16_t base) {
    if (t->debug_label > base) {
        put_pointer(t->debug_label);
        return;
    }
    uint16_t label = next_label();
    t->debug_label = label;
    put_pointer(label);
    std::vector<const SymbolNode*> members = members_of(t);
    for (const SymbolNode* m : members) write_symbol_entry(m, NAMES);
    uint16_t name_entry = write_tag_name_entry(t, base);
    put_label(label);
    put_pointer(name_entry);
    for (const SymbolNode* m : members) write_symbol_entry(m, VALUES);
    put_pointer(0);
    if (t->kind != TK_ENUM) put_word(uint32_t(t->size));
}

uint16_t current_base() {
    ParserFileRecord* r = current_file_record();
    auto it = r ? file_states.find(r) : file_states.end();
    return it == file_states.end() ? 0 : it->second.base;
}

// Both passes of a symbol's type. `own` is the symbol the type belongs to
// (its space word and descriptor labels); `type` the type described.
void write_debug_type(const SymbolNode* own, TypeNode* type, uint16_t space, DebugPass pass) {
    std::vector<TypeNode*> levels;
    TypeNode* t = type;
    while (t && (t->kind == TK_POINTER || t->kind == TK_FUNCTION || t->kind == TK_ARRAY)) {
        levels.push_back(t);
        t = t->base;
    }
    if (levels.size() > size_t(kDebugMaxDerivations)) {
        if (pass == NAMES) report_diagnostic("type too complex for debug");
        levels.resize(kDebugMaxDerivations);
    }
    std::vector<uint8_t> derivations;
    for (size_t i = 0; i < levels.size(); ++i) {
        const TypeNode* level = levels[i];
        if (pass == NAMES && i == 0) {
            uint16_t d = next_label();
            descriptor_labels[own] = d;
            put_label(d);
            if (!analyser()) put_word(space);
        }
        if (pass == NAMES) put_word(level->kind == TK_POINTER ? level->info & 0xFFFF
                                    : level->kind == TK_ARRAY ? level->info
                                                              : 0);
        derivations.push_back(level->kind == TK_POINTER ? 1 : level->kind == TK_FUNCTION ? 2 : 3);
    }
    const uint16_t base = current_base();
    TypeNode* basic = t;
    unsigned kind = basic ? basic->kind : unsigned(TK_VOID);
    const TypeNode* underlying = kind == TK_ENUM ? enum_base(basic) : nullptr;
    const bool aggregate = kind == TK_STRUCT || kind == TK_UNION || kind == TK_ENUM;
    if (pass == VALUES) {
        uint8_t code = debug_basic_code(kind, underlying ? underlying->kind : 0);
        put_word(byte_reversed(debug_type_word(code, derivations)));
        if (!aggregate || !levels.empty()) {
            auto it = descriptor_labels.find(own);
            put_pointer(it == descriptor_labels.end() ? 0 : it->second);
        } else if (analyser()) {
            put_pointer(uint16_t(basic->debug_label + 2));
        } else {
            put_pointer(uint16_t(own->debug_type_label));
        }
        return;
    }
    if (basic && is_bitfield_kind(kind)) {
        if (levels.empty()) {
            uint16_t d = next_label();
            descriptor_labels[own] = d;
            put_label(d);
            put_word(space);
        }
        put_word((bitfield_position(basic) << 8) | bitfield_width(basic));
        return;
    }
    if (basic && aggregate) {
        if (!analyser()) {
            uint16_t m = next_label();
            put_label(m);
            if (levels.empty()) {
                const_cast<SymbolNode*>(own)->debug_type_label = int16_t(m);
                put_word(space);
            }
        }
        write_aggregate_description(basic, base);
        return;
    }
    if (levels.empty() && space != 0 && !analyser()) {
        uint16_t d = next_label();
        descriptor_labels[own] = d;
        put_label(d);
        put_word(space);
    }
}

// ---- Homes of locals ----

constexpr uint8_t kNoHomeClass = 32;

// The symbols the code of the function being described refers to; an asm
// statement may name any local.
struct LocalUses {
    std::unordered_set<const SymbolNode*> used;
    bool any = false;
    bool active = false;
};
LocalUses local_uses;

void note_statement_uses(const StatementNode* s);

void note_expression_uses(const ExprNode* e) {
    if (!e) return;
    if (e->op == EOP_LEAF) {
        if ((e->u.leaf & LEAF_SYMBOL) && e->u.symbol) local_uses.used.insert(e->u.symbol);
        return;
    }
    note_expression_uses(e->u.left);
    note_expression_uses(e->u.middle);
    note_expression_uses(e->u.right);
    note_statement_uses(e->u.statements);
}

void note_statement_uses(const StatementNode* s) {
    for (; s; s = s->next_statement) {
        if (s->flags & STMT_UNREACHABLE) continue;
        if (s->kind == STMT_ASM) local_uses.any = true;
        note_expression_uses(s->expr);
        note_expression_uses(s->init);
        note_expression_uses(s->increment);
        // A break or continue names the statement it leaves.
        if (s->kind != STMT_BREAK && s->kind != STMT_CONTINUE) note_statement_uses(s->body);
        if (s->kind == STMT_IF) note_statement_uses(s->alt);
    }
}

// An auto or register local of the function that its code never refers to.
bool has_no_home(const SymbolNode* s) {
    return local_uses.active && !local_uses.any &&
           (s->storage == STORAGE_AUTO || s->storage == STORAGE_REGISTER) && !local_uses.used.count(s);
}

// ---- Symbol entries ----

bool nostack_frame() { return static_frame.active; }

// A structure, a union or a double (unless doubles are single floats) is
// returned through a pointer the caller passes; a function without stack
// frame finds that pointer at the start of its static block.
bool returns_through_pointer(const TypeNode* result) {
    result = without_enum(result);
    if (!result) return false;
    return result->kind == TK_STRUCT || result->kind == TK_UNION || (result->kind == TK_DOUBLE && !parser_settings.f);
}

uint8_t class_of(const SymbolNode* s) {
    bool first = false;
    if ((s->storage == STORAGE_PARAM || s->storage == STORAGE_REGISTER_PARAM) && (s->flags & SYM_FIRST_ARG))
        first = first_argument_in_register(s);
    return debug_storage_class(s, nostack_frame(), first);
}

int32_t absolute(int32_t v) { return v < 0 ? -v : v; }

// The type an entry describes: an enumeration constant takes the integer
// type its enumeration's last constant holds.
TypeNode* entry_type(const SymbolNode* s) {
    if (s->storage != STORAGE_ENUM_CONST) return s->type;
    const SymbolNode* c = s;
    while (c && !(c->flags & SYM_LAST_ENUM)) c = c->enum_next;
    return c ? c->type : s->type;
}

void write_symbol_entry(const SymbolNode* s, DebugPass pass) {
    SymbolNode* w = const_cast<SymbolNode*>(s);
    if (pass == NAMES) {
        uint16_t a = next_label();
        w->debug_id = int16_t(a);
        put_label(a);
        put_string(symbol_name(s));
        put_item_byte(has_no_home(s) ? kNoHomeClass : class_of(s));
        if (analyser()) put_word(uint32_t(s->line));
        if (s->storage == STORAGE_ENUM_CONST) return;
        if (s->storage == STORAGE_REGISTER_PARAM) put_word(uint32_t(absolute(s->value)));
        write_debug_type(s, s->type, s->space, NAMES);
        return;
    }
    put_pointer(uint16_t(s->debug_id));
    if (has_no_home(s)) {
        put_word(0);
        write_debug_type(s, entry_type(s), s->space, VALUES);
        return;
    }
    switch (s->storage) {
    case STORAGE_ENUM_CONST: put_word(uint32_t(s->value)); break;
    case STORAGE_TYPEDEF: put_word(0); break;
    case STORAGE_MEMBER: put_word(uint32_t(s->value)); break;
    case STORAGE_PARAM:
    case STORAGE_AUTO:
        if (nostack_frame())
            put_static_frame_address(s->value + (s->storage == STORAGE_PARAM ? static_frame.arguments : 0));
        else
            put_word(uint32_t(absolute(s->value)));
        break;
    case STORAGE_REGISTER:
    case STORAGE_REGISTER_PARAM: put_word(ir::register_leaf_class(s->space)); break;
    default: put_symbol_address(s, 0); break;
    }
    write_debug_type(s, entry_type(s), s->space, VALUES);
}

// ---- Tags ----

constexpr uint8_t kTagClass = 30;

// The file-level tags worth an entry: named and complete.
std::vector<const SymbolNode*> described_tags(const ParserFileRecord& file) {
    std::vector<const SymbolNode*> tags;
    if (analyser()) return tags;
    for (const void* p : file.tags) {
        const SymbolNode* tag = static_cast<const SymbolNode*>(p);
        const TypeNode* t = tag->type;
        if (!t || t->tag != tag || !t->members || symbol_name(tag).empty()) continue;
        tags.push_back(tag);
    }
    return tags;
}

std::unordered_map<const SymbolNode*, uint16_t> tag_entry_labels;

void write_tag_entry(const SymbolNode* tag, DebugPass pass) {
    if (pass == NAMES) {
        uint16_t a = next_label();
        tag_entry_labels[tag] = a;
        put_label(a);
        put_string(symbol_name(tag));
        put_item_byte(kTagClass);
        write_debug_type(tag, tag->type, 0, NAMES);
        return;
    }
    put_pointer(tag_entry_labels[tag]);
    put_word(0);
    write_debug_type(tag, tag->type, 0, VALUES);
}

// ---- Blocks ----

constexpr uint8_t kBlockClass = 31;

// The address of a code label that the statement writer places.
void put_code_label_address(uint16_t label) {
    put_byte(ir::REC_ADDRESS_LONG);
    write_name_record({}, uint16_t(label | 1), 0);
    if (!analyser()) put_u16(0);
    put_u32(0);
}

// One scope of the function's table: the locals of the function's own
// block, or those of an inner block with the labels around its code.
struct ScopeGroup {
    StatementNode* block = nullptr;  // null: the function's block
    std::vector<const SymbolNode*> symbols;
    uint16_t name_label = 0;
};

void write_block_entry(ScopeGroup& g, DebugPass pass) {
    if (pass == NAMES) {
        g.name_label = next_label();
        put_label(g.name_label);
        put_string("{");
        put_item_byte(kBlockClass);
        if (analyser()) put_word(uint32_t(g.block->line));
        return;
    }
    put_pointer(g.name_label);
    put_code_label_address(g.block->scope_begin);
    put_word(0);
    put_code_label_address(g.block->scope_end);
}

// ---- C labels (-xx) ----

constexpr uint8_t kLabelClass = 18;
constexpr uint32_t kLabelTypeWord = 0x58000000;  // the code of a C label, byte-reversed

// The goto labels of the function that were placed.
std::vector<SymbolNode*> placed_labels() {
    std::vector<SymbolNode*> out;
    if (!parser_settings.xx) return out;
    for (SymbolNode* l = scopes.labels; l; l = l->next)
        if ((l->flags & SYM_DECLARED) && l->statement && l->statement->label) out.push_back(l);
    return out;
}

void write_label_entry(SymbolNode* l, DebugPass pass) {
    if (pass == NAMES) {
        uint16_t a = next_label();
        l->debug_id = int16_t(a);
        put_label(a);
        put_string(symbol_name(l));
        put_item_byte(kLabelClass);
        if (analyser()) put_word(uint32_t(l->line));
        return;
    }
    StatementNode* s = l->statement;
    // The code label is written as a switch-table label so that data can
    // address it. Its odd number names it (the statement writer may give the
    // even form, which the generator reads as the same label).
    s->flags |= STMT_CASE_LABELLED;
    put_pointer(uint16_t(l->debug_id));
    put_byte(ir::REC_ADDRESS_LONG);
    write_name_record({}, uint16_t(s->label | 1), 0);
    if (!analyser()) put_u16(0);
    put_u32(0);
    put_word(kLabelTypeWord);
    put_word(0);
}

// ---- Files ----

std::string file_text(const std::string& name) {
    if (parser_settings.xp) {
        size_t sep = find_last_separator(name);
        return sep == std::string::npos ? name : name.substr(sep + 1);
    }
    if (parser_settings.xf) return make_absolute_path(name);
    return name;
}

// Opens the file's debug block when it has none: the file entry with its
// labels F (the file descriptor) and N (the link to the first function).
void open_file_block(ParserFileRecord& file) {
    if (file.block_label) return;
    file.block_label = next_label();
    file.second_label = next_label();
    std::string name = file_text(file.name);
    put_directive(ir::REC_DEBUG_FILE, name);
    put_label(file.block_label);
    uint16_t s = next_label();
    file_states[&file].base = s;
    put_pointer(s);
    put_pointer(file.second_label);
    put_label(s);
    put_string(name);
    put_item_byte(kProcessorByte);
}

// The marked names of a function's cross-reference block: the names that
// carry `mark` (the mark is cleared), and their number.
void write_marked_names(const std::vector<const SymbolNode*>& symbols, uint32_t mark) {
    std::vector<SymbolNode*> marked;
    std::unordered_set<const SymbolNode*> seen;
    for (const SymbolNode* s : symbols)
        if ((s->flags & mark) && seen.insert(s).second) marked.push_back(const_cast<SymbolNode*>(s));
    if (analyser()) put_word(uint32_t(marked.size()));
    for (SymbolNode* s : marked) {
        put_byte(ir::REC_TEXT);
        write_counted_text(symbol_name(s));
        s->flags &= ~mark;
    }
    if (!analyser()) put_word(uint32_t(marked.size()));
}

void add_to_file_chain(const SymbolNode* s) {
    file_chain.place[s] = file_chain.records.size();
    file_chain.records.push_back(s);
}

// Brings the file chain up to the identifier list and returns the records
// above it, head first.
std::vector<const SymbolNode*> records_above_file_chain() {
    std::vector<const SymbolNode*> above;
    const SymbolNode* top = file_chain.records.empty() ? nullptr : file_chain.records.back();
    const SymbolNode* s = scopes.identifiers;
    bool holds = file_chain.read && file_chain.changes == file_level_changes();
    if (holds) {
        for (; s && s != top; s = s->next) above.push_back(s);
        holds = s == top;
    }
    if (!holds) {
        file_chain = FileChain{};
        above.clear();
        for (s = scopes.identifiers; s; s = s->next) above.push_back(s);
        file_chain.read = true;
        file_chain.changes = file_level_changes();
    }
    // The file-level records right above the chain join it.
    while (!above.empty() && in_file_level_identifiers(above.back())) {
        add_to_file_chain(above.back());
        above.pop_back();
    }
    return above;
}

// The names the function called (any record of the identifier list or of
// its scopes) and the file-level ones it referenced otherwise, in the
// list's order; the marks written are cleared.
void write_cross_references(const std::vector<const SymbolNode*>& scope_symbols) {
    std::vector<const SymbolNode*> identifiers = records_above_file_chain();
    std::vector<std::pair<size_t, SymbolNode*>> in_chain;
    for (SymbolNode* s : take_marked_symbols()) {
        auto it = file_chain.place.find(s);
        if (it != file_chain.place.end()) in_chain.emplace_back(it->second, s);
    }
    std::sort(in_chain.begin(), in_chain.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    in_chain.erase(std::unique(in_chain.begin(), in_chain.end()), in_chain.end());
    for (const auto& entry : in_chain) identifiers.push_back(entry.second);

    std::vector<const SymbolNode*> everything = identifiers;
    everything.insert(everything.end(), scope_symbols.begin(), scope_symbols.end());
    write_marked_names(everything, SYM_CALLED);
    std::vector<const SymbolNode*> file_level;
    for (const SymbolNode* s : identifiers)
        if (s->flags & SYM_FILE_LEVEL) file_level.push_back(s);
    write_marked_names(file_level, SYM_REFERENCED);
    // A record of the list that keeps a mark is looked at again next time.
    for (const SymbolNode* s : identifiers)
        if (s->flags & (SYM_CALLED | SYM_REFERENCED)) mark_symbol(const_cast<SymbolNode*>(s), 0);
}

}  // namespace

uint32_t debug_type_word(uint8_t basic_code, std::span<const uint8_t> derivations) {
    uint32_t word = basic_code;
    int shift = 30;
    for (uint8_t d : derivations) {
        if (shift < 8) break;
        word |= uint32_t(d & 3) << shift;
        shift -= 2;
    }
    return word;
}

uint8_t debug_basic_code(unsigned kind, unsigned enum_base_kind) {
    if (kind == TK_ENUM) {
        unsigned size_class = ((enum_base_kind & ~0x0Fu) >> 4);
        if (size_class < 1 || size_class > 4) size_class = 3;  // int by default
        return kEnumCodes[size_class - 1];
    }
    for (const BasicCodeRow& row : kBasicCodes)
        if (row.kind == kind) return row.code;
    return 0;
}

uint8_t debug_storage_class(const SymbolNode* s, bool static_frame_in_use, bool first_in_register) {
    unsigned storage = s->storage;
    if (storage == STORAGE_PARAM && (s->flags & kArgumentInFrame)) storage = STORAGE_AUTO;
    for (const StorageClassRow& row : kStorageClasses) {
        if (row.storage != storage) continue;
        if (first_in_register) return static_frame_in_use ? row.first_static : row.first;
        return static_frame_in_use ? row.static_frame : row.plain;
    }
    return 0;
}

void write_function_debug(const SymbolNode* f, StatementNode* blocks, int32_t first_line, int32_t last_line) {
    ParserFileRecord* file = current_file_record();
    if (!file || !f) return;
    current_function = f;
    descriptor_labels.clear();
    static_frame = StaticFrame{};
    if ((f->space & SPACE_NOSTACK) && !analyser()) {
        static_frame.active = true;
        static_frame.name = std::string(symbol_name(f)) + ".L";
        static_frame.label = f->storage == STORAGE_STATIC ? uint16_t(f->value) : 0;
        static_frame.space = f->space;
    }
    open_file_block(*file);
    TypeNode* result = f->type && f->type->kind == TK_FUNCTION ? f->type->base : f->type;
    if (static_frame.active && returns_through_pointer(result)) static_frame.arguments = 2;

    // The function entry: its name, and the descriptor linked into the file's chain.
    uint16_t a = next_label();
    put_label(a);
    put_string(symbol_name(f));
    put_item_byte(debug_storage_class(f, false, false));
    write_debug_type(f, result, f->space, NAMES);
    put_directive(ir::REC_DEBUG_SYMBOL, file_text(current_source_name()) + "~" + std::string(symbol_name(f)));
    uint16_t b = next_label();
    put_label(file->second_label);
    put_pointer(b);
    put_pointer(file->block_label);
    put_pointer(a);
    file->second_label = b;
    put_word(uint32_t(first_line));
    put_word(uint32_t(last_line));
    write_debug_type(f, result, f->space, VALUES);

    // The scope tables. A block the frame layout never reached was taken
    // away with dead code: nothing of it is described (its locals have no
    // place, its range no labels).
    auto taken_away = [&](const StatementNode* block) {
        if (block == blocks) return false;
        for (const SymbolNode* s = block->locals; s; s = s->next)
            if (!(s->flags & SYM_LAID_OUT)) return true;
        return false;
    };
    std::vector<const SymbolNode*> scope_symbols;
    for (StatementNode* block = blocks; block; block = block->alt)
        if (!taken_away(block))
            for (const SymbolNode* s = block->locals; s; s = s->next) scope_symbols.push_back(s);
    uint16_t e = next_label();
    std::vector<SymbolNode*> labels = placed_labels();
    local_uses = LocalUses{};
    local_uses.active = !analyser();
    note_statement_uses(blocks);
    if (!holds_table_symbols(scope_symbols) && labels.empty()) {
        put_pointer(0);
        put_pointer(e);
    } else {
        uint16_t v = next_label();
        put_pointer(v);
        put_pointer(e);
        // The locals of inner blocks follow a block entry with the
        // block's range (not in the analyser's tables).
        std::vector<ScopeGroup> groups(1);
        for (StatementNode* block = blocks; block; block = block->alt) {
            if (taken_away(block)) continue;
            std::vector<const SymbolNode*> described;
            for (const SymbolNode* s = block->locals; s; s = s->next)
                if (is_described(s)) described.push_back(s);
            if (described.empty()) continue;
            if (block == blocks || analyser()) {
                groups.front().symbols.insert(groups.front().symbols.end(), described.begin(), described.end());
                continue;
            }
            block->scope_begin = next_label();
            block->scope_end = next_label();
            groups.push_back({block, std::move(described), 0});
        }
        for (ScopeGroup& g : groups) {
            if (g.block) write_block_entry(g, NAMES);
            for (const SymbolNode* s : g.symbols) write_symbol_entry(s, NAMES);
        }
        for (SymbolNode* l : labels) write_label_entry(l, NAMES);
        put_label(v);
        for (ScopeGroup& g : groups) {
            if (g.block) write_block_entry(g, VALUES);
            for (const SymbolNode* s : g.symbols) write_symbol_entry(s, VALUES);
        }
        for (SymbolNode* l : labels) write_label_entry(l, VALUES);
        put_pointer(0);
    }
    put_label(e);
    local_uses = LocalUses{};
    write_cross_references(scope_symbols);
    current_function = nullptr;
    static_frame = StaticFrame{};
    descriptor_labels.clear();
}

// A static the file declares without a value and has not used yet: a later
// file, or a function of the source file, may still use it.
bool use_still_unknown(const SymbolNode* s) {
    return s->storage == STORAGE_STATIC && !is_function_symbol(s) && !(s->flags & (SYM_USED | SYM_EMITTED)) &&
           !parser_settings.ku;
}

void close_file_debug_block(ParserFileRecord& file) {
    // Each symbol once, however often the file declares it. The source file
    // takes over the statics of an included file whose use is still
    // unknown: they are described at its end when the unit uses them.
    ParserFileRecord* source = source_file_record();
    std::vector<const SymbolNode*> symbols;
    std::unordered_set<const void*> seen;
    for (const void* p : file.symbols) {
        if (!seen.insert(p).second) continue;
        const SymbolNode* s = static_cast<const SymbolNode*>(p);
        if (source && source != &file && use_still_unknown(s))
            source->symbols.push_back(p);
        else
            symbols.push_back(s);
    }
    std::vector<const SymbolNode*> tags = described_tags(file);
    if (!file.block_label && symbols.empty() && tags.empty()) return;
    open_file_block(file);
    descriptor_labels.clear();
    put_label(file.second_label);
    put_pointer(0);
    put_pointer(file.block_label);
    put_pointer(0);
    put_word(1);
    put_word(uint32_t(file.line_count));
    put_word(0);
    put_pointer(0);
    if (holds_table_symbols(symbols) || !tags.empty()) {
        std::vector<const SymbolNode*> described;
        for (const SymbolNode* s : symbols)
            if (is_described(s)) described.push_back(s);
        uint16_t v = next_label();
        put_pointer(v);
        tag_entry_labels.clear();
        for (const SymbolNode* s : described) write_symbol_entry(s, NAMES);
        for (const SymbolNode* t : tags) write_tag_entry(t, NAMES);
        put_label(v);
        for (const SymbolNode* s : described) write_symbol_entry(s, VALUES);
        for (const SymbolNode* t : tags) write_tag_entry(t, VALUES);
        put_pointer(0);
    } else {
        put_pointer(0);
    }
    if (parser_settings.xx || analyser()) {
        // The macros used since the last list, each as "#name" and its text.
        for (const auto& [name, text] : write_used_macros()) {
            put_byte(ir::REC_TEXT);
            write_counted_text("#" + name);
            put_string(text);
        }
    }
    file.block_label = 0;
    file.second_label = 0;
    file.tags.clear();
    descriptor_labels.clear();
}

void reset_debug_tables() {
    file_states.clear();
    file_chain = FileChain{};
    static_frame = StaticFrame{};
    current_function = nullptr;
    descriptor_labels.clear();
    tag_entry_labels.clear();
}
