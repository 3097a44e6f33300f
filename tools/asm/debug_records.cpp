// Debug records of the debug directives and of -x / -xx.
#include "tools/asm/debug_records.h"

#include <cstdio>

#include "tools/asm/assembler.h"
#include "tools/asm/diagnostics.h"
#include "tools/asm/directives.h"
#include "tools/asm/encoder_host.h"
#include "tools/asm/expression.h"
#include "tools/asm/keywords.h"
#include "tools/asm/lexer.h"
#include "tools/asm/macros.h"
#include "tools/asm/pass_replay.h"
#include "tools/asm/sections.h"
#include "tools/asm/source_input.h"
#include "tools/asm/symbols.h"
#include "tools/common/cmdfile.h"

namespace {

// Collects the debug records of a source over repeated assembler passes and writes the file and
// symbol blocks of ".debug". start_pass_debug rewinds the cursor, the directive handler and the -x
// helpers feed add_debug_record, end_pass_debug_records trims the tail, and the object builder
// reads the list through debug_records. The first pass fills the list; a later one in kCompare
// walks it again and refreshes addresses. A record of another kind or text length sets kMismatch
// and requests another pass, which starts from an empty list in kRebuild.
enum class Mode { kCompare, kMismatch, kRebuild };

std::vector<AsmDebugRecord> records;
// Index of the record the next add_debug_record call fills; equal to records.size() it means
// append, so code that replaces the list must move it too.
size_t cursor = 0;
Mode mode = Mode::kCompare;
// Kept at namespace scope because the expansion receives its address and expand_file_macro returns
// right after starting it.
MacroBody file_macro;

std::string shown_name(const std::string& name) {
    if (!asm_options.no_debug_path) return name;
    size_t at = find_last_separator(name);
    return at == std::string::npos ? name : name.substr(at + 1);
}

AsmSection* debug_section() {
    for (AsmSection* s : all_sections())
        if (s->name == ".debug") return s;
    return nullptr;
}

bool is_listed(const AsmSymbol* s) {
    if (!s->defined() || !(s->flags & (kSymReferenced | kSymPublic))) return false;
    if (s->state & (kStateCommandLine | kStateSet | kStateReserved | kStateLocal | kStateLiteral |
                    kStateDebugSection))
        return false;
    return true;
}

// The address is relocatable against the current section, so ".debug" must already be current when
// this is called.
AsmExpression debug_address(uint32_t location) {
    AsmExpression e;
    AsmSection* d = current_section();
    e.value = int32_t(location);
    e.section = d->number;
    e.flags = kClassRelocatable;
    return e;
}

void emit_word32(uint32_t v) {
    AsmExpression e;
    e.value = int32_t(v);
    emit_long_value(e);
}

// Writes a pointer to the table, one 16-byte entry per listed symbol, a zero word, then the names.
// With nothing to list, a single zero word stands in for the pointer.
void write_symbol_block() {
    AsmSection* previous = current_section();
    AsmSection* debug = debug_section();
    if (!debug) return;
    set_current_section(debug);
    std::vector<AsmSymbol*> listed;
    if (asm_options.full_debug)
        for (AsmSymbol* s = first_symbol(); s; s = s->link)
            if (is_listed(s)) listed.push_back(s);
    if (listed.empty()) {
        emit_word32(0);
        set_current_section(previous);
        return;
    }
    uint32_t base = current_location();
    uint32_t table = base + 4;
    // The last 4 is the zero word that ends the table. With base 0 and two symbols, the table
    // starts at 4 and the names at 4 + 32 + 4 = 40.
    uint32_t names = table + 16 * uint32_t(listed.size()) + 4;
    emit_long_value(debug_address(table));
    uint32_t at = names;
    bool paged_type = encoder_processor_type() == 5;
    for (AsmSymbol* s : listed) {
        uint32_t size = s->size;
        bool other = size != 0 && size != 1 && size != 2 && size != 4;
        emit_long_value(debug_address(at));
        AsmExpression v;
        v.value = s->value;
        if (!(s->flags & kSymAbsolute) && s->section != 0) {
            v.section = s->section;
            v.symbol = s;
            v.flags = kClassRelocatable;
        }
        // The page and the plain value go out as two short values in place of one long, which
        // keeps the entry at 16 bytes.
        if (!v.is_absolute() && paged_type) {
            AsmExpression page = v;
            page.flags |= kExprPage;
            emit_short_value(page, false);
            emit_short_value(v, false);
        } else {
            emit_long_value(v);
        }
        uint32_t type = size == 0 ? 0x58000000u : size == 1 ? 0x0A000000u : size == 2 ? 0x11000000u
                      : size == 4 ? 0x21000000u : 0x0A0000C0u;
        emit_word32(type);
        // Name, its zero byte and one class byte. For "abc" of size 6 this is 5, so the size word
        // stands at at + 5 and the next name at at + 9.
        uint32_t entry = uint32_t(s->name.size()) + 2;
        if (other) emit_long_value(debug_address(at + entry));
        else emit_word32(0);
        at += entry + (other ? 4 : 0);
    }
    emit_word32(0);
    // Must follow the order and lengths used for the table above, whose entries already hold these
    // addresses.
    for (AsmSymbol* s : listed) {
        for (char c : s->name) emit_byte(uint8_t(c));
        emit_byte(0);
        bool pub = s->flags & kSymPublic;
        emit_byte(s->size != 0 ? (pub ? 6 : 1) : (pub ? 19 : 18));
        uint32_t size = s->size;
        if (size == 3 || size > 4) emit_word32(size);
    }
    set_current_section(previous);
}

}  // namespace

void clear_debug_records() {
    records.clear();
    cursor = 0;
    mode = Mode::kCompare;
}

void start_pass_debug() {
    if (asm_state.pass == 0 || mode == Mode::kMismatch) {
        bool rebuild = mode == Mode::kMismatch;
        records.clear();
        mode = rebuild ? Mode::kRebuild : Mode::kCompare;
    } else {
        mode = Mode::kCompare;
    }
    cursor = 0;
}

// A pass that made fewer records than the one before leaves stale ones past the cursor.
void end_pass_debug_records() {
    if (records.size() > cursor) records.resize(cursor);
}

void add_debug_record(std::string_view text, uint8_t kind) {
    if (replay_recording()) replay_debug(text, kind);
    if (cursor == records.size()) {
        records.push_back({0, kind, 0, std::string(text)});
    } else {
        AsmDebugRecord& r = records[cursor];
        if (asm_state.pass == 0 || mode == Mode::kRebuild) {
            r.text = std::string(text);
            r.kind = kind;
        } else if (mode == Mode::kCompare && (r.text.size() != text.size() || r.kind != kind)) {
            // Only kind and text length are compared: "a.s:10" against "a.s:12" passes and the
            // stored text stays.
            mode = Mode::kMismatch;
            request_another_pass();
        }
    }
    // Address and section are taken anew in every mode, since code may move between passes.
    AsmDebugRecord& r = records[cursor++];
    AsmSection* s = current_section();
    r.address = s->here();
    r.section = s->number;
}

void debug_line_record() {
    char buf[600];
    std::snprintf(buf, sizeof buf, "%s:%ld", shown_name(current_file_name()).c_str(), current_line_number());
    add_debug_record(buf, 8);
}

void debug_section_change(AsmSection* to, bool source_line_only) {
    if (source_line_only && (line_from_expansion() || current_line_number() == 0)) return;
    long line = current_line_number();
    std::string name = shown_name(current_file_name());
    char buf[600];
    std::snprintf(buf, sizeof buf, "%s:%ld-%ld", name.c_str(), line, line);
    add_debug_record(buf, 16);
    AsmSection* old = current_section();
    // add_debug_record takes its address from the current section, so the start record needs `to`
    // to be current for a moment; the end record above belongs to the old one.
    set_current_section(to);
    std::snprintf(buf, sizeof buf, "%s~:%ld-%ld", name.c_str(), line, line);
    add_debug_record(buf, 32);
    set_current_section(old);
}

void expand_file_macro() {
    const std::string name = shown_name(asm_state.source_name);
    // The name goes into the assembler's strings, which end at their own
    // quote: one holding a double quote is quoted with single ones, and one
    // holding both cannot be carried.
    const bool double_quoted = name.find('"') != std::string::npos;
    if (double_quoted && name.find('\'') != std::string::npos) {
        record_error("file name with both quotes for -x: %.*s", name);
        return;
    }
    const std::string q = double_quoted ? "'" : "\"";
    const char* colon = asm_options.old_syntax ? " " : ":";
    file_macro.params.clear();
    file_macro.lines = {
        " switch .debug",
        " .dfile " + q + "\\1" + q,
        std::string("\\@1") + colon + " dc.l \\@2,\\@3",
        std::string("\\@2") + colon + " dc.b " + q + "\\1" + q + ",0,$8A",
        std::string("\\@3") + colon + " dc.l 0,\\@1,0,1,\\2,0,0",
        " switch .text",
        " .dstart " + q + "\\1~:1-1" + q,
    };
    // The name becomes \1 and the line count \2. For "a.s" the last line gives "a.s~:1-1", the
    // same form as the start records of debug_section_change.
    start_builtin_expansion(&file_macro, {name, std::to_string(asm_state.previous_line_count)});
}

void end_pass_line_debug() {
    char buf[600];
    long count = source_line_count();
    std::snprintf(buf, sizeof buf, "%s:%ld-%ld", shown_name(asm_state.source_name).c_str(), count, count);
    add_debug_record(buf, 16);
    write_symbol_block();
}

const std::vector<AsmDebugRecord>& debug_records() { return records; }

void directive_debug(const KeywordEntry& entry, std::string_view) {
    int t = asm_read_token();
    if (t != kTokString) {
        record_error("missing string");
        asm_unread_token(t);
        scanner_skip_statement();
        return;
    }
    std::string text = asm_token.text;
    // Lines from an expansion are excluded because the built-in file macro issues debug directives
    // of its own.
    if (asm_options.line_debug && asm_state.pass == 0 && current_line_number() != 0 &&
        !line_from_expansion() && entry.value != 0) {
        // The source carries the compiler's debug information, which replaces ours.
        asm_options.line_debug = 0;
        asm_options.full_debug = 0;
        std::vector<AsmDebugRecord> calls;
        // Records of kind 0 survive; the line, start and end records made so far are dropped, and
        // the cursor moves to the new end so that the next record is appended.
        for (size_t i = 0; i < cursor; ++i)
            if (records[i].kind == 0) calls.push_back(records[i]);
        records = calls;
        cursor = records.size();
        // Bytes, flow and both positions are reset together, so that ".debug" starts again from
        // zero.
        if (AsmSection* d = debug_section()) {
            d->data.clear();
            d->flow.clear();
            d->location = 0;
            d->flow_position = 0;
        }
    }
    add_debug_record(text, entry.value);
    // The record is already made, so it carries the address in the section of the directive. The
    // expression is parsed there too, and only its value goes to ".debug".
    if (entry.value == 128) {
        if (!asm_expect_token(kTokComma)) return;
        AsmExpression e;
        asm_parse_expression(e);
        AsmSection* previous = current_section();
        if (AsmSection* d = debug_section()) {
            set_current_section(d);
            emit_long_value(e);
            set_current_section(previous);
        }
    }
}
