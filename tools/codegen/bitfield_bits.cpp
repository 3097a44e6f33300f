// One-bit bit-fields in memory assigned from a single bit: the copy is a
// brset/brclr on the source bit around a bset/bclr of the destination bit,
// with no register loaded.
#include <string>

#include "tools/codegen/code_state.h"
#include "tools/codegen/conditions.h"
#include "tools/codegen/expr_gen.h"
#include "tools/codegen/function_text.h"
#include "tools/codegen/handler_text.h"
#include "tools/codegen/template_engine.h"

namespace {

constexpr int kOpComplement = 67, kOpNot = 90, kOpCast = 102, kOpIndirect = 107, kOpAndAssign = 134, kOpAssign = 136,
              kOpOrAssign = 141, kOpEqual = 148, kOpNotEqual = 155, kOpConditional = 159, kOpAnd = 193,
              kOpPlus = 222;

// A bit mask as the template wants it: the number, then bytes 0x01 (which
// the writer skips) up to three characters.
std::string mask_text(int bit) {
    std::string s = std::to_string(1 << bit);
    while (s.size() < 3) s += '\x01';
    return s;
}

bool in_memory(const CodeNode* n, unsigned free) {
    return (tree_operand_class(n, free) & (FORM_MEM | FORM_IND_ACC)) != 0;
}

void set_type_code(CodeNode* n, int t) { n->desc.type = static_cast<TypeWord>((n->desc.type & ~0x0F) | t); }

// The place of an operand's byte offset: a leaf's own offset, or the
// constant of the pointer it is reached through. Null when there is none.
int32_t* byte_offset_of(CodeNode* n) {
    if (n->op == 0) return &n->desc.offset;
    if (n->op != kOpIndirect) return nullptr;
    CodeNode* p = left_of(n);
    if (p->op == 0 && p->desc.level == 0) return &p->desc.offset;
    if (p->op == kOpPlus && is_plain_constant(right_of(p))) return &right_of(p)->desc.offset;
    return nullptr;
}

// Undoes the changes of an attempt that does not take the form.
struct Undo {
    struct Type {
        CodeNode* n;
        TypeWord t;
    };
    Type types[2] = {};
    int type_count = 0;
    int32_t* offsets[2] = {};
    int offset_count = 0;
    void type(CodeNode* n) { types[type_count++] = {n, n->desc.type}; }
    void offset(int32_t* p) { offsets[offset_count++] = p; }
    void run() {
        for (int i = 0; i < type_count; ++i) types[i].n->desc.type = types[i].t;
        for (int i = 0; i < offset_count; ++i) --*offsets[i];
    }
};

}  // namespace

unsigned gen_bit_copy(CodeNode* node, unsigned want, unsigned free) {
    int op = node->op;
    if (op != kOpAssign && op != kOpAndAssign && op != kOpOrAssign) return 0;
    CodeNode* l = left_of(node);
    CodeNode* source = right_of(node);
    if (!l || !source || !in_memory(l, free)) return 0;
    int lt = type_code(l->desc.type);
    if (lt != kTypeIntField && lt != kTypeCharField) return 0;
    int lwidth = field_width(l->desc.type);
    if (lwidth != 1 && op != kOpOrAssign) return 0;
    int lbit = field_offset(l->desc.type);

    while (source->op == kOpCast) source = left_of(source);
    CodeNode* s = source;
    int inv = 0;
    bool replace = false;
    // A source tested against 0 (rather than assigned) must be one bit wide.
    bool tested = false;
    if (s->op == kOpComplement) {
        s = left_of(s);
        inv = 1;
    } else if ((s->op == kOpEqual || s->op == kOpNotEqual) && is_plain_constant(right_of(s)) &&
               right_of(s)->desc.offset == 0) {
        // A bit tested against 0: == 0 is its complement.
        inv = s->op == kOpEqual ? 1 : 0;
        s = left_of(s);
        while (s->op == kOpCast) s = left_of(s);
        tested = true;
    } else if (s->op == kOpNot) {
        // !x of a single bit is its complement.
        s = left_of(s);
        while (s->op == kOpCast) s = left_of(s);
        inv = 1;
        tested = true;
    } else if (s->op == kOpConditional) {
        CodeNode* test = left_of(s);
        CodeNode* yes = s->desc.when_true;
        CodeNode* no = right_of(s);
        if (!test || !yes || !no || !is_plain_constant(yes) || !is_plain_constant(no)) return 0;
        if (test->op != kOpNotEqual && test->op != kOpEqual) return 0;
        if (!is_plain_constant(right_of(test)) || right_of(test)->desc.offset != 0) return 0;
        int32_t a = yes->desc.offset, b = no->desc.offset;
        bool ne = test->op == kOpNotEqual;
        if (a == 1 && b == 0) inv = ne ? 0 : 1;
        else if (a == 0 && b == 1) inv = ne ? 1 : 0;
        else return 0;
        s = left_of(test);
        replace = true;
        tested = true;
    }

    Undo undo;
    int sbit;
    bool source_one_bit;
    int container;
    if (s->op == kOpAnd && is_plain_constant(right_of(s))) {
        if (type_code(s->desc.type) > 5) return 0;
        uint32_t m = static_cast<uint32_t>(right_of(s)->desc.offset) & 0xFFFF;
        container = type_code(s->desc.type) < 3 ? kTypeCharField : kTypeIntField;
        s = left_of(s);
        while (s->op == kOpCast) s = left_of(s);
        // A char promoted for the & is still one byte in memory.
        int own = type_code(s->desc.type);
        if (own == kTypeSChar || own == kTypeUChar || own == kTypeCharField) container = kTypeCharField;
        if (m == 0 || (m & (m - 1)) || !in_memory(s, free)) return 0;
        sbit = 0;
        while (!(m & 1)) {
            m >>= 1;
            ++sbit;
        }
        // Stored or combined as a value, x & 2^n is 0 or 2^n: only its bit 0
        // is the field's bit 0 (f = x & 8 stores 0 in a one-bit field; the
        // copy of bit 3 stored 1). Tested against 0, any bit is the value.
        if (sbit != 0 && !tested) return 0;
        if (is_bitfield_type(type_code(s->desc.type))) sbit += field_offset(s->desc.type);
        if (sbit > 15 || (container == kTypeCharField && sbit > 7)) return 0;
        if (lwidth == 1) {
            undo.type(s);
            set_type_code(s, container);
            replace = true;
        }
        source_one_bit = true;
    } else if ((type_code(s->desc.type) == kTypeIntField || type_code(s->desc.type) == kTypeCharField) &&
               in_memory(s, free)) {
        sbit = field_offset(s->desc.type);
        container = type_code(s->desc.type);
        source_one_bit = field_width(s->desc.type) == 1;
    } else {
        return 0;
    }
    if ((lwidth != 1 || tested) && !source_one_bit) {
        undo.run();
        return 0;
    }

    // Byte addressing: bits 0 to 7 of an int lie in its second byte.
    if (lt == kTypeIntField) {
        if (lbit < 8) {
            int32_t* at = byte_offset_of(l);
            if (!at) {
                undo.run();
                return 0;
            }
            ++*at;
            undo.offset(at);
        } else {
            lbit -= 8;
        }
    }
    undo.type(l);
    set_type_code(l, kTypeCharField);
    if (container == kTypeIntField) {
        if (sbit >= 8) {
            sbit -= 8;
        } else {
            int32_t* at = byte_offset_of(s);
            if (!at) {
                undo.run();
                return 0;
            }
            ++*at;
            undo.offset(at);
        }
        if (undo.type_count < 2) undo.type(s);
        set_type_code(s, kTypeCharField);
    }
    CodeNode* saved_right = right_of(node);
    // The template reads the source bit itself: the node's right operand
    // becomes the bit's object (casts, complement and ?: are folded into the
    // branch sense).
    (void)replace;
    node->desc.right = s;

    if (op == kOpOrAssign) inv ^= 1;
    std::string cond = inv ? "clr" : "set";
    std::string src = mask_text(sbit), dst = mask_text(lbit);
    static std::string text;
    if (op == kOpAndAssign) text = " br" + cond + " BR," + src + ",T; bclr L," + dst;
    else if (op == kOpOrAssign) text = " br" + cond + " BR," + src + ",T; bset L," + dst;
    else text = " br" + cond + " BR," + src + ",T; bclr L," + dst + "; bra $$;T: bset L," + dst;
    const TemplateEntry entry = {0x9D, 0x9D, 0x00, 0x00, text.c_str()};
    unsigned r = gen_by_template(node, want, free, &entry);
    // The tree is left as it was, whether the form is taken or not: the
    // operands' places are known by now, and a caller that takes the code
    // back (to try another order of evaluation) generates the node again
    // from its own operands, with the complement, test or mask they hold.
    node->desc.right = saved_right;
    undo.run();
    if (!r) return 0;
    code_size += op == kOpAssign ? 3 : 2;
    return r;
}

unsigned gen_bit_from_condition(CodeNode* node, unsigned want, unsigned free) {
    (void)want;
    int op = node->op;
    if (op != kOpAssign && op != kOpAndAssign && op != kOpOrAssign) return 0;
    CodeNode* d = left_of(node);
    CodeNode* e = right_of(node);
    if (!d || !e) return 0;
    if (!(tree_operand_class(d, free) & FORM_MEM)) return 0;
    int dt = type_code(d->desc.type);
    if (dt == kTypeLongField || !(free & kRegD) || !(free & (kRegX | kRegY))) return 0;
    int dbit = 0, width = 0;
    if (dt == kTypeIntField || dt == kTypeCharField) {
        dbit = field_offset(d->desc.type);
        width = field_width(d->desc.type);
    } else if (op == kOpOrAssign && dt <= kTypeUInt) {
        if (dt == kTypeInt || dt == kTypeUInt) dt = kTypeIntField;
    } else {
        return 0;
    }
    if (op != kOpOrAssign && width != 1) return 0;

    int flag = op == kOpAndAssign ? 1 : 0;
    switch (e->op) {
        case 90: case 130: case 143: case 144: case kOpEqual: case 149: case 150: case kOpNotEqual: case 157:
            break;
        case kOpConditional: {
            CodeNode* yes = e->desc.when_true;
            CodeNode* no = right_of(e);
            if (!yes || !no || !is_plain_constant(yes) || !is_plain_constant(no)) return 0;
            if (yes->desc.offset == 1 && no->desc.offset == 0) {
                e = left_of(e);
            } else if (yes->desc.offset == 0 && no->desc.offset == 1) {
                e = left_of(e);
                flag ^= 1;
            } else {
                return 0;
            }
            break;
        }
        default: return 0;
    }

    TypeWord own_type = d->desc.type;
    int byte_adjust = 0;
    if (dt == kTypeIntField) {
        if (dbit < 8) byte_adjust = 1;
        else dbit -= 8;
    }
    CodeState start;
    save_code_state(start, 0);
    set_type_code(d, kTypeCharField);
    unsigned b = gen_node(d, FORM_MEM, free, kTypeCharField);
    if (!b) {
        d->desc.type = own_type;
        restore_code_state(start);
        return 0;
    }
    {
        CodeState trial;
        save_code_state(trial, 0);
        unsigned ok = gen_node(e, 0x409E, b, 0);
        restore_code_state(trial);
        if (!ok) {
            d->desc.type = own_type;
            restore_code_state(start);
            return 0;
        }
    }
    node->loc = d->loc;
    node->loc.type = node->desc.type;
    Label t = flag ? jump_if_true(e, 0, 0, b) : jump_if_false(e, 0, 0, b);
    std::string mask = mask_text(dbit);
    text_append(op == kOpAndAssign ? " bclr " : " bset ");
    emit_operand(d, byte_adjust, 'B');
    text_append("," + mask);
    Label u = 0;
    if (op == kOpAssign) {
        u = take_label();
        text_append("; bra " + label_ref(u));
    }
    text_append(";" + label_ref(t) + ":;");
    if (op == kOpAssign) {
        text_append(" bclr ");
        emit_operand(d, byte_adjust, 'B');
        text_append("," + mask + ";" + label_ref(u) + ":;");
        code_size += 6;
    } else {
        code_size += 2;
    }
    // The tree keeps its own type: the caller may take this code back and
    // generate the node again (another order of evaluation).
    d->desc.type = own_type;
    return b;
}
