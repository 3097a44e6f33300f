// Symbol, data and location directives: equ, set, #define, lit, the xref
// family, dc/dcb/ds, align, even, org, offset, save/restore, fail, messg,
// .info, base and local.
#include <cstdio>

#include "tools/asm/assembler.h"
#include "tools/asm/debug_records.h"
#include "tools/asm/diagnostics.h"
#include "tools/asm/directives.h"
#include "tools/asm/expression.h"
#include "tools/asm/keywords.h"
#include "tools/asm/lexer.h"
#include "tools/asm/listing.h"
#include "tools/asm/pass_replay.h"
#include "tools/asm/sections.h"
#include "tools/asm/sizing_forecast.h"
#include "tools/asm/source_input.h"
#include "tools/asm/statement.h"
#include "tools/asm/symbols.h"

namespace {

// Largest block `ds`, `org` and `align` may reserve at once.
constexpr uint32_t kMaxReserve = 0x1000000;

// Bytes one directive may fill or reserve.
uint32_t max_reserve() {
    // The override can only lower the bound: 0 or anything from 16 MiB up leaves kMaxReserve in
    // force.
    return asm_reserve_limit > 0 && asm_reserve_limit < kMaxReserve ? asm_reserve_limit : kMaxReserve;
}

// Must run before the caller sets kSymDefined. Once the symbol is defined this does nothing, so
// later passes and repeated `set` lines keep the place of the first definition, which the
// conditional directives compare with the current line.
void record_definition(AsmSymbol* s) {
    if (!s->defined()) {
        if (!s->file) s->file = shared_file_name(diagnostic_file_name());
        s->definition_line = diagnostic_line_number();
        s->global_line = long(asm_state.global_line);
    }
}

// Peeks: the token is put back whatever it is.
bool at_end() {
    int t = asm_read_token();
    asm_unread_token(t);
    return t == kTokEnd;
}

// Common body of equ, set and #define. It parses the value and an optional `:bit` suffix, refuses
// a second definition in pass 0, then stores either an absolute value or a section-relative one.
// Comparisons with the old value come before the assignments, because a difference is what
// requests another pass.
void equate(std::string_view name, bool is_set, bool is_define) {
    AsmSymbol* s = find_symbol(name);
    if (s->state & (kStateReserved | kStateLocal)) {
        record_error_now("bad symbol name: %.*s", name);
        scanner_skip_statement();
        return;
    }
    AsmExpression e;
    set_define_mode(is_define);
    // A #define with nothing after the name gets the value 1.
    if (is_define && at_end()) e.value = 1;
    else asm_parse_expression(e);
    set_define_mode(false);
    int bit = -1;
    int t = asm_read_token();
    if (t == kTokColon) {
        AsmExpression b;
        asm_parse_expression(b);
        if (!b.is_absolute() || b.value < 0 || b.value > 7) record_error("invalid bit number");
        else bit = b.value;
    } else {
        asm_unread_token(t);
    }
    // Checked in pass 0 only, since in later passes the symbol is already defined by this very
    // line. The one redefinition allowed is a `set` of a symbol that was itself made by `set`.
    if (asm_state.pass == 0 && s->defined() && !((s->state & kStateSet) && is_set)) {
        record_error_now("symbol %.*s multiply defined", name);
        s->definition_line = -1;
        return;
    }
    record_definition(s);
    if (e.is_absolute()) {
        int32_t value = e.value;
        if (bit >= 0) {
            if (e.symbol && (e.symbol->state & kStateBit)) record_error("invalid bit definition");
            // A bit symbol packs address and bit number into one value: address 16 with bit 3
            // becomes 16 * 8 + 3 = 131. A symbol that is already packed is reported above, as it
            // would be scaled twice.
            value = value * 8 + bit;
            s->state |= kStateBit;
            s->flags |= kSymBit;
        }
        // Symbols made by `set` are left out because they may change several times within a pass,
        // so the comparison would keep asking for more passes. Once errors have been counted, only
        // pass 1 may still ask.
        if (!is_set && asm_state.pass > 0 && (asm_state.error_count == 0 || asm_state.pass == 1) &&
            s->value != value)
            request_another_pass();
        s->flags |= kSymDefined | kSymAbsolute;
        s->value = value;
        s->section = 0;
        if (asm_state.pass == 0) {
            if (is_set) s->state |= kStateSet;
            else if (asm_options.equates_public && !is_define) s->flags |= kSymPublic;
        }
        listing_show_value(value);
        return;
    }
    if (is_set) {
        record_error("relocatable expression not allowed");
        return;
    }
    if (bit >= 0) {
        bool bit_base = (e.symbol && (e.symbol->state & kStateBit));
        if (AsmSection* sec = section_by_number(e.section); sec && (sec->attributes & kSecBit)) bit_base = true;
        if (bit_base) record_error("invalid bit definition");
    }
    // Both the offset and the section count as a move. This has to precede the two assignments
    // below, which would hide the difference.
    if (asm_state.pass > 0 && (asm_state.error_count == 0 || asm_state.pass == 1) &&
        (s->value != e.value || s->section != e.section))
        request_another_pass();
    s->value = e.value;
    s->section = e.section;
    s->flags |= kSymDefined;
    uint8_t from = 0;
    // The new name inherits code, long, bit and zero page flags from the symbol in the expression,
    // or from the current section when the expression names none.
    if (e.symbol) {
        from = e.symbol->flags;
    } else {
        uint8_t a = current_section()->attributes;
        from = uint8_t(((a & kSecCode) ? kSymCode : 0) | ((a & kSecLong) ? kSymLong : 0) |
                       ((a & kSecBit) ? kSymBit : 0) | ((a & kSecZpage) ? kSymZpage : 0));
    }
    s->flags |= from & (kSymCode | kSymLong | kSymBit | kSymZpage);
    // A value that is not absolute yet has section 0 has no section of its own to refer to, so the
    // name is tied to the expression's symbol as an alias. An alias to itself is reported instead
    // of stored. The link made in pass 0 is kept by later passes.
    if (e.section == 0) {
        if (e.symbol == s) {
            record_error("recursive definition of symbol %.*s", name);
            return;
        }
        if (asm_state.pass == 0 || !(s->state & kStateAlias)) {
            s->state |= kStateAlias;
            s->alias = e.symbol;
        }
    }
    listing_show_value(e.value);
}

}  // namespace

void directive_equ(const KeywordEntry&, std::string_view label) { equate(label, false, false); }
void directive_set(const KeywordEntry&, std::string_view label) { equate(label, true, false); }

void directive_define(const KeywordEntry&, std::string_view) {
    // The name follows the directive here instead of standing in the label field, so it is read
    // from the scanner and the label argument is ignored.
    scanner_skip_blanks();
    std::string name(scanner_read_name());
    if (name.empty()) {
        record_error_now("missing label");
        scanner_skip_statement();
        return;
    }
    equate(name, false, true);
}

void directive_lit(const KeywordEntry&, std::string_view label) {
    int t = asm_read_token();
    if (t != kTokString) {
        record_error("bad literal definition");
        scanner_skip_statement();
        return;
    }
    AsmSymbol* s = find_symbol(label);
    // The text is stored in pass 0 and kept; later passes only check that the operand is a string.
    if (asm_state.pass == 0) {
        // A mere reference also counts as a clash, so a literal has to be defined before its first
        // use.
        if (s->flags & (kSymDefined | kSymReferenced)) {
            record_error_now("symbol %.*s multiply defined", label);
            s->definition_line = -1;
            return;
        }
        record_definition(s);
        s->more().literal = asm_token.text;
        s->flags |= kSymDefined;
        s->state |= kStateLiteral;
    }
}

void directive_xref(const KeywordEntry& entry, std::string_view) {
    // Handles a comma-separated list. A register or a reserved or local name is reported and the
    // list goes on, while a token that is no symbol ends it.
    for (;;) {
        int t = asm_read_token();
        AsmSymbol* s = nullptr;
        if (t == kTokSymbol) s = asm_token.symbol;
        if (t == kTokRegister) {
            record_error("bad symbol name: %.*s", asm_token.symbol->name);
        } else if (!s) {
            record_error("missing label");
            asm_unread_token(t);
            break;
        } else if (s->state & (kStateLocal | kStateReserved)) {
            record_error("bad symbol name: %.*s", s->name);
        } else {
            note_first_reference(s);
            s->flags |= kSymPublic;
            // The variant's attribute is applied only while the symbol has no section and is not
            // absolute. A symbol already placed in a section of this source just becomes public.
            if (s->section == 0 && !(s->flags & kSymAbsolute)) {
                switch (entry.value) {
                    case 1: s->flags |= kSymZpage; break;
                    case 4: s->flags |= kSymLong; break;
                    case 5: s->flags |= kSymBit; s->state |= kStateBit; break;
                    case 6: s->flags |= kSymBit | kSymZpage; s->state |= kStateBit; break;
                    case 7: s->state |= kStateWeak; break;
                    case 8: s->state |= kStateXref5; break;
                    case 9: s->state |= kStateXref9; break;
                    default: break;
                }
            }
        }
        t = asm_read_token();
        if (t != kTokComma) {
            asm_unread_token(t);
            break;
        }
    }
}

// Emits a list of values of `unit` bytes each. A string can be raw data or the start of an
// expression, and the token after it decides which.
void directive_dc(const KeywordEntry& entry, std::string_view) {
    end_offset_block();
    int unit = entry.value;
    for (;;) {
        int t = asm_read_token();
        bool as_string = false;
        if (t == kTokString) {
            std::string text = asm_token.text;
            int next = asm_read_token();
            asm_unread_token(next);
            // Text is emitted as is only when it stands alone between commas and fills at least
            // one unit. With a unit of 4, a two-character string goes to the expression parser
            // instead.
            if ((next == kTokComma || next == kTokEnd) && (unit == 1 || text.size() >= size_t(unit))) {
                as_string = true;
                if (unit > 1) {
                    // Its padding depends on the location.
                    if (replay_recording()) replay_unmodelled();
                    while (current_location() % uint32_t(unit)) emit_byte(uint8_t(asm_options.fill_byte));
                    // Fill bytes go before the text, so that it ends on a unit boundary: 6
                    // characters with a unit of 4 leave 6 % 4 = 2, and the loop runs for i = 2 and
                    // 3, giving two fill bytes and 8 bytes in total.
                    if (text.size() % size_t(unit))
                        for (size_t i = text.size() % size_t(unit); i < size_t(unit); ++i)
                            emit_byte(uint8_t(asm_options.fill_byte));
                }
                for (unsigned char c : text) emit_byte(c);
            } else {
                // Looking at the next token may have replaced the token text, so it is restored
                // before the string is handed back to the expression parser.
                asm_token.text = text;
                asm_unread_token(kTokString);
            }
        } else {
            asm_unread_token(t);
        }
        if (!as_string) {
            AsmExpression e;
            asm_parse_expression(e);
            if (unit == 1) {
                // The range check applies to single bytes only, and old syntax turns it off.
                if (!asm_options.old_syntax && !asm_fits_signed_byte(e)) record_error("value too large");
                emit_short_value(e, true);
            } else if (unit == 2) {
                emit_short_value(e, false);
            } else {
                emit_long_value(e);
            }
        }
        t = asm_read_token();
        if (t != kTokComma) {
            asm_unread_token(t);
            break;
        }
    }
    // Called once the whole list is out, so that all its bytes lie behind the label.
    size_last_label();
}

// Repeats one value `count` times. A bad count is reported and becomes 0, so that the rest of the
// operands is still parsed and checked but nothing is emitted.
void directive_dcb(const KeywordEntry& entry, std::string_view) {
    end_offset_block();
    AsmExpression count;
    asm_parse_expression(count);
    // The values are data, the count sizes the section.
    if (forecast_recording() && asm_last_position_reads().count > 0) forecast_unmodelled();
    int32_t n = count.value;
    if (!count.is_absolute()) {
        record_error("relocatable expression not allowed");
        n = 0;
    } else if (n < 0) {
        record_error("value too large");
        n = 0;
    }
    if (!asm_expect_token(kTokComma)) return;
    AsmExpression value;
    asm_parse_expression(value);
    if (entry.value == 1 && !asm_fits_signed_byte(value)) record_error("bad relocatable expression");
    // The product is taken in 64 bits: 0x40000000 items of 4 bytes make 2^32, which would wrap to
    // 0 in 32 bits and pass the check.
    if (uint64_t(n) * entry.value > max_reserve()) {
        record_error("value too large");
        n = 0;
    }
    for (int32_t i = 0; i < n; ++i) {
        if (entry.value == 1) emit_short_value(value, true);
        else if (entry.value == 2) emit_short_value(value, false);
        else emit_long_value(value);
    }
    size_last_label();
}

// Reserves space. Unlike dc and dcb it does not end an offset block, because reserving is how the
// fields of such a block are laid out.
void directive_ds(const KeywordEntry& entry, std::string_view) {
    AsmExpression e;
    asm_parse_expression(e);
    if (!e.is_absolute()) {
        record_error("relocatable expression not allowed");
        return;
    }
    // Old syntax accepts a size of 0. Negative sizes are refused either way, which makes the
    // unsigned conversion below exact.
    int32_t min = asm_options.old_syntax ? 0 : 1;
    if (e.value < min) {
        record_error("illegal size");
        return;
    }
    // entry.value is a shift here, not a unit size as in dc: 3 items with a value of 2 take 3 << 2
    // = 12 bytes.
    uint64_t bytes = uint64_t(uint32_t(e.value)) << entry.value;
    // The bound applies where fill bytes would be stored; bss sections and offset blocks are
    // exempt.
    if (bytes > max_reserve() && !(current_section()->attributes & kSecBss) && !in_offset_block()) {
        record_error("value too large");
        return;
    }
    emit_fill(uint32_t(bytes), uint8_t(asm_options.fill_byte));
    size_last_label();
}

// Shared by align and even. `n` must not be 0, as it is used as a divisor. The fill value is
// optional, and so is the comma before it, since even has no operand in front of it. A bad fill
// value is reported and the default fill byte is used.
static void align_to(uint32_t n) {
    int32_t fill_value = int32_t(asm_options.fill_byte);
    int t = asm_read_token();
    if (t == kTokComma) t = asm_read_token();
    if (t != kTokEnd) {
        asm_unread_token(t);
        AsmExpression f;
        asm_parse_expression(f);
        if (!f.is_absolute() || !asm_fits_signed_byte(f)) record_error("illegal fill value");
        else fill_value = f.value;
    } else {
        asm_unread_token(t);
    }
    // Bytes up to the next multiple of n: location 6 with n = 4 gives (4 - 2) % 4 = 2. The outer
    // remainder turns a full step into 0 when the location is already aligned, as at 8. This
    // figure only feeds the forecast; emit_alignment gets n itself.
    uint32_t pad = (n - current_location() % n) % n;
    if (forecast_recording() && !in_offset_block()) forecast_align(current_section(), current_location(), n, pad);
    emit_alignment(n, uint8_t(fill_value));
}

void directive_align(const KeywordEntry&, std::string_view) {
    AsmExpression e;
    asm_parse_expression(e);
    // After an error n stays 1, so align_to still consumes the fill operand but adds no padding.
    uint32_t n = 1;
    if (!e.is_absolute()) record_error("relocatable expression not allowed");
    else if (e.value <= 0 || uint32_t(e.value) > max_reserve()) record_error("illegal alignment");
    else n = uint32_t(e.value);
    align_to(n);
}

void directive_even(const KeywordEntry&, std::string_view) { align_to(2); }

// Moves the location forward by filling the gap. In an absolute section the operand is an address,
// in other sections an offset from the section start.
void directive_org(const KeywordEntry&, std::string_view) {
    if (forecast_recording()) forecast_unmodelled();
    end_offset_block();
    forget_last_label();
    AsmExpression e;
    asm_parse_expression(e);
    if (!e.is_absolute()) {
        record_error("relocatable expression not allowed");
        return;
    }
    AsmSection* sec = current_section();
    uint32_t v = uint32_t(e.value);
    uint32_t target;
    if (sec->attributes & kSecAbs) {
        // The first org of a still empty absolute section sets its origin and emits nothing. Later
        // ones are turned into offsets: with origin 0x100 and location 0x20, org 0x140 gives
        // target 0x40 and 0x20 fill bytes. An address below 0x120 gives target 0, which the check
        // below reports as a move back.
        if (sec->location == 0) {
            sec->origin = v;
            target = 0;
        } else {
            target = v < sec->origin + sec->location ? 0 : v - sec->origin;
        }
    } else {
        target = v;
    }
    // Must come first: it guarantees that the unsigned subtractions below cannot wrap.
    if (target < sec->location) {
        record_error("cannot move back current pc");
        return;
    }
    if (target - sec->location > max_reserve()) {
        record_error("value too large");
        return;
    }
    emit_fill(target - sec->location, uint8_t(asm_options.fill_byte));
    listing_show_address(sec->here());
}

void directive_offset(const KeywordEntry&, std::string_view) {
    // A running block is closed before the operand is read, so blocks do not nest, and an operand
    // that is refused leaves no block open.
    end_offset_block();
    AsmExpression e;
    asm_parse_expression(e);
    if (!e.is_absolute()) {
        record_error("relocatable expression not allowed");
        return;
    }
    start_offset_block(uint32_t(e.value));
}

void directive_save(const KeywordEntry&, std::string_view) {
    push_saved_section();
    scanner_skip_statement();
}

void directive_restore(const KeywordEntry&, std::string_view) {
    scanner_skip_statement();
    AsmSection* before = current_section();
    if (!pop_saved_section()) {
        record_error("missing save directive");
        return;
    }
    AsmSection* after = current_section();
    // The debug record is made with the section being left as the current one and the restored
    // section passed as the argument. The pop has already switched sections, hence the step back
    // and forth. Nothing is needed when both are the same.
    if (asm_options.line_debug && after != before) {
        set_current_section(before);
        debug_section_change(after, false);
        set_current_section(after);
    }
}

void directive_fail(const KeywordEntry&, std::string_view) {
    int t = asm_read_token();
    if (t == kTokString) {
        record_error(asm_token.text);
        return;
    }
    // Without a string the operand is a number, which becomes part of the message: a value of 3
    // reports "fail 3".
    asm_unread_token(t);
    AsmExpression e;
    asm_parse_expression(e);
    if (!e.is_absolute()) {
        record_error("relocatable expression not allowed");
        return;
    }
    record_error("fail %s", std::to_string(e.value));
}

void directive_messg(const KeywordEntry&, std::string_view) {
    int t = asm_read_token();
    if (t != kTokString) {
        record_error("syntax error");
        asm_unread_token(t);
        return;
    }
    // The operand is checked in each pass, but the text is printed once per source: in pass 0, and
    // not again when the source is assembled a second time. Flushing makes it appear at once.
    if (asm_state.pass == 0 && !asm_state.first_pass_repeated) {
        std::printf("%s\n", asm_token.text.c_str());
        std::fflush(stdout);
    }
}

// Without an operand it appends a line break. Strings get none added here, so one line can be
// built from several directives.
void directive_info(const KeywordEntry&, std::string_view) {
    int t = asm_read_token();
    if (t == kTokEnd) {
        asm_unread_token(t);
        append_info_text("\n");
        return;
    }
    if (t != kTokString) {
        record_error("syntax error");
        asm_unread_token(t);
        return;
    }
    append_info_text(asm_token.text);
}

// The operand is parsed before the radix changes, so it is still read under the old one. Any value
// but 2, 8, 10 or 16 is reported and leaves the radix as it was.
void directive_base(const KeywordEntry&, std::string_view) {
    AsmExpression e;
    asm_parse_expression(e);
    if (!e.is_absolute()) {
        record_error("relocatable expression not allowed");
        return;
    }
    if (e.value != 2 && e.value != 8 && e.value != 10 && e.value != 16) {
        record_error("invalid base");
        return;
    }
    set_default_radix(e.value);
}

void directive_local(const KeywordEntry&, std::string_view) { open_local_scope(); }

// Accepts a directive that has no effect: its operands are skipped unread, so they cannot cause
// errors.
void directive_ignore_rest(const KeywordEntry&, std::string_view) { scanner_skip_statement(); }
