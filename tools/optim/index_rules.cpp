// Index arithmetic rules: successive constant adjustments of one register
// added up, increments folded into post-increment addressing, a copied
// base register replaced by its source, and pushes after a stack release
// or after a transfer.
#include <cstdlib>
#include <optional>
#include <string>

#include "tools/optim/asmline.h"
#include "tools/optim/flow.h"
#include "tools/optim/frame_records.h"
#include "tools/optim/mnemonics.h"
#include "tools/optim/rules.h"

namespace {

constexpr uint32_t kIndexRegs = kX | kY | kSP;

// Whether a frame record stands between `from` and the line the walk went
// on to, `to` (none when the step followed a jump).
bool frame_marker_between(const AsmLine* from, const AsmLine* to) {
    if (from->is_unconditional_branch()) return false;
    for (const AsmLine* l = from->next; l && l != to; l = l->next)
        if (frame_marker(l)) return true;
    return false;
}

bool named(const AsmLine* line, std::string_view name) { return mnemonic_name(line) == name; }

// A lea operand that begins with a decimal number ("2,x", "-1,s").
bool numeric(const AsmLine* line) { return is_number(line->text(), false); }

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
    // The stack adjustments a frame record describes stay on their side of it.
    const bool stack = reg == kSP;
    AsmLine* from = l;
    AsmLine* n = next_instruction(l, kWalkToLabel);
    while (n) {
        if (stack && frame_marker_between(from, n)) {
            n = nullptr;
            break;
        }
        if (n->is_label()) {
            if (!label_passable(n)) {
                n = nullptr;
                break;
            }
        } else if (n->is_conditional_branch() || ((n->reads | n->writes) & reg)) {
            break;
        }
        from = n;
        n = next_instruction(n, kWalkToLabel);
    }
    reset_walk_state();
    if (n && !n->is_conditional_branch()) {
        // n == l: a loop back to the line itself.
        if (n == l || n->kind != l->kind || !self_adjustment(n) || n->writes != l->writes || n->untouchable()) return 0;
        const long sum = leading_number(l->text()) + leading_number(n->text());
        if (sum != 0) {
            std::string text(mnemonic_name(l));
            text += ' ';
            text += std::to_string(sum);
            text += after_number(n->text());
            insert_text_after(n, text, n);
        }
        delete_line(n);
        line = delete_line(l);
        run_state().destructions += sum == 0 ? 2 : 1;
        return 1;
    }
    const long v = leading_number(l->text());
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
        n = leading_number(l->text());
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
    if (!p || p->untouchable() || p->text() != std::string("0,") + letter) return 0;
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
    if (!src || (src & written) || p->text().empty()) return 0;
    const size_t comma = l->text().rfind(',');
    if (comma == std::string::npos || comma + 1 >= l->text().size()) return 0;
    std::string text(mnemonic_name(l));
    text += ' ';
    text += l->text();
    text[text.size() - l->text().size() + comma + 1] = p->text()[0];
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
        if (named(p, "leas") && p->text() == "2,s") break;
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
    text += p->text()[0];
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
    if (!offset || !(base & l->writes) || l->text().size() < 2) return 0;
    if (!need_group(0x1)) return 0;
    if (offset == kD) {
        // With A cleared, a D offset is the zero-extended B offset.
        AsmLine* p = previous_instruction(l, false);
        while (p && !(p->writes & kA)) p = previous_instruction(p, false);
        reset_walk_state();
        if (p && named(p, "clra")) {
            std::string text(mnemonic_name(l));
            text += " b";
            text += l->text().substr(1);
            insert_text_after(l, text, l);
            line = delete_line(l);
            return 1;
        }
    }
    const std::string pattern = "0" + l->text().substr(1);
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
    if (!n || n == l || n->untouchable() || n->text() != pattern) return 0;
    // A mnemonic that reads the base itself (stx 0,x) would see it unchanged.
    if ((mnemonic_info(n->kind).reads & base) || !dead_after(n, base)) return 0;
    std::string text(mnemonic_name(n));
    text += ' ';
    text += l->text()[0];
    text += n->text().substr(1);
    insert_text_after(n, text, n);
    delete_line(n);
    line = delete_line(l);
    ++run_state().destructions;
    return 1;
}

namespace {

// An indexed operand based on X or Y ("2,x", "1,y+", "a,x").
bool names_index_register(std::string_view operand) {
    const size_t comma = operand.rfind(',');
    if (comma == std::string_view::npos) return false;
    std::string_view reg = operand.substr(comma + 1);
    while (!reg.empty() && (reg.front() == '+' || reg.front() == '-')) reg.remove_prefix(1);
    while (!reg.empty() && (reg.back() == '+' || reg.back() == '-' || reg.back() == ']')) reg.remove_suffix(1);
    return reg == "x" || reg == "y" || reg == "X" || reg == "Y";
}

}  // namespace

int rule_P5(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* step = line;
    const std::string_view name = mnemonic_name(step);
    const bool lea = name.substr(0, 3) == "lea";
    long n = 0;
    if (lea) {
        if ((step->reads & (kA | kB | kSP)) || (step->writes & kSP) || !is_number(step->text(), false)) return 0;
        n = leading_number(step->text());
        if (n < -8 || n > 8 || n == 0) return 0;
    } else if (name == "inx" || name == "iny") {
        n = 1;
    } else if (name == "dex" || name == "dey") {
        n = -1;
    } else {
        return 0;
    }
    const uint32_t written = step->writes & (kX | kY);
    const uint32_t a = step->reads & (kX | kY);
    if ((written != kX && written != kY) || (a != kX && a != kY)) return 0;
    const uint32_t b = a & step->writes;
    AsmLine* store = next_instruction(step, kWalkStraight);
    reset_walk_state();
    if (!store || store->untouchable() || !(store->writes & kStore) ||
        (mnemonic_info(store->kind).reads & (kRegs | kSP)) != written || (store->reads & (kX | kY) & ~written) ||
        store->text().empty() || store->text()[0] == '[')
        return 0;
    // A store whose address depends on an index register would go to another
    // place, or be read by the use, once moved.
    if (names_index_register(store->text())) return 0;
    if (b && lea && (n == 1 || n == -1) && regs_dead(step->next, kZ)) {
        std::string text = n == 1 ? "in" : "de";
        text += b == kX ? 'x' : 'y';
        line = replace_line(step, text);
        ++run_state().modifications;
        return 1;
    }
    const char base = a == kX ? 'x' : 'y';
    const std::string pattern = std::string("0,") + base;
    const std::string back = b ? std::to_string(-n) + "," + base : "";
    AsmLine* use = nullptr;
    bool post = false;
    // In a memory move the pattern may be the source or the destination;
    // `other` is the operand of the other side.
    enum class Part { Whole, Source, Destination } part = Part::Whole;
    std::string other;
    uint32_t flags_between = 0;
    for (AsmLine* u = next_instruction(store, kWalkStraight); u; u = next_instruction(u, kWalkStraight)) {
        if (u->text() == pattern && !is_flags_free_move(u)) {
            use = u;
            break;
        }
        if (is_flags_free_move(u)) {
            const std::string_view t = u->text();
            if (t.size() > pattern.size() + 1 && t.substr(0, pattern.size()) == pattern && t[pattern.size()] == ',') {
                use = u;
                part = Part::Source;
                other = std::string(t.substr(pattern.size() + 1));
                break;
            }
            if (t.size() > pattern.size() + 1 && t.substr(t.size() - pattern.size()) == pattern &&
                t[t.size() - pattern.size() - 1] == ',') {
                use = u;
                part = Part::Destination;
                other = std::string(t.substr(0, t.size() - pattern.size() - 1));
                break;
            }
        }
        if (b && u->text() == back && !is_flags_free_move(u)) {
            use = u;
            post = true;
            break;
        }
        // The store now comes after the use: nothing between may read its
        // operand or the flags it set.
        // Nor may it read or write the memory of the store.
        const bool touches_store =
            is_flags_free_move(u) ? u->text().find(store->text()) != std::string::npos
                                  : may_alias(u->text(), through_pointer(u), store->text(), false);
        if (u->text() == store->text() || touches_store || through_pointer(u) || (u->reads & (kCall | kCCR | kPC)) ||
            ((u->reads | u->writes) & (a | written)) || (u->writes & (kSP | kExit | kBranch)))
            break;
        flags_between |= u->writes & (kN | kZ | kV);
    }
    reset_walk_state();
    if (!use || use->untouchable() || (use->writes & (kSP | kExit | kBranch))) return 0;
    if (part != Part::Whole) {
        // The other side of the move must not use an index register that
        // changes, nor the memory the moved store writes.
        if (names_index_register(other) || other.empty() || other[0] == '[' || may_alias(other, false, store->text(), false)) return 0;
    }
    // The moved store sets N, Z and V after the use, from the same value as
    // before: flags written in between and not again by the use change.
    if ((flags_between & ~use->writes) && !regs_dead(use->next, flags_between & ~use->writes)) return 0;
    if ((use->writes & written) || (use->reads & use->writes & (kX | kY))) return 0;
    if (post && (use->writes & (b | (mnemonic_info(store->kind).reads & kRegs)))) return 0;
    // The moved store sets N, Z and V after the use: a test gives N and Z back.
    const MnemonicInfo& ui = mnemonic_info(use->kind);
    const uint32_t use_flags = use->writes & (kN | kZ | kV);
    uint32_t e = 0;
    bool need_test = false;
    if ((ui.writes & kRegs) || (use->writes & kStore)) {
        e = (use->writes & kStore) ? (ui.reads & kRegs) : (ui.writes & kRegs);
        if ((use_flags & kV) && !regs_dead(use->next, kV)) return 0;
        need_test = (use_flags & (kN | kZ)) && !regs_dead(use->next, use_flags & (kN | kZ));
        if (need_test && !regs_dead(use->next, kC)) return 0;
    } else if (use_flags && !regs_dead(use->next, use_flags)) {
        return 0;
    }
    if (!b && ((use->reads & written) || !regs_dead(use->next, kX | kY))) return 0;
    std::string test;
    if (need_test) {
        if (e == kA) test = "tsta";
        else if (e == kB) test = "tstb";
        else if (e == kD) test = "std -2,s";
        else if (e == kX) test = "stx -2,s";
        else if (e == kY) test = "sty -2,s";
        else return 0;
    }
    const long magnitude = n < 0 ? -n : n;
    const char sign = n > 0 ? '+' : '-';
    std::string operand = std::to_string(magnitude) + ",";
    if (b && !post) {
        operand += sign;
        operand += base;
    } else {
        operand += base;
        operand += sign;
    }
    std::string text(mnemonic_name(use));
    text += ' ';
    if (part == Part::Destination) text += other + ",";
    text += operand;
    if (part == Part::Source) text += "," + other;
    AsmLine* fresh = insert_text_after(use, text, use);
    fresh->kind |= use->kind & kUntouchable;
    AsmLine* moved = insert_text_after(fresh, std::string("st") + base + " " + store->text(), store);
    if (!test.empty()) insert_text_after(moved, test, use);
    delete_line(use);
    delete_line(store);
    line = delete_line(step);
    ++run_state().destructions;
    ++run_state().modifications;
    return 1;
}

namespace {

// The instruction directly before `line` in straight-line code: other lines
// are passed, a label ends the search (the value may come in another way).
AsmLine* straight_before(AsmLine* line) {
    for (AsmLine* p = line->prev; p; p = p->prev) {
        if (p->is_label()) return nullptr;
        if (p->is_instruction()) return p;
    }
    return nullptr;
}

// The instruction directly after `line`, labels ending the search.
AsmLine* straight_after(AsmLine* line) {
    for (AsmLine* n = line->next; n; n = n->next) {
        if (n->is_label()) return nullptr;
        if (n->is_instruction()) return n;
    }
    return nullptr;
}

// The step of a self adjustment of `reg` (inx, dey, leax 3,x); nothing for any other line.
std::optional<long> index_step(const AsmLine* line, uint32_t reg) {
    const std::string_view name = mnemonic_name(line);
    if ((line->writes & (kRegs | kSP)) != reg) return std::nullopt;
    if (name == "inx" || name == "iny") return 1;
    if (name == "dex" || name == "dey") return -1;
    if (name.substr(0, 3) == "lea" && self_adjustment(line)) return leading_number(line->text());
    return std::nullopt;
}

// The D form of a word load or store of X or Y ("ldx" to "ldd", "gsty" to "gstd").
std::string d_form(std::string_view name) {
    if (name == "ldx" || name == "ldy") return "ldd";
    if (name == "gldx" || name == "gldy") return "gldd";
    if (name == "stx" || name == "sty") return "std";
    if (name == "gstx" || name == "gsty") return "gstd";
    return "";
}

}  // namespace

int rule_A4(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* l = line;
    if (!need_group(0x10)) return 0;
    const uint32_t r = l->writes & (kX | kY);
    if (r != kX && r != kY) return 0;
    const std::optional<long> step = index_step(l, r);
    if (!step) return 0;
    AsmLine* p = straight_before(l);
    if (!p || p->untouchable() || !(p->writes & r)) return 0;
    const char letter = r == kX ? 'x' : 'y';
    const std::string p_name(mnemonic_name(p));
    const bool p_load = (p->writes & kLoad) && !d_form(p_name).empty();
    if (!p_load) {
        // Two adjustments of one register in a row add up.
        if (const std::optional<long> first = index_step(p, r)) {
            // inx and dex set Z, a lea sets nothing: whatever they set must not be read.
            if (!flags_dead_after(l, (l->writes | p->writes) & kCCR)) return 0;
            const long sum = *first + *step;
            if (sum != 0) {
                std::string text = std::string("lea") + letter + " " + std::to_string(sum) + "," + letter;
                insert_text_after(p, text, p);
                ++run_state().modifications;
            } else {
                ++run_state().destructions;
            }
            delete_line(p);
            line = delete_line(l);
            ++run_state().destructions;
            return 1;
        }
        if (p_name != "tfr" || (p->reads & (kRegs | kSP)) != kD) return 0;
    } else if (p->reads & kD) {
        return 0;
    }
    AsmLine* t = straight_after(l);
    if (!t || t->untouchable() || !(t->writes & kStore) || (mnemonic_info(t->kind).reads & (kRegs | kSP)) != r ||
        (t->reads & kD) || d_form(mnemonic_name(t)).empty() || t->text().empty())
        return 0;
    // A store through the stepped register (stx 0,x) would address from the old value.
    const size_t comma = t->text().rfind(',');
    if (comma != std::string::npos && t->text().find_first_of(r == kX ? "xX" : "yY", comma) != std::string::npos) return 0;
    // addd sets the carry where the index step did not; the store sets N, Z
    // and V from the same word in both forms.
    if (!dead_after(t, r | kD | kC)) return 0;
    // Worth it only when D is loaded again with the stored word before A or
    // B change: other rules then drop that load.
    bool reloaded = false;
    for (AsmLine* n = straight_after(t); n; n = straight_after(n)) {
        if (!(n->writes & kD)) {
            if (n->ends_flow() || n->is_conditional_branch()) break;
            continue;
        }
        reloaded = (n->writes & kLoad) && (n->writes & kD) == kD && n->text() == t->text() && !n->untouchable() &&
                   !dead_after(n, kD | kZ);
        break;
    }
    if (!reloaded) return 0;
    insert_text_after(l, "addd #" + std::to_string(*step), l);
    line = delete_line(l);
    ++run_state().modifications;
    insert_text_after(t, d_form(mnemonic_name(t)) + " " + t->text(), t);
    delete_line(t);
    if (p_load) {
        insert_text_after(p, d_form(p_name) + " " + p->text(), p);
        delete_line(p);
    } else {
        delete_line(p);
        ++run_state().destructions;
    }
    return 1;
}
