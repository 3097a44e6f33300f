// Index arithmetic rules: successive constant adjustments of one register
// added up, increments folded into post-increment addressing, a copied
// base register replaced by its source, and pushes after a stack release
// or after a transfer.
#include <cstdlib>
#include <string>

#include "tools/optim/asmline.h"
#include "tools/optim/flow.h"
#include "tools/optim/mnemonics.h"
#include "tools/optim/rules.h"

namespace {

constexpr uint32_t kIndexRegs = kX | kY | kSP;

bool named(const AsmLine* line, std::string_view name) { return mnemonic_name(line) == name; }

// A lea operand that begins with a decimal number ("2,x", "-1,s").
bool numeric(const AsmLine* line) { return is_number(line->text, false); }

// The operand after its leading number (",x" of "2,x").
std::string_view after_number(std::string_view text) {
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return text.substr(i);
}

// A lea of a register on itself, with nothing else read ("leax 2,x").
bool self_adjustment(const AsmLine* line) {
    return line->reads == line->writes && (line->writes & kIndexRegs) && numeric(line);
}

}  // namespace

int rule_L3(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* l = line;
    if (!self_adjustment(l)) return 0;
    const uint32_t reg = l->writes & kIndexRegs;
    AsmLine* n = next_instruction(l, kWalkToLabel);
    while (n) {
        if (n->is_label()) {
            if (!label_passable(n)) {
                n = nullptr;
                break;
            }
        } else if (n->is_conditional_branch() || ((n->reads | n->writes) & reg)) {
            break;
        }
        n = next_instruction(n, kWalkToLabel);
    }
    reset_walk_state();
    if (n && !n->is_conditional_branch()) {
        // n == l: a loop back to the line itself.
        if (n == l || n->kind != l->kind || !self_adjustment(n) || n->writes != l->writes || n->untouchable()) return 0;
        const long sum = leading_number(l->text) + leading_number(n->text);
        if (sum != 0) {
            std::string text(mnemonic_name(l));
            text += ' ';
            text += std::to_string(sum);
            text += after_number(n->text);
            insert_text_after(n, text, n);
        }
        delete_line(n);
        line = delete_line(l);
        run_state().destructions += sum == 0 ? 2 : 1;
        return 1;
    }
    const long v = leading_number(l->text);
    if (!(reg & (kX | kY)) || (v != 1 && v != -1) || !flags_dead_after(l, kZ)) return 0;
    if (!need_group(0x80)) return 0;
    std::string text = v > 0 ? "in" : "de";
    text += reg == kY ? 'y' : 'x';
    insert_text_after(l, text, l);
    line = delete_line(l);
    ++run_state().modifications;
    return 1;
}

int rule_P4(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* l = line;
    long n = 0;
    const std::string_view name = mnemonic_name(l);
    if (name == "inx" || name == "iny") {
        n = 1;
    } else if (name == "dex" || name == "dey") {
        n = -1;
    } else {
        const uint32_t dst = mnemonic_info(l->kind).writes & kIndexRegs;
        if (!(l->reads & dst) || (l->reads & kD) || ((l->reads | l->writes) & kSP) || !numeric(l)) return 0;
        n = leading_number(l->text);
        if (n < -8 || n > 8 || n == 0 || l->reads != l->writes) return 0;
    }
    const uint32_t r = l->reads & (kX | kY);
    if (r != kX && r != kY) return 0;
    // inx and dex set Z; the post-increment does not.
    if (!flags_dead_after(l, l->writes & kCCR)) return 0;
    AsmLine* p = previous_instruction(l, false);
    for (; p; p = previous_instruction(p, false)) {
        if ((p->writes & r) || p->is_conditional_branch() || ((p->writes & kExit) && (p->reads & kPC))) {
            p = nullptr;
            break;
        }
        if (p->reads & r) break;
    }
    reset_walk_state();
    const char letter = r == kX ? 'x' : 'y';
    if (!p || p->untouchable() || p->text != std::string("0,") + letter) return 0;
    // A line whose mnemonic itself reads the register (stx 0,x) would see it changed.
    if (mnemonic_info(p->kind).reads & r) return 0;
    std::string text(mnemonic_name(p));
    text += ' ';
    text += std::to_string(n < 0 ? -n : n);
    text += ',';
    text += letter;
    text += n > 0 ? '+' : '-';
    insert_text_after(p, text, p);
    delete_line(p);
    line = delete_line(l);
    ++run_state().destructions;
    ++run_state().modifications;
    return 1;
}

int rule_E3(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* l = line;
    const uint32_t a = l->reads & (kX | kY);
    if (!a || (a & (a - 1))) return 0;
    if (l->writes & l->reads & ~mnemonic_info(l->kind).writes & kIndexRegs) return 0;
    if (!need_group(0x2)) return 0;
    uint32_t written = 0;
    AsmLine* p = previous_instruction(l, false);
    for (; p; p = previous_instruction(p, false)) {
        if (p->is_conditional_branch() || (!(p->writes & a) && (p->reads & a))) {
            p = nullptr;
            break;
        }
        if (p->writes & a) break;
        written |= p->writes;
    }
    reset_walk_state();
    if (!p || p->untouchable() || !named(p, "tfr")) return 0;
    const uint32_t src = p->reads & (kX | kY);
    if (!src || (src & written) || p->text.empty()) return 0;
    const size_t comma = l->text.rfind(',');
    if (comma == std::string::npos || comma + 1 >= l->text.size()) return 0;
    std::string text(mnemonic_name(l));
    text += ' ';
    text += l->text;
    text[text.size() - l->text.size() + comma + 1] = p->text[0];
    insert_text_after(l, text, l);
    line = delete_line(l);
    ++run_state().modifications;
    if (dead_after(p, p->writes & kIndexRegs)) {
        delete_line(p);
        ++run_state().destructions;
    }
    return 1;
}

int rule_P3(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* l = line;
    const uint32_t pushed = mnemonic_info(l->kind).reads & kRegs;
    uint32_t read = 0;
    uint32_t written = kSP;
    AsmLine* branch = nullptr;
    AsmLine* p = previous_instruction(l, false);
    for (; p; p = previous_instruction(p, false)) {
        if (named(p, "leas") && p->text == "2,s") break;
        if (named(p, "tfr") && !p->untouchable()) {
            const uint32_t src = p->reads & kIndexRegs & ~kSP;
            const uint32_t src_d = p->reads & kD;
            const uint32_t dst = p->writes & (kRegs | kSP);
            const uint32_t source = src | src_d;
            const bool sizes = source == kD || source == kX || source == kY;
            if (sizes && !(source & written) && !(dst & (read | written)) && dst == pushed && source != pushed) break;
        }
        if ((p->reads | p->writes) & kSP) return reset_walk_state(), 0;
        if (p->is_conditional_branch()) {
            if (branch) return reset_walk_state(), 0;
            branch = p;
        }
        read |= p->reads;
        written |= p->writes;
    }
    reset_walk_state();
    if (!p || p->untouchable()) return 0;
    if (named(p, "leas")) {
        // std sets N, Z and V; the push leaves them.
        if (branch || !flags_dead_after(l, kN | kZ | kV)) return 0;
        std::string text = "st";
        text += mnemonic_name(l)[3];
        text += " 0,s";
        insert_text_after(l, text, l);
        delete_line(p);
        line = delete_line(l);
        ++run_state().destructions;
        ++run_state().modifications;
        return 1;
    }
    const uint32_t dst = p->writes & (kRegs | kSP);
    if (!dead_after(l, dst) || (branch && (!branch->target || !regs_dead(branch->target, dst)))) return 0;
    std::string text = "psh";
    text += p->text[0];
    insert_text_after(l, text, l);
    delete_line(p);
    line = delete_line(l);
    ++run_state().destructions;
    return 1;
}

int rule_D3(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* l = line;
    const uint32_t offset = l->reads & kD;
    const uint32_t base = l->reads & kIndexRegs;
    if (!offset || !(base & l->writes) || l->text.size() < 2) return 0;
    if (!need_group(0x1)) return 0;
    if (offset == kD) {
        // With A cleared, a D offset is the zero-extended B offset.
        AsmLine* p = previous_instruction(l, false);
        while (p && !(p->writes & kA)) p = previous_instruction(p, false);
        reset_walk_state();
        if (p && named(p, "clra")) {
            std::string text(mnemonic_name(l));
            text += " b";
            text += l->text.substr(1);
            insert_text_after(l, text, l);
            line = delete_line(l);
            return 1;
        }
    }
    const std::string pattern = "0" + l->text.substr(1);
    AsmLine* n = next_instruction(l, kWalkToLabel);
    while (n) {
        if (n->is_label()) {
            if (!label_passable(n)) n = nullptr;
        } else if (n->is_conditional_branch() && (!n->target || !regs_dead(n->target, base))) {
            n = nullptr;
        } else if (n->reads & base) {
            break;
        } else if (n->writes & l->reads) {
            n = nullptr;
        }
        if (!n) break;
        n = next_instruction(n, kWalkToLabel);
    }
    reset_walk_state();
    if (!n || n == l || n->untouchable() || n->text != pattern) return 0;
    // A mnemonic that reads the base itself (stx 0,x) would see it unchanged.
    if ((mnemonic_info(n->kind).reads & base) || !dead_after(n, base)) return 0;
    std::string text(mnemonic_name(n));
    text += ' ';
    text += l->text[0];
    text += n->text.substr(1);
    insert_text_after(n, text, n);
    delete_line(n);
    line = delete_line(l);
    ++run_state().destructions;
    return 1;
}
