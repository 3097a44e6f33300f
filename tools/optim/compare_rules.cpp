// Compare and test rules: compares nobody reads or that repeat one still in
// force, tests of a register whose flags are already set, register tests
// folded into tbeq and tbne, memory tests turned into loads, and the flag
// test pseudo-instructions.
#include <string>

#include "tools/optim/asmline.h"
#include "tools/optim/flow.h"
#include "tools/optim/frame_records.h"
#include "tools/optim/mnemonics.h"
#include "tools/optim/reach.h"
#include "tools/optim/rules.h"

namespace {

// Puts a branch `text` after `old` (naming the same label) and deletes `old`.
AsmLine* replace_branch(AsmLine* old, std::string_view text) {
    AsmLine* branch = insert_text_after(old, text, old);
    add_reference(branch);
    delete_line(old);
    return branch;
}

// The register bits of the letter `r` ("a", "b", "d", "x", "y").
uint32_t register_of(char r) {
    switch (r) {
    case 'a': return kA;
    case 'b': return kB;
    case 'd': return kD;
    case 'x': return kX;
    case 'y': return kY;
    default: return 0;
    }
}

}  // namespace

int rule_C1(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* cmp = line;
    // A compare through an index register it moves (cmpb 2,x+) changes the
    // register too: it stays, and so does one that repeats it.
    if (cmp->writes & (kRegs | kSP)) return 0;
    // A compare changes nothing but the flags: when none is read it goes.
    const uint32_t s = (cmp->reads | cmp->writes) & ~kTest;
    if (flags_dead_after(cmp, cmp->writes)) {
        line = delete_line(cmp);
        ++run_state().destructions;
        return 1;
    }
    const std::string_view name = mnemonic_name(cmp);
    if (name.size() == 3 && name[1] == 'p' && cmp->text() == "#0" && !(cmp->reads & kC) && dead_after(cmp, kC)) {
        // A store below the stack sets N and Z from the register and clears V, as the compare does.
        std::string text = "std -2,s";
        text[2] = name[2];
        line = replace_line(cmp, text);
        ++run_state().modifications;
        return 1;
    }
    const std::string_view operand = cmp->text();
    const bool pointer = through_pointer(cmp);
    bool same = walk_back(
        cmp,
        [&](AsmLine* x, AsmLine*) {
            if (x->kind == cmp->kind && x->text() == cmp->text()) return Verdict::Hold;
            if (x->writes & s) return Verdict::Fail;
            if (is_flags_free_move(x) && may_alias(move_destination(x->text()), through_pointer(x), operand, pointer))
                return Verdict::Fail;
            return Verdict::Pass;
        },
        [](AsmLine*) { return 0; });
    if (!same) return 0;
    line = delete_line(cmp);
    ++run_state().destructions;
    return 1;
}

int rule_C2(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* test = line;
    const std::string_view name = mnemonic_name(test);
    char r = 0;
    if (name.substr(0, 2) == "st") {
        if (test->text() != "-2,s") return 0;
        r = name.size() == 4 ? name[3] : name[2];
    } else if (name == "tstd" || name == "tstx" || name == "tsty") {
        r = name[3];
    } else {
        return 0;
    }
    const uint32_t reg = register_of(r);
    if (!reg) return 0;
    AsmLine* next = next_instruction(test, kWalkStraight);
    reset_walk_state();
    if (!next) return 0;
    // The flags read after the test on any path (not only by the next line):
    // the test clears V and C, which a later line may read as well.
    uint32_t needed = 0;
    for (uint32_t flag : {kN, kZ, kV, kC})
        if (!flags_dead_after(test, flag)) needed |= flag;
    // A store leaves C alone; the tests clear it, which no earlier line stands in for.
    if (name.substr(0, 2) == "st") needed &= ~kC;
    else if (needed & kC) return 0;
    bool set = walk_back(
        test,
        [&](AsmLine* x, AsmLine*) {
            if (x->writes & kBranch) return Verdict::Pass;
            const uint32_t written =
                (x->writes & kStore) ? (mnemonic_info(x->kind).reads & kRegs) : (x->writes & kRegs);
            bool holds = written == reg || (reg == kD && written == kA && !(needed & kZ));
            if ((x->writes & needed) != needed) holds = false;
            if ((needed & kV) && !(x->writes & (kLoad | kStore))) holds = false;
            if ((needed & kZ) && (x->reads & kZ)) holds = false;
            return holds ? Verdict::Hold : Verdict::Fail;
        },
        [](AsmLine*) { return 0; });
    if (set) {
        line = delete_line(test);
        ++run_state().destructions;
        return 1;
    }
    AsmLine* before = instruction_before(test);
    bool single = before && before->next;
    for (AsmLine* l = before ? before->next : nullptr; l && l != test; l = l->next)
        if (l->is_label() || frame_marker(l)) single = false;
    // A push or a stack release just before: the store or the test goes
    // into a store that moves the stack pointer (what it leaves below the
    // stack is scratch).
    if (single && !before->untouchable()) {
        std::string push = "psh";
        push += r;
        if (mnemonic_name(before) == push) {
            std::string text = "st";
            text += r;
            text += " 2,-s";
            insert_text_after(test, text, test);
            delete_line(before);
            line = delete_line(test);
            ++run_state().destructions;
            return 1;
        }
        if (mnemonic_name(before) == "leas") {
            std::string_view op = before->text();
            if (op.size() == 3 && op[0] >= '2' && op[0] <= '8' && op.substr(1) == ",s") {
                std::string text = "st";
                text += r;
                text += ' ';
                text += op;
                text += '+';
                insert_text_after(test, text, test);
                delete_line(before);
                line = delete_line(test);
                ++run_state().destructions;
                ++run_state().modifications;
                return 1;
            }
        }
    }
    const std::string_view branch = mnemonic_name(next);
    if (branch_condition(next->kind) == 2 || branch_condition(next->kind) == 12) {
        // Only the short forms: tbeq and tbne reach no further than a short
        // branch, while a jb form may need the long branch it stands for.
        if (branch != "beq" && branch != "bne") return 0;
        if (!branch_reaches(next, 3, next->target, kLoopReach)) return 0;
        // The loop branch sets no flag: none the test set may be read on either side.
        if (!dead_after(next, kCCR) || !next->target || !regs_dead(next->target, kCCR)) return 0;
        if (next->untouchable()) return 0;
        std::string text = branch.back() == 'q' ? "tbeq " : "tbne ";
        text += r;
        text += ',';
        text += next->text();
        replace_branch(next, text);
        line = delete_line(test);
        ++run_state().destructions;
        ++run_state().modifications;
        return 1;
    }
    return 0;
}

int rule_F1(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* test = line;
    AsmLine* next = next_instruction(test, kWalkStraight);
    reset_walk_state();
    if (!next || !next->is_conditional_branch() || next->untouchable()) return 0;
    const int condition = branch_condition(next->kind);
    const bool carry = mnemonic_name(test) == std::string_view("tstc");
    std::string text;
    if (condition == 2) text = carry ? "bcc " : "bvc ";
    else if (condition == 12) text = carry ? "bcs " : "bvs ";
    else return 0;
    text += next->text();
    replace_branch(next, text);
    line = delete_line(test);
    ++run_state().modifications;
    return 1;
}

int rule_T4(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* test = line;
    const std::string_view name = mnemonic_name(test);
    if (name != "tsta" && name != "tstb") return 0;
    const uint32_t reg = name == "tsta" ? kA : kB;
    const uint32_t other = reg == kA ? kB : kA;
    uint32_t flags = kN | kZ;
    if (!flags_dead_after(test, kC)) flags |= kC;
    if (!flags_dead_after(test, kV)) flags |= kV;
    if (flags & kV) {
        // After a test V is clear: a branch on N and V is a branch on N.
        AsmLine* next = next_instruction(test, kWalkStraight);
        reset_walk_state();
        if (next && next->is_conditional_branch() && (next->reads & kCCR) == (kN | kV) && !next->untouchable()) {
            std::string text(mnemonic_name(next));
            const size_t at = text.size() - 2;
            if (text.compare(at, 2, "ge") == 0) text.replace(at, 2, "pl");
            else if (text.compare(at, 2, "lt") == 0) text.replace(at, 2, "mi");
            else return 0;
            replace_branch(next, text + " " + next->text());
            return 1;
        }
    }
    AsmLine* found = nullptr;
    for (AsmLine* p = previous_instruction(test, false); p; p = previous_instruction(p, false)) {
        if ((p->writes & kSP) && !(p->reads & kSP)) break;
        const uint32_t stored = (p->writes & kStore) ? (mnemonic_info(p->kind).reads & kRegs) : 0;
        const bool sets_flags = (p->writes & flags) == flags;
        bool qualifies = (sets_flags && (p->writes & reg) && !(p->writes & other)) || stored == reg;
        if (reg == kA && ((sets_flags && (p->writes & kD) == kD) || stored == kD))
            qualifies = flags_dead_after(test, kZ);  // Z of a word is not Z of A
        if (qualifies) {
            found = p;
            break;
        }
        if (p->writes & (flags | reg)) break;
    }
    reset_walk_state();
    if (!found) return 0;
    const std::string_view pn = mnemonic_name(found);
    if (pn[0] == 'e' && pn.size() > 2 && pn[2] == 'u') return 0;
    // A test clears V and C: an earlier line stands in only where it does too.
    if ((flags & kC) && pn.substr(0, 2) != "cl") return 0;
    if ((flags & kV) && (found->writes & kV)) {
        if ((found->writes & kC) && pn.substr(0, 2) != "cl" && pn.substr(0, 2) != "co") return 0;
        if (!(found->writes & kC) && (pn[0] == 'i' || pn[0] == 'd')) return 0;
    }
    line = delete_line(test);
    ++run_state().destructions;
    return 1;
}

int rule_C7(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* cmp = line;
    if (mnemonic_name(cmp) != std::string_view("cpd") || (cmp->reads & kC)) return 0;
    uint32_t written = 0;
    AsmLine* transfer = nullptr;
    for (AsmLine* p = previous_instruction(cmp, false); p; p = previous_instruction(p, false)) {
        if (p->writes & (kA | kB)) {
            transfer = p;
            break;
        }
        if (p->reads & (kA | kB)) break;
        if (p->is_conditional_branch() && (!p->target || !regs_dead(p->target, kA | kB))) break;
        written |= p->writes;
    }
    reset_walk_state();
    if (!transfer || mnemonic_name(transfer) != std::string_view("tfr") || transfer->untouchable()) return 0;
    const std::string_view op = transfer->text();
    if (op.size() < 3 || op[2] != 'd' || (op[0] != 'x' && op[0] != 'y')) return 0;
    const uint32_t source = op[0] == 'x' ? kX : kY;
    if ((written & source) || !regs_dead(cmp->next, kA | kB)) return 0;
    std::string text = "cp";
    text += op[0];
    text += ' ';
    text += cmp->text();
    delete_line(transfer);
    line = replace_line(cmp, text);
    ++run_state().destructions;
    return 1;
}

int rule_C6(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* cmp = line;
    if (cmp->text().compare(0, 1, "#") != 0 || (cmp->reads & kC)) return 0;
    if (!need_group(0x80)) return 0;
    const std::string_view name = mnemonic_name(cmp);
    std::optional<long> v = immediate_value(cmp->text());
    if (!v) return 0;
    if (name.size() == 4 && *v == 255) v = -1;
    if (*v != 1 && *v != -1) return 0;
    const uint32_t r = cmp->reads & kRegs;
    AsmLine* f = nullptr;
    bool stopped = false;
    uint32_t passed_flags = 0;
    for (AsmLine* x = next_instruction(cmp, kWalkToLabel); x; x = next_instruction(x, kWalkToLabel)) {
        if (x->is_label()) {
            if (!f) break;
            continue;
        }
        if (x->reads & r) break;
        if (x->is_conditional_branch()) {
            const uint32_t read = x->reads & kCCR;
            const uint32_t wanted = read == kC ? 0 : read ? (r | kC) : (r | kCCR);
            if (wanted && (!x->target || !regs_dead(x->target, wanted))) break;
        }
        if (!f && (x->reads & kCCR)) {
            f = x;
            if ((x->reads & kCCR) == kC) {
                stopped = true;
                break;
            }
        }
        if (x->writes & r) {
            const uint32_t half = x->writes & r;
            if (r == kD && half != kD && !regs_dead(x->next, kD & ~half)) break;
            stopped = true;
            break;
        }
        if (!f) passed_flags |= x->writes & kCCR;
        if (x->writes & kExit) break;
    }
    reset_walk_state();
    if (!f || !stopped || f->untouchable()) return 0;
    const std::string_view fn = mnemonic_name(f);
    const bool flags_dead = f->target && dead_after(f, kCCR) && regs_dead(f->target, kCCR);
    const uint32_t read = f->reads & kCCR;
    if (read == kZ && fn[0] == 'b' && flags_dead && !(passed_flags & kZ) &&
        branch_reaches(f, 3, f->target, kLoopReach)) {
        // A loop branch changes the register; it is dead on both paths.
        std::string text = *v == 1 ? "db" : "ib";
        text += fn.substr(1);
        text += ' ';
        text += name.size() == 4 ? name[3] : name[2];
        if (name == "cpex" || name == "cpey") text.back() = name[3];
        text += ',';
        text += f->text();
        AsmLine* branch = insert_text_after(f, text, f);
        add_reference(branch);
        delete_line(f);
        line = delete_line(cmp);
        ++run_state().destructions;
        ++run_state().modifications;
        return 1;
    }
    if (read != kC && !(passed_flags & kZ) && flags_dead && name.size() == 4 && !(read & kC) &&
        (name == "cmpa" || name == "cmpb")) {
        std::string text = *v == 1 ? "dec" : "inc";
        text += name[3];
        line = replace_line(cmp, text);
        ++run_state().modifications;
        return 1;
    }
    if (read == kC && *v == 1 && !(passed_flags & kZ) && flags_dead) {
        // Below 1 is equal to 0, and 1 or above is not 0: the branch tests Z.
        const size_t cut = fn[0] == 'b' ? 1 : 2;
        const std::string_view cond = fn.substr(cut);
        std::string text(fn.substr(0, cut));
        if (cond == "lo" || cond == "cs") text += "eq";
        else if (cond == "hs" || cond == "cc") text += "ne";
        else return 0;
        text += ' ';
        text += f->text();
        AsmLine* branch = insert_text_after(f, text, f);
        add_reference(branch);
        delete_line(f);
        ++run_state().modifications;
        // The compare goes when the last line that set Z set it from the register.
        AsmLine* w = nullptr;
        for (AsmLine* p = previous_instruction(cmp, false); p; p = previous_instruction(p, false)) {
            if (p->writes & kZ) {
                w = p;
                break;
            }
            if (p->writes & r) break;
        }
        reset_walk_state();
        const MnemonicInfo* wi = w ? &mnemonic_info(w->kind) : nullptr;
        const bool from_register =
            w && !(w->writes & (kMem | kTest)) &&
            ((w->writes & kStore) ? (wi->reads & (kRegs | kSP)) == r : (wi->writes & (kRegs | kSP)) == r);
        if (from_register && !cmp->untouchable()) {
            line = delete_line(cmp);
            ++run_state().destructions;
        } else {
            line = replace_line(cmp, std::string(name) + " #0");
        }
        return 1;
    }
    return 0;
}

int rule_T3(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* test = line;
    if (mnemonic_name(test) != std::string_view("tst") || test->text().empty() || test->text()[0] == '[') return 0;
    const uint32_t operand_regs = test->reads & (kRegs | kSP);
    uint32_t known = kA | kB;
    const bool pointer = through_pointer(test);
    for (AsmLine* p = previous_instruction(test, false); p; p = previous_instruction(p, false)) {
        if (p->reads & kCall) break;
        if (p->text() == test->text() && (p->writes & (kLoad | kStore)) && !(p->writes & operand_regs)) {
            const uint32_t d = (p->writes & kLoad) ? (p->writes & (kA | kB)) : (mnemonic_info(p->kind).reads & (kA | kB));
            reset_walk_state();
            // The accumulator still holds the byte: its test sets the same flags.
            if ((d != kA && d != kB) || !(d & known)) return 0;
            line = replace_line(test, d == kA ? "tsta" : "tstb");
            ++run_state().modifications;
            return 1;
        }
        if (p->writes & (kStore | kMem)) {
            const std::string_view dest = is_flags_free_move(p) ? move_destination(p->text()) : std::string_view(p->text());
            if (is_flags_free_move(p) && through_pointer(p)) break;
            if (may_alias(dest, through_pointer(p), test->text(), pointer)) break;
        }
        known &= ~p->writes;
        if (!known || (p->writes & operand_regs)) break;
    }
    reset_walk_state();
    return 0;
}

int rule_P6(AsmLine*& line, const MnemonicInfo* info) {
    AsmLine* cmp = line;
    if (!info || info->reads != (kA | kB | kC | kZ)) return 0;
    if (!need_group(0x10)) return 0;
    AsmLine* load = previous_instruction(cmp, false);
    reset_walk_state();
    if (!load || load->untouchable() || !(load->writes & kLoad) || (load->writes & kD) != kD) return 0;
    if (load->text().compare(0, 1, "#") == 0 || !regs_dead(cmp->next, kD)) return 0;
    // The upper word of a long compare goes through a free index register.
    char reg = 0;
    if (!(cmp->reads & kX) && regs_dead(cmp->next, kX) && !(load->reads & kX)) reg = 'x';
    else if (!(cmp->reads & kY) && regs_dead(cmp->next, kY) && !(load->reads & kY)) reg = 'y';
    if (!reg) return 0;
    std::string text = (load->reads & kGPage) ? "gld" : "ld";
    text += reg;
    text += ' ';
    text += load->text();
    AsmLine* fresh = insert_text_after(load, text, load);
    fresh->writes &= ~kZ;  // the Z of the compare chain is what the compare reads
    line_changed(fresh);
    insert_text_after(cmp, std::string("cpe") + reg + " " + cmp->text(), cmp);
    delete_line(load);
    line = delete_line(cmp);
    run_state().modifications += 2;
    return 1;
}

int rule_T0(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* test = line;
    const std::string_view name = mnemonic_name(test);
    if ((name != "tst" && name != "tstw") || test->text().empty()) return 0;
    if (!need_group(0x2)) return 0;
    const bool word = name == "tstw";
    const std::string op = test->text();
    if (test->reads & kRegs & ~(kX | kY)) return 0;
    const uint32_t operand_regs = test->reads & (kRegs | kSP);
    const bool pointer = through_pointer(test);
    // Walk on to the first line that writes a free accumulator: the test
    // becomes a load of it, since nothing reads it before.
    uint32_t candidates = kA | kB, chosen = 0, flags_between = 0;
    bool passed = false, index_changed = false, memory_changed = false;
    AsmLine* w = nullptr;
    for (AsmLine* x = next_instruction(test, kWalkToLabel); x; x = next_instruction(x, kWalkToLabel)) {
        if (x->is_label()) {
            passed = true;
            continue;
        }
        if (x->is_conditional_branch() && (!x->target || !regs_dead(x->target, candidates))) break;
        if ((x->writes & (kStore | kMem)) &&
            (x->text() == op || (is_flags_free_move(x) && move_destination(x->text()) == op)))
            break;
        candidates &= ~x->reads;
        if (!candidates) break;
        if (x->writes & candidates) {
            w = x;
            const uint32_t half = x->writes & candidates;
            if (word && candidates == kD && half != kD && regs_dead(x, kD & ~half)) chosen = kD;
            else if (half == kA && (candidates & kB) && regs_dead(x, kB)) chosen = kB;
            else chosen = half;
            break;
        }
        if ((x->writes & kTest) && x->text() == op) passed = true;
        flags_between |= x->writes & kCCR;
        if (x->writes & operand_regs) index_changed = true;
        if (x->writes & (kStore | kMem)) {
            const std::string_view dest = is_flags_free_move(x) ? move_destination(x->text()) : std::string_view(x->text());
            if (may_alias(dest, through_pointer(x), op, pointer)) memory_changed = true;
        }
    }
    reset_walk_state();
    if (!w) return 0;
    if (word && chosen != kD) return 0;
    if (!word) chosen = (chosen & kB) ? kB : kA;
    // Another rule turns a word load whose value is not used into a word
    // test in that group: both would go round for ever.
    if (chosen == kD && (enabled_groups() & 0x20)) return 0;
    // A load into a free accumulator sets N, Z and V as the test does and
    // leaves C alone, where the test clears it.
    if (!regs_dead(test->next, kC)) return 0;
    // The later load of the same word goes when the test's load stands in
    // for it: D unchanged in between (both halves stayed free), the word and
    // the registers of its address unchanged, and the flags it set either
    // set alike before it or not read.
    const bool reload = word && mnemonic_name(w) == std::string_view("ldd") && w->text() == op &&
                        (w->writes & kLoad) && !(w->reads & w->writes & kRegs) && !w->untouchable();
    AsmLine* drop = nullptr;
    if (reload && !passed && !index_changed && !memory_changed && regs_dead(w->next, kD) &&
        (!(flags_between & (kN | kZ | kV)) || regs_dead(w->next, flags_between & (kN | kZ | kV))))
        drop = w;
    if (drop) {
        delete_line(drop);
        ++run_state().destructions;
    }
    line = replace_line(test, std::string(chosen == kD ? "ldd " : chosen == kB ? "ldab " : "ldaa ") + op);
    ++run_state().modifications;
    return 1;
}

int rule_W0(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* test = line;
    if (mnemonic_name(test) != std::string_view("tstw") || test->text().empty() || test->text()[0] == '[') return 0;
    const std::string op = test->text();
    const uint32_t operand_regs = test->reads & (kRegs | kSP);
    const bool pointer = through_pointer(test);
    // Every path loaded the word into, or stored it from, one 16-bit register.
    uint32_t reg = 0, written = 0, flags_since = 0;
    int paths = 0;
    bool agree = true, overwritten = false, flags_rewritten = false;
    // Paths that end at a word update in memory (incw, clrw ...) whose flags still stand.
    bool updated = false, cleared_only = true;
    // Registers and flags written on any path walked so far (paths share their tails).
    auto judge = [&](AsmLine* x, AsmLine*) {
        const std::string_view t = x->text();
        if ((x->writes & kMem) && !is_flags_free_move(x) && (x->writes & kWord) &&
            t.substr(0, op.size()) == op && (t.size() == op.size() || t[op.size()] == ',') &&
            !(x->writes & operand_regs)) {
            if (reg || (x->writes & (kN | kZ)) != (kN | kZ) || (flags_since & (kN | kZ))) {
                agree = false;
                return Verdict::Fail;
            }
            updated = true;
            if (mnemonic_name(x) != std::string_view("clrw") || (flags_since & kCCR)) cleared_only = false;
            return Verdict::Hold;
        }
        if (x->text() == op && (x->writes & (kLoad | kStore)) && !(x->writes & operand_regs)) {
            const uint32_t r = (x->writes & kLoad) ? (x->writes & kRegs) : (mnemonic_info(x->kind).reads & kRegs);
            if ((r != kD && r != kX && r != kY) || (x->reads & x->writes & kRegs) || (reg && r != reg) || updated) {
                agree = false;
                return Verdict::Fail;
            }
            reg = r;
            if (written & r) overwritten = true;
            if (flags_since & (kN | kZ | kV)) flags_rewritten = true;
            return Verdict::Hold;
        }
        if ((x->reads & kCall) || (x->writes & (kSP | kExit)) || (x->writes & operand_regs)) return Verdict::Fail;
        if (x->writes & (kStore | kMem)) {
            const std::string_view dest = is_flags_free_move(x) ? move_destination(x->text()) : std::string_view(x->text());
            if (may_alias(dest, through_pointer(x), op, pointer)) return Verdict::Fail;
        }
        written |= x->writes;
        flags_since |= x->writes & kCCR;
        // No register can hold the word any more.
        if ((written & kRegs) == kRegs) return Verdict::Fail;
        return Verdict::Pass;
    };
    const bool walked = walk_back(test, judge, [&](AsmLine*) {
        ++paths;
        return 0;
    }) && agree;
    reset_walk_state();
    // The update set N and Z from the word; V and C as a test does only for a clear.
    if (walked && updated && (cleared_only || regs_dead(test->next, kV | kC))) {
        line = delete_line(test);
        ++run_state().destructions;
        return 1;
    }
    const bool held = walked && reg;
    if (held) {
        // The test clears C, which none of the replacements does.
        if (!regs_dead(test->next, kC)) return 0;
        if (reg == kD && (written & kD)) {
            // D was changed since: a load of the word sets the flags alike.
            if (regs_dead(test->next, kD)) {
                line = replace_line(test, "ldd " + op);
                ++run_state().modifications;
                return 1;
            }
        } else if (overwritten) {
            // X or Y was changed since, but the flags of its load or store
            // still stand on the only path.
            if (paths == 1 && !flags_rewritten && regs_dead(test->next, kZ)) {
                line = delete_line(test);
                ++run_state().destructions;
                return 1;
            }
        } else {
            // tstx and tsty set the flags as tstw; a scratch store of D too.
            line = replace_line(test, reg == kD ? "std -2,s" : reg == kX ? "tstx" : "tsty");
            ++run_state().modifications;
            return 1;
        }
    }
    if (!need_group(0x80) || !regs_dead(test->next, kC)) return 0;
    std::string text;
    if (regs_dead(test->next, kD)) text = "ldd ";
    else if (!(operand_regs & kY) && regs_dead(test->next, kY)) text = "ldy ";
    else if (!(operand_regs & kX) && regs_dead(test->next, kX)) text = "ldx ";
    else return 0;
    line = replace_line(test, text + op);
    ++run_state().modifications;
    return 1;
}
