// Instruction encoder entry: processor check, operand forms, row choice and
// emission; memory-to-memory moves; the processor keywords setdp, pic and .nobank.
#include <cctype>
#include <string>

#include "tools/asm/encoder_internal.h"
#include "tools/asm/encoder_sizing.h"

// Shared by the whole encoder: encoder_configure() sets the variant and the movable_dp flag for a
// source, while direct_page and pic go back to their initial values at each pass start and change
// with setdp and pic in between.
EncoderState enc_state;

namespace {

// Mnemonic numbers that the encoder compares against, so that picking out a special instruction is
// an integer comparison and not a search by name.
struct Mnemonics {
    int jsr = isa_find_mnemonic("jsr");
    int jmp = isa_find_mnemonic("jmp");
    int call = isa_find_mnemonic("call");
    int trap = isa_find_mnemonic("trap");
    int tbl = isa_find_mnemonic("tbl");
    int etbl = isa_find_mnemonic("etbl");
    int tfr = isa_find_mnemonic("tfr");
    int exg = isa_find_mnemonic("exg");
    int sex = isa_find_mnemonic("sex");
    int dbeq = isa_find_mnemonic("dbeq");
    int dbne = isa_find_mnemonic("dbne");
    int tbeq = isa_find_mnemonic("tbeq");
    int tbne = isa_find_mnemonic("tbne");
    int ibeq = isa_find_mnemonic("ibeq");
    int ibne = isa_find_mnemonic("ibne");
};
// Looked up once at start-up (the mnemonic table is a constant).
const Mnemonics the_mnemonics;
const Mnemonics& mn() { return the_mnemonics; }

// A row's processor field is the highest variant that lacks the instruction: a row marked 1 is
// refused for variants 0 and 1 and accepted for 2 and 3. kProcAll rows pass for every variant.
bool wrong_processor(const OpcodeEntry& row) {
    return row.processor != kProcAll && enc_state.variant <= row.processor;
}

// The row of `rows` for an operand form: a 16-bit immediate row also takes an
// 8-bit immediate, an extended row also a direct operand.
const OpcodeEntry* choose_row(std::span<const OpcodeEntry> rows, int form) {
    // The first match in table order wins, be it exact or widened. The short form is therefore
    // chosen only if its row stands before the 16-bit immediate or extended row that would take
    // the operand too.
    for (const OpcodeEntry& r : rows) {
        if (r.form == form) return &r;
        int base = r.form & ~(kFormMask | kFormBranch);
        int want = form & ~(kFormMask | kFormBranch);
        // Mask and branch operands must agree exactly; widening applies only to the base form.
        if ((r.form & (kFormMask | kFormBranch)) != (form & (kFormMask | kFormBranch))) continue;
        if (base == kFormImm16 && want == kFormImm8) return &r;
        if (base == kFormExtended && want == kFormDirect) return &r;
    }
    return nullptr;
}

bool expect_comma(EncoderHost& host, OperandCursor& cur) {
    if (cur.accept(',')) return true;
    host.error(encmsg::kSyntaxError);
    return false;
}

// On failure `out` becomes absolute 0, so callers may ignore the result and go on emitting an
// instruction of the usual length after the error.
bool require_expression(EncoderHost& host, OperandCursor& cur, EncValue& out) {
    if (cur.expression(host, out)) return true;
    host.error(encmsg::kSyntaxError);
    out = EncValue{};
    return false;
}

// Field code of a register in loop-primitive postbytes; -1 when not allowed.
int loop_register(int reg) {
    switch (reg) {
    case kRegA: return 0;
    case kRegB: return 1;
    case kRegD: return 4;
    case kRegX: return 5;
    case kRegY: return 6;
    case kRegSp: return 7;
    default: return -1;
    }
}

// A missing register or comma ends the instruction with nothing emitted. A missing target or a
// register not allowed here is reported too, but encoding goes on with 0 in its place.
void encode_loop(EncoderHost& host, int mnemonic, const OpcodeEntry& row, OperandCursor& cur) {
    const Mnemonics& m = mn();
    int reg = cur.take_register();
    if (!reg) {
        host.error(encmsg::kMissingRegister);
        return;
    }
    if (!expect_comma(host, cur)) return;
    EncValue target;
    require_expression(host, cur, target);
    // Taken before anything is emitted, since both the reach check and the note to the host need
    // the address of the instruction itself.
    int32_t start = host.location();
    int code = loop_register(reg);
    if (code < 0) {
        host.error(encmsg::kBadRegister);
        code = 0;
    }
    int64_t off = check_loop_reach(host, target, start);
    // The kind fills bits 5-7 of the postbyte and the register code bits 0-2. For tbne with X that
    // is 3 << 5 | 5 = 0x65. Whatever is not one of the first five mnemonics counts as ibne.
    int kind = mnemonic == m.dbeq ? 0 : mnemonic == m.dbne ? 1 : mnemonic == m.tbeq ? 2
             : mnemonic == m.tbne ? 3 : mnemonic == m.ibeq ? 4 : 5;
    uint8_t postbyte = static_cast<uint8_t>(kind << 5 | code);
    emit_loop(host, row, postbyte, off);
    host.note_sized({EncSizedKind::kLoop, mnemonic, &row, target, start, 3, 0, postbyte});
}

void encode_pair(EncoderHost& host, int mnemonic, const OpcodeEntry& row, OperandCursor& cur) {
    const Mnemonics& m = mn();
    // Failures still emit the opcode (with postbyte 0), as other operand errors do.
    int first = cur.take_register();
    int second = 0;
    if (!first) {
        host.error(encmsg::kMissingRegister);
    } else if (expect_comma(host, cur)) {
        second = cur.take_register();
        if (!second) host.error(encmsg::kMissingRegister);
    }
    if (!first || !second) {
        host.emit_byte(row.opcode);
        host.emit_byte(0);
        return;
    }
    // Only tfr, exg and sex may reach this point: a mnemonic that is neither of the first two gets
    // the sex table.
    std::span<const RegisterPair> pairs = mnemonic == m.tfr   ? isa_tfr_pairs()
                                          : mnemonic == m.exg ? isa_exg_pairs()
                                                              : isa_sex_pairs();
    for (const RegisterPair& p : pairs) {
        if (p.source != first || p.dest != second) continue;
        // Pairs with bit 3 set in their postbyte need a CPU12X. Leaving the loop here leads to the
        // "bad register" report below, which still emits two bytes.
        if ((p.postbyte & 0x08) && !enc_is_x()) break;
        host.emit_byte(row.opcode);
        host.emit_byte(p.postbyte);
        return;
    }
    host.error(encmsg::kBadRegister);
    host.emit_byte(row.opcode);
    host.emit_byte(0);
}

// A page-2 opcode the core runs as an instruction of its own (the CPU12X
// takes many of the CPU12's trap numbers): no trap there. An HCS12X object
// may run on either CPU12X, so the HCS12XE's sys counts for both.
bool trap_number_taken(int64_t number) {
    // The cast keeps just the low byte, so the number must already be known to lie in 0..0xFF;
    // encode_trap() tests the range first and gets here through the short-circuit of its
    // condition.
    for (const OpcodeEntry* row : isa_rows_with_opcode(0x18, static_cast<uint8_t>(number)))
        if (row->processor == kProcAll || enc_state.variant >= 2) return true;
    return false;
}

// Emits two bytes on every path, so an error does not shift the labels that follow. A number such
// as 0x3A, in the gap between the two ranges, is reported and its low byte emitted all the same.
void encode_trap(EncoderHost& host, const OpcodeEntry& row, OperandCursor& cur) {
    cur.accept('#');
    EncValue v;
    require_expression(host, cur, v);
    if (!v.absolute()) {
        host.error(encmsg::kRelocNotAllowed);
    } else if (!((v.value >= 0x30 && v.value <= 0x39) || (v.value >= 0x40 && v.value <= 0xFF)) ||
               trap_number_taken(v.value)) {
        host.error(encmsg::kValueTooLarge);
    }
    host.emit_byte(row.opcode);
    host.emit_byte(static_cast<uint8_t>(v.value & 0xFF));
}

// Size of a move's other operand in the bytes that follow the postbyte.
int move_operand_size(const Operand& op) {
    // An indexed operand falls to the default and counts 1, its own postbyte; extension bytes are
    // not included, and move_adjust() adds them where the variant needs them.
    switch (op.form) {
    case kFormImm8: return 1;
    case kFormImm16: return 2;
    case kFormExtended: return 2;
    default: return 1;
    }
}

// Adjustment of a pc-relative indexed move operand (layout of the move by variant).
int move_adjust(const Operand& src, const Operand& dst, bool is_source) {
    // Added to start + 3 + the other operand's size. For variant 0 a destination's reference thus
    // comes to start + 3 whatever the source is (an extended source gives 3 + 2 - 2), and for
    // variant 1 the same holds for a source whatever the destination is. From variant 2 on, the
    // destination's extension bytes count in a source's reference.
    int v = enc_state.variant;
    if (is_source) {
        if (dst.form == kFormExtended) return v == 1 ? -2 : 0;
        return v == 0 ? 0 : v == 1 ? -1 : dst.ext;
    }
    if (src.form == kFormIndexed) return v == 0 ? -1 : 0;
    if (src.form == kFormExtended || src.form == kFormImm16) return v == 0 ? -2 : 0;
    return v == 0 ? -1 : 0;
}

// Without a CPU12X, a move takes only indexed operands that fit in the postbyte: no extension
// bytes, no indirection. Pc-relative operands pass here because their form is settled later, in
// resolve_pc_relative().
bool check_move_indexed(EncoderHost& host, const Operand& op) {
    if (op.form != kFormIndexed || enc_is_x() || op.pc_relative) return true;
    if (op.ext != 0 || op.indirect) {
        host.error(encmsg::kBadAddressingMode);
        return false;
    }
    return true;
}

void emit_move_operand(EncoderHost& host, const Operand& op, bool one_byte_immediate) {
    if (op.form == kFormIndexed)
        emit_indexed(host, op);
    else if (op.form == kFormExtended)
        host.emit_short_value(op.expr, false);
    else
        host.emit_short_value(op.expr, one_byte_immediate);
}

// Syntax and addressing errors return before the first byte is emitted, unlike in encode_pair()
// and encode_trap(). Only a missing immediate expression is carried on as 0.
void encode_move(EncoderHost& host, std::span<const OpcodeEntry> rows, OperandCursor& cur) {
    Operand src, dst;
    if (cur.accept('#')) {
        require_expression(host, cur, src.expr);
        src.form = fits_signed_byte(src.expr) ? kFormImm8 : kFormImm16;
    } else {
        if (!parse_general_operand(host, cur, src, true, false)) return;
        if (!check_move_indexed(host, src)) return;
    }
    if (!expect_comma(host, cur)) return;
    if (cur.peek() == '#') {
        host.error(encmsg::kBadAddressingMode);
        return;
    }
    if (!parse_general_operand(host, cur, dst, true, false)) return;
    if (!check_move_indexed(host, dst)) return;

    const OpcodeEntry* row = nullptr;
    for (const OpcodeEntry& r : rows) {
        // A move row packs two forms into one byte: the source in the low nibble, the destination
        // in the high one.
        int rs = r.form & 0x0F, rd = r.form >> 4;
        if (rd != dst.form) continue;
        if (rs == src.form || (rs == kFormImm16 && src.form == kFormImm8)) {
            row = &r;
            break;
        }
    }
    if (!row) {
        host.error(encmsg::kBadAddressingMode);
        return;
    }
    bool one_byte_imm = (row->form & 0x0F) == kFormImm8;
    // Must come before the pc-relative references are worked out: an 8-bit value going into a
    // 16-bit row takes two bytes, and move_operand_size() has to count both.
    if (src.form == kFormImm8 && !one_byte_imm) src.form = kFormImm16;

    int32_t start = host.location();
    // The destination first: the source's adjustment depends on the
    // destination's extension size.
    if (dst.pc_relative &&
        !resolve_pc_relative(host, dst, start + 3 + move_operand_size(src),
                             move_adjust(src, dst, false), true))
        return;
    if (src.pc_relative &&
        !resolve_pc_relative(host, src, start + 3 + move_operand_size(dst),
                             move_adjust(src, dst, true), true))
        return;

    host.emit_byte(row->prefix);
    host.emit_byte(row->opcode);
    // Operand bytes do not simply follow the source text. An indexed destination's bytes precede
    // an immediate or extended source, whereas an extended destination address comes last.
    if (dst.form == kFormExtended) {
        emit_move_operand(host, src, one_byte_imm);
        host.emit_short_value(dst.expr, false);
    } else if (src.form == kFormIndexed) {
        emit_indexed(host, src);
        emit_indexed(host, dst);
    } else {
        emit_indexed(host, dst);
        emit_move_operand(host, src, one_byte_imm);
    }
}

// Location of a pc-relative offset's reference: after opcode and postbyte,
// plus a prefix, a page byte, a mask and a branch offset when present.
int32_t pc_reference(int32_t start, const OpcodeEntry& row, bool page, bool mask, bool branch) {
    // With a prefix and a page byte, for instance, the reference is start + 4. Extension bytes of
    // the operand are not counted here.
    return start + 2 + (row.prefix ? 1 : 0) + (page ? 1 : 0) + (mask ? 1 : 0) + (branch ? 1 : 0);
}

// The row's prefix (when it has one) and opcode, and `postbyte` after them
// when given, in one emission.
void emit_opcode(EncoderHost& host, const OpcodeEntry& row, int postbyte = -1) {
    uint8_t bytes[3];
    size_t n = 0;
    if (row.prefix) bytes[n++] = row.prefix;
    bytes[n++] = row.opcode;
    if (postbyte >= 0) bytes[n++] = static_cast<uint8_t>(postbyte);
    host.emit_bytes(bytes, n);
}

// Distances that do not fit the uint8_t fields of EncSized, including negative ones, come back as
// 0 and are not truncated.
uint8_t size_since(EncoderHost& host, int32_t start) {
    int64_t d = distance(host.location(), start);
    return static_cast<uint8_t>(d < 0 || d > 255 ? 0 : d);
}

}  // namespace

// The flags are stored first because encoder_begin_pass() derives the initial direct page from
// movable_dp.
void encoder_configure(int variant, bool movable_direct_page) {
    enc_state.variant = variant;
    enc_state.movable_dp = movable_direct_page;
    encoder_begin_pass();
}

// Every pass must start from the same state, or a setdp or pic near the end of the source would
// affect the statements at its top in the next pass. A movable direct page starts as unknown (-1),
// a fixed one as 0.
void encoder_begin_pass() {
    enc_state.direct_page = enc_state.movable_dp ? -1 : 0;
    enc_state.pic = false;
    clear_jumps();
    begin_sizes_pass();
}

int encoder_direct_page() { return enc_state.direct_page; }
void encoder_set_pic(bool on) { enc_state.pic = on; }
bool encoder_pic_on() { return enc_state.pic; }

namespace {

// The mnemonic's first row decides the path: inherent, trap, loop, register pair, move and branch
// instructions each have their own encoding and return. The rest parse one general operand, then
// mask, branch target or page as the row asks, and only then choose the row for the resulting
// form.
void encode(EncoderHost& host, int mnemonic, OperandCursor& cur) {
    const Mnemonics& m = mn();
    std::span<const OpcodeEntry> rows = isa_rows(mnemonic);
    if (rows.empty()) {
        host.error(encmsg::kSyntaxError);
        return;
    }
    const OpcodeEntry& first = rows.front();
    if (wrong_processor(first)) {
        host.error(encmsg::kWrongProcessor);
        return;
    }
    if (first.form == kFormInherent) {
        emit_opcode(host, first);
        return;
    }
    if (mnemonic == m.trap) return encode_trap(host, first, cur);
    if (first.form == kFormLoop) return encode_loop(host, mnemonic, first, cur);
    if (first.form == kFormRegPair) return encode_pair(host, mnemonic, first, cur);
    // In this nibble a move row has its destination form. The loop and register-pair rows are
    // sorted out above, before this numeric test.
    if ((first.form >> 4) >= 2) return encode_move(host, rows, cur);
    if (first.form == kFormBranch) {
        EncValue target;
        require_expression(host, cur, target);
        int32_t at = host.location();
        encode_sized_branch(host, mnemonic, first, target);
        host.note_sized({EncSizedKind::kBranch, mnemonic, &first, target, at, size_since(host, at), 0});
        return;
    }

    // General operand, immediate or memory.
    Operand op;
    if (cur.accept('#')) {
        require_expression(host, cur, op.expr);
        op.form = fits_signed_byte(op.expr) ? kFormImm8 : kFormImm16;
    } else if (!parse_general_operand(host, cur, op, false, first.form == kFormIndexed)) {
        return;
    }
    bool has_mask = (first.form & kFormMask) != 0;
    bool has_branch = (first.form & kFormBranch) != 0;
    EncValue mask, target, page;
    bool has_page = false;
    if (has_mask) {
        if (!expect_comma(host, cur)) return;
        cur.accept('#');
        require_expression(host, cur, mask);
        if (!fits_signed_byte(mask)) host.error(encmsg::kValueTooLarge);
        if (op.indirect) {
            host.error(encmsg::kBadAddressingMode);
            return;
        }
    }
    if (has_branch) {
        if (!expect_comma(host, cur)) return;
        require_expression(host, cur, target);
        // Reported as a target error because it concerns where the label lies, a check that is
        // repeated whenever the instruction is sized again.
        if (!target.absolute() && !in_current_section(host, target)) host.target_error(encmsg::kBadRelocatable);
    }
    if ((mnemonic == m.tbl || mnemonic == m.etbl) && op.form == kFormIndexed &&
        (op.ext != 0 || op.indirect)) {
        host.error(encmsg::kBadAddressingMode);
        return;
    }
    // A call needs a page byte besides its address, unless the operand is indirect. The page is
    // written explicitly or derived from the address; an indexed operand has no address to derive
    // it from, so a missing page is an error there and 0 fills the byte.
    if (mnemonic == m.call && !op.indirect) {
        if (cur.accept(',')) {
            require_expression(host, cur, page);
            if (!fits_signed_byte(page)) host.error(encmsg::kValueTooLarge);
            has_page = true;
        } else if (op.form == kFormIndexed) {
            host.error(encmsg::kMissingOperand);
            page = EncValue{};
            has_page = true;
        } else if (!op.expr.absolute()) {
            // The same relocatable expression is emitted twice, once as the address and once with
            // the page flag, so that the page byte is filled in by relocation.
            page = op.expr;
            page.flags |= kValPage;
            has_page = true;
        } else {
            // A known address is split into a 16K page number and an address in the window at
            // 0x8000: 0x12345 gives page 4 and address 0xA345.
            int32_t a = op.expr.value;
            page = EncValue{a >> 14};
            op.expr.value = (a & 0x3FFF) | 0x8000;
            has_page = true;
        }
    }

    int form = op.form | (has_mask ? kFormMask : 0) | (has_branch ? kFormBranch : 0);
    const OpcodeEntry* row = choose_row(rows, form);
    if (!row) {
        host.error(encmsg::kBadAddressingMode);
        return;
    }
    // The check on the first row is not enough, since another row of the same mnemonic may carry a
    // different processor mark.
    if (wrong_processor(*row)) {
        host.error(encmsg::kWrongProcessor);
        return;
    }
    int32_t start = host.location();
    // Copied before resolve_pc_relative() gets `op`, so that the bank check entry refers to the
    // target as it was written.
    const EncValue operand_value = op.expr;
    bool bank_check = mnemonic == m.jsr && !op.expr.absolute() && op.expr.symbol != nullptr;
    if (op.pc_relative &&
        !resolve_pc_relative(host, op, pc_reference(start, *row, has_page, has_mask, has_branch)))
        return;

    int base_form = row->form & ~(kFormMask | kFormBranch);
    // Near targets may come out as bra or bsr, so the size is measured after encoding and not
    // taken from the row. The host gets a note of it to size the jump again later.
    if (base_form == kFormExtended && !has_mask && (mnemonic == m.jmp || mnemonic == m.jsr)) {
        encode_sized_jump(host, mnemonic, *row, op.expr);
        host.note_sized({EncSizedKind::kJump, mnemonic, row, op.expr, start, size_since(host, start), 0});
        return;
    }

    // One emission is possible only when no relocation entry has to fall between opcode and
    // postbyte, because entries are recorded at the current location.
    if (base_form == kFormIndexed && !bank_check && op.xref_sub == 0) {
        // Opcode and postbyte together; the extension follows as usual.
        emit_opcode(host, *row, op.postbyte);
        emit_indexed_extension(host, op);
    } else {
        emit_opcode(host, *row);
        // Has to follow the opcode and precede the operand, so that the entry's location is that
        // of the jsr operand.
        if (bank_check) host.emit_relocation(kRelocExtended, kRelocSubBankCheck, &operand_value);
        if (base_form == kFormIndexed) emit_indexed(host, op);
    }
    // The chosen row sets the field width, not the operand's own form: an 8-bit immediate that was
    // matched to a 16-bit row goes out as two bytes.
    switch (base_form) {
    case kFormIndexed: break;
    case kFormExtended:
    case kFormImm16: host.emit_short_value(op.expr, false); break;
    default: host.emit_short_value(op.expr, true); break;
    }
    if (has_mask) host.emit_short_value(mask, true);
    if (has_page) host.emit_short_value(page, true);
    if (has_branch) {
        // Measured before the offset byte is emitted, as it tells the host where that byte lies.
        // Opcode, direct address and mask without a prefix give field 3, and the offset byte then
        // makes the size 4.
        uint8_t field = size_since(host, start);
        emit_branch8(host, target, true);
        host.note_sized({EncSizedKind::kBitBranch, mnemonic, row, target, start, size_since(host, start), field});
    }
}

}  // namespace

size_t encode_instruction(EncoderHost& host, int mnemonic, std::string_view operands) {
    OperandCursor cur(operands);
    encode(host, mnemonic, cur);
    return cur.position();
}

void encoder_emit_sized(EncoderHost& host, const EncSized& sized, const EncValue& target) {
    emit_sized_for(host, sized, target);
}

int encoder_resize(EncoderHost& host, const EncSized& sized, const EncValue& target) {
    return resize_for(host, sized, target);
}

// A missing or relocatable operand leaves the direct page unknown (-1) and does not keep the
// previous one, so later statements cannot rely on a stale page.
size_t encoder_setdp(EncoderHost& host, std::string_view operands) {
    OperandCursor cur(operands);
    EncValue v;
    if (!require_expression(host, cur, v)) {
        enc_state.direct_page = -1;
        return cur.position();
    }
    if (!v.absolute()) {
        host.error(encmsg::kRelocNotAllowed);
        enc_state.direct_page = -1;
    } else if (!enc_state.movable_dp) {
        // With a fixed direct page, setdp 0 is accepted without effect; another value is reported
        // and the page stays 0.
        if (v.value != 0) host.error(encmsg::kCannotChangeDp);
        enc_state.direct_page = 0;
    } else if (v.value < 0 || v.value > 255) {
        host.error(encmsg::kValueTooLarge);
        enc_state.direct_page = -1;
    } else {
        enc_state.direct_page = v.value;
    }
    return cur.position();
}

// Only the leading letters are compared, in either case, so text directly after the word does no
// harm. An unknown word is reported and leaves the pic state as it was.
size_t encoder_pic(EncoderHost& host, std::string_view operands) {
    size_t i = 0;
    while (i < operands.size() && (operands[i] == ' ' || operands[i] == '\t')) ++i;
    size_t j = i;
    while (j < operands.size() && std::isalpha(static_cast<unsigned char>(operands[j]))) ++j;
    std::string word;
    for (size_t k = i; k < j; ++k) word += static_cast<char>(std::tolower(static_cast<unsigned char>(operands[k])));
    if (word == "on")
        enc_state.pic = true;
    else if (word == "off")
        enc_state.pic = false;
    else
        host.error(encmsg::kSyntaxError);
    return operands.size();
}

// Makes the same kind of entry as a jsr operand does, but with no expression attached, and emits
// no bytes itself.
void encoder_nobank(EncoderHost& host) {
    host.emit_relocation(kRelocExtended, kRelocSubBankCheck, nullptr);
}
