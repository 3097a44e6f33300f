// The code state, registers, operand forms and node helpers.
#include "tools/codegen/code_state.h"

#include <cmath>
#include <cstring>

#include "tools/codegen/asm_writer.h"
#include "tools/codegen/conditions.h"
#include "tools/codegen/diagnostics.h"
#include "tools/codegen/function_text.h"
#include "tools/codegen/gen_options.h"

// Keeps the running counters of the function being generated, so that a caller can checkpoint
// them, try some code and rewind when the attempt fails. The classification routines turn an
// operand's level, address class and attribute bits into form bits. They also consult the entry
// registers and the GPAGE state, so the answer for one operand can change as code is generated.
// The rest converts between register classes, masks and names, edits expression nodes in place,
// and renders numbers and floating constants for the target.
int32_t code_size = 0;
int32_t short_frame_refs = 0;
int32_t push_depth = 0;
Label literal_label_floor = 0;

const uint8_t kToUnsigned[16] = {0, 2, 2, 5, 4, 5, 8, 7, 8, 9, 10, 5, 5, 13, 14, 0};
const uint8_t kPromote[16] = {0, 3, 3, 3, 5, 5, 6, 8, 8, 9, 10, 5, 5, 5, 14, 0};

uint16_t& entry_regs() { return func.entry_register_mask; }

void drop_entry(RegisterMask m) { entry_regs() &= static_cast<uint16_t>(~m); }

// Copies counters and positions only, not the text itself. The tag has no effect here;
// restore_code_state hands it back to the caller.
void save_code_state(CodeState& s, uint16_t tag) {
    s.next_label = next_label;
    s.entry_regs = entry_regs();
    s.code_size = code_size;
    s.short_frame_refs = short_frame_refs;
    s.text_mark = ftext.mark;
    s.text_pos = ftext.pos;
    s.frame_low = func.frame_low;
    s.frame_top = func.frame_top;
    s.push_depth = push_depth;
    s.tag = tag;
    s.page_use = func.page_use;
}

uint16_t restore_code_state(const CodeState& s) {
    // Labels already given to string literals must not be handed out again. With a saved counter
    // of 12 and a floor of 15, counting resumes at 15.
    next_label = s.next_label > literal_label_floor ? s.next_label : literal_label_floor;
    entry_regs() = s.entry_regs;
    code_size = s.code_size;
    short_frame_refs = s.short_frame_refs;
    ftext.mark = s.text_mark;
    ftext.pos = s.text_pos;
    // A recorded branch sits one past the text position at which it was noted, so one noted right
    // at the checkpoint is dropped too. If it stayed, shorten_local_branches would later patch a
    // mnemonic over unrelated text.
    forget_local_branches_after(s.text_pos);
    func.frame_low = s.frame_low;
    func.frame_top = s.frame_top;
    push_depth = s.push_depth;
    func.page_use = s.page_use;
    return s.tag;
}

// Leaves the label counter, the literal floor and the text positions alone, so label numbers keep
// running from one function to the next.
void reset_code_state() {
    // 0x5F sets the bits of D, X, Y, DPAGE, EPAGE and PPAGE; SP and GPAGE start clear.
    entry_regs() = 0x5F;
    func.frame_low = func.frame_top = 0;
    push_depth = 0;
    func.page_use = 0;
    code_size = 0;
    short_frame_refs = 0;
}

OperandForm class_forms(uint8_t c) {
    static constexpr OperandForm kForms[16] = {
        FORM_IMM,
        FORM_SP,
        FORM_IMM,
        FORM_IMM | FORM_XY,
        FORM_D,
        FORM_XY,
        FORM_D | FORM_XY,
        FORM_MEM | FORM_IND_ACC | FORM_XY,
        FORM_MEM | FORM_IND_ACC,
        FORM_MEM,
        FORM_MEM | FORM_IMM,
        FORM_XY | FORM_REG_OFS,
        FORM_MEM | FORM_IMM | FORM_IND_ACC,
        FORM_D | FORM_IMM,
        FORM_PAGED,
        FORM_GLOBAL,
    };
    // The class kind is the high nibble and the low one is ignored: 0x35 selects entry 3, an
    // immediate or X/Y. A byte shifted by 4 cannot exceed 15, so the index needs no check.
    return kForms[c >> 4];
}

namespace {
struct ClassInfo {
    int cls;
    const char* name;
    RegisterMask mask;
};
// Order matters for lookups by mask, which take the first match: 0x03 gives class 11 ("x:d")
// rather than 13, and 0x20 gives 16 rather than 17.
constexpr ClassInfo kClasses[] = {
    {8, "d", 0x01},   {9, "x", 0x02},  {10, "y", 0x04}, {11, "x:d", 0x03}, {13, "d,x", 0x03},
    {14, "d,y", 0x05}, {12, "d,s", 0x21}, {16, "s", 0x20}, {17, "s", 0x20},
};
}  // namespace

std::string_view class_register_name(int cls) {
    for (const ClassInfo& c : kClasses)
        if (c.cls == cls) return c.name;
    return "s";
}

std::string_view mask_register_name(RegisterMask mask) {
    for (const ClassInfo& c : kClasses)
        if (c.mask == mask) return c.name;
    return "s";
}

int register_of_mask(RegisterMask mask) {
    for (const ClassInfo& c : kClasses)
        if (c.mask == mask) return c.cls;
    // A combination without a row, such as X with Y (0x06), gives 0, the class that place_form
    // treats as no register.
    return 0;
}

RegisterMask class_register_mask(int cls) {
    for (const ClassInfo& c : kClasses)
        if (c.cls == cls) return c.mask;
    return 0;
}

// A null or empty name counts as external. Otherwise only the first '<' is examined, and lt[1] is
// at worst the terminating null.
bool is_external_name(const char* name) {
    if (!name || !*name) return true;
    const char* lt = std::strchr(name, '<');
    return lt && lt[1] == '\'';
}

namespace {

// The forms shared by placed values and leaves at levels 2 and 1.
OperandForm memory_form(int lvl, int cls, unsigned at, const char* name, unsigned free, bool leaf) {
    if (lvl == 2) {
        if (cls == 0 && (is_external_name(name) || opt.pic)) return FORM_IND;
        if ((at & 0x4000) && !(at & 0x40)) return FORM_IND;
        if (!(at & 0x40) || (at & 0x200)) return FORM_IND_ACC;
        return FORM_PAGED;
    }
    // The tests from here on overlap and the first match wins: attributes 0x30 give the Boolean
    // bit form, not the global one.
    if (at & 0x20) return FORM_BOOL_BIT;
    // Holds only while the argument's entry registers are untouched. After drop_entry clears D,
    // the same leaf is classified as memory by the tests below.
    if (leaf && (at & 0x400) && register_argument_intact()) return FORM_D;
    if (at & 0x10) return FORM_GLOBAL;
    if ((at & 0x40) && !(at & 0x200)) return FORM_PAGED;
    if ((free & 0x400) && (cls & 0x04)) return FORM_IND;
    if (!leaf && cls == 0 && is_external_name(name) && (at & 0x1000)) return FORM_IND;
    if (!(at & 0x4000)) return (cls & 0x04) ? FORM_IND_ACC : FORM_MEM;
    // GPAGE already loaded for this object (0x08), or a far object: global
    // addressing reaches it.
    if (at & 0x48) return FORM_GLOBAL;
    // Bit 0 of the state pairs with objects lacking attribute 0x100, bit 1 with those having it. A
    // match, or neither bit set, gives the paged form. With state 1, attributes 0x4000 are paged,
    // while 0x4100 falls through to the test of `leaf` and the free GPAGE bit.
    int g = gpage_state;
    if ((g & 3) == 0) return FORM_PAGED;
    if ((g & 1) && !(at & 0x100)) return FORM_PAGED;
    if ((g & 2) && (at & 0x100)) return FORM_PAGED;
    if (leaf || (free & 0x80)) return FORM_GLOBAL;
    return FORM_PAGED;
}

OperandForm place_form(const OperandDesc& d, unsigned free, bool leaf) {
    int lvl = d.level, cls = d.addr_class;
    if (cls == 16) return FORM_SP;
    if (lvl >= 3) return FORM_IND;
    if (lvl >= 1) return memory_form(lvl, cls, d.attr, d.name, free, leaf);
    if (cls != 0) {
        // A name or offset makes the value a sum, not the bare register: class 9 with offset 4 is
        // FORM_REG_OFS, with offset 0 and no name it is FORM_XY.
        if (has_name(d.name) || d.offset != 0) return cls == 8 ? FORM_D_OFS : FORM_REG_OFS;
        if (cls == 8 || cls == 11) return FORM_D;
        if (cls == 9 || cls == 10) return FORM_XY;
        if (cls >= 12 && cls <= 14) return (free & 0x400) ? FORM_D_OFS : FORM_REG_OFS;
        return FORM_REG_OFS;
    }
    if (opt.pic && (d.space & 0x300) && has_name(d.name)) return FORM_D_OFS;
    return FORM_IMM;
}

}  // namespace

OperandForm operand_class(const CodeNode* v, unsigned free) { return place_form(v->loc, free, false); }

OperandForm tree_operand_class(const CodeNode* n, unsigned free) {
    if (n->op == 0) return place_form(n->desc, free, true);
    if (n->op == 107) {
        // What an indirection reaches is described by the space of its pointer operand, not by the
        // node's own attributes.
        SpaceFlags s = left_of(n)->desc.space;
        if (s & 0x40) return FORM_PAGED;
        if (s & 0x4000) return FORM_GLOBAL;
        return FORM_MEM;
    }
    if (passes_operand_form(n->op)) return tree_operand_class(left_of(n), free);
    // Zero means that the node has no operand form of its own, as with an arithmetic result.
    return 0;
}

RegisterMask page_register_of(unsigned at) {
    if (at & 0x4000) return kRegGpage;
    // The order decides between overlapping attributes: 0x4100 gives GPAGE because that test came
    // first, and 0x2100 gives PPAGE even where EPAGE is available.
    if (opt.processor == 1 || opt.processor == 2 || (at & 0x100)) return kRegPpage;
    if (at & 0x2000) return kRegEpage;
    return kRegDpage;
}

RegisterMask page_register_bit(const CodeNode* v) { return page_register_of(v->loc.attr); }

std::string_view page_register_text(RegisterMask reg) {
    switch (reg) {
        case kRegGpage: return "GPAGE";
        case kRegPpage: return "PPAGE";
        case kRegEpage: return "EPAGE";
        // Both names share the one mask bit kRegDpage; the processor decides which is printed.
        default: return opt.processor < 3 ? "DPAGE" : "RPAGE";
    }
}

std::string_view page_register_name(const CodeNode* v) { return page_register_text(page_register_bit(v)); }

int page_window_bits(RegisterMask reg) {
    switch (reg) {
        case kRegGpage: return 16;
        case kRegPpage: return 14;
        case kRegEpage: return 10;
        default: return 12;
    }
}

RegisterMask loc_registers(const CodeNode* v, bool with_page) {
    const OperandDesc& d = v->loc;
    if (d.addr_class == 0) {
        if (!(d.attr & 0x08)) return 0;
        if (with_page) return page_register_bit(v);
        return (v->need & 0x800) ? page_register_bit(v) : 0;
    }
    RegisterMask m = 0;
    // SP is masked out because it addresses the value without being taken up by it: class 12
    // ("d,s", 0x21) reports D alone. A class with bit 0x20 set adds no register.
    if ((v->need & 0x800) && !(d.addr_class & 0x20)) m = class_register_mask(d.addr_class) & ~kRegSP;
    if (m == 0 && d.level != 2) return 0;
    if (d.attr & 0x08) m |= page_register_bit(v);
    return m;
}

RegisterMask take_lowest_register(RegisterMask m) {
    // Isolates the lowest set bit, so D is preferred to X and X to Y: 0x06 yields 0x02. An empty
    // mask yields 0 and changes nothing.
    RegisterMask l = m & (0u - m);
    entry_regs() &= static_cast<uint16_t>(~l);
    return l;
}

bool register_argument_intact() {
    // A four-byte argument occupies D and X together, so losing either one spoils it.
    if (func.register_arg_size == 4) return (entry_regs() & 3) == 3;
    return (entry_regs() & 1) != 0;
}

// Label 10 is octal 12 and becomes ">21". Label 0 gives a bare ">".
std::string label_ref(unsigned label) {
    std::string s = ">";
    while (label) {
        s += static_cast<char>('0' + (label & 7));
        label >>= 3;
    }
    return s;
}

void clear_node(CodeNode* n) {
    n->op = 0;
    n->need = 0;
    n->walked = 0;
    n->text.clear();
    n->loc = OperandDesc{};
    n->desc = OperandDesc{};
    n->loc.name = "";
    // The name points into this node's own text, so a copied node still refers to the source's
    // buffer until its name is set again, as own_constant does.
    n->desc.name = n->text.c_str();
}

void set_loc(CodeNode* n, TypeWord type, SpaceFlags space, int cls, int level) {
    // Clearing need and offset means callers must set them after this call, as place_in_frame_temp
    // does with its offset.
    n->need = 0;
    n->loc.size = 0;
    n->loc.offset = 0;
    n->loc.name = "";
    n->loc.type = type;
    n->loc.space = space;
    n->loc.addr_class = static_cast<uint8_t>(cls);
    n->loc.level = static_cast<uint8_t>(level);
    n->loc.attr = level ? 1 : 0;
}

// Leaves name, level, attributes and need untouched; callers that reuse or build a node set those
// themselves.
void init_op_node(CodeNode* n, int op, TypeWord type, SpaceFlags space, CodeNode* left, CodeNode* right) {
    n->op = static_cast<int16_t>(op);
    n->desc.type = type;
    n->desc.space = space;
    n->desc.aux = left;
    n->desc.right = right;
}

CodeNode* take_address_of(CodeNode* n) {
    if (n->op == 107) return left_of(n);
    if (n->op != 0) panic("ADDROF2");
    if (n->desc.level == 0) panic("ADDROF1");
    n->desc.level--;
    // The type and the space both come from the attributes, so they must be read before the
    // attributes are cleared.
    n->desc.type = (n->desc.attr & 0x40) ? 8 : 5;
    n->desc.space = n->desc.attr;
    n->desc.attr = 0;
    return n;
}

SpaceFlags lvalue_space(const CodeNode* n) {
    if (n->op == 0) return n->desc.attr;
    if (n->op == 107) return left_of(n)->desc.space;
    return 0;
}

RegisterMask register_variable_mask(const CodeNode* n) {
    if (n->op == 0 && !has_name(n->desc.name) && n->desc.offset == 0 && n->desc.addr_class != 0 &&
        n->desc.level == 0)
        return class_register_mask(n->desc.addr_class);
    return 0;
}

// If 0x10 or 0x20 is set, only the bits in 0xB0 survive: 0x4130 becomes 0x30, while 0x4100 is
// unchanged.
SpaceFlags normalize_space_flags(SpaceFlags s) { return (s & 0x30) ? (s & 0xB0) : s; }

bool is_integer_leaf(const CodeNode* n) {
    return n->op == 0 && type_code(n->desc.type) <= 8 && n->desc.addr_class == 0 && n->desc.level == 0;
}
bool is_plain_constant(const CodeNode* n) { return is_integer_leaf(n) && !has_name(n->desc.name); }
bool is_address_constant(const CodeNode* n) { return is_integer_leaf(n) && has_name(n->desc.name); }

namespace {
std::string number_in(int64_t v, bool is_signed, int base) {
    char digits[40];
    int n = sizeof digits;
    // Callers pass values of at most 32 bits, so negating in 64 bits cannot overflow even for the
    // lowest one, and 32 binary digits with a sign fit the buffer.
    uint64_t u = (is_signed && v < 0) ? static_cast<uint64_t>(-v) : static_cast<uint64_t>(v);
    do {
        int d = static_cast<int>(u % static_cast<unsigned>(base));
        digits[--n] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
        u /= static_cast<unsigned>(base);
    } while (u);
    if (is_signed && v < 0) digits[--n] = '-';
    return std::string(digits + n, digits + sizeof digits);
}
}  // namespace

// A negative base asks for signed output and 0 means decimal. Only the low 16 bits count: 65535
// prints as "65535" in base 10 and as "-1" in base -10.
std::string number_text(int32_t value, int base) {
    int b = base == 0 ? 10 : (base < 0 ? -base : base);
    if (base < 0) return number_in(static_cast<int16_t>(value), true, b);
    return number_in(static_cast<uint16_t>(value), false, b);
}

// As number_text, but over all 32 bits: 65535 in base -10 stays "65535".
std::string number_text_a(int32_t value, int base) {
    int b = base == 0 ? 10 : (base < 0 ? -base : base);
    if (base < 0) return number_in(value, true, b);
    return number_in(static_cast<uint32_t>(value), false, b);
}

uint32_t bitfield_mask(TypeWord type) {
    // Width 3 at offset 2 is 0x0C20 in the type word: ones is 7 and the mask is 0x1C.
    unsigned width = (type >> 10) & 0x3F, offset = (type >> 4) & 0x3F;
    // Shift counts are taken modulo 32: a whole long (width 32) gives 0.
    uint32_t ones = (1u << (width % 32)) - 1;
    return ones << (offset % 32);
}

void pack_target_float(std::span<uint8_t, 8> bytes, bool as_double) {
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | bytes[i];
    uint64_t out;
    if (as_double) {
        out = bits;
    } else {
        double d;
        std::memcpy(&d, &bits, 8);
        uint32_t sign = static_cast<uint32_t>(bits >> 63) << 31;
        uint32_t single;
        if (std::isnan(d)) {
            single = sign | 0x7FC00000u;
        } else {
            int exp = static_cast<int>((bits >> 52) & 0x7FF);
            uint64_t frac = bits & 0xFFFFFFFFFFFFFull;
            if (exp == 0 && frac == 0) {
                single = sign;  // zero keeps its sign
            } else {
                // The 53-bit mantissa is rounded to 24 bits, to nearest and
                // ties to even, as the run-time library's conversions do: a
                // constant then equals the same value converted at run time.
                int e = exp - 1023 + 127;
                // A subnormal double has no leading one, but its exponent field of 0 makes shift
                // 926, so the mantissa is never used and the result is a signed zero.
                uint64_t mant = frac | (1ull << 52);  // explicit leading one
                int shift = e >= 1 ? 29 : 29 + 1 - e;  // subnormals lose more bits
                uint64_t kept = 0;
                // Shifting a 64-bit value by 64 or more is undefined, so such tiny values skip the
                // rounding and keep 0.
                if (exp != 0x7FF && shift < 64) {
                    kept = mant >> shift;
                    uint64_t rest = mant & ((1ull << shift) - 1), half = 1ull << (shift - 1);
                    // On an exact tie, a kept value of 5 goes up to 6 and 4 stays 4.
                    if (rest > half || (rest == half && (kept & 1))) ++kept;
                    if (e >= 1 && kept == (1ull << 24)) {  // rounded up to the next power of two
                        kept >>= 1;
                        ++e;
                    }
                }
                // Tested after rounding, since the carry above can raise e from 254 to 255.
                if (exp == 0x7FF || e >= 255) {
                    single = sign | 0x7F800000u;  // too large: infinity
                } else if (e >= 1) {
                    // The mask drops the leading one, which the format implies: 1.0 has e 127 and
                    // kept 0x800000, giving 0x3F800000.
                    single = sign | (static_cast<uint32_t>(e) << 23) | static_cast<uint32_t>(kept & 0x7FFFFF);
                } else {
                    // A subnormal that rounds up to 1 << 23 is the smallest
                    // normal number, which the same bits spell.
                    single = sign | static_cast<uint32_t>(kept);
                }
            }
        }
        out = static_cast<uint64_t>(single) << 32;
    }
    // Overwriting the input in place works because all eight bytes were gathered into `bits`
    // first.
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(out >> (56 - 8 * i));
}
