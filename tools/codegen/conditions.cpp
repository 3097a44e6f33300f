// Conditions: compare-and-branch for branch records and inside
// expressions, jumping code for &&, || and !, and ?: as a value.
#include <string>
#include <vector>

#include "tools/codegen/branch_forms.h"
#include "tools/codegen/builtins.h"
#include "tools/codegen/codegen_interface.h"
#include "tools/codegen/conditions.h"
#include "tools/codegen/diagnostics.h"
#include "tools/codegen/expr_gen.h"
#include "tools/codegen/function_text.h"
#include "tools/codegen/gen_options.h"
#include "tools/codegen/nodes.h"
#include "tools/codegen/template_engine.h"

namespace {

constexpr int kAlways = 139, kNever = 161;

// Per comparison operator: its code and the kinds branch-when-true,
// branch-when-false, operands swapped, unsigned, unsigned against 0.
struct CompareRow {
    int op, when_true, when_false, swapped, unsigned_form, unsigned_zero;
};
constexpr CompareRow kCompareRows[] = {
    {149, 141, 135, 136, 168, kNever}, {150, 142, 136, 135, 169, 138}, {143, 136, 142, 141, 170, 143},
    {144, 135, 141, 142, 171, kAlways}, {148, 138, 143, 138, 138, 138}, {155, 143, 138, 143, 143, 143},
};

const CompareRow* row_of_op(int op) {
    for (const CompareRow& r : kCompareRows)
        if (r.op == op) return &r;
    return nullptr;
}
const CompareRow* row_of_kind(int kind) {
    for (const CompareRow& r : kCompareRows)
        if (r.when_true == kind) return &r;
    return nullptr;
}

bool is_comparison(int op) { return row_of_op(op) != nullptr; }

// A branch or label written into the text inside an expression.
struct LocalBranch {
    int32_t position;  // of the mnemonic
    int32_t size;      // code size at that moment
    Label label;
    int16_t kind;      // 100 label, else the short form's entry
};
std::vector<LocalBranch> local_branches;
bool recording_local = false;

void note_local_branch(int kind, Label label) {
    if (recording_local) local_branches.push_back({ftext.pos + 1, code_size, label, static_cast<int16_t>(kind)});
}

}  // namespace

void forget_local_branches_after(int32_t text_pos) {
    while (!local_branches.empty() && local_branches.back().position > text_pos) local_branches.pop_back();
}

namespace {

void define_local_label(Label label) {
    note_local_branch(100, label);
    text_append(label_ref(label) + ":;");
}

void shorten_local_branches() {
    bool frozen = ftext.freeze;
    ftext.freeze = true;
    int32_t end = ftext.pos;
    for (size_t i = 0; i < local_branches.size(); ++i) {
        LocalBranch& b = local_branches[i];
        if (b.kind == 100) continue;
        const LocalBranch* target = nullptr;
        for (const LocalBranch& l : local_branches)
            if (l.kind == 100 && l.label == b.label) target = &l;
        if (!target) continue;
        int32_t distance = target->size - b.size;
        if (distance < 0 || distance > 127) continue;
        std::string text(branch_mnemonic(b.kind));
        bool one_more = b.kind != 0 || opt.pic;
        if (one_more) text += '\x01';
        ftext.pos = b.position;
        text_append(text);
        int saving = (b.kind != 0 || opt.pic) ? 2 : 1;
        for (size_t j = i; j < local_branches.size(); ++j) local_branches[j].size -= saving;
        code_size -= saving;
    }
    ftext.pos = end;
    ftext.freeze = frozen;
    ftext.mark = ftext.pos;
    local_branches.clear();
}

// Writes a long branch of `kind` to `label` into the text.
void write_branch(int kind, Label label) {
    int entry = branch_entry_of_kind(kind);
    code_size += branch_row(entry).attributes & 7;
    note_local_branch(entry - 11, label);
    text_append(" " + std::string(branch_mnemonic(entry)) + " " + label_ref(label) + ";");
}

bool is_real_type(int t) { return t == 9 || t == 10; }

// The constant 0 a bare operand is tested against. A real is tested against
// the integer constant 0, as the parser writes its comparisons with 0.0, so
// that the compare templates for reals against zero match it.
CodeNode* zero_for(const CodeNode* e) {
    CodeNode* zero = new_node();
    // A bit-field is tested as its promoted value, as the parser writes the
    // test of one (a field left bare as the last operand of a comma gets here).
    int t = type_code(e->desc.type);
    zero->desc.type = is_real_type(t) || t == 4 || t == 13 ? TypeWord(3) : t == 7 ? TypeWord(6) : e->desc.type;
    zero->desc.name = "";
    return zero;
}

bool plain_address(const CodeNode* n) { return n->op == 0 && n->desc.level == 0 && has_name(n->desc.name); }

// Gives `node` the location of a new frame temporary of `bytes` bytes (in a
// function without stack frame, of its static frame).
void place_in_frame_temp(CodeNode* node, int bytes) {
    set_loc(node, node->desc.type, node->desc.space, kClassFrame, 1);
    node->loc.offset = alloc_frame_temp(bytes);
    if (func.no_frame) {
        node->loc.addr_class = 0;
        node->loc.name = func.frame_name.c_str();
    }
}

bool value_into(CodeNode* place, CodeNode* arm, unsigned free);

// `l`'s value computed into a new frame temporary of `bytes` bytes: the
// temporary's leaf, or null on failure.
CodeNode* value_in_frame_temp(CodeNode* l, int bytes, unsigned free) {
    CodeNode place;
    place.desc = l->desc;
    place_in_frame_temp(&place, bytes);
    if (!value_into(&place, l, free)) return nullptr;
    CodeNode* temp = new_node();
    temp->desc = place.loc;
    temp->desc.aux = nullptr;
    temp->desc.right = nullptr;
    temp->text.clear();
    return temp;
}

// A float compared with zero goes to the library compare, which reads it
// through its address: a float computed into X:D (a call, an arithmetic
// result) or reached by global addressing (which the routine cannot do) is
// stored into a frame temporary first, and the temporary is compared
// instead. Returns the operand to compare, or null on failure.
CodeNode* addressable_real(CodeNode* l, unsigned free) {
    bool global = (l->op == 0 && (l->desc.attr & 0x4000)) || (l->op == 107 && (left_of(l)->desc.space & 0x4000));
    if (type_code(l->desc.type) != 9 || ((l->op == 0 || l->op == 107) && !global)) return l;
    return value_in_frame_temp(l, 4, free);
}

// An integer operand of a compare computed into a frame temporary first,
// where no order of evaluation holds both operands in registers at once
// (one side needs every register, the other some to be widened): the
// temporary's leaf, or null when the operand is no integer or fails.
CodeNode* integer_in_frame_temp(CodeNode* l, unsigned free) {
    const int t = type_code(l->desc.type);
    if (t != kTypeSChar && t != kTypeUChar && t != kTypeInt && t != kTypeUInt && t != kTypeLong && t != kTypeULong)
        return nullptr;
    return value_in_frame_temp(l, t <= kTypeUChar ? 1 : argument_size[t], free);
}

}  // namespace

int wider_type(const CodeNode* l, const CodeNode* r) {
    int lt = type_code(l->desc.type), rt = type_code(r->desc.type);
    if (lt == 13 && (rt == 1 || rt == 2 || (is_plain_constant(r) && rt == 2))) return 13;
    // A char bit-field beside an unsigned char compares as one; beside an
    // int or a wider operand it is promoted as every bit-field is, to
    // unsigned int (an int field the parser reads in its byte is one).
    if (lt == 13) lt = rt <= 2 ? 2 : 5;
    if (rt == 13) rt = lt <= 2 ? 2 : 5;
    return lt > rt ? lt : rt;
}

namespace {

// A copy of a constant node for the compare to change: the tree's node is
// left as it is for any other generation of it.
CodeNode* own_constant(const CodeNode* r) {
    CodeNode* copy = new_node(r->text);
    copy->need = r->need;
    copy->walked = r->walked;
    copy->loc = r->loc;
    copy->desc = r->desc;
    if (r->desc.name == r->text.c_str()) copy->desc.name = copy->text.c_str();
    return copy;
}

}  // namespace

int choose_condition(CodeNode* cmp, CodeNode*& l, CodeNode*& r, int kind) {
    const CompareRow* row = row_of_kind(kind);
    if (!row) return kind;
    if (is_plain_constant(l) && is_plain_constant(r)) {
        // Constants compare as their type says: unsigned ones as unsigned values.
        int t = wider_type(l, r);
        int cmpv;
        if (is_unsigned_code(t)) {
            uint32_t a = static_cast<uint32_t>(l->desc.offset), b = static_cast<uint32_t>(r->desc.offset);
            cmpv = a < b ? -1 : (a > b ? 1 : 0);
        } else {
            int64_t d = static_cast<int64_t>(l->desc.offset) - r->desc.offset;
            cmpv = d < 0 ? -1 : (d > 0 ? 1 : 0);
        }
        bool holds = false;
        switch (kind) {
            case 135: holds = cmpv >= 0; break;
            case 136: holds = cmpv > 0; break;
            case 138: holds = cmpv == 0; break;
            case 141: holds = cmpv < 0; break;
            case 142: holds = cmpv <= 0; break;
            case 143: holds = cmpv != 0; break;
        }
        return holds ? kAlways : kNever;
    }
    auto is_operation = [](const CodeNode* n) {
        if (n->op == 0) return false;
        if (n->op == 107) {
            const CodeNode* p = left_of(n);
            return p->op == 222 && !is_plain_constant(right_of(p));
        }
        return true;
    };
    // A near address compared with a long: the parser leaves a constant in
    // its own width, but the compare rows take a named immediate beside a
    // long as a far address (offset and page). The address is widened into
    // registers as any 16-bit value is (its high word is 0).
    auto widen_near_address = [](CodeNode*& a, const CodeNode* other) {
        int at = type_code(a->desc.type), ot = type_code(other->desc.type);
        if (!is_address_constant(a) || at >= 6 || ((a->desc.space | other->desc.space) & kSpFar) ||
            (ot != 6 && ot != 8))
            return;
        CodeNode* widened = new_node();
        init_op_node(widened, 102, static_cast<TypeWord>(ot), 0, a, empty_node());
        widened->desc.name = "";
        widened->need = a->need ? a->need : 1;
        a = widened;
    };
    widen_near_address(l, r);
    widen_near_address(r, l);
    // An unsigned char compared with a signed char: both are promoted, the
    // compare is of ints (as unsigned bytes -50 was above 136). A constant
    // beside a char is seen to below.
    auto char_sign = [](const CodeNode* n) {
        int t = type_code(n->desc.type);
        return is_plain_constant(n) ? 0 : t == 1 ? 1 : (t == 2 || t == 13) ? 2 : 0;
    };
    if (char_sign(l) && char_sign(r) && char_sign(l) != char_sign(r)) {
        for (CodeNode** a : {&l, &r}) {
            CodeNode* widened = new_node();
            // A char bit-field is promoted to unsigned int, a char to int.
            init_op_node(widened, 102, type_code((*a)->desc.type) == 13 ? 5 : 3, 0, *a, empty_node());
            widened->desc.name = "";
            widened->need = (*a)->need ? (*a)->need : 1;
            *a = widened;
        }
    }
    int lt = type_code(l->desc.type), rt = type_code(r->desc.type);
    bool swap = is_plain_constant(l) || (l->op == 0 && is_operation(r)) || r->op == 105 || r->op == 169 ||
                (l->op == 0 && r->op == 0 && (r->desc.attr & 0x400) && lt > 2 && register_argument_intact());
    if (!swap && !is_plain_constant(r)) {
        if (rt <= 2 && lt > 2 && lt != 13) swap = true;
        if ((lt == 6 || lt == 8) && opt.processor < 3 && (kind == 142 || kind == 136)) swap = true;
    }
    if (swap) {
        std::swap(l, r);
        kind = row->swapped;
        row = row_of_kind(kind);
    }
    if (l->op == 102 && is_plain_constant(r)) {
        int ct = type_code(l->desc.type), ot = type_code(left_of(l)->desc.type);
        if ((ct == 2 && ot == 13) || (ct == 5 && (ot == 13 || ot == 4)) || (ct == 8 && is_bitfield_type(ot))) {
            const bool was_unsigned = is_unsigned_code(wider_type(l, r));
            l = left_of(l);
            // The compare keeps the cast's signedness: a field widened to
            // unsigned long against -5L compares unsigned, the field alone
            // beside a long would compare signed. The constant gets the
            // cast's type in a node of its own.
            if (was_unsigned && !is_unsigned_code(wider_type(l, r))) {
                CodeNode* retyped = own_constant(r);
                retyped->desc.type = static_cast<TypeWord>((r->desc.type & ~0x0F) | ct);
                r = retyped;
            }
        }
    }
    lt = type_code(l->desc.type);
    if (is_plain_constant(r) && (lt < 9 || lt == 13)) {
        int32_t v = r->desc.offset;
        // x <= K as x < K+1 and x > K as x >= K+1, unless K is the largest
        // value of the compare's type (unsigned when either side is, a long
        // bit-field too). The compare gets a constant of its own: the tree's
        // node is left as it is for any other generation of it.
        bool unsigned_compare = is_unsigned_code(wider_type(l, r));
        int32_t largest = unsigned_compare ? -1 : 2147483647;
        if (opt.processor < 3 && lt >= 6 && lt <= 8 && v != 0 && v != largest && (kind == 142 || kind == 136)) {
            CodeNode* stepped = own_constant(r);
            stepped->desc.offset = static_cast<int32_t>(static_cast<uint32_t>(v) + 1u);
            r = stepped;
            kind = kind == 142 ? 141 : 135;
            row = row_of_kind(kind);
        }
        // An unsigned byte (a char bit-field too) beside a constant it can hold
        // compares as unsigned bytes, whatever the constant's own type (a
        // field widened to unsigned long against 183L compared signed: blt).
        if ((lt == 2 || lt == 13) && v >= 0 && v <= 255) r->desc.type = (r->desc.type & ~0x0F) | 2;
        if (lt == 1 && v >= -128 && v <= 127) r->desc.type = (r->desc.type & ~0x0F) | 1;
        // A char constant its char operand cannot hold ((signed char)-78
        // beside an unsigned char): both are promoted, the compare is of ints.
        bool fits = lt == 1 ? v >= -128 && v <= 127 : v >= 0 && v <= 255;
        if ((lt == 1 || lt == 2 || lt == 13) && !fits && type_code(r->desc.type) <= 2)
            r->desc.type = (r->desc.type & ~0x0F) | 3;
        // A 16-bit left against a long constant within its range is compared in
        // 16 bits, with the left's signedness (an unsigned int below 32768L is
        // an unsigned comparison, so is an int bit-field below 40000L).
        rt = type_code(r->desc.type);
        if ((lt == 5 || lt == 4) && (rt == 6 || rt == 8) && v >= 0 && v <= 65535) r->desc.type = (r->desc.type & ~0x0F) | 5;
        if (lt == 3 && rt == 6 && v >= -32768 && v <= 32767) r->desc.type = (r->desc.type & ~0x0F) | 3;
    }
    int t = wider_type(l, r);
    if (is_unsigned_code(t) && row) {
        bool zero = is_plain_constant(r) && r->desc.offset == 0;
        kind = zero ? row->unsigned_zero : row->unsigned_form;
    }
    init_op_node(cmp, 174, 0, 0, l, r);
    cmp->desc.name = "";
    return kind;
}

namespace {

// The mnemonics of a piece of function text, first to last: the writer's
// stem codes (bytes 8 to 31) spelled out, comments left out; inline
// assembly (verbatim text) gives "?".
std::vector<std::string> text_mnemonics(std::string_view text) {
    static constexpr const char* kStems[24] = {"lea", "st",  "sex", "ld",  "psh", "clr", "cmp", "add",
                                               "sub", "inc", "dec", "asr", "lsr", "ror", "lsl", "rol",
                                               "and", "bit", "or",  "eor", "tst", "cp",  "neg", "com"};
    std::vector<std::string> mnemonics;
    std::string word;
    bool in_word = true, comment = false;
    auto finish = [&] {
        if (!word.empty()) mnemonics.push_back(word);
        word.clear();
        in_word = true;
        comment = false;
    };
    for (char c : text) {
        const unsigned char uc = static_cast<unsigned char>(c);
        if (c == ';' || c == '\n') {
            finish();
        } else if (comment) {
        } else if (c == '/') {
            comment = true;
        } else if (uc == 6) {
            word = "?";
            in_word = false;
        } else if (uc == 7) {
            word = "jsr";
            in_word = false;
        } else if (uc >= 8 && uc <= 31) {
            word = kStems[uc - 8];
        } else if (c == ' ' || c == '\t') {
            if (!word.empty()) in_word = false;
        } else if (in_word) {
            word += c;
        }
    }
    finish();
    return mnemonics;
}

}  // namespace

bool overflow_clear_after(std::string_view text) {
    auto starts = [](const std::string& m, std::string_view p) { return m.compare(0, p.size(), p) == 0; };
    const std::vector<std::string> mnemonics = text_mnemonics(text);
    for (auto it = mnemonics.rbegin(); it != mnemonics.rend(); ++it) {
        std::string m = *it;
        if (m.size() > 2 && m[0] == 'g') m.erase(0, 1);  // the global forms set the flags as the others
        // Instructions that leave the flags alone: look further back.
        if (m == "tfr" || m == "exg" || m == "sex" || m == "nop" || starts(m, "lea") || starts(m, "psh") ||
            (starts(m, "pul") && m != "pulc") || m == "movb" || m == "movw")
            continue;
        // Loads, stores, tests and the logical operations clear V.
        return starts(m, "ld") || starts(m, "st") || starts(m, "tst") || starts(m, "clr") ||
               starts(m, "and") || starts(m, "or") || starts(m, "eor") || starts(m, "bit") || starts(m, "com");
    }
    return false;
}

// Generates the compare and the branch. With `items` the code goes into
// statement items (returned, linked); otherwise into the text.
CodeItem* gen_compare_branch(bool statement, int kind, LabelBlock* target, Label label, CodeNode* l,
                             CodeNode* r, unsigned free) {
    CodeNode* cmp = new_node();
    int k = choose_condition(cmp, l, r, kind);
    CodeItem* first = nullptr;
    CodeItem** tail = &first;
    auto append = [&](CodeItem* item) {
        *tail = item;
        tail = &item->next;
    };
    auto side_effects = [&]() {
        if (!(l->op == 0 && !(l->desc.attr & 0x80))) gen_node(l, WANT_VOID, free, type_code(l->desc.type));
    };
    int32_t start = ftext.mark;
    if (statement) code_size = 0, short_frame_refs = 0;
    if (k == kNever || k == kAlways) {
        side_effects();
        if (statement) {
            text_append("`");
            CodeItem* code = new_code_item(kItemCode, nullptr, code_size);
            code->text = start;
            append(code);
            append(new_code_item(kItemNothing, nullptr, 0));
            if (k == kAlways) {
                target->use_count++;
                append(new_code_item(kItemJump, target, 3));
            }
        } else if (k == kAlways) {
            write_branch(kItemJump, label);
        }
    } else {
        if (is_plain_constant(r) && r->desc.offset == 0 && is_real_type(type_code(l->desc.type))) {
            l = addressable_real(l, free);
            if (!l) panic("X ? 0");
            init_op_node(cmp, 174, 0, 0, l, r);
            cmp->desc.name = "";
        }
        CodeState state;
        save_code_state(state, 0);
        bool cc_valid = false;
        int lop = l->op;
        // A real's flags after its load or computation tell only about one of its
        // words: -0.0, a NaN and a denormal would be taken by their raw bits, so a
        // real is always compared through the compare templates.
        if (is_plain_constant(r) && r->desc.offset == 0 && lop != 102 && lop != 170 && lop != 167 &&
            lop != 226 && lop != 151 && !plain_address(l) &&
            !is_bitfield_type(type_code(l->desc.type)) && !is_real_type(type_code(l->desc.type)) &&
            !flags_did_not_tell(l)) {
            set_condition_only_node(l);
            const int32_t value_text = ftext.pos;
            unsigned f = gen_node(l, FORM_D | FORM_XY, free, 0);
            set_condition_only_node(nullptr);
            if (!f) panic("X ? 0");
            // A signed test reads N ^ V: the value's own flags serve only when
            // the instruction that set them leaves V clear.
            const bool signed_test = (branch_row(branch_entry_of_kind(k)).attributes & 0x10) != 0;
            if ((l->need & 0x4000) && (!signed_test || overflow_clear_after(text_since(value_text)))) {
                if (l->loc.addr_class & 0x20) {
                    text_append((l->loc.attr & 0x08) ? " leas 3,s;" : " leas 2,s;");
                    l->loc.addr_class &= static_cast<uint8_t>(~0x20);
                }
                cc_valid = true;
            } else {
                restore_code_state(state);
                note_flags_did_not_tell(l);
            }
        }
        if (!cc_valid) {
            CodeState before_compare;
            save_code_state(before_compare, 0);
            cc_needed = static_cast<uint8_t>(branch_row(branch_entry_of_kind(k)).attributes & 0x38);
            cmp->need = 0;
            if (!gen_node(cmp, WANT_VOID, free, 0)) {
                restore_code_state(before_compare);
                CodeNode* kept = integer_in_frame_temp(l, free);
                if (!kept) panic("X ? Y");
                cmp = new_node();
                k = choose_condition(cmp, kept, r, kind);
                cc_needed = static_cast<uint8_t>(branch_row(branch_entry_of_kind(k)).attributes & 0x38);
                cmp->need = 0;
                if (!gen_node(cmp, WANT_VOID, free, 0)) panic("X ? Y");
            }
            if (!(cmp->need & 0x4000)) panic("NO CC");
        }
        if (statement) {
            text_append("`");
            CodeItem* code = new_code_item(kItemCode, nullptr, code_size);
            code->text = start;
            code->scratch = short_frame_refs;
            append(code);
            target->use_count++;
            append(new_code_item(k, target, branch_row(branch_entry_of_kind(k)).attributes & 7));
        } else {
            write_branch(k, label);
        }
    }
    return first;
}

CodeItem* gen_branch_record(int kind, LabelBlock* target, CodeNode* left, CodeNode* right) {
    return gen_compare_branch(true, kind, target, 0, left, right, func.register_mask | 0x2DF);
}

Label jump_if_true(CodeNode* e, Label end, Label t, unsigned free);

Label jump_if_false(CodeNode* e, Label f_label, Label end, unsigned free) {
    if (!f_label) f_label = take_label();
    while (e->op == 168) {
        if (!gen_node(left_of(e), WANT_VOID, free, type_code(left_of(e)->desc.type))) free = 0;
        e = right_of(e);
    }
    if (e->op == 90) {
        jump_if_true(left_of(e), end, f_label, free);
        return f_label;
    }
    if (e->op == 130) {
        Label g = jump_if_false(left_of(e), f_label, 0, free);
        jump_if_false(right_of(e), g, end, free);
        return f_label;
    }
    if (e->op == 157) {
        uint16_t g = jump_if_true(left_of(e), 0, 0, free);
        jump_if_false(right_of(e), f_label, g, free);
        if (end) define_local_label(end);
        return f_label;
    }
    if (is_comparison(e->op)) {
        gen_compare_branch(false, row_of_op(e->op)->when_false, nullptr, f_label, left_of(e), right_of(e), free);
    } else {
        CodeNode* zero = zero_for(e);
        gen_compare_branch(false, 138, nullptr, f_label, e, zero, free);
    }
    if (end) define_local_label(end);
    return f_label;
}

Label jump_if_true(CodeNode* e, Label end, Label t, unsigned free) {
    if (!t) t = take_label();
    while (e->op == 168) {
        if (!gen_node(left_of(e), WANT_VOID, free, type_code(left_of(e)->desc.type))) free = 0;
        e = right_of(e);
    }
    if (e->op == 90) {
        jump_if_false(left_of(e), t, end, free);
        return t;
    }
    if (e->op == 130) {
        uint16_t past = jump_if_false(left_of(e), 0, 0, free);
        jump_if_true(right_of(e), past, t, free);
        if (end) define_local_label(end);
        return t;
    }
    if (e->op == 157) {
        jump_if_true(left_of(e), 0, t, free);
        jump_if_true(right_of(e), end, t, free);
        return t;
    }
    if (is_comparison(e->op)) {
        gen_compare_branch(false, row_of_op(e->op)->when_true, nullptr, t, left_of(e), right_of(e), free);
    } else {
        CodeNode* zero = zero_for(e);
        gen_compare_branch(false, 143, nullptr, t, e, zero, free);
    }
    if (end) define_local_label(end);
    return t;
}

void set_value_location(CodeNode* node) {
    int t = type_code(node->desc.type);
    if (t == 14) {
        set_loc(node, node->desc.type, node->desc.space, kClassY, 1);
    } else if (t == 10) {
        place_in_frame_temp(node, 8);
    } else {
        int p = promoted_type[t] ? promoted_type[t] : t;
        if (p < 3) p = 3;
        set_loc(node, static_cast<TypeWord>(p), node->desc.space, p < 6 ? kClassD : kClassXD, 0);
        entry_regs() &= static_cast<uint16_t>(~class_register_mask(node->loc.addr_class));
    }
}

namespace {
// Generates `arm` into the place of `place`.
bool value_into(CodeNode* place, CodeNode* arm, unsigned free) {
    unsigned r = gen_node(arm, operand_class(place, free) | 0x90, free, type_code(place->loc.type));
    if (!r) return false;
    if (same_location(place, arm)) return true;
    return move_value(place, arm, r | loc_registers(arm, false)) != 0;
}
}  // namespace

unsigned gen_conditional_value(CodeNode* node, CodeNode* test, CodeNode* when_true, CodeNode* when_false,
                               unsigned want, unsigned free) {
    (void)want;
    if ((free & 0x2DF) != 0x2DF) return 0;
    bool saved_recording = recording_local;
    std::vector<LocalBranch> saved_list;
    saved_list.swap(local_branches);
    recording_local = true;
    // The test leaves only flags: where the outer expression wants D kept
    // for its other operand concerns the value's place, not the test (a
    // call compared with a long that itself needs all registers has no way
    // with D kept).
    Label f_label = jump_if_false(test, 0, 0, free & ~KEEP_D);
    CodeNode place;
    place.desc = node->desc;
    set_value_location(&place);
    if (!value_into(&place, when_true, free)) panic("? X");
    Label end = take_label();
    write_branch(kItemJump, end);
    uint16_t entry_after_true = entry_regs();
    define_local_label(f_label);
    if (!value_into(&place, when_false, free)) panic(": X");
    entry_regs() &= entry_after_true;
    define_local_label(end);
    shorten_local_branches();
    local_branches.swap(saved_list);
    recording_local = saved_recording;
    node->loc = place.loc;
    node->need = 0x800;
    return free & ~class_register_mask(place.loc.addr_class) & 0xFFFF;
}

unsigned gen_condition_value(CodeNode* node, CodeNode* test, CodeNode* when_true, CodeNode* when_false,
                             unsigned want, unsigned free) {
    if (when_true) return gen_conditional_value(node, test, when_true, when_false, want, free);
    // A comparison or logical operator as a value: 1 when it holds, else 0.
    CodeNode* one = new_node();
    CodeNode* zero = new_node();
    for (CodeNode* c : {one, zero}) {
        c->desc.type = node->desc.type;
        c->desc.name = "";
    }
    one->desc.offset = 1;
    CodeNode copy = *node;
    return gen_conditional_value(node, &copy, one, zero, want, free);
}
