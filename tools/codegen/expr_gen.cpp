// gen_node: generates one expression tree operator by operator.
#include "tools/codegen/expr_gen.h"

#include <array>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "tools/codegen/asm_writer.h"
#include "tools/codegen/diagnostics.h"
#include "tools/codegen/function_text.h"
#include "tools/codegen/gen_options.h"
#include "tools/codegen/nodes.h"
#include "tools/codegen/template_engine.h"

namespace {

using Handler = unsigned (*)(CodeNode* n, unsigned& want, unsigned free, int& type);

bool is_register_variable(const CodeNode* n) { return n->op == 0 && register_variable_mask(n) != 0; }
bool is_far(const CodeNode* n) { return (n->desc.space & 0x40) != 0; }
bool is_long(int t) { return t == 6 || t == 8; }
bool is_plain_const_value(const CodeNode* n, int32_t lo, int32_t hi) {
    return is_plain_constant(n) && n->desc.offset >= lo && n->desc.offset <= hi;
}
bool frame_address(const CodeNode* n) { return n->op == 0 && n->desc.level == 0 && n->desc.addr_class == kClassFrame; }

unsigned by_template(CodeNode* n, unsigned& want, unsigned free, int&) {
    return gen_by_template(n, want, free, nullptr);
}

unsigned condition(CodeNode* n, unsigned& want, unsigned free, int&) {
    return gen_condition_value(n, n, nullptr, nullptr, want, free);
}

unsigned conditional(CodeNode* n, unsigned& want, unsigned free, int&) {
    return gen_condition_value(n, left_of(n), n->desc.when_true, right_of(n), want, free);
}

unsigned call(CodeNode* n, unsigned& want, unsigned free, int&) { return gen_call(n, want, free); }

unsigned compound(CodeNode* n, unsigned& want, unsigned free, int&) {
    CodeNode* l = left_of(n);
    unsigned dest = is_register_variable(l) ? tree_operand_class(l, free) : 0x401A;
    return gen_assignment(n, want, free, dest);
}

unsigned add_sub_assign(CodeNode* n, unsigned& want, unsigned free, int& type) {
    CodeNode* l = left_of(n);
    unsigned r = gen_assignment(n, want, free, is_register_variable(l) ? 0x90 : 0x401A);
    if (r && is_plain_const_value(right_of(n), 1, 1) && type == 0) n->need &= static_cast<uint16_t>(~0x4000);
    return r;
}

unsigned divide(CodeNode* n, unsigned& want, unsigned free, int& type) {
    if (type_code(n->desc.type) < 6 || type < 6) {
        unsigned r = gen_pow2_divide(n, want, free);
        if (r) return r;
    }
    return gen_by_template(n, want, free, nullptr);
}

unsigned bit_assign(CodeNode* n, unsigned& want, unsigned free, int& type) {
    unsigned r = gen_bit_copy(n, want, free);
    if (!r) r = gen_bit_from_condition(n, want, free);
    if (r) return r;
    return compound(n, want, free, type);
}

unsigned assign(CodeNode* n, unsigned& want, unsigned free, int& type) {
    CodeNode* l = left_of(n);
    if (is_register_variable(l)) {
        CodeNode* r = right_of(n);
        unsigned f = gen_node(r, tree_operand_class(l, free), free, type_code(n->desc.type));
        n->loc = r->loc;
        n->need = static_cast<uint16_t>((n->need & ~0x800) | (r->need & 0x800));
        n->loc.type = n->desc.type;
        return f;
    }
    return bit_assign(n, want, free, type);
}

unsigned or_op(CodeNode* n, unsigned& want, unsigned free, int&) {
    unsigned r = gen_long_high_word_op(n, want, free);
    return r ? r : gen_by_template(n, want, free, nullptr);
}

unsigned post_step(CodeNode* n, unsigned& want, unsigned free, int&) { return gen_post_step(n, want, free); }

unsigned multiply(CodeNode* n, unsigned& want, unsigned free, int&) {
    int t = type_code(n->desc.type);
    unsigned r = 0;
    if (t == 3 || t == 5) r = gen_char_op(n, want, free);
    else if (is_long(t)) r = gen_widening_mul(n, want, free, nullptr);
    if (r) {
        n->loc.type = n->desc.type;
        return r;
    }
    return gen_by_template(n, want, free, nullptr);
}

unsigned shift_right(CodeNode* n, unsigned& want, unsigned free, int& type) {
    CodeNode* l = left_of(n);
    CodeNode* r = right_of(n);
    int t = type_code(n->desc.type);
    // An unsigned long shifted right by 15 and narrowed to 16 bits is the division by 0x8000:
    // one shift and two rotates of X:D, shorter than the byte moves of the long shift.
    bool by_8000 = n->op == 160 && type < 6 && type_code(l->desc.type) == 8 && is_plain_const_value(r, 15, 15);
    if (is_long(t) && is_long(type_code(l->desc.type)) && !is_far(l) && is_plain_constant(r) &&
        r->desc.offset > 7 && !by_8000 && (tree_operand_class(l, free) & FORM_MEM)) {
        unsigned f = gen_long_shift(n, want, free);
        if (f) return f;
    }
    if (n->op == 160 && is_plain_constant(r) && r->desc.offset >= 0 && r->desc.offset < 16 &&
        r->desc.offset != 8 && !is_far(l) && (t < 6 || type < 6)) {
        int32_t saved = r->desc.offset;
        r->desc.offset = 1 << saved;
        unsigned f = gen_pow2_divide(n, want, free);
        r->desc.offset = saved;
        if (f) return f;
    }
    return gen_by_template(n, want, free, nullptr);
}

unsigned shift_left(CodeNode* n, unsigned& want, unsigned free, int& type) {
    CodeNode* r = right_of(n);
    int t = type_code(n->desc.type);
    bool word = (t == 3 || t == 5) && is_plain_const_value(r, 3, 7);
    bool wide = is_long(t) && is_plain_const_value(r, 1, 14);
    if (word || wide) {
        int32_t saved = r->desc.offset;
        r->desc.offset = 1 << saved;
        unsigned f = word ? gen_char_op(n, want, free) : gen_widening_mul(n, want, free, nullptr);
        r->desc.offset = saved;
        if (f) {
            n->loc.type = n->desc.type;
            return f;
        }
        return gen_by_template(n, want, free, nullptr);
    }
    return shift_right(n, want, free, type);
}

unsigned comma(CodeNode* n, unsigned& want, unsigned free, int& type) {
    CodeNode* l = left_of(n);
    CodeNode* r = right_of(n);
    if (!gen_node(l, WANT_VOID, free, type_code(l->desc.type))) return 0;
    unsigned f = gen_node(r, want, free, type);
    if (!f) return 0;
    n->loc = r->loc;
    n->need = r->need;
    if (want == 0x20) type = type_code(r->loc.type);
    return f;
}

unsigned subtract(CodeNode* n, unsigned& want, unsigned free, int& type);

unsigned add(CodeNode* n, unsigned& want, unsigned free, int& type) {
    (void)type;
    settle_far_sum(n);
    if (is_far(n)) return gen_far_add(n, want, free);
    CodeNode* l = left_of(n);
    CodeNode* r = right_of(n);
    int t = type_code(n->desc.type);
    if (t != 3 && t != 5) return gen_by_template(n, want, free, nullptr);
    bool keep_d = (free & KEEP_D) != 0;
    auto frame_sum = [&]() -> unsigned {
        unsigned f = gen_node(l, 0x80, free, 5);
        if (!f) return 0;
        l->loc.offset = offset_plus(l->loc.offset, r->desc.offset);
        n->loc = l->loc;
        n->need = l->need & 0x800;
        n->loc.addr_class = kClassDS;
        f = fold_index_offset(n, f, false);
        want &= ~FORM_D;
        return f;
    };
    if (!(want & FORM_REG_OFS)) {
        if ((want & FORM_XY) && (free & (kRegX | kRegY)) && !keep_d && frame_address(r)) return frame_sum();
        return gen_by_template(n, want, free, nullptr);
    }
    if (is_integer_leaf(r) && (!has_name(r->desc.name) || ((r->desc.space | n->desc.space) & 0x02)) &&
        (!opt.pic || !(r->desc.space & 0x100))) {
        unsigned lf = free | (has_name(r->desc.name) ? KEEP_D : 0);
        unsigned f = gen_node(l, 0x110, lf, t);
        if (f) {
            f = (f & ~KEEP_D) | (free & KEEP_D);
            l->loc.offset = offset_plus(l->loc.offset, r->desc.offset);
            if (has_name(r->desc.name)) {
                if (has_name(l->loc.name)) panic("LPLUS");
                l->loc.name = r->desc.name;
            }
            l->loc.space |= r->desc.space & 0x4184;
            n->loc = l->loc;
            n->need = static_cast<uint16_t>((n->need & ~0x800) | (l->need & 0x800));
            n->loc.type = n->desc.type;
            n->loc.space |= n->desc.space & 0x4184;
            if (n->loc.addr_class == kClassDS) {
                text_append(" addd #" + number_text_a(static_cast<int16_t>(n->loc.offset), -10) + ";");
                code_size += 3;
                n->loc.offset = 0;
            } else if (n->loc.addr_class & 0x04) {
                f = fold_index_offset(n, f, false);
            }
            return f;
        }
        return 0;
    }
    if (!keep_d && frame_address(r)) return frame_sum();
    if (!keep_d && (free & kRegD) && type_code(l->desc.type) < 6) {
        static const TemplateEntry kIndexSum = {0x55, 0x45, 0x00, 0, ""};
        bool swap = type_code(r->desc.type) != 1 && type_code(r->desc.type) != 2 && !(l->desc.space & 0x4104);
        CodeNode* x_side = swap ? r : l;
        CodeNode* d_side = swap ? l : r;
        n->desc.aux = x_side;
        n->desc.right = d_side;
        unsigned f = gen_by_template(n, 0x10, free, &kIndexSum);
        n->desc.aux = l;
        n->desc.right = r;
        if (!f) return 0;
        x_side->loc.addr_class |= 0x04;
        n->loc = x_side->loc;
        n->need = static_cast<uint16_t>((n->need & ~0x800) | (x_side->need & 0x800));
        n->loc.type = n->desc.type;
        n->loc.space |= d_side->loc.space & 0x4184;
        return fold_index_offset(n, f & ~kRegD, false);
    }
    if (keep_d && type_code(l->desc.type) <= 5) {
        static const TemplateEntry kAddressSum = {0xB5, 0x45, 0x80, 8, ""};
        bool swap = l->op != 222 && type_code(r->desc.type) != 1 && type_code(r->desc.type) != 2 &&
                    !(l->desc.space & 0x4104);
        if (swap) {
            n->desc.aux = r;
            n->desc.right = l;
        }
        unsigned f = gen_by_template(n, want, free, &kAddressSum);
        n->desc.aux = l;
        n->desc.right = r;
        if (!f) return 0;
        CodeNode* first = swap ? r : l;
        CodeNode* second = swap ? l : r;
        n->loc = first->loc;
        n->need = static_cast<uint16_t>((n->need & ~0x800) | (first->need & 0x800));
        n->loc.type = n->desc.type;
        n->loc.space |= second->loc.space & 0x4184;
        n->loc.attr |= first->loc.attr & 0x800;
        return f;
    }
    return gen_by_template(n, want, free, nullptr);
}

// The address word of a far pointer that is computed (a call's result, a
// sum, a cast) rather than read: the value comes with its address in X and
// its page in A, so it is taken as a long (page and address) and cut to
// the address, as (unsigned)(long)fp is.
CodeNode* far_address_of(CodeNode* p) {
    CodeNode* wide = new_cast(p, kTypeLong, 0);
    wide->need = p->need ? p->need : 1;
    CodeNode* word = new_cast(wide, kTypeUInt, 0);
    word->need = wide->need;
    return word;
}

unsigned subtract(CodeNode* n, unsigned& want, unsigned free, int& type) {
    if (is_far(n)) return gen_far_add(n, want, free);
    CodeNode* l = left_of(n);
    CodeNode* r = right_of(n);
    if (is_far(l) && is_far(r) && !(l->desc.space & 0x4000) && !(r->desc.space & 0x4000)) {
        // The difference of two far pointers into one object is that of
        // their addresses: a pointer read from memory (or an address
        // constant) is read as its address word.
        for (CodeNode** side : {&n->desc.aux, &n->desc.right}) {
            CodeNode* p = *side;
            if (p->op == 0 || p->op == 107) {
                p->desc.space &= static_cast<SpaceFlags>(~0x40);
                p->desc.type = 5;
            } else {
                *side = far_address_of(p);
            }
        }
        return gen_by_template(n, want, free, nullptr);
    }
    if (is_plain_constant(r) && (want & FORM_REG_OFS)) {
        n->op = 222;
        r->desc.offset = -r->desc.offset;
        return add(n, want, free, type);
    }
    return gen_by_template(n, want, free, nullptr);
}

unsigned leaf(CodeNode* n, unsigned& want, unsigned free, int& type) {
    if ((want & WANT_VOID) && n->desc.level != 0 && (n->desc.attr & 0x80)) {
        int t = is_bitfield_type(type_code(n->desc.type)) ? promoted_type[type_code(n->desc.type)] : type;
        unsigned f = gen_node(n, 0x90, free, t);
        n->need |= 0x800;
        return f;
    }
    n->need = (want & WANT_DISPOSABLE) ? 0x800 : 0;
    want &= ~WANT_DISPOSABLE;
    n->loc = n->desc;
    OperandDesc& loc = n->loc;
    if (loc.attr & 0x400) {
        if (loc.level == 1 && !is_bitfield_type(type_code(loc.type)) && register_argument_intact() &&
            (free & kRegD)) {
            int off = loc.offset - (func.result_by_pointer ? 2 : 0);
            int size = func.register_arg_size;
            int t = type_code(loc.type);
            int cls = loc.addr_class;
            if (t >= 6) {
                cls = kClassXD;
                free &= ~(kRegD | kRegX);
            } else if (t >= 3) {
                if (size == 4 && off == 0 && (free & kRegX)) {
                    cls = kClassX;
                    free &= ~kRegX;
                } else if (size == 4 && off == 1) {
                    text_append(" tfr a,b; tfr x,a;");
                    code_size += 4;
                    cls = kClassD;
                    free &= ~kRegD;
                    entry_regs() &= static_cast<uint16_t>(~(kRegD | kRegX));
                } else if ((size == 4 && off == 2) || size == 2) {
                    cls = kClassD;
                    free &= ~kRegD;
                }
            } else if (size == 1 || off == size - 1) {
                cls = kClassD;
                free &= ~kRegD;
            }
            if (cls == kClassFrame) {
                func.page_use |= 0x05;
            } else {
                loc.addr_class = static_cast<uint8_t>(cls);
                loc.level = 0;
                loc.offset = 0;
                loc.attr = 0;
                loc.name = "";
                n->need |= 0x800;
                if (opt.no_optimizer) func.page_use |= 0x05;
            }
        } else if (loc.addr_class == kClassFrame) {
            func.page_use |= 0x05;
        }
    }
    loc.attr &= static_cast<uint16_t>(~0x400);
    if (loc.addr_class == kClassFrameTemp) {
        if (func.no_frame) {
            loc.addr_class = 0;
            loc.name = func.frame_name.c_str();
        } else {
            loc.addr_class = kClassFrame;
        }
        n->need |= 0x800;
    }
    return free;
}

unsigned cast(CodeNode* n, unsigned& want, unsigned free, int& type) {
    CodeNode* l = left_of(n);
    unsigned w = want;
    int ct = type_code(n->desc.type), lt = type_code(l->desc.type);
    // A cast that widens may become the wider conversion that is wanted,
    // unless it makes a signed value unsigned: (unsigned)i widened to long is
    // zero-extended from 16 bits, the direct conversion extends the sign.
    bool to_unsigned = is_unsigned_code(ct) && !is_unsigned_code(lt);
    // Nor may a cast that rounds: a float holds 24 bits of a long, so
    // (double)(float)l is not (double)l.
    bool rounds = ct == kTypeFloat && (lt == kTypeLong || lt == kTypeULong || lt == kTypeLongField);
    // A double made of an integer or a float and wanted as an integer holds
    // that value exactly: the cast is the conversion to the integer wanted
    // ((int)(double)i and (char)(double)f asked for the double in D, and
    // failed: PANIC! VOID).
    auto plain_integer = [](int c) {
        return c == kTypeSChar || c == kTypeUChar || c == kTypeInt || c == kTypeUInt || c == kTypeLong ||
               c == kTypeULong;
    };
    bool exact_round_trip =
        ct == kTypeDouble && (plain_integer(lt) || lt == kTypeFloat) && plain_integer(type) && !is_far(n);
    if (exact_round_trip) n->desc.type = static_cast<TypeWord>((n->desc.type & ~0x0F) | type);
    else if (type < 6 || ct <= lt || is_far(n) || to_unsigned || rounds) w &= ~0x20u;
    else n->desc.type = static_cast<TypeWord>((n->desc.type & ~0x0F) | type);
    int t = type_code(n->desc.type);
    // An operation narrower than the cast over a wider operand (either one:
    // (unsigned)(i & l) has its long on the right) is computed in its own
    // width first (narrower by width: a signed char operation under an
    // unsigned char cast is computed as the cast says). A comma is no such
    // operation: its value is its right operand, and its type may still be
    // the one of a bit-field whose read the parser narrowed to a byte (the
    // bit-field codes do not order by width with the others).
    bool computed_narrower = false;
    auto wider_operand = [](const CodeNode* op) {
        const CodeNode* r = right_of(op);
        return type_code(op->desc.type) < type_code(left_of(op)->desc.type) ||
               (r && width_class[type_code(op->desc.type)] < width_class[type_code(r->desc.type)]);
    };
    // Nor is an operation on a bit-field (an assignment to one): its value
    // is the field's, already cut to the field's width, and a field's type
    // is no width a value is placed in (a long field's code even sorts
    // below long's).
    // The value of a comma is its last operand's: that operand is the one
    // looked at ((unsigned long)(t = u, (unsigned char)(c << n)) passed the
    // 16-bit shift zero-extended, its byte uncut).
    const CodeNode* v = l;
    while (v->op == 168 && right_of(v)) v = right_of(v);
    if (v != l && type_code(l->desc.type) != type_code(v->desc.type)) v = l;
    if (v->op != 0 && v->op != 107 && v->op != 168 && !is_bitfield_type(type_code(v->desc.type)) &&
        width_class[type_code(v->desc.type)] < width_class[t] && left_of(v) &&
        wider_operand(v)) {
        t = type_code(v->desc.type);
        w &= ~0x20u;
        computed_narrower = true;
    }
    if (is_long(t) && ((n->desc.space ^ l->desc.space) & 0x40)) w &= ~0x0Au;
    bool to_far = is_long(t) && is_far(n) && !(n->desc.space & 0x200) && type_code(l->desc.type) != 8;
    bool from_far = !is_far(n) && is_far(l) && is_integer_leaf(l);
    if (to_far || from_far) {
        CodeNode* reg = new_node();
        reg->desc.type = n->desc.type;
        reg->desc.space = n->desc.space;
        reg->desc.addr_class = kClassXD;
        CodeNode* a = new_node();
        init_op_node(a, 136, n->desc.type, n->desc.space, reg, l);
        a->desc.name = "";
        unsigned r = gen_assignment(a, 0x80, free, 0x80);
        if (!r) return 0;
        n->loc = a->loc;
        n->need |= 0x800;
        n->loc.type = n->desc.type;
        n->loc.space = n->desc.space;
        entry_regs() &= static_cast<uint16_t>(~(kRegD | kRegX));
        return r & ~(kRegD | kRegX);
    }
    unsigned lw = t < 3 ? 0x80 : ((w & 0xB0) ? w : (w | 0x90));
    unsigned f = gen_node(l, lw, free, t);
    if (!f) return 0;
    n->loc = l->loc;
    n->need = l->need;
    n->loc.type = static_cast<TypeWord>(t);
    n->loc.space = n->desc.space;
    // A signed value computed narrower and cast to a wider unsigned type is
    // extended here, by its own sign, to the cast's width: the type its
    // consumer then sees is the cast's, which a later widening extends with
    // zeros ((unsigned)(signed char)(i + 1) passed as an unsigned long was
    // sign-extended from the char to 32 bits).
    if (computed_narrower && to_unsigned && width_class[t] < width_class[ct] && !is_long(ct)) {
        f = force_value(n, FORM_D, f, ct);
        if (!f) return 0;
        n->loc.type = static_cast<TypeWord>(ct);
    }
    if (n->loc.addr_class == kClassXD) {
        if (!is_far(n) && is_far(l) && is_long(type_code(n->loc.type))) {
            text_append(" exg a,b; exg d,x;");
            code_size += 4;
            entry_regs() &= static_cast<uint16_t>(~(kRegD | kRegX));
        } else if (is_far(n) && type_code(n->loc.type) == 8 && !is_far(l)) {
            text_append(" exg d,x; tfr b,a; clrb;");
            code_size += 5;
            entry_regs() &= static_cast<uint16_t>(~(kRegD | kRegX));
        } else if (is_far(n) && (n->desc.space & 0x4000) && is_far(l) && !(l->desc.space & 0x4000)) {
            const char* routine = (l->desc.space & 0x2000) ? "Kfetog" : (l->desc.space & 0x300) ? "Kfptog" : "Kfdtog";
            emit_library_call(routine);
            text_append(";");
        }
    }
    return f;
}

unsigned indirection(CodeNode* n, unsigned& want, unsigned free, int& type) {
    CodeNode* p = left_of(n);
    int t = type_code(n->desc.type);
    bool constant_address = p->op == 0 && p->desc.level == 0 && p->desc.addr_class == 0;
    if (!constant_address &&
        (t < 6 || t > 9 || (p->desc.space & 0x200) || ((n->desc.space & 0x202) == 0x202)))
        p->desc.space |= 0x02;
    bool added_keep = false;
    if (!constant_address && (p->desc.space & 0x4000) && (is_bitfield_type(t) || (t >= 6 && t <= 9)) &&
        !(free & KEEP_D)) {
        free |= KEEP_D;
        added_keep = true;
    }
    unsigned pw;
    if ((opt.pic && (p->desc.space & 0x300)) || (p->desc.space & 0x4000)) pw = 0x114;
    else if (type_code(p->desc.type) == 8) pw = 0x18E;
    else if (is_bitfield_type(t)) pw = 0x114;
    else pw = 0x11E;
    unsigned r = gen_node(p, pw, free, type_code(p->desc.type));
    if (!r) return 0;
    OperandDesc& pl = p->loc;
    if (!(pl.space & 0x40)) {
        if (pl.level != 0 && ((!(pl.space & 0x200) && (pl.attr & 0x08)) || is_far(n))) {
            r = force_value(p, 0x114, r, type_code(p->desc.type));
            if (!r) return 0;
            p->need |= 0x800;
        }
    } else if (!(pl.space & 0x200)) {
        if ((pl.attr & 0x08) || pl.level > 1) {
            r = force_value(p, 0x184, r, type_code(p->desc.type));
            if (!r) return 0;
            p->need |= 0x800;
        } else if (pl.level == 1 && (pl.addr_class == 13 || pl.addr_class == 14 || pl.addr_class == kClassDS)) {
            // A far pointer read at an accumulator offset (an element of an
            // array indexed at run time, d,x, d,y or d,s): its page lies two
            // bytes on, which that form cannot reach; an index register takes
            // the sum first.
            if (pl.addr_class != kClassDS || pl.offset != 0) r = fold_index_offset(p, r, true);
            if (pl.addr_class == kClassDS) {
                const RegisterMask index = (r & kRegX) ? kRegX : (r & kRegY) ? kRegY : 0;
                if (!index) return 0;
                text_append(index == kRegX ? " leax d,s;" : " leay d,s;");
                code_size += 2;
                pl.addr_class = index == kRegX ? kClassX : kClassY;
                r = (r & ~index) | kRegD;
            }
        }
    } else if ((pl.attr & 0x08) && pl.level > 1) {
        pl.level--;
        r = force_value(p, 0x184, r, type_code(p->desc.type));
        if (!r) return 0;
        pl.level++;
        p->need |= 0x800;
        if (pl.addr_class == kClassXD) {
            pl.addr_class = kClassX;
            r |= kRegD;
        }
    }
    if (added_keep) r &= ~KEEP_D;
    n->loc = pl;
    n->need = static_cast<uint16_t>((n->need & ~0x800) | (p->need & 0x800));
    n->loc.level = static_cast<uint8_t>(pl.level + 1);
    n->loc.type = n->desc.type;
    n->loc.space = n->desc.space;
    uint16_t attr = static_cast<uint16_t>(pl.space | (pl.attr & 0x6B08));
    if (((pl.space & 0x140) == 0x40) || ((pl.attr & 0x108) == 0x08)) attr &= static_cast<uint16_t>(~0x100);
    n->loc.attr = attr;
    if (want & WANT_VOID) {
        int vt = is_bitfield_type(type_code(n->loc.type)) ? promoted_type[type_code(n->loc.type)] : type;
        r = force_value(n, 0x90, r, vt);
        n->need |= 0x800;
    }
    return r;
}

struct DispatchRow {
    std::initializer_list<int> codes;
    Handler handler;
};

const std::array<Handler, 227>& dispatch_table() {
    static const std::array<Handler, 227> table = [] {
        std::array<Handler, 227> t{};
        const DispatchRow rows[] = {
            {{0}, leaf},
            {{67, 108, 153, 163, 164, 174, 193}, by_template},
            {{90, 130, 143, 144, 148, 149, 150, 155, 157}, condition},
            {{159}, conditional},
            {{102}, cast},
            {{105, 113, 169, 180}, call},
            {{107}, indirection},
            {{114, 115, 135, 137, 138, 140, 145, 146}, compound},
            {{139, 142}, add_sub_assign},
            {{133}, divide},
            {{134, 141}, bit_assign},
            {{136}, assign},
            {{151}, shift_left},
            {{156}, or_op},
            {{160}, shift_right},
            {{167, 170}, post_step},
            {{168}, comma},
            {{216}, subtract},
            {{222}, add},
            {{226}, multiply},
        };
        for (const DispatchRow& row : rows)
            for (int code : row.codes) t[code] = row.handler;
        return t;
    }();
    return table;
}

}  // namespace

namespace {
// gen_node calls per statement: a fixed part and a part per node of its
// tree, ten times what the busiest statements of large random programs
// take (under 500,000), a second or two of work.
constexpr uint64_t kWorkBase = 5000000, kWorkPerNode = 5000;
uint64_t work_base = kWorkBase;
uint64_t work_done = 0;
uint64_t work_limit = kWorkBase;

// Attempts that failed in this statement. Every operator tries its operands
// in several orders and register choices, so in a chain of nested operators
// an inner subtree is asked for again and again in the same way: an
// assignment whose value is a condition or a call (which wants every
// register free) fails in each of the outer operator's orders that holds a
// register, and each level multiplies the attempts of the one below it.
// An attempt depends on the request (want, free registers, type), on the
// state of the code around it and on its subtree's nodes. A failed attempt
// leaves its mark on those nodes (their places and evaluation weights,
// operators it rewrote) and on the page and index register choices, which
// later attempts read: when a request comes again with everything as it was
// before a failure, the failure's marks are put back instead of making it
// again, which leaves the generator where the attempt would have.
struct Attempt {
    const CodeNode* node;
    unsigned want, free;
    int type;
    int32_t push_depth, frame_top, frame_low, code_size, short_frame_refs;
    unsigned preferred_index;
    int move_depth, gpage;
    uint16_t entry_regs, page_use;
    bool operator==(const Attempt&) const = default;
};

struct AttemptHash {
    size_t operator()(const Attempt& a) const {
        size_t h = std::hash<const void*>()(a.node);
        for (uint64_t v : {uint64_t{a.want}, uint64_t{a.free}, uint64_t(a.type), uint64_t(a.push_depth),
                           uint64_t(a.frame_top), uint64_t(a.frame_low), uint64_t(a.code_size),
                           uint64_t(a.short_frame_refs), uint64_t{a.preferred_index}, uint64_t(a.move_depth),
                           uint64_t(a.gpage), uint64_t{a.entry_regs}, uint64_t{a.page_use}})
            h = (h ^ v) * 0x100000001B3ull;
        return h;
    }
};

// One node of a subtree as an attempt found or left it.
struct NodeState {
    CodeNode* node;
    int16_t op;
    uint16_t need;
    uint8_t walked;
    OperandDesc desc, loc;
};

bool same_desc_fields(const OperandDesc& a, const OperandDesc& b) {
    return a.type == b.type && a.space == b.space && a.size == b.size && a.aux == b.aux && a.offset == b.offset &&
           a.right == b.right && a.name == b.name && a.when_true == b.when_true && a.result_temp == b.result_temp &&
           a.addr_class == b.addr_class && a.level == b.level && a.attr == b.attr;
}

// The nodes of the subtree of `root` as they are now (a node made on the
// stack for one attempt may later stand at the same address for another:
// the nodes themselves are compared, not only their addresses).
void take_subtree(CodeNode* root, std::vector<NodeState>& out) {
    out.clear();
    std::vector<CodeNode*> todo{root};
    while (!todo.empty()) {
        CodeNode* n = todo.back();
        todo.pop_back();
        if (!n) continue;
        bool seen = false;
        for (const NodeState& s : out) seen = seen || s.node == n;
        if (seen) continue;
        out.push_back({n, n->op, n->need, n->walked, n->desc, n->loc});
        if (n->op != 0) {
            for (CodeNode* c : {n->desc.aux, n->desc.right, n->desc.when_true, n->desc.result_temp}) todo.push_back(c);
        }
    }
}

bool still_as_taken(const std::vector<NodeState>& taken) {
    for (const NodeState& s : taken) {
        const CodeNode* n = s.node;
        if (n->op != s.op || n->need != s.need || n->walked != s.walked || !same_desc_fields(n->desc, s.desc) ||
            !same_desc_fields(n->loc, s.loc))
            return false;
    }
    return true;
}

struct Failure {
    std::vector<NodeState> before, after;
    unsigned preferred_index_after;
    int gpage_after;
    unsigned seen = 0;
};

std::unordered_map<Attempt, Failure, AttemptHash> attempts;

Attempt attempt_of(const CodeNode* node, unsigned want, unsigned free, int type) {
    return {node,       want,           free,           type,           push_depth,        func.frame_top,
            func.frame_low, code_size, short_frame_refs, preferred_index_reg, move_depth, gpage_state,
            entry_regs(), func.page_use};
}

// Compare operands whose flags did not tell their value in this statement.
std::unordered_set<const CodeNode*> flags_without_value;

// Template orders that found no way, by node and request.
// A compare's operator node is made anew for each attempt: an operator is
// known by its code and operands.
struct OrderRequest {
    const CodeNode* left;
    const CodeNode* right;
    int op;
    unsigned want, free;
    bool operator==(const OrderRequest&) const = default;
};
struct OrderRequestHash {
    size_t operator()(const OrderRequest& r) const {
        return std::hash<const void*>()(r.left) ^ (std::hash<const void*>()(r.right) * 31) ^
               (size_t(r.want) * 0x9E3779B1u) ^ (size_t(r.free) << 20) ^ size_t(r.op);
    }
};
std::unordered_map<OrderRequest, unsigned, OrderRequestHash> orders_without_way;
}  // namespace

void forget_failed_attempts() {
    attempts.clear();
    flags_without_value.clear();
    orders_without_way.clear();
}

unsigned& dead_orders(const CodeNode* node, unsigned want, unsigned free) {
    return orders_without_way[{left_of(node), right_of(node), node->op, want, free}];
}

bool subtree_has_call(const CodeNode* node) {
    if (!node || node == empty_node()) return false;
    if (node->op == 105 || node->op == 113 || node->op == 169 || node->op == 180) return true;
    if (node->op == 0) return false;
    return subtree_has_call(left_of(node)) || subtree_has_call(right_of(node)) ||
           (node->op == 159 && subtree_has_call(node->desc.when_true));
}

bool flags_did_not_tell(const CodeNode* operand) { return flags_without_value.count(operand) != 0; }

void note_flags_did_not_tell(const CodeNode* operand) { flags_without_value.insert(operand); }

void limit_generation_work(uint64_t nodes) {
    if (nodes == 0) {
        work_done = 0;
        forget_failed_attempts();
    }
    work_limit = work_base + kWorkPerNode * nodes;
}

void set_generation_work_base(uint64_t base) { work_base = base ? base : kWorkBase; }

namespace {
unsigned gen_node_once(CodeNode* node, unsigned want, unsigned free, int type) {
    if (node->op < 0 || node->op >= 227 || !dispatch_table()[node->op]) panic("FIXOP");
    if (type == 0) type = type_code(node->desc.type);
    unsigned w = want;
    unsigned r = dispatch_table()[node->op](node, w, free, type);
    if (r == 0) return 0;
    want = w;
    int nt = type_code(node->desc.type);
    // A comma's value is its right operand's, already made in the type asked
    // for: it is not first put back into the comma's own type (a char or a
    // double made a double or a long by a cast over the comma had no way
    // back: (double)(m = 1, c) failed, PANIC! VOID).
    // A value pushed as an argument is put in its own type first too when
    // that type is narrower than the argument's: (unsigned char)(x + a)
    // passed to an int was pushed with the sum's high byte.
    const bool narrower_push = (want & FORM_SP) && !(want & FORM_REG_OFS) && width_class[nt] < width_class[type];
    // So is a char index wanted in a register beside an address: (unsigned
    // char)(~x) indexed tab with ~x's high byte (tab[0xfffe] was written).
    const bool narrower_index = (want & FORM_REG_OFS) && !(want & FORM_SP) && nt <= 2 && type >= 3 && type <= 5;
    if (!is_bitfield_type(nt) && !passes_operand_form(node->op) && node->op != 168 &&
        (!(want & 0x120) || narrower_push || narrower_index) &&
        width_class[nt] != width_class[type_code(node->loc.type)] && width_class[nt] != width_class[type]) {
        unsigned f = operand_class(node, r) & 0x90;
        if (f == 0x10 && nt < 3) f = 0x90;
        if ((narrower_push || narrower_index) && !f) f = FORM_D;
        r = force_value(node, (want & ~FORM_SP) | f, r, nt);
    }
    if (r == 0) return 0;
    return force_value(node, want, r, type);
}
}  // namespace

unsigned gen_node(CodeNode* node, unsigned want, unsigned free, int type) {
    if (++work_done > work_limit) fatal_error("expression too complex");
    // A request made for the first time is only counted: the nodes are
    // taken (a walk over the subtree) once a request comes again.
    Failure& known = attempts[attempt_of(node, want, free, type)];
    if (known.seen++ == 0) return gen_node_once(node, want, free, type);
    if (!known.before.empty()) {
        // A failure recorded: the same again when everything is as it was.
        std::vector<NodeState> now;
        take_subtree(node, now);
        if (now.size() == known.before.size() && still_as_taken(known.before)) {
            for (const NodeState& s : known.after) {
                s.node->op = s.op;
                s.node->need = s.need;
                s.node->walked = s.walked;
                s.node->desc = s.desc;
                s.node->loc = s.loc;
            }
            preferred_index_reg = known.preferred_index_after;
            gpage_state = known.gpage_after;
            return 0;
        }
    }
    std::vector<NodeState> before;
    take_subtree(node, before);
    unsigned r = gen_node_once(node, want, free, type);
    if (r == 0) {
        Failure& f = attempts[attempt_of(node, want, free, type)];
        f.before = std::move(before);
        f.after.clear();
        for (const NodeState& s : f.before)
            f.after.push_back({s.node, s.node->op, s.node->need, s.node->walked, s.node->desc, s.node->loc});
        f.preferred_index_after = preferred_index_reg;
        f.gpage_after = gpage_state;
    }
    return r;
}
