// Stack rules: pushes pulled again or discarded, pulls standing in for a
// load from the top of the stack, and stack adjustments merged across lines
// that do not touch the stack.
#include <string>

#include "tools/optim/asmline.h"
#include "tools/optim/flow.h"
#include "tools/optim/mnemonics.h"
#include "tools/optim/rules.h"

namespace {

constexpr uint32_t kNZV = kN | kZ | kV;

// The register a push or pull moves (D, X or Y for the word forms).
uint32_t moved_register(const AsmLine* x) { return (x->reads | x->writes) & kRegs; }

// The count n of "n,s" with n a decimal number, or nothing.
std::optional<long> stack_amount(std::string_view text) {
    if (text.size() < 3 || text.substr(text.size() - 2) != ",s") return std::nullopt;
    return immediate_value("#" + std::string(text.substr(0, text.size() - 2)));
}

bool named(const AsmLine* x, std::string_view name) { return x && x->is_instruction() && mnemonic_name(x) == name; }

}  // namespace

int rule_P0(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* pull = line;
    const uint32_t reg = pull->writes & kRegs;
    for (AsmLine* p = previous_instruction(pull, false); p; p = previous_instruction(p, false)) {
        if ((p->writes & kLoad) && (p->writes & kRegs) == reg && p->text == "0,s" && !p->untouchable()) {
            reset_walk_state();
            // The pull sets no flag where the load sets N, Z and V.
            if (!flags_dead_after(p, kNZV)) return 0;
            insert_text_after(p, mnemonic_name(pull), p);
            delete_line(p);
            line = delete_line(pull);
            ++run_state().destructions;
            return 1;
        }
        if ((p->writes & (reg | kSP)) || (p->reads & kSP)) break;
    }
    reset_walk_state();
    return 0;
}

int rule_P1(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* push = line;
    const uint32_t reg = moved_register(push);
    const std::string pull_name = "pul" + std::string(mnemonic_name(push).substr(3));
    AsmLine* match = nullptr;
    for (AsmLine* x = next_instruction(push, kWalkStraight); x; x = next_instruction(x, kWalkStraight)) {
        if (x->writes & (kBranch | kExit)) break;
        if (named(x, pull_name) || (named(x, "leas") && x->text == "2,s")) {
            match = x;
            break;
        }
        if ((x->writes & kLoad) && (x->writes & kRegs) == reg && x->text == "0,s" && !x->untouchable() &&
            flags_dead_after(x, kNZV)) {
            // The register still holds the pushed value.
            reset_walk_state();
            delete_line(x);
            ++run_state().destructions;
            return 1;
        }
        if ((x->writes & reg) || (x->reads & kSP) || through_pointer(x)) break;
    }
    reset_walk_state();
    if (!match) {
        // A pull just before: the pair leaves the stack as it was, and the
        // register must not need the value the pull gave it.
        AsmLine* before = previous_instruction(push, false);
        reset_walk_state();
        if (!named(before, pull_name) || !regs_dead(push->next, reg)) return 0;
        match = before;
    }
    if (match->untouchable()) return 0;
    delete_line(match);
    line = delete_line(push);
    run_state().destructions += 2;
    return 1;
}

int rule_P2(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* release = line;
    const std::string_view name = mnemonic_name(release);
    long n = 0;
    const bool pull = name.substr(0, 3) == "pul";
    if (pull) {
        if (!regs_dead(release->next, moved_register(release))) return 0;
        n = 2;
    } else {
        const std::optional<long> amount = name == "leas" ? stack_amount(release->text) : std::nullopt;
        if (!amount || *amount <= 0) return 0;
        n = *amount;
    }
    // Back over every path into the release, through lines that leave SP
    // alone, to the one line S that changed it last on all of them. A branch
    // on the way must go to a label already passed (it stays among these
    // lines), and not straight to the release.
    bool pointer_load = false;
    AsmLine* s = nullptr;
    const bool all_paths = walk_back(
        release,
        [&](AsmLine* x, AsmLine*) {
            if ((x->reads | x->writes) & kSP) return Verdict::Hold;
            if (x->writes & kExit) return Verdict::Fail;
            if (x->writes & kBranch) {
                if (!x->target || !(x->target->kind & kFlowMark)) return Verdict::Fail;
                if (x->is_conditional_branch() && next_instruction(x->target, kWalkIgnoreFlow) == release)
                    return Verdict::Fail;
            }
            if (through_pointer(x)) {
                // The pushed bytes may be read through a pointer into the frame.
                if (x->writes & (kStore | kMem)) return Verdict::Fail;
                pointer_load = true;
            }
            return Verdict::Pass;
        },
        [&](AsmLine* x) {
            if (s && s != x) return -1;
            s = x;
            return 0;
        });
    reset_walk_state();
    if (!all_paths) return 0;
    if (!s || s->untouchable()) return 0;
    const std::string_view sn = mnemonic_name(s);
    if (sn.substr(0, 2) == "ps") {
        if (pointer_load) return 0;
        const uint32_t regs = s->reads & kRegs;
        // pshc pushes one byte, pshcw the whole condition code word.
        const long size = sn == "pshcw" ? 2 : (regs == 0 || regs == kA || regs == kB) ? 1 : 2;
        if (pull && size != 2) return 0;
        const long rest = n - size;
        if (rest < 0) return 0;
        if (rest != 0) insert_text_after(release, "leas " + std::to_string(rest) + ",s", release);
        delete_line(s);
        line = delete_line(release);
        run_state().destructions += 2;
        return 1;
    }
    if (sn == "leas" && !pull) {
        const std::optional<long> m = stack_amount(s->text);
        if (!m) return 0;
        const long sum = *m + n;
        if (sum != 0) insert_text_after(pointer_load ? release : s, "leas " + std::to_string(sum) + ",s", s);
        delete_line(s);
        line = delete_line(release);
        ++run_state().destructions;
        return 1;
    }
    return 0;
}

int rule_J0(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* lea = line;
    const std::string_view name = mnemonic_name(lea);
    if (name != "leax" && name != "leay") return 0;
    const std::string_view text = lea->text;
    const size_t comma = text.find(',');
    if (comma == std::string_view::npos || comma == 0 || text.substr(comma) != ",pcr") return 0;
    // The call through the register that holds the address: jsr 0,x.
    AsmLine* call = next_instruction(lea, kWalkStraight);
    reset_walk_state();
    if (!call || call->untouchable() || lea->untouchable()) return 0;
    if (call->text != std::string("0,") + name[3]) return 0;
    if ((call->reads & kSP) || !(call->writes & kSP)) return 0;
    insert_text_after(call, "lbsr " + std::string(text.substr(0, comma)), call);
    delete_line(call);
    line = delete_line(lea);
    return 1;
}
