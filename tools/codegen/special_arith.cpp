// Short sequences for a few arithmetic shapes: mul for two unsigned bytes,
// emul/emuls (and emacs) for 16-bit operands with a 32-bit product, ediv and
// a shift for a long divided into 16 bits, and joins of a value shifted by
// 8 or 16 with a narrower one. Each gives 0 when its shape does not apply.
#include <string>

#include "tools/codegen/asm_writer.h"
#include "tools/codegen/code_state.h"
#include "tools/codegen/expr_gen.h"
#include "tools/codegen/gen_options.h"
#include "tools/codegen/template_engine.h"

namespace {

constexpr int kOpCast = 102;
constexpr int kOpShiftLeft = 151;
constexpr int kOpShiftRight = 160;
constexpr int kOpAddAssign = 142;

const TemplateEntry kHighByteOr = {0x45, 0x82, 0x00, 0x00, "N3aa R"};
// The text is empty because no instruction is needed: with one half in X and the other in D, the
// long value is already complete.
const TemplateEntry kHighWordJoin = {0x55, 0x45, 0x00, 0x00, ""};
const TemplateEntry kULongBy8000 = {0x48, 0x0F, 0x00, 0x00, "D4a; tfr x,dI;D5b;D5a"};
const TemplateEntry kSignedLongDivide = {0x46, 0x53, 0x00, 0x00, " exg x,yI; edivsI"};
// ediv divides Y:D by X, so the exchange brings the high word of the dividend into Y and the
// divisor into X.
const TemplateEntry kUnsignedLongDivide = {0x48, 0x55, 0x00, 0x00, " exg x,yI; ediv"};
const TemplateEntry kByteMultiply = {0x42, 0xA2, 0x00, 0x00, "Maa BR; mul"};
// Only readies the operand; gen_long_shift expands the shift text itself afterwards.
const TemplateEntry kLongShiftOperand = {0x98, 0x0F, 0x00, 0x00, ""};
const TemplateEntry kMacOperands = {0x85, 0x85, 0x00, 0x00, "O"};
constexpr const char* kMacText = " emacs L";

// The signedness letter of the word multiplication entry (its text), read
// by its handler.
const char* mul_sign = "u";

int container(int t) {
    if (t == kTypeLongField) return kTypeULong;
    if (t == kTypeIntField) return kTypeUInt;
    if (t == kTypeCharField) return kTypeUChar;
    return t;
}

// The operand of a cast to one of the types `a`, `b`, or the node itself.
CodeNode* uncast(CodeNode* n, int a, int b) {
    // Removes one cast at most, and only if it leads to one of the two given types.
    if (n->op == kOpCast) {
        int t = type_code(n->desc.type);
        if (t == a || t == b) return left_of(n);
    }
    return n;
}

bool positive_constant(const CodeNode* n) { return is_plain_constant(n) && n->desc.offset > 0; }

// Puts a node's operands back when it goes out of scope.
struct OperandSwap {
    CodeNode* node;
    CodeNode* left;
    CodeNode* right;
    OperandSwap(CodeNode* n, CodeNode* l, CodeNode* r) : node(n), left(n->desc.aux), right(n->desc.right) {
        n->desc.aux = l;
        n->desc.right = r;
    }
    ~OperandSwap() {
        node->desc.aux = left;
        node->desc.right = right;
    }
};

// A long constant narrowed to 16 bits when its value allows.
int narrowed_type(const CodeNode* n, int own, int other) {
    // Long 40000 becomes unsigned int and long -5 becomes int. A value that fits both, such as
    // 100, follows the other operand: unsigned int beside an unsigned type, int otherwise. An
    // unsigned long with its top bit set reads as negative here and stays long.
    if (!is_plain_constant(n) || (own != kTypeLong && own != kTypeULong)) return own;
    int32_t v = n->desc.offset;
    if (own == kTypeLong && v >= -32768 && v <= -1) return kTypeInt;
    if (own == kTypeULong && v < 0) return own;
    if (v >= -32768 && v <= 32767) return (other == kTypeUChar || other == kTypeUInt) ? kTypeUInt : kTypeInt;
    if (v >= 0 && v <= 65535) return kTypeUInt;
    return own;
}

// Replaces the low four bits and keeps the rest of the type word.
void set_type_code(CodeNode* n, int t) { n->desc.type = static_cast<TypeWord>((n->desc.type & ~0x0F) | t); }

}  // namespace

unsigned gen_char_op(CodeNode* node, unsigned want, unsigned free) {
    CodeNode* l = uncast(left_of(node), kTypeInt, kTypeUInt);
    CodeNode* r = uncast(right_of(node), kTypeInt, kTypeUInt);
    auto byte_type = [](const CodeNode* n) {
        int t = type_code(n->desc.type);
        return t == kTypeUChar || t == kTypeCharField;
    };
    if (!byte_type(l)) return 0;
    // A constant must fit a byte and be at least 5: a factor of 10 goes on, while 4 gives 0 and is
    // left to the caller.
    if (!byte_type(r) && !(is_plain_constant(r) && r->desc.offset >= 5 && r->desc.offset <= 255)) return 0;
    // The casts are bypassed only while the template runs; leaving the scope puts them back on
    // success and failure alike.
    OperandSwap swap(node, l, r);
    return gen_by_template(node, want, free, &kByteMultiply);
}

unsigned gen_widening_mul(CodeNode* node, unsigned want, unsigned free, CodeNode* dest) {
    if (!(free & kRegX)) return 0;
    // With `dest` the product is accumulated into it by emacs, which is possible only for an
    // add-assign node.
    if (dest && dest->op != kOpAddAssign) return 0;
    CodeNode* l = uncast(left_of(node), kTypeLong, kTypeULong);
    CodeNode* r = uncast(right_of(node), kTypeLong, kTypeULong);
    TypeWord l_type = l->desc.type, r_type = r->desc.type;
    int f = container(type_code(l_type));
    int h = container(type_code(r_type));
    int nf = narrowed_type(l, f, h);
    // Gets the already narrowed left type, so a small constant on the right takes its signedness
    // from what the left operand has become.
    int nh = narrowed_type(r, h, nf);
    if (nf > 5 || nh > 5) return 0;
    const char* sign;
    if (nf == kTypeUChar || nf == kTypeUInt) {
        sign = "u";
        // An unsigned char beside a signed operand can use "s", since 0 to 255 is also valid as a
        // signed word. A full unsigned word cannot, hence "y" here and "d" for the mirrored case.
        // A positive constant on the right leaves the pair unsigned.
        if ((nh == kTypeSChar || nh == kTypeInt) && !positive_constant(r)) sign = nf == kTypeUChar ? "s" : "y";
    } else {
        sign = "s";
        if (nh == kTypeUInt && !(is_plain_constant(r) && r->desc.offset >= 0 && r->desc.offset < 0x8000)) sign = "d";
    }
    // emacs multiplies signed words, so other pairs are refused, before any node has been altered.
    if (dest && *sign != 's') return 0;
    if (nf != f) set_type_code(l, nf);
    if (nh != h) set_type_code(r, nh);
    // Kept so that an enclosing multiplication finds its own letter again after this one returns.
    const char* saved_sign = mul_sign;
    mul_sign = sign;
    const TemplateEntry word_multiply = {0x45, 0x55, 0x80, 9, mul_sign};
    unsigned result;
    {
        OperandSwap swap(node, l, r);
        result = gen_by_template(node, want, free, dest ? &kMacOperands : &word_multiply);
    }
    // OperandSwap restores only the operand links; the narrowed types have to be put back by hand.
    l->desc.type = l_type;
    r->desc.type = r_type;
    if (result && dest) {
        if (!expand_template(dest, kMacText, result)) result = 0;
    } else if (result) {
        node->loc.addr_class = kClassXD;
        if (node->need & 0x0800) result &= ~kRegX;
    }
    mul_sign = saved_sign;
    return result;
}

unsigned gen_pow2_divide(CodeNode* node, unsigned want, unsigned free) {
    CodeNode* l = left_of(node);
    CodeNode* r = right_of(node);
    int rt = type_code(r->desc.type);
    if (rt == kTypeCharField) rt = kTypeUChar;
    if (rt >= 6) return 0;
    int lt = type_code(l->desc.type);
    if (lt != kTypeLong && lt != kTypeULong) return 0;
    bool shift = node->op == kOpShiftRight;
    if (shift && lt == kTypeLong) return 0;
    // A constant divisor with bit 15 clear has the same value as a signed or unsigned word, so the
    // two mixed-sign refusals below need not apply: a long divided by the constant 1000u passes,
    // by an unsigned variable it does not.
    bool positive = shift || (is_plain_constant(r) && !(r->desc.offset & 0x8000));
    if (lt == kTypeLong && rt == kTypeUInt && !positive) return 0;
    if (lt == kTypeULong && rt == kTypeInt && !positive) return 0;
    unsigned result;
    // The full comparison keeps out -32768, whose low 16 bits are also 0x8000. Dividing by 0x8000
    // needs no ediv: the quotient is the high word doubled plus the top bit of the low word, so
    // 0x0001:0x8000 gives 3. That is why this case precedes the inline_ediv test.
    if (lt == kTypeULong && is_plain_constant(r) && (r->desc.offset & 0xFFFF) == 0x8000 &&
        r->desc.offset == 0x8000) {
        result = gen_by_template(node, want, free, &kULongBy8000);
        if (!result) return 0;
        // The quotient stays in a register its user releases, like the X:D pair it came from.
        uint16_t need = node->need;
        set_loc(node, kTypeUInt, 0, kClassD, 0);
        node->need = need;
        return result | kRegX;
    }
    if (!opt.inline_ediv) return 0;
    bool is_signed = lt == kTypeLong;
    result = gen_by_template(node, want, free, is_signed ? &kSignedLongDivide : &kUnsignedLongDivide);
    if (!result) return 0;
    // Read before set_loc and written back after it, so that moving the result to a new location
    // does not change `need`.
    uint16_t need = node->need;
    set_loc(node, is_signed ? kTypeInt : kTypeUInt, 0, kClassY, 0);
    node->need = need;
    // The quotient is in Y, while D holds the remainder and X the divisor, so both are added to
    // the registers reported.
    return result | kRegD | kRegX;
}

namespace {

unsigned gen_high_byte_op(CodeNode* node, unsigned want, unsigned free) {
    (void)want;
    if (!(free & kRegD)) return 0;
    CodeNode* operands[2] = {left_of(node), right_of(node)};
    // The shifted byte may stand on either side, as in `(hi << 8) | lo` or `lo | (hi << 8)`.
    for (int i = 0; i < 2; ++i) {
        CodeNode* s = operands[i];
        int st = type_code(s->desc.type);
        if (s->op != kOpShiftLeft || (st != kTypeInt && st != kTypeUInt)) continue;
        CodeNode* count = right_of(s);
        if (!is_plain_constant(count) || count->desc.offset != 8) continue;
        CodeNode* c = uncast(left_of(s), kTypeInt, kTypeUInt);
        int ct = type_code(c->desc.type);
        // Either signedness will do, because a shift by 8 pushes any extension bits out of the
        // 16-bit result.
        if (ct != kTypeSChar && ct != kTypeUChar) continue;
        // The byte must be usable directly as an operand, since it is applied to A, the high half
        // of D, while the other value occupies D.
        if (!(tree_operand_class(c, free) & (FORM_MEM | FORM_IND_ACC))) continue;
        // Matching works on a copy, so a failure leaves this node's operands and location as they
        // were; only `loc` and `need` are taken over on success.
        CodeNode join = *node;
        join.desc.aux = operands[1 - i];
        join.desc.right = c;
        unsigned result = gen_by_template(&join, FORM_D, free, &kHighByteOr);
        if (!result) return 0;
        node->loc = join.loc;
        node->need = join.need;
        node->loc.type = node->desc.type;
        return result;
    }
    return 0;
}

}  // namespace

unsigned gen_long_high_word_op(CodeNode* node, unsigned want, unsigned free) {
    (void)want;
    int t = type_code(node->desc.type);
    if (t == kTypeInt || t == kTypeUInt) return gen_high_byte_op(node, want, free);
    if (t != kTypeLong && t != kTypeULong) return 0;
    // The result fills X:D, so both registers must be free before anything is generated.
    if ((free & (kRegD | kRegX)) != (kRegD | kRegX)) return 0;
    CodeNode* operands[2] = {left_of(node), right_of(node)};
    for (int i = 0; i < 2; ++i) {
        CodeNode* s = operands[i];
        int st = type_code(s->desc.type);
        if (s->op != kOpShiftLeft || (st != kTypeLong && st != kTypeULong)) continue;
        CodeNode* count = right_of(s);
        if (!is_plain_constant(count) || count->desc.offset != 16) continue;
        CodeNode* v = uncast(left_of(s), kTypeLong, kTypeULong);
        int vt = type_code(v->desc.type);
        if (!(vt < 6 || vt == kTypeCharField)) continue;
        CodeNode* w = operands[1 - i];
        // A signed low word would spread its sign into the high word, and the halves could then no
        // longer simply be placed side by side.
        if (type_code(w->desc.type) != kTypeUInt) continue;
        CodeNode join = *node;
        join.desc.aux = v;
        join.desc.right = w;
        unsigned saved = preferred_index_reg;
        // Steers the shifted value into X, the high half of the result. The old preference is
        // restored before the result is tested, so a failure cannot leave it changed.
        preferred_index_reg = kRegX;
        unsigned result = gen_by_template(&join, FORM_XY, free, &kHighWordJoin);
        preferred_index_reg = saved;
        if (!result) return 0;
        node->loc = join.loc;
        node->need = join.need;
        node->loc.addr_class = kClassXD;
        node->loc.type = node->desc.type;
        if (node->need & 0x0800) result &= ~kRegD;
        return result;
    }
    return 0;
}

namespace {

// Joins template pieces with ";".
std::string joined(std::initializer_list<std::string> pieces) {
    std::string s;
    for (const std::string& p : pieces) {
        // Empty pieces vanish together with their separator: a left shift by 24 has no middle part
        // and gives "Maa UVL;Qb; tfr Id,x;Qa". No ";" is added after a label's ":".
        if (p.empty()) continue;
        if (!s.empty() && s.back() != ';' && s.back() != ':') s += ';';
        s += p;
    }
    return s;
}

std::string repeat(const char* piece, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += (i ? ";" : "") + std::string(piece);
    return s;
}

// The text of a long shift by `c` (8 or more) of the operand L in memory;
// `count` is the count operand, lowered for the loop forms.
std::string long_shift_text(bool left, bool is_unsigned, int c, CodeNode* l, CodeNode* count) {
    bool s12x = opt.processor >= 3;
    // If the operand is addressed through X, loading X loses the address, so X may be overwritten
    // only by the last read. The forms picked by this flag keep to that order.
    bool through_x = l->loc.addr_class == kClassX;
    if (left) {
        // No operand bit survives 32 or more places, so the operand is not read at all.
        if (c >= 32) return "Qa;Qb; tfr Id,x";
        if (c >= 24) {
            int n = c - 24;
            // Beyond five places it is shorter to shift the other way and move a byte: for c = 30,
            // n is 6, and two opposite shifts across D replace six single ones.
            std::string mid = n <= 5 ? repeat("D4a", n) : joined({repeat("D2d", 8 - n), " tfr Ib,a;Qb"});
            return joined({"Maa UVL;Qb", mid, " tfr Id,x;Qa"});
        }
        if (c >= 16) {
            int n = c - 16;
            if (n == 0) return "Mx UHL;Qa;Qb";
            // The low word becomes the high one, so it is shifted in D first, then copied to X
            // before D is cleared.
            return joined({"Md UHL", repeat("D4d", n), " tfr Id,x;Qa;Qb"});
        }
        int n = c - 8;
        // Moving whole bytes already accounts for 8 places, and the loop takes its number of turns
        // from this operand: a count of 11 leaves 3.
        count->loc.offset -= 8;
        if (n == 0) return "Maa UVL;Mx VL;Qb";
        if (n == 1) return "Maa UVL;Mx VL;D4a;YD5b;D5a;YQb";
        return "Maa UVL;Mx VL;Mab BR;T:D4a;YD5b;D5a;Y dbne bI,T";
    }
    if (is_unsigned) {
        if (c >= 32) return "Qa;Qb; tfr Id,x";
        if (c >= 24) {
            int n = c - 24;
            // The mirrored shortcut: for c = 31, n is 7, and one left shift across D replaces
            // seven right shifts.
            std::string tail = n <= 5 ? repeat("D2b", n) : joined({repeat("D4d", 8 - n), " exg Ia,d"});
            return joined({"Mab HL;Qa; tfr Ia,x", tail});
        }
        if (c >= 16) return joined({s12x ? "Md HL;QxI" : "Md HL;Mx #II0", repeat("D2d", c - 16)});
        int n = c - 8;
        count->loc.offset -= 8;
        if (n == 0) return "Mab HL;Mx VL;Qa;Y";
        if (n == 1) return s12x ? "Mab HL;Mx VL;Qa;D2b;D3x;Y" : "Mab HL;Mx VL;Qa;D2b;YD3a;D3b";
        if (s12x) return "Mab HL;Mx VL;Maa BR;T:D2b;D3x; dbne aI,T;Y";
        if (opt.inline_calls) return "Mab HL;Mx VL;Maa BR;T:D2b;YD3a;D3b;Y dbne aI,T;Y";
        // The loop becomes a helper call here; gen_long_shift recognises the helper by its name in
        // this text, so the two spellings must agree.
        return "Mab HL;Mx VL;Maa BR;Klursha";
    }
    // Only copies of the sign bit remain, so both words are filled from the sign of the high byte.
    if (c >= 31) return "Mab HL;Eb,d; tfr Ia,b; tfr Id,x";
    if (c >= 24) return joined({"Mab HL;Eb,d;Ea,x", repeat("D1b", c - 24)});
    if (c >= 16) {
        int n = c - 16;
        // The sign word comes from a branch: the assembler takes no
        // "sex d,x" on any processor type.
        std::string load = through_x ? "Qa;Qb;Mx HL;Y bpl T;Ax -1,x" : "Mx #II0;Md HL; bpl T;Ax -1,x";
        return n == 0 ? load : load + ";T:" + repeat("D1a;D3b", n);
    }
    int n = c - 8;
    count->loc.offset -= 8;
    if (n == 0) return through_x ? "Mab HL;Eb,d;Mx VL;Y" : "Maa HL;Ea,x;Md VL";
    if (n == 1) return "Mab HL;Eb,d;Mx VL;D1b;YD3a;D3b";
    return "Mab HL;Mx VL;Maa BR;T:D1b;YD3a;D3b;Y dbne aI,T; sex Ib,d;Y";
}

}  // namespace

unsigned gen_long_shift(CodeNode* node, unsigned want, unsigned free) {
    CodeNode* l = left_of(node);
    CodeNode* count = right_of(node);
    // Counts below 8 gain nothing from moving whole bytes and give 0, as do variable counts.
    if (!is_plain_constant(count) || count->desc.offset < 8) return 0;
    bool left = node->op == kOpShiftLeft;
    if (!left && node->op != kOpShiftRight) return 0;
    int c = count->desc.offset;
    CodeState state;
    // Whether D and X are both available is known only after the operand has been generated, so
    // every later failure must restore this state.
    save_code_state(state, 0);
    unsigned r = gen_by_template(node, want, free, &kLongShiftOperand);
    if (!r) return 0;
    // Registers that only hold the operand's location can be reused by the shift, so they count as
    // available too.
    RegisterMask released = loc_registers(node, false);
    if (((r | released) & (kRegD | kRegX)) != (kRegD | kRegX)) {
        restore_code_state(state);
        return 0;
    }
    bool is_unsigned = type_code(l->desc.type) == kTypeULong;
    // Must follow the operand's generation, because the choice of text looks at the address class
    // in `l->loc`.
    std::string text = long_shift_text(left, is_unsigned, c, l, count);
    if (text.find("Klursha") != std::string::npos) note_helper("lursha");
    if (!expand_template(node, text, r | released)) {
        restore_code_state(state);
        return 0;
    }
    // The shift overwrites D and X, so neither still holds what it had on entry.
    entry_regs() &= static_cast<uint16_t>(~(kRegD | kRegX));
    set_loc(node, node->desc.type, 0, kClassXD, 0);
    node->need = 0x0800;
    // D and X now carry the result and are therefore withheld from the returned mask.
    return (r | released) & ~(kRegD | kRegX);
}
