// Recomputation rule: a later copy of an index computation (a load through
// the index register, an lea, a shift of D, X or Y, a transfer) whose inputs
// were prepared the same way as the earlier one goes, with its preparation,
// when the registers still hold what the earlier one computed.
//
// The rule walks forward from the current line L (with the identical shifts
// of D that directly follow it) to the next line R with L's mnemonic and
// operand, following jumps to labels they are the one way into and passing
// the target of one conditional branch whose one reference it is; every way
// to R then comes from L along the lines walked. It then walks backwards
// from both in step (on L's side along the one way into each line, on R's
// side in straight-line code), growing the two matching runs until the
// inputs R's run reads (the registers, flags, page registers and memory it
// reads before it writes them) are not changed from the start of L's run to
// the start of R's run. R's run is then deleted when every register it
// writes that is read afterwards still holds L's result and none of the
// flags it writes is read afterwards.
// Lines between the two that move the stack pointer by a known amount
// (pushes, pulls, leas n,s, des, ins) are passed when the flow to R is one
// path where they stand: the stack pointer is the same at the two runs when
// they balance, and a run that reads relative to it needs that. A push
// writes the memory below the stack pointer, which a run may read relative
// to it or through a pointer: such a read counts the push as a change of
// what it reads. Lines that move it are never part of a run themselves.
// On L's side a line without a counterpart that writes nothing the run needs
// is passed; when it was the last to write a register that R's run writes,
// that register may differ afterwards, so this is done only under the
// variant Z0 switched on by -d.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/optim/asmline.h"
#include "tools/optim/flow.h"
#include "tools/optim/mnemonics.h"
#include "tools/optim/rules.h"

namespace {

// What a run can read from before it: registers, flags and page registers.
constexpr uint32_t kInputs = kRegs | kSP | kCCR | kPages;

// The instruction before `x` in straight-line code: none across a label.
AsmLine* straight_before(AsmLine* x) {
    for (x = x->prev; x; x = x->prev) {
        if (x->is_label()) return nullptr;
        if (x->is_instruction()) return x;
    }
    return nullptr;
}

// The instruction after `x` in straight-line code: none across a label.
AsmLine* straight_after(AsmLine* x) {
    for (x = x->next; x; x = x->next) {
        if (x->is_label()) return nullptr;
        if (x->is_instruction()) return x;
    }
    return nullptr;
}

bool same_instruction(const AsmLine* a, const AsmLine* b) {
    return a->mnemonic() == b->mnemonic() && a->text() == b->text();
}

bool writes_memory(const AsmLine* x) { return (x->writes & (kStore | kMem)) || (x->reads & kCall); }

bool is_push(const AsmLine* x) { return mnemonic_name(x).substr(0, 3) == "psh"; }

// How far a line moves the stack pointer, when it does so by a known
// amount and nothing else it does depends on where it points (a push or a
// pull of registers, leas n,s, des, ins).
std::optional<long> stack_move(const AsmLine* x) {
    const std::string_view name = mnemonic_name(x);
    const std::string_view kind = name.substr(0, 3);
    if ((kind == "psh" || kind == "pul") && !x->text().size()) {
        const std::string_view reg = name.substr(3);
        const long bytes = (reg == "a" || reg == "b" || reg == "c") ? 1 : (reg == "d" || reg == "x" || reg == "y" || reg == "cw") ? 2 : 0;
        if (!bytes) return std::nullopt;
        return kind == "psh" ? -bytes : bytes;
    }
    if (name == "des") return -1;
    if (name == "ins") return 1;
    if (name == "leas" && x->text().size() > 2 && x->text().substr(x->text().size() - 2) == ",s")
        return immediate_value("#" + x->text().substr(0, x->text().size() - 2));
    return std::nullopt;
}

bool reads_memory(const AsmLine* x) { return has_memory_operand(x) || is_indirect(x); }

// A line that may not be part of a deleted run or stand between the two.
bool breaks_run(const AsmLine* x) {
    return x->untouchable() || (x->writes & (kSP | kPages | kBranch | kExit | kMask)) || writes_memory(x);
}

// Whether the memory write `x` may change what `reader` reads.
bool changes_what_is_read(const AsmLine* x, const AsmLine* reader) {
    // A push writes below the stack pointer: what is read relative to it or
    // through a pointer may be there.
    if (is_push(x)) return through_pointer(reader) || (reader->reads & kSP);
    if (is_indirect(x) || is_indirect(reader) || (x->reads & kCall)) return true;
    return may_alias(x->text(), through_pointer(x), reader->text(), through_pointer(reader));
}

// The lines between the start of L's run and the start of R's run, in the
// order the flow meets them: the lines on L's side before L (walked back
// along the one way into each, nearest first) and the lines from L on
// (walked forward, up to the line before R). The start of R's run moves
// back over the last of those; the start of L's run over the first.
class Between {
  public:
    explicit Between(std::vector<AsmLine*> forward) : forward_(std::move(forward)) {
        written_.assign(forward_.size() + 1, 0);
        moved_.assign(forward_.size() + 1, 0);
        for (size_t i = 0; i < forward_.size(); ++i) {
            written_[i + 1] = written_[i] | forward_[i]->writes;
            moved_[i + 1] = moved_[i] + line_move(forward_[i]);
            if (writes_memory(forward_[i]) || is_push(forward_[i])) memory_writes_.push_back(i);
        }
        end_ = forward_.size();
    }
    // A line on L's side comes into the span (the start of L's run moved
    // back over it). A push whose slot `slot_reader` reads back writes what
    // that line is to read.
    void add_before(AsmLine* x, const AsmLine* slot_reader = nullptr) {
        before_written_ |= x->writes;
        before_moved_ += line_move(x);
        if (writes_memory(x) || is_push(x)) before_memory_writes_.push_back({x, slot_reader});
    }
    // How far the lines of the span move the stack pointer.
    long stack_moved() const { return before_moved_ + moved_[end_]; }
    // The line before the start of R's run, leaving the span; none when the
    // span holds no more lines from L on.
    AsmLine* last() const { return end_ > 0 ? forward_[end_ - 1] : nullptr; }
    // How many lines from L on are still in the span.
    size_t forward_count() const { return end_; }
    void drop_last() { --end_; }
    // What the span writes; the stack pointer only when its lines leave it
    // moved (a line that moves it by an unknown amount never stands here).
    uint32_t written() const {
        const uint32_t w = before_written_ | written_[end_];
        return stack_moved() == 0 ? w & ~kSP : w;
    }
    // What the lines from `from` on (an index of the forward walk) up to the start of R's run write.
    uint32_t written_from(size_t from) const {
        uint32_t w = 0;
        for (size_t i = from; i < end_; ++i) w |= forward_[i]->writes;
        return w;
    }
    bool memory_changed(const AsmLine* reader) const {
        for (const auto& [x, slot_reader] : before_memory_writes_)
            if (reader != slot_reader && changes_what_is_read(x, reader)) return true;
        for (size_t i : memory_writes_) {
            if (i >= end_) break;
            const AsmLine* x = forward_[i];
            if (is_push(x) ? push_reaches(i, reader) : changes_what_is_read(x, reader)) return true;
        }
        return false;
    }

  private:
    // Whether the push forward_[i] may write what `reader`, a line of R's
    // run, reads: what it reads through a pointer, or relative to the stack
    // pointer (two bytes at the most) where the push's bytes lie. Both are
    // counted from where the stack pointer is at the start of the span.
    bool push_reaches(size_t i, const AsmLine* reader) const {
        if (through_pointer(reader)) return true;
        if (!(reader->reads & kSP)) return false;
        const std::optional<long> offset = stack_slot(reader->text());
        if (!offset) return true;
        const long top = before_moved_ + moved_[i];          // the push writes below this
        const long bottom = before_moved_ + moved_[i + 1];   // down to this
        const long read = stack_moved() + *offset;
        return bottom <= read + 1 && top - 1 >= read;
    }
    static long line_move(const AsmLine* x) {
        if (!(x->writes & kSP)) return 0;
        const std::optional<long> move = stack_move(x);
        return move ? *move : 0;
    }
    std::vector<AsmLine*> forward_;
    std::vector<uint32_t> written_;       // writes of forward_[0 .. i-1]
    std::vector<long> moved_;             // stack moves of forward_[0 .. i-1]
    long before_moved_ = 0;
    std::vector<size_t> memory_writes_;   // indexes into forward_
    size_t end_ = 0;
    uint32_t before_written_ = 0;
    std::vector<std::pair<AsmLine*, const AsmLine*>> before_memory_writes_;
};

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
    std::string_view op = load->text();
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
        AsmLine* after = next_instruction(first, kWalkStraight);
        reset_walk_state();
        if (!after || (after->writes & reg)) return 0;
    } else if (!shift && !(first->reads & kD)) {
        return 0;
    }

    // L's run: L and, for D, the identical shifts that directly follow.
    std::vector<AsmLine*> run_l{first};
    if (reg == kD)
        for (AsmLine* x = straight_after(first); x && same_instruction(x, first); x = straight_after(x))
            run_l.push_back(x);
    const size_t l_length = run_l.size();

    // Forward to the next copy: over jumps to labels they are the one way
    // into, and over the target of one conditional branch that is its one
    // way in besides the fall-through. A conditional branch to anywhere else
    // leaves the lines that lead to the copy.
    std::vector<AsmLine*> forward(run_l);
    AsmLine* again = nullptr;
    AsmLine* pending = nullptr;
    for (AsmLine* x = next_instruction(run_l.back(), kWalkToLabel);; x = next_instruction(x, kWalkToLabel)) {
        if (!x || x == first) break;
        if (x->is_label()) {
            if (x == pending) {
                pending = nullptr;
                continue;
            }
            if (!label_passable(x)) break;
            continue;
        }
        if (same_instruction(x, first)) {
            again = x;
            break;
        }
        if (x->writes & (kExit | kPages)) break;
        // The stack pointer moved on one of two ways to R would differ there.
        if ((x->writes & kSP) && (pending || x->untouchable() || !stack_move(x))) break;
        if (x->is_conditional_branch() && !pending && x->target && x->target->refs() &&
            x->target->refs()->lines.size() == 1 && x->target->position > x->position)
            pending = x->target;
        forward.push_back(x);
    }
    reset_walk_state();
    if (!again || again->untouchable()) return 0;
    // R's run as long as L's: the same shifts again.
    std::vector<AsmLine*> run_r{again};
    while (run_r.size() < l_length) {
        AsmLine* y = straight_after(run_r.back());
        if (!y || !same_instruction(y, first) || y->untouchable()) return 0;
        run_r.push_back(y);
    }

    // Backward in step from both runs.
    Between between(forward);
    uint32_t needed = 0;
    {
        uint32_t set = 0;
        for (const AsmLine* x : run_r) {
            needed |= x->reads & kInputs & ~set;
            set |= x->writes;
        }
    }
    uint32_t passed = 0;  // registers a passed line on L's side wrote last
    uint32_t run_l_writes = 0;
    for (const AsmLine* x : run_l) run_l_writes |= x->writes;
    AsmLine* u_start = first;
    for (;;) {
        bool inputs_kept = !(needed & between.written());
        if (inputs_kept)
            for (const AsmLine* x : run_r)
                if (reads_memory(x) && between.memory_changed(x)) inputs_kept = false;
        if (inputs_kept) break;
        // R's run grows back over the lines after L's own, never into them.
        AsmLine* v = straight_before(run_r.front());
        if (!v || between.forward_count() <= l_length || v != between.last() || breaks_run(v)) return 0;
        AsmLine* u = previous_instruction(u_start, false);
        bool slot_match = false;
        while (u && !same_instruction(u, v)) {
            // The reload reads the pushed slot when the lines between leave
            // the stack pointer where the push put it.
            if (between.stack_moved() == 0 && reloads_pushed_value(u, v, needed)) {
                slot_match = true;
                break;
            }
            if ((u->writes & needed) || breaks_run(u)) return 0;
            passed |= u->writes & ~run_l_writes;
            between.add_before(u);
            u = previous_instruction(u, false);
        }
        if (slot_match) {
            // R's side reloads from the stack what L's side pushed: the
            // registers held that value on L's side. The slot must keep it up
            // to the reload (checked with the run's memory reads above).
            run_r.insert(run_r.begin(), v);
            between.drop_last();
            run_l_writes |= v->writes;
            between.add_before(u, v);
            u_start = u;
            needed &= ~v->writes;
            continue;
        }
        if (!u || breaks_run(u)) return 0;
        run_l.insert(run_l.begin(), u);
        run_l_writes |= u->writes;
        between.add_before(u);
        run_r.insert(run_r.begin(), v);
        between.drop_last();
        u_start = u;
        needed = (needed & ~v->writes) | (v->reads & kInputs);
    }
    reset_walk_state();

    // What R's run writes must still hold after it, or be read no more.
    uint32_t run_writes = 0;
    for (const AsmLine* x : run_r) run_writes |= x->writes;
    AsmLine* last = run_r.back();
    if ((run_writes & kCCR) && !flags_dead_after(last, run_writes & kCCR)) return 0;
    // Written after L's own lines, up to R's run.
    const uint32_t changed_since = between.written_from(l_length);
    bool variant = false;
    for (uint32_t w : {kY, kX, kB, kA}) {
        if (!(run_writes & w) || dead_after(last, w)) continue;
        if (changed_since & w) return 0;
        if (passed & w) {
            if (!rule_switched_off('Z', 0)) return 0;
            variant = true;
        }
    }
    if (variant) run_state().rule_id = "Z0";

    for (AsmLine* x : run_r) {
        delete_line(x);
        if (x != again) ++run_state().destructions;
    }
    if (run_r.size() == 1) ++run_state().destructions;
    return 1;
}
