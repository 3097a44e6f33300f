// Branch rules: jumps to jumps, branches over jumps, branches whose outcome
// an earlier branch or an immediate load decides, clears made redundant by
// a zero test, bit set and clear merging, and repeated qtrp lines.
#include <algorithm>
#include <string>
#include <vector>

#include "tools/optim/asmline.h"
#include "tools/optim/flow.h"
#include "tools/optim/mnemonics.h"
#include "tools/optim/reach.h"
#include "tools/optim/rules.h"

namespace {

bool named(const AsmLine* x, std::string_view name) { return x && x->is_instruction() && mnemonic_name(x) == name; }

// The jb forms of the conditions, in the order branch_condition numbers them.
constexpr const char* kJbForms[] = {"jbcc", "jbcs", "jbeq", "jbge", "jbgt", "jbhi", "jbhs", "jble", "jblo",
                                    "jbls", "jblt", "jbmi", "jbne", "jbpl", "jbr",  "jbvc", "jbvs", "jmp"};
// The complementary condition of each (jbr and jmp their own).
constexpr int kComplement[] = {1, 0, 12, 10, 7, 9, 8, 4, 6, 5, 3, 13, 2, 11, 14, 16, 15, 17};

// hs is cc and lo is cs under another name.
int canonical_condition(int c) { return c == 6 ? 0 : c == 8 ? 1 : c; }

// A branch on flags alone (no register or bit test).
bool flag_branch(const AsmLine* x) {
    return x && x->is_conditional_branch() && (x->reads & kCCR) && !(x->reads & kRegs) &&
           branch_condition(x->kind) >= 0;
}

// Inserts the branch `text` after `after` and adds it to its label's
// references; one to a place outside the block leaves the block.
AsmLine* insert_branch(AsmLine* after, std::string_view text, const AsmLine* source) {
    AsmLine* branch = insert_text_after(after, text, source);
    add_reference(branch);
    if (!branch->target && (branch->writes & kBranch)) {
        branch->writes = (branch->writes & ~kBranch) | kExit;
        line_changed(branch);
    }
    return branch;
}

int destroy(AsmLine*& line, AsmLine* old) {
    line = delete_line(old);
    ++run_state().destructions;
    return 1;
}

// The jb form of a short branch.
std::string long_form(std::string_view name) { return name == "bra" ? std::string("jbr") : "j" + std::string(name); }

// True when `jump` runs only after `branch` takes it: every label before it
// is named by `branch` alone and the instruction before them does not fall
// through. Once the branch goes elsewhere, the jump is dead and goes.
bool reached_only_from(const AsmLine* jump, const AsmLine* branch) {
    const AsmLine* x = jump->prev;
    for (; x && !x->is_instruction(); x = x->prev) {
        if (!x->is_label()) continue;
        if (!x->refs() || x->refs()->lines.size() != 1 || x->refs()->lines[0] != branch) return false;
    }
    return x && x->ends_flow() && !jump->untouchable();
}

// The branch, as `mnemonic`, goes where the jump goes instead.
int branch_to_jump_target(AsmLine*& line, AsmLine* branch, std::string mnemonic, const AsmLine* jump) {
    mnemonic += ' ';
    mnemonic += jump->text();
    insert_branch(branch, mnemonic, branch);
    line = delete_line(branch);
    ++run_state().modifications;
    return 1;
}

int retarget_to_jump(AsmLine*& line, AsmLine* branch, AsmLine* jump) {
    const std::string_view bn = mnemonic_name(branch), jn = mnemonic_name(jump);
    const bool long_branch = bn[0] == 'j' || bn[0] == 'l';
    const bool long_jump = jn[0] == 'j' || jn[0] == 'l';
    // A short branch (or a jb form the assembler makes short) that could
    // not stay short at the jump's target grows by two bytes: that is taken
    // only when the jump goes with it, so the code is no longer.
    const bool was_short = bn[0] == 'b' || (bn[0] == 'j' && branch_reaches(branch, 2, branch->target, kShortReach));
    if (was_short && !branch_reaches(branch, 2, jump->target, kShortReach) && !reached_only_from(jump, branch))
        return 0;
    std::string text;
    if (long_branch || (!long_jump && branch_reaches(branch, 2, jump->target, kShortReach))) {
        text = std::string(bn);
    } else {
        // A short branch to a long jump, or to a label further than a short
        // branch may reach, becomes its long form, unless a bit test branch
        // in the block keeps the branches as written.
        if (bit_test_branch_seen()) return 0;
        text = long_form(bn);
    }
    return branch_to_jump_target(line, branch, text, jump);
}

// A jump that leaves the block for a named place (not a return, not a jump
// through a register or a table).
bool jump_out_of_block(const AsmLine* t) {
    if (!t->is_instruction() || !(t->writes & kExit) || (t->reads & (kPC | kSP | kRegs))) return false;
    const std::string_view op = t->text();
    if (op.empty() || op[0] == '[' || op[0] == '#' || op.find(',') != std::string_view::npos) return false;
    const std::string_view n = mnemonic_name(t);
    return n == "jmp" || n == "jbr" || n == "bra" || n == "lbra";
}

// A branch to a label whose first instruction jumps out of the block goes
// there itself. A short branch that becomes long is taken only when the
// jump goes with it (its place cannot be measured from here).
int retarget_out_of_block(AsmLine*& line, AsmLine* branch, AsmLine* jump) {
    const std::string_view bn = mnemonic_name(branch), jn = mnemonic_name(jump);
    const bool long_branch = bn[0] == 'j' || bn[0] == 'l';
    const bool long_jump = jn[0] == 'j' || jn[0] == 'l';
    const bool was_short = bn[0] == 'b' || (bn[0] == 'j' && branch_reaches(branch, 2, branch->target, kShortReach));
    std::string text;
    if (long_branch || !long_jump) {
        if (was_short && !reached_only_from(jump, branch)) return 0;
        text = std::string(bn);
    } else {
        if (bit_test_branch_seen() || !reached_only_from(jump, branch)) return 0;
        text = long_form(bn);
    }
    return branch_to_jump_target(line, branch, text, jump);
}

// Kinds of flag setters, by what their flags can say at once.
bool starts(std::string_view name, std::string_view prefix) { return name.substr(0, prefix.size()) == prefix; }
// A subtraction without carry in: equal operands give zero without borrow
// or overflow.
bool compare_like(std::string_view n) {
    return starts(n, "cmp") || (starts(n, "cp") && !starts(n, "cpe")) || starts(n, "sub");
}
// Clears C and V: tests and clears.
bool test_like(std::string_view n) { return starts(n, "tst") || starts(n, "clr"); }
// Clears V and sets N and Z from one result: loads and logic.
bool overflow_clear(std::string_view n) {
    if (n.size() >= 2 && n.substr(n.size() - 2) == "cc") return false;  // andcc, orcc
    return starts(n, "ld") || starts(n, "gld") || starts(n, "and") || starts(n, "or") || starts(n, "eor") ||
           starts(n, "bit");
}

// N (beq or bne) right after L can never branch when L falls through:
// a fall-through of bge, bhs, ble, bls or bpl leaves Z clear, and one of bhi
// leaves Z set, provided the flags come from one instruction W of a kind for
// which that holds (an addition or shift can give zero with carry or
// overflow, a compare can leave C set with Z clear).
bool never_after(AsmLine* branch, const AsmLine* next) {
    const int l = canonical_condition(branch_condition(branch->kind));
    const int n = branch_condition(next->kind);
    constexpr int kCc = 0, kEq = 2, kGe = 3, kHi = 5, kLe = 7, kLs = 9, kNe = 12, kPl = 13;
    const bool beq_after = n == kEq && (l == kGe || l == kCc || l == kLe || l == kLs || l == kPl);
    const bool bne_after = n == kNe && l == kHi;
    if (!beq_after && !bne_after) return false;
    const uint32_t flags = (branch->reads | next->reads) & kCCR;
    AsmLine* w = previous_instruction(branch, false);
    while (w && !(w->writes & flags)) w = previous_instruction(w, false);
    reset_walk_state();
    if (!w || (w->writes & flags) != flags || (w->writes & kMask)) return false;
    const std::string_view name = mnemonic_name(w);
    if (bne_after) return test_like(name);
    if (l == kCc) return compare_like(name) || test_like(name);
    return compare_like(name) || test_like(name) || overflow_clear(name);
}

// Whether B1 takes `branch` on through `t`, the first instruction at its
// label: a jump, or a branch on the same condition.
bool goes_through(const AsmLine* t, const AsmLine* branch) {
    const bool same_condition =
        flag_branch(t) && flag_branch(branch) &&
        canonical_condition(branch_condition(t->kind)) == canonical_condition(branch_condition(branch->kind));
    return (t->is_unconditional_branch() && t->target) || same_condition;
}

// Whether B1 takes `branch` past `t`: a branch on the same flags and
// another condition, never taken where `branch` is.
bool goes_past(const AsmLine* t, const AsmLine* branch) {
    return flag_branch(t) && flag_branch(branch) && (t->reads & kCCR) == (branch->reads & kCCR);
}

// Whether the way `branch` goes when taken, from `label` on through the
// jumps and past the branches B1 takes it through and past, comes round to
// `label` again: an endless loop, around which B1 would otherwise move the
// branch for ever.
bool way_comes_round(AsmLine* label, const AsmLine* branch) {
    std::vector<const AsmLine*> passed;
    for (AsmLine* at = label;;) {
        AsmLine* t = next_instruction(at, kWalkIgnoreFlow);
        if (!t || t == branch) return false;
        if (goes_through(t, branch) && t->target) at = t->target;
        else if (goes_past(t, branch)) at = t;
        else return false;
        if (at == label) return true;
        // A loop that the label only leads into ends the walk too.
        if (std::find(passed.begin(), passed.end(), at) != passed.end()) return false;
        passed.push_back(at);
    }
}

}  // namespace

int rule_B1(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* branch = line;
    if (branch->target) {
        AsmLine* t = next_instruction(branch->target, kWalkIgnoreFlow);
        if (!t || t == branch) return 0;
        if (goes_through(t, branch)) {
            if (!t->target || way_comes_round(branch->target, branch)) return 0;
            return retarget_to_jump(line, branch, t);
        }
        if (jump_out_of_block(t)) return retarget_out_of_block(line, branch, t);
        if (goes_past(t, branch)) {
            // The branch is taken only when t is not: it may go past t.
            if (way_comes_round(branch->target, branch)) return 0;
            const std::string_view bn = mnemonic_name(branch);
            std::string text(bn);
            // Going past t saves the test when not taken; a long form to get
            // there would cost two bytes for it, so the branch stays as it is.
            if (bn[0] != 'j' && bn[0] != 'l' && !branch_reaches(branch, 2, t->next, kShortReach)) return 0;
            AsmLine* label = new_label(t->next, 1);
            text += ' ';
            text += label_name(label);
            AsmLine* moved = insert_text_after(branch, text, branch);
            attach_reference(label, moved);
            moved->kind |= kNamesLabel;
            line = delete_line(branch);
            ++run_state().modifications;
            return 1;
        }
        if ((t->writes & kExit) && branch->is_unconditional_branch() && (t->reads & kSP) && !t->untouchable()) {
            if (!need_group(0x10)) return 0;
            AsmLine* first = t;
            while (first->prev && first->prev->is_other()) first = first->prev;
            AsmLine* at = insert_text_after(branch, mnemonic_name(t), t);
            // The copy leaves the block with what the return's hints said of it.
            at->reads = t->reads;
            at->writes = t->writes;
            line_changed(at);
            for (AsmLine* o = first; o != t; o = o->next)
                if (o->text().compare(0, 7, "\t.dquit") == 0) at = insert_after(at, parse_line(o->text()));
            line = delete_line(branch);
            ++run_state().modifications;
            return 1;
        }
    }
    if (!flag_branch(branch)) return 0;
    AsmLine* next = next_instruction(branch, kWalkStraight);
    reset_walk_state();
    if (!next || !(next->writes & kBranch) || (next->reads & kRegs) || next->untouchable()) return 0;
    if (flag_branch(next) && (next->reads & kCCR) == (branch->reads & kCCR)) {
        const int a = canonical_condition(branch_condition(branch->kind));
        const int b = canonical_condition(branch_condition(next->kind));
        ++run_state().destructions;
        if (a == b) {
            // Falling through the first, the second is never taken.
            delete_line(next);
            return 1;
        }
        // On the same flags another condition is the complement: falling
        // through the first, the second is always taken.
        const bool same_target = next->target && next->target == branch->target;
        insert_branch(next, "jbr " + next->text(), next);
        delete_line(next);
        if (same_target) line = delete_line(branch);
        return 1;
    }
    if (next->is_conditional_branch() && flag_branch(next) && !next->untouchable() && never_after(branch, next)) {
        delete_line(next);
        ++run_state().destructions;
        return 1;
    }
    if (next->is_unconditional_branch() && next->target) {
        AsmLine* after = next_instruction(next, kWalkToLabel | kWalkIgnoreFlow);
        reset_walk_state();
        if (after != branch->target || !after) return 0;
        std::string text = kJbForms[kComplement[branch_condition(branch->kind)]];
        text += ' ';
        text += next->text();
        insert_branch(next, text, branch);
        delete_line(next);
        return destroy(line, branch);
    }
    return 0;
}

int rule_B6(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* test = line;
    AsmLine* next = next_instruction(test, kWalkStraight);
    reset_walk_state();
    if (!next || !next->is_unconditional_branch() || next->untouchable()) return 0;
    if (next->target && next->target == test->target) return destroy(line, test);
    AsmLine* after = next_instruction(next, kWalkToLabel | kWalkIgnoreFlow);
    reset_walk_state();
    if (!after || after != test->target || mnemonic_name(next)[0] != 'b' || !next->target) return 0;
    const std::string_view op = test->text();
    const size_t last = op.rfind(',');
    if (last == std::string_view::npos || last == 0) return 0;
    const size_t mask_at = op.rfind(',', last - 1);
    if (mask_at == std::string_view::npos) return 0;
    const std::optional<long> m = immediate_value(op.substr(mask_at + 1, last - mask_at - 1));
    if (!m || *m <= 0 || (*m & (*m - 1)) != 0) return 0;
    // The bit branch takes the place of the jump: it must reach the jump's label.
    if (!branch_reaches(next, line_size_bound(test), next->target, kShortReach)) return 0;
    std::string text = mnemonic_name(test) == std::string_view("brset") ? "brclr " : "brset ";
    text += op.substr(0, last);
    text += ',';
    text += next->text();
    insert_branch(next, text, test);
    delete_line(next);
    return destroy(line, test);
}

namespace {

struct BitOperand {
    std::string_view address;  // up to the last ","
    std::string prefix;        // "#" when the mask is written immediate
    long mask = 0;
    bool valid = false;
};

BitOperand bit_operand(std::string_view text) {
    BitOperand b;
    const size_t comma = text.rfind(',');
    if (comma == std::string_view::npos) return b;
    b.address = text.substr(0, comma);
    std::string_view m = text.substr(comma + 1);
    if (!m.empty() && m[0] == '#') {
        b.prefix = "#";
        m.remove_prefix(1);
    }
    const bool complement = !m.empty() && m[0] == '~';
    if (complement) m.remove_prefix(1);
    const std::optional<long> v = immediate_value("#" + std::string(m));
    if (!v) return b;
    b.mask = (complement ? ~*v : *v) & 0xFF;
    b.valid = true;
    return b;
}

}  // namespace

int rule_B0(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* op = line;
    const BitOperand mine = bit_operand(op->text());
    if (!mine.valid) return 0;
    const bool set = mnemonic_name(op) == std::string_view("bset");
    // The bit operation sets N and Z and clears V: dropping or widening it
    // waits until no later line reads them.
    if (mine.mask == 0) {
        if (!flags_dead_after(op, kN | kZ | kV)) return 0;
        return destroy(line, op);
    }
    if (!set && mine.mask == 0xFF) {
        if (!flags_dead_after(op, kC)) return 0;
        line = replace_line(op, "clr " + std::string(mine.address));
        ++run_state().modifications;
        return 1;
    }
    AsmLine* next = next_instruction(op, kWalkStraight);
    reset_walk_state();
    if (!next || next->untouchable()) return 0;
    const std::string_view nn = mnemonic_name(next);
    if (nn != "bset" && nn != "bclr") return 0;
    const BitOperand theirs = bit_operand(next->text());
    if (!theirs.valid || theirs.address != mine.address) return 0;
    if (next->kind == op->kind) {
        std::string text(nn);
        text += ' ';
        text += theirs.address;
        text += ',';
        text += theirs.prefix;
        text += std::to_string(mine.mask | theirs.mask);
        insert_text_after(next, text, next);
        delete_line(next);
        return destroy(line, op);
    }
    if ((theirs.mask & mine.mask) == mine.mask) return destroy(line, op);
    if (set && (theirs.mask & mine.mask) == 0 && op->prev) {
        move_after(next, op->prev);
        line = next;
        return 1;
    }
    return 0;
}

int rule_C3(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* next = next_instruction(line, 0);
    reset_walk_state();
    if (!named(next, "qtrp") || next->untouchable()) return 0;
    delete_line(next);
    ++run_state().destructions;
    return 1;
}

namespace {

// Instructions whose Z flag does not say that the registers they write are
// zero: the divides set it from the quotient in X or Y, the minimum and
// maximum forms from their compare, the fuzzy-logic forms from their own
// results.
constexpr std::string_view kZeroFromElsewhere[] = {"ediv", "edivs", "emaxd", "emind", "fdiv", "idiv",
                                                    "idivs", "maxa",  "mem",   "mina",  "rev",  "revw", "wav"};

// The accumulators that are zero when the flags W set say "equal".
uint32_t zero_when_equal(const AsmLine* w) {
    if (!(w->writes & kZ)) return 0;
    const std::string_view name = mnemonic_name(w);
    for (std::string_view n : kZeroFromElsewhere)
        if (n == name) return 0;
    const uint32_t regs = w->writes & kRegs;
    if (w->writes & kStore) return mnemonic_info(w->kind).reads & (kA | kB);
    if (regs) return (regs & ~(kA | kB)) ? 0 : regs;
    // A test of accumulators: tsta, tstb, or a compare with zero (not cba,
    // bita or tap, whose Z says something else).
    const bool test = name.substr(0, 3) == "tst" ||
                      ((name.substr(0, 3) == "cmp" || name.substr(0, 2) == "cp") && w->text() == "#0");
    return test ? w->reads & (kA | kB) & mnemonic_info(w->kind).reads : 0;
}

}  // namespace

int rule_C4(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* branch = line;
    if (!need_group(0x10)) return 0;
    const std::string_view name = mnemonic_name(branch);
    const bool eq = name.size() >= 3 && (name[2] == 'q' || (name.size() >= 4 && name[3] == 'q'));
    uint32_t zero = 0;
    if (branch->reads & kRegs) {
        // tbeq, dbeq, ibeq and their ne forms test a register: A or B, or
        // both for D, is zero where they say so.
        zero = branch->reads & kRegs;
        if (zero & ~(kA | kB)) return 0;
    } else {
        if ((branch->reads & kCCR) != kZ) return 0;
        AsmLine* w = nullptr;
        uint32_t passed = 0;  // registers written between the flag setter and the branch
        set_walk_flag(true);
        for (AsmLine* p = previous_instruction(branch, false); p; p = previous_instruction(p, false)) {
            if (p->writes & kCCR) {
                w = p;
                break;
            }
            passed |= p->writes;
        }
        reset_walk_state();
        if (!w || ((w->writes & kSP) && !(w->reads & kSP))) return 0;
        const std::optional<long> loaded = (w->writes & kLoad) ? immediate_value(w->text()) : std::nullopt;
        const uint32_t regs = w->writes & kRegs;
        if (loaded && (regs == kA || regs == kB || regs == kD || regs == kX || regs == kY)) {
            const long v = (regs == kA || regs == kB) ? (*loaded & 0xFF) : (*loaded & 0xFFFF);
            if ((eq && v == 0) || (!eq && v != 0)) {
                const std::string text = (name[0] == 'b' ? "bra " : "jbr ") + branch->text();
                insert_branch(branch->prev, text, branch);
                ++run_state().modifications;
            } else {
                ++run_state().destructions;
            }
            line = delete_line(branch);
            return 1;
        }
        // Which accumulators are known to be zero where the test says so.
        zero = zero_when_equal(w) & ~passed;
    }
    if (!zero) return 0;
    AsmLine* start = branch;
    if (eq) {
        AsmLine* label = branch->target;
        if (!label || !label->refs() || label->refs()->lines.size() > 1) return 0;
        AsmLine* before = instruction_before(label);
        if (!before || !before->ends_flow()) return 0;
        for (AsmLine* o = before->next; o != label; o = o->next)
            if (o->is_label()) return 0;
        start = label;
    }
    for (AsmLine* x = next_instruction(start, kWalkStraight); x && zero; x = next_instruction(x, kWalkStraight)) {
        if (((named(x, "clra") && (zero & kA)) || (named(x, "clrb") && (zero & kB))) && !x->untouchable() &&
            flags_dead_after(x, kCCR)) {
            reset_walk_state();
            delete_line(x);
            ++run_state().destructions;
            return 1;
        }
        zero &= ~x->writes;
        if (x->writes & (kBranch | kExit)) break;
    }
    reset_walk_state();
    return 0;
}
