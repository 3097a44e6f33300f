// Far pointer arithmetic (+, -, +=, -=, ++ and -- on pointers with a page),
// the page register loads that paged operands need, and GPAGE set back to
// the global constants after code that changed it.
#include "tools/codegen/far_pointers.h"

#include "tools/codegen/asm_writer.h"
#include "tools/codegen/code_state.h"
#include "tools/codegen/diagnostics.h"
#include "tools/codegen/expr_gen.h"
#include "tools/codegen/function_text.h"
#include "tools/codegen/gen_options.h"
#include "tools/codegen/handler_text.h"
#include "tools/codegen/template_engine.h"

namespace {

// The size is the caller's own byte count for the text and is not checked against it, so whoever
// edits an instruction string must adjust its number as well.
void put(const std::string& text, int size) {
    text_append(text);
    code_size += size;
}


bool far_of(const CodeNode* n) { return (n->desc.space & kSpFar) != 0; }
bool global_of(const CodeNode* n) { return (n->desc.space & kSpGpage) != 0; }

// A register other than PPAGE, GPAGE and EPAGE falls to the default and gets 0x08.
// emit_gpage_setup sets the GPAGE bit, 0x40, by hand, so the two must agree.
uint16_t page_use_bit(RegisterMask reg) {
    switch (reg) {
        case kRegPpage: return 0x20;
        case kRegGpage: return 0x40;
        case kRegEpage: return 0x10;
        default: return 0x08;
    }
}

// Page number and window address of an absolute address for a register.
PagePlace window_of(uint32_t a, RegisterMask reg) {
    bool old_window = opt.processor <= 2;
    uint32_t base = 0;
    switch (reg) {
        case kRegPpage: base = 0x8000; break;
        case kRegGpage: break;
        case kRegEpage: base = old_window ? 0x0400u : 0x0800u; break;
        default: base = old_window ? 0x7000u : 0x1000u; break;
    }
    // The low bits become the place inside the window, the rest the page. With a 14-bit PPAGE
    // window, 0x12345 gives page 4 and 0x2345 | 0x8000 = 0xA345. GPAGE has base 0, so its offset
    // stays as it is.
    int bits = page_window_bits(reg);
    return {a >> bits, (a & ((1u << bits) - 1)) | base};
}

// A named far constant with a negative offset is generated at offset 0;
// the offset comes back as a separate instruction.
int32_t take_negative_offset(CodeNode* v) {
    // The descriptor itself is changed, so the caller owes the returned offset to the result. Zero
    // means nothing was taken: the node is an operator, has no name or has no negative offset.
    if (v->op != 0 || !has_name(v->desc.name) || v->desc.offset >= 0) return 0;
    int32_t off = v->desc.offset;
    v->desc.offset = 0;
    return off;
}

// The casts to unsigned make negative values wrap as two's complement: 0x12345 gives 9029 and page
// 1, while -1 gives 65535 and page 255, which together still act as -1 in 24 bits.
std::string low16(int64_t v) { return std::to_string(static_cast<uint32_t>(v) & 0xFFFF); }
std::string page8(int64_t v) { return std::to_string((static_cast<uint32_t>(v) >> 16) & 0xFF); }

// Adds a 24-bit global address constant to X (offset) and A (page).
void add_global_constant(bool add, int64_t v) {
    // The carry or borrow out of X enters A through adca or sbca, so nothing that changes the
    // carry flag may come between the two instructions.
    put(std::string(add ? " addx #" : " subx #") + low16(v) + (add ? "; adca #" : "; sbca #") + page8(v) + ";", 6);
}

// A sum already settled keeps its marks: each addition of a long chain
// settles its operands, which must not walk the chain below again.
void settle_one(CodeNode* n) {
    if (n->op == 222 && !(n->walked & kWalkedFar)) settle_far_sum(n);
}

// Whether an index holds no more than 16 bits: an int, or a sum of ints
// that a far sum widened (each term sign-extended). A long index (a long
// variable, the product of a long scaling) may pass 64 KB.
bool computed_in_16_bits(const CodeNode* n) {
    // The type alone settles codes below 6. A wider node passes only as operator 222 or 216 with
    // both operands passing in turn, so a wide leaf gives false and one such term makes the whole
    // sum wide.
    if (type_code(n->desc.type) < 6) return true;
    if ((n->op != 222 && n->op != 216) || !left_of(n) || !right_of(n)) return false;
    return computed_in_16_bits(left_of(n)) && computed_in_16_bits(right_of(n));
}

unsigned add_signed_offset(unsigned r, int32_t off) {
    if (off != 0) {
        put(" leax " + std::to_string(off) + ",x;", 3);
        // X no longer holds the value recorded for it, so its entry must go, or later code could
        // reuse a stale one. The free set passes through unchanged.
        drop_entry(kRegX);
    }
    return r;
}

}  // namespace

bool far_offset_in_window(std::string_view object, SpaceFlags space, int64_t offset) {
    // Near objects, global objects and functions are accepted without a check. For the others both
    // limits are exclusive: with a 14-bit window, 16383 and -16383 pass and 16384 is reported.
    if (!(space & kSpFar) || (space & (kSpGpage | kSpFunction))) return true;
    RegisterMask reg = page_register_of(space);
    int64_t window = int64_t(1) << page_window_bits(reg);
    if (offset > -window && offset < window) return true;
    report_error("offset beyond the " + std::string(page_register_text(reg)) + " window: ",
                 std::string(object) + (offset < 0 ? "" : "+") + std::to_string(offset));
    return false;
}

std::string page_symbol(const CodeNode* v, RegisterMask reg) {
    std::string text = v->loc.name;
    // Only for GPAGE does the offset join the name, because there it can carry the address into
    // another 64 KB page. For the other registers the page of the name itself is taken. A negative
    // number brings its own sign.
    if (reg == kRegGpage && v->loc.offset != 0) {
        std::string number = number_text_a(v->loc.offset, -10);
        if (number[0] != '-') text += '+';
        text += number;
    }
    return text;
}

const char* global_area_name(const CodeNode* v) {
    // Asking for the name also records in gpage_state which area was used, so this must be called
    // only when the text is really emitted.
    if (v->loc.attr & kSpConst) {
        gpage_state |= 0x04;
        return "__sgconst";
    }
    gpage_state |= 0x08;
    return "__sgdata";
}

void settle_far_sum(CodeNode* node) {
    CodeNode* l = left_of(node);
    CodeNode* r = right_of(node);
    if (!l || !r) return;
    // The mark is set before the descent, and the operands are settled before this node is judged,
    // because the test below reads their final far bits.
    node->walked |= kWalkedFar;
    settle_one(l);
    settle_one(r);
    if (!far_of(node) || far_of(l) || far_of(r)) return;
    // With no far operand, the sum is an ordinary near address, so a paged far bit is dropped. A
    // global sum keeps its bits: gen_far_add computes it in 16 bits and converts the result at its
    // end.
    if (!(node->desc.space & kSpGpage)) node->desc.space &= static_cast<SpaceFlags>(~kSpFar);
    if (type_code(l->desc.type) < 6 && type_code(r->desc.type) < 6)
        node->desc.type = static_cast<TypeWord>((node->desc.type & ~0x0F) | kTypeUInt);
}

// Emits the load of the page register that the operand needs and returns that register, or 0 if it
// is not free or the pointer's address could not be formed. The caller must take the returned
// register out of its free set. It may rewrite node->loc, so the operand must be emitted from the
// location as it stands afterwards.
RegisterMask load_page_register(CodeNode* node, unsigned free) {
    RegisterMask pr = page_register_bit(node);
    if (!(free & pr)) return 0;
    OperandDesc& loc = node->loc;
    bool gpage_for_near = pr == kRegGpage && !(loc.attr & kSpFar);
    std::string store;
    if (loc.level == 2) {
        bool d_free = (free & kRegD) != 0;
        if (!d_free) {
            // The page is the third byte of the pointer in memory, hence the 2. Without D the byte
            // is moved by movb, whose indexed form reaches only -16 to 15. A frame offset of 10
            // with 4 more bytes from push_depth - frame_low gives 16, so the address must go into
            // an index register.
            int32_t at = loc.offset + 2;
            if (loc.addr_class == kClassFrame) at += push_depth - func.frame_low;
            if ((loc.addr_class != 0 && (loc.addr_class & 0x04)) || at < -16 || at > 15) {
                // The pointer's own address goes into an index register:
                // a near address, whatever the type of the object the
                // pointer reaches (a long's width would make it a value of
                // four bytes to be spilled into the frame).
                CodeNode copy = *node;
                copy.loc.level = 0;
                copy.loc.type = 5;
                if (!force_value(&copy, FORM_XY, free & ~pr, 5)) return 0;
                // The node now reaches the pointer through the index register, so its old offset
                // and name must be cleared, or they would be added a second time.
                loc.addr_class = copy.loc.addr_class;
                loc.offset = 0;
                loc.name = "";
            }
        }
        CodeNode pointer = *node;
        pointer.loc.level = 1;
        if (d_free) {
            put(" ldaa ", 2);
            store = "; staa ";
            drop_entry(kRegD);
        } else {
            put(" movb ", 3);
            store = ",";
        }
        emit_operand(&pointer, 2, 'B');
    } else if (loc.addr_class != 0) {
        // The value is already in registers with its page in A, so a store is enough. A near
        // object reached through GPAGE has no page of its own there and takes that of its global
        // area.
        if (!gpage_for_near) {
            store = " staa ";
            code_size += 2;
        } else {
            put(std::string(" movb #phigh(") + global_area_name(node), 5);
            store = "),";
        }
    } else if (has_name(loc.name)) {
        if (opt.processor <= 2 && (free & kRegD)) {
            put(" ldaa", 4);
            // The store text begins with the bracket that closes the #phigh( or #page( appended
            // below, so both pieces must change together.
            store = "); staa ";
            drop_entry(kRegD);
        } else {
            put(" movb", 5);
            store = "),";
        }
        text_append(pr == kRegGpage ? " #phigh(" : " #page(");
        text_append(gpage_for_near ? std::string(global_area_name(node)) : page_symbol(node, pr));
    } else {
        PagePlace p = window_of(static_cast<uint32_t>(loc.offset), pr);
        if (free & kRegD) {
            put(" ldaa #" + std::to_string(p.page), 4);
            store = "; staa ";
            drop_entry(kRegD);
        } else {
            put(" movb #" + std::to_string(p.page), 5);
            store = ",";
        }
        // The absolute address is replaced by its window address. A second call on the same
        // location would split that address again and load a wrong page.
        loc.offset = static_cast<int32_t>(p.offset);
    }
    text_append(store + std::string(page_register_name(node)) + ";");
    func.page_use |= page_use_bit(pr);
    return pr;
}

void emit_gpage_setup(unsigned mask) {
    // Nothing is emitted unless the mask names GPAGE and bit 0x01 of gpage_state is set.
    if (!(mask & kRegGpage) || !(gpage_state & 0x01)) return;
    put(" movb #phigh(__sgconst),GPAGE;", 5);
    gpage_state |= 0x04;
    func.page_use |= 0x40;
}

// The cases are tried in order: a far constant joined to a near index, a global or paged pointer
// on the left, the same on the right, and last a global sum of near operands. A far value is built
// with its offset in X and its page in A. The result is the set of registers still free, or 0 on
// failure.
unsigned gen_far_add(CodeNode* node, unsigned want, unsigned free) {
    CodeNode* l = left_of(node);
    CodeNode* r = right_of(node);
    int op = node->op;
    bool add = op == 222 || op == 142 || op == 170;
    int32_t off = take_negative_offset(l);
    if (!off) off = take_negative_offset(r);
    // This is read after the negative offsets are taken out: a named right operand that gave up
    // its offset has 0 here, so the offset is not counted twice.
    int32_t rv = r->desc.offset;

    // A far constant part joins the address of a near operand. A long
    // index into a global object does not: its high part moves the page,
    // and the whole address is formed below. (An index of 16 bits reaches
    // the bytes of the object's own 64 KB page, as before.)
    bool wide_global_index = global_of(r) && !computed_in_16_bits(l);
    if (far_of(r) && is_integer_leaf(r) && (want & FORM_REG_OFS) && !wide_global_index) {
        l->desc.space &= static_cast<SpaceFlags>(~kSpFar);
        unsigned f = gen_node(l, FORM_XY, free, 5);
        if (!f) return 0;
        l->loc.offset = offset_plus(l->loc.offset, add ? int64_t(rv) : -int64_t(rv));
        if (has_name(r->desc.name)) {
            // A negative offset is forced into X or Y before the name is attached to the location.
            if (l->loc.offset < 0 && !(f = force_value(l, FORM_XY, f, 5))) return 0;
            l->loc.name = r->desc.name;
        }
        l->loc.space |= r->desc.space;
        node->loc = l->loc;
        node->loc.type = node->desc.type;
        node->need = static_cast<uint16_t>((node->need & ~0x0800) | (l->need & 0x0800));
        // The constant is dressed as a direct memory operand so that load_page_register can find
        // its page. For an absolute address that call also changes the offset to the window
        // address, which is why the offset is copied back to the node afterwards.
        r->loc = r->desc;
        r->loc.offset = l->loc.offset;
        r->loc.attr = r->desc.space;
        r->loc.level = 1;
        RegisterMask t = load_page_register(r, f);
        if (!t) return 0;
        node->loc.offset = r->loc.offset;
        node->loc.space = static_cast<SpaceFlags>((node->loc.space & ~kSpFar) | 0x08);
        // The page register stays reserved, since the operand is valid only while it holds this
        // page.
        return f & ~t;
    }

    if (far_of(l) && global_of(l)) {
        unsigned f;
        bool pushed_left = (l->desc.addr_class & 0x20) != 0;
        if (!is_plain_constant(r)) {
            int rt = type_code(r->desc.type);
            bool long_mem = (rt == kTypeLong || rt == kTypeULong) && (tree_operand_class(r, free) & FORM_MEM);
            static const TemplateEntry kFarPlusLong = {0x48, 0x98, 0x00, 0x00, ""};
            // A long already in memory is left there and added by the template below. Otherwise
            // the index is computed first and put on the stack, so that the pointer can then use
            // both D and X.
            if (long_mem) {
                f = gen_by_template(node, FORM_D, free, &kFarPlusLong);
            } else if (!pushed_left) {
                f = gen_node(r, FORM_D, free, kTypeULong);
                if (!f) return 0;
                // The long has its low word in D. After the exchange X holds that word and B the
                // page part, so the three pushed bytes lie in the order in which addx and adca pop
                // them. push_depth must follow each push and pop, because frame offsets are
                // computed from it.
                put(" exg d,x; pshb; pshx;", 4);
                push_depth += 3;
                f = gen_node(l, FORM_D, f | kRegD | kRegX, kTypeULong);
            } else {
                f = gen_node(r, FORM_D, free, kTypeULong);
                if (f) f = spill_value(r, FORM_MEM, f);
                if (f) f = gen_node(l, FORM_D, f, kTypeULong);
            }
            if (!f) return 0;
            if (!long_mem && !pushed_left) {
                put(add ? " addx 2,s+; adca 1,s+;" : " subx 2,s+; sbca 1,s+;", 9);
                push_depth -= 3;
            } else if (!expand_template(node, add ? "F1x UR; adca VR;" : "F2x UR; sbca VR;", f)) {
                return 0;
            }
            if (off != 0) add_global_constant(false, -static_cast<int64_t>(off));
        } else {
            f = gen_node(l, FORM_D, free, kTypeULong);
            if (!f) return 0;
            // Both constants merge into one instruction pair. Subtracting 5 from a pointer whose
            // offset of -3 was taken out gives 5 + 3 = 8 to subtract.
            int64_t v = add ? static_cast<int64_t>(off) + rv : static_cast<int64_t>(rv) - off;
            add_global_constant(add, v);
        }
        node->loc = l->loc;
        node->need = static_cast<uint16_t>((node->need & ~0x0800) | (l->need & 0x0800));
        drop_entry(kRegD | kRegX);
        return f;
    }

    if (far_of(l)) {
        unsigned f = gen_node(l, FORM_D, free, kTypeULong);
        if (!f) return 0;
        unsigned result = f;
        if (!is_plain_constant(r)) {
            CodeState state;
            // A paged pointer keeps its page, and only X moves. The state is saved before the
            // push, so if the index cannot be generated with X held, the retry starts clean and
            // pushes both registers.
            save_code_state(state, 0);
            put(" pshd;", 1);
            push_depth += 2;
            r->desc.space &= static_cast<SpaceFlags>(~kSpFar);
            unsigned f2 = gen_node(r, FORM_D, f | kRegD, kTypeUInt);
            if (!f2) {
                restore_code_state(state);
                put(" pshd; pshx;", 2);
                push_depth += 4;
                f2 = gen_node(r, FORM_D, f | kRegD | kRegX, kTypeUInt);
                if (!f2) {
                    restore_code_state(state);
                    return 0;
                }
                put(" pulx;", 2);
                push_depth -= 2;
            }
            // This forms X - D as X + ~D + 1. With X = 0x8010 and D = 3, inx gives 0x8011, and
            // adding 0xFFFC leaves 0x800D.
            if (!add) put(" coma; comb; inx;", 3);
            add_signed_offset(f2, off);
            put(" leax d,x; puld;", 4);
            push_depth -= 2;
            result = f2;
        } else if (!(want & FORM_REG_OFS)) {
            put(" leax " + std::to_string(off + (add ? rv : -rv)) + ",x;", 3);
            drop_entry(kRegX);
        } else {
            // The caller accepts a register with an offset, so the constant stays in the location
            // and costs no instruction.
            l->loc.offset = offset_plus(l->loc.offset, int64_t(off) + (add ? int64_t(rv) : -int64_t(rv)));
        }
        node->loc = l->loc;
        node->need = static_cast<uint16_t>((node->need & ~0x0800) | (l->need & 0x0800));
        return result;
    }

    if (far_of(r) && global_of(r)) {
        unsigned f;
        if (!is_plain_constant(l)) {
            f = gen_node(l, FORM_D, free, kTypeULong);
            if (!f) return 0;
            put(" exg d,x; pshb; pshx;", 4);
            push_depth += 3;
            f = gen_node(r, FORM_D, f | kRegD | kRegX, kTypeULong);
            if (!f) return 0;
            put(" addx 2,s+; adca 1,s+;", 8);
            push_depth -= 3;
            if (off != 0) add_global_constant(false, -static_cast<int64_t>(off));
        } else {
            f = gen_node(r, FORM_D, free, kTypeULong);
            if (!f) return 0;
            add_global_constant(true, static_cast<int64_t>(off) + l->desc.offset);
        }
        node->loc = r->loc;
        node->need = static_cast<uint16_t>((node->need & ~0x0800) | (r->need & 0x0800));
        drop_entry(kRegD | kRegX);
        return f;
    }

    if (far_of(r)) {
        unsigned f = gen_node(r, FORM_D, free, kTypeULong);
        if (!f) return 0;
        unsigned result = f;
        if (!is_plain_constant(l)) {
            put(" pshd;", 1);
            push_depth += 2;
            CodeState state;
            // Here the state is saved after pshd, so the retry adds only pshx, unlike the
            // left-hand case, which repeats both pushes.
            save_code_state(state, 0);
            l->desc.space &= static_cast<SpaceFlags>(~kSpFar);
            unsigned f2 = gen_node(l, FORM_D, f | kRegD, kTypeUInt);
            if (!f2) {
                restore_code_state(state);
                put(" pshx;", 1);
                push_depth += 2;
                f2 = gen_node(l, FORM_D, f | kRegD | kRegX, kTypeUInt);
                if (!f2) return 0;
                put(" pulx;", 2);
                push_depth -= 2;
            }
            add_signed_offset(f2, off);
            put(" leax d,x; puld;", 4);
            push_depth -= 2;
            result = f2;
        } else {
            put(" leax " + std::to_string(off + l->desc.offset) + ",x;", 3);
            drop_entry(kRegX);
        }
        node->loc = r->loc;
        node->need = static_cast<uint16_t>((node->need & ~0x0800) | (r->need & 0x0800));
        return result;
    }

    if (!global_of(node)) return 0;
    SpaceFlags space = node->desc.space;
    // Without these bits the node is generated as a plain near sum instead of as far arithmetic
    // again. They are put back before the result is tested, so a failed attempt leaves the node's
    // space as it was.
    node->desc.space &= static_cast<SpaceFlags>(~(kSpGpage | kSpFar));
    unsigned f = gen_node(node, FORM_D, free, type_code(node->desc.type));
    node->desc.space = space;
    if (!f || !(f & kRegX)) return 0;
    emit_library_call("Kstofg");
    // The routine returns the offset in D and the page in X. The exchange brings them into the
    // order of the other far results, which is why X has to be free.
    put("; exg d,x;", 2);
    node->loc.addr_class = kClassXD;
    node->loc.space |= kSpGpage | kSpFar;
    node->loc.type = static_cast<TypeWord>((node->loc.type & ~0x0F) | kTypeULong);
    drop_entry(kRegX);
    return f & ~kRegX;
}
