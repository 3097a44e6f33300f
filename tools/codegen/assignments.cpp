// Assignments, compound assignments, postfix steps, memory copies and
// stores into EEPROM.
#include <string>

#include "tools/codegen/asm_writer.h"
#include "tools/codegen/diagnostics.h"
#include "tools/codegen/expr_gen.h"
#include "tools/codegen/framing.h"
#include "tools/codegen/function_text.h"
#include "tools/codegen/gen_options.h"
#include "tools/codegen/nodes.h"
#include "tools/codegen/template_engine.h"

namespace {

bool far_step(const CodeNode* n) {
    int op = n->op;
    return (op == 142 || op == 170 || op == 139 || op == 167) && (n->desc.space & 0x40);
}

const TemplateEntry kEepromEntries[] = {
    {'r', 'B', 0, 0, "&LKeewrc"},  // types 1, 2
    {'u', 'E', 0, 0, "&LKeewrw"},  // types 3, 5
    {'x', 'H', 0, 0, "&LKeewrl"},  // types 6, 8
    {'y', 'I', 0, 0, "&LKeewrl"},  // type 9
    {'z', 'z', 0, 0, "OKeewrd"},   // type 10
};

struct CopyText {
    uint8_t cls;
    uint8_t flags;
    const char* through_d;
    const char* memory;
};
// By the width of the copied value: chars, words, longs and floats.
const CopyText kCopyTexts[] = {
    {0x82, 0x04, "Mab R;Cab L", " movbI R,L"},
    {0x85, 0x04, "Md R;Cd L", " movwI R,L"},
    {0x88, 0x00, "Md R;Cd L;Md UR;Cd UL", " movwI R,L; movwI UR,UL"},
};
const CopyText& copy_text(int t) { return kCopyTexts[t < 3 ? 0 : (t <= 5 ? 1 : 2)]; }

// Attributes of an operand of a memory-to-memory copy: plain memory, keeping
// the mark of an address formed from the stack pointer (its offsets stay
// relative to OFST).
uint16_t copy_operand_attr(uint16_t attr) { return static_cast<uint16_t>(1 | (attr & 0x0800)); }

// A leaf standing for a placed value.
CodeNode* leaf_of(const OperandDesc& loc) {
    CodeNode* n = new_node();
    n->desc = loc;
    n->loc = loc;
    return n;
}

// Whether evaluating the subtree changes anything: an assignment, a step
// or a call.
bool has_side_effect(const CodeNode* n) {
    if (!n || n->op == 0) return false;
    const int op = n->op;
    if (is_assignment_op(op) || op == 114 || op == 115 || op == 167 || op == 170 || op == 105 || op == 113 ||
        op == 169 || op == 180)
        return true;
    return has_side_effect(n->desc.aux) || (n->desc.right && has_side_effect(n->desc.right)) ||
           (op == 159 && has_side_effect(n->desc.when_true));
}

}  // namespace

const TemplateEntry* eeprom_store_entry(const CodeNode* node) {
    if (node->op != 136) return nullptr;
    switch (type_code(node->desc.type)) {
        case 1: case 2: return &kEepromEntries[0];
        case 3: case 5: return &kEepromEntries[1];
        case 6: case 8: return &kEepromEntries[2];
        case 9: return &kEepromEntries[3];
        case 10: return &kEepromEntries[4];
        default: return nullptr;
    }
}

unsigned gen_assignment(CodeNode* node, unsigned want, unsigned free, unsigned dest) {
    CodeNode* l = left_of(node);
    CodeNode* r = right_of(node);
    if (type_code(node->desc.type) == 0) {
        node->desc.type = l->desc.type;
        node->desc.space = l->desc.space;
    }
    if (l->op == 0 && (l->desc.attr & 0x400)) entry_regs() &= static_cast<uint16_t>(~(kRegD | kRegX));
    unsigned keep = want & WANT_DISPOSABLE;
    CodeState state;
    save_code_state(state, static_cast<uint16_t>(free));
    unsigned f = gen_node(l, dest, free, type_code(l->desc.type));
    if (!f) return 0;
    if (node->op == 136 && (want & WANT_VOID) && !(l->loc.attr & 0x4004) && (free & 7) == 7) {
        restore_code_state(state);
        unsigned rr = gen_mem_copy(node, free);
        if (rr) return rr;
        restore_code_state(state);
    } else if ((type_code(l->loc.type) == 6 || type_code(l->loc.type) == 8) && r->op == 226 && node->op == 142 &&
               l->loc.addr_class == 0 && !(l->loc.attr & 0x4000) && !(l->loc.space & 0x40)) {
        unsigned rr = gen_widening_mul(r, want, f, node);
        if (rr) {
            node->loc = l->loc;
            node->need = static_cast<uint16_t>((node->need & ~0x800) | (l->need & 0x800));
            return rr;
        }
        restore_code_state(state);
    } else {
        restore_code_state(state);
    }
    f = free;
    const TemplateEntry* entry = nullptr;
    bool eeprom = opt.processor <= 3 && (l->loc.attr & 0x04);
    if (eeprom) {
        entry = eeprom_store_entry(node);
    } else if (!far_step(node)) {
        entry = match_template(node, true, free);
    }
    if (entry) {
        unsigned rr = gen_by_template(node, keep | (want & WANT_VOID), free, entry);
        if (rr) {
            node->need |= l->need & 0x800;
            return rr;
        }
    }
    const unsigned keep_asked = keep;
    CodeNode* stand_in = nullptr;
    // The left side placed (f its free registers): the row for its place
    // and a leaf standing for that place in the operator.
    auto stand_for_left = [&]() {
        entry = nullptr;
        keep = keep_asked;
        // Bit-fields in EEPROM are written by their handlers through the library.
        if ((!(l->loc.attr & 0x04) || is_bitfield_type(type_code(l->loc.type))) && !far_step(node)) {
            entry = match_template(node, true, f);
            if (entry) keep |= want & WANT_VOID;
        }
        stand_in = leaf_of(l->loc);
        stand_in->need = l->need;
        if ((l->loc.attr & 0x4008) == 0x4008) {
            if ((gpage_state & 1) && (l->loc.attr & 0x100)) {
                stand_in->desc.attr &= static_cast<uint16_t>(~0x08);
            } else if (!entry) {
                stand_in->desc.attr &= static_cast<uint16_t>(~0x08);
                stand_in->desc.attr ^= 0x100;
            }
            stand_in->loc.attr = stand_in->desc.attr;
        }
        node->desc.aux = stand_in;
    };
    f = gen_node(l, dest, free, type_code(l->desc.type));
    if (!f) return 0;
    stand_for_left();
    unsigned rr = gen_by_template(node, keep, f, entry);
    // A double behind a page window whose place cannot be kept while the
    // value is used: the store is made alone and the value is read back from
    // the place, whose address is formed again (with no side effect).
    if (!rr && spilled_as_copy(l->loc) && !(want & WANT_VOID) && !has_side_effect(l)) {
        node->desc.aux = l;
        restore_code_state(state);
        unsigned stored = gen_assignment(node, WANT_VOID, free, dest);
        unsigned read = stored ? gen_node(l, dest, stored, type_code(l->desc.type)) : 0;
        if (read) {
            node->loc = l->loc;
            node->need = l->need;
            return read;
        }
        restore_code_state(state);
        return 0;
    }
    if (!rr) {
        // The place the value goes to is pushed, never a copy of it.
        unsigned f2 = spill_value(l, dest, f, true);
        if (f2) {
            stand_in->desc = l->loc;
            stand_in->loc = l->loc;
            rr = gen_by_template(node, keep, f2, entry);
        }
    }
    if (!rr && node->op != 136 && r->op != 0 && type_code(r->desc.type) <= 9) {
        // The right side first, its value kept in the frame: the left side's
        // place holds a page register, which a call on the right needs, as
        // does a right side read through the same page window; it is placed
        // once the right side is made. (A compound assignment only: a plain
        // store is what the copy into the frame makes.)
        node->desc.aux = l;
        restore_code_state(state);
        f = gen_node(r, FORM_D, free, type_code(r->desc.type));
        if (f) f = copy_to_frame(r, f);
        if (f) f = gen_node(l, dest, f, type_code(l->desc.type));
        if (f) {
            stand_for_left();
            CodeNode* right_value = leaf_of(r->loc);
            right_value->need = r->need;
            node->desc.right = right_value;
            rr = gen_by_template(node, keep, f, entry);
            node->desc.right = r;
        }
    }
    node->desc.aux = l;
    if (!rr) {
        restore_code_state(state);
        return 0;
    }
    if (entry) {
        node->need |= l->need & 0x800;
        return rr;
    }
    if (want & WANT_VOID) node->need |= 0x1000;
    return move_value(l, node, rr);
}

namespace {

// The type of a value read from an object of type `t`: a field's value is
// of its plain type.
int plain_value_type(int t) { return t == 7 ? 8 : t == 4 ? 5 : t == 13 ? 2 : t; }

// The old value of the element `node` steps, copied to the frame, and the
// step made as a statement of its own: the form for a real in global
// storage or behind a far pointer, and for any element no form of the step
// in place fits (a long field's step on a chip without sbex takes Y for
// the constant while Y holds the field's place). `f` is what gen_node left
// free after making the element's place; `plain` says that the old value
// is first read into registers as a value of its plain type (a field's
// value, not its bits).
unsigned post_step_as_statement(CodeNode* node, unsigned want, unsigned free, unsigned f, const CodeState& entry_state,
                                unsigned asked_keep, bool plain) {
    CodeNode* l = left_of(node);
    CodeNode* r = right_of(node);
    if (has_side_effect(l)) {
        // Its address has a side effect: the address is made once, kept in
        // the frame, and the element is stepped through it.
        if (l->op != 107) return 0;
        restore_code_state(entry_state);
        CodeNode* p = left_of(l);
        f = gen_node(p, 0x601A, free, type_code(p->desc.type));
        if (f) f = copy_to_frame(p, f);
        if (!f) return 0;
        CodeNode* held = leaf_of(p->loc);
        held->need = p->need;
        CodeNode* element = new_node();
        element->op = l->op;
        element->desc = l->desc;
        element->desc.aux = held;
        CodeNode* again = new_node();
        again->op = node->op;
        again->desc = node->desc;
        again->desc.aux = element;
        f = gen_post_step(again, want, (f & ~KEEP_D) | asked_keep);
        node->loc = again->loc;
        node->need = again->need;
        return f;
    }
    // The old value is copied to the frame; the step forms the element's
    // address again.
    node->loc = l->loc;
    node->need = l->need;
    if (plain) {
        f = force_value(node, 0x90, f, plain_value_type(type_code(node->loc.type)));
        if (!f) return 0;
    }
    f = copy_to_frame(node, f);
    if (f) f = force_value(l, WANT_VOID, f, type_code(l->loc.type));
    if (!f) return 0;
    const OperandDesc old_value = node->loc;
    const uint16_t old_need = node->need;
    CodeNode* step = new_node();
    init_op_node(step, node->op == 167 ? 139 : 142, l->desc.type, l->desc.space, l, r);
    step->desc.name = "";
    f = gen_node(step, WANT_VOID, (f & ~KEEP_D) | asked_keep, type_code(l->desc.type));
    if (!f) return 0;
    node->loc = old_value;
    node->need = old_need;
    return f;
}

unsigned post_step_in_place(CodeNode* node, unsigned want, unsigned free, const CodeState& entry_state,
                            unsigned asked_keep);

}  // namespace

unsigned gen_post_step(CodeNode* node, unsigned want, unsigned free) {
    CodeNode* l = left_of(node);
    if (l->op == 0 && (l->desc.attr & 0x400)) entry_regs() &= static_cast<uint16_t>(~(kRegD | kRegX));
    const unsigned asked_keep = free & KEEP_D;
    if (type_code(l->desc.type) == 10) free |= KEEP_D;
    CodeState entry_state;
    save_code_state(entry_state, static_cast<uint16_t>(free));
    // What the first try leaves in the nodes, for the second.
    const OperandDesc node_loc = node->loc, l_loc = l->loc, r_loc = right_of(node)->loc;
    const uint16_t node_need = node->need, l_need = l->need, r_need = right_of(node)->need;
    const int gpage = gpage_state;
    if (unsigned f = post_step_in_place(node, want, free, entry_state, asked_keep)) return f;
    // No form of the step in place fits: the step is made as a statement.
    restore_code_state(entry_state);
    node->loc = node_loc;
    l->loc = l_loc;
    right_of(node)->loc = r_loc;
    node->need = node_need;
    l->need = l_need;
    right_of(node)->need = r_need;
    gpage_state = gpage;
    unsigned f = gen_node(l, 0x601A, free, type_code(l->desc.type));
    if (!f) return 0;
    return post_step_as_statement(node, want, free, f, entry_state, asked_keep, true);
}

namespace {

unsigned post_step_in_place(CodeNode* node, unsigned want, unsigned free, const CodeState& entry_state,
                            unsigned asked_keep) {
    CodeNode* l = left_of(node);
    CodeNode* r = right_of(node);
    const bool dbl = type_code(l->desc.type) == 10;
    const bool added_keep = dbl && !asked_keep;
    unsigned f = gen_node(l, 0x601A, free, type_code(l->desc.type));
    // A real in global storage, or behind a far pointer held in X:D, is
    // stepped as a statement steps it; its old value is copied first.
    const bool stepped_as_statement =
        f && (dbl || type_code(l->desc.type) == 9) &&
        ((l->loc.attr & 0x4000) || (l->loc.addr_class == kClassXD && operand_class(l, f) == FORM_PAGED));
    if (stepped_as_statement && (!has_side_effect(l) || l->op == 107))
        return post_step_as_statement(node, want, free, f, entry_state, asked_keep, false);
    if (f) f = gen_node(r, 0x401E, f, type_code(r->desc.type));
    if (!f) return 0;
    if (added_keep) f &= ~KEEP_D;
    // A double's old value is copied by a routine that takes the object's
    // address in Y (a "leay" of the operand): an object reached through X or
    // Y with an offset or a name first has its whole address formed in that
    // register, so that the copy leaves the register as the step finds it
    // (the copy's "leay _a,y" made Y the element's address, and the step
    // then worked on _a bytes beyond it). A local array's element is at a
    // frame offset from the register, which the whole address takes in too.
    if (dbl && l->loc.level == 1 && (l->loc.addr_class == kClassX || l->loc.addr_class == kClassY) &&
        (l->loc.offset != 0 || has_name(l->loc.name) || (l->loc.attr & 0x800))) {
        text_append(l->loc.addr_class == kClassX ? " leax " : " leay ");
        emit_operand(l, 0, 'W');
        text_append(";");
        code_size += 2;
        address_in_register(l->loc);
    }
    int lt = type_code(l->desc.type);
    if (operand_class(l, f) == FORM_PAGED && l->loc.addr_class == kClassXD) {
        // A far pointer in X:D (its page byte in D): the page goes to the
        // page register first, so that the pointer, left in X, keeps the
        // place for the store while D takes the value read from it.
        CodeState state;
        save_code_state(state, static_cast<uint16_t>(f));
        unsigned paged = force_value(l, 0x401A, f, lt);
        if (paged) f = paged;
        else restore_code_state(state);
    }
    node->loc = l->loc;
    node->need = 0;
    unsigned vw = ((lt == 3 || lt == 5) && (f & (kRegX | kRegY))) ? FORM_XY : 0x90;
    if (!(vw & FORM_D) && (want & FORM_D) && !(want & FORM_XY)) vw |= FORM_D;
    int vt = plain_value_type(type_code(node->loc.type));
    unsigned rr = 0;
    if (!(operand_class(l, f) == FORM_PAGED && l->loc.addr_class == kClassXD)) rr = force_value(node, vw, f, vt);
    if (!rr) {
        unsigned f2 = spill_value(l, 0x0A, f);
        if (!f2) return 0;
        node->loc = l->loc;
        node->need = 0;
        if (node->loc.addr_class == 43) node->loc.addr_class &= static_cast<uint8_t>(~0x20);
        rr = force_value(node, vw, f2, vt);
        if (!rr) return 0;
    }
    int saved_gpage = gpage_state;
    bool gpage_changed = false;
    if (l->loc.attr & 0x4000) {
        if (rr & kRegGpage) {
            l->loc.attr &= static_cast<uint16_t>(~0x08);
        } else if (!(l->loc.addr_class & 0x20)) {
            emit_gpage_setup(0x80);
            if (l->loc.addr_class && (class_register_mask(l->loc.addr_class) & class_register_mask(node->loc.addr_class)))
                rr = spill_value(node, 0x0A, rr);
            rr = force_value(l, 0x401A, rr | kRegGpage, type_code(l->loc.type));
            gpage_state &= ~3;
            gpage_changed = true;
        } else {
            emit_gpage_setup(0x80);
            rr |= kRegGpage;
        }
    }
    CodeNode* a = new_node();
    CodeNode* target = leaf_of(l->loc);
    init_op_node(a, node->op, l->loc.type, l->loc.space, target, r);
    a->desc.name = "";
    CodeNode* b = nullptr;
    int32_t step_back = 0;
    if (operand_class(node, rr) == FORM_XY) {
        b = new_node();
        b->desc.type = r->desc.type;
        int copy_cls = node->loc.addr_class;
        int32_t step = node->op == 167 ? -r->desc.offset : r->desc.offset;
        if (vw == FORM_XY && (rr & (kRegX | kRegY))) {
            RegisterMask reg = take_lowest_register(rr & (kRegX | kRegY));
            set_loc(b, 5, 0, register_of_mask(reg), 0);
            r->loc = OperandDesc{};
            r->loc.name = "";
            r->loc.type = 5;
            r->loc.addr_class = static_cast<uint8_t>(copy_cls);
            r->loc.offset = step;
            if (!move_address(b, r, rr & ~reg)) return 0;
        } else if (vw & FORM_XY) {
            set_loc(b, 5, 0, copy_cls, 0);
            r->loc = OperandDesc{};
            r->loc.name = "";
            r->loc.type = 5;
            r->loc.addr_class = static_cast<uint8_t>(copy_cls);
            r->loc.offset = step;
            step_back = step;
            if (!move_address(b, r, rr)) return 0;
        }
        b->desc = b->loc;
        a->op = 136;
        a->desc.right = b;
    } else if (node->loc.addr_class == kClassXD && (node->loc.space & 0x4040) == 0x40 && (rr & kRegY)) {
        b = new_node();
        set_loc(b, 5, 0, kClassY, 0);
        r->loc = OperandDesc{};
        r->loc.name = "";
        r->loc.type = 5;
        r->loc.addr_class = kClassX;
        r->loc.offset = node->op == 167 ? -r->desc.offset : r->desc.offset;
        if (!move_address(b, r, rr & ~kRegY)) return 0;
        b->desc = b->loc;
        a->op = 136;
        a->desc.type = 5;
        a->desc.right = b;
        target->desc.type = 5;
        target->loc.type = 5;
    }
    // The stack depth before the assignment: a pointer pushed for want of
    // registers that the assignment only read (ld 0,s) is still there after it.
    int depth = push_depth;
    unsigned r2 = gen_assignment(a, WANT_VOID, rr, 0x401A);
    if (!r2) {
        r2 = spill_value(node, 0x0A, rr);
        if (!r2) {
            r2 = spill_value(l, 0x0A, rr, true);
            if (r2) {
                target->desc = l->loc;
                target->loc = l->loc;
            }
        }
        if (!r2) return 0;
        if (l->loc.addr_class == 43) {
            text_append(" pulx; puld;");
            code_size += 2;
            push_depth -= 4;
            target->desc.addr_class &= static_cast<uint8_t>(~0x20);
            r2 |= kRegD | kRegX;
        }
        depth = push_depth;
        r2 = gen_assignment(a, WANT_VOID, r2, 0x401A);
        if (l->loc.addr_class == 43) l->loc.addr_class &= static_cast<uint8_t>(~0x20);
        if (l->loc.attr & 0x4000) r2 |= kRegGpage;
        if (!r2) return 0;
    }
    // GPAGE's page comes back; the references made meanwhile stay recorded.
    if (gpage_changed) gpage_state = (saved_gpage & 3) | (gpage_state & ~3);
    if (b) r2 |= class_register_mask(b->loc.addr_class);
    node->need &= static_cast<uint16_t>(~0x4000);
    node->loc.offset -= step_back;
    if ((l->loc.addr_class & 0x20) && !(a->loc.addr_class & 0x20)) {
        // The assignment was the pointer's last use. When it read the pointer
        // without pulling it, its bytes leave the stack here (an address
        // register pair, or a register, with the page byte pushed before it).
        if (push_depth == depth) {
            int cls = l->loc.addr_class;
            int bytes = (cls == (kClassXD | 0x20) ? 4 : cls == 0x20 ? 0 : 2) + ((l->loc.attr & 0x08) ? 1 : 0);
            if (bytes) text_append(stack_adjust_text(bytes) + ";");
        }
        l->loc.addr_class &= static_cast<uint8_t>(~0x20);
    }
    return force_value(l, WANT_VOID, r2 | loc_registers(a, false), type_code(l->loc.type));
}

}  // namespace

// A term that reads nothing volatile and has no side effect: arithmetic on
// leaves and indirections, which may be evaluated once for two uses.
static bool plain_term(const CodeNode* n) {
    if (!n) return true;
    if (n->op == 0) return !(n->desc.level != 0 && (n->desc.attr & 0x80));
    switch (n->op) {
        case 102: case 107: case 151: case 160: case 193: case 216: case 222: case 226:
            if (n->op == 107 && (n->desc.attr & 0x80)) return false;
            return plain_term(left_of(n)) && (n->op == 102 || n->op == 107 || plain_term(right_of(n)));
        default: return false;
    }
}

unsigned gen_mem_copy(CodeNode* node, unsigned free) {
    CodeNode* l = left_of(node);
    CodeNode* r = right_of(node);
    if (l->op != 107 || r->op != 107) return 0;
    int t = type_code(l->desc.type), st = type_code(r->desc.type);
    if (is_bitfield_type(t) || is_bitfield_type(st) || width_class[t] != width_class[st] || t >= 10) return 0;
    CodeNode* p = left_of(l);
    CodeNode* q = left_of(r);
    if ((p->desc.space & 0x4040) || (q->desc.space & 0x4040)) return 0;
    const CopyText& text = copy_text(t);
    // Same base: both through one pointer plus constants, copied through D.
    if (p->op == 222 && q->op == 222 && is_integer_leaf(right_of(p)) && is_integer_leaf(right_of(q)) &&
        same_tree(left_of(p), left_of(q))) {
        CodeNode* base = left_of(p);
        unsigned f = gen_node(base, 0x110, free | KEEP_D, 5);
        if (!f) return 0;
        f = (f & ~KEEP_D) | (free & KEEP_D);
        if (!(f & kRegD)) return 0;
        CodeNode* dst = leaf_of(base->loc);
        CodeNode* src = leaf_of(base->loc);
        for (auto [leaf, sum] : {std::pair{dst, p}, std::pair{src, q}}) {
            leaf->loc.offset = offset_plus(leaf->loc.offset, right_of(sum)->desc.offset);
            if (has_name(right_of(sum)->desc.name)) leaf->loc.name = right_of(sum)->desc.name;
            leaf->loc.level++;
            leaf->loc.type = l->desc.type;
            leaf->loc.attr = copy_operand_attr(leaf->loc.attr);
        }
        CodeNode* copy = new_node();
        init_op_node(copy, 136, l->desc.type, 0, dst, src);
        copy->desc.name = "";
        if (!expand_template(copy, text.through_d, f)) return 0;
        node->loc = dst->loc;
        entry_regs() &= static_cast<uint16_t>(~kRegD);
        // A base in the stack pointer (a local structure) frees no register.
        return f | (class_register_mask(base->loc.addr_class) & ~kRegSP);
    }
    // A term common to two sums (the index of p[i] = q[i]) is computed once
    // into D; both pointers address through D plus their other term.
    if (p->op == 222 && q->op == 222 && t < 6 && (free & kRegD) && !(free & KEEP_D)) {
        CodeNode* pl = left_of(p);
        CodeNode* pr = right_of(p);
        CodeNode* ql = left_of(q);
        CodeNode* qr = right_of(q);
        CodeNode* base = nullptr;
        CodeNode* a = nullptr;
        CodeNode* b = nullptr;
        const std::pair<CodeNode*, CodeNode*> order[] = {{pl, ql}, {pl, qr}, {pr, ql}, {pr, qr}};
        for (auto [x, y] : order) {
            if (is_integer_leaf(x) || !plain_term(x) || !same_tree(x, y)) continue;
            base = x;
            a = x == pl ? pr : pl;
            b = y == ql ? qr : ql;
            break;
        }
        if (base) {
            CodeState saved;
            save_code_state(saved, 0);
            unsigned f = gen_node(base, FORM_D, free, 5);
            if (f && base->loc.addr_class == kClassD && base->loc.level == 0) {
                static const TemplateEntry kBasePair = {0x55, 0x55, 0x00, 0, ""};
                CodeNode* pair = new_node();
                init_op_node(pair, 165, 5, 0, a, b);
                pair->desc.name = "";
                unsigned g = gen_by_template(pair, FORM_XY, f & ~kRegD, &kBasePair);
                if (g && (a->loc.addr_class == kClassX || a->loc.addr_class == kClassY) &&
                    (b->loc.addr_class == kClassX || b->loc.addr_class == kClassY) && a->loc.level == 0 &&
                    b->loc.level == 0) {
                    CodeNode* dst = leaf_of(a->loc);
                    CodeNode* src = leaf_of(b->loc);
                    for (CodeNode* leaf : {dst, src}) {
                        leaf->loc.addr_class |= 0x04;  // D plus the register
                        leaf->loc.offset = 0;
                        leaf->loc.name = "";
                        leaf->loc.level = 1;
                        leaf->loc.type = l->desc.type;
                        leaf->loc.attr = copy_operand_attr(leaf->loc.attr);
                    }
                    CodeNode* copy = new_node();
                    init_op_node(copy, 136, l->desc.type, 0, dst, src);
                    copy->desc.name = "";
                    if (expand_template(copy, text.memory, g)) {
                        node->loc = dst->loc;
                        entry_regs() &= static_cast<uint16_t>(~kRegD);
                        return g | class_register_mask(a->loc.addr_class) | kRegD;
                    }
                }
            }
            restore_code_state(saved);
        }
    }
    // Two pointers in index registers, copied memory to memory (S12X and
    // HCS12 instructions take both operands indexed).
    if (p->op != 222 && q->op != 222) {
        if (opt.processor <= 2 || p->op == 167 || p->op == 170 || q->op == 167 || q->op == 170) return 0;
    } else if (opt.processor <= 2) {
        return 0;
    }
    // Both pointers into index registers; on the S12X without a base they
    // may keep a constant offset for the indexed operands.
    static const TemplateEntry kPair = {0x55, 0x55, 0x00, 0, ""};
    static const TemplateEntry kOffsetPair = {0xB5, 0xB5, 0x00, 0, ""};
    const TemplateEntry* entry = &kPair;
    unsigned pair_want = FORM_XY;
    unsigned pair_free = free;
    if (opt.processor >= 3) {
        entry = &kOffsetPair;
        pair_want = 0x110;
        if (t < 6) q->desc.space |= 0x02;
        else pair_free |= KEEP_D;
    }
    CodeNode* pair = new_node();
    init_op_node(pair, 165, 5, 0, p, q);
    pair->desc.name = "";
    unsigned f = gen_by_template(pair, pair_want, pair_free, entry);
    if (!f) {
        if (!(free & kRegD)) return 0;
        text_append(" pshd;");
        code_size += 1;
        push_depth += 2;
        f = gen_by_template(pair, pair_want, pair_free | kRegD, entry);
        text_append(" puld;");
        code_size += 1;
        push_depth -= 2;
        if (!f) return 0;
    }
    // A long moves as two words, the second at offset 2: an operand indexed
    // by D ("d,x") takes no offset (the second move read "2d,x"), so such a
    // copy is left to the plain assignment, through D.
    if (t >= 6)
        for (const CodeNode* o : {p, q})
            if (o->loc.addr_class == kClassDX || o->loc.addr_class == kClassDY) return 0;
    CodeNode* dst = leaf_of(p->loc);
    CodeNode* src = leaf_of(q->loc);
    for (CodeNode* leaf : {dst, src}) {
        leaf->loc.level++;
        leaf->loc.type = l->desc.type;
        leaf->loc.attr = copy_operand_attr(leaf->loc.attr);
    }
    CodeNode* copy = new_node();
    init_op_node(copy, 136, l->desc.type, 0, dst, src);
    copy->desc.name = "";
    f &= ~KEEP_D;
    f |= free & KEEP_D;
    if (!expand_template(copy, text.memory, f)) return 0;
    node->loc = dst->loc;
    return f | (class_register_mask(p->loc.addr_class) & ~kRegSP);
}
