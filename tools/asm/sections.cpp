// Sections, the section directives, the byte and value emitters and the
// relocation-flow encoder.
#include "tools/asm/sections.h"

#include <algorithm>
#include <memory>

#include "tools/asm/assembler.h"
#include "tools/asm/debug_records.h"
#include "tools/asm/diagnostics.h"
#include "tools/asm/keywords.h"
#include "tools/asm/lexer.h"
#include "tools/asm/listing.h"
#include "tools/asm/pass_replay.h"
#include "tools/asm/statement.h"
#include "tools/asm/symbols.h"

namespace {

// Names are cut to this length both when a section is made and when one is looked up, so an
// overlong name still finds the section it created.
constexpr size_t kSectionNameLimit = 14;

// Owns the sections; the pointers in `sections`, `current`, `saved_sections` and `numbered` refer
// to these objects and stay valid while `owned` grows, because each section has its own
// allocation.
std::vector<std::unique_ptr<AsmSection>> owned;
std::vector<AsmSection*> sections;
AsmSection* current = nullptr;
// Stands in for the current section while `in_offset` is set. It is not in `sections`, so loops
// over the sections do not visit it.
AsmSection offset_block;
AsmSection* offset_return = nullptr;
bool in_offset = false;
std::vector<AsmSection*> saved_sections;
std::vector<std::pair<int, AsmSection*>> numbered;  // old-syntax section numbers
int group_k = 0;
int new_requests = 0;

// Numbers start at 1 in creation order, which leaves 0 free to mean absolute in a relocation
// index.
AsmSection* create_section(std::string_view name, uint8_t attributes, uint8_t state) {
    owned.push_back(std::make_unique<AsmSection>());
    AsmSection* s = owned.back().get();
    s->name = std::string(name);
    s->attributes = attributes;
    s->state = state;
    s->number = int(sections.size()) + 1;
    sections.push_back(s);
    return s;
}

// Several sections may share a name after `new` requests. Closed ones are passed over, so the
// lookup gives the one that is open now.
AsmSection* first_open(std::string_view name) {
    for (AsmSection* s : sections)
        if (!(s->state & kSecStateClosed) && s->name == name) return s;
    return nullptr;
}

// Finds the next open section with the name of `after` in creation order; null when `after` is the
// last of its name.
AsmSection* next_of_name(AsmSection* after) {
    bool seen = false;
    for (AsmSection* s : sections) {
        if (s == after) {
            seen = true;
            continue;
        }
        if (seen && s->name == after->name && !(s->state & kSecStateClosed)) return s;
    }
    return nullptr;
}

// Writes to `current`, not to the offset block, so callers must have ruled out an offset block
// first, as emit_relocation does.
void append_flow(uint8_t b) { current->flow.append(b); }

// The record of the first pass is told of every section change.
void make_current(AsmSection* s) {
    current = s;
    if (replay_recording()) replay_section(s);
}

// The offset block has to end first: end_offset_block() puts the old section back into `current`,
// which would undo the switch if it ran afterwards.
void select(AsmSection* s) {
    end_offset_block();
    make_current(s);
}

// Emission made again by the record from an item of its own (a value, an
// alignment, a fill) is not recorded byte by byte.
bool record_paused = false;

bool recording_emission() { return replay_recording() && !record_paused && !in_offset; }

// Restores the former value instead of clearing the flag, so that nested pauses work: when
// emit_fill returns inside emit_alignment, recording stays paused until emit_alignment is done
// too.
struct PauseRecord {
    bool was = record_paused;
    PauseRecord() { record_paused = true; }
    ~PauseRecord() { record_paused = was; }
};

uint8_t code_of(const AsmExpression& e, int position_code) {
    return position_code == kLastParsed ? asm_position_code(e) : uint8_t(position_code);
}

}  // namespace

const std::vector<AsmSection*>& all_sections() { return sections; }
AsmSection* current_section() { return in_offset ? &offset_block : current; }
void set_current_section(AsmSection* s) { select(s); }

// A section nothing was emitted into does not count, even if its number matches.
AsmSection* section_by_number(int number) {
    for (AsmSection* s : sections)
        if (s->number == number && s->used()) return s;
    return nullptr;
}

// Switches to the section it returns. With `create` set, an open section of that name makes the
// call fail: the result is null and the current section stays as it was. Without it, null means no
// open section has the name.
AsmSection* find_section(std::string_view name, bool create) {
    if (name.size() > kSectionNameLimit) {
        record_error_now("section name %.*s too long", name);
        name = name.substr(0, kSectionNameLimit);
    }
    AsmSection* s = first_open(name);
    if (!create) {
        if (s) select(s);
        return s;
    }
    if (s) return nullptr;
    s = create_section(name, 0, 0);
    select(s);
    return s;
}

// Must run before anything is emitted or selected, since it gives `current` its first value.
// `.text` has to be created first: text_attributes() and the start of each pass take
// `sections.front()` for it.
void start_source_sections() {
    sections.clear();
    owned.clear();
    saved_sections.clear();
    numbered.clear();
    in_offset = false;
    group_k = 0;
    uint8_t abs = asm_options.absolute ? kSecAbs : 0;
    create_section(".text", kSecCode | kSecHilo | abs, 0);
    create_section(".data", kSecHilo | abs, 0);
    create_section(".bss", kSecBss | kSecHilo | abs, 0);
    create_section(".bsct", kSecZpage | kSecHilo | abs, 0);
    create_section(".ubsct", kSecBss | kSecZpage | kSecHilo | abs, 0);
    create_section(".debug", kSecHilo, kSecStateDebug);
    if (!asm_options.suppress_info) create_section(".info.", 0, kSecStateDebug);
    current = sections.front();
}

// Keeps the sections with their numbers, attributes and used flags, because later passes look up
// what the first pass created. Contents, locations and flow positions go back to zero.
void start_pass_sections() {
    for (AsmSection* s : sections) {
        s->data.clear();
        s->flow.clear();
        s->location = 0;
        s->flow_position = 0;
        // A section that was created by `new` gets its first-request mark back, and closed
        // sections are reopened, so that the `new` requests of this pass walk through the same
        // sections in the same order.
        if (s->state & kSecStateNewSelected) s->state = uint8_t((s->state & ~kSecStateNewSelected) | kSecStateNewFirst);
        s->state &= uint8_t(~kSecStateClosed);
        s->branch_targets.clear();
    }
    saved_sections.clear();
    in_offset = false;
    current = sections.front();
    // Grouping depends on this count, so it restarts for each pass to let the same requests open a
    // section again.
    new_requests = 0;
}

// Adds one byte where origin plus location is odd, for example 7 becomes 8. It writes to the
// section directly, so the padding is neither recorded nor counted against the limit of stored
// code.
void pad_even_sections() {
    for (AsmSection* s : sections) {
        if ((s->attributes & kSecEven) && (s->here() & 1)) {
            if (!(s->attributes & kSecBss)) s->data.append(uint8_t(asm_options.fill_byte));
            ++s->location;
        }
    }
}

int new_request_count() { return new_requests; }
void set_group_factor(int k) { group_k = k; }
int group_factor() { return group_k; }

// The first pass stores no data: it advances the location and, while recording, hands the byte to
// the record. Bss sections and offset blocks advance without data in the later passes as well, but
// their bytes still count towards the limit.
void emit_byte(uint8_t byte) {
    AsmSection* s = in_offset ? &offset_block : current;
    if (asm_state.abandoned) return;
    if (++asm_state.stored_bytes > kStoredByteLimit) {
        abandon_source("too much code");
        return;
    }
    if (asm_state.pass > 0) {
        if (!(s->attributes & kSecBss)) s->data.append(byte);
        if (asm_state.listing_pass) listing_capture_byte((s->attributes & kSecBss) ? 0 : byte);
    } else if (recording_emission()) {
        replay_byte(byte);
    }
    ++s->location;
    s->state |= kSecStateUsed;
}

// Bytes that are listed, or that reach the limit of stored code, go one by one.
[[gnu::noinline]] static void emit_bytes_singly(const uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) emit_byte(bytes[i]);
}

// Gives the same result as emit_byte for each byte, in one step. With room for 10 more bytes, a
// call with 12 goes the slow way, so that ten are stored and the eleventh abandons the source. The
// min keeps the subtraction from going below zero.
void emit_bytes(const uint8_t* bytes, size_t count) {
    AsmSection* s = in_offset ? &offset_block : current;
    if (asm_state.abandoned || asm_state.listing_pass ||
        count > kStoredByteLimit - std::min(asm_state.stored_bytes, kStoredByteLimit))
        return emit_bytes_singly(bytes, count);
    if (count == 0) return;
    asm_state.stored_bytes += uint32_t(count);
    if (asm_state.pass > 0) {
        if (!(s->attributes & kSecBss)) s->data.append(bytes, count);
    } else if (recording_emission()) {
        replay_bytes(bytes, count);
    }
    s->location += uint32_t(count);
    s->state |= kSecStateUsed;
}

// Recorded as one item, and recording is then paused so that the emit_byte calls below do not
// record the same bytes again. Called from emit_alignment, it finds recording already paused and
// adds no item.
void emit_fill(uint32_t count, uint8_t byte) {
    if (recording_emission()) replay_fill(count, byte);
    PauseRecord pause;
    AsmSection* sec = current_section();
    // Reserved space only moves the location; unlike emit_byte it does not count towards the limit
    // of stored code.
    if (in_offset || (sec->attributes & kSecBss)) {
        sec->location += count;
        sec->state |= kSecStateUsed;
        return;
    }
    for (uint32_t i = 0; i < count && !asm_state.abandoned; ++i) emit_byte(byte);
}

// `boundary` must not be 0. The record gets the boundary rather than a byte count, since the count
// depends on the location.
void emit_alignment(uint32_t boundary, uint8_t byte) {
    if (recording_emission()) replay_alignment(boundary, byte);
    PauseRecord pause;
    // At location 6 with boundary 4 this fills 4 - 2 = 2 bytes. At location 8 the inner result is
    // 4, and the outer remainder turns it into 0 instead of a whole extra block.
    emit_fill((boundary - current_location() % boundary) % boundary, byte);
}

// Writes a relocation code for the field that starts at the current location, so it must be called
// before the bytes of the field are emitted. `code` holds the kind in bits 0-3, pc-relative in bit
// 4 and the sub-code of the extended kind in bits 8-15. Without an expression it writes an
// extended code with index 0, or else a skip of 0. The first pass, bss sections and offset blocks
// get no flow.
void emit_relocation(int code, const AsmExpression* e, int position_code) {
    AsmSection* s = current_section();
    if (asm_state.pass == 0 && recording_emission()) replay_relocation(code, e, e ? code_of(*e, position_code) : 0);
    if (asm_state.pass == 0 || (s->attributes & kSecBss) || in_offset) return;
    int kind = code & 0x1F;
    int sub = (code >> 8) & 0xFF;
    // Brings the reader's position up to the field. A distance of 300 becomes 0x41 0x2C (1 * 256 +
    // 44). A distance of 20000 is split into 16383 (0x7F 0xFF) and 3617 (0x4E 0x21), as the
    // two-byte form has 14 bits. A distance of 0 writes nothing.
    while (s->location > s->flow_position) {
        uint32_t d = s->location - s->flow_position;
        if (d > 16383) d = 16383;
        if (d <= 63) {
            append_flow(uint8_t(d));
        } else {
            append_flow(uint8_t(0x40 | (d >> 8)));
            append_flow(uint8_t(d & 0xFF));
        }
        s->flow_position += d;
    }
    if (!e) {
        if ((kind & 0x0F) == kRelocExtendedKind) {
            // A bank check against no base (.nobank): index 0, offset 0.
            append_flow(uint8_t(0x80 | kind));
            append_flow(0);
            append_flow(uint8_t(sub));
        } else {
            append_flow(0);
        }
        return;
    }
    // An undefined or weak symbol is named by its own index and an alias by that of the symbol it
    // stands for, if it has one. Everything else refers to the number of the section its value
    // lies in.
    AsmSymbol* sym = e->symbol;
    uint32_t index;
    if (sym && (!sym->defined() || (sym->state & kStateWeak)) && !(sym->state & kStateAlias))
        index = sym->relocation_index;
    else if (sym && (sym->state & kStateAlias))
        index = sym->alias ? sym->alias->relocation_index : sym->relocation_index;
    else
        index = uint32_t(e->section);
    int32_t offset = e->value;
    // With sub-code 0 a public symbol is named itself, even when it is defined, so the offset has
    // to become relative to it: value 0x1234 with the symbol at 0x1200 leaves 0x34.
    if ((kind & 0x0F) == kRelocExtendedKind && sym && (sym->flags & kSymPublic) && sub == 0) {
        index = sym->relocation_index;
        if (sym->defined()) offset -= sym->value;
    }
    if (index > 0xFFFF) {
        // A relocation index takes at most two bytes in the flow.
        record_error("too many symbols");
        index = 0;
    }
    // Bit 5 announces the two-byte index. Kind 1 with index 300 gives 0xA1 0x01 0x2C; with index 5
    // it gives 0x81 0x05.
    append_flow(uint8_t(0x80 | kind | (index > 255 ? 0x20 : 0)));
    if (index > 255) append_flow(uint8_t(index >> 8));
    append_flow(uint8_t(index));
    int base = kind & 0x0F;
    if (base == kRelocExtendedKind) {
        // A sub-code other than 0 tells the reader that a 32-bit offset follows. A non-zero offset
        // therefore raises sub-code 0 to 1, while a zero offset is left out.
        if (sub == 0 && offset != 0) sub = 1;
        append_flow(uint8_t(sub));
        if (sub != 0)
            for (int sh = 24; sh >= 0; sh -= 8) append_flow(uint8_t(uint32_t(offset) >> sh));
    } else if (base >= 4 && base <= 11) {
        // The flow carries the bits of the value that do not fit in the field: three bytes for the
        // even kinds with a one-byte field, two for the odd kinds with a word field. For
        // 0x00123456 an even kind writes 00 12 34 and the field holds 56; an odd kind writes 00 12
        // and the field holds 3456.
        uint32_t v = uint32_t(e->value);
        if (base % 2 == 0) {
            append_flow(uint8_t(v >> 24));
            append_flow(uint8_t(v >> 16));
            append_flow(uint8_t(v >> 8));
        } else {
            append_flow(uint8_t(v >> 24));
            append_flow(uint8_t(v >> 16));
        }
    }
}


// `count` is at most 4. The byte order follows the section: 0x1234 in two bytes is 12 34 in a hilo
// section and 34 12 in others.
static void emit_word_bytes(uint32_t v, int count) {
    bool hilo = current_section()->attributes & kSecHilo;
    uint8_t bytes[4];
    for (int i = 0; i < count; ++i) {
        int shift = hilo ? 8 * (count - 1 - i) : 8 * i;
        bytes[i] = uint8_t(v >> shift);
    }
    emit_bytes(bytes, size_t(count));
}

// A constant read of no position is recorded as its bytes.
static bool constant_bytes(const AsmExpression& e, int position_code) {
    return e.is_absolute() && (code_of(e, position_code) & kPositionCount) == 0;
}

// While recording, a constant is left to emit_word_bytes to record as bytes, and any other value
// becomes a value item, after which recording is paused so that its bytes are not recorded twice.
// The remaining steps choose the relocation kind from the flags of the expression and the width of
// the field.
void emit_short_value(const AsmExpression& e, bool one_byte, int position_code) {
    if (recording_emission()) {
        if (constant_bytes(e, position_code)) {
            emit_word_bytes(uint32_t(e.value), one_byte ? 1 : 2);
            return;
        }
        replay_value(e, code_of(e, position_code), one_byte ? 1 : 2);
    }
    PauseRecord pause;
    if (e.is_absolute()) {
        emit_word_bytes(uint32_t(e.value), one_byte ? 1 : 2);
        return;
    }
    // A high byte asked for in two bytes is let through here, so that its error is reported in the
    // first pass too.
    if (asm_state.pass == 0 && !((e.flags & kExprHigh) && !(e.flags & kExprPage) && !one_byte)) {
        // The first pass writes no relocation entry: only the field's place.
        emit_word_bytes(uint32_t(e.value), one_byte ? 1 : 2);
        return;
    }
    int kind;
    // The page flag is tested before the high flag, so an expression with both is treated as a
    // page.
    if (e.flags & kExprPage) {
        kind = one_byte ? kRelocPage : kRelocPageWord;
    } else if (e.flags & kExprHigh) {
        if (!one_byte) {
            // A high byte has no two-byte relocation kind.
            record_error("bad relocatable expression");
            emit_word_bytes(0, 2);
            return;
        }
        kind = (e.flags & kExprPhysical) ? kRelocPhysPage : kRelocHigh;
    } else {
        kind = one_byte ? kRelocLow : ((e.flags & kExprPhysical) ? kRelocPhysWord : kRelocWord);
    }
    // The kinds are all below 16, so adding sets bit 4 alone: kind 1 becomes 0x11.
    if (e.flags & kExprPcRelative) kind += kRelocPcRelative;
    emit_relocation(kind, &e);
    // The flow position stays at the field: a relocation code does not move the
    // reader's data position, the skip before the next code passes the field.
    emit_word_bytes(uint32_t(e.value), one_byte ? 1 : 2);
}

// A long relocation has no addend in the flow, since the four-byte field holds the whole value.
void emit_long_value(const AsmExpression& e, int position_code) {
    if (recording_emission()) {
        if (constant_bytes(e, position_code)) {
            emit_word_bytes(uint32_t(e.value), 4);
            return;
        }
        replay_value(e, code_of(e, position_code), 4);
    }
    PauseRecord pause;
    if (!e.is_absolute()) emit_relocation(kRelocLong, &e);
    emit_word_bytes(uint32_t(e.value), 4);
}

// Adds to `.info.` directly, so the current section and the count of stored bytes do not change.
// Each newline is stored as a 0 byte. The first pass only advances the location.
void append_info_text(std::string_view text) {
    if (asm_options.suppress_info) return;
    AsmSection* info = nullptr;
    for (AsmSection* s : sections)
        if (s->name == ".info.") info = s;
    if (!info) return;
    if (replay_recording()) replay_info(text);
    for (char c : text) {
        if (asm_state.pass > 0) info->data.append(c == '\n' ? 0 : uint8_t(c));
        ++info->location;
    }
    info->state |= kSecStateUsed;
}

bool in_offset_block() { return in_offset; }

// `counter` becomes the location, and the block's attributes make emitted bytes advance it without
// being stored. Ending an earlier block first means blocks do not nest.
void start_offset_block(uint32_t counter) {
    end_offset_block();
    offset_block = AsmSection{};
    offset_block.attributes = kSecBss | kSecAbs;
    offset_block.location = counter;
    offset_return = current;
    in_offset = true;
}

void end_offset_block() {
    if (!in_offset) return;
    in_offset = false;
    current = offset_return;
}

uint32_t current_location() { return current_section()->here(); }
bool current_section_is_abs() { return current_section()->attributes & kSecAbs; }

// Leaves the offset block first, so what gets saved is a real section.
void push_saved_section() {
    end_offset_block();
    saved_sections.push_back(current);
}

// Returns false when nothing was saved; an open offset block has been ended even then.
bool pop_saved_section() {
    end_offset_block();
    if (saved_sections.empty()) return false;
    make_current(saved_sections.back());
    saved_sections.pop_back();
    return true;
}

// ---------------------------------------------------------------- directives

namespace {

// `new` has no attribute bit. It is a request handled by directive_section, hence the separate
// flag.
struct AttributeKeyword {
    const char* name;
    uint8_t bits;
    bool is_new;
};
constexpr AttributeKeyword kAttributeKeywords[] = {
    {"abs", kSecAbs, false},   {"bit", kSecBit, false},   {"bss", kSecBss, false},
    {"new", 0, true},          {"code", kSecCode, false}, {"even", kSecEven, false},
    {"hilo", kSecHilo, false}, {"long", kSecLong, false}, {"zpage", kSecZpage, false},
};

uint8_t text_attributes() { return sections.front()->attributes; }

void change_section_debug(AsmSection* to, bool source_line_only) {
    if (asm_options.line_debug) debug_section_change(to, source_line_only);
}

}  // namespace

// Reads the list of attributes first, then finds or creates the section named by the label and
// switches to it. List items apply from left to right: `+` or no sign sets bits and `-` clears
// them. An item may also be the name of an open section, which stands for all its attributes.
void directive_section(const KeywordEntry&, std::string_view label) {
    forget_last_label();
    uint8_t attrs = uint8_t(kSecHilo | (asm_options.absolute ? kSecAbs : 0));
    bool want_new = false;
    int number = -1;
    bool first = true;
    for (;;) {
        scanner_skip_blanks();
        std::string_view rest = scanner_rest();
        bool add = true;
        if (!rest.empty() && (rest[0] == '+' || rest[0] == '-')) {
            add = rest[0] == '+';
            scanner_set_position(scanner_position() + 1);
            scanner_skip_blanks();
            rest = scanner_rest();
        }
        char c = rest.empty() ? '\0' : rest[0];
        if (c == '\0' || c == ';' || c == '\n' || c == '\r') {
            // An empty list takes the attributes of `.text`; an end of statement after a comma is
            // an error.
            if (first) attrs = text_attributes();
            else record_error("missing label");
            break;
        }
        if (c >= '0' && c <= '9') {
            long v = 0;
            size_t i = 0;
            while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9') v = v * 10 + (rest[i++] - '0');
            scanner_set_position(scanner_position() + i);
            if (!asm_options.old_syntax || number >= 0) {
                record_error_now("syntax error");
            } else if (v > 255) {
                record_error_now("value too large");
            } else {
                number = int(v);
                // A leading section number replaces the default attributes with those of `.text`,
                // and the items after it modify them.
                if (first) attrs = text_attributes();
            }
        } else {
            std::string_view name = scanner_read_name();
            if (name.empty()) {
                record_error("syntax error");
                scanner_skip_statement();
                // Leaves only the loop: the section is still selected with the attributes read so
                // far.
                break;
            }
            bool found = false;
            for (const auto& k : kAttributeKeywords) {
                if (name == k.name) {
                    found = true;
                    if (k.is_new) want_new = add;
                    else if (add) attrs |= k.bits;
                    else attrs &= uint8_t(~k.bits);
                }
            }
            if (!found) {
                AsmSection* other = first_open(name);
                if (!other) {
                    record_error("unknown attribute %.*s", name);
                } else {
                    // A section name in first place replaces the default attributes, so the new
                    // section copies that one exactly. Later in the list its bits are merged in.
                    if (first && add) attrs = 0;
                    if (add) attrs |= other->attributes;
                    else attrs &= uint8_t(~other->attributes);
                }
            }
        }
        first = false;
        scanner_skip_blanks();
        rest = scanner_rest();
        if (!rest.empty() && rest[0] == ',') {
            scanner_set_position(scanner_position() + 1);
            continue;
        }
        break;
    }

    AsmSection* target = nullptr;
    // Without a label the old syntax switches to a section by its assigned number, where 255
    // stands for `.bsct`.
    if (label.empty()) {
        if (asm_options.old_syntax && number >= 0) {
            if (number == 255) {
                target = first_open(".bsct");
            } else {
                for (auto& p : numbered)
                    if (p.first == number) target = p.second;
                if (!target) record_error("section number not assigned");
            }
            if (target) {
                change_section_debug(target, false);
                select(target);
            }
        } else {
            record_error_now("missing label");
        }
        return;
    }
    if (label[0] >= '0' && label[0] <= '9') {
        record_error_now("bad symbol name: %.*s", label);
        return;
    }
    std::string_view name = label;
    if (name.size() > kSectionNameLimit) {
        record_error_now("section name %.*s too long", name);
        name = name.substr(0, kSectionNameLimit);
    }
    if (want_new) {
        ++new_requests;
        // With a group factor of 3, requests 1, 4 and 7 open a new section, and the ones between
        // go on with the open one.
        if (group_k > 0 && (new_requests - 1) % group_k != 0) want_new = false;
    }
    AsmSection* s = first_open(name);
    // The first pass creates sections. A `new` request for a name already open closes the old
    // section, so first_open() finds the new one from then on.
    if (asm_state.pass == 0) {
        if (!s) {
            s = create_section(name, attrs, want_new ? kSecStateNewFirst : 0);
        } else if (want_new) {
            s->state |= kSecStateClosed;
            s = create_section(name, attrs, 0);
        }
        // What was emitted into the section before was encoded for its old
        // attributes, the later passes encode it for the new ones.
        if (s->attributes != attrs && s->location > 0 && replay_recording()) replay_unmodelled();
        s->attributes = attrs;
        if (number >= 0) {
            // 255 is reserved for `.bsct` and cannot be assigned.
            bool taken = number == 255;
            for (auto& p : numbered)
                if (p.first == number) taken = true;
            if (taken) record_error_now("section number already assigned");
            else numbered.emplace_back(number, s);
        }
    } else if (s) {
        // Later passes only walk through the existing sections. If the first pass made two
        // sections `x` by `new`, the first request finds the mark on the first one, changes it and
        // stays there. The second finds no mark, closes that section and moves to the next `x`.
        if (s->state & kSecStateNewFirst) {
            s->state = uint8_t((s->state & ~kSecStateNewFirst) | kSecStateNewSelected);
        } else if (want_new) {
            s->state |= kSecStateClosed;
            AsmSection* next = next_of_name(s);
            if (next) s = next;
        }
    } else {
        return;
    }
    change_section_debug(s, false);
    select(s);
    // The location is above 0 only when the source returns to a section already filled in this
    // pass.
    if (asm_state.pass > 0 && s->location > 0) listing_show_switch(s->name);
}

// Switches to an existing section only; an unknown name is an error and leaves the current section
// in place.
void directive_switch(const KeywordEntry&, std::string_view) {
    scanner_skip_blanks();
    std::string_view name = scanner_read_name();
    if (name.empty()) {
        record_error("missing label");
        return;
    }
    AsmSection* s = first_open(name.substr(0, std::min(name.size(), kSectionNameLimit)));
    if (!s) {
        record_error("symbol %.*s not defined", name);
        return;
    }
    forget_last_label();
    change_section_debug(s, true);
    select(s);
}

// Does nothing, without an error, when no `.bsct` section is open.
void directive_bsct(const KeywordEntry&, std::string_view) {
    AsmSection* s = first_open(".bsct");
    if (!s) return;
    forget_last_label();
    change_section_debug(s, true);
    select(s);
}
