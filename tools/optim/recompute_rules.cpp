// Recomputation rule: a later copy of an index computation (a load through
// the index register, an lea, a shift of D, X or Y, a transfer) whose inputs
// were prepared the same way as the earlier one goes, with its preparation,
// when the registers still hold what the earlier one computed.
//
// The rule walks forward in straight-line code from the current line L to
// the next line R with L's mnemonic and operand, then backwards from both in
// step, growing the two matching runs until the inputs R's run reads (the
// registers, flags, page registers and memory it reads before it writes them)
// are not changed from the start of L's run to the start of R's run. R's run
// is then deleted when every register it writes that is read afterwards
// still holds L's result and none of the flags it writes is read afterwards.
// On L's side a line without a counterpart that writes nothing the run needs
// is passed; when it was the last to write a register that R's run writes,
// that register may differ afterwards, so this is done only under the
// variant Z0 switched on by -d.
#include <string>
#include <vector>

#include "tools/optim/asmline.h"
#include "tools/optim/flow.h"
#include "tools/optim/mnemonics.h"
#include "tools/optim/rules.h"

namespace {

// What a run can read from before it: registers, flags and page registers.
constexpr uint32_t kInputs = kRegs | kSP | kCCR | kPages;
// Longest run matched backwards from L and R.
constexpr int kMaxRun = 8;

// The instruction before `x` in straight-line code: none across a label.
AsmLine* straight_before(AsmLine* x) {
    for (x = x->prev; x; x = x->prev) {
        if (x->is_label()) return nullptr;
        if (x->is_instruction()) return x;
    }
    return nullptr;
}

bool same_instruction(const AsmLine* a, const AsmLine* b) {
    return a->mnemonic() == b->mnemonic() && a->text == b->text;
}

bool is_indirect(const AsmLine* x) { return x->text.compare(0, 1, "[") == 0; }

bool writes_memory(const AsmLine* x) { return (x->writes & (kStore | kMem)) || (x->reads & kCall); }

bool reads_memory(const AsmLine* x) { return has_memory_operand(x) || is_indirect(x); }

// A line that may not be part of a deleted run or stand between the two.
bool breaks_run(const AsmLine* x) {
    return x->untouchable() || (x->writes & (kSP | kPages | kBranch | kExit | kMask)) || writes_memory(x);
}

// Resources written by the instructions from `from` up to (not including) `to`.
uint32_t written_between(AsmLine* from, AsmLine* to) {
    uint32_t w = 0;
    for (AsmLine* x = from; x && x != to; x = x->next)
        if (x->is_instruction()) w |= x->writes;
    return w;
}

// Whether a memory write from `from` up to `to` may change what `reader` reads.
bool memory_changed_between(AsmLine* from, AsmLine* to, const AsmLine* reader) {
    for (AsmLine* x = from; x && x != to; x = x->next) {
        if (!x->is_instruction() || !writes_memory(x)) continue;
        if (is_indirect(x) || is_indirect(reader) || (x->reads & kCall)) return true;
        if (may_alias(x->text, through_pointer(x), reader->text, through_pointer(reader))) return true;
    }
    return false;
}

// A load on R's side of the accumulators a push on L's side saved, from
// the top of the stack right after that push: "ldd 0,s" after pshd,
// "ldab 1,s" (its low byte) after pshd, "ldab 0,s" after pshb, also written
// relative to a stack offset of 0 ("OFST+0,s"). It must give every register
// the run still needs.
bool reloads_pushed_value(const AsmLine* push, const AsmLine* load, uint32_t needed) {
    const std::string_view name = mnemonic_name(push);
    if (name.substr(0, 2) != "ps" || push->untouchable() || load->untouchable()) return false;
    const uint32_t pushed = push->reads & kRegs;
    if (pushed != kD && pushed != kB) return false;
    const uint32_t loaded = load->writes & kRegs;
    if (!(load->writes & kLoad) || !(loaded & kB) || !(load->reads & kSP) || (load->reads & (kRegs | kPages)))
        return false;
    if (needed & kRegs & ~loaded) return false;
    std::string_view op = load->text;
    if (op.substr(0, 4) == "OFST") {
        if (stack_offset_value() != 0) return false;
        op.remove_prefix(4);
        if (op.substr(0, 1) != "+") return false;
        op.remove_prefix(1);
    }
    if (op == "0,s") return loaded == pushed;
    if (op == "1,s") return pushed == kD && loaded == kB;
    return false;
}

}  // namespace

int rule_S3(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* first = line;
    if (first->untouchable() || breaks_run(first)) return 0;
    const std::string_view name = mnemonic_name(first);
    const bool shift = name.size() > 1 && name[1] == 's';
    uint32_t reg = first->writes & (kX | kY);
    if (!reg && shift) reg = first->writes & kD;
    if (!reg || (first->reads & kSP)) return 0;
    if (first->writes & kLoad) {
        // A load through its own register (ldx 2,x) whose result is used.
        if ((first->reads & (kRegs | kSP)) != reg) return 0;
        AsmLine* after = next_instruction(first, 1);
        if (!after || (after->writes & reg)) return 0;
    } else if (!shift && !(first->reads & kD)) {
        return 0;
    }

    // Forward in straight-line code to the next copy.
    AsmLine* again = nullptr;
    for (AsmLine* x = first->next; x; x = x->next) {
        if (x->is_label()) return 0;
        if (!x->is_instruction()) continue;
        if (same_instruction(x, first)) {
            again = x;
            break;
        }
        if (x->writes & (kSP | kExit | kPages) || x->ends_flow()) return 0;
    }
    if (!again || again->untouchable()) return 0;

    // Backward in step from both copies.
    std::vector<AsmLine*> run_l{first};
    std::vector<AsmLine*> run_r{again};
    uint32_t needed = again->reads & kInputs;
    uint32_t passed = 0;    // registers a passed line on L's side wrote last
    uint32_t run_l_writes = first->writes;
    AsmLine* u_start = first;
    for (;;) {
        bool inputs_kept = !(needed & written_between(u_start, run_r.front()));
        if (inputs_kept)
            for (const AsmLine* s : run_r)
                if (reads_memory(s) && memory_changed_between(u_start, run_r.front(), s)) inputs_kept = false;
        if (inputs_kept) break;
        if (int(run_r.size()) >= kMaxRun) return 0;
        AsmLine* v = straight_before(run_r.front());
        if (!v || v == first || breaks_run(v)) return 0;
        AsmLine* u = straight_before(u_start);
        bool slot_match = false;
        while (u && !same_instruction(u, v)) {
            if (reloads_pushed_value(u, v, needed)) {
                slot_match = true;
                break;
            }
            if ((u->writes & needed) || breaks_run(u)) return 0;
            passed |= u->writes & ~run_l_writes;
            u = straight_before(u);
        }
        if (slot_match) {
            // R's side reloads from the stack what L's side pushed: the
            // registers held that value on L's side. The slot must keep it up
            // to the reload (checked with the run's memory reads above).
            run_r.insert(run_r.begin(), v);
            run_l_writes |= v->writes;
            u_start = u;
            needed &= ~v->writes;
            continue;
        }
        if (!u || breaks_run(u)) return 0;
        run_l.insert(run_l.begin(), u);
        run_l_writes |= u->writes;
        run_r.insert(run_r.begin(), v);
        u_start = u;
        needed = (needed & ~v->writes) | (v->reads & kInputs);
    }

    // What R's run writes must still hold after it, or be read no more.
    uint32_t run_writes = 0;
    for (const AsmLine* s : run_r) run_writes |= s->writes;
    if ((run_writes & kCCR) && !flags_dead_after(again, run_writes & kCCR)) return 0;
    const uint32_t changed_since = written_between(first->next, run_r.front());
    bool variant = false;
    for (uint32_t w : {kY, kX, kB, kA}) {
        if (!(run_writes & w) || dead_after(again, w)) continue;
        if (changed_since & w) return 0;
        if (passed & w) {
            if (!rule_switched_off('Z', 0)) return 0;
            variant = true;
        }
    }
    if (variant) run_state().rule_id = "Z0";

    for (AsmLine* s : run_r) {
        delete_line(s);
        if (s != again) ++run_state().destructions;
    }
    if (run_r.size() == 1) ++run_state().destructions;
    return 1;
}
