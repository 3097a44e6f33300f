// Arithmetic folding rules: constant additions to D joined, double
// complements and negations removed, and a mask between shifts of B reduced.
#include <array>
#include <string>
#include <vector>

#include "tools/optim/asmline.h"
#include "tools/optim/flow.h"
#include "tools/optim/mnemonics.h"
#include "tools/optim/rules.h"

namespace {

// "#n" or "#n+OFST" (the block's stack offset added).
std::optional<long> constant_operand(std::string_view text) {
    constexpr std::string_view kOffset = "+OFST";
    if (text.size() > kOffset.size() && text.substr(text.size() - kOffset.size()) == kOffset) {
        const std::optional<long> v = immediate_value(text.substr(0, text.size() - kOffset.size()));
        if (!v) return std::nullopt;
        return *v + stack_offset_value();
    }
    return immediate_value(text);
}

}  // namespace

int rule_A5(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* add = line;
    const std::optional<long> value = constant_operand(add->text());
    if (!value) return 0;
    if (*value != 0) {
        AsmLine* next = next_instruction(add, kWalkStraight);
        reset_walk_state();
        if (!next || next->kind != add->kind || next->untouchable()) return 0;
        const std::optional<long> second = constant_operand(next->text());
        if (!second) return 0;
        // One addition sets V and C from the sum, which two need not.
        if (!flags_dead_after(next, kV | kC)) return 0;
        insert_text_after(next, "addd #" + std::to_string(*value + *second), next);
        delete_line(next);
        line = delete_line(add);
        ++run_state().destructions;
        return 1;
    }
    // addd #0 sets N and Z from D and clears V and C.
    const bool carry_live = !flags_dead_after(add, kC);
    const bool others_live = !flags_dead_after(add, kN | kZ | kV);
    if (carry_live && others_live) return 0;
    if (carry_live) {
        insert_text_after(add, "clc", add);
        ++run_state().modifications;
    } else if (others_live) {
        insert_text_after(add, "std -2,s", add);
        ++run_state().modifications;
    } else {
        ++run_state().destructions;
    }
    line = delete_line(add);
    return 1;
}

int rule_N1(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* op = line;
    const uint32_t reg = op->writes & kRegs;
    AsmLine* prev = nullptr;
    for (AsmLine* p = previous_instruction(op, false); p; p = previous_instruction(p, false))
        if (((p->reads | p->writes) & reg) || p->is_conditional_branch()) {
            prev = p;
            break;
        }
    reset_walk_state();
    if (!prev || prev->kind != op->kind || prev->untouchable()) return 0;
    if (!flags_dead_after(prev, prev->writes) || !flags_dead_after(op, kC)) return 0;
    const bool negation = mnemonic_name(op)[0] == 'n';
    if (flags_dead_after(op, op->writes)) {
        delete_line(prev);
        line = delete_line(op);
        run_state().destructions += 2;
        return 1;
    }
    // The test sets N and Z alike and clears V, which a negation of 0x80 sets.
    if (negation && !flags_dead_after(op, kV)) return 0;
    insert_text_after(op, reg == kA ? "tsta" : "tstb", op);
    delete_line(prev);
    line = delete_line(op);
    ++run_state().destructions;
    ++run_state().modifications;
    return 1;
}

namespace {

// B and C after running the shift, rotate, and-mask and clra lines of the
// mask rule over them.
struct ByteState {
    unsigned b;
    unsigned c;
};

ByteState run_lines(ByteState s, const std::vector<std::pair<std::string, long>>& lines) {
    for (const auto& [name, mask] : lines) {
        unsigned out;
        if (name == "lsrb") {
            out = s.b & 1;
            s.b >>= 1;
        } else if (name == "lslb") {
            out = (s.b >> 7) & 1;
            s.b = (s.b << 1) & 0xFF;
        } else if (name == "rolb") {
            out = (s.b >> 7) & 1;
            s.b = ((s.b << 1) | s.c) & 0xFF;
        } else if (name == "rorb") {
            out = s.b & 1;
            s.b = (s.b >> 1) | (s.c << 7);
        } else if (name == "clra") {
            out = 0;
        } else {  // andb
            s.b &= unsigned(mask);
            continue;
        }
        s.c = out;
    }
    return s;
}

bool same_b_everywhere(const std::vector<std::pair<std::string, long>>& before,
                       const std::vector<std::pair<std::string, long>>& after) {
    for (unsigned b = 0; b < 256; ++b)
        for (unsigned c = 0; c < 2; ++c)
            if (run_lines({b, c}, before).b != run_lines({b, c}, after).b) return false;
    return true;
}

}  // namespace

int rule_B3(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* mask = line;
    if (mnemonic_name(mask) != std::string_view("andb")) return 0;
    const std::optional<long> n = immediate_value(mask->text());
    if (!n) return 0;
    // The run before: identical lsrb or rolb lines, clra lines passed.
    std::vector<AsmLine*> back;
    std::vector<std::pair<std::string, long>> before_lines;
    std::string back_name;
    AsmLine* p = mask->prev;
    for (; p; p = p->prev) {
        if (p->is_other()) continue;
        if (p->is_label()) break;
        const std::string_view pn = mnemonic_name(p);
        if (pn == "clra") {
            before_lines.insert(before_lines.begin(), {"clra", 0});
            continue;
        }
        if ((pn != "lsrb" && pn != "rolb") || (!back_name.empty() && pn != back_name) || p->untouchable()) break;
        back_name = pn;
        back.push_back(p);
        before_lines.insert(before_lines.begin(), {std::string(pn), 0});
    }
    if (!p || back.empty()) return 0;
    before_lines.push_back({"andb", *n});
    // The run after: identical lslb or rorb lines.
    std::vector<AsmLine*> forward;
    std::string forward_name;
    AsmLine* end = nullptr;
    for (AsmLine* x = next_instruction(mask, kWalkToLabel); x; x = next_instruction(x, kWalkToLabel)) {
        if (!x->is_label()) {
            const std::string_view xn = mnemonic_name(x);
            if ((xn == "lslb" || xn == "rorb") && (forward_name.empty() || xn == forward_name) &&
                !x->untouchable()) {
                forward_name = xn;
                forward.push_back(x);
                before_lines.push_back({std::string(xn), 0});
                continue;
            }
        }
        end = x;
        break;
    }
    reset_walk_state();
    if (forward.empty() || !end || (end->is_instruction() && (end->reads & kC))) return 0;
    const long i = long(back.size()), j = long(forward.size());
    const long a = forward_name == "lslb" ? j : 9 - j;
    const long shift = a - (back_name == "lsrb" ? i : 9 - i);
    const long new_mask = (*n << a) & 0xFF;
    std::vector<std::pair<std::string, long>> after_lines;
    for (const auto& l : before_lines)
        if (l.first == "clra") after_lines.push_back(l);
    for (long k = 0; k < (shift < 0 ? -shift : shift); ++k) after_lines.push_back({shift > 0 ? "lslb" : "lsrb", 0});
    after_lines.push_back({"andb", new_mask});
    // The rule's arithmetic holds for the shifts; a rotation through C only
    // where the bits C brings in are masked away: the value is checked for
    // every B and C. The new lines end with the mask (V and C clear where the
    // shifts may set them), so those flags must be unread after the run.
    AsmLine* last = forward.back();
    if (!same_b_everywhere(before_lines, after_lines) || !flags_dead_after(last, kV | kC)) return 0;
    AsmLine* at = end->prev;
    for (long k = 0; k < (shift < 0 ? -shift : shift); ++k) at = insert_text_after(at, shift > 0 ? "lslb" : "lsrb", mask);
    insert_text_after(at, "andb #" + std::to_string(new_mask), mask);
    for (AsmLine* x : back) delete_line(x);
    for (AsmLine* x : forward) delete_line(x);
    line = delete_line(mask);
    run_state().destructions += i + j - (shift < 0 ? -shift : shift);
    return 1;
}

int rule_S6(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* sbc = line;
    const std::string_view name = mnemonic_name(sbc);
    if (name == "sbca") {
        // An operand that moves its index register (sbca 2,+y) leaves it moved.
        if (!dead_after(sbc, kA | (sbc->writes & (kCCR | kX | kY | kSP)))) return 0;
        line = delete_line(sbc);
        ++run_state().destructions;
        return 1;
    }
    AsmLine* carry = nullptr;
    for (AsmLine* p = previous_instruction(sbc, false); p; p = previous_instruction(p, false))
        if (p->writes & kC) {
            carry = p;
            break;
        }
    reset_walk_state();
    // Subtracting or comparing 0 leaves C clear.
    if (!carry || (carry->reads & kC) || carry->text() != "#0" || mnemonic_name(carry) == std::string_view("orcc"))
        return 0;
    AsmLine* high = next_instruction(sbc, kWalkStraight);
    reset_walk_state();
    if (!high || mnemonic_name(high) != std::string_view("sbca") || high->untouchable()) return 0;
    // sbca sets Z from A alone, the 16-bit subtraction from all of D.
    if (!flags_dead_after(high, kZ)) return 0;
    const bool compare = regs_dead(high->next, kA | kB);
    const std::optional<long> lo = immediate_value(sbc->text()), hi = immediate_value(high->text());
    std::string text = compare ? "cpd " : "subd ";
    if (lo && hi) {
        text += "#" + std::to_string(((*hi << 8) | (*lo & 0xFF)) & 0xFFFF);
    } else if (!lo && !hi && offset_operand(high->text(), 3) == sbc->text() && high->text()[0] != '#') {
        text += high->text();
    } else {
        return 0;
    }
    insert_text_after(high, text, high);
    delete_line(high);
    line = delete_line(sbc);
    ++run_state().destructions;
    ++run_state().modifications;
    return 1;
}

int rule_M1(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* l = line;
    const uint32_t r = l->writes & kRegs;
    if (!r || l->text().empty()) return 0;
    uint32_t written = 0;
    AsmLine* s = next_instruction(l, kWalkStraight);
    for (; s && s != l; s = next_instruction(s, kWalkStraight)) {
        if (s->writes & r) return reset_walk_state(), 0;
        if (s->reads & r) break;
        // The memory form updates memory at once: a line in between that
        // touches memory could see or overwrite the value early.
        if (has_memory_operand(s) || (s->writes & kStore) || s->is_conditional_branch())
            return reset_walk_state(), 0;
        written |= s->writes;
    }
    reset_walk_state();
    if (!s || s == l || s->untouchable() || !(s->writes & kStore)) return 0;
    if ((mnemonic_info(s->kind).reads & kRegs) != r) return 0;
    const uint32_t operand_regs = operand_registers(s);
    if ((operand_regs & written) || !dead_after(s, r | (s->writes & kCCR))) return 0;
    const auto table = mnemonic_table();
    const int index = lookup_mnemonic(mnemonic_name(l));
    if (index < 0 || size_t(index) + 1 >= table.size()) return 0;
    std::string text(table[size_t(index) + 1].name);
    text += ' ';
    if (s->text() == l->text()) {
        text += l->text();
        insert_text_after(l, text, l);
        delete_line(s);
        line = delete_line(l);
        ++run_state().destructions;
        return 1;
    }
    // The register was loaded from the stored operand: load L's operand
    // instead and update the stored one in memory (the larger or smaller of
    // two values does not depend on their order). The internal compare then
    // runs the other way round, so its carry must be unread as well.
    AsmLine* e = previous_instruction(l, false);
    for (; e; e = previous_instruction(e, false)) {
        if ((e->writes & kLoad) && (e->writes & kRegs) == r) break;
        // The load moves to L's operand at E: nothing in between may change memory.
        if (((e->reads | e->writes) & r) || (e->writes & (kStore | kMem)) || (e->reads & kCall)) {
            e = nullptr;
            break;
        }
    }
    reset_walk_state();
    if (!e || e->untouchable() || (e->reads & r) || e->text() != s->text()) return 0;
    if (operand_regs || operand_registers(l)) return 0;
    AsmLine* after_e = next_instruction(e, kWalkStraight);
    reset_walk_state();
    if (after_e && (after_e->reads & kCCR)) return 0;
    if (!dead_after(s, kC)) return 0;
    text += s->text();
    insert_text_after(e, std::string(mnemonic_name(e)) + " " + l->text(), e);
    insert_text_after(l, text, l);
    delete_line(e);
    delete_line(s);
    line = delete_line(l);
    run_state().destructions += 2;
    return 1;
}

namespace {

// The load and store mnemonics of a register (ldaa/staa, ldd/std, ldx/stx).
std::string register_load(uint32_t r, const char* verb) {
    std::string name = verb;
    if (r == kA) return name + "aa";
    if (r == kB) return name + "ab";
    return name + (r == kD ? "d" : r == kX ? "x" : "y");
}

}  // namespace

int rule_C5(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* l = line;
    const std::string_view name = mnemonic_name(l);
    const uint32_t r = mnemonic_info(l->kind).writes & kRegs;
    if (!r || l->text().empty()) return 0;
    // An operand through an index register is only taken as the same memory
    // when the load of it stands directly before L (the doubling below).
    const bool indexed = operand_registers(l);
    const bool add = name.substr(0, 3) == "add";
    const std::string ld = register_load(r, "ld");
    AsmLine* p = previous_instruction(l, false);
    AsmLine* pp = p ? previous_instruction(p, false) : nullptr;
    reset_walk_state();
    if (!p || p->untouchable()) return 0;
    if (mnemonic_name(p) == ld && !(p->reads & p->writes & kRegs)) {
        if (!add || p->text() != l->text()) {
            if (indexed) return 0;
            // The register was just stored to L's operand: the operation
            // works on the stored value with the loaded operand instead.
            if (!pp || pp->untouchable() || pp->text() != l->text() || !(pp->writes & kStore) ||
                (pp->writes & (kRegs | kSP)))
                return 0;
            if (mnemonic_name(pp) == register_load(r, "st")) {
                insert_text_after(l, std::string(name) + " " + p->text(), p);
                delete_line(p);
                line = delete_line(l);
                ++run_state().destructions;
                return 1;
            }
            // Another register was stored there: the operands change places
            // (the operation is commutative), so that the load follows the
            // store of its operand. With both operands the same this would
            // write the same two lines again for ever, and it cannot help.
            if (p->text() == l->text() || (operand_registers(p) & r)) return 0;
            insert_text_after(l, std::string(name) + " " + p->text(), p);
            insert_text_after(p, ld + " " + l->text(), l);
            delete_line(p);
            line = delete_line(l);
            return 1;
        }
    } else {
        if (!add || indexed) return 0;
        // The operand loaded earlier, with neither the register nor the
        // operand's memory changed since.
        const bool pointer = through_pointer(l);
        AsmLine* x = p;
        for (; x; x = previous_instruction(x, false)) {
            if (mnemonic_name(x) == ld && x->text() == l->text()) break;
            if ((x->writes & r) || (x->reads & kCall) || x->is_conditional_branch()) {
                x = nullptr;
                break;
            }
            if ((x->writes & (kMem | kStore)) && may_alias(x->text(), through_pointer(x), l->text(), pointer)) {
                x = nullptr;
                break;
            }
        }
        reset_walk_state();
        if (!x || (x->reads & x->writes & kRegs)) return 0;
    }
    // Doubling. A shift sets N, Z, V and C as the add does; a load of the
    // doubled constant leaves V cleared and C alone.
    const std::optional<long> n = immediate_value(l->text());
    std::string text;
    if (n) {
        if (!flags_dead_after(l, kC | kV)) return 0;
        const long mask = (r == kA || r == kB) ? 0xFF : 0xFFFF;
        text = ld + " #" + std::to_string((2 * *n) & mask);
    } else if (l->text()[0] == '#') {
        return 0;
    } else {
        text = std::string("lsl") + name.back();
    }
    insert_text_after(l, text, l);
    line = delete_line(l);
    ++run_state().modifications;
    return 1;
}
