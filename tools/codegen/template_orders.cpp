// Operators that a template implements: the evaluation orders, the shared
// pointer base and the spilling of operands.
#include <string>

#include "tools/codegen/asm_writer.h"
#include "tools/codegen/codegen_interface.h"
#include "tools/codegen/diagnostics.h"
#include "tools/codegen/expr_gen.h"
#include "tools/codegen/far_pointers.h"
#include "tools/codegen/function_text.h"
#include "tools/codegen/gen_options.h"
#include "tools/codegen/template_engine.h"

namespace {

unsigned gen(CodeNode* n, unsigned w, unsigned f, int t) { return gen_node(n, w, f, t); }

void swap_xy_bits(unsigned& f) {
    unsigned xy = f & (kRegX | kRegY);
    f = (f & ~(kRegX | kRegY)) | ((xy & kRegX) ? kRegY : 0) | ((xy & kRegY) ? kRegX : 0);
}

// Pushes the page byte of a paged memory operand.
void push_page_byte(CodeNode* node, unsigned free) {
    // GPAGE holds the high part of a global address: the object's own when
    // it has a name, else that of the area it lies in. A named object's page
    // is known to the assembler; an object reached through a pointer has
    // its page in the page register already (it was loaded for it).
    std::string page;
    bool named = has_name(node->loc.name);
    if (node->loc.attr & 0x4000)
        page = "#phigh(" + (named ? page_symbol(node, kRegGpage) : std::string(global_area_name(node))) + ")";
    else if (named)
        page = "#page(" + std::string(node->loc.name) + ")";
    else
        page = std::string(page_register_name(node));
    if (free & kRegD) {
        text_append(" ldaa " + page + "; psha;");
        code_size += 3;
        entry_regs() &= static_cast<uint16_t>(~kRegD);
    } else {
        // pre-decremented: the byte is pushed, as the pull (1,s+) expects
        text_append(" movb " + page + ",1,-s;");
        code_size += 5;
    }
    push_depth += 1;
    if (node->loc.attr & 0x4000) emit_gpage_setup(0x80);
}

enum Outcome { kNext, kDone, kStop };

}  // namespace

bool spilled_as_copy(const OperandDesc& loc) { return type_code(loc.type) == 10 && (loc.attr & 0x4008) == 0x08; }

bool same_tree(const CodeNode* a, const CodeNode* b) {
    if (a->op != b->op || a->desc.type != b->desc.type) return false;
    if (a->op == 0) return same_desc(a->desc, b->desc);
    if (a->op == 167 || a->op == 170 || is_assignment_op(a->op)) return false;
    if (a->op == 159 && !(a->desc.when_true && b->desc.when_true && same_tree(a->desc.when_true, b->desc.when_true)))
        return false;
    if (right_of(a) && right_of(b) && !same_tree(right_of(a), right_of(b))) return false;
    return left_of(a) && left_of(b) && same_tree(left_of(a), left_of(b));
}

unsigned copy_to_frame(CodeNode* node, unsigned free) {
    CodeNode tmp;
    int t = type_code(node->loc.type);
    int size = (t == 1 || t == 2 || t == 13) ? 1 : argument_size[t];
    set_loc(&tmp, node->loc.type, node->loc.space, kClassFrame, 1);
    tmp.loc.offset = alloc_frame_temp(size);
    if (func.no_frame) {
        tmp.loc.addr_class = 0;
        tmp.loc.name = func.frame_name.c_str();
    }
    tmp.need = 0x800;
    return move_value(&tmp, node, free);
}

namespace {

unsigned spill_pushing(CodeNode* node, unsigned want, unsigned free, bool keep_place) {
    OperandDesc& loc = node->loc;
    if (loc_registers(node, true) == 0) return 0;
    if (want & FORM_D) {
        unsigned r = force_value(node, FORM_D, free, type_code(loc.type));
        if (!r && loc.level == 2) r = force_value(node, FORM_MEM, free, type_code(loc.type));
        if (r) free = r;
    }
    if (loc_registers(node, true) == 0) return free;
    auto push_register = [&]() {
        if (loc.addr_class == kClassXD) {
            text_append(" pshd; pshx;");
            code_size += 2;
            push_depth += 4;
            loc.addr_class |= 0x20;
        } else {
            text_append(" psh" + std::string(class_register_name(loc.addr_class)) + ";");
            code_size += 1;
            push_depth += 2;
        }
    };
    // An address that adds D to the stack pointer, X or Y is made in one
    // register before it is pushed (a push takes one register); a stack
    // offset with neither X nor Y free is pushed as it is. True when pushed.
    auto settle_index = [&]() -> bool {
        if (loc.addr_class == kClassDS) {
            if (!(free & (kRegX | kRegY))) {
                text_append(" pshd;");
                code_size += 1;
                push_depth += 2;
                loc.addr_class |= 0x20;
                return true;
            }
            bool x = free & kRegX;
            text_append(x ? " leax d,s;" : " leay d,s;");
            code_size += 2;
            loc.addr_class = x ? kClassX : kClassY;
        } else if (loc.addr_class == kClassDX || loc.addr_class == kClassDY) {
            const char* r = loc.addr_class == kClassDX ? "x" : "y";
            text_append(std::string(" lea") + r + " d," + r + ";");
            code_size += 2;
            loc.addr_class &= static_cast<uint8_t>(~0x04);
        }
        return false;
    };
    if (want & 0x400A) {
        bool paged_double = !keep_place && spilled_as_copy(loc);
        if (loc.level != 0 && !paged_double) {
            free |= loc_registers(node, true);
            if (settle_index()) return free;
            if (loc.attr & 0x08) push_page_byte(node, free);
            if (loc.addr_class == 0) {
                loc.addr_class = 32;
            } else if (loc.addr_class == kClassFrame) {
                // A pointer in the frame is read where it is (its offset
                // follows the pushes): only its page byte is kept.
                loc.addr_class = kClassFrame | 0x20;
            } else if (loc.addr_class == kClassXD) {
                push_register();
            } else {
                text_append(" psh" + std::string(class_register_name(loc.addr_class)) + ";");
                code_size += 1;
                push_depth += 2;
                loc.addr_class = 51;
            }
            return free;
        }
        return copy_to_frame(node, free);
    }
    // The page byte goes first, while the registers of the value are not
    // free: a value in X:D keeps them.
    if (loc.attr & 0x08) push_page_byte(node, free);
    free |= loc_registers(node, true);
    if (settle_index()) return free;
    if (loc.addr_class == kClassXD) {
        push_register();
    } else {
        push_register();
        loc.addr_class |= 0x20;
    }
    return free;
}

}  // namespace

unsigned spill_value(CodeNode* node, unsigned want, unsigned free, bool keep_place) {
    const int depth = push_depth;
    const unsigned r = spill_pushing(node, want, free, keep_place);
    // What is pushed later lies above it: a read in place counts from here.
    if (r && push_depth != depth) node->loc.pushed_at = push_depth;
    return r;
}

unsigned gen_shared_base(CodeNode* node, unsigned want, unsigned free, const TemplateEntry* entry) {
    CodeNode* l = left_of(node);
    CodeNode* r = right_of(node);
    if (!l || !r || l->op != 107 || r->op != 107) return 0;
    int lt = type_code(l->desc.type), rt = type_code(r->desc.type);
    if (is_bitfield_type(lt) || is_bitfield_type(rt) || width_class[lt] != width_class[rt] || lt > 9) return 0;
    CodeNode* p = left_of(l);
    CodeNode* q = left_of(r);
    if ((p->desc.space & 0x40) || (q->desc.space & 0x40)) return 0;
    if (p->op != 222 || q->op != 222 || !is_integer_leaf(right_of(p)) || !is_integer_leaf(right_of(q))) return 0;
    if (!same_tree(left_of(p), left_of(q))) return 0;
    for (CodeNode* s : {p, q})
        if ((s->desc.space & 0x4000) && !((s->desc.space & 0x100) && (gpage_state & 1))) return 0;
    CodeNode* base = left_of(p);
    unsigned f = gen_node(base, 0x110, free | KEEP_D, 5);
    if (!f) return 0;
    CodeNode leaves[2];
    CodeNode* ind[2] = {l, r};
    CodeNode* sum[2] = {p, q};
    for (int i = 0; i < 2; ++i) {
        leaves[i].desc = right_of(sum[i])->desc;
        leaves[i].desc.addr_class = base->loc.addr_class;
        leaves[i].desc.offset += base->loc.offset;
        leaves[i].desc.type = ind[i]->desc.type;
        leaves[i].desc.space = ind[i]->desc.space;
        // A base formed from a frame address counts its offset from OFST,
        // and so do the operands it is shared by.
        leaves[i].desc.attr = static_cast<uint16_t>(sum[i]->desc.space | (base->loc.attr & 0x800));
        leaves[i].desc.level++;
        leaves[i].loc = leaves[i].desc;
    }
    node->desc.aux = &leaves[0];
    node->desc.right = &leaves[1];
    unsigned rr = gen_by_template(node, want, (f & ~KEEP_D) | (free & KEEP_D), entry);
    for (int i = 0; i < 2; ++i) {
        ind[i]->loc = leaves[i].loc;
        ind[i]->need = leaves[i].need;
    }
    node->desc.aux = l;
    node->desc.right = r;
    if (!rr) return 0;
    return rr | loc_registers(base, false);
}

unsigned gen_by_template(CodeNode* node, unsigned want, unsigned free, const TemplateEntry* entry) {
    CodeState state;
    save_code_state(state, 0);
    // The shared-base form rewrites the operands; it is tried on a fresh copy of the node's links.
    if (node->desc.aux && node->desc.right) {
        unsigned r = gen_shared_base(node, want, free, entry);
        if (r) return r;
        restore_code_state(state);
    }
    CodeNode* l = left_of(node);
    CodeNode* r = right_of(node) ? right_of(node) : empty_node();
    unsigned lwant;
    if (!entry) {
        int op = node->op;
        if ((op == 142 || op == 139 || op == 170 || op == 167) && (node->desc.space & 0x40)) {
            unsigned f = gen_far_add(node, want, free);
            if (!f) restore_code_state(state);
            return f;
        }
        entry = match_template(node, false, free);
        if (!entry) panic("MISSING ENTRY");
        lwant = class_forms(entry->left);
        if (op != 174 && op != 164 && !(entry->flags & TF_CC_ONLY)) lwant &= 0x90;
        lwant = prefer_registers(want, lwant);
        if (op == 136) lwant |= 0x400;
    } else {
        lwant = prefer_registers(want, class_forms(entry->left));
    }
    unsigned rwant = class_forms(entry->right) | 0x1000 | (want & WANT_DISPOSABLE);
    if (want & WANT_VOID) lwant |= 0x1000;
    bool handler10 = (entry->flags & TF_HANDLER) && entry->slot == 10;
    if (handler10 && (lwant & 0x90) == 0x90 && (free & (kRegX | kRegY)) && (l->op == 0 || l->op == 107) &&
        !is_bitfield_type(type_code(node->desc.type)) && r->desc.offset >= -16 && r->desc.offset <= 15) {
        lwant &= ~0x80u;
    } else if (opt.processor >= 3 && (free & (kRegX | kRegY))) {
        int op = node->op;
        if ((lwant & 0x90) == 0x90 && !is_bitfield_type(type_code(node->desc.type)) &&
            (op == 193 || op == 163 || op == 156 || op == 108 || op == 67))
            lwant &= ~0x80u;
        else if ((rwant & 0x90) == 0x90 && (op == 134 || op == 141 || op == 146))
            rwant &= ~0x80u;
    }
    int ltype = entry->left & 0x0F;
    int rtype = (entry->right == 0xFF || class_forms(entry->right) == FORM_IMM) ? type_code(r->desc.type)
                                                                               : (entry->right & 0x0F);
    if (entry->right < 0x10 || (entry->right >= 0x20 && entry->right <= 0x2F)) rtype = type_code(r->desc.type);
    unsigned saved_pref = preferred_index_reg;
    if ((lwant & 0x80) && (rwant & 0x10)) {
        if (ltype == 6 || ltype == 8 || ltype == 9) preferred_index_reg = kRegY;
        else if (node->op == 133 || node->op == 153) preferred_index_reg = kRegX;
    }
    bool right_first = node->op == 136 || (node->op == 165 && l->op == 0 && r->op != 0);
    unsigned f = 0;
    auto seq_c = [&]() -> Outcome {
        f = gen(l, lwant, free, ltype);
        if (!f) return kStop;
        if (l->loc.level != 0 && l->loc.addr_class == kClassX && (ltype == 6 || ltype == 8 || ltype == 9) &&
            (rwant & 0x80) && (f & kRegY)) {
            text_append(" tfr x,y;");
            code_size += 2;
            l->loc.addr_class = kClassY;
            swap_xy_bits(f);
            // An address L did not hold itself (a base it shares with R, or
            // one already given up) is now a copy in Y that nothing else
            // holds: L holds it, so that Y is given back once L is used.
            l->need |= 0x800;
        }
        f = gen(r, rwant, f, rtype);
        return f ? kDone : kNext;
    };
    auto seq_b = [&]() -> Outcome {
        f = gen(r, rwant, free, rtype);
        if (!f) return kNext;
        f = gen(l, lwant, f, ltype);
        return f ? kDone : kNext;
    };
    auto seq_e = [&]() -> Outcome {
        if (free & KEEP_D) return kNext;
        f = gen(l, lwant, free | KEEP_D, ltype);
        if (!f) return kStop;
        f = gen(r, rwant, f & ~KEEP_D, rtype);
        return f ? kDone : kNext;
    };
    auto seq_d = [&]() -> Outcome {
        if (free & KEEP_D) return kNext;
        f = gen(r, rwant, free | KEEP_D, rtype);
        if (!f) return kNext;
        f = gen(l, lwant, f & ~KEEP_D, ltype);
        return f ? kDone : kNext;
    };
    auto seq_f = [&]() -> Outcome {
        if (!(rwant & 0x0A)) return kNext;
        f = gen(r, rwant | 0x90, free, rtype);
        if (!f) return kStop;
        unsigned w = (l->op == 107 && r->loc.addr_class != kClassFrame) ? (rwant | 0x90) : rwant;
        f = spill_value(r, w, f);
        if (!f) return kNext;
        f = gen(l, lwant, f, ltype);
        // Both pushed: the template pulls only one. (Tested once L is placed:
        // before, its class is what an earlier order left.)
        if (!f || ((l->loc.addr_class & 0x20) && (r->loc.addr_class & 0x20))) return kNext;
        if (r->loc.addr_class == 32 || r->loc.addr_class == 51) r->need |= 0x800;
        return kDone;
    };
    // Gives a pushed operand a register to be pulled into that the other does not occupy.
    auto repull = [&](CodeNode* pushed, CodeNode* other, unsigned want_bits) -> Outcome {
        int pc = pushed->loc.addr_class, oc = other->loc.addr_class;
        // The other operand's register, or a pair it is part of (X:D, d,y).
        RegisterMask held = class_register_mask(oc);
        if (pc == 42 && (held & kRegY)) {
            if (!(f & kRegX)) return kNext;
            pushed->loc.addr_class = 41;
        } else if (pc == 41 && (held & kRegX)) {
            if (!(f & kRegY)) return kNext;
            pushed->loc.addr_class = 42;
        } else if (pc == 40 && oc == kClassD) {
            if (!(want_bits & 0x10)) {
                if (pushed == l) pushed->loc.addr_class = kClassD;
                return kNext;
            }
            if (f & kRegY) pushed->loc.addr_class = 42;
            else if (f & kRegX) pushed->loc.addr_class = 41;
            else return kNext;
        }
        // A pushed pair (X:D) has no other register to be pulled into: another
        // order keeps the two apart.
        if (pc == 43 && (held & (kRegD | kRegX))) return kNext;
        return kDone;
    };
    auto seq_g = [&]() -> Outcome {
        f = gen(l, lwant, free, ltype);
        if (!f) return kStop;  // only after an order skipped as known to fail
        // The place an assignment stores into is kept, never a copy of it.
        if (is_assignment_op(node->op) && spilled_as_copy(l->loc)) return kNext;
        f = spill_value(l, class_forms(entry->left), f);
        if (!f) return kNext;
        f = gen(r, rwant, f, rtype);
        if (!f) return kNext;
        return repull(l, r, lwant);
    };
    auto seq_h = [&]() -> Outcome {
        f = gen(r, rwant, free, rtype);
        if (!f) return kStop;
        f = spill_value(r, rwant, f);
        if (!f) return kNext;
        f = gen(l, lwant, f, ltype);
        if (!f || ((l->loc.addr_class & 0x20) && (r->loc.addr_class & 0x20))) return kNext;
        return repull(r, l, rwant);
    };
    Outcome outcome = kNext;
    // An operator over a call is asked for again whenever an outer order is
    // tried again: the orders that found no way the last time it was asked
    // for in the same way are passed by (any order that succeeds gives a
    // sound evaluation).
    unsigned& known_dead = dead_orders(node, want, free);
    bool skip_known = known_dead != 0 && subtree_has_call(node);
    unsigned dead = 0;
    for (int order = 0; order < 7 && outcome == kNext; ++order) {
        if (skip_known && (known_dead & (1u << order))) continue;
        switch (order) {
            case 0: outcome = right_first ? seq_b() : seq_c(); break;
            case 1: outcome = right_first ? seq_c() : seq_b(); break;
            case 2: outcome = right_first ? seq_d() : seq_e(); break;
            case 3: outcome = right_first ? seq_e() : seq_d(); break;
            case 4: outcome = seq_f(); break;
            case 5: outcome = seq_g(); break;
            case 6: outcome = seq_h(); break;
        }
        if (outcome == kNext) dead |= 1u << order;
        if (outcome != kDone) restore_code_state(state);
    }
    if (outcome == kDone) dead_orders(node, want, free) |= dead;
    preferred_index_reg = saved_pref;
    if (want & WANT_DISPOSABLE) r->need |= 0x800;
    if (outcome != kDone) return 0;
    if ((entry->flags & TF_D) && !(f & kRegD)) {
        if ((l->loc.addr_class & 0x04) && l->loc.addr_class != kClassDS)
            f = fold_index_offset(l, f, true);
        else if ((r->loc.addr_class & 0x04) && r->loc.addr_class != kClassDS &&
                 std::string_view(entry->text).substr(0, 2) != "?7")
            f = fold_index_offset(r, f, true);
    }
    unsigned fs = f;
    if (!apply_template(node, *entry, &fs, !(want & WANT_VOID))) {
        restore_code_state(state);
        return 0;
    }
    if (l->op == 0 && (l->desc.attr & 0x400) && node->op != 174)
        entry_regs() &= static_cast<uint16_t>(~(kRegD | kRegX));
    return fs;
}
