// Template handlers of bit-field operands: loads, compares, stores of values
// and constants, logic operations and the EEPROM stores. Each builds the
// text of the row for the field's offset, width and addressing.
#include "tools/codegen/asm_writer.h"
#include "tools/codegen/code_state.h"
#include "tools/codegen/gen_options.h"
#include "tools/codegen/handler_text.h"
#include "tools/codegen/template_handlers.h"

namespace {

// Drops D from the set entry_regs() refers to and leaves the other bits alone. Handlers call it on
// the paths where the text they build loads or alters D.
void take_d() { entry_regs() &= static_cast<uint16_t>(~kRegD); }

// Sets the bits `c` of the byte `part` within the field mask byte `a`,
// clearing the others first.
std::string bit_set_clear_text(const char* part, uint32_t a, uint32_t c, bool d_free) {
    a &= 0xFF;
    c &= 0xFF;
    std::string s;
    // A byte that belongs wholly to the field needs no read of its old value: zero is one clr,
    // other values go through B when D is free. With D in use, a nonzero value falls through to
    // clr followed by bset.
    if (a == 255 && (c == 0 || d_free)) {
        if (c != 0) {
            take_d();
            return " ldab #" + hnum(c) + "; stab " + part + "L;";
        }
        return std::string(" clr ") + part + "L;";
    }
    // With mask 0x1C and bits 0x08 this gives bclr 0x1C, then bset 0x08. When every field bit is
    // to be 1 the clearing is skipped, and a mask of 0 yields no text at all, so callers may pass
    // bytes the field doesn't touch. The bits must lie within the mask, since bset uses them
    // unchecked.
    if (a != c) {
        if (a == 255) s += std::string(" clr ") + part + "L;";
        else s += std::string(" bclr ") + part + "L,I" + hnum(a) + ";";
    }
    if (c != 0) s += std::string(" bset ") + part + "L,I" + hnum(c) + ";";
    return s;
}

// A bit instruction on one byte of the field: bclr clears the mask bits the
// constant leaves 0, bset sets the constant's bits.
std::string bit_op_text(std::string_view q, const char* part, uint32_t a, uint32_t b) {
    a &= 0xFF;
    b &= 0xFF;
    // The field has no bits in this byte, so the instruction is left out.
    if (a == 0) return "";
    // bclr names the bits to clear, so the constant is inverted within the mask: mask 0x3C and
    // constant 0x0C give bclr 0x30. This relies on b having no bits outside a.
    uint32_t bits = q == " bclr " ? (a ^ b) : b;
    return std::string(q) + part + "L,I" + hnum(bits) + ";";
}

// A char or int field in EEPROM: its address in a register, the value in B
// or D, the mask behind the call.
std::string eeprom_bitfield_store(CodeNode* l, unsigned free, const CodeNode* value) {
    bool byte = type_code(l->loc.type) == kTypeCharField;
    uint32_t m = field_mask(l->loc.type);
    std::string s = "&L";
    bool pushed = false;
    // A null value means the caller's value is already in the register. A constant has to be
    // loaded here, and D is pushed first if it is in use. The constant goes in unshifted, with the
    // field's position given only by the mask.
    if (value) {
        if (!(free & kRegD)) {
            pushed = true;
            s += byte ? "Pb;" : "Pd;";
        }
        s += (byte ? "Mab #I" : "Md #II") + hnum(value->loc.offset) + ";";
    }
    s += byte ? "Keewbfb;" : "Keewbfd;";
    note_helper(byte ? "eewbfb" : "eewbfd");
    s += byte ? " dc.b " + hnum(m) + "I" : " dc.w " + hnum(m) + "II";
    // The pull has to follow the mask data, because the mask must stay directly behind the call.
    if (pushed) s += byte ? ";Gb" : ";Gd";
    take_d();
    return s;
}

// A long field or a whole long in EEPROM: the value in X:D.
std::string eeprom_long_store(CodeNode* l, unsigned free, const CodeNode* value) {
    int w = field_width(l->loc.type);
    uint32_t m = field_mask(l->loc.type);
    // Any type other than a long field is treated as a whole long, which selects the helper that
    // gets no mask.
    if (type_code(l->loc.type) != kTypeLongField) w = 32;
    std::string s = "&L";
    bool push_d = false, push_x = false;
    if (value) {
        uint32_t v = static_cast<uint32_t>(value->loc.offset);
        push_d = !(free & kRegD);
        push_x = !(free & kRegX);
        if (push_d) s += "Pd;";
        if (push_x) s += "Px;";
        // X takes the high word and D the low one: 0x12345678 loads X with 0x1234 and D with
        // 0x5678.
        s += "Mx #II" + hnum(v >> 16) + ";Md #II" + hnum(v & 0xFFFF) + ";";
    }
    if (w == 32) {
        s += "Keewrl";
        note_helper("eewrl");
    } else {
        s += "Keewbfx; dc.w " + hnum(m >> 16) + "II," + hnum(m & 0xFFFF) + "II";
        note_helper("eewbfx");
    }
    // X was pushed last, so it is pulled first. Swapping these two lines would exchange the saved
    // registers.
    if (push_x) s += ";Gx";
    if (push_d) s += ";Gd";
    return s;
}

bool in_eeprom(const CodeNode* v) { return (v->loc.attr & kSpEeprom) != 0; }

}  // namespace

// Slot 3: a bit-field R into D (or X:D for a long field), shifted down and
// masked.
VT_TEMPLATE_HANDLER(bitfield_load_handler) {
    (void)row; (void)free_set;
    CodeNode* r = node->desc.right;
    TypeWord tw = r->loc.type;
    int t = type_code(tw), o = field_offset(tw), w = field_width(tw);
    bool g = is_global_operand(r);
    int n = o;
    bool byte_load = false;
    std::string s;
    if (t == kTypeCharField) {
        s = g ? " gldabI BR;" : "Mab BR;";
    } else if (t == kTypeLongField) {
        // At offset 8 the field starts on a byte boundary: B gets bits 24 to 31 and X bits 8 to
        // 23, so no shifting is needed, only the exchange and masks further down.
        if (o == 8) s = g ? " gldabI HR; gldxI VR;" : "Mab HR;Mx VR;";
        else if (o != 0 || w == 32 || opt.processor > 2) {
            // Through X (a far object in its window) the low word comes
            // first: loading X first would lose the address.
            bool through_x = r->loc.level != 0 && (class_register_mask(r->loc.addr_class) & kRegX);
            if (through_x) s = g ? " glddI UR; gldxI R;" : "Md UR;Mx R;";
            else s = g ? " gldxI R; glddI UR;" : "Mx R;Md UR;";
        }
        else s = g ? " glddI R; gldxI UR;" : "Md R;Mx UR;";
    } else if (o < 8) {
        // A field that ends within bits 0 to 7 needs only the low byte. An operand of the
        // FORM_IND_ACC class is still read as a word, and the steps below then work on B and clear
        // A.
        if (o + w <= 8 && !(operand_class(r, free) & FORM_IND_ACC)) {
            s = g ? " gldabI VR;" : "Mab VR;";
            byte_load = true;
        } else {
            s = g ? " glddI R;" : "Md R;";
        }
    } else {
        s = g ? " gldabI HR;" : "Mab HR;";
        // B now holds bits 8 to 15 of the word, so the shift count is taken relative to that byte.
        n = o - 8;
        byte_load = true;
    }
    (void)byte_load;
    uint32_t k = low_ones(w);
    if (t == kTypeLongField) {
        // The masks below leave the high word in X and the low one in D; a
        // field narrower than a word keeps only its own bits of the low one
        // (a volatile field is read whole, so the bits above it are there).
        const uint32_t low = k & 0xFFFF;
        // Masks for the low word only. A 12-bit field has low = 0xFFF, so A is masked with 0x0F
        // and B is left alone; from 16 bits up the text stays empty.
        std::string low_mask;
        if (low >> 8 == 0) low_mask += "Qa;";
        else if (low >> 8 != 0xFF) low_mask += "N1a #" + hnum(low >> 8) + "I;";
        if ((low & 0xFF) != 0xFF) low_mask += "N1b #" + hnum(low & 0xFF) + "I;";
        if (w == 32) {
        } else if (o == 8) {
            // B holds the top byte and X the next two. Clearing A and masking B completes the high
            // word, and the exchange then puts it in X and the low word in D.
            s += "Qa;N1b #" + hnum(k >> 16) + "I; exg Id,x;" + low_mask;
        } else if (o != 0) {
            // Any other nonzero offset is left to the helper, which finds the field's mask in
            // place, high word first, behind the call.
            uint32_t km = k << o;
            s += "Kbfget; dc.w " + hnum(km >> 16) + "II," + hnum(km & 0xFFFF) + "II";
            note_helper("bfget");
        } else if (opt.processor >= 3) {
            s += "N1x #" + hnum(k >> 16) + "II;" + low_mask;
        } else {
            // On this path D was loaded with the high word and X with the low one, so the high
            // word is masked in D before the exchange. A 20-bit field has hi = 0: A is cleared and
            // B masked with 0x0F. A 28-bit field masks only A, with 0x0F, as B is all field.
            uint32_t hi = (k >> 24) & 0xFF;
            if (hi != 0) s += "N1a #" + hnum(hi) + "I;";
            else s += "Qa;N1b #" + hnum(k >> 16) + "I;";
            s += " exg Id,x;" + low_mask;
        }
        entry_regs() &= static_cast<uint16_t>(~(kRegD | kRegX));
        return without_last_semicolon(s);
    }
    int e = o + w;
    bool byte_value = false;
    if (e > 8) {
        // D is shifted right n places when the field is wider than a byte or the distance is
        // short. Otherwise shifting left 8 - n places brings the field to the bottom of A: at
        // offset 6, width 4, two shifts do instead of six. The exchange then moves A to B and
        // leaves the upper byte zero, hence byte_value.
        if (w >= 9 || n < 5) {
            for (int i = 0; i < n; ++i) s += "D2d;";
        } else {
            for (int i = 0; i < 8 - n; ++i) s += "D4d;";
            s += " exg a,d;";
            byte_value = true;
        }
    } else if (n > 4) {
        // Rotating left through the carry works on nine bits, so 9 - n steps bring bit n to bit 0:
        // n = 6 takes three rotates instead of six shifts. Unrelated bits end up above the field,
        // and setting e to 1 makes sure the mask below is emitted.
        for (int i = 0; i < 9 - n; ++i) s += "D5b;";
        e = 1;
    } else {
        for (int i = 0; i < n; ++i) s += "D2b;";
    }
    // Up to 8 bits wide, the result has a zero upper byte. A char field skips this as its value is
    // B alone, and the exchange above has already cleared A.
    if (k < 256) {
        if (t != kTypeCharField && !byte_value) s += "Qa;";
    } else if (e != 16) {
        s += "N1a #" + hnum(k >> 8) + "I;";
    }
    // No mask is needed when the field ended at bit 7, since the right shift filled the bits above
    // it with zeros.
    if ((k & 0xFF) != 255 && e != 8) s += "N1b #" + hnum(k & 0xFF) + "I;";
    entry_regs() &= static_cast<uint16_t>(~kRegD);
    return without_last_semicolon(s);
}

// Slot 0: a char or int field L compared with the constant R.
VT_TEMPLATE_HANDLER(bitfield_compare_handler) {
    (void)free; (void)row; (void)free_set;
    CodeNode* l = node->desc.aux;
    CodeNode* r = node->desc.right;
    TypeWord tw = l->loc.type;
    int t = type_code(tw), o = field_offset(tw), w = field_width(tw);
    bool g = is_global_operand(l);
    int c = o;
    std::string s;
    if (t == kTypeCharField) s = g ? " gldabI BL;" : "Mab BL;";
    else if (o < 8) s = o + w > 8 ? (g ? " glddI L;" : "Md L;") : (g ? " gldabI VL;" : "Mab VL;");
    else {
        s = g ? " gldabI HL;" : "Mab HL;";
        c = o - 8;
    }
    // The constant is moved up to the field instead of the field down to bit 0, which saves the
    // shifts. For offset 2, width 3 and constant 5, the mask f is 0x1C and gv is 0x14.
    uint32_t f = (low_ones(w) << c) & 0xFFFF;
    uint32_t v = static_cast<uint32_t>(r->loc.offset);
    uint32_t gv = (v << c) & 0xFFFF;
    size_t and_at = std::string::npos;
    if (c != 0 || w < 8) {
        and_at = s.size();
        s += "N1b #" + hnum(f & 0xFF) + "I;";
    }
    if (w + c >= 9) {
        // The constant has bits the field can't hold, such as 9 against a 3-bit field. A is
        // cleared and the whole word compared, so the masked field can't come out equal.
        s += "N1a #" + hnum(f >> 8) + "I;F2d #" + hnum(gv) + "II;";
    } else if (gv & ~f) {
        s += "Qa;F2d #" + hnum(gv) + "II;";
    } else if (gv != 0) {
        // Against zero the mask alone sets the condition codes. If no mask was emitted, a full
        // byte at bit 0, the load has already set them.
        s += "Xb #" + hnum(gv) + "I;";
    } else if (and_at != std::string::npos) {
        s[and_at + 1] = '2';  // bitb: the field tested for zero
    }
    entry_regs() &= static_cast<uint16_t>(~kRegD);
    return without_last_semicolon(s);
}

// Slot 1: the constant R into the char or int field L.
VT_TEMPLATE_HANDLER(bitfield_store_const_handler) {
    (void)row; (void)free_set;
    CodeNode* l = node->desc.aux;
    CodeNode* r = node->desc.right;
    TypeWord tw = l->loc.type;
    bool byte = type_code(tw) == kTypeCharField;
    int o = field_offset(tw);
    if (in_eeprom(l) && opt.processor < 4) return eeprom_bitfield_store(l, free, r);
    bool d_free = (free & kRegD) != 0;
    uint32_t c = field_mask(tw) & 0xFFFF;
    // The shifted constant is cut to the field, so excess high bits can't spill into its
    // neighbours.
    uint32_t d = c & ((static_cast<uint32_t>(r->loc.offset) << o) & 0xFFFF);
    bool g = is_global_operand(l);
    bool vol = (l->loc.attr & kSpVolatile) != 0;
    std::string s;
    // A value with both ones and zeros would take a bclr and a bset, writing the location twice
    // with the field zero in between. Building the result in D stores it once. All zeros or all
    // ones don't need this for a volatile field, but a global operand takes this path for every
    // value.
    if ((vol && !opt.volatile_bitfields && d != 0 && d != c) || g) {
        if (!d_free) return std::nullopt;
        take_d();
        if (g) s = std::string(" Igld") + (byte ? "ab B" : "d ") + "L;";
        else s = std::string(byte ? "Mab B" : "Md ") + "L;";
        // Clears the field's bits, then puts in the constant's: mask 0x1C and value 0x14 give an
        // and with 0xE3 and an or with 0x14.
        s += "N1b #" + hnum(~c & 0xFF) + "I;N3ab #" + hnum(d & 0xFF) + "I;";
        if (!byte) s += "N1a #" + hnum((c >> 8) ^ 0xFF) + "I;N3aa #" + hnum(d >> 8) + "I;";
        if (g) s += std::string(" Igst") + (byte ? "ab BL;" : "d L;");
        else s += byte ? "Cab BL;" : "Cd L;";
    } else if (byte) {
        s = bit_set_clear_text("B", c, d, d_free);
    } else if (c != 0xFFFF || !d_free) {
        // Each byte is handled by itself, so a byte without field bits is not accessed.
        s = bit_set_clear_text("V", c & 0xFF, d & 0xFF, d_free) + bit_set_clear_text("H", c >> 8, d >> 8, d_free);
    } else {
        take_d();
        s = " ldd #" + hnum(d) + "; std L;";
    }
    return without_last_semicolon(s);
}

// Slot 2: the value in B (char field) or D into the field L.
VT_TEMPLATE_HANDLER(bitfield_store_handler) {
    (void)row; (void)free_set;
    CodeNode* l = node->desc.aux;
    TypeWord tw = l->loc.type;
    bool byte = type_code(tw) == kTypeCharField;
    int o = field_offset(tw), w = field_width(tw);
    if (in_eeprom(l) && opt.processor < 4) return eeprom_bitfield_store(l, free, nullptr);
    bool g = is_global_operand(l);
    bool vol = (l->loc.attr & kSpVolatile) != 0;
    uint32_t c = field_mask(tw) & 0xFFFF;
    int e = o;
    const char* part = byte ? "B" : "V";
    bool high = false;
    bool whole = c == 0xFFFF;
    // A field that starts at bit 8 or above lies wholly in the high byte. Mask and shift count
    // become relative to that byte, and the rest of the method treats it as a byte store.
    if (!whole && o >= 8) {
        c >>= 8;
        e = o - 8;
        part = "H";
        high = true;
    }
    // A single bit is tested rather than shifted: the value's bit 0 picks bset or bclr. B is only
    // read, so D is not marked as taken here.
    if (w == 1 && !g) {
        return "N2b #1I; beq T; bset " + std::string(part) + "L," + hnum(c) + "I; bra $$;T: bclr " + part + "L," +
               hnum(c) + "I";
    }
    std::string s;
    if (!whole) {
        // For long distances within a byte, 9 - e rotates right through the carry equal a shift
        // left by e: e = 6 takes three steps. The stray bits this leaves are masked off below.
        if (w + e <= 8) {
            if (e > 4) for (int i = 0; i < 9 - e; ++i) s += "D3b;";
            else for (int i = 0; i < e; ++i) s += "D4b;";
        } else if (w >= 9 || e < 5) {
            for (int i = 0; i < e; ++i) s += "D4d;";
        } else {
            // The value is copied to A as well, then D is shifted right 8 - e places, which puts
            // it e places up: at e = 6 two shifts give v << 6. The leftovers of the second copy in
            // the low bits are removed by the mask.
            s += " tfr b,a;";
            for (int i = 0; i < 8 - e; ++i) s += "D2d;";
        }
    }
    std::string store = g ? " Igst" : "C";
    bool low_only = false;
    // The positioned value is masked and pushed, the old contents are loaded and their field bits
    // cleared, then the pushed value is merged in, so memory is written once.
    if ((vol && !opt.volatile_bitfields) || g) {
        if ((c & 0xFF) != 0xFF) s += "N1b #" + hnum(c & 0xFF) + "I;";
        else if (byte) return without_last_semicolon(s + store + "ab BL;");
        bool only_high = byte || high;
        if (only_high) {
            s += "Pb;";
        } else {
            if (c < 0xFF00) s += "N1a #" + hnum(c >> 8) + "I;";
            s += "Pd;";
        }
        if (byte) s += g ? " gldabI BL;" : "Mab BL;";
        else s += g ? " glddI L;" : "Md L;";
        // The int case loads the whole word, so a high-byte mask goes back to its word position
        // before it is inverted.
        uint32_t cc = high ? (c << 8) : c;
        if ((cc & 0xFF) != 0) s += "N1b #" + hnum(~cc & 0xFF) + "I;";
        if (!byte && cc >= 256) s += "N1a #" + hnum((cc >> 8) ^ 0xFF) + "I;";
        if (byte) {
            s += "N3abGg;";
            s += store + "ab BL;";
        } else {
            // Pushing D leaves A on top of the stack, so A is merged before B. For a high-byte
            // field only B was pushed, and that one byte is merged into A.
            s += "N3aaGg;";
            if (!high) s += "N3abGg;";
            s += store + "d WL;";
        }
        take_d();
        return without_last_semicolon(s);
    }
    // The field is cleared in memory first, then the neighbouring bits are merged into the
    // register, whose value was masked to the field. Without the bclr the old field bits would be
    // or-ed into the new value. A byte wholly inside the field skips this and is just stored.
    if (!whole) {
        if ((c & 0xFF) != 0xFF) {
            s += std::string(" bclr ") + part + "L,I" + hnum(c & 0xFF) + ";N1b #" + hnum(c & 0xFF) + "I;N3ab " + part +
                 "L;";
        }
        if (!byte && !high && c < 0xFF00) {
            // A mask below 256 has no bits in the high byte, so only B is stored and the high byte
            // stays untouched. A mask such as 0x03C0 needs the same clear and merge for A with
            // 0x03.
            if (c < 256) low_only = true;
            else s += " bclr HL,I" + hnum(c >> 8) + ";N1a #" + hnum(c >> 8) + "I;N3aa HL;";
        }
    }
    if (byte) s += store + "ab BL;";
    else if (high) s += store + "ab HL;";
    else if (low_only) s += store + "ab VL;";
    else s += store + "d WL;";
    take_d();
    return without_last_semicolon(s);
}

// Slot 7: and, or, exclusive or with a constant, and complement, on the
// field L; the row's argument names the operation.
VT_TEMPLATE_HANDLER(bitfield_logic_handler) {
    (void)free; (void)free_set;
    CodeNode* l = node->desc.aux;
    CodeNode* r = node->desc.right;
    std::string_view q = row.text;
    TypeWord tw = l->loc.type;
    bool byte = type_code(tw) == kTypeCharField;
    int o = field_offset(tw);
    uint32_t c = field_mask(tw) & 0xFFFF;
    uint32_t e = c;
    // A row without a right operand, as for complement, works on every bit of the field. Otherwise
    // the constant is moved to the field's place and cut to it.
    if (row.right != 0 && r) e = (static_cast<uint32_t>(r->loc.offset) << o) & c;
    uint32_t hi = e >> 8, lo = e & 0xFF;
    bool cc_only = (row.flags & TF_CC_ONLY) != 0;
    bool wide = (c & 0xFF00) != 0 && (c & 0xFF) != 0;
    std::string qs(q);
    std::string s;
    if (is_global_operand(l)) {
        // An and through a register keeps the bits outside the field: its
        // constant has them set.
        if (q == "N1") {
            e = (e | ~c) & 0xFFFF;
            hi = e >> 8;
            lo = e & 0xFF;
            // The forms that touch only the low byte print e, so the ones just set in its upper
            // half have to be dropped.
            if (byte || !(c & 0xFF00)) e = lo;
        }
        if (byte) s = " gldabI BL;" + qs + "b #I" + hnum(e) + (cc_only ? "" : "; gstabI L");
        else if (o >= 8) s = " gldabI HL;" + qs + "b #I" + hnum(hi) + (cc_only ? "" : "; gstabI HL");
        else if (c & 0xFF00)
            s = " glddI L;" + qs + "a #I" + hnum(hi) + ";" + qs + "b #I" + hnum(lo) + (cc_only ? "" : "; gstdI L");
        else s = " gldabI VL;" + qs + "b #I" + hnum(e) + (cc_only ? "" : "; gstabI VL");
        entry_regs() &= static_cast<uint16_t>(~kRegD);
        return s;
    }
    if (q != "N4") {
        if (cc_only) {
            entry_regs() &= static_cast<uint16_t>(~kRegD);
            // Only the byte that holds the tested bits is read.
            if (byte) return "Mab BL;N2b #I" + hnum(e);
            if (!wide && (c & 0xFF00)) return "Mab HL;N2b #I" + hnum(hi);
            if (!wide) return "Mab VL;N2b #I" + hnum(lo);
            // The last and sets the flags from B alone, so a compare of all of D with zero is
            // added to cover both bytes.
            return "Md L;N1a #I" + hnum(hi) + ";N1b #I" + hnum(lo) + ";F2d #0II";
        }
        if (byte) s = bit_op_text(q, "B", c, e);
        else s = bit_op_text(q, "V", c & 0xFF, lo) + bit_op_text(q, "H", c >> 8, hi);
        return without_last_semicolon(s);
    }
    // Complement flips just the field's bits, through an exclusive or with the mask in a register,
    // and reads and writes only the bytes that hold the field.
    entry_regs() &= static_cast<uint16_t>(~kRegD);
    if (byte) return "Mab BL;N4b #I" + hnum(e) + ";Cab L";
    if (o >= 8) return "Mab HL;N4b #I" + hnum(hi) + ";Cab HL";
    if (c & 0xFF00) return "Md L;N4a #I" + hnum(hi) + ";N4b #I" + hnum(lo) + ";Cd L";
    return "Mab VL;N4b #I" + hnum(e) + ";Cab VL";
}

// Slot 12: the constant R into the long field L.
VT_TEMPLATE_HANDLER(long_bitfield_store_const_handler) {
    (void)row; (void)free_set;
    CodeNode* l = node->desc.aux;
    CodeNode* r = node->desc.right;
    if (in_eeprom(l) && opt.processor < 4) return eeprom_long_store(l, free, r);
    TypeWord tw = l->loc.type;
    int o = field_offset(tw), w = field_width(tw);
    if (type_code(tw) != kTypeLongField) w = 32;
    uint32_t v = static_cast<uint32_t>(r->loc.offset);
    bool g = is_global_operand(l);
    bool d_free = (free & kRegD) != 0;
    // The CPU12's movw reaches an indexed operand only within -16..15 of
    // its register (the CPU12X's reaches any offset): a field in the frame,
    // or further from its pointer, is stored through D there, or a byte at a
    // time below.
    const int base = l->loc.addr_class;
    // The upper limit is 13 rather than 15 because the second movw addresses the word two bytes
    // further on: 13 + 2 = 15 is still in reach.
    const bool near_index = (base == 9 || base == 10) && !has_name(l->loc.name) && l->loc.offset >= -16 &&
                            l->loc.offset <= 13;
    const bool movw_reaches = opt.processor >= 3 || base == 0 || (base & 0x04) || near_index;
    if (w == 32 && !g && movw_reaches) {
        if (l->loc.addr_class & 0x04)
            return "&L movw #" + hnum(v >> 16) + ",0,y; movw #" + hnum(v & 0xFFFF) + ",2,y";
        return " movw #" + hnum(v >> 16) + ",L; movw #" + hnum(v & 0xFFFF) + ",UL";
    }
    const char* word_store = g ? "; gstdI " : "; std ";
    // Without movw a whole long goes through D, one word at a time. If D is in use as well, a
    // non-global operand is stored byte by byte below.
    if (w == 32 && d_free) {
        take_d();
        return " ldd #" + hnum(v >> 16) + word_store + "L; ldd #" + hnum(v & 0xFFFF) + word_store + "UL";
    }
    std::string s;
    // An aligned 24-bit field is one byte followed by a word. At offset 8 they start at the long's
    // first byte, at offset 0 at its second. B is stored before D is loaded with the word, because
    // that load overwrites it.
    if (w == 24 && o % 8 == 0 && d_free) {
        const char* part = o == 8 ? "H" : "V";
        uint32_t top = (v >> 16) & 0xFF;
        if (g) s = " ldab #" + hnum(top) + "; gstabI " + part + "L;";
        else s = bit_set_clear_text(part, 255, top, true);
        take_d();
        s += " ldd #" + hnum(v & 0xFFFF) + word_store + (o == 8 ? "VL;" : "UHL;");
        return without_last_semicolon(s);
    }
    if (w == 16 && o % 8 == 0 && d_free) {
        take_d();
        s = " ldd #" + hnum(v) + word_store + (o == 16 ? "HL;" : o == 8 ? "VL;" : "UHL;");
        return without_last_semicolon(s);
    }
    uint32_t f = field_mask(tw);
    // Shifting a 32-bit value by 32 or more is undefined in C++, hence the guard. Offset 12, width
    // 8 and value 0xA5 give f = 0x000FF000 and b = 0x000A5000.
    uint32_t b = f & (o >= 32 ? 0 : (v << o));
    if (!g) {
        // Goes from the lowest byte to the highest, and bytes outside the field yield no text. In
        // the example above only UH (mask 0xF0, bits 0x50) and V (mask 0x0F, bits 0x0A) are
        // written.
        s = bit_set_clear_text("UV", f & 0xFF, b & 0xFF, d_free) +
            bit_set_clear_text("UH", (f >> 8) & 0xFF, (b >> 8) & 0xFF, d_free) +
            bit_set_clear_text("V", (f >> 16) & 0xFF, (b >> 16) & 0xFF, d_free) +
            bit_set_clear_text("H", f >> 24, b >> 24, d_free);
        return without_last_semicolon(s);
    }
    if (!d_free) return std::nullopt;
    take_d();
    // Builds the and/or pair for the one word now in D. A byte without field bits gets no
    // instruction and is stored back as it was loaded.
    auto word = [&](uint32_t fw, uint32_t bw) {
        std::string t;
        if (fw & 0xFF00) t += "N1a #I" + hnum(((fw >> 8) ^ 0xFF) & 0xFF) + ";N3aa #I" + hnum((bw >> 8) & 0xFF) + ";";
        if (fw & 0x00FF) t += "N1b #I" + hnum(~fw & 0xFF) + ";N3ab #I" + hnum(bw & 0xFF) + ";";
        return t;
    };
    s = " glddI L;" + word(f >> 16, b >> 16) + " gstdI L; glddI UL;" + word(f & 0xFFFF, b & 0xFFFF) + " gstdI UL;";
    return without_last_semicolon(s);
}

// Slot 13: X:D into the long field L.
VT_TEMPLATE_HANDLER(long_bitfield_store_handler) {
    (void)row; (void)free_set;
    CodeNode* l = node->desc.aux;
    if (in_eeprom(l)) return eeprom_long_store(l, free, nullptr);
    TypeWord tw = l->loc.type;
    int o = field_offset(tw), w = field_width(tw);
    if (type_code(tw) != kTypeLongField) w = 32;
    bool g = is_global_operand(l);
    if (w == 32) return std::string(g ? " gstdI UL; gstxI L" : " Cd UL;Cx L");
    // The exchange puts the high word's low byte in B and the low word in X. For 0x123456, B
    // becomes 0x12 and X 0x3456, which are stored as a byte and the word right after it.
    if (w == 24 && o == 0) return std::string(g ? " exg Id,x; gstabI VL; gstxI UL" : " exg Id,x;Cab VL;Cx UL");
    if (w == 24 && o == 8) return std::string(g ? " exg Id,x; gstabI HL; gstxI VL" : " exg Id,x;Cab HL;Cx VL");
    // Other widths and offsets go through a helper, with the mask as two words behind the call,
    // high word first.
    uint32_t m = field_mask(tw);
    note_helper(g ? "bfgput" : "bfput");
    return std::string(g ? "&LKbfgput;" : "&LKbfput;") + " dc.w " + hnum(m >> 16) + "II," + hnum(m & 0xFFFF) + "II";
}
