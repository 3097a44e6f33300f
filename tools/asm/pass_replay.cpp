// The last pass run from the record of the first: the record and its replay.
#include "tools/asm/pass_replay.h"

#include <string>
#include <vector>

#include "tools/asm/assembler.h"
#include "tools/asm/debug_records.h"
#include "tools/asm/diagnostics.h"
#include "tools/asm/encoder.h"
#include "tools/asm/encoder_host.h"
#include "tools/asm/expression.h"
#include "tools/asm/sections.h"
#include "tools/asm/sizing_forecast.h"
#include "tools/asm/symbols.h"

namespace replay_detail {
bool recording = false;
}

namespace {

using replay_detail::recording;

enum class Op : uint8_t {
    kBytes,       // a: offset in the byte pool, b: count
    kValue,       // a: value, aux: width
    kRelocation,  // a: value (kNone without), b: code
    kFill,        // a: count, aux: byte
    kAlignment,   // a: boundary, aux: fill byte
    kSection,     // a: section
    kLabel,       // a: symbol
    kSized,       // a: forecast note
    kPic,         // aux: on
    kInfo,        // a: text
    kDebug,       // a: text, aux: kind
};

struct Item {
    Op op;
    uint8_t aux = 0;
    uint32_t a = 0;
    uint32_t b = 0;
};

constexpr uint32_t kNone = ~0u;

// How a recorded value is made again: the value as parsed, or a symbol's
// value, the location of the field, or a symbol's value minus the location
// of the field (a pc-relative offset), plus a constant (held in `expr.value`).
enum class Source : uint8_t { kConstant, kSymbol, kHere, kSymbolFromHere };

struct Value {
    AsmExpression expr;
    Source source = Source::kConstant;
    uint32_t traits = 0;  // kSymbol: what the symbol was when read
};

bool unmodelled = false;
bool bytes_open = false;  // the last item is a run of bytes that may grow
std::vector<Item> items;
std::vector<uint8_t> pool;
std::vector<Value> values;
std::vector<AsmSection*> sections;
std::vector<AsmSymbol*> symbols;
std::vector<std::string> texts;
size_t instruction_items = 0;  // the items, bytes and values before the instruction being encoded
size_t instruction_pool = 0;
size_t instruction_values = 0;
// The run of bytes the instruction's bytes go on: open when it began, and its count then.
bool instruction_run_open = false;
uint32_t instruction_run = 0;
bool in_instruction = false;
// A value of the instruction being encoded that the record cannot make again:
// harmless when the instruction turns out to be made again as a whole.
bool instruction_unmodelled = false;

// The record's bound: a first pass of more items (or half as many values:
// a huge repetition, say) keeps its last pass on the source rather than hold
// them all.
constexpr size_t kItemLimit = size_t(1) << 21;

void push(Item item) {
    bytes_open = false;
    if (items.size() >= kItemLimit) {
        replay_unmodelled();
        return;
    }
    items.push_back(item);
}

// The kind of a symbol as far as the encoding of a value read from it
// depends on it: its class, and how it was declared.
uint32_t traits_of(const AsmSymbol* s) {
    return uint32_t(s->flags & (kSymZpage | kSymLong | kSymBit | kSymAbsolute)) |
           uint32_t(s->state & (kStateXref5 | kStateXref9 | kStateWeak | kStateAlias | kStateLiteral |
                                kStateSet | kStateBit | kStateReserved))
               << 8;
}

// The recorded form of `e`; false when the record cannot make it again.
bool describe(const AsmExpression& e, uint8_t code, Value& out) {
    int count = code & kPositionCount;
    bool here = code & kPositionHere;
    out.expr = e;
    if (count == 0) {
        // Relocatable without a position read: an equate of an external symbol.
        out.source = Source::kConstant;
        return e.is_absolute() || e.section == 0;
    }
    if (count != 1 || e.is_absolute()) return false;
    bool from_here = e.flags & kExprPcRelative;
    if (here) {
        if (from_here) return false;
        AsmSection* s = current_section();
        if (e.symbol || e.section != s->number) return false;
        out.source = Source::kHere;
        out.expr.value = int32_t(uint32_t(e.value) - current_location());
        return true;
    }
    AsmSymbol* s = e.symbol;
    if (!s || s->section != e.section || (s->flags & kSymAbsolute) ||
        (s->state & (kStateWeak | kStateAlias | kStateLiteral | kStateSet | kStateReserved)))
        return false;
    out.source = from_here ? Source::kSymbolFromHere : Source::kSymbol;
    out.traits = traits_of(s);
    out.expr.value = int32_t(uint32_t(e.value) - uint32_t(s->value) + (from_here ? current_location() : 0));
    return true;
}

uint32_t add_value(const AsmExpression& e, uint8_t code) {
    if (values.size() >= kItemLimit / 2) {
        replay_unmodelled();
        return kNone;
    }
    Value v;
    if (!describe(e, code, v)) {
        if (in_instruction) instruction_unmodelled = true;
        else replay_unmodelled();
        return kNone;
    }
    values.push_back(v);
    return uint32_t(values.size() - 1);
}

// The value of the pass being replayed; false when the symbol it reads is no
// longer what it was when the first pass read it.
bool value_now(const Value& v, AsmExpression& e) {
    e = v.expr;
    if (v.source == Source::kSymbol || v.source == Source::kSymbolFromHere) {
        const AsmSymbol* s = e.symbol;
        if (traits_of(s) != v.traits) return false;
        e.value = int32_t(uint32_t(s->value) + uint32_t(v.expr.value) -
                          (v.source == Source::kSymbolFromHere ? current_location() : 0));
        e.section = s->section;
    } else if (v.source == Source::kHere) {
        e.value = int32_t(current_location() + uint32_t(v.expr.value));
        e.section = current_section()->number;
    }
    return true;
}

void clear_record() {
    items.clear();
    pool.clear();
    values.clear();
    sections.clear();
    symbols.clear();
    texts.clear();
    bytes_open = false;
}

}  // namespace

void replay_begin_first_pass(bool enabled) {
    recording = enabled;
    unmodelled = !enabled;
    in_instruction = false;
    clear_record();
}

void replay_release() {
    recording = false;
    unmodelled = true;
    in_instruction = false;
    bytes_open = false;
    std::vector<Item>().swap(items);
    std::vector<uint8_t>().swap(pool);
    std::vector<Value>().swap(values);
    std::vector<AsmSection*>().swap(sections);
    std::vector<AsmSymbol*>().swap(symbols);
    std::vector<std::string>().swap(texts);
}

void replay_unmodelled() {
    unmodelled = true;
    recording = false;
    in_instruction = false;
    clear_record();
}

void replay_forget_symbols() {
    recording = false;
    unmodelled = true;
    clear_record();
}

void replay_byte(uint8_t byte) {
    if (!bytes_open) {
        push({Op::kBytes, 0, uint32_t(pool.size()), 0});
        if (!recording) return;
        bytes_open = true;
    }
    pool.push_back(byte);
    ++items.back().b;
}

void replay_bytes(const uint8_t* bytes, size_t count) {
    if (count == 0) return;
    if (!bytes_open) {
        push({Op::kBytes, 0, uint32_t(pool.size()), 0});
        if (!recording) return;
        bytes_open = true;
    }
    if (count <= 4) {
        // An instruction's or a value's few bytes: no copy call.
        for (size_t i = 0; i < count; ++i) pool.push_back(bytes[i]);
    } else {
        pool.insert(pool.end(), bytes, bytes + count);
    }
    items.back().b += uint32_t(count);
}

void replay_value(const AsmExpression& value, uint8_t position_code, int width) {
    uint32_t index = add_value(value, position_code);
    if (index != kNone) push({Op::kValue, uint8_t(width), index, 0});
}

void replay_relocation(int code, const AsmExpression* value, uint8_t position_code) {
    uint32_t index = kNone;
    if (value && (index = add_value(*value, position_code)) == kNone) return;
    push({Op::kRelocation, 0, index, uint32_t(code)});
}

void replay_fill(uint32_t count, uint8_t byte) { push({Op::kFill, byte, count, 0}); }
void replay_alignment(uint32_t boundary, uint8_t fill) { push({Op::kAlignment, fill, boundary, 0}); }

void replay_section(AsmSection* section) {
    sections.push_back(section);
    push({Op::kSection, 0, uint32_t(sections.size() - 1), 0});
}

void replay_label(AsmSymbol* label) {
    symbols.push_back(label);
    push({Op::kLabel, 0, uint32_t(symbols.size() - 1), 0});
}

void replay_instruction_start() {
    // The instruction's bytes go on the open run of bytes, if any.
    instruction_run_open = bytes_open;
    instruction_run = bytes_open ? items.back().b : 0;
    instruction_items = items.size();
    instruction_pool = pool.size();
    instruction_values = values.size();
    in_instruction = true;
    instruction_unmodelled = false;
}

void replay_instruction_end() {
    in_instruction = false;
    if (instruction_unmodelled) replay_unmodelled();
}

void replay_sized(const EncSized& sized, int note) {
    if (note < 0) {
        replay_unmodelled();
        return;
    }
    if (sized.kind == EncSizedKind::kBitBranch) {
        // The bytes before the offset do not depend on the target: only the
        // offset byte is made again.
        if (pool.size() <= instruction_pool || items.empty() || items.back().op != Op::kBytes ||
            items.back().b == 0) {
            replay_unmodelled();
            return;
        }
        pool.pop_back();
        if (--items.back().b == 0) items.pop_back();
    } else {
        items.resize(instruction_items);
        pool.resize(instruction_pool);
        values.resize(instruction_values);
        if (instruction_run_open) items.back().b = instruction_run;
        instruction_unmodelled = false;
    }
    push({Op::kSized, 0, uint32_t(note), 0});
}

void replay_pic(bool on) { push({Op::kPic, uint8_t(on), 0, 0}); }

void replay_info(std::string_view text) {
    texts.emplace_back(text);
    push({Op::kInfo, 0, uint32_t(texts.size() - 1), 0});
}

void replay_debug(std::string_view text, uint8_t kind) {
    texts.emplace_back(text);
    push({Op::kDebug, kind, uint32_t(texts.size() - 1), 0});
}

bool replay_usable() {
    recording = false;
    return !unmodelled;
}

bool replay_emission() {
    AsmExpression e;
    for (const Item& item : items) {
        switch (item.op) {
        case Op::kBytes: emit_bytes(pool.data() + item.a, item.b); break;
        case Op::kValue:
            if (!value_now(values[item.a], e)) return false;
            if (item.aux == 4) emit_long_value(e);
            else emit_short_value(e, item.aux == 1);
            break;
        case Op::kRelocation:
            if (item.a == kNone) {
                emit_relocation(int(item.b), nullptr);
                break;
            }
            if (!value_now(values[item.a], e)) return false;
            emit_relocation(int(item.b), &e);
            break;
        case Op::kFill: emit_fill(item.a, item.aux); break;
        case Op::kAlignment: emit_alignment(item.a, item.aux); break;
        case Op::kSection: set_current_section(sections[item.a]); break;
        case Op::kLabel: {
            // The forecast gave every label its value: one that moves means
            // the record does not describe this pass.
            const AsmSymbol* s = symbols[item.a];
            const AsmSection* sec = current_section();
            if (s->value != int32_t(sec->here()) || s->section != sec->number) return false;
            break;
        }
        case Op::kSized:
            emit_sized_instruction(forecast_note(item.a), forecast_target(item.a, int32_t(current_location())));
            break;
        case Op::kPic: encoder_set_pic(item.aux != 0); break;
        case Op::kInfo: append_info_text(texts[item.a]); break;
        case Op::kDebug: add_debug_record(texts[item.a], item.aux); break;
        }
        if (asm_state.abandoned) return false;
    }
    if (error_pending()) {
        clear_pending_error();
        return false;
    }
    return !asm_state.another_pass && !asm_state.deferred_branch_error;
}
