// Forcing values into the forms their consumers take, register choice,
// moves, index folding, frame temporaries and the expression statement.
#include <cstring>
#include <deque>
#include <string>

#include "tools/codegen/asm_writer.h"
#include "tools/codegen/codegen_interface.h"
#include "tools/codegen/diagnostics.h"
#include "tools/codegen/expr_gen.h"
#include "tools/codegen/function_text.h"
#include "tools/codegen/gen_options.h"
#include "tools/codegen/global_records.h"
#include "tools/codegen/nodes.h"
#include "tools/codegen/template_engine.h"

// Brings generated values into the form and type a consumer asks for. force_value classifies the
// value with operand_class and changes it step by step, by retyping it, loading a page register,
// or letting alloc_value_reg pick a place that move_value or move_address then fills. The mask of
// free registers is passed through these calls and returned updated, and 0 means failure, so
// callers must test it. Text, code_size, push_depth and the frame marks are shared state that must
// change together. gen_void_expr starts a statement by resetting the size counters.
int move_depth = 10;

namespace {

// Texts that node places point to for the rest of the function.
std::deque<std::string> kept_names;
// A deque never moves its elements on push_back, so pointers handed out earlier stay valid; a
// vector could relocate short strings and leave node names dangling.
const char* keep_name(std::string text) {
    kept_names.push_back(std::move(text));
    return kept_names.back().c_str();
}

bool is_char_type(int t) { return t == 1 || t == 2 || t == 13; }

// Without a frame the slot is addressed by name with class 0. That name points into
// func.frame_name, so it is valid only while that string is unchanged.
void frame_slot(OperandDesc& loc, int type, SpaceFlags space, int32_t offset) {
    loc = OperandDesc{};
    loc.type = static_cast<TypeWord>(type);
    loc.space = space;
    loc.level = 1;
    loc.attr = 1;
    loc.name = "";
    if (func.no_frame) {
        loc.addr_class = 0;
        loc.name = func.frame_name.c_str();
    } else {
        loc.addr_class = kClassFrame;
    }
    loc.offset = offset;
}

}  // namespace

// Types match by width class, so int and unsigned int (both 5) compare equal; a null name equals
// an empty one. A description with attr bit 0x80 matches nothing, not even itself.
bool same_desc(const OperandDesc& a, const OperandDesc& b) {
    if (a.addr_class != b.addr_class || a.level != b.level || (a.attr & 0xFF) != (b.attr & 0xFF)) return false;
    if (a.attr & 0x80) return false;
    if (width_class[type_code(a.type)] != width_class[type_code(b.type)]) return false;
    const char* an = a.name ? a.name : "";
    const char* bn = b.name ? b.name : "";
    return std::strcmp(an, bn) == 0 && a.offset == b.offset;
}

bool same_location(const CodeNode* a, const CodeNode* b) { return same_desc(a->loc, b->loc); }

// Temporaries grow downward and the result is the slot's lowest offset. With frame_top and
// frame_low at -12, a size of 8 gives -20, a new low beyond -16, so the pending short references
// are added to the code size.
int32_t alloc_frame_temp(int size) {
    if (!func.no_frame) func.page_use |= 0x02;
    func.frame_top -= size;
    if (func.frame_top < func.frame_low) {
        func.frame_low = func.frame_top;
        if (func.frame_low < -16) commit_short_frame_refs();
    }
    return func.frame_top;
}

// Zeroing the counter after adding it keeps the same references from being counted twice.
void commit_short_frame_refs() {
    commit_item_scratch();
    code_size += short_frame_refs;
    short_frame_refs = 0;
}

// Picks a place for a value without emitting a move. The chosen register is not taken out of
// `free`, which is left to the caller; false means nothing wanted was available.
bool alloc_value_reg(OperandDesc& loc, unsigned want, unsigned free, int type, CodeNode* node) {
    int c = type_code(static_cast<TypeWord>(type));
    int cls = 0;
    if (c == 10) {
        if (!(want & FORM_XY)) return false;
        // A double already in a disposable frame slot keeps that slot instead of using 8 more
        // bytes.
        int32_t off = (node->loc.addr_class == kClassFrame && (node->need & 0x800) &&
                       type_code(node->loc.type) == 10)
                          ? node->loc.offset
                          : alloc_frame_temp(8);
        frame_slot(loc, c, node->loc.space, off);
        return true;
    }
    // D is tried first. X or Y serve only codes 3 to 5, since chars (1 and 2) are kept out of
    // index registers by c > 2.
    if (c < 6) {
        if ((want & FORM_D) && (free & kRegD)) {
            cls = kClassD;
        } else if ((want & FORM_XY) && (free & (kRegX | kRegY)) && c > 2) {
            if (preferred_index_reg && (free & preferred_index_reg)) {
                cls = register_of_mask(preferred_index_reg);
            } else if (free & kRegY) {
                bool through_op = node->op == 107 && left_of(node)->op != 0;
                cls = (through_op && (free & kRegX) && !(want & 0x1180)) ? kClassX : kClassY;
            } else {
                cls = kClassX;
            }
        } else {
            return false;
        }
    } else {
        // A long needs both low register bits free at once; otherwise it goes to a frame slot,
        // unless its space is far.
        if ((want & 0x90) && (free & 3) == 3) {
            cls = kClassXD;
        } else {
            if (!(want & FORM_XY) || (node->loc.space & 0x40)) return false;
            frame_slot(loc, c, node->loc.space, alloc_frame_temp(argument_size[c]));
            return true;
        }
    }
    // The register is about to be overwritten, so it no longer holds its entry value.
    entry_regs() &= static_cast<uint16_t>(~class_register_mask(cls));
    CodeNode tmp;
    set_loc(&tmp, static_cast<TypeWord>(c), node->loc.space, cls, 0);
    loc = tmp.loc;
    return true;
}

// Builds a temporary assignment node from the two current locations and generates it. On success
// src takes over the resulting location; on failure src keeps its old one.
unsigned move_value(CodeNode* dst, CodeNode* src, unsigned free) {
    // Counts nested moves and is restored on each return. Starting from 10, the tenth nested move
    // reaches 0: it fails if some register is taken, so the caller can free some, and panics if
    // all are free.
    if (--move_depth <= 0) {
        if ((free & 0x2DF) != 0x2DF) {
            ++move_depth;
            return 0;
        }
        panic("MOVCNT");
    }
    CodeNode* l = new_node();
    CodeNode* r = new_node();
    CodeNode* n = new_node();
    l->desc = dst->loc;
    r->desc = src->loc;
    l->need = dst->need;
    r->need = src->need;
    init_op_node(n, 136, dst->loc.type, dst->loc.space, l, r);
    n->desc.name = "";
    unsigned want = operand_class(dst, free);
    if (src->need & 0x800) want |= WANT_DISPOSABLE;
    if (src->need & 0x1000) {
        want |= WANT_VOID;
        // A source held in free registers is withdrawn from the mask, so the move is not offered
        // them as free while it still reads them.
        RegisterMask reg = class_register_mask(src->loc.addr_class) & ~kRegSP;
        if (src->loc.level == 0 && reg && (free & reg) == reg) {
            want |= WANT_DISPOSABLE;
            free &= ~reg;
        }
    }
    unsigned r2 = gen_assignment(n, want, free, operand_class(dst, free));
    if (r2) {
        src->loc = n->loc;
        src->need = static_cast<uint16_t>(n->need | (dst->need & 0x800));
    }
    ++move_depth;
    return r2;
}

unsigned fold_index_offset(CodeNode* node, unsigned free, bool force) {
    OperandDesc& loc = node->loc;
    // The stack-relative offset is folded into D itself. push_depth is added because pushed bytes
    // have moved the stack pointer, and sp_depth records that depth for later corrections.
    if (loc.addr_class == kClassDS) {
        text_append(" addd #" + number_text_a(static_cast<int16_t>(loc.offset + push_depth), -10) + "+OFST;");
        code_size += 3;
        loc.offset = 0;
        loc.sp_depth = push_depth;
        return free;
    }
    if (loc.offset == 0 && !force) return free;
    const char* r = loc.addr_class == 13 ? "x" : "y";
    text_append(std::string(" lea") + r + " d," + r + ";");
    code_size += 2;
    // Clearing bit 0x04 turns class 13 into 9 (D,X to X) and 14 into 10 (D,Y to Y). D is then
    // free, while any constant offset stays in loc.
    loc.addr_class &= static_cast<uint8_t>(~0x04);
    return free | kRegD;
}

namespace {
constexpr int kMaxForcePasses = 100;
}  // namespace

// Returns the free registers less those the value now occupies, or 0 on failure. Type 0 accepts
// the value's present type.
unsigned force_value(CodeNode* node, unsigned want, unsigned free, int type) {
    OperandDesc& loc = node->loc;
    // Each pass brings the value one step nearer to the wanted form; a
    // damaged tree can leave it where no step changes the form.
    for (int pass = 0;; ++pass) {
        if (pass == kMaxForcePasses) panic("FORCE");
        if (free == 0) return 0;
        if (want & WANT_VOID) {
            // A pushed address must come off the stack even when its value is unwanted, or
            // push_depth would no longer match.
            if (loc.addr_class & 0x20) {
                text_append(" puly;");
                code_size += 1;
                push_depth -= 2;
                loc.addr_class &= static_cast<uint8_t>(~0x20);
            }
            RegisterMask t = loc_registers(node, false);
            if ((t & kRegGpage) && !(free & kRegGpage)) emit_gpage_setup(t);
            return free | t;
        }
        OperandForm form = operand_class(node, free);
        bool same = type == 0 || width_class[type] == width_class[type_code(loc.type)];
        if (same && (form & want)) break;
        if ((want & ~WANT_LAST_USE) == 0) return 0;
        bool added_keep = false;
        if (form == FORM_IND_ACC && (want & FORM_MEM) && !(want & FORM_IND_ACC) && same) {
            form = FORM_IND;
            if (!(free & KEEP_D)) {
                free |= KEEP_D;
                added_keep = true;
            }
        }
        if (same && form == FORM_IND) {
            TypeWord t = loc.type;
            uint16_t attr = loc.attr;
            // The location is briefly treated as its own address, an unsigned int one level lower,
            // so the recursive call loads the pointer. Type, level and attr are then restored, and
            // loc again means the object, now reached through a register.
            loc.type = 5;
            if (loc.level == 0) panic("FORCE");
            loc.level--;
            loc.attr &= static_cast<uint16_t>(~0x10);
            const OperandDesc address = loc;
            free = force_value(node, 0x110, free, 5);
            if (!free) return 0;
            // An address that stays where it was cannot become the index
            // register the form needs: one that was pushed for want of
            // registers (pulled only by the template using it) or one
            // whose index register is taken. The caller frees registers.
            bool moved = loc.addr_class != address.addr_class || loc.level != address.level ||
                         loc.offset != address.offset || loc.name != address.name;
            loc.type = t;
            loc.level++;
            loc.attr = attr;
            if (!moved) return 0;
            if (added_keep) free &= ~KEEP_D;
            node->need &= static_cast<uint16_t>(~0x4000);
            continue;
        }
        if (form & FORM_PAGED) {
            RegisterMask t = load_page_register(node, free);
            if (!t) return 0;
            loc.attr = static_cast<uint16_t>((loc.attr & ~0x40) | 0x08);
            free &= ~t;
            if (loc.addr_class == 0 && (want & WANT_LAST_USE)) node->need |= 0x800;
            if (loc.addr_class == kClassXD) {
                loc.addr_class = kClassX;
                free |= kRegD;
            }
            continue;
        }
        if (form == FORM_BOOL_BIT) {
            loc.attr &= static_cast<uint16_t>(~0x20);
            continue;
        }
        // A nameless integer constant changes type with no code, since its value is held in
        // offset.
        if (loc.level == 0 && loc.addr_class == 0 && !has_name(loc.name) && !same &&
            type_code(loc.type) <= 8 && type <= 8) {
            loc.type = static_cast<TypeWord>(type);
            continue;
        }
        // The address sum is first computed in its own type; a later pass converts it.
        if ((form & (FORM_D_OFS | FORM_REG_OFS)) && !same) {
            free = force_value(node, 0x90, free, type_code(loc.type));
            if (!free) return 0;
            continue;
        }
        // Narrowing within D needs no code, as from int (width 5) to char (width 2): the low byte
        // is already in place.
        if ((form & FORM_D) && (want & FORM_D) && type_code(loc.type) <= 5 &&
            width_class[type_code(loc.type)] > width_class[type]) {
            loc.type = static_cast<TypeWord>(type);
            continue;
        }
        // A long constant wanted in memory becomes a reference to a labelled object. The label
        // text must outlive this call, hence keep_name.
        if ((want & FORM_MEM) && (form & FORM_IMM) && (type == 6 || type == 8) && !has_name(loc.name)) {
            std::string label = constant_label(loc.offset);
            loc.name = keep_name(label);
            loc.offset = 0;
            loc.level = 1;
            loc.attr = 0x100;
            continue;
        }
        // The value's own registers count as available for its destination, because the move
        // consumes them.
        free |= loc_registers(node, false);
        unsigned w2 = want;
        int lt = type_code(loc.type);
        if (!same && is_char_type(lt) && !(free & kRegD) && form != FORM_D) return 0;
        if (!same && is_bitfield_type(lt)) {
            if (!(free & kRegD)) return 0;
            // A bit-field is extracted through D even if the caller did not ask for D. As w2 then
            // differs from want, another pass moves the result on to the wanted form.
            w2 |= FORM_D;
        } else if ((form & (FORM_D_OFS | FORM_REG_OFS)) && (want & FORM_XY) && (free & (kRegX | kRegY))) {
            w2 &= ~FORM_D;
        }
        CodeNode tmp;
        if (!alloc_value_reg(tmp.loc, w2, free, type ? type : lt, node)) {
            if (!(want & 0x20)) return 0;
            // The stack destination takes the promoted type, so an unsigned char goes as int
            // unless set_unwidened_arguments has changed the table.
            set_loc(&tmp, promoted_type[type ? type : lt], loc.space, kClassS, 1);
        }
        // With these bits only the location is assigned and no move is generated.
        if (want & 0x600) {
            loc = tmp.loc;
        } else if (!(form & (FORM_D_OFS | FORM_REG_OFS))) {
            free = move_value(&tmp, node, free);
        } else {
            free = move_address(&tmp, node, free);
        }
        if (!free) return 0;
        if (!(want & 0x400)) node->need |= 0x800;
        if (w2 == want) break;
    }
    node->need |= static_cast<uint16_t>(want & WANT_LAST_USE);
    return free & ~loc_registers(node, false);
}

// Generates a whole statement for its effects. The text mark is taken before anything is appended,
// so the item starts at its first instruction.
CodeItem* gen_void_expr(CodeNode* root) {
    int32_t start = ftext.mark;
    code_size = 0;
    short_frame_refs = 0;
    unsigned regs = func.register_mask | 0x2DF;
    unsigned r = gen_node(root, WANT_VOID, regs, type_code(root->desc.type));
    // Each register must be free again at the end; a difference means one was leaked or released
    // wrongly.
    if (r != regs) panic("VOID");
    text_append("`");
    CodeItem* item = new_code_item(kItemCode, nullptr, code_size);
    item->scratch = short_frame_refs;
    item->text = start;
    return item;
}
