// Stack rules: pushes pulled again or discarded, pulls standing in for a
// load from the top of the stack, and stack adjustments merged across lines
// that do not touch the stack.
#include <algorithm>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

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
        if ((p->writes & kLoad) && (p->writes & kRegs) == reg && p->text() == "0,s" && !p->untouchable()) {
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
        if (named(x, pull_name) || (named(x, "leas") && x->text() == "2,s")) {
            match = x;
            break;
        }
        if ((x->writes & kLoad) && (x->writes & kRegs) == reg && x->text() == "0,s" && !x->untouchable() &&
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

namespace {

// A stack release P2 can merge: leas n,s with n > 0 (its n), or a pull of D,
// X or Y whose register is dead after it (2).
std::optional<long> release_amount(AsmLine* x) {
    if (!x->is_instruction() || x->untouchable()) return std::nullopt;
    const std::string_view name = mnemonic_name(x);
    if (name.substr(0, 3) == "pul") {
        const uint32_t reg = moved_register(x);
        if ((reg != kD && reg != kX && reg != kY) || !regs_dead(x->next, reg)) return std::nullopt;
        return 2;
    }
    const std::optional<long> amount = name == "leas" ? stack_amount(x->text()) : std::nullopt;
    if (!amount || *amount <= 0) return std::nullopt;
    return amount;
}

bool is_pull(const AsmLine* x) { return mnemonic_name(x).substr(0, 3) == "pul"; }

// Back over every path into `release`, through lines that leave SP alone,
// to the one line that changed it last on all of them. With `closed`, a
// branch on the way must go to a label already passed (it stays among these
// lines), and not straight to the release; without, the caller has made
// sure that every way out of the lines ends at a release it handles.
// `pointer_load` tells whether a line on the way reads memory through a
// pointer (the bytes in between may be read so).
AsmLine* stack_change_before(AsmLine* release, bool closed, bool& pointer_load) {
    pointer_load = false;
    AsmLine* s = nullptr;
    const bool all_paths = walk_back(
        release,
        [&](AsmLine* x, AsmLine*) {
            if ((x->reads | x->writes) & kSP) return Verdict::Hold;
            if (x->writes & kExit) return Verdict::Fail;
            if ((x->writes & kBranch) && closed) {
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
    return all_paths ? s : nullptr;
}

// Forward from the stack change S over every path, through lines that leave
// SP alone, to the first line on each that reads or writes SP: those lines
// go to `reached`. False when a path leaves the block or runs off the list
// first. `pointer_load` tells whether a line on the way goes through a pointer.
bool stack_users_after(AsmLine* s, std::vector<AsmLine*>& reached, bool& pointer_load) {
    std::unordered_set<const AsmLine*> seen;
    std::vector<AsmLine*> starts{s->next};
    while (!starts.empty()) {
        AsmLine* x = starts.back();
        starts.pop_back();
        while (true) {
            if (!x) return false;
            if (x->is_label()) {
                if (!seen.insert(x).second) break;
                x = x->next;
                continue;
            }
            if (!x->is_instruction()) {
                x = x->next;
                continue;
            }
            if ((x->reads | x->writes) & kSP) {
                if (std::find(reached.begin(), reached.end(), x) == reached.end()) reached.push_back(x);
                break;
            }
            if (x->writes & kExit) return false;
            if (through_pointer(x)) pointer_load = true;
            if (x->writes & kBranch) {
                if (!x->target) return false;
                if (x->is_conditional_branch()) {
                    starts.push_back(x->target);
                } else {
                    x = x->target;
                    continue;
                }
            }
            x = x->next;
        }
    }
    return true;
}

}  // namespace

int rule_P2(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* release = line;
    const bool pull = is_pull(release);
    const std::optional<long> amount = release_amount(release);
    if (!amount) return 0;
    const long n = *amount;
    bool pointer_load = false;
    AsmLine* s = stack_change_before(release, true, pointer_load);
    if (!s || s->untouchable()) return 0;
    const std::string_view sn = mnemonic_name(s);
    const bool push = sn.substr(0, 2) == "ps";
    if (!push && !(sn == "leas" && !pull)) return 0;
    // Every other way out of S must reach a release of the same kind that
    // only S reaches: the change of S then goes for all of them or for none
    // (a function with several returns pulls its pushed argument at each).
    std::vector<AsmLine*> releases;
    bool pointer_after = false;
    if (!stack_users_after(s, releases, pointer_after)) return 0;
    if (std::find(releases.begin(), releases.end(), release) == releases.end()) return 0;
    std::vector<long> amounts;
    std::vector<bool> pointer_loads;
    for (AsmLine* r : releases) {
        if (r == release) {
            amounts.push_back(n);
            pointer_loads.push_back(pointer_load);
            continue;
        }
        if (r == s || is_pull(r) != pull) return 0;
        const std::optional<long> m = release_amount(r);
        bool pointer_r = false;
        if (!m || stack_change_before(r, false, pointer_r) != s) return 0;
        amounts.push_back(*m);
        pointer_loads.push_back(pointer_r);
    }
    if (push) {
        if (pointer_load || pointer_after) return 0;
        const uint32_t regs = s->reads & kRegs;
        // pshc pushes one byte, pshcw the whole condition code word.
        const long size = sn == "pshcw" ? 2 : (regs == 0 || regs == kA || regs == kB) ? 1 : 2;
        if (pull && size != 2) return 0;
        for (long m : amounts)
            if (m < size) return 0;
        for (size_t i = 0; i < releases.size(); ++i) {
            if (amounts[i] != size) insert_text_after(releases[i], "leas " + std::to_string(amounts[i] - size) + ",s", releases[i]);
            if (releases[i] != release) {
                delete_line(releases[i]);
                ++run_state().destructions;
            }
        }
        delete_line(s);
        line = delete_line(release);
        run_state().destructions += 2;
        return 1;
    }
    const std::optional<long> m = stack_amount(s->text());
    if (!m) return 0;
    // One release: the sum goes after the release when a load on the way
    // reads through a pointer, otherwise after S. Several releases with the
    // same sum and no such load share one adjustment after S; otherwise each
    // release gets its own.
    bool after_s = true;
    for (size_t i = 0; i < releases.size(); ++i)
        if (pointer_loads[i] || pointer_after || amounts[i] != amounts[0]) after_s = false;
    if (after_s) {
        const long sum = *m + n;
        if (sum != 0) insert_text_after(s, "leas " + std::to_string(sum) + ",s", s);
    }
    for (size_t i = 0; i < releases.size(); ++i) {
        const long sum = *m + amounts[i];
        if (!after_s && sum != 0) insert_text_after(releases[i], "leas " + std::to_string(sum) + ",s", s);
        if (releases[i] != release) {
            delete_line(releases[i]);
            ++run_state().destructions;
        }
    }
    delete_line(s);
    line = delete_line(release);
    ++run_state().destructions;
    return 1;
}

int rule_J0(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* lea = line;
    const std::string_view name = mnemonic_name(lea);
    if (name != "leax" && name != "leay") return 0;
    const std::string_view text = lea->text();
    const size_t comma = text.find(',');
    if (comma == std::string_view::npos || comma == 0 || text.substr(comma) != ",pcr") return 0;
    // The call through the register that holds the address: jsr 0,x.
    AsmLine* call = next_instruction(lea, kWalkStraight);
    reset_walk_state();
    if (!call || call->untouchable() || lea->untouchable()) return 0;
    if (call->text() != std::string("0,") + name[3]) return 0;
    if ((call->reads & kSP) || !(call->writes & kSP)) return 0;
    insert_text_after(call, "lbsr " + std::string(text.substr(0, comma)), call);
    delete_line(call);
    line = delete_line(lea);
    return 1;
}
