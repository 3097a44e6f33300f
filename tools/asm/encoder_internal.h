// Shared state and helpers of the encoder's files (not for other components).
#pragma once

#include <cstdint>
#include <string_view>

#include "tools/asm/encoder.h"
#include "tools/asm/isa_tables.h"

// Per-source and per-pass state of the encoder.
struct EncoderState {
    int variant = 0;
    bool movable_dp = false;
    int direct_page = 0;  // -1 while unknown
    bool pic = false;
};
extern EncoderState enc_state;

inline bool enc_is_x() { return enc_state.variant >= 2; }

// Distances between addresses are computed in 64 bits (operands may hold any
// 32-bit value) and stored back modulo 2^32, as the object format keeps them.
inline int64_t distance(int32_t to, int32_t from, int64_t plus = 0) {
    return static_cast<int64_t>(to) - static_cast<int64_t>(from) - plus;
}
inline int32_t wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// Reads the operand field: blanks, single characters, register names and
// expressions (through the host).
class OperandCursor {
public:
    explicit OperandCursor(std::string_view text) : text_(text) {}

    [[gnu::always_inline]] bool at_end() {
        skip_blanks();
        if (pos_ >= text_.size()) return true;
        char c = text_[pos_];
        return c == ';' || c == '\n' || c == '\r' ||
               (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/');
    }
    [[gnu::always_inline]] bool accept(char c) {
        skip_blanks();
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    [[gnu::always_inline]] char peek() { return at_end() ? 0 : text_[pos_]; }
    // Register number of the name at the read position (0 when none);
    // consumes it only when `take` is set.
    int peek_register() {
        skip_blanks();
        if (pos_ != register_at_) look_up_register();
        return register_number_;
    }
    int take_register() {
        skip_blanks();
        if (pos_ != register_at_) look_up_register();
        pos_ = register_end_;
        return register_number_;
    }
    // Evaluates an expression; false (nothing consumed) when none starts here.
    bool expression(EncoderHost& host, EncValue& out);

    size_t position() const { return pos_; }
    void set_position(size_t pos) { pos_ = pos; }

private:
    [[gnu::always_inline]] void skip_blanks() {
        // Read in a local: a store to the member could change the characters
        // for all the compiler knows.
        size_t at = pos_;
        while (at < text_.size() && (text_[at] == ' ' || text_[at] == '\t')) ++at;
        pos_ = at;
    }
    // Reads the register name at the read position into the fields below.
    void look_up_register();

    std::string_view text_;
    size_t pos_ = 0;
    // The register name last looked for: where, its end and number (a peek
    // is mostly followed by a take at the same place).
    size_t register_at_ = std::string_view::npos;
    size_t register_end_ = 0;
    int register_number_ = 0;
};

// Base register codes of indexed postbytes.
enum : int { kBaseX = 0, kBaseY = 1, kBaseSp = 2, kBasePc = 3 };

// A parsed operand of the indexed, direct, extended or immediate kinds.
struct Operand {
    int form = kFormInherent;  // kFormDirect/Extended/Indexed/Imm8/Imm16
    EncValue expr;             // address, offset, immediate value or pc-relative target
    uint8_t postbyte = 0;
    int ext = 0;               // extension bytes after the postbyte
    int base = kBaseX;
    bool pc_relative = false;  // expr is a target; postbyte chosen at emission
    bool indirect = false;     // [n,r] or [D,r]
    bool d_indirect = false;   // [D,r]
    int xref_sub = 0;          // extended relocation sub-code for the offset (16, 17)
};

// Parses an indexed, direct or extended operand. `move` selects the rules of
// movb/movw operands; `indexed_first` says the mnemonic's first row is indexed
// (a bare expression is then pc-relative). False after a reported error.
bool parse_general_operand(EncoderHost& host, OperandCursor& cur, Operand& op, bool move,
                           bool indexed_first);

// Chooses the postbyte and extension of a pc-relative operand whose offset is
// counted from `reference` (the location after the instruction without the
// operand's extension bytes). `adjust` is added to the offset (moves).
// False after a reported error.
bool resolve_pc_relative(EncoderHost& host, Operand& op, int32_t reference, int adjust = 0,
                         bool move = false);

// Emits an indexed postbyte with its extension (and its relocation entry).
void emit_indexed(EncoderHost& host, const Operand& op);
// The extension bytes after the postbyte of an operand without a
// cross-reference offset relocation (its postbyte already emitted).
void emit_indexed_extension(EncoderHost& host, const Operand& op);

// An absolute or relocatable value fits a signed / unsigned byte (the
// assembler's rule: -256..255 / 0..255, or relocatable of direct-page class,
// high or page).
bool fits_signed_byte(const EncValue& v);
bool fits_unsigned_byte(const EncValue& v);

// Relative-branch rows and jmp/jsr shortening (branch sizing): see
// encoder_sizing.h.
// Grow-only sizing: from this pass on a sized instruction keeps at least the
// size it had in the pass before.
constexpr int kGrowOnlyPass = 8;
// Starts a pass's sizes: those of the pass that ended become the previous
// ones (a new source's first passes never look at them).
void begin_sizes_pass();
void clear_jumps();
// The target lies in the current section (relocatable, not external).
template <class Host>
inline bool in_current_section(Host& host, const EncValue& v) {
    return !v.absolute() && !v.external && v.section != 0 && v.section == host.current_section();
}
// The target is in the current section, counting an absolute target in an
// abs section as such (labels of abs sections are absolute).
template <class Host>
inline bool same_section(Host& host, const EncValue& v) {
    return in_current_section(host, v) || (v.absolute() && host.section_is_abs());
}
