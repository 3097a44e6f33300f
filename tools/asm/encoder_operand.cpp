// Operand parsing of the encoder: the operand cursor, the general operand
// (immediate aside) with every indexed form, and pc-relative offsets.
#include "tools/asm/ascii.h"
#include "tools/asm/encoder_internal.h"

namespace {

bool ident_char(char c) { return ascii_name_char(c); }

bool fits5(int64_t v) { return v >= -16 && v <= 15; }
// Nine bits with the sign kept apart: the low bit of the postbyte holds the sign and the extension
// byte the other eight. For -20 these are 1 and 0xEC.
bool fits9(int64_t v) { return v >= -256 && v <= 255; }

// Base register code of an index register number, -1 for others.
int base_code(int reg) {
    // Register number 0, which the cursor returns when no name is found, also ends at -1, so
    // callers need no separate test for a missing register.
    switch (reg) {
    case kRegX: return kBaseX;
    case kRegY: return kBaseY;
    case kRegSp: return kBaseSp;
    case kRegPc: return kBasePc;
    default: return -1;
    }
}

// Postbyte of a constant offset from an absolute value.
void constant_offset(Operand& op, int32_t v) {
    // The shortest form wins. Offset -3 from y gives 0x40 | 0x1D = 0x5D with no extension; -20
    // from sp gives 0xE0 | 0x10 | 1 = 0xF1 with one byte; 300 from x gives 0xE2 with two.
    if (fits5(v)) {
        op.postbyte = static_cast<uint8_t>(op.base << 6 | (v & 0x1F));
        op.ext = 0;
    } else if (fits9(v)) {
        op.postbyte = static_cast<uint8_t>(0xE0 | op.base << 3 | (v < 0 ? 1 : 0));
        op.ext = 1;
    } else {
        op.postbyte = static_cast<uint8_t>(0xE2 | op.base << 3);
        op.ext = 2;
    }
}

// Starting from a fresh value drops symbol, section and flags, so an offset already worked out is
// emitted as a plain number.
EncValue absolute_value(int32_t v) {
    EncValue out;
    out.value = v;
    return out;
}

}  // namespace

void OperandCursor::look_up_register() {
    // The place is noted before the search, so a failed look-up is remembered too. With the end
    // set to the same place, taking a register that is not there moves nothing.
    register_at_ = pos_;
    register_number_ = 0;
    register_end_ = pos_;
    size_t end = pos_;
    if (end >= text_.size() || !ascii_alpha(text_[end])) return;
    // A name longer than any register's is not read to its end.
    while (end < text_.size() && end - pos_ <= kMaxRegisterName && ident_char(text_[end])) ++end;
    // The loop can take one character more than the longest register name. A longer identifier
    // therefore arrives too long to match, instead of being cut to a prefix that might be a
    // register.
    register_number_ = isa_find_register(text_.substr(pos_, end - pos_), enc_state.variant);
    if (register_number_) register_end_ = end;
}

bool OperandCursor::expression(EncoderHost& host, EncValue& out) {
    out = EncValue{};
    // Registers are refused before the host is asked, so a name such as x is left for the caller
    // to take. `out` has been cleared by then and reads as absolute 0.
    if (at_end() || peek_register()) return false;
    size_t consumed = 0;
    if (!host.evaluate(text_.substr(pos_), out, consumed) || consumed == 0) return false;
    pos_ += consumed;
    return true;
}

bool fits_signed_byte(const EncValue& v) {
    if (v.absolute()) return v.value >= -256 && v.value <= 255;
    return (v.flags & kValClassMask) == kValDirectPage || (v.flags & (kValHigh | kValPage));
}

// Differs from the signed test only for absolute values: -1 fits there but not here. For
// relocatable ones the flags decide and the value is not looked at.
bool fits_unsigned_byte(const EncValue& v) {
    if (v.absolute()) return v.value >= 0 && v.value <= 255;
    return (v.flags & kValClassMask) == kValDirectPage || (v.flags & (kValHigh | kValPage));
}

// Tries brackets first, then an accumulator offset, then an expression with an optional index
// register. Indexed forms leave with postbyte and ext set, except those marked pc_relative, which
// resolve_pc_relative must finish before emission. On false the form is still kFormInherent.
bool parse_general_operand(EncoderHost& host, OperandCursor& cur, Operand& op, bool move,
                           bool indexed_first) {
    // Errors are recorded and parsing goes on with a stand-in (register x,
    // offset 0), so that the instruction is still emitted with what was parsed.
    op = Operand{};
    if (cur.accept('[')) {
        op.form = kFormIndexed;
        op.indirect = true;
        if (int reg = cur.take_register()) {
            // Another register is reported but then handled as d, so the rest of the bracket is
            // still parsed.
            if (reg != kRegD) host.error(encmsg::kBadRegister);
            op.d_indirect = true;
            op.postbyte = 0xE7;
        } else {
            if (!cur.expression(host, op.expr)) host.error(encmsg::kSyntaxError);
            // The indirect offset form has no short variant: two extension bytes are used even for
            // offset 0.
            op.postbyte = 0xE3;
            op.ext = 2;
        }
        if (cur.accept(',')) {
            int reg = cur.take_register();
            if (reg == kRegPcr) {
                op.pc_relative = true;
            } else if (reg) {
                op.base = base_code(reg);
                if (op.base < 0) {
                    host.error(encmsg::kBadRegister);
                    op.base = kBaseX;
                }
            } else if (cur.peek() == ']' && !op.d_indirect) {
                // "[n,]" is read like "[n]": a pc-relative target.
                op.pc_relative = true;
            } else {
                host.error(encmsg::kSyntaxError);
            }
        } else if (cur.peek() == ']' && !op.d_indirect) {
            op.pc_relative = true;
        } else {
            host.error(encmsg::kSyntaxError);
        }
        if (!cur.accept(']')) host.error(encmsg::kSyntaxError);
        // Register d holds an offset and not a target, so there is no distance to compute. After
        // the error the operand goes on as [D,pc].
        if (op.pc_relative && op.d_indirect) {
            host.error(encmsg::kBadPcRelMode);
            op.pc_relative = false;
            op.base = kBasePc;
        }
        if (op.pc_relative) op.base = kBasePc;
        // The base sits in bits 3 and 4: [n,sp] becomes 0xE3 | 0x10 = 0xF3.
        op.postbyte = static_cast<uint8_t>(op.postbyte | op.base << 3);
        return true;
    }

    // Only peeked at, so a register that cannot be an offset fails with the cursor still in front
    // of it.
    if (int reg = cur.peek_register()) {
        if (reg != kRegA && reg != kRegB && reg != kRegD) {
            host.error(encmsg::kSyntaxError);
            return false;
        }
        cur.take_register();
        if (!cur.accept(',')) host.error(encmsg::kSyntaxError);
        int base = base_code(cur.take_register());
        if (base < 0) {
            host.error(encmsg::kBadRegister);
            base = kBaseX;
        }
        op.form = kFormIndexed;
        op.base = base;
        // For b,y this is 0xE4 | 0x08 | 1 = 0xED.
        op.postbyte = static_cast<uint8_t>(0xE4 | base << 3 | (reg == kRegA ? 0 : reg == kRegB ? 1 : 2));
        return true;
    }

    // In ",x" the expression is left out and op.expr stays absolute 0, which is offset 0. An empty
    // operand has neither expression nor comma and fails below.
    bool has_expr = cur.peek() != ',' && cur.expression(host, op.expr);
    if (!has_expr && cur.peek() != ',') {
        host.error(encmsg::kSyntaxError);
        return false;
    }
    size_t before_comma = cur.position();
    if (cur.accept(',')) {
        char pre = 0;
        size_t after_comma = cur.position();
        // A sign here is a pre-increment or pre-decrement only if a register follows. Otherwise it
        // may begin the next expression, as in "5,-3", and the cursor goes back in front of it.
        if (cur.peek() == '+' || cur.peek() == '-') {
            char c = cur.peek();
            cur.accept(c);
            if (cur.peek_register())
                pre = c;
            else
                cur.set_position(after_comma);
        }
        int reg = cur.peek_register();
        // A move's source is indexed only when an index register follows
        // (the "," may separate it from the destination).
        if (move && reg && reg != kRegPcr && base_code(reg) < 0 && !pre) reg = 0;
        if (!reg) {
            if (!has_expr) {
                host.error(encmsg::kSyntaxError);
                return false;
            }
            // The comma is given back, since it may separate this operand from the next one.
            cur.set_position(before_comma);  // not indexed after all
        } else {
            cur.take_register();
            op.form = kFormIndexed;
            bool pcr = reg == kRegPcr;
            // The two pc spellings part here: pcr makes the expression a target, while plain pc
            // takes it as an offset to be encoded as written.
            op.base = pcr ? kBasePc : base_code(reg);
            if (op.base < 0) {
                host.error(encmsg::kBadRegister);
                op.base = kBaseX;
            }
            char post = 0;
            if (cur.peek() == '+' || cur.peek() == '-') {
                post = cur.peek();
                cur.accept(post);
            }
            // Only the first matching fault is reported. The count must be written out and be 1 to
            // 8, since an omitted one is 0: 9 gives kValueTooLarge, 16 already fails fits5 and
            // gives kSyntaxError.
            if (pre || post) {
                if (pre && post)
                    host.error(encmsg::kSyntaxError);
                else if (op.base == kBasePc)
                    host.error(encmsg::kBadAddressingMode);
                else if (!op.expr.absolute())
                    host.error(encmsg::kRelocNotAllowed);
                else if (!fits5(op.expr.value))
                    host.error(encmsg::kSyntaxError);
                else if (op.expr.value < 1 || op.expr.value > 8)
                    host.error(encmsg::kValueTooLarge);
                int32_t n = op.expr.value;
                char mod = pre ? pre : post;
                // Increments are stored as n - 1 and decrements as -n in four bits, so 1 to 8
                // become 0 to 7 and 15 down to 8. For 2,-sp the amount is 0x0E and the postbyte
                // 0x80 | 0x20 | 0x0E = 0xAE.
                int amount = (mod == '+' ? n - 1 : -n) & 0x0F;
                // Base code 3 would move the result into 0xE0 to 0xFF, where other indexed forms
                // lie, so x stands in after the error.
                int base = op.base == kBasePc ? kBaseX : op.base;
                op.postbyte = static_cast<uint8_t>(base << 6 | (pre ? 0x20 : 0x30) | amount);
                op.ext = 0;
                // The count is now inside the postbyte and must not be emitted as an offset as
                // well.
                op.expr = EncValue{};
                return true;
            }
            if (pcr) {
                op.pc_relative = true;
                return true;
            }
            if (!op.expr.absolute()) {
                // The offset's low bits stay 0 in the postbyte; emit_indexed hands the value over
                // in a relocation instead.
                if (op.expr.xref_bits == 5) {
                    op.postbyte = static_cast<uint8_t>(op.base << 6);
                    op.xref_sub = kRelocSubOffset5;
                } else if (op.expr.xref_bits == 9 ||
                           (fits_signed_byte(op.expr) &&
                            (!enc_state.movable_dp || enc_state.direct_page == 0))) {
                    // With a movable page, an address of direct-page class is a small offset only
                    // while that page is 0. On another or an unknown page the two-byte form is
                    // used.
                    op.postbyte = static_cast<uint8_t>(0xE0 | op.base << 3);
                    op.ext = 1;
                    if (op.expr.xref_bits == 9 || op.expr.value != 0) op.xref_sub = kRelocSubOffset9;
                } else {
                    op.postbyte = static_cast<uint8_t>(0xE2 | op.base << 3);
                    op.ext = 2;
                }
                return true;
            }
            constant_offset(op, op.expr.value);
            return true;
        }
    }

    // No index register: pc-relative, direct or extended.
    if (indexed_first) {
        op.form = kFormIndexed;
        op.base = kBasePc;
        op.pc_relative = true;
        return true;
    }
    // A move has no direct form here, so even an address below 256 becomes extended.
    if (move) {
        op.form = kFormExtended;
        return true;
    }
    const EncValue& v = op.expr;
    bool direct;
    if (enc_state.movable_dp) {
        // The upper 24 bits of the address must equal the page: 0x1034 is direct on page 0x10. An
        // unknown page is -1 and rules out every absolute address. The shift is unsigned, so
        // negative values do not match by sign extension.
        if (v.absolute())
            direct = enc_state.direct_page >= 0 &&
                     (static_cast<uint32_t>(v.value) >> 8) == static_cast<uint32_t>(enc_state.direct_page);
        else
            direct = (v.flags & kValClassMask) == kValDirectPage || (v.flags & (kValHigh | kValPage));
    } else {
        direct = fits_unsigned_byte(v);
    }
    op.form = direct ? kFormDirect : kFormExtended;
    return true;
}

// Replaces the target in op.expr with the offset, so it must run once per operand and before
// emit_indexed. A second call would take the offset for a target.
bool resolve_pc_relative(EncoderHost& host, Operand& op, int32_t reference, int adjust, bool move) {
    EncValue target = op.expr;
    bool abs_section = host.section_is_abs();
    if (target.absolute() && !abs_section) host.error(encmsg::kBadPcRelAddress);
    if (op.indirect) {
        EncValue off = target;
        // `reference` does not count the two extension bytes, but the offset is measured from
        // behind them, hence the 2. Target 0x1010 with reference 0x1000 gives 14.
        off.value = wrap32(distance(target.value, reference, 2));
        if (!abs_section && !target.absolute()) off.flags |= kValPcRelative;
        if (target.absolute() || abs_section) off = absolute_value(off.value);
        op.expr = off;
        op.postbyte = 0xFB;
        op.ext = 2;
        return true;
    }
    op.base = kBasePc;
    // The form depends on the distance when the target lies in this section
    // (known only once it is defined).
    host.note_distance_operand();
    if (abs_section || target.absolute() || in_current_section(host, target)) {
        // Each longer form moves the end of the instruction and so shortens the distance. With
        // reference 100 and no adjustment, target 115 gives 0xCF alone, 116 gives 0xF8 with byte
        // 15, and 400 gives 0xFA with 298.
        int64_t d = distance(target.value, reference) + adjust;
        if (fits5(d)) {
            op.postbyte = static_cast<uint8_t>(0xC0 | (d & 0x1F));
            op.ext = 0;
            op.expr = absolute_value(wrap32(d));
            return true;
        }
        // Below variant 2 a move has no room for extension bytes, so a distance outside -16 to 15
        // is an error.
        if (move && !enc_is_x()) {
            host.error(encmsg::kBadAddressingMode);
            return false;
        }
        if (fits9(d - 1)) {
            op.postbyte = static_cast<uint8_t>(0xF8 | (d - 1 < 0 ? 1 : 0));
            op.ext = 1;
            op.expr = absolute_value(wrap32(d - 1));
            return true;
        }
        op.postbyte = 0xFA;
        op.ext = 2;
        op.expr = absolute_value(wrap32(d - 2));
        return true;
    }
    if (move && !enc_is_x()) {
        host.error(encmsg::kBadAddressingMode);
        return false;
    }
    // The distance to another section or an external symbol is not settled here, so the form is
    // fixed at two bytes. The copy keeps symbol and section for the relocation, and the flag marks
    // it as pc-relative.
    EncValue off = target;
    off.value = wrap32(distance(target.value, reference, 2) + adjust);
    off.flags |= kValPcRelative;
    op.expr = off;
    op.postbyte = 0xFA;
    op.ext = 2;
    return true;
}

void emit_indexed(EncoderHost& host, const Operand& op) {
    if (op.xref_sub != 0) {
        // The relocation is issued before the postbyte so that it is placed at the postbyte
        // itself. It carries the value, which is why the extension byte, if there is one, is just
        // 0.
        host.emit_relocation(kRelocExtended, op.xref_sub, &op.expr);
        host.emit_byte(op.postbyte);
        if (op.ext == 1) host.emit_byte(0);
        return;
    }
    host.emit_byte(op.postbyte);
    emit_indexed_extension(host, op);
}

void emit_indexed_extension(EncoderHost& host, const Operand& op) {
    // With ext 0 nothing follows, as the offset is already in the postbyte.
    if (op.ext == 1)
        host.emit_short_value(op.expr, true);
    else if (op.ext == 2)
        host.emit_short_value(op.expr, false);
}
