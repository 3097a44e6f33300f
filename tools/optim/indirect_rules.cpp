// Indirect operand rules: an access "[p]" through a pointer in memory
// becomes an access through X or Y when that register holds (or can be
// given) the pointer; Y loads prefer X.
#include <string>

#include "tools/optim/asmline.h"
#include "tools/optim/flow.h"
#include "tools/optim/mnemonics.h"
#include "tools/optim/rules.h"

namespace {

constexpr uint32_t kNZV = kN | kZ | kV;

// Registers the operand of a line reads (its index registers).

// The pointer operand inside "[...]" and whatever follows the "]".
struct Indirect {
    std::string inner;
    std::string rest;
    bool valid = false;
};

Indirect split_indirect(std::string_view text) {
    Indirect r;
    if (text.empty() || text[0] != '[') return r;
    const size_t close = text.find(']');
    if (close == std::string_view::npos) return r;
    r.inner = std::string(text.substr(1, close - 1));
    r.rest = std::string(text.substr(close + 1));
    r.valid = !r.inner.empty();
    return r;
}

// `line` rewritten to reach its data through X or Y ("0,x" or "0,y"),
// keeping its page reads and untouchable mark.
AsmLine* through_index(AsmLine* line, const std::string& rest, char reg) {
    std::string text(mnemonic_name(line));
    text += " 0,";
    text += reg;
    text += rest;
    AsmLine* copy = insert_text_after(line, text, line);
    copy->kind |= line->kind & kUntouchable;
    return copy;
}

// A memory move (no flags) whose destination is `operand`.
bool moves_into(const AsmLine* x, std::string_view operand) {
    if (!is_flags_free_move(x)) return false;
    const std::string_view t = x->text();
    return t.size() > operand.size() && t.substr(t.size() - operand.size()) == operand &&
           t[t.size() - operand.size() - 1] == ',';
}

// A line that may change the memory of `operand` (a plain memory operand).
bool may_write(const AsmLine* x, std::string_view operand) {
    if (!(x->writes & (kStore | kMem))) return false;
    if (moves_into(x, operand)) return true;
    if (is_flags_free_move(x)) return through_pointer(x);
    return may_alias(x->text(), through_pointer(x), operand, false);
}

char letter(uint32_t reg) { return reg == kX ? 'x' : 'y'; }

}  // namespace

int rule_I0(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* access = line;
    const Indirect ind = split_indirect(access->text());
    if (!ind.valid) return 0;
    uint32_t free = (kX | kY) & ~(access->reads | access->writes);
    if (!free || (access->reads & access->writes & kRegs) || (access->writes & kSP)) return 0;
    const uint32_t c = operand_registers(access);
    // The new load sets N, Z and V before the access; the access must set them itself or leave them unread.
    const bool flags_ok = (access->writes & kNZV) == kNZV || regs_dead(access, kNZV);
    for (AsmLine* u = next_instruction(access, kWalkStraight); u && free; u = next_instruction(u, kWalkStraight)) {
        if (u->text() == access->text() && !(u->writes & kSP)) {
            uint32_t reg = 0;
            if ((free & kY) && regs_dead(access->next, kY)) reg = kY;
            else if ((free & kX) && regs_dead(access->next, kX)) reg = kX;
            if (!reg || !flags_ok || (u->reads & u->writes & kRegs)) break;
            reset_walk_state();
            AsmLine* load = insert_text_before(access, std::string(reg == kY ? "ldy " : "ldx ") + ind.inner, access);
            load->kind |= access->kind & kUntouchable;
            through_index(u, ind.rest, letter(reg));
            delete_line(u);
            through_index(access, ind.rest, letter(reg));
            line = delete_line(access);
            run_state().modifications += 2;
            return 1;
        }
        if ((u->writes & c) || may_write(u, ind.inner) || (u->writes & (kBranch | kExit))) break;
        free &= ~(u->reads | u->writes);
    }
    reset_walk_state();
    // Backwards: every path loads or stores the pointer in the same index register.
    uint32_t found = 0;
    uint32_t written = 0;
    bool ok = walk_back(
        access,
        [&](AsmLine* x, AsmLine*) {
            if (x->text() != ind.inner) {
                if ((x->writes & c) || may_write(x, ind.inner)) return Verdict::Fail;
                written |= x->writes;
                return Verdict::Pass;
            }
            uint32_t reg = 0;
            if (x->writes & kLoad) reg = x->writes & kRegs;
            else if (x->writes & kStore) reg = mnemonic_info(x->kind).reads & kRegs;
            if ((reg != kX && reg != kY) || (operand_registers(x) & reg)) return Verdict::Fail;
            if ((written & reg) || (found && found != reg)) return Verdict::Fail;
            found = reg;
            return Verdict::Hold;
        },
        // The writes of every path walked so far count for the next: a line
        // shared by the paths may lie before the point where they part.
        [](AsmLine*) { return 0; });
    if (!ok || !found) return 0;
    through_index(access, ind.rest, letter(found));
    line = delete_line(access);
    ++run_state().modifications;
    return 1;
}

namespace {

// Whether a backward walk that came to the branch `x` from `came` came
// along its fall-through side (no label between them in the list).
bool from_fall_through(const AsmLine* x, const AsmLine* came) {
    for (const AsmLine* n = x->next; n; n = n->next) {
        if (n == came) return true;
        if (n->is_label()) return false;
    }
    return false;
}

// The load L of pointer register `reg` moves back, along the only path into
// it, to an earlier access through the indirect form `pointer` of its operand,
// which then goes through the register.
int load_earlier(AsmLine*& line, uint32_t reg, const std::string& pointer) {
    AsmLine* l = line;
    const uint32_t address_regs = operand_registers(l);
    uint32_t flags_written = 0, flags_read = 0;
    AsmLine* use = nullptr;
    AsmLine* came = l;
    for (AsmLine* x = previous_instruction(l, false); x; came = x, x = previous_instruction(x, false)) {
        if (x->text().compare(0, pointer.size(), pointer) == 0 && !(x->writes & kSP)) {
            use = x;
            break;
        }
        if ((x->reads & reg) || (x->writes & (reg | address_regs | kSP)) || may_write(x, l->text())) break;
        if (x->is_conditional_branch()) {
            const bool dead = from_fall_through(x, came) ? (x->target && regs_dead(x->target, reg))
                                                         : regs_dead(x->next, reg);
            if (!dead) break;
        }
        flags_written |= x->writes & kCCR;
        flags_read |= x->reads & kCCR;
    }
    reset_walk_state();
    // The access must not read the register either: it would see the
    // pointer where it saw the value the register held before.
    if (!use || (use->reads & kCCR) || (use->reads & reg) || (use->writes & reg) ||
        (use->reads & use->writes & kRegs))
        return 0;
    // The load now sets N, Z and V before the access: lines in between that
    // read them must get them from the access; after the load's old place
    // its flags must be unread or come out the same.
    const uint32_t load_flags = l->writes & kCCR;
    if (flags_read & load_flags & ~use->writes) return 0;
    if (!regs_dead(l->next, load_flags) && ((flags_written | use->writes) & load_flags)) return 0;
    line = move_after(l, use->prev);
    through_index(use, use->text().substr(pointer.size()), letter(reg));
    delete_line(use);
    ++run_state().modifications;
    return 1;
}

}  // namespace

int rule_D1(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* l = line;
    const std::string_view name = mnemonic_name(l);
    uint32_t reg = 0;
    if (l->writes & kStore) {
        if (name != "stx" && name != "sty") return 0;
        reg = mnemonic_info(l->kind).reads & kRegs;
    } else {
        reg = l->writes & kRegs;
        if (l->reads & l->writes & kRegs) return 0;
    }
    if ((reg != kX && reg != kY) || (l->writes & (kRegs | kSP) & ~reg) || is_indirect(l)) return 0;
    const std::string pointer = "[" + l->text() + "]";
    bool label_passed = false;
    // Flags of L still standing, and whether a line read them.
    uint32_t watched = l->writes & kCCR;
    bool flags_read = false;
    for (AsmLine* u = next_instruction(l, kWalkToLabel); u; u = next_instruction(u, kWalkToLabel)) {
        if (u->is_label()) {
            label_passed = true;
            continue;
        }
        if (u->reads & watched) flags_read = true;
        watched &= ~u->writes;
        if (may_write(u, l->text())) break;
        if (u->text().compare(0, pointer.size(), pointer) == 0 && !(u->writes & kSP)) {
            // The access itself must not write the register it would be indexed by.
            if (u->writes & reg) break;
            if (label_passed) {
                // N, Z and V of the new load must be set again by the access or be unread.
                if (!regs_dead(u, reg) || ((u->writes & kNZV) != kNZV && !regs_dead(u, kNZV))) break;
                AsmLine* load = insert_text_before(u, std::string(reg == kX ? "ldx " : "ldy ") + l->text(), u);
                load->kind |= u->kind & kUntouchable;
            }
            reset_walk_state();
            through_index(u, u->text().substr(pointer.size()), letter(reg));
            delete_line(u);
            ++run_state().modifications;
            return 1;
        }
        if ((u->writes & (reg | operand_registers(l))) || (u->writes & kExit)) break;
    }
    reset_walk_state();
    if (!(l->writes & kLoad) || flags_read) return 0;
    return load_earlier(line, reg, pointer);
}

int rule_R0(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* load = line;
    if (mnemonic_name(load) != std::string_view("ldy") || (load->reads & (kX | kY)) || (load->writes & kRegs) != kY)
        return 0;
    AsmLine* next = next_instruction(load, kWalkStraight);
    reset_walk_state();
    if (!next || next->untouchable() || !(next->writes & (kStore | kMem)) || !(next->reads & kY) ||
        (next->reads & kX) || (next->writes & (kX | kY)) || !(next->writes & kCCR))
        return 0;
    if (!need_group(0x100)) return 0;
    if (!regs_dead(next->next, kX | kY)) return 0;
    const std::string first = "ldx";
    std::string second;
    const std::string_view nn = mnemonic_name(next);
    // Every use of Y as an index turns to X, beside the register the line
    // stores (sty 2,y is stx 2,x; movw 0,y,2,y both operands).
    std::string op = next->text();
    bool indexed = false;
    for (size_t at = op.find(",y"); at != std::string::npos; at = op.find(",y", at + 2)) {
        const char after = at + 2 < op.size() ? op[at + 2] : '\0';
        if (after != '\0' && after != ',' && after != ']') continue;
        op[at + 1] = 'x';
        indexed = true;
    }
    if (mnemonic_info(next->kind).reads & kY) {
        second = std::string(nn.substr(0, nn.size() - 1)) + "x " + op;
    } else {
        if (!indexed) return 0;
        second = std::string(nn) + " " + op;
    }
    AsmLine* n = insert_text_after(next, second, next);
    n->kind |= next->kind & kUntouchable;
    delete_line(next);
    line = replace_line(load, first + " " + load->text());
    run_state().modifications += 2;
    return 1;
}

int rule_R1(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* update = line;
    if (update->writes & kRegs) return 0;
    const std::string op = update->text();
    if (op.empty() || op[0] == '[' || op[0] == '#') return 0;
    const uint32_t operand_regs = update->reads & (kRegs | kSP);
    uint32_t candidates = (kX | kY) & ~operand_regs;
    uint32_t found = 0;
    bool failed = false, indirect = false;
    // An index register that some path loads from, or stores to, the word.
    auto judge = [&](AsmLine* x, AsmLine*) {
        if (x == update) return Verdict::Hold;
        if (x->text() == op) {
            const uint32_t loaded = (x->writes & kLoad) ? (x->writes & candidates) : 0;
            const uint32_t stored = (x->writes & kStore) ? (mnemonic_info(x->kind).reads & candidates) : 0;
            if ((loaded == kX || loaded == kY) && !(x->reads & loaded)) found = loaded;
            else if (stored == kX || stored == kY) found = stored;
            else failed = true;
            return found ? Verdict::Hold : Verdict::Fail;
        }
        if (is_indirect(x) && x->text() == "[" + op + "]") {
            // The word is a pointer used indirectly: the register that is
            // stepped holds it for the accesses other rules then rewrite.
            indirect = true;
            return Verdict::Fail;
        }
        if (x->writes & operand_regs) return Verdict::Hold;
        candidates &= ~x->writes;
        return candidates ? Verdict::Pass : Verdict::Fail;
    };
    walk_back(update, judge, [&](AsmLine*) { return found ? 1 : 0; });
    reset_walk_state();
    if (indirect) {
        if (!need_group(0x2) || !(candidates & kY) || !regs_dead(update->next, kY)) return 0;
        found = kY;
        // X when a later load of X from the word, before any branch, makes
        // X free anyway.
        if (candidates & kX) {
            for (AsmLine* x = next_instruction(update, kWalkStraight); x && !(x->writes & (kBranch | kExit));
                 x = next_instruction(x, kWalkStraight)) {
                if ((x->writes & kLoad) && (x->writes & kRegs) == kX && x->text() == op) {
                    if (regs_dead(update->next, kX)) found = kX;
                    break;
                }
            }
            reset_walk_state();
        }
    }
    if (failed || !found) return 0;
    // The index increment sets no V: the word's V must go unread.
    if (!regs_dead(update->next, found | kV)) return 0;
    const char reg = found == kX ? 'x' : 'y';
    const std::string_view name = mnemonic_name(update);
    AsmLine* load = insert_text_after(update, std::string("ld") + reg + " " + op, update);
    AsmLine* step = insert_text_after(load, std::string(name.substr(0, 2)) + reg, update);
    insert_text_after(step, std::string("st") + reg + " " + op, update);
    line = delete_line(update);
    ++run_state().modifications;
    return 1;
}

int rule_L6(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* load = line;
    const std::string_view name = mnemonic_name(load);
    if (name.size() != 3 || (load->reads & load->writes & kRegs) || !(load->writes & kLoad)) return 0;
    const std::string op = load->text();
    if (op.empty() || op[0] == '#' || op[0] == '[') return 0;
    const uint32_t target = load->writes & kRegs;
    if (target != kD && target != kX && target != kY) return 0;
    // The transfer sets no flag.
    AsmLine* next = next_instruction(load, 0);
    reset_walk_state();
    if (!next || (next->reads & kCCR)) return 0;
    if (target != kD) {
        // An indirect use of the pointer further on is rule D1's.
        const std::string indirect = "[" + op + "]";
        for (AsmLine* x = next; x; x = next_instruction(x, kWalkStraight)) {
            if (x->text().compare(0, indirect.size(), indirect) == 0) {
                reset_walk_state();
                return 0;
            }
            if (x->writes & target) break;
        }
        reset_walk_state();
        AsmLine* after = next_instruction(load, kWalkStraight);
        reset_walk_state();
        if (after && (after->writes & kLoad) && (after->reads & after->writes & kRegs) && !need_group(0x100))
            return 0;
    }
    if (!need_group(0x10)) return 0;
    const uint32_t operand_regs = load->reads & (kRegs | kSP);
    const std::string neighbour = offset_operand(op, 3);
    const bool pointer = through_pointer(load);
    uint32_t candidates = kRegs & ~target, reg = 0, flags_written = 0;
    bool agree = true;
    auto judge = [&](AsmLine* x, AsmLine*) {
        if (x->text() == op && (x->writes & (kLoad | kStore)) && !(x->reads & x->writes & kRegs)) {
            const uint32_t r = (x->writes & kLoad) ? (x->writes & kRegs) : (mnemonic_info(x->kind).reads & kRegs);
            if ((r != kD && r != kX && r != kY) || (r & ~candidates) || (reg && r != reg)) {
                agree = false;
                return Verdict::Fail;
            }
            reg = r;
            return Verdict::Hold;
        }
        if ((x->reads & kCall) || (x->writes & (kSP | kExit | kMem)) || (x->writes & operand_regs))
            return Verdict::Fail;
        if (x->writes & kStore) {
            if (x->text() == op || x->text() == neighbour) return Verdict::Fail;
            if (may_alias(x->text(), through_pointer(x), op, pointer)) return Verdict::Fail;
        }
        candidates &= ~x->writes;
        flags_written |= x->writes & kCCR;
        return Verdict::Pass;
    };
    const bool held = walk_back(load, judge, [](AsmLine*) { return 0; }) && agree && reg;
    reset_walk_state();
    if (!held || (reg & ~candidates)) return 0;
    if (flags_written && !regs_dead(load->next, load->writes & kCCR)) return 0;
    auto letter = [](uint32_t r) { return r == kD ? 'd' : r == kX ? 'x' : 'y'; };
    std::string text = "tfr ";
    text += letter(reg);
    text += ',';
    text += letter(target);
    line = replace_line(load, text);
    ++run_state().modifications;
    return 1;
}
