// Host interface of the instruction encoder: expression evaluation, location,
// emission and diagnostics on top of the assembler's own modules.
#include "tools/asm/encoder_host.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "tools/asm/assembler.h"
#include "tools/asm/diagnostics.h"
#include "tools/asm/directives.h"
#include "tools/asm/encoder.h"
#include "tools/asm/encoder_sizing.h"
#include "tools/asm/expression.h"
#include "tools/asm/isa_tables.h"
#include "tools/asm/keywords.h"
#include "tools/asm/lexer.h"
#include "tools/asm/listing.h"
#include "tools/asm/pass_replay.h"
#include "tools/asm/sections.h"
#include "tools/asm/sizing_forecast.h"
#include "tools/asm/symbols.h"

namespace {

// Set once by setup_processor and then only read. Every configuring call below passes on the same
// pair, so setup_processor has to run before any of them.
IsaVariant variant{0, false};

// When a symbol carries both cross-reference states, 9 bits win because they are tested last. An
// undefined, weak or alias symbol counts as external, which makes in_current_section false even if
// its section number matches. The host_data field is not set here; evaluate adds it.
EncValue to_enc(const AsmExpression& e) {
    EncValue v;
    v.value = e.value;
    v.symbol = e.symbol;
    v.section = e.section;
    v.flags = e.flags;
    if (e.symbol) {
        if (e.symbol->state & kStateXref5) v.xref_bits = 5;
        if (e.symbol->state & kStateXref9) v.xref_bits = 9;
        v.external = !e.symbol->defined() || (e.symbol->state & (kStateWeak | kStateAlias));
    }
    return v;
}

// The way back for emission. The fields xref_bits, external and host_data have no place in the
// expression and are dropped, so a caller that needs host_data must pass it on separately.
AsmExpression from_enc(const EncValue& v) {
    AsmExpression e;
    e.value = v.value;
    e.symbol = const_cast<AsmSymbol*>(static_cast<const AsmSymbol*>(v.symbol));
    e.section = v.section;
    e.flags = v.flags;
    return e;
}

// Holds no data of its own: state lives in the assembler's modules. It is final so that code
// working on this exact type can bind the calls directly, which emit_sized_instruction counts on.
class AssemblerHost final : public EncoderHost {
public:
    bool evaluate(std::string_view text, EncValue& out, size_t& consumed) override {
        AsmExpression e;
        bool register_seen = false;
        if (asm_parse_plain_value(text, e, consumed, register_seen)) {
            out = to_enc(e);
        } else {
            // The quick parse may have left partial results behind, so both outputs are reset
            // before the token parser has its turn. A register name ends the attempt as "no
            // expression here".
            consumed = 0;
            out = EncValue{};
            if (register_seen) return false;
            // From here scanner positions count from the start of `text`, not of the statement.
            // The statement's own line is put back by assemble_instruction or run_keyword.
            scanner_set_line(text, 0);
            int t = asm_read_token();
            asm_unread_token(t);
            // None of these tokens can start an expression. Returning false with nothing consumed,
            // and without an error, lets the operand parser decide whether a missing expression
            // matters.
            if (t == kTokEnd || t == kTokNone || t == kTokComma || t == kTokRParen ||
                t == kTokRBracket || t == kTokRegister || t == kTokHash || t == kTokColon)
                return false;
            asm_parse_expression(e);
            consumed = scanner_unread_position();
            // The operand cursor adds this count to its position, so it must not lead past the end
            // of the text.
            if (consumed > text.size()) consumed = text.size();
            out = to_enc(e);
        }
        // How the value depends on label positions, for the sizing forecast
        // and the record of the first pass.
        out.host_data = asm_position_code(e);
        return true;
    }
    int32_t location() override { return int32_t(current_location()); }
    int current_section() override { return ::current_section()->number; }
    bool section_is_abs() override { return current_section_is_abs(); }
    int pass() override { return asm_state.pass; }
    // Without the :: the name would find this member again and recurse without end.
    void emit_byte(uint8_t byte) override { ::emit_byte(byte); }
    void emit_bytes(const uint8_t* bytes, size_t count) override { ::emit_bytes(bytes, count); }
    void emit_short_value(const EncValue& value, bool one_byte) override {
        ::emit_short_value(from_enc(value), one_byte, value.host_data);
    }
    // The sub-code is packed above the low byte that holds the kind: sub-code 17 adds 0x1100. A
    // kind above 255 would run into it.
    void emit_relocation(int kind, int subcode, const EncValue* value) override {
        if (!value) {
            ::emit_relocation(kind | (subcode << 8), nullptr);
            return;
        }
        AsmExpression e = from_enc(*value);
        ::emit_relocation(kind | (subcode << 8), &e, value->host_data);
    }
    bool optimising() override { return asm_state.optimising; }
    void request_another_pass() override { ::request_another_pass(); }
    bool another_pass_requested() override { return asm_state.another_pass; }
    void set_deferred_branch_error() override { asm_state.deferred_branch_error = true; }
    void error(std::string_view message) override { record_error(message); }
    void target_error(std::string_view message) override {
        // The first pass reports nothing, and the record of the first pass
        // makes these checks again: a target out of place there is no fault
        // of the record.
        if (asm_state.pass > 0) record_error(message);
    }
    void note_sized(const EncSized& sized) override {
        // The forecast goes first because its note number is stored in the replay record; -1
        // stands for no note.
        int note = forecast_recording() ? forecast_sized(sized) : -1;
        if (replay_recording()) replay_sized(sized, note);
    }
    void note_distance_operand() override {
        if (forecast_recording()) forecast_unmodelled();
        if (replay_recording()) replay_unmodelled();
    }
};

AssemblerHost host;

}  // namespace

// The variant must be known first: it decides which registers are entered and how wide the listing
// is.
void setup_processor() {
    variant = isa_variant_from_name(asm_options.processor);
    for (const RegisterName& r : isa_registers()) {
        if (r.min_variant > variant.variant) continue;
        // Two spellings are reserved, the table's own and the one in capitals. Mixed case is not
        // entered here.
        std::string lower = r.name, upper = r.name;
        for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
        define_reserved_symbol(lower, r.number);
        define_reserved_symbol(upper, r.number);
    }
    for (const IsaKeywordEntry& k : isa_keywords()) {
        switch (k.keyword) {
            case IsaKeyword::kXref5: add_keyword(k.name, 8, kKwDirective, directive_xref); break;
            case IsaKeyword::kXref9: add_keyword(k.name, 9, kKwDirective, directive_xref); break;
            case IsaKeyword::kNobank: add_keyword(k.name, 0, kKwDirective | kKwNotListed, directive_nobank); break;
            case IsaKeyword::kSetdp: add_keyword(k.name, 0, kKwDirective, directive_setdp); break;
            case IsaKeyword::kPic: add_keyword(k.name, 0, kKwDirective, directive_pic); break;
        }
    }
    // Mnemonic numbers start at 1, so the upper bound is included. The number is stored with the
    // keyword and reaches the encoder as entry.mnemonic; no handler is needed.
    for (int m = 1; m <= isa_mnemonic_count(); ++m)
        add_keyword(isa_mnemonic_name(m), 0, kKwInstruction, nullptr, m);
    set_listing_bytes_per_line(variant.variant >= 2 ? 8 : 6);
}

void configure_encoder_for_source() {
    encoder_configure(variant.variant, variant.movable_direct_page);
}

void begin_encoder_pass() {
    // Configuring starts the encoder's pass as well.
    encoder_configure(variant.variant, variant.movable_direct_page);
}

int encoder_processor_type() { return isa_processor_type(variant.variant); }

size_t assemble_instruction(const KeywordEntry& entry, std::string_view operands) {
    // The encoder scans each operand expression on its own: the statement's
    // text and position come back afterwards.
    std::string_view line = scanner_text();
    size_t pos = scanner_position();
    // The start and end calls bracket the encoding, so whatever the host notes for the replay in
    // between belongs to this instruction.
    if (replay_recording()) replay_instruction_start();
    size_t used = encode_instruction(host, entry.mnemonic, operands);
    if (replay_recording()) replay_instruction_end();
    // The position restored is the one from before the call. The reading position is not advanced
    // here; the returned count tells the caller how far the encoder got.
    scanner_set_line(line, pos);
    return used;
}

void emit_sized_instruction(const EncSized& sized, const EncValue& target) {
    // Sized on the host's own final type: no virtual call per byte or question.
    emit_sized_for(host, sized, target);
}

namespace {

// Runs a processor keyword on the rest of the statement and moves the
// statement's read position past what it read.
template <typename F>
void run_keyword(F&& call) {
    std::string_view line = scanner_text();
    // A position past the end would make substr throw, so it is cut to the line's length and the
    // keyword sees an empty rest.
    size_t pos = std::min(scanner_position(), line.size());
    std::string_view rest = line.substr(pos);
    size_t used = call(rest);
    // Unlike assemble_instruction, this moves the scanner itself. With a line of 10 characters,
    // position 6 and a reported count of 9, only the 4 remaining are added and reading stops at
    // 10.
    scanner_set_line(line, pos + std::min(used, rest.size()));
}

}  // namespace

void directive_setdp(const KeywordEntry&, std::string_view) {
    run_keyword([](std::string_view ops) { return encoder_setdp(host, ops); });
}

void directive_pic(const KeywordEntry&, std::string_view) {
    run_keyword([](std::string_view ops) { return encoder_pic(host, ops); });
    // Told after the encoder has read the operand, so both records get the new setting and not the
    // one before.
    if (forecast_recording()) forecast_pic(encoder_pic_on());
    if (replay_recording()) replay_pic(encoder_pic_on());
}

// Takes no operand, so the scanner's position is left alone.
void directive_nobank(const KeywordEntry&, std::string_view) { encoder_nobank(host); }
