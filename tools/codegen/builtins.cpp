// Built-in functions expanded in line: the table, the per-unit list of
// builtins that could not be expanded, and the expansions.
#include <string>
#include <vector>

#include "tools/codegen/builtins.h"

#include "tools/codegen/asm_writer.h"
#include "tools/codegen/diagnostics.h"
#include "tools/codegen/expr_gen.h"
#include "tools/codegen/function_text.h"
#include "tools/codegen/gen_options.h"
#include "tools/codegen/handler_text.h"
#include "tools/codegen/nodes.h"
#include "tools/codegen/template_engine.h"

namespace {

struct Builtin {
    const char* name;
    uint16_t bit;
    int args;  // -1 for any
};
constexpr Builtin kBuiltins[] = {
    {"carry", 0x0001, 0},   {"overflow", 0x0002, 0}, {"min", 0x0004, 2},    {"max", 0x0008, 2},
    {"strcpy", 0x0010, 2},  {"strcmp", 0x0020, 2},   {"strlen", 0x0040, 1}, {"abs", 0x0080, 1},
    {"fabs", 0x0100, 1},    {"memcpy", 0x0200, 3},   {"memset", 0x0400, 3}, {"revh12", 0x0800, 2},
    {"revwh12", 0x1000, 2}, {"wavh12", 0x2000, 3},   {"_btas", 0x4000, -1},
};

uint16_t builtin_disabled = 0;
const CodeNode* condition_only_node = nullptr;

// The C name of a name text: without a leading "f", "<", "'" and "@".
std::string_view plain(std::string_view name) {
    if (!name.empty() && name[0] == 'f' && name.size() > 1 && name[1] == '<') name.remove_prefix(1);
    // The result marker: "@" a value in registers, "^" a double and "&" a
    // structure through a buffer.
    while (!name.empty() && (name[0] == '<' || name[0] == '\'' || name[0] == '@' || name[0] == '^' || name[0] == '&'))
        name.remove_prefix(1);
    return name;
}

const Builtin* find_builtin(std::string_view name) {
    std::string_view p = plain(name);
    for (const Builtin& b : kBuiltins)
        if (p == b.name) return &b;
    return nullptr;
}

std::vector<CodeNode*> arguments(CodeNode* call) {
    std::vector<CodeNode*> args;
    if (call->op != 169) return args;
    CodeNode* a = right_of(call);
    while (a && a->op == 165) {
        args.push_back(left_of(a));
        a = right_of(a);
    }
    if (a) args.push_back(a);
    return args;
}

void result_in_d(CodeNode* call) {
    set_loc(call, call->desc.type, call->desc.space, kClassD, 0);
    call->need |= 0x800;
    entry_regs() &= static_cast<uint16_t>(~kRegD);
}

bool in_index_register(const CodeNode* n) {
    return n->loc.level == 0 && (n->loc.addr_class == kClassX || n->loc.addr_class == kClassY);
}

char register_letter(const CodeNode* n) { return n->loc.addr_class == kClassX ? 'x' : 'y'; }

// A node of the call's kind with `left` and `right` as the L and R
// operands of a template, of the given type (0: the call's own).
CodeNode operand_pair(const CodeNode* call, CodeNode* left, CodeNode* right, TypeWord type = 0) {
    CodeNode pair = *call;
    pair.op = 165;
    pair.desc.aux = left;
    pair.desc.right = right;
    if (type) pair.desc.type = type;
    return pair;
}

// The builtin's value is where `where` is (the destination pointer of a
// string or block builtin, the result buffer of a double min or max) when
// it is wanted, else a (meaningless) D.
void place_result(CodeNode* call, const CodeNode* where, bool wanted) {
    if (!wanted) {
        result_in_d(call);
        return;
    }
    call->loc = where->loc;
    call->loc.type = call->desc.type;
    call->need |= 0x800;
}

// Places the two address operands of a string or block builtin into X and
// Y; the pair node has `dest` as its left and `src` as its right operand.
// Returns the registers still free, or 0.
unsigned load_address_pair(CodeNode& pair, CodeNode* call, CodeNode* dest, CodeNode* src, unsigned free) {
    pair = operand_pair(call, dest, src);
    unsigned f = gen_node(dest, FORM_XY, free, 5);
    if (!f || !in_index_register(dest)) return 0;
    f = gen_node(src, FORM_XY, f, 5);
    if (!f || !in_index_register(src) || src->loc.addr_class == dest->loc.addr_class) return 0;
    return f;
}

// Expands `text` for `pair`; with `kept` (an address in X or Y that is the
// builtin's value) the register is pushed before and pulled after the code,
// the pull placed after the text's end label so that a branch to the end
// (an empty loop) still restores the stack.
bool expand_keeping(CodeNode* pair, const std::string& text, unsigned free, const CodeNode* kept) {
    if (!kept) return expand_template(pair, text, free) != 0;
    char reg = register_letter(kept);
    if (!expand_template(pair, std::string("P") + reg + ";" + text, free)) return false;
    text_append(std::string(" pul") + reg + ";");
    push_depth -= 2;
    code_size += 1;
    return true;
}

// The registers of the two address operands, free again after the code.
unsigned pointer_registers(const std::vector<CodeNode*>& args) {
    return class_register_mask(args[0]->loc.addr_class) | class_register_mask(args[1]->loc.addr_class);
}

// The copy code of memcpy for a constant count, or nullptr for a count
// that needs the loop.
const char* fixed_copy(int32_t count) {
    switch (count) {
        case 0: return "";
        case 1: return " movbI 0,IR,0,IL";
        case 2: return " movwI 0,IR,0,IL";
        case 3: return " movwI 2,IR+,2,IL+; movbI 0,IR,0,IL";
        case 4: return " movwI 2,IR+,2,IL+; movwI 0,IR,0,IL";
        default: return nullptr;
    }
}

}  // namespace

bool btas_mask(TypeWord type, int32_t value, int32_t& offset, uint32_t& mask) {
    int t = type_code(type);
    uint32_t bits = static_cast<uint32_t>(value);
    if (is_bitfield_type(t)) {
        int width = field_width(type);
        uint32_t field = width >= 32 ? 0xFFFFFFFFu : ((1u << width) - 1);
        bits = (bits & field) << field_offset(type);
    }
    // The byte that holds the lowest bits: objects are stored high byte first.
    switch (t) {
        case 1: case 2: case 13: offset = 0; break;
        case 3: case 4: case 5: offset = 1; break;
        case 6: case 7: case 8: offset = 3; break;
        default: return false;
    }
    while (bits != 0 && (bits & 0xFF) == 0) {
        --offset;
        bits >>= 8;
    }
    mask = bits;
    return true;
}

bool is_builtin_function(std::string_view name) {
    const Builtin* b = find_builtin(name);
    return b && !(builtin_disabled & b->bit);
}

void reset_builtins() { builtin_disabled = 0; }

void set_condition_only_node(const CodeNode* node) { condition_only_node = node; }

namespace {
BuiltinResult expand_builtin(CodeNode* call, unsigned want, unsigned& free);
}

BuiltinResult gen_builtin(CodeNode* call, unsigned want, unsigned& free) {
    BuiltinResult result = expand_builtin(call, want, free);
    // Calls are generated with every register free: a form that still found
    // too few registers never fits, and the ordinary call made instead needs
    // the function declared, as for any builtin that could not be expanded.
    if (result == BuiltinResult::kNoRegisters) {
        const char* name = left_of(call)->desc.name;
        if (const Builtin* b = has_name(name) ? find_builtin(name) : nullptr) builtin_disabled |= b->bit;
        result = BuiltinResult::kDeclined;
    }
    return result;
}

namespace {
// The double object at the address `address` (the call's result buffer).
CodeNode* buffer_object(const CodeNode* address) {
    CodeNode* n = new_node();
    n->desc = address->desc;
    n->desc.level++;
    n->desc.type = kTypeDouble;
    if (n->desc.addr_class == kClassFrameTemp) {
        n->desc.addr_class = func.no_frame ? 0 : kClassFrame;
        if (func.no_frame) n->desc.name = func.frame_name.c_str();
    }
    n->loc = n->desc;
    return n;
}

bool same_object(const CodeNode* a, const CodeNode* b) {
    return a->op == 0 && b->op == 0 && a->desc.addr_class == b->desc.addr_class &&
           a->desc.offset == b->desc.offset && a->desc.level == b->desc.level &&
           std::string_view(a->desc.name ? a->desc.name : "") == std::string_view(b->desc.name ? b->desc.name : "");
}

// min and max of doubles into the call's result buffer: the left value is
// copied there, compared with the right one and replaced by it when the
// right one wins.
BuiltinResult double_min_max(CodeNode* call, CodeNode* a, CodeNode* c, bool is_max, unsigned& free) {
    CodeNode* address = call->desc.result_temp;
    if (!address || type_code(c->desc.type) != kTypeDouble) {
        builtin_disabled |= is_max ? 0x0008 : 0x0004;
        return BuiltinResult::kDeclined;
    }
    CodeNode* result = buffer_object(address);
    // The right operand may be the buffer itself (d = max(a, d)): it is
    // then the one copied, which leaves it as it is.
    if (same_object(c, result)) std::swap(a, c);
    static const TemplateEntry kCopy = {0x7A, 0x7A, 0, 0, "OKdtod"};
    static const TemplateEntry kMax = {0x7A, 0x7A, 0, 0, "OKdcmp; bge $$;Kdtod"};
    static const TemplateEntry kMin = {0x7A, 0x7A, 0, 0, "OKdcmp; ble $$;Kdtod"};
    note_helper("dtod");
    note_helper("dcmp");
    CodeNode copy = operand_pair(call, result, a, kTypeDouble);
    unsigned f = free;
    if (!same_object(a, result)) {
        f = gen_by_template(&copy, WANT_VOID, free, &kCopy);
        if (!f) return BuiltinResult::kNoRegisters;
        f = free;
    }
    CodeNode* kept = buffer_object(address);
    CodeNode pick = operand_pair(call, kept, c, kTypeDouble);
    f = gen_by_template(&pick, WANT_VOID, f, is_max ? &kMax : &kMin);
    if (!f) return BuiltinResult::kNoRegisters;
    place_result(call, buffer_object(address), true);
    free = f;
    return BuiltinResult::kDone;
}

BuiltinResult expand_builtin(CodeNode* call, unsigned want, unsigned& free) {
    (void)want;
    CodeNode* fn = left_of(call);
    const char* name = fn->desc.name;
    if (!has_name(name)) {
        report_error("bad builtin");
        result_in_d(call);
        return BuiltinResult::kDone;
    }
    const Builtin* b = find_builtin(name);
    // A builtin disabled earlier in the unit stays an ordinary function.
    if (!b || (builtin_disabled & b->bit)) return BuiltinResult::kDeclined;
    std::vector<CodeNode*> args = arguments(call);
    auto disable = [&]() {
        builtin_disabled |= b->bit;
        return BuiltinResult::kDeclined;
    };
    if (b->args >= 0 && static_cast<int>(args.size()) != b->args) return disable();
    std::string_view which = b->name;
    if (which == "carry" || which == "overflow") {
        bool carry = which == "carry";
        if (call == condition_only_node && optimizer_runs()) {
            // Pseudo instructions the optimiser turns into the test of the
            // flag: the value stays in the condition codes.
            text_append(carry ? " tstc;" : " tstv;");
            result_in_d(call);
            call->loc.type = 2;
            call->need |= 0x4000;
            free &= ~kRegD;
            return BuiltinResult::kDone;
        }
        text_append(carry ? " tfr ccr,b; andb #1;" : " tfr ccr,b; andb #2; lsrb;");
        code_size += carry ? 4 : 5;
        result_in_d(call);
        call->loc.type = 2;
        free &= ~kRegD;
        return BuiltinResult::kDone;
    }
    if ((which == "min" || which == "max") && is_plain_constant(args[0]) && is_plain_constant(args[1])) {
        // Chosen at compile time: unsigned when both are unsigned; a negative
        // signed value is below any unsigned one.
        int32_t a = args[0]->desc.offset, c = args[1]->desc.offset;
        bool ua = is_unsigned_code(type_code(args[0]->desc.type)), uc = is_unsigned_code(type_code(args[1]->desc.type));
        bool a_below;
        if (ua && uc) a_below = static_cast<uint32_t>(a) < static_cast<uint32_t>(c);
        else if (!ua && a < 0 && uc) a_below = true;
        else if (ua && !uc && c < 0) a_below = false;
        else a_below = a < c;
        CodeNode* chosen = (which == "max") == a_below ? args[1] : args[0];
        unsigned f = gen_node(chosen, FORM_D, free, type_code(call->desc.type));
        if (!f) return BuiltinResult::kNoRegisters;
        call->loc = chosen->loc;
        call->need = chosen->need;
        free = f;
        return BuiltinResult::kDone;
    }
    if (which == "min" || which == "max") {
        CodeNode* a = args[0];
        CodeNode* c = args[1];
        if (is_plain_constant(a)) std::swap(a, c);  // a constant goes second
        int ta = type_code(a->desc.type), tc = type_code(c->desc.type);
        if (is_bitfield_type(ta)) ta = kToUnsigned[ta] == 4 ? 5 : (ta == 13 ? 2 : 8);
        bool is_max = which == "max";
        static const TemplateEntry kIntMax = {0x43, 0xC3, 0, 0, "Z2L R; bge $$;ML R"};
        static const TemplateEntry kIntMin = {0x43, 0xC3, 0, 0, "Z2L R; ble $$;ML R"};
        static const TemplateEntry kUIntMax = {0x45, 0xC5, 0, 0, "Z2L R; bhs $$;ML R"};
        static const TemplateEntry kUIntMin = {0x45, 0xC5, 0, 0, "Z2L R; bls $$;ML R"};
        static const TemplateEntry kCharMax = {0x41, 0xC1, 0, 0, "Xb BR; bge $$;Mab R"};
        static const TemplateEntry kCharMin = {0x41, 0xC1, 0, 0, "Xb BR; ble $$;Mab R"};
        static const TemplateEntry kCharMaxZero = {0x41, 0x00, 0, 0, "Z1b; bge $$;Qb"};
        static const TemplateEntry kCharMinZero = {0x41, 0x00, 0, 0, "Z1b; ble $$;Qb"};
        static const TemplateEntry kUCharMax = {0x42, 0xC2, 0, 0, "Xb BR; bhs $$;Mab R"};
        static const TemplateEntry kUCharMin = {0x42, 0xC2, 0, 0, "Xb BR; bls $$;Mab R"};
        // Wider operands: the library compare against the right operand's
        // address in Y, then the right value loaded when it wins. A double
        // would be copied over its left operand, so it stays a call.
        static const TemplateEntry kLongMax = {0x46, 0x86, 0, 0, "&RKlcmp; bge $$;Mx R;Md UR"};
        static const TemplateEntry kLongMin = {0x46, 0x86, 0, 0, "&RKlcmp; ble $$;Mx R;Md UR"};
        static const TemplateEntry kULongMax = {0x48, 0x88, 0, 0, "&RKlcmp; bhs $$;Mx R;Md UR"};
        static const TemplateEntry kULongMin = {0x48, 0x88, 0, 0, "&RKlcmp; bls $$;Mx R;Md UR"};
        static const TemplateEntry kFloatMax = {0x49, 0x89, 0, 0, "&RKfcmp; bge $$;Mx R;Md UR"};
        static const TemplateEntry kFloatMin = {0x49, 0x89, 0, 0, "&RKfcmp; ble $$;Mx R;Md UR"};
        // Unsigned operands in memory: the processor's own max and min.
        static const TemplateEntry kUIntMaxD = {0x45, 0x85, 0, 0, " emaxd RI"};
        static const TemplateEntry kUIntMinD = {0x45, 0x85, 0, 0, " emind RI"};
        static const TemplateEntry kUCharMaxA = {0x42, 0x82, 0, 0, " tfr Ib,a; maxa RI; tfr Ia,b"};
        static const TemplateEntry kUCharMinA = {0x42, 0x82, 0, 0, " tfr Ib,a; mina RI; tfr Ia,b"};
        static const TemplateEntry kSCharMaxA = {0x42, 0x81, 0, 0, " tfr Ib,a; maxa RI; tfr Ia,b"};
        static const TemplateEntry kSCharMinA = {0x42, 0x81, 0, 0, " tfr Ib,a; mina RI; tfr Ia,b"};
        const TemplateEntry* entry = nullptr;
        bool constant = is_plain_constant(c);
        int32_t cv = c->desc.offset;
        // The instructions with a memory operand need the right operand
        // there already: a variable or an element reached through a pointer.
        bool in_memory = (c->op == 0 && c->desc.level >= 1) || c->op == 107;
        int tcu = is_bitfield_type(tc) ? (tc == 13 ? 2 : 5) : tc;
        // A constant that fits the other operand's char, unsigned char or
        // unsigned int type is compared as that type.
        bool fits = constant && ((ta == 1 && cv >= -128 && cv <= 127) || (ta == 2 && cv >= 0 && cv <= 255) ||
                                 (ta == 5 && cv >= 0 && cv <= 0xFFFF));
        if (fits) c->desc.type = static_cast<TypeWord>((c->desc.type & ~0x0F) | ta);
        if (ta == 10) return double_min_max(call, a, c, is_max, free);
        if (ta == 6 || ta == 8 || ta == 9) {
            if (tc != ta && !(constant && ta != 9)) return disable();
            // A constant partner becomes a 4-byte literal of the left type.
            if (constant) c->desc.type = static_cast<TypeWord>((c->desc.type & ~0x0F) | ta);
            if (ta == 6) entry = is_max ? &kLongMax : &kLongMin;
            else if (ta == 8) entry = is_max ? &kULongMax : &kULongMin;
            else entry = is_max ? &kFloatMax : &kFloatMin;
        } else if (ta == 5 && tcu == 5 && in_memory && !opt.pic) {
            entry = is_max ? &kUIntMaxD : &kUIntMinD;
        } else if (ta == 2 && (tcu == 1 || tcu == 2) && in_memory && !opt.pic) {
            entry = tcu == 2 ? (is_max ? &kUCharMaxA : &kUCharMinA) : (is_max ? &kSCharMaxA : &kSCharMinA);
        } else if (ta == 3 && (tc == 3 || tc == 1 || constant)) entry = is_max ? &kIntMax : &kIntMin;
        else if (ta == 5 && (tc == 5 || tc == 2 || fits)) entry = is_max ? &kUIntMax : &kUIntMin;
        else if (ta == 1 && fits && cv == 0) entry = is_max ? &kCharMaxZero : &kCharMinZero;
        else if (ta == 1 && (tc == 1 || fits)) entry = is_max ? &kCharMax : &kCharMin;
        else if (ta == 2 && (tc == 2 || fits)) entry = is_max ? &kUCharMax : &kUCharMin;
        if (!entry) return disable();
        CodeNode pair = operand_pair(call, a, c, static_cast<TypeWord>(ta));
        unsigned f = gen_by_template(&pair, FORM_D, free, entry);
        if (!f) return BuiltinResult::kNoRegisters;
        call->loc = pair.loc;
        call->need = static_cast<uint16_t>(pair.need | 0x800);
        bool wide = ta >= 6;
        call->loc.addr_class = wide ? kClassXD : kClassD;
        call->loc.level = 0;
        call->loc.type = static_cast<TypeWord>(ta);
        free = f & ~(wide ? kRegD | kRegX : kRegD);
        return BuiltinResult::kDone;
    }
    if (which == "_btas") {
        if (args.empty() || args.size() > 2) return disable();
        // Errors leave the call generated without code, its value in D.
        auto fail = [&](const char* message) {
            report_error(message, "for _btas");
            result_in_d(call);
            return BuiltinResult::kDone;
        };
        int32_t value = -1;
        if (args.size() == 2) {
            if (!is_plain_constant(args[1])) return fail("bad constant ");
            value = args[1]->desc.offset;
        }
        CodeNode* object = args[0];
        if (object->op != 0 || object->desc.level != 1 || object->desc.addr_class != 0) return fail("bad address ");
        int32_t offset = 0;
        uint32_t mask = 0;
        if (!btas_mask(object->desc.type, value, offset, mask)) return fail("bad type ");
        if (mask >= 256) return fail("bad constant value ");
        CodeNode target = *object;
        target.loc = object->desc;
        target.loc.offset = offset_plus(target.loc.offset, offset);
        CodeNode pair = operand_pair(call, &target, empty_node());
        bool used = !(want & WANT_VOID) && call != condition_only_node;
        std::string text = std::string(used ? "Qb;" : "") + " btas L,#" + std::to_string(mask) + (used ? "; beq $$; incb" : "");
        if (!expand_template(&pair, text, free)) return BuiltinResult::kNoRegisters;
        result_in_d(call);
        call->loc.type = 2;
        if (!used) call->need |= 0x4000;
        free &= ~kRegD;
        return BuiltinResult::kDone;
    }
    if (which == "abs") {
        int t = type_code(args[0]->desc.type);
        if (t >= 6) return disable();
        unsigned f = gen_node(args[0], FORM_D, free, t);
        if (!f) return BuiltinResult::kNoRegisters;
        if (t == 1 || t == 13) {
            if (!expand_template(call, "Z1b; bpl $$;Z3b", f)) return BuiltinResult::kNoRegisters;
        } else if (t == 3) {
            if (!expand_template(call, "Z1a; bpl $$;Z3a;Z3b; sbca #I0", f)) return BuiltinResult::kNoRegisters;
        }
        result_in_d(call);
        call->loc.type = args[0]->loc.type;
        free = f;
        return BuiltinResult::kDone;
    }
    if (which == "strlen") {
        int rt = type_code(call->desc.type);
        if (rt != 3 && rt != 5) return disable();
        CodeNode* a = args[0];
        unsigned f = gen_node(a, FORM_XY, free, 5);
        if (!f || !in_index_register(a)) return BuiltinResult::kNoRegisters;
        // D counts up from 0 until the character at D plus the address is 0.
        if (!expand_template(call, "Qa;Qb;T:Z1 d,IR; beq $$; ibne Id,T", f)) return BuiltinResult::kNoRegisters;
        result_in_d(call);
        call->loc.type = static_cast<TypeWord>(rt);
        free = (f | class_register_mask(a->loc.addr_class)) & ~kRegD;
        return BuiltinResult::kDone;
    }
    if (which == "strcpy" || which == "strcmp") {
        CodeNode pair;
        unsigned f = load_address_pair(pair, call, args[0], args[1], free);
        if (!f) return BuiltinResult::kNoRegisters;
        if (which == "strcmp") {
            // The loop ends at the first difference or at the end of the
            // right string; the difference of the last two characters is the
            // result (their end label lies before the subtraction).
            if (!expand_template(&pair, "T:Maa 1,IL+;Mab 1,IR+; beq $$; cba; beq T", f))
                return BuiltinResult::kNoRegisters;
            text_append(" sba; tfr a,b;");
            code_size += 3;
            result_in_d(call);
            call->loc.type = 1;
            free = (f | pointer_registers(args)) & ~kRegD;
            return BuiltinResult::kDone;
        }
        bool wanted = !(want & WANT_VOID);
        std::string text = "T:Mab 1,IR+;Cab 1,IL+; bne T";
        if (!expand_keeping(&pair, text, f, wanted ? args[0] : nullptr)) return BuiltinResult::kNoRegisters;
        entry_regs() &= static_cast<uint16_t>(~kRegD);
        place_result(call, args[0], wanted);
        free = (f | pointer_registers(args)) & ~loc_registers(call, false);
        return BuiltinResult::kDone;
    }
    if (which == "memcpy") {
        CodeNode* count = args[2];
        bool constant = is_plain_constant(count);
        int32_t n = constant ? count->desc.offset : 0;
        if (constant && (n < 0 || n > 0xFFFF)) return disable();
        CodeNode pair;
        unsigned f = load_address_pair(pair, call, args[0], args[1], free);
        if (!f) return BuiltinResult::kNoRegisters;
        std::string body;
        if (constant && fixed_copy(n)) {
            body = fixed_copy(n);
        } else {
            if (constant) {
                // The count register is loaded with the number of moves.
                int32_t moves = (n % 2 == 0) ? n / 2 : n;
                text_append(" ldd #" + std::to_string(moves) + ";");
                code_size += 3;
                body = (n % 2 == 0) ? "T: movwI 2,IR+,2,IL+; dbne dI,T" : "T: movbI 1,IR+,1,IL+; dbne dI,T";
            } else {
                unsigned g = gen_node(count, FORM_D, f, 5);
                if (!g || count->loc.addr_class != kClassD || count->loc.level != 0)
                    return BuiltinResult::kNoRegisters;
                body = " tbeq Id,$$;T: movbI 1,IR+,1,IL+; dbne dI,T";
            }
            entry_regs() &= static_cast<uint16_t>(~kRegD);
        }
        bool wanted = !(want & WANT_VOID);
        if (!body.empty() && !expand_keeping(&pair, body, f, wanted ? args[0] : nullptr))
            return BuiltinResult::kNoRegisters;
        place_result(call, args[0], wanted);
        free = (f | pointer_registers(args)) & ~loc_registers(call, false);
        return BuiltinResult::kDone;
    }
    if (which == "memset") {
        CodeNode* dest = args[0];
        CodeNode* value = args[1];
        CodeNode* count = args[2];
        bool constant = is_plain_constant(count);
        int32_t n = constant ? count->desc.offset : 0;
        if (constant && (n < 0 || n > 0xFFFF)) return disable();
        bool wanted = !(want & WANT_VOID);
        CodeNode pair = operand_pair(call, dest, count);
        // The destination goes into Y, the count into X, the value into D.
        unsigned f = gen_node(dest, FORM_XY, free & ~kRegX, 5);
        if (!f || !in_index_register(dest)) return BuiltinResult::kNoRegisters;
        f |= free & kRegX;
        if (constant && n == 0) {
            place_result(call, dest, wanted);
            free = (f | class_register_mask(dest->loc.addr_class)) & ~loc_registers(call, false);
            return BuiltinResult::kDone;
        }
        bool words = constant && n % 2 == 0;
        if (constant) {
            text_append(" ldx #" + std::to_string(words ? n / 2 : n) + ";");
            code_size += 3;
            f &= ~kRegX;
        } else {
            f = gen_node(count, FORM_XY, f, 5);
            if (!f || !in_index_register(count)) return BuiltinResult::kNoRegisters;
        }
        if (is_plain_constant(value)) {
            int32_t v = value->desc.offset & 0xFF;
            text_append(words ? " ldd #" + std::to_string(v * 257) + ";" : " ldab #" + std::to_string(v) + ";");
            code_size += words ? 3 : 2;
        } else {
            unsigned g = gen_node(value, FORM_D, f, 2);
            if (!g || value->loc.addr_class != kClassD || value->loc.level != 0) return BuiltinResult::kNoRegisters;
            if (words) {
                text_append(" tfr b,a;");
                code_size += 2;
            }
        }
        entry_regs() &= static_cast<uint16_t>(~kRegD);
        std::string body = !constant ? " tbeq RI,$$;T:Cab 1,IL+; dbne RI,T"
                           : words   ? "T:Cd 2,IL+; dbne xI,T"
                                     : "T:Cab 1,IL+; dbne xI,T";
        if (!expand_keeping(&pair, body, f, wanted ? dest : nullptr)) return BuiltinResult::kNoRegisters;
        place_result(call, dest, wanted);
        free = (f | class_register_mask(dest->loc.addr_class) | kRegX) & ~loc_registers(call, false);
        return BuiltinResult::kDone;
    }
    if (which == "fabs") {
        CodeNode* a = args[0];
        if (type_code(a->desc.type) != 9) return disable();
        unsigned f = gen_node(a, FORM_D, free, 9);
        if (!f || a->loc.addr_class != kClassXD || a->loc.level != 0) return BuiltinResult::kNoRegisters;
        // The sign is the top bit of X: adding 32768 clears it.
        if (!expand_template(call, "Z2x #0II; bpl $$;Ax 32768,xIII", f)) return BuiltinResult::kNoRegisters;
        set_loc(call, call->desc.type, call->desc.space, kClassXD, 0);
        call->need |= 0x800;
        entry_regs() &= static_cast<uint16_t>(~(kRegD | kRegX));
        free = f;
        return BuiltinResult::kDone;
    }
    if (which == "revh12" || which == "revwh12" || which == "wavh12") {
        // The first list goes into X, the second into Y (the fuzzy rules and
        // inputs, or the weights), a count into B.
        unsigned f = gen_node(args[0], FORM_XY, free & ~kRegY, 5);
        if (!f || !in_index_register(args[0]) || args[0]->loc.addr_class != kClassX) return BuiltinResult::kNoRegisters;
        f = gen_node(args[1], FORM_XY, f | (free & kRegY), 5);
        if (!f || !in_index_register(args[1]) || args[1]->loc.addr_class != kClassY) return BuiltinResult::kNoRegisters;
        std::string text;
        if (which == "wavh12") {
            unsigned g = gen_node(args[2], FORM_D, f, 2);
            if (!g || args[2]->loc.addr_class != kClassD || args[2]->loc.level != 0) return BuiltinResult::kNoRegisters;
            text = " wav; ediv; tfr y,dI";
        } else if (which == "revh12") {
            text = "Maa #255I; rev";
        } else {
            bool unweighted = is_plain_constant(args[1]) && args[1]->desc.offset == 0;
            text = std::string(unweighted ? " clc;" : " sec;") + "Maa #255I; revw";
        }
        if (!expand_template(call, text, f)) return BuiltinResult::kNoRegisters;
        result_in_d(call);
        if (which != "wavh12") call->loc.type = 2;
        free = (f | kRegX | kRegY) & ~kRegD;
        return BuiltinResult::kDone;
    }
    return disable();
}
}  // namespace
