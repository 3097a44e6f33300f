// Jump and loop-branch rules: unreachable code after a jump, jumps the
// following code repeats, and counter updates or tests folded with a
// branch on zero into the loop branches (and back).
#include <string>
#include <string_view>
#include <vector>

#include "tools/optim/asmline.h"
#include "tools/optim/flow.h"
#include "tools/optim/mnemonics.h"
#include "tools/optim/reach.h"
#include "tools/optim/rules.h"

namespace {

// Inserts the branch `text` after `after` and adds it to its label's references.
AsmLine* insert_branch(AsmLine* after, std::string_view text, const AsmLine* source) {
    AsmLine* branch = insert_text_after(after, text, source);
    add_reference(branch);
    return branch;
}

// The flags `flags` are unread after the conditional branch on both its paths.
bool dead_on_both_paths(AsmLine* branch, uint32_t flags) {
    return dead_after(branch, flags) && branch->target && regs_dead(branch->target, flags);
}

}  // namespace

int rule_B2(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* jump = line;
    if (mnemonic_name(jump) == std::string_view("jmp") && jump->next && jump->next->is_other() &&
        jump->next->text().compare(0, 1, "L") == 0)
        return 0;
    AsmLine* first = next_instruction(jump, kWalkToLabel | kWalkIgnoreFlow);
    if (!first) return 0;
    if (first->is_instruction()) {
        if (first->untouchable()) {
            AsmLine* p = first->prev;
            while (p && p->is_other()) {
                if (p->untouchable()) return 0;
                p = p->prev;
            }
            if (!p) return 0;
        }
        // An indexed jump takes its table of case labels with it: left
        // behind, the table would stand as data in the code where the
        // unreachable code was.
        std::vector<AsmLine*> table;
        if (is_table_jump(first))
            for (AsmLine* t = first->next; t && is_table_entry(t); t = t->next) table.push_back(t);
        delete_line(first);
        for (AsmLine* t : table) delete_line(t);
        ++run_state().destructions;
        return 1;
    }
    AsmLine* next = first;
    while (next && !next->is_instruction()) next = next->next;
    if (!next || !(next->writes & kPC) || (next->reads & kCCR)) return 0;
    if (jump->writes & kExit) {
        if (next->kind != jump->kind || !(next->text().empty() || next->text() == jump->text())) return 0;
    } else if (jump->target) {
        if (next->text() != jump->text()) return 0;
    } else {
        return 0;
    }
    line = delete_line(jump);
    ++run_state().destructions;
    return 1;
}

int rule_A3(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* add = line;
    const bool up = add->text() == "#1";
    if (!up && add->text() != "#-1") return 0;
    AsmLine* branch = next_instruction(add, kWalkToLabel | kWalkIgnoreFlow);
    if (!branch || !branch->is_conditional_branch() || !branch->target || branch->untouchable()) return 0;
    const std::string_view bn = mnemonic_name(branch);
    const int condition = branch_condition(branch->kind);
    if (bn[0] != 'b' || (condition != 2 && condition != 12)) return 0;
    if (!branch_reaches(branch, 3, branch->target, kLoopReach)) return 0;
    if (!dead_on_both_paths(branch, add->writes & kCCR)) return 0;
    std::string text = up ? "i" : "d";
    text += bn;
    text += " d,";
    text += branch->text();
    insert_branch(branch, text, branch);
    delete_line(branch);
    line = delete_line(add);
    ++run_state().destructions;
    ++run_state().modifications;
    return 1;
}

int rule_D2(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* counter = line;
    const std::string_view name = mnemonic_name(counter);
    if (name.size() != 4) return 0;
    if (name == "subd" && counter->text() != "#1") return 0;
    AsmLine* branch = next_instruction(counter, kWalkStraight);
    reset_walk_state();
    if (!branch || branch->untouchable()) return 0;
    const std::string_view bn = mnemonic_name(branch);
    if (bn != "beq" && bn != "bne") return 0;
    if (!branch->target || !branch_reaches(branch, 3, branch->target, kLoopReach)) return 0;
    if (!dead_on_both_paths(branch, counter->writes & kCCR)) return 0;
    std::string text(1, name[0] == 's' ? 'd' : name[0]);
    text += bn;
    text += ' ';
    text += name[3];
    text += ',';
    text += branch->text();
    insert_branch(branch, text, branch);
    delete_line(branch);
    line = delete_line(counter);
    return 1;
}

int rule_T6(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* test = line;
    AsmLine* p = previous_instruction(test, false);
    reset_walk_state();
    if (!p || !(p->writes & kZ) || (p->reads & kZ)) return 0;
    const MnemonicInfo& info = mnemonic_info(p->kind);
    const uint32_t tested = test->reads & kRegs;
    const uint32_t reg = ((p->writes & kStore) ? info.reads : info.writes) & kRegs;
    if (!tested || reg != tested) return 0;
    if (!need_group(0x1)) return 0;
    const bool eq = mnemonic_name(test) == std::string_view("tbeq");
    // A load of a known non-zero value: the branch is never taken. The value
    // is taken to the register's width (#256 loads 0 into an accumulator).
    const std::optional<long> v = (p->writes & kLoad) ? immediate_value(p->text()) : std::nullopt;
    const long width = (tested == kA || tested == kB) ? 0xFF : 0xFFFF;
    if (eq && v && (*v & width) != 0) {
        line = delete_line(test);
        ++run_state().destructions;
        return 1;
    }
    const size_t comma = test->text().find(',');
    if (comma == std::string::npos) return 0;
    std::string text = eq ? "beq " : "bne ";
    text += test->text().substr(comma + 1);
    insert_branch(test, text, test);
    line = delete_line(test);
    ++run_state().modifications;
    return 1;
}
