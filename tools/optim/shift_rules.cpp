// Shift and memory update rules: 16-bit shifts whose upper half is known,
// right and left shift pairs that only clear a bit, masks moved before a
// right shift, dead rotates, and memory updates of a just stored accumulator.
#include <string>

#include "tools/optim/asmline.h"
#include "tools/optim/flow.h"
#include "tools/optim/mnemonics.h"
#include "tools/optim/rules.h"

namespace {

bool named(const AsmLine* x, std::string_view name) { return x && x->is_instruction() && mnemonic_name(x) == name; }

}  // namespace

int rule_S1(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* shift = line;
    AsmLine* next = next_instruction(shift, 0);
    reset_walk_state();
    if (!named(next, "rorb") || next->untouchable()) return 0;
    AsmLine* writer = nullptr;
    for (AsmLine* p = previous_instruction(shift, false); p; p = previous_instruction(p, false))
        if (p->writes & kA) {
            writer = p;
            break;
        }
    reset_walk_state();
    const char* text = nullptr;
    if (named(writer, "clra")) text = "lsrb";
    else if (named(writer, "sex") && (writer->reads & kB) && (writer->writes & kD) == kD &&
             mnemonic_name(shift) == std::string_view("asra"))
        text = "asrb";
    if (!text) return 0;
    // A is 0 (or B's sign) before and after: the pair shifts B alone.
    insert_text_after(next, text, next);
    delete_line(next);
    line = delete_line(shift);
    ++run_state().destructions;
    ++run_state().modifications;
    return 1;
}

int rule_R2(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* rotate = line;
    if (!dead_after(rotate, rotate->writes & (kRegs | kCCR))) return 0;
    line = delete_line(rotate);
    ++run_state().destructions;
    return 1;
}

int rule_D0(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* shift = line;
    const std::string_view name = mnemonic_name(shift);
    const bool word = name == "lsrd";
    const bool arithmetic = name[1] == 's' && name[2] == 'r' && name[0] == 'a';
    const char reg = name[3];
    const std::string left = std::string("lsl") + reg;
    const std::string mask = std::string("and") + (word ? 'b' : reg);
    AsmLine* next = nullptr;
    for (AsmLine* x = next_instruction(shift, kWalkStraight); x; x = next_instruction(x, kWalkStraight))
        if ((x->reads & (kA | kB | kSP | kCCR)) || (x->writes & (kA | kB | kX | kY | kSP | kPC))) {
            next = x;
            break;
        }
    reset_walk_state();
    if (!next || next->untouchable()) return 0;
    // The rewrite gives the same register value; N and Z agree for an 8-bit
    // shift, V and C never do, and for D the mask sets every flag from B alone.
    const uint32_t changed = word ? (kN | kZ | kV | kC) : (kV | kC);
    if (named(next, left.c_str())) {
        if (!flags_dead_after(next, changed)) return 0;
        insert_text_after(next, mask + " #254", next);
        delete_line(next);
        line = delete_line(shift);
        ++run_state().destructions;
        return 1;
    }
    if (named(next, mask.c_str())) {
        const std::optional<long> m = immediate_value(next->text());
        if (!m || !need_group(0x1)) return 0;
        if (word && !(*m & 0x80)) return 0;
        // An arithmetic shift copies the sign into bit 6 as well: bits 7 and 6
        // of the mask must agree for the mask to move before it.
        if (arithmetic && ((*m >> 7) & 1) != ((*m >> 6) & 1)) return 0;
        if (!flags_dead_after(next, changed)) return 0;
        insert_text_before(shift, mask + " #" + std::to_string((2 * *m) & 255), next);
        delete_line(next);
        ++run_state().modifications;
        return 1;
    }
    return 0;
}

namespace {

// An update of a stack slot that nobody reads again before the frame is
// released and the block left goes. A jump through a switch table
// (c_jtab and its kin, a run-time routine that does not come back) does
// not leave the function: it goes on at a case label with the same frame.
int stack_slot_update(AsmLine*& line) {
    AsmLine* update = line;
    const uint32_t operand_regs = operand_registers(update);
    if (operand_regs != kSP || is_indirect(update)) return 0;
    const uint32_t flags = update->writes & kCCR;
    // The flags the update set must be unread, at the return as well.
    if (!flags_dead_after(update, flags)) return 0;
    for (AsmLine* x = next_instruction(update, 0); x; x = next_instruction(x, 0)) {
        if ((x->reads & flags) || x->is_conditional_branch()) break;
        if (x->writes & (kSP | kExit)) {
            AsmLine* after = (x->writes & kExit) ? x : next_instruction(x, 0);
            reset_walk_state();
            if (!after || !(after->writes & kExit) || (after->reads & kCall) || is_indirect(after)) return 0;
            line = delete_line(update);
            ++run_state().destructions;
            return 1;
        }
        if (x->reads & kSP) break;
    }
    reset_walk_state();
    return 0;
}

}  // namespace

int rule_M0(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* update = line;
    if (update->writes & (kX | kY)) return 0;
    const std::string_view name = mnemonic_name(update);
    const bool bits = name == "bclr" || name == "bset";
    std::string_view address = update->text();
    std::string_view mask_text;
    if (bits) {
        size_t comma = address.rfind(',');
        if (comma == std::string_view::npos) return 0;
        mask_text = address.substr(comma + 1);
        address = address.substr(0, comma);
    }
    AsmLine* prev = previous_instruction(update, false);
    reset_walk_state();
    if (!prev || prev->untouchable() || prev->text() != address) return stack_slot_update(line);
    if (name == "clr" && named(prev, "clr")) {
        delete_line(prev);
        ++run_state().destructions;
        return 1;
    }
    const std::string_view pn = mnemonic_name(prev);
    if (pn != "staa" && pn != "stab") return 0;
    const char letter = pn[3];
    if (!regs_dead(update, letter == 'a' ? kA : kB)) return 0;
    std::string text;
    if (bits) {
        std::string_view mt = mask_text;
        if (!mt.empty() && mt[0] == '#') mt.remove_prefix(1);
        bool complement = !mt.empty() && mt[0] == '~';
        if (complement) mt.remove_prefix(1);
        const std::optional<long> m = immediate_value("#" + std::string(mt));
        if (!m) return 0;
        long mask = complement ? ~*m : *m;
        if (name == "bclr") text = std::string("and") + letter + " #" + std::to_string((mask ^ 255) & 255);
        else text = std::string("ora") + letter + " #" + std::to_string(mask & 255);
    } else {
        text = std::string(name) + letter;
    }
    // The register operation is followed by the store, which sets N and Z
    // from the new value as the memory update does, C as the update does,
    // but clears V where an increment, shift or negation may set it.
    if (!bits && !flags_dead_after(update, kV)) return 0;
    insert_text_before(prev, text, update);
    line = delete_line(update);
    ++run_state().modifications;
    return 1;
}

int rule_S7(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* shift = line;
    const std::string_view name = mnemonic_name(shift);
    const uint32_t reg = shift->writes & (kX | kY);
    if (!reg || name.size() != 4) return 0;
    AsmLine* transfer = previous_instruction(shift, false);
    reset_walk_state();
    if (!named(transfer, "tfr") || transfer->untouchable() || (transfer->reads & kRegs) != kD ||
        (transfer->writes & (kRegs | kSP)) != reg)
        return 0;
    if (!need_group(0x20) || !regs_dead(shift->next, kD)) return 0;
    // Shifting D before the transfer gives the register the same value and
    // the flags the same bits.
    std::string text(name.substr(0, 3));
    text += 'd';
    insert_text_before(transfer, text, shift);
    line = delete_line(shift);
    ++run_state().modifications;
    return 1;
}
