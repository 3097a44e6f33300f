// The expression tree reader.
#include "tools/codegen/tree_reader.h"

#include <string>
#include <utility>
#include <vector>

#include "tools/codegen/asm_writer.h"
#include "tools/codegen/codegen_interface.h"
#include "tools/codegen/diagnostics.h"
#include "tools/codegen/expr_gen.h"
#include "tools/codegen/far_pointers.h"
#include "tools/codegen/function_loop.h"
#include "tools/codegen/gen_options.h"
#include "tools/codegen/input_reader.h"
#include "tools/codegen/nodes.h"

namespace {

constexpr int kOpLeaf = 0, kOpAddress = 100, kOpCast = 102, kOpComplement = 67, kOpCall = 105, kOpIndirect = 107, kOpMinus = 108;
constexpr int kOpAsm = 113, kOpAnd = 130, kOpDivide = 133, kOpAssign = 136, kOpComma = 168, kOpCallArgs = 169;
constexpr int kOpOr = 157, kOpConditional = 159, kOpArgLink = 165, kOpAsmArgs = 180, kOpStructCopy = 164;
constexpr int kOpShiftLeft = 151, kOpShiftRight = 160, kOpRemainder = 153, kOpMultiply = 226, kOpAdd = 222;
constexpr int kOpSubtract = 216, kOpPostIncrement = 170, kOpPostDecrement = 167;

CodeNode* left(CodeNode* n) { return n->desc.aux; }
CodeNode* right(CodeNode* n) { return n->desc.right; }
int code_of(const CodeNode* n) { return type_code(n->desc.type); }
int width(const CodeNode* n) { return width_class[code_of(n)]; }
bool is_leaf(const CodeNode* n) { return n->op == kOpLeaf; }
bool is_constant_leaf(const CodeNode* n) {
    return is_leaf(n) && code_of(n) <= 8 && n->desc.addr_class == 0 && n->desc.level == 0;
}
bool is_number_leaf(const CodeNode* n) { return is_constant_leaf(n) && n->text.empty() && n->desc.name == n->text.c_str(); }
bool is_zero_constant(const CodeNode* n) { return is_number_leaf(n) && n->desc.offset == 0; }
bool is_bitfield(const CodeNode* n) {
    int c = code_of(n);
    return c == kTypeIntField || c == kTypeLongField || c == kTypeCharField;
}
bool is_sum(const CodeNode* n, int w) { return n->op == kOpAdd && width(n) == w; }
bool is_real(const CodeNode* n) {
    const int c = code_of(n);
    return c == kTypeFloat || c == kTypeDouble || c == kTypeOtherReal;
}
// Bytes of a plain integer type code; 0 for the others (pointers, far
// pointers, bit-fields, reals, structures).
int integer_bytes(const CodeNode* n) {
    if (n->desc.space & kSpFar) return 0;
    switch (code_of(n)) {
        case kTypeSChar: case kTypeUChar: return 1;
        case kTypeInt: case kTypeUInt: return 2;
        case kTypeLong: case kTypeULong: return 4;
        default: return 0;
    }
}
bool is_far_pointer(const CodeNode* n) { return code_of(n) == kTypeULong && (n->desc.space & kSpFar); }

TypeWord pointer_type(SpaceFlags target) { return (target & kSpFar) ? kTypeULong : kTypeUInt; }

SpaceFlags reduced(SpaceFlags s) {
    if (s & 0x0030) return s & 0x00B0;
    return s;
}

CodeNode* frame_leaf(TypeWord type, int32_t offset) {
    CodeNode* leaf = new_node();
    leaf->desc.type = type;
    leaf->desc.level = 1;
    leaf->desc.offset = offset;
    if (func.no_frame) {
        leaf->text = func.frame_name;
        leaf->desc.name = leaf->text.c_str();
    } else {
        leaf->desc.addr_class = kClassFrame;
    }
    return leaf;
}

// Makes `n` carry the space of a GPAGE far pointer (cast when not a simple leaf).
CodeNode* to_space(CodeNode* n, SpaceFlags space) {
    if (is_constant_leaf(n)) {
        n->desc.space = space;
        n->desc.type = kTypeULong;
        return n;
    }
    CodeNode* cast = new_cast(n, kTypeULong, space);
    cast->need = n->need ? n->need : 1;
    return cast;
}

void normalise_far_pointers(CodeNode* n) {
    int op = n->op;
    if (op == kOpAssign) {
        CodeNode* l = left(n);
        CodeNode* r = right(n);
        if (is_far_pointer(l) && (l->desc.space & kSpGpage) && is_far_pointer(r) && !(r->desc.space & kSpGpage))
            n->desc.right = to_space(r, l->desc.space);
        return;
    }
    bool compare = op == 143 || op == 144 || op == 148 || op == 149 || op == 150 || op == 155;
    if (!(compare || (op == kOpSubtract && is_far_pointer(n)))) return;
    CodeNode* l = left(n);
    CodeNode* r = right(n);
    bool lg = is_far_pointer(l) && (l->desc.space & kSpGpage);
    bool rg = is_far_pointer(r) && (r->desc.space & kSpGpage);
    if (lg && !rg)
        n->desc.right = to_space(r, l->desc.space);
    else if (rg && !lg)
        n->desc.aux = to_space(l, r->desc.space);
}

// Computes a subtree into a frame temporary first; returns the temporary's leaf.
CodeNode* spill(CodeNode* sub, bool appending) {
    int size = argument_size[code_of(sub)];
    if (!func.no_frame) func.page_use |= 0x0002;
    CodeNode* target = frame_leaf(sub->desc.type, alloc_frame_temp(size));
    target->desc.space = sub->desc.space;
    CodeNode* assign = new_node();
    assign->op = kOpAssign;
    assign->need = 0x8000;
    assign->desc.type = sub->desc.type;
    assign->desc.space = sub->desc.space;
    assign->desc.aux = target;
    assign->desc.right = sub;
    normalise_far_pointers(assign);
    if (appending) append_item(gen_void_expr(assign));
    CodeNode* result = frame_leaf(sub->desc.type, target->desc.offset);
    result->desc.space = sub->desc.space;
    return result;
}

// The frame as it was before the last call result slot was taken, so that
// the slot can be given back when an assignment hands the call its own
// destination instead.
struct ResultSlot {
    const CodeNode* leaf = nullptr;
    int32_t frame_top = 0, frame_low = 0;
    uint16_t page_use = 0;
} last_result_slot;

// The address of a fresh frame slot for a call's result.
CodeNode* result_temporary(int size) {
    last_result_slot = {nullptr, func.frame_top, func.frame_low, func.page_use};
    CodeNode* leaf = new_node();
    leaf->desc.type = kTypeUInt;
    leaf->desc.space = kSpNear;
    leaf->desc.offset = alloc_frame_temp(size);
    if (func.no_frame) {
        leaf->text = func.frame_name;
        leaf->desc.name = leaf->text.c_str();
    } else {
        leaf->desc.addr_class = kClassFrameTemp;
        func.page_use |= 0x0002;
    }
    last_result_slot.leaf = leaf;
    return leaf;
}

// A call's result goes straight to the assigned object: its result slot,
// when it is still the newest one of the frame, is taken back, so that the
// frame does not grow for bytes nothing uses.
void give_back_result_temporary(CodeNode* call, CodeNode* destination) {
    const CodeNode* slot = call->desc.result_temp;
    if (slot && slot == last_result_slot.leaf && slot->desc.offset == func.frame_top) {
        func.frame_top = last_result_slot.frame_top;
        func.frame_low = last_result_slot.frame_low;
        func.page_use = last_result_slot.page_use;
        last_result_slot.leaf = nullptr;
    }
    call->desc.result_temp = destination;
    call->result_placed = true;
}

CodeNode* through_commas(CodeNode* n) {
    while (n->op == kOpComma) n = right(n);
    return n;
}

void read_leaf(CodeNode* n, TypeRead& t) {
    n->need = 0;
    n->desc.offset = static_cast<int32_t>(read_u32());
    int c = read_byte();
    n->desc.level = static_cast<uint8_t>(read_byte());
    SpaceFlags& s = t.space;
    SpaceFlags& ps = t.target_space;
    int code = type_code(t.type);
    if (code == kTypePointer && n->desc.level == 0 && c == 0 && (ps & kSpFunction) && !n->text.empty() &&
        n->text != "<@_asm" && n->text != "f<@_asm")
        asm_printf(" .dcall \":%p\";", {n->text});
    if (c == 160) {
        if (func.no_frame) {
            // A static frame starts with the hidden result pointer when
            // there is one; the arguments follow it.
            n->text = func.frame_name;
            n->desc.name = n->text.c_str();
            if (func.result_by_pointer) n->desc.offset += 2;
        } else {
            s &= static_cast<SpaceFlags>(~0x4040);
            n->desc.addr_class = kClassFrame;
            int64_t v = n->desc.offset;
            if (func.register_arg_size == 0 || v < 0 || v >= func.register_arg_size) {
                if (!(func.flags & kSpInterrupt)) v += 2;
                if (func.flags & kSpFar) v += 1;
                func.page_use |= 0x0001;
            } else {
                s |= kSpRegArg;
            }
            if (func.result_by_pointer) v += 2;
            n->desc.offset = static_cast<int32_t>(static_cast<uint32_t>(v));
        }
    } else if (c == 32) {
        if (func.no_frame) {
            n->text = func.frame_name;
            n->desc.name = n->text.c_str();
        } else {
            s &= static_cast<SpaceFlags>(~0x4040);
            func.page_use |= 0x0002;
            n->desc.addr_class = kClassFrame;
        }
    } else if (c == 1 || c == 2) {
        if (c == 1 && func.result_by_pointer) {
            CodeNode* ptr = new_node();
            ptr->desc.type = kTypeUInt;
            ptr->desc.level = 1;
            ptr->desc.offset = (func.flags & kSpFar) ? 3 : 2;
            if (func.no_frame) {
                // The caller stores it at the start of the static frame.
                ptr->desc.offset = 0;
                ptr->text = func.frame_name;
                ptr->desc.name = ptr->text.c_str();
            } else {
                ptr->desc.addr_class = kClassFrame;
                func.page_use |= 0x0001;
            }
            n->op = kOpIndirect;
            n->text.clear();
            n->desc = OperandDesc{};
            n->desc.type = t.type;
            n->desc.name = n->text.c_str();
            n->desc.aux = ptr;
            n->desc.right = empty_node();
            n->need = 1;
            return;
        }
        if (code == kTypePointer) n->desc.type = pointer_type(ps);
        if (c == 1) func.result_type = type_code(n->desc.type);
        int rc = type_code(n->desc.type);
        n->desc.addr_class = (rc >= 6 && rc <= 9) ? kClassXD : kClassD;
    } else {
        static constexpr std::pair<int, uint8_t> kPairs[] = {{1, 8}, {2, 9}, {4, 10}, {3, 11}, {5, 14}, {33, 12}, {32, 16}};
        uint8_t cls = 0;
        for (auto [file_class, reg] : kPairs)
            if (c == file_class) {
                cls = reg;
                break;
            }
        n->desc.addr_class = cls;
        if (cls == 0 && opt.pic) {
            if (n->desc.level == 0 && code == kTypePointer && !n->text.empty()) {
                if ((opt.pic & 0x0002) || (s & kSpFunction)) ps |= kSpConst;
            } else if (n->desc.level == 1 && (opt.pic & 0x0002)) {
                s |= kSpConst;
            }
        }
        if (cls == 0 && code == kTypeULong && n->desc.level == 0 && !n->text.empty() && (s & kSpFar))
            n->desc.space |= kSpFar;
    }
    if (!n->text.empty() && n->desc.addr_class == 0)
        far_offset_in_window(last_plain_name(), s, n->desc.offset);
    if (code == kTypeStruct)
        n->desc.attr = s;
    else if (n->desc.level == 1)
        n->desc.attr = reduced(s);
    else
        n->desc.attr = s & kSpRegArg;
}

uint16_t compute_need(CodeNode* n) {
    int op = n->op;
    CodeNode* l = left(n);
    CodeNode* r = right(n);
    uint16_t ln = l ? l->need : 0;
    uint16_t rn = r ? r->need : 0;
    if (op == kOpCallArgs || op == kOpCall || op == kOpAsm || op == kOpAsmArgs || op == kOpConditional) return 1;
    if (op == kOpIndirect || is_assignment_op(op))
        return (op == kOpIndirect || (l && l->op == kOpIndirect)) ? 1 : 0;
    if (!(op & 0x80)) return ln ? ln : 1;
    if (op == kOpComma || op == kOpArgLink || op == kOpAnd || op == kOpOr) return rn;
    if (ln == 0) return rn ? rn : 1;
    if (rn == 0) {
        bool grows = op == kOpMultiply || op == kOpDivide || op == kOpRemainder || op == kOpShiftLeft || op == kOpShiftRight;
        return static_cast<uint16_t>(ln + (grows ? 1 : 0));
    }
    return static_cast<uint16_t>((ln > rn ? ln : rn) + 1);
}

CodeNode* rewrite_sum(CodeNode* n, TypeWord t) {
    CodeNode* l = left(n);
    CodeNode* r = right(n);
    if (is_constant_leaf(r) && is_number_leaf(l)) {
        // Fold into the operand that carries a name, so an address keeps it.
        CodeNode* keep = r->text.empty() ? l : r;
        CodeNode* other = keep == l ? r : l;
        keep->desc.offset = static_cast<int32_t>(static_cast<uint32_t>(keep->desc.offset) +
                                                 static_cast<uint32_t>(other->desc.offset));
        keep->desc.type = t;
        return keep;
    }
    int w = width(n);
    // A constant stays on the right: only a right operand that is not a
    // constant moves left (when the left is a constant or the right narrower).
    if ((is_leaf(l) || l->op == kOpIndirect) &&
        (!is_leaf(r) || (!is_constant_leaf(r) && (is_constant_leaf(l) || code_of(r) < type_code(t))))) {
        std::swap(n->desc.aux, n->desc.right);
    } else if (is_sum(r, w) && !is_real(n)) {
        // (A real sum stays as written: its rounding depends on the order.)
        n->desc.right = left(r);
        r->desc.aux = l;
        n->desc.aux = r;
        r->walked &= static_cast<uint8_t>(~kWalkedSum);  // r now sums other terms
    }
    CodeNode* root = n;
    l = left(n);
    r = right(n);
    if (is_number_leaf(r) && is_sum(l, w) && is_constant_leaf(right(l))) {
        l->desc.type = t;
        right(l)->desc.offset = static_cast<int32_t>(static_cast<uint32_t>(right(l)->desc.offset) +
                                                     static_cast<uint32_t>(r->desc.offset));
        l->desc.space = n->desc.space;
        root = l;
    }
    CodeNode* x = root;
    if (is_constant_leaf(right(x)))
        while (is_sum(left(x), w) && is_constant_leaf(right(left(x)))) x = left(x);
    // The constant terms of a sum move to its top. A sum gathered before
    // has its constants at its top and none below its first other term:
    // the walk ends there, so a long chain is walked once, not once a level.
    bool complete = true;
    for (int guard = 0; is_sum(left(x), w); ++guard) {
        CodeNode* y = left(x);
        if (guard == 10000) {
            complete = false;
            break;
        }
        if (!is_constant_leaf(right(y))) {
            if (y->walked & kWalkedSum) break;
            x = y;
            continue;
        }
        x->desc.aux = left(y);
        y->desc.aux = root;
        // The sum that comes to the top gives the whole its type: the
        // inner one may differ in signedness ((unsigned)((i + 1) + l)
        // compares unsigned).
        y->desc.type = root->desc.type;
        y->desc.space |= root->desc.space;
        if ((y->desc.space & kSpFar) && (right(y)->desc.space & kSpFar)) {
            // The far operand goes to the top: every sum left below it, from
            // the old top down to x, now adds integers only and loses its far
            // marks. (Only the old top lost them: a global far mark left on x
            // made x's index sum a near address for c_stofg, and
            // gs.m[i][j] of an @far @gpage structure read and wrote the
            // wrong bytes.)
            for (CodeNode* z = root;; z = left(z)) {
                z->desc.space = 0;
                if (z == x) break;
            }
        }
        root = y;
    }
    if (x->op == kOpAdd && is_leaf(left(x)) && !is_leaf(right(x))) std::swap(x->desc.aux, x->desc.right);
    if (complete) root->walked |= kWalkedSum;
    // The sums the walk moved have new operands: their weights are counted
    // again, bottom up, so that the spill rule sees the real weight of the
    // chain (stale weights of 1 let a long chain of heavy terms go unspilled,
    // and trying its evaluation orders then took time exponential in its
    // length).
    std::vector<CodeNode*> moved;
    for (CodeNode* p = root; p->op == kOpAdd; p = left(p)) {
        moved.push_back(p);
        if (p == x) break;
    }
    for (auto it = moved.rbegin(); it != moved.rend(); ++it) (*it)->need = compute_need(*it);
    return root;
}

CodeNode* read_node(bool appending);

CodeNode* struct_fixup(CodeNode* n, int32_t z) {
    if (is_leaf(n)) {
        if (n->desc.level == 0) panic("ADDROF1");
        n->desc.level = 0;
        n->desc.type = (n->desc.attr & kSpFar) ? kTypeULong : kTypeUInt;
        n->desc.space = n->desc.attr;
        n->desc.attr = 0;
        n->desc.size = z;
        return n;
    }
    switch (n->op) {
        case kOpIndirect: {
            CodeNode* p = left(n);
            p->desc.size = z;
            return p;
        }
        case kOpCall:
        case kOpCallArgs: {
            CodeNode* temp = result_temporary(z);
            temp->desc.type = left(n)->desc.type;
            n->desc.result_temp = temp;
            // Like any structure operand the call stands for the address of
            // its result: the (near) buffer's address.
            n->desc.type = kTypeUInt;
            n->desc.space = temp->desc.space;
            break;
        }
        case kOpAssign: {
            CodeNode* source = through_commas(right(n));
            CodeNode* target = left(n);
            // The callee stores through a near pointer: a result for global
            // or EEPROM storage stays in its temporary, copied afterwards.
            if ((source->op == kOpCall || source->op == kOpCallArgs) && source->desc.result_temp &&
                source->desc.result_temp->desc.addr_class == kClassFrameTemp && code_of(target) == kTypeUInt &&
                !(target->desc.space & (kSpGpage | kSpEeprom))) {
                give_back_result_temporary(source, target);
                return right(n);
            }
            n->desc.type = target->desc.type;
            n->desc.space = target->desc.space;
            n->op = kOpStructCopy;
            break;
        }
        case kOpConditional:
            // The choice is a near address: a structure in far or global
            // storage is copied to a temporary of the frame first (its own
            // address would lose the page on the way).
            for (CodeNode** arm : {&n->desc.when_true, &n->desc.right}) {
                CodeNode* a = *arm;
                if (code_of(a) == kTypeUInt && !(a->desc.space & (kSpFar | kSpGpage | kSpEpage | kSpPpage)))
                    continue;
                CodeNode* copy = new_node();
                copy->op = kOpStructCopy;
                copy->desc.type = kTypeUInt;
                copy->desc.space = kSpNear;
                copy->desc.aux = result_temporary(z);
                copy->desc.right = a;
                copy->desc.size = z;
                copy->need = compute_need(copy);
                *arm = copy;
            }
            n->desc.type = kTypeUInt;
            n->desc.space = n->desc.when_true->desc.space & right(n)->desc.space;
            break;
        case kOpComma:
            n->desc.type = right(n)->desc.type;
            n->desc.space = right(n)->desc.space;
            break;
        default: panic("STROP");
    }
    n->desc.size = z;
    return n;
}

CodeNode* double_fixup(CodeNode* n) {
    if (n->op == kOpCall || n->op == kOpCallArgs) {
        CodeNode* temp = result_temporary(8);
        temp->desc.type = left(n)->desc.type;
        n->desc.result_temp = temp;
    } else if (n->op == kOpAssign) {
        CodeNode* source = right(n);
        CodeNode* target = left(n);
        // The callee stores through a near pointer: a result for far,
        // global or EEPROM storage stays in its temporary, copied afterwards.
        const SpaceFlags paged = kSpFar | kSpGpage | kSpEpage | kSpPpage | kSpEeprom;
        bool near_indirect = target->op == kOpIndirect && !(left(target)->desc.space & paged);
        bool near_leaf = is_leaf(target) && !((target->desc.space | target->desc.attr) & paged);
        // In a chain (x = y = f()) the call's result already goes to the
        // inner object: the outer assignment copies it from there.
        if ((source->op == kOpCall || source->op == kOpCallArgs) && source->desc.type == n->desc.type &&
            !source->result_placed && (near_leaf || near_indirect)) {
            CodeNode* address = target;
            if (is_leaf(target)) {
                target->desc.level = 0;
                target->desc.type = kTypeUInt;
            } else {
                address = left(target);
            }
            give_back_result_temporary(source, address);
            return source;
        }
    }
    return n;
}

void check_pointer_cast(CodeNode* l, SpaceFlags ps) {
    if (is_zero_constant(l)) return;
    SpaceFlags ls = l->desc.space;
    if (!(ps & kSpFar)) {
        if ((ps ^ ls) & 0x4000) report_error("incompatible near pointer cast");
    } else if (!(ps & 0x4000) && !((ps & 0x0100) && (ls & 0x0200)) && !(ls != 0 && width(l) < 6) &&
               ((ps ^ ls) & 0x6100)) {
        report_error("incompatible far pointer cast");
    }
}

// A long constant operand of a char or int operation whose result keeps only
// the low bits of its operands (the parser narrows such an operation and
// leaves its constant as written): the constant takes the operation's type,
// cut to its width, as a constant written in that type would be.
void narrow_constant_operands(CodeNode* n) {
    int op = n->op, code = code_of(n);
    if (op != 156 && op != 163 && op != 193 && op != kOpAdd && op != kOpSubtract && op != kOpMultiply) return;
    if (code != kTypeSChar && code != kTypeUChar && code != kTypeInt && code != kTypeUInt) return;
    for (CodeNode* c : {left(n), right(n)}) {
        if (!is_number_leaf(c) || width(c) <= width(n)) continue;
        int32_t v = c->desc.offset;
        switch (code) {
            case kTypeSChar: v = static_cast<int8_t>(v); break;
            case kTypeUChar: v = static_cast<uint8_t>(v); break;
            case kTypeInt: v = static_cast<int16_t>(v); break;
            default: v = static_cast<uint16_t>(v); break;
        }
        c->desc.offset = v;
        c->desc.type = static_cast<TypeWord>(code);
    }
}

// A comparison of a char or int operand with a long constant, as the
// parser writes one when the constant does not fit an int (32768, 40000L):
// a constant the operand's own type holds takes that type, so that the
// comparison keeps its width and its signedness (an unsigned operand is
// compared unsigned); otherwise the operand is widened to the constant's
// type. (Cut to 16 bits, 32768 became -32768 in a signed comparison.)
void narrow_compared(CodeNode*& a, CodeNode*& b) {
    for (int turn = 0; turn < 2; ++turn) {
        CodeNode*& operand = turn == 0 ? a : b;
        CodeNode*& constant = turn == 0 ? b : a;
        int oc = code_of(operand), cc = code_of(constant);
        if (!is_number_leaf(constant) || (cc != kTypeLong && cc != kTypeULong)) continue;
        if (oc != kTypeSChar && oc != kTypeUChar && oc != kTypeInt && oc != kTypeUInt) continue;
        int32_t v = constant->desc.offset;
        bool unsigned_operand = oc == kTypeUChar || oc == kTypeUInt;
        if (oc == kTypeUInt && v >= 0 && v <= 0xFFFF) {
            constant->desc.type = static_cast<TypeWord>(kTypeUInt);
        } else if ((cc == kTypeLong || unsigned_operand) && v >= -32768 && v <= 32767 &&
                   (oc != kTypeUInt || v >= 0)) {
            constant->desc.type = static_cast<TypeWord>(kTypeInt);
        } else {
            CodeNode* cast = new_cast(operand, static_cast<TypeWord>(cc), 0);
            cast->need = compute_need(cast);
            operand = cast;
        }
        return;
    }
}

int depth = 0;
uint64_t nodes_read = 0;  // of the statement's tree

struct DepthGuard {
    DepthGuard() {
        if (++depth > kMaxTreeDepth) fatal_error("expression too complex");
    }
    ~DepthGuard() { --depth; }
};

// Depth of operands that are evaluated only under a condition or only after
// another operand: the arms of ?:, the right operands of && and || and of the
// comma. A spill writes its operand into the frame ahead of the whole
// statement, so none is made within them: (t = s, t + heavy) read the old t,
// and z ? f() + heavy : 0 called f() when z was 0.
int ordered_depth = 0;

CodeNode* read_node(bool appending) {
    DepthGuard guard;
    ++nodes_read;
    int op = read_byte();
    TypeRead t = read_type();
    TypeWord type = t.type;
    int code = type_code(type);
    CodeNode* n;
    if (op == kOpLeaf) {
        std::string name = read_name();
        n = new_node(name);
        n->desc.type = type;
        read_leaf(n, t);
        // The result of a function that returns a structure became an
        // indirection through the hidden result pointer: a copy into it
        // takes that pointer as its destination address.
        if (n->op != kOpLeaf) return code == kTypeStruct ? struct_fixup(n, t.size) : n;
    } else {
        n = new_node();
        n->op = static_cast<int16_t>(op);
        n->desc.type = type;
        if (op == kOpAddress) return read_node(appending);
        n->desc.aux = read_node(appending);
        bool ordered = op == kOpConditional || op == kOpComma || op == kOpAnd || op == kOpOr;
        if (ordered) ++ordered_depth;
        if (op == kOpConditional) n->desc.when_true = read_node(appending);
        if (op == kOpAsm || op == kOpAsmArgs) {
            int len = read_byte();
            CodeNode* leaf = left(n);
            leaf->text.clear();
            for (int i = 0; i < len; ++i) leaf->text += static_cast<char>(read_byte());
            leaf->text = leaf->text.substr(0, leaf->text.find('\0'));
            leaf->desc.name = leaf->text.c_str();
        }
        n->desc.right = (op & 0x80) || op == kOpConditional ? read_node(appending) : empty_node();
        if (ordered) --ordered_depth;
        n->need = compute_need(n);
    }
    if (op == kOpLeaf) {
        if (code == kTypePointer) {
            n->desc.type = pointer_type(t.target_space);
            SpaceFlags s = t.target_space;
            if (n->desc.addr_class == kClassFrame && n->desc.level == 0) s &= static_cast<SpaceFlags>(~0x4040);
            n->desc.space = s;
        } else if (code == kTypeStruct) {
            n = struct_fixup(n, t.size);
        }
        return n;
    }

    // Rewrites by operator.
    narrow_constant_operands(n);
    if (op == 143 || op == 144 || op == 148 || op == 149 || op == 150 || op == 155)
        narrow_compared(n->desc.aux, n->desc.right);
    CodeNode* l = left(n);
    CodeNode* r = right(n);
    switch (op) {
        case kOpCast: {
            if (code == kTypePointer) check_pointer_cast(l, t.target_space);
            TypeWord target = code == kTypePointer ? pointer_type(t.target_space) : type;
            // A comma's value is its right operand's, placed by that
            // operand's type: a cast to the other signedness stays over it
            // ((unsigned short)(t = s, t) widened to a long argument was
            // sign-extended).
            bool same = width(l) == width_class[type_code(target)] &&
                        l->desc.space == t.target_space && l->op != kOpShiftRight &&
                        l->op != kOpDivide && l->op != kOpRemainder && l->op != kOpComma;
            // A char complement or negation stands for the operation on the
            // promoted value (see below); a char cast over it narrows that
            // value and stays: (unsigned char)~c widened is 0..255.
            if ((l->op == kOpComplement || l->op == kOpMinus) && code_of(l) >= kTypeSChar && code_of(l) <= kTypeUChar)
                same = false;
            // A real quotient cast to its own type is that quotient (the
            // cast stayed over a divide, and under a second cast
            // ((float)(double)(d / 3.0)) no code was found for it).
            if (l->op == kOpDivide && (code == kTypeFloat || code == kTypeDouble) && code_of(l) == code &&
                l->desc.space == t.target_space)
                same = true;
            // The value of an assignment or a step is its object's: a cast to
            // the other signedness stays ((signed char)(uc--) is negative).
            if ((is_assignment_op(l->op) || l->op == kOpPostIncrement || l->op == kOpPostDecrement) &&
                code_of(l) != type_code(target))
                same = false;
            if (same || (is_constant_leaf(l) && (code < 6 || code == kTypePointer))) {
                l->desc.type = target;
                if (code == kTypePointer) l->desc.space = t.target_space;
                return l;
            }
            // Complement and negation of a char widened to an integer: the
            // operation belongs after the promotion (~ of unsigned char 200
            // is -201, not 55), so the widening moves onto the operand. Of a
            // wider operand the char operation narrows: (unsigned char)-l.
            if ((l->op == kOpComplement || l->op == kOpMinus) && code_of(l) >= kTypeSChar &&
                code_of(l) <= kTypeUChar && width(left(l)) == width(l) &&
                (code == kTypeInt || code == kTypeUInt || code == kTypeLong || code == kTypeULong)) {
                n->desc.aux = left(l);
                n->need = compute_need(n);
                l->desc.aux = n;
                l->desc.type = type;
                l->need = compute_need(l);
                return l;
            }
            break;
        }
        case kOpAssign:
            if (code == kTypePointer && !is_zero_constant(r)) {
                SpaceFlags ps = t.target_space;
                SpaceFlags ls = l->desc.space, rs = r->desc.space;
                if (!(ps & kSpFar)) {
                    if ((ls ^ rs) & 0x4000) report_error("incompatible near pointer assignment");
                } else if (!(ps & 0x4000) && !((ls & 0x0100) && (rs & 0x0200)) && ((ls ^ rs) & 0x6100)) {
                    report_error("incompatible far pointer assignment");
                }
            }
            break;
        case kOpShiftLeft:
        case kOpMultiply:
            if (is_number_leaf(l) && is_number_leaf(r)) {
                if (op == kOpShiftLeft)
                    l->desc.offset = static_cast<int32_t>(static_cast<uint32_t>(l->desc.offset) << (r->desc.offset & 31));
                else
                    l->desc.offset = static_cast<int32_t>(static_cast<uint32_t>(l->desc.offset) *
                                                          static_cast<uint32_t>(r->desc.offset));
                l->desc.type = type;
                return l;
            }
            if (op == kOpMultiply && (code == kTypeLong || code == kTypeULong) &&
                (code_of(r) == kTypeLong || code_of(r) == kTypeULong) && code_of(l) < 6)
                std::swap(n->desc.aux, n->desc.right);
            break;
        case 156:
        case 163:
        case 193:
        case kOpSubtract:
            if (op == kOpSubtract && code >= 3) break;
            if ((is_leaf(l) || l->op == kOpIndirect) && !is_leaf(r)) {
                std::swap(n->desc.aux, n->desc.right);
                if (op == kOpSubtract) {
                    CodeNode* minus = new_node();
                    minus->op = kOpMinus;
                    minus->desc.type = type;
                    minus->desc.space = n->desc.space;
                    minus->desc.aux = n;
                    minus->desc.right = empty_node();
                    minus->need = n->need;
                    // A char negation stands for the negation of the promoted
                    // value (a widening cast moves onto its operand); this one
                    // is the char difference itself, so it keeps its width.
                    CodeNode* narrowed = new_cast(minus, type, n->desc.space);
                    narrowed->need = n->need;
                    n = narrowed;
                }
            }
            break;
        case kOpAdd:
            if (code == kTypePointer) {
                n->desc.type = pointer_type(t.target_space);
                n->desc.space = t.target_space;
                type = n->desc.type;
            }
            n = rewrite_sum(n, type);
            break;
        default: break;
    }
    if (n->op == kOpMultiply || n->op == kOpDivide || n->op == kOpAdd || n->op == kOpSubtract || n->op == kOpMinus) {
        if (code_of(n) == kTypeDouble && code_of(left(n)) == kTypeFloat &&
            (n->op == kOpMinus || code_of(right(n)) == kTypeFloat))
            n->desc.type = kTypeFloat;
    }

    // An assignment whose value the parser narrows ((unsigned char)(i = v)):
    // the store keeps the width of its object, a cast narrows the value.
    if (is_assignment_op(n->op) && integer_bytes(n) != 0 && integer_bytes(n) < integer_bytes(left(n))) {
        CodeNode* narrowed = new_cast(n, n->desc.type, n->desc.space);
        narrowed->need = n->need;
        n->desc.type = left(n)->desc.type;
        n = narrowed;
    }

    // Type fix-ups.
    if (type_code(n->desc.type) == kTypePointer) {
        n->desc.type = pointer_type(t.target_space);
        n->desc.space = t.target_space;
    } else if (code == kTypeStruct && n->op != kOpLeaf) {
        n = struct_fixup(n, t.size);
    } else if (code == kTypeDouble) {
        n = double_fixup(n);
    }

    // Spilling of heavy operands.
    int nop = n->op;
    if (ordered_depth == 0 && (nop & 0x80) && nop != kOpConditional && !is_assignment_op(nop) &&
        nop != kOpStructCopy) {
        CodeNode* nl = left(n);
        CodeNode* nr = right(n);
        // The operands of a comma, && or || are evaluated in order (the
        // right one of && and || only under the left): neither is spilled
        // ahead.
        bool keeps_order = nop == kOpComma || nop == kOpAnd || nop == kOpOr;
        if (!keeps_order && nr->need >= 5 && !is_bitfield(nr)) {
            n->desc.right = spill(nr, appending);
            n->need = nl->need;
        } else if (!keeps_order && nop != kOpArgLink && nl->need > 4 && !is_bitfield(nl)) {
            n->desc.aux = spill(nl, appending);
        }
    }
    normalise_far_pointers(n);
    return n;
}

}  // namespace

CodeNode* read_tree(bool appending) {
    nodes_read = 0;
    ordered_depth = 0;
    limit_generation_work(0);
    CodeNode* tree = read_node(appending);
    limit_generation_work(nodes_read);
    return tree;
}

void narrow_compared_constant(CodeNode*& a, CodeNode*& b) { narrow_compared(a, b); }
