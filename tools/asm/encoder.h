// Instruction encoder of the assembler: parses the operand field of one
// instruction, chooses the opcode row and addressing form, sizes branches and
// emits the bytes and relocation entries through a host interface that the
// assembler implements. Also handles the processor keywords setdp, pic and
// .nobank. The opcode and register tables themselves are in isa_tables.h.
//
// Usage by the assembler:
//   once per source:  encoder_configure(variant, movable_dp)
//   each pass start:  encoder_begin_pass()
//   each instruction: encode_instruction(host, mnemonic_number, operand_text)
//   keywords:         encoder_setdp / encoder_pic / encoder_nobank
// Nothing is thrown; every error goes to EncoderHost::error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

struct OpcodeEntry;

// One evaluated expression, laid out as the assembler's own expression value:
// a 32-bit value plus what the object file needs to relocate it.
struct EncValue {
    int32_t value = 0;
    // The host's symbol the value depends on (opaque to the encoder, handed back
    // unchanged in emit calls); null for none.
    const void* symbol = nullptr;
    int section = 0;     // section the value is relative to (0 none)
    uint8_t flags = 0;   // bits 0-3 class (0 abs, 1 reloc, 2 direct-page, 3 long),
                         // 0x10 physical, 0x20 pc-relative, 0x40 high, 0x80 page
    // Offset width the symbol was declared with: 5 (xref.5), 9 (xref.9), else 0.
    uint8_t xref_bits = 0;
    bool external = false;  // symbol is undefined (or weak): relocated by symbol index
    // The host's own notes about the value (how it was computed), handed back
    // unchanged in EncSized.
    uint8_t host_data = 0;

    bool absolute() const { return flags == 0; }
};

// Instructions whose size or range check depends on where labels lie. The
// encoder tells its host of each one it encodes (EncoderHost::note_sized), so
// that the host can size them again for other label values without their text
// (encoder_resize).
enum class EncSizedKind : uint8_t {
    kBranch,     // a relative-branch row: short or long, bsr/lbsr as jsr, bra as jmp
    kJump,       // jmp or jsr with an extended operand: bra/bsr when near
    kLoop,       // dbeq ... ibne: three bytes, the target's range checked
    kBitBranch,  // brset/brclr: fixed size, the range checked at the offset byte
};

struct EncSized {
    EncSizedKind kind = EncSizedKind::kBranch;
    int mnemonic = 0;
    const OpcodeEntry* row = nullptr;  // the mnemonic's row that was encoded
    EncValue target;
    int32_t start = 0;   // location of the instruction
    uint8_t size = 0;    // bytes emitted
    uint8_t field = 0;   // kBitBranch: distance of the offset byte from start
    uint8_t postbyte = 0;  // kLoop: the postbyte's kind and register bits
};

// Sizes the sized instructions took in a pass, per section number in statement
// order (the floors of the grow-only passes).
using EncSizes = std::vector<std::vector<uint8_t>>;

constexpr uint8_t kValClassMask = 0x0F;
constexpr uint8_t kValRelocatable = 0x01;
constexpr uint8_t kValDirectPage = 0x02;
constexpr uint8_t kValLong = 0x03;
constexpr uint8_t kValPhysical = 0x10;
constexpr uint8_t kValPcRelative = 0x20;
constexpr uint8_t kValHigh = 0x40;
constexpr uint8_t kValPage = 0x80;

// Relocation kind the encoder writes itself (all other fields go through
// EncoderHost::emit_short_value, which picks the kind from the value's flags).
constexpr int kRelocExtended = 15;
// Sub-codes of the extended kind.
constexpr int kRelocSubBankCheck = 0;   // bank check at a jsr operand / .nobank
constexpr int kRelocSubOffset5 = 16;    // 5-bit indexed offset field (xref.5)
constexpr int kRelocSubOffset9 = 17;    // 9-bit indexed offset field (xref.9)

// Messages the encoder reports (the assembler's own texts).
namespace encmsg {
constexpr const char* kBadAddressingMode = "bad addressing mode";
constexpr const char* kWrongProcessor = "wrong processor type";
constexpr const char* kBadRegister = "bad register";
constexpr const char* kMissingRegister = "missing register";
constexpr const char* kMissingOperand = "missing operand";
constexpr const char* kSyntaxError = "syntax error";
constexpr const char* kValueTooLarge = "value too large";
constexpr const char* kBadRelocatable = "bad relocatable expression";
constexpr const char* kRelocNotAllowed = "relocatable expression not allowed";
constexpr const char* kBadPcRelMode = "bad pc relative address mode";
constexpr const char* kBadPcRelAddress = "bad pc relative address";
constexpr const char* kCannotChangeDp = "cannot change direct address";
}  // namespace encmsg

// What the encoder needs of the assembler. All positions are "location" values:
// location counter plus the section's origin, as the "*" operand gives.
class EncoderHost {
public:
    virtual ~EncoderHost() = default;

    // Evaluates the expression at the start of `text`; `consumed` receives the
    // number of characters it used (the first token that cannot continue the
    // expression is not consumed). Errors are reported by the host itself;
    // a failed expression yields absolute 0. Returns false when `text` does not
    // start an expression at all (consumed 0, nothing reported: the encoder
    // reports "syntax error" itself). Register names are never passed here.
    virtual bool evaluate(std::string_view text, EncValue& out, size_t& consumed) = 0;

    virtual int32_t location() = 0;          // current location
    virtual int current_section() = 0;       // number of the current section
    virtual bool section_is_abs() = 0;       // current section has the abs attribute
    virtual int pass() = 0;                  // 0 = sizing pass, 1.. later passes

    // Emitters into the current section (the host advances the location).
    virtual void emit_byte(uint8_t byte) = 0;
    // `count` bytes at once, as emit_byte does each (an instruction's opcode
    // and postbyte go out in one call).
    virtual void emit_bytes(const uint8_t* bytes, size_t count) {
        for (size_t i = 0; i < count; ++i) emit_byte(bytes[i]);
    }
    // A 1-byte (`one_byte`) or 2-byte field in the section's byte order, with
    // the relocation entry the value's flags ask for when it is relocatable.
    virtual void emit_short_value(const EncValue& value, bool one_byte) = 0;
    // One relocation entry of `kind` (with `subcode` for kind 15) at the current
    // location; `value` null for an entry without expression (index 0).
    virtual void emit_relocation(int kind, int subcode, const EncValue* value) = 0;

    // Branch-optimisation state of the pass loop: true while branches are
    // sized (no -b, and not the final error-reporting pass).
    virtual bool optimising() = 0;
    virtual void request_another_pass() = 0;
    virtual bool another_pass_requested() = 0;
    virtual void set_deferred_branch_error() = 0;

    // Records one diagnostic of the current statement (the host keeps the first
    // and reports it only in passes after the first).
    virtual void error(std::string_view message) = 0;
    // A diagnostic of a check on where a branch target lies (its section or
    // its distance), which every sizing of the instruction makes again.
    virtual void target_error(std::string_view message) { error(message); }

    // An instruction whose size depends on label positions was encoded.
    virtual void note_sized(const EncSized&) {}
    // A pc-relative operand took a form chosen by the distance to its target.
    virtual void note_distance_operand() {}
};

// Per-source set-up: processor variant 0..3 (isa_variant_from_name) and
// whether the direct page is movable.
void encoder_configure(int variant, bool movable_direct_page);
// Start of every pass: direct page back to its initial value, pic off,
// branch-target tables emptied.
void encoder_begin_pass();

// Encodes one instruction. `mnemonic` is the 1-based mnemonic number
// (isa_find_mnemonic); `operands` the rest of the statement after the
// mnemonic. Returns the number of characters of `operands` it read, so that
// the statement processor can check that the statement ends there ("bad
// comment delimiter" otherwise).
size_t encode_instruction(EncoderHost& host, int mnemonic, std::string_view operands);

// Sizes `sized` again at the host's location for `target`, emitting through
// the host the bytes (or as many stand-in bytes) that encoding emits, with the
// same sizing state (the pass's jumps and sizes); returns the bytes emitted.
int encoder_resize(EncoderHost& host, const EncSized& sized, const EncValue& target);
// Emits the bytes of `sized` that depend on its target, encoded for `target`
// at the host's location as encode_instruction would: the whole instruction,
// but of a bit branch only its offset byte (the bytes before it do not depend
// on the target).
void encoder_emit_sized(EncoderHost& host, const EncSized& sized, const EncValue& target);
// The sizes of the current pass so far, and setting them (a host that sizes
// passes ahead of the source puts back those of the pass it resumes after).
EncSizes encoder_sizes();
void encoder_set_sizes(EncSizes sizes);
// Turns pic on or off as the keyword does (a host replaying a pass).
void encoder_set_pic(bool on);

// Processor keywords. Each takes the rest of its statement and returns the
// characters read (pic ignores the rest of the line: all of it).
size_t encoder_setdp(EncoderHost& host, std::string_view operands);
size_t encoder_pic(EncoderHost& host, std::string_view operands);
void encoder_nobank(EncoderHost& host);

// Current direct page (-1 while unknown) and pic state, for the listing/tests.
int encoder_direct_page();
bool encoder_pic_on();
