// Logic and arithmetic rules: and, or and exclusive or identities, merged
// immediate operations, and constant additions joined. A rewrite that sets
// a flag differently from the lines it replaces is only made when no later
// instruction reads that flag.
#include <string>

#include "tools/optim/asmline.h"
#include "tools/optim/flow.h"
#include "tools/optim/mnemonics.h"
#include "tools/optim/reach.h"
#include "tools/optim/rules.h"

namespace {

constexpr uint32_t kNZV = kN | kZ | kV;

bool named(const AsmLine* x, std::string_view name) { return x && x->is_instruction() && mnemonic_name(x) == name; }

// The register a logic or arithmetic line works on, X, Y, A and B in that order.
uint32_t working_register(const AsmLine* line) {
    const uint32_t w = mnemonic_info(line->kind).writes;
    for (uint32_t r : {kX, kY, kA, kB})
        if (w & r) return r;
    return 0;
}

char letter_of(uint32_t reg) {
    switch (reg) {
    case kA: return 'a';
    case kB: return 'b';
    case kX: return 'x';
    case kY: return 'y';
    default: return 'd';
    }
}

// The test that sets N and Z from the register the line works on (and
// clears V and C).
std::string matching_test(const AsmLine* line) { return std::string("tst") + letter_of(working_register(line)); }

bool is_word_register(uint32_t reg) { return reg == kX || reg == kY; }

int count_change(AsmLine*& line, AsmLine* removed, bool modification) {
    line = delete_line(removed);
    if (modification) ++run_state().modifications;
    else ++run_state().destructions;
    return 1;
}

// An operation that leaves the register unchanged and sets N and Z from it,
// clears V and keeps C: it goes when nobody reads those flags, or becomes the
// register test (which clears C as well) when only C is unread.
int drop_identity(AsmLine*& line) {
    AsmLine* op = line;
    if (flags_dead_after(op, kNZV)) return count_change(line, op, false);
    if (!flags_dead_after(op, kC)) return 0;
    insert_text_after(op, matching_test(op), op);
    return count_change(line, op, true);
}

// The next instruction when it has `line`'s mnemonic and the same kind of
// operand, for merging two immediate operations or dropping a repeat.
int merge_with_next(AsmLine*& line, AsmLine* next, long (*combine)(long, long)) {
    AsmLine* op = line;
    if (!next || next->kind != op->kind || next->untouchable()) return 0;
    const std::optional<long> a = immediate_value(op->text()), b = immediate_value(next->text());
    if (a && b) {
        std::string text(mnemonic_name(op));
        text += " #" + std::to_string(combine(*a, *b));
        insert_text_after(next, text, next);
        delete_line(next);
        return count_change(line, op, false);
    }
    if (op->text() == next->text() && !op->text().empty() && op->text()[0] != '#' &&
        !(next->writes & (kX | kY) & ~mnemonic_info(next->kind).writes))
        return count_change(line, op, false);
    return 0;
}

long and_values(long a, long b) { return a & b; }
long or_values(long a, long b) { return a | b; }

bool all_ones(const AsmLine* line) {
    const std::optional<long> v = immediate_value(line->text());
    if (!v) return false;
    if (is_word_register(working_register(line))) return *v == 65535 || *v == -1;
    return *v == 255 || *v == -1;
}

}  // namespace

int rule_A0(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* op = line;
    const uint32_t reg = working_register(op);
    const std::optional<long> value = immediate_value(op->text());
    if (value && *value == 0) {
        // The clear sets N, Z and V as the and does, and clears C besides.
        if (!flags_dead_after(op, kC)) return 0;
        line = replace_line(op, std::string("clr") + letter_of(reg));
        ++run_state().modifications;
        return 1;
    }
    AsmLine* next = nullptr;
    for (AsmLine* x = next_instruction(op, kWalkToLabel); x; x = next_instruction(x, kWalkToLabel)) {
        if (x->is_label() || (x->reads & (kCCR | op->reads)) || (x->writes & op->reads & kRegs)) {
            next = x;
            break;
        }
    }
    reset_walk_state();
    if (!next) return 0;
    if (all_ones(op)) return drop_identity(line);
    if (next->is_label()) return 0;
    return merge_with_next(line, next, and_values);
}

int rule_O0(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* op = line;
    const std::optional<long> value = immediate_value(op->text());
    if (value && *value == 0) {
        AsmLine* next = next_instruction(op, 0);
        reset_walk_state();
        if (!next) return 0;
        return drop_identity(line);
    }
    AsmLine* next = next_instruction(op, kWalkStraight);
    reset_walk_state();
    if (merge_with_next(line, next, or_values)) return 1;
    if (!value) return 0;
    const uint32_t reg = working_register(op);
    AsmLine* writer = nullptr;
    for (AsmLine* p = previous_instruction(op, false); p; p = previous_instruction(p, false))
        if (p->writes & reg) {
            writer = p;
            break;
        }
    reset_walk_state();
    static const char* const kClears[] = {"clra", "clrb", "clrx", "clry"};
    bool cleared = false;
    for (const char* c : kClears)
        if (named(writer, c)) cleared = true;
    if (!cleared) return 0;
    const char letter = letter_of(reg);
    std::string text = (reg == kA || reg == kB) ? std::string("lda") + letter : std::string("ld") + letter;
    line = replace_line(op, text + " " + op->text());
    ++run_state().modifications;
    return 1;
}

int rule_E0(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* op = line;
    const uint32_t reg = working_register(op);
    if (all_ones(op)) {
        // The complement sets C where the exclusive or keeps it.
        if (!flags_dead_after(op, kC)) return 0;
        line = replace_line(op, std::string("com") + letter_of(reg));
        ++run_state().modifications;
        return 1;
    }
    const std::optional<long> value = immediate_value(op->text());
    if (!value || *value != 0) return 0;
    AsmLine* next = next_instruction(op, kWalkStraight);
    reset_walk_state();
    if (!next) return 0;
    return drop_identity(line);
}

int rule_A1(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* op = line;
    if (op->text() != "#0") return 0;
    AsmLine* writer = nullptr;
    for (AsmLine* p = previous_instruction(op, false); p; p = previous_instruction(p, false))
        if (p->writes & kA) {
            writer = p;
            break;
        }
    reset_walk_state();
    if (!named(writer, "clra")) return 0;
    line = replace_line(op, "rola");
    ++run_state().modifications;
    return 1;
}

namespace {

// The constant an increment, decrement or immediate add or subtract adds.
std::optional<long> added_constant(const AsmLine* x) {
    const std::string_view n = mnemonic_name(x);
    if (n == "inca" || n == "incb") return 1;
    if (n == "deca" || n == "decb") return -1;
    if (n == "adda" || n == "addb" || n == "suba" || n == "subb") {
        const std::optional<long> v = immediate_value(x->text());
        if (!v) return std::nullopt;
        return n[0] == 's' ? -*v : *v;
    }
    return std::nullopt;
}

}  // namespace

int rule_A7(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* op = line;
    const uint32_t reg = op->writes & kRegs;
    if (reg != kA && reg != kB) return 0;
    std::optional<long> v = added_constant(op);
    if (!v) return 0;
    const char letter = letter_of(reg);
    AsmLine* prev = nullptr;
    if ((*v & 0xFF) != 0) {
        prev = previous_instruction(op, false);
        reset_walk_state();
        if (!prev || prev->untouchable() || (prev->writes & kRegs) != reg || !(prev->reads & reg) ||
            (prev->writes & (kExit | kBranch | kMem | kLoad | kStore)) || (prev->reads & kC))
            return 0;
        const std::optional<long> p = added_constant(prev);
        if (!p) return 0;
        const std::string_view pn = mnemonic_name(prev);
        if ((pn[0] == 'a' || pn[0] == 's') && !(prev->writes & kC)) return 0;
        *v += *p;
    }
    const long byte = *v & 0xFF;
    if (byte == 0) {
        // The pair leaves the register as it was; the test stands in for
        // N and Z and clears V and C, which the pair may set otherwise.
        uint32_t flags = op->writes & kCCR;
        if (prev) flags |= prev->writes & kCCR;
        if (flags_dead_after(op, flags)) {
            if (prev) {
                delete_line(prev);
                ++run_state().destructions;
            }
            return count_change(line, op, false);
        }
        const bool lone_add = !prev && (op->writes & kC);  // adda #0 is the test itself
        if (!lone_add && !flags_dead_after(op, kV | kC)) return 0;
        insert_text_after(op, std::string("tst") + letter, op);
        if (prev) {
            delete_line(prev);
            ++run_state().destructions;
        }
        return count_change(line, op, true);
    }
    // One add for the pair: N and Z agree, V and C may not.
    if (!flags_dead_after(op, kV | kC)) return 0;
    std::string text;
    if (byte == 1) text = std::string("inc") + letter;
    else if (byte == 255) text = std::string("dec") + letter;
    else if (*v > 0) text = std::string("add") + letter + " #" + std::to_string(byte);
    else text = std::string("sub") + letter + " #" + std::to_string((-*v) & 0xFF);
    insert_text_after(prev, text, prev);
    delete_line(prev);
    ++run_state().destructions;
    return count_change(line, op, true);
}

int rule_B5(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* test = line;
    const std::optional<long> n = immediate_value(test->text());
    if (!n || *n < 0 || (*n & 0x80)) return 0;
    const uint32_t reg = mnemonic_info(test->kind).reads & (kA | kB);
    AsmLine* shift = previous_instruction(test, false);
    reset_walk_state();
    if (!shift || shift->untouchable() || (shift->writes & kRegs) != reg ||
        mnemonic_name(shift).substr(0, 3) != "lsr")
        return 0;
    // Bit 7 of the shifted value is 0 where the unshifted one has bit 6 of
    // the mask's double; C held the shifted-out bit: N and C must be unread.
    if (!regs_dead(test->next, reg) || !flags_dead_after(test, kN | kC)) return 0;
    std::string text(mnemonic_name(test));
    text += " #" + std::to_string(2 * *n);
    insert_text_after(test, text, test);
    delete_line(shift);
    return count_change(line, test, false);
}

int rule_N0(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* nega = line;
    AsmLine* load = instruction_before(nega);
    if (!load || !named(load, "ldd") || (load->reads & (kA | kB)) || load->untouchable()) return 0;
    for (AsmLine* o = load->next; o != nega; o = o->next)
        if (o->is_label()) return 0;
    AsmLine* negb = next_instruction(nega, kWalkStraight);
    AsmLine* sbca = negb ? next_instruction(negb, kWalkStraight) : nullptr;
    reset_walk_state();
    if (!named(negb, "negb") || !named(sbca, "sbca") || sbca->text() != "#0" || negb->untouchable() ||
        sbca->untouchable())
        return 0;
    // The subtraction sets Z from all of D where sbca set it from A alone.
    if (!flags_dead_after(sbca, kZ)) return 0;
    AsmLine* at = insert_text_after(sbca, "clra", load);
    at = insert_text_after(at, "clrb", load);
    insert_text_after(at, "subd " + load->text(), load);
    delete_line(load);
    delete_line(negb);
    delete_line(sbca);
    return count_change(line, nega, false);
}

int rule_U0(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* l = line;
    AsmLine* p = previous_instruction(l, false);
    AsmLine* t = p ? previous_instruction(p, false) : nullptr;
    reset_walk_state();
    if (!p || !t || p->untouchable() || t->untouchable()) return 0;
    if (!(p->writes & kLoad) || (mnemonic_info(p->kind).writes & kRegs) != kD || (p->reads & kY)) return 0;
    if (mnemonic_name(t) != std::string_view("tfr") || (t->reads & kRegs) != kD || (t->writes & kRegs) != kY)
        return 0;
    if (!need_group(0x1)) return 0;
    // The product is the same with the factors exchanged: load Y instead
    // and leave the copied D where it is.
    std::string text = (p->reads & kGPage) ? "gldy " : "ldy ";
    text += p->text();
    insert_text_after(p, text, p);
    delete_line(t);
    delete_line(p);
    ++run_state().destructions;
    return 1;
}

int rule_A2(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* test = line;
    const std::string_view name = mnemonic_name(test);
    const char acc = name.back();
    if (name.size() != 4 || (acc != 'a' && acc != 'b')) return 0;
    const uint32_t reg = acc == 'a' ? kA : kB;
    const std::optional<long> value = immediate_value(test->text());
    if (!value) return 0;
    const long m = *value & 0xFF;
    const bool single_bit = m != 0 && (m & (m - 1)) == 0;
    AsmLine* load = previous_instruction(test, false);
    reset_walk_state();
    if (load && !(mnemonic_name(load) == std::string("ld") + 'a' + acc && (load->writes & kLoad))) load = nullptr;
    AsmLine* branch = next_instruction(test, kWalkStraight);
    AsmLine* compare = nullptr;
    if (branch && mnemonic_name(branch) == std::string("cmp") + acc && branch->text() == test->text()) {
        compare = branch;
        branch = next_instruction(branch, kWalkStraight);
    }
    reset_walk_state();
    if (!branch || branch->untouchable() || (compare && compare->untouchable()) || !branch->target) return 0;
    const std::string_view bn = mnemonic_name(branch);
    if (bn != "beq" && bn != "bne") return 0;
    const bool eq = bn == "beq";
    // The bit branch sets no flag and leaves the accumulator as it was.
    if (!dead_after(branch, kCCR) || !regs_dead(branch->target, kCCR)) return 0;
    if (load && !load->untouchable() && !is_indirect(load) &&
        load->text().compare(0, 1, "#") != 0 && !(load->reads & load->writes & kRegs) && regs_dead(branch, reg)) {
        // (v & m) == 0, (v & m) != 0 and, with the compare, (v & m) == m or != m.
        std::string bit = (eq != (compare != nullptr)) ? "brclr" : "brset";
        if (!compare && !eq && !single_bit) return 0;
        if (compare && !eq && single_bit) bit = "brclr";
        std::string target(branch->text());
        AsmLine* jump = nullptr;
        if (compare && !eq && !single_bit) {
            // Not all bits set: jump over a bra to the target when they are.
            jump = insert_text_after(branch, "bra " + target, branch);
            add_reference(jump);
            AsmLine* fresh = new_label(jump->next, 1);
            target = std::string(label_name(fresh));
            bit = "brset";
        }
        const std::string text = bit + " " + load->text() + "," + test->text() + "," + target;
        // The bit branch stands where the load was; the lines up to the
        // branch go: it must reach as if it stood after the branch.
        if (!jump && !branch_reaches(branch, instruction_size_bound(bit, text.substr(bit.size() + 1)),
                                     branch->target, kShortReach))
            return 0;
        AsmLine* fresh_branch = insert_text_after(load, text, load);
        fresh_branch->kind |= load->kind & kUntouchable;
        add_reference(fresh_branch);
        if (compare) {
            delete_line(compare);
            ++run_state().destructions;
        }
        delete_line(branch);
        delete_line(load);
        line = delete_line(test);
        run_state().destructions += jump ? 1 : 2;
        ++run_state().modifications;
        return 1;
    }
    if (load && !load->untouchable() && is_indirect(load) && (compare || eq || single_bit) &&
        regs_dead(branch, reg) && !(load->reads & load->writes & kRegs)) {
        // The byte comes through a pointer in memory: with the pointer in a
        // free index register the bit branch can reach the byte.
        const std::string_view op = load->text();
        const size_t close = op.find(']');
        if (close != std::string_view::npos && close > 1 && need_group(0x2)) {
            const char index = regs_dead(load, kY) ? 'y' : regs_dead(load, kX) ? 'x' : 0;
            if (index) {
                AsmLine* pointer =
                    insert_text_before(load, std::string("ld") + index + " " + std::string(op.substr(1, close - 1)), load);
                pointer->kind |= load->kind & kUntouchable;
                AsmLine* direct = insert_text_after(
                    load, std::string(mnemonic_name(load)) + " 0," + index + std::string(op.substr(close + 1)), load);
                direct->kind |= load->kind & kUntouchable;
                delete_line(load);
                ++run_state().modifications;
                return 1;
            }
        }
    }
    if (!compare || !single_bit) return 0;
    // A single bit all set is the bit not clear: the compare goes.
    AsmLine* fresh = insert_text_after(branch, std::string(eq ? "bne " : "beq ") + branch->text(), branch);
    add_reference(fresh);
    delete_line(branch);
    delete_line(compare);
    ++run_state().destructions;
    return 1;
}
