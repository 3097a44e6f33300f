// Label rules: branches to the next line, tail merging, loads that every
// path into a label already holds, hoisting above a conditional branch,
// loads and stores moved out of loops.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tools/optim/asmline.h"
#include "tools/optim/flow.h"
#include "tools/optim/mnemonics.h"
#include "tools/optim/rules.h"

namespace {

bool same_line(const AsmLine* a, const AsmLine* b) { return a->kind == b->kind && a->text() == b->text(); }

bool is_immediate(std::string_view text) { return !text.empty() && text[0] == '#'; }

// The address of a bit operation: its operand up to the mask.
std::string_view bit_address(std::string_view text) {
    size_t comma = text.rfind(',');
    return comma == std::string_view::npos ? text : text.substr(0, comma);
}

bool is_bit_operation(const AsmLine* x) {
    std::string_view n = mnemonic_name(x);
    return n == "bclr" || n == "bset" || n == "btas";
}

// Registers a line stores: its mnemonic's own reads.
uint32_t stored_registers(const AsmLine* x) { return mnemonic_info(x->kind).reads & (kRegs | kSP); }

// The instruction before a referencing line, passing other lines only.
AsmLine* instruction_just_before(AsmLine* line) {
    for (AsmLine* p = line->prev; p; p = p->prev) {
        if (p->is_label()) return nullptr;
        if (p->is_instruction()) return p;
    }
    return nullptr;
}

// A load after a label, chosen for the rules that make it redundant.
struct LoadChoice {
    AsmLine* load = nullptr;
    uint32_t loaded = 0;      // E: its registers and the flags the next instruction reads
    uint32_t extra_flags = 0; // F: flags it sets that are live after it
    uint32_t read_regs = 0;   // registers and page registers it reads
    std::string byte_before;  // T: for 8-bit loads, the address of the byte before
};

// Whether `size_a` bytes from `a` and `size_b` bytes from `b` overlap.
bool bytes_overlap(long a, long size_a, long b, long size_b) { return b < a + size_a && a < b + size_b; }

// A symbol's name and the offset from it of an operand ("_v+1", "_v",
// "_t-2"): no offset when it is not a number (or the operand is indexed).
struct SymbolOffset {
    std::string_view base;
    std::optional<long> offset;
};
std::optional<SymbolOffset> symbol_offset(std::string_view t) {
    const size_t cut = t.find_first_of("+-", 1);
    const std::string_view base = t.substr(0, cut);
    if (base.empty() || base.find(',') != std::string_view::npos || base[0] == '#' || base[0] == '[') return std::nullopt;
    if (cut == std::string_view::npos) return SymbolOffset{base, 0};
    const std::string_view n = t.substr(cut + 1);
    if (n.empty() || n.find_first_not_of("0123456789") != std::string_view::npos) return SymbolOffset{base, std::nullopt};
    return SymbolOffset{base, t[cut] == '-' ? -leading_number(n) : leading_number(n)};
}

// Whether `size_a` bytes at operand `a` and `size_b` bytes at operand `b`
// overlap: stack slots named either way ("OFST-11,s" and "3,s" in a frame
// of 14), offsets from one symbol by their distance ("_v" and "_v+0", "_t+3"
// and "_t+4"; any two when an offset is not a number). Operands of other
// forms, or of two symbols, are not taken to overlap here. The walks that ask
// stop where SP moves, so stack slots count from the same SP.
bool memory_bytes_overlap(std::string_view a, long size_a, std::string_view b, long size_b) {
    const std::optional<long> sa = stack_slot(a), sb = stack_slot(b);
    if (sa || sb) return sa && sb && bytes_overlap(*sa, size_a, *sb, size_b);
    const std::optional<SymbolOffset> oa = symbol_offset(a), ob = symbol_offset(b);
    if (!oa || !ob || oa->base != ob->base) return false;
    return !oa->offset || !ob->offset || bytes_overlap(*oa->offset, size_a, *ob->offset, size_b);
}

LoadChoice choose_load(AsmLine* label, bool flags_only, bool b_only) {
    LoadChoice choice;
    uint32_t candidates = kRegs, written = 0;
    std::vector<AsmLine*> moves;
    for (AsmLine* x = next_instruction(label, kWalkStraight); x; x = next_instruction(x, kWalkStraight)) {
        if (x->writes & (kMem | kStore | kPC | kSP)) {
            if (!is_flags_free_move(x) || (x->writes & (kPC | kSP))) break;
            if (x->reads & (kX | kY) & ~candidates) break;
            moves.push_back(x);
        } else if (x->writes & kLoad) {
            uint32_t regs = x->writes & kRegs;
            AsmLine* after = next_instruction(x, kWalkIgnoreFlow);
            bool ok = regs && !(regs & ~candidates) && !(x->reads & kRegs & ~candidates) &&
                      !x->untouchable() && after && !is_indirect(x) &&
                      !(x->reads & x->writes & kRegs) && !(x->reads & kPages & written);
            uint32_t flags = x->writes & kCCR, extra = 0;
            if (ok && flags && !regs_dead(x->next, flags)) {
                if (written & flags) ok = false;
                extra = flags;
            }
            // A move before it that writes its bytes, or may (a move or a
            // load through a pointer), leaves it where it is.
            if (ok && !is_immediate(x->text()))
                for (AsmLine* m : moves)
                    if (through_pointer(m) || through_pointer(x) || move_destination(m->text()) == x->text() ||
                        memory_bytes_overlap(x->text(), 2, move_destination(m->text()), 2))
                        ok = false;
            if (ok) {
                choice.load = x;
                choice.loaded = regs | (after->reads & kCCR);
                choice.extra_flags = extra;
                choice.read_regs = x->reads & (kRegs | kSP | kPages);
                bool eight_bit = regs == kB || (!b_only && regs == kA);
                if (eight_bit && !is_immediate(x->text())) choice.byte_before = offset_operand(x->text(), 2);
                break;
            }
        }
        candidates &= ~(x->reads | x->writes);
        written |= x->writes & (flags_only ? kCCR : (kCCR | kPages));
        if (!candidates) break;
    }
    reset_walk_state();
    return choice;
}

// Whether a line met on a path back from a reference holds the chosen value.
Verdict judge_path_line(const LoadChoice& ch, AsmLine* x) {
    const AsmLine* ld = ch.load;
    const std::string& op = ld->text();
    if ((x->writes & kLoad) && x->text() == op && x->writes == ld->writes) return Verdict::Hold;
    if ((x->writes & kStore) && x->text() == op && stored_registers(x) == (ch.loaded & kRegs))
        return Verdict::Hold;
    bool b_load = (ld->writes & kRegs) == kB;
    if (b_load && !ch.byte_before.empty() && x->text() == ch.byte_before &&
        (((x->writes & kLoad) && (x->writes & kD) == kD) || ((x->writes & kStore) && stored_registers(x) == kD)))
        return Verdict::Hold;
    if ((x->writes & (kMem | kStore)) &&
        (x->text() == op || (!ch.byte_before.empty() && x->text() == ch.byte_before)))
        return Verdict::Fail;
    if (is_bit_operation(x)) {
        std::string_view addr = bit_address(x->text());
        bool eight_bit = (ld->writes & kRegs) == kA || (ld->writes & kRegs) == kB;
        if (addr == op || (eight_bit && addr == offset_operand(op, 3))) return Verdict::Fail;
    }
    if (is_flags_free_move(x) && move_destination(x->text()) == op) return Verdict::Fail;
    if (x->writes & (kMem | kStore)) {
        // A write of a byte of the loaded word: the low byte of a word load,
        // or the high byte by a word written at the byte before.
        const std::string_view dest = is_flags_free_move(x) ? move_destination(x->text())
                                      : is_bit_operation(x) ? bit_address(x->text())
                                                            : std::string_view(x->text());
        const uint32_t loaded = ld->writes & kRegs;
        const bool word_load = loaded != kA && loaded != kB;
        const bool word_write = (x->writes & kWord) || mnemonic_name(x) == "movw" ||
                                ((x->writes & kStore) && stored_registers(x) != kA && stored_registers(x) != kB);
        if ((word_load && dest == offset_operand(op, 3)) || (word_write && dest == offset_operand(op, 2)))
            return Verdict::Fail;
        if (memory_bytes_overlap(op, word_load ? 2 : 1, dest, word_write ? 2 : 1)) return Verdict::Fail;
    }
    // A write through a pointer may reach the loaded bytes, and any write
    // may reach bytes loaded through one.
    if ((x->writes & (kMem | kStore)) && (through_pointer(x) || through_pointer(ld))) return Verdict::Fail;
    // A run-time routine may write the operand through the pointer it is given.
    if (x->reads & kCall) return Verdict::Fail;
    if (x->writes & (ch.loaded | ch.read_regs | ch.extra_flags)) return Verdict::Fail;
    return Verdict::Pass;
}

// What rule M4's walks back from a branch found, kept so that a later walk
// that comes to that branch with no other path pending and none of the
// labels the earlier walk met marked can take the verdict instead of
// walking the same lines again (a run of switch statements, each ending
// where the next one loads the switched value, walks back over all the
// ones before it). A verdict holds only for the same chosen load and while
// no line the walk looked at has changed; only long walks are kept.
struct HeldVerdict {
    uint64_t choice = 0;
    bool held = false;
    uint64_t low = 0, high = 0;
    ChangeStamp stamp;
};
std::unordered_map<const AsmLine*, HeldVerdict> held_verdicts;
uint64_t held_era = 0;
constexpr int kKeptWalk = 16;  // lines judged

// The chosen load the verdicts are for: a number that changes when the
// choice does.
struct ChoiceKey {
    std::string text;
    uint32_t writes = 0, loaded = 0, extra_flags = 0, read_regs = 0;
    std::string byte_before;
};
ChoiceKey current_choice;
uint64_t choice_number = 0;

uint64_t choice_of(const LoadChoice& ch) {
    ChoiceKey& k = current_choice;
    if (choice_number == 0 || k.writes != ch.load->writes || k.loaded != ch.loaded ||
        k.extra_flags != ch.extra_flags || k.read_regs != ch.read_regs || k.text != ch.load->text() ||
        k.byte_before != ch.byte_before) {
        k = {ch.load->text(), ch.load->writes, ch.loaded, ch.extra_flags, ch.read_regs, ch.byte_before};
        ++choice_number;
    }
    return choice_number;
}

const HeldVerdict* usable_verdict(const AsmLine* line, uint64_t choice) {
    auto it = held_verdicts.find(line);
    if (it == held_verdicts.end()) return nullptr;
    const HeldVerdict& v = it->second;
    if (v.choice != choice || changed_between(v.stamp, v.low, v.high) || flow_marked_between(v.low, v.high))
        return nullptr;
    return &v;
}

// walk_back with judge_path_line and every held line ending its path. A
// walk that is not over after a few lines starts again from the beginning,
// noting what it looks at and taking or keeping verdicts on the way.
bool walk_back_holding(AsmLine* from, const LoadChoice& ch) {
    const WalkFlagSet flagged;
    pop_path(true);
    int judged = 0;
    AsmLine* x = previous_instruction(from, true);
    for (; x && judged < kKeptWalk; ++judged) {
        const Verdict v = judge_path_line(ch, x);
        if (v == Verdict::Fail) break;
        x = v == Verdict::Hold ? pop_path(false) : previous_instruction(x, true);
        if (!x && v == Verdict::Hold) {
            pop_path(true);
            return true;
        }
    }
    if (judged < kKeptWalk || !x) {
        pop_path(true);
        return false;
    }
    const ChangeStamp stamp = change_stamp();
    if (stamp.era != held_era) {
        held_verdicts.clear();
        held_era = stamp.era;
    }
    const uint64_t choice = choice_of(ch);
    WalkExtent extent;
    extent.add(from);
    pop_path(true);
    bool held = false;
    x = previous_instruction(from, true, extent);
    while (x) {
        const Verdict v = judge_path_line(ch, x);
        if (v == Verdict::Fail) break;
        if (v == Verdict::Hold) {
            x = pop_path(false);
            if (!x) held = true;
            continue;
        }
        if (!held_verdicts.empty() && (x->writes & kBranch) && !paths_pending())
            if (const HeldVerdict* known = usable_verdict(x, choice)) {
                held = known->held;
                extent.add(known->low, known->high);
                break;
            }
        x = previous_instruction(x, true, extent);
    }
    pop_path(true);
    if (from->is_instruction() && (from->writes & kBranch))
        held_verdicts[from] = {choice, held, extent.low, extent.high, stamp};
    return held;
}

bool reference_may_keep(const LoadChoice& ch, const AsmLine* ref) {
    return ref->is_instruction() && (ref->writes & kBranch) &&
           !(ref->writes & (ch.loaded | ch.read_regs));
}

}  // namespace

void delete_dead_chain(AsmLine* line, const AsmLine* keep) {
    while (line && line->is_instruction() && line != keep) {
        // A run-time routine may leave its result in memory (the double
        // arithmetic writes through X), which no register of its row shows.
        if ((line->writes & 0x8AC10) || (line->reads & kCall) || line->untouchable()) return;
        if (!regs_dead(line->next, line->writes & 0x3303DF)) return;
        AsmLine* before = previous_instruction(line, false);
        delete_line(line);
        ++run_state().destructions;
        line = before;
    }
}

bool has_memory_operand(const AsmLine* line) {
    if (line->writes & (kLoad | kTest | kMem)) return true;
    if ((line->writes & (kStore | kBranch | kSP)) || !line->writes || line->text().empty() ||
        line->text()[0] == '#')
        return false;
    const MnemonicInfo& info = mnemonic_info(line->kind);
    std::string_view name = info.name;
    return !(info.reads & kRegList) && name != "tab" && name != "tba" && name != "tfr";
}

int rule_B4(AsmLine*& label, const MnemonicInfo*) {
    AsmLine* branch = instruction_before(label);
    if (!branch || !(branch->writes & kBranch) || branch->target != label) return 0;
    // A counting branch to the next line (dbne b,L1) still counts: it stays.
    if (branch->writes & (kRegs | kSP)) return 0;
    // A bit-test branch reads only PC by its mnemonic (an indexed one reads
    // its index register too); it is handled with bra and jmp below.
    const MnemonicInfo& info = mnemonic_info(branch->kind);
    bool bit_test = info.reads == kPC;
    if (!bit_test && (branch->reads & (kRegs | kCCR))) {
        // A line marked to be kept as written stays, even as a branch to the next line.
        if (branch->untouchable()) return 0;
        AsmLine* before = previous_instruction(branch, false);
        delete_line(branch);
        ++run_state().destructions;
        delete_dead_chain(before);
        return 1;
    }
    if (branch->untouchable()) {
        if (!(branch->reads & kPC) || !regs_dead(label->next, kCCR)) return 0;
        std::string_view op = branch->text();
        size_t last = op.rfind(',');
        size_t cut = (last == std::string_view::npos || last == 0) ? std::string_view::npos
                                                                  : op.rfind(',', last - 1);
        std::string text = "tst ";
        text += op.substr(0, cut);
        AsmLine* test = parse_line(text);
        test->kind |= kUntouchable;
        test->reads |= branch->reads & (kDPage | kEPage | kPPage);
        insert_after(branch, test);
    }
    delete_line(branch);
    ++run_state().destructions;
    return 1;
}

int rule_F0(AsmLine*& label, const MnemonicInfo*) {
    if (!need_group(0x8) || !label->refs()) return 0;
    AsmLine* n = instruction_before(label);
    if (n && n->ends_flow()) n = nullptr;
    AsmLine* n2 = nullptr;
    int match_n = 0, miss_n = 0, match_2 = 0, miss_2 = 0;
    const auto& refs = label->refs()->lines;
    for (size_t i = refs.size(); i-- > 0;) {
        AsmLine* r = refs[i];
        AsmLine* p = r->is_unconditional_branch() ? instruction_just_before(r) : nullptr;
        if (!p) {
            ++miss_n;
            ++miss_2;
            continue;
        }
        bool leaves = p->writes & (kExit | kBranch);
        if (!n2) {
            if (!leaves) {
                n2 = p;
                if (n) ++miss_2;
            } else {
                ++miss_2;
            }
        } else if (same_line(p, n2)) {
            ++match_2;
        } else {
            ++miss_2;
        }
        if (!n) {
            if (leaves) ++miss_n; else n = p;
        } else if (same_line(p, n)) {
            ++match_n;
        } else {
            ++miss_n;
        }
    }
    if (match_n == 0) {
        if (match_2 == 0) return 0;
        n = n2;
        match_n = match_2;
        miss_n = miss_2;
    }
    // A branch standing before the label is left alone: copying it would
    // change the references while they are walked.
    if (!n || (n->writes & (kBranch | kExit))) return 0;
    if (n->reads & kCall) {
        std::string_view name = n->text();
        if ((name.size() > 2 && name[2] == 'b') || name.substr(2, 2) == "jp" ||
            (name.size() > 5 && name[2] == 'e' && name[5] == 'b'))
            return 0;
    }
    std::vector<AsmLine*> snapshot(refs.begin(), refs.end());
    if (miss_n == 0) {
        AsmLine* copy = copy_instruction(n);
        if (n->untouchable()) copy->kind |= kUntouchable;
        insert_after(label, copy);
        std::vector<AsmLine*> doomed;
        for (AsmLine* r : snapshot) {
            AsmLine* p = instruction_just_before(r);
            if (p && p != n) doomed.push_back(p);
        }
        for (AsmLine* p : doomed) {
            delete_line(p);
            ++run_state().destructions;
        }
        delete_line(n);
        return 1;
    }
    AsmLine* fresh = new_label(n, size_t(match_n));
    const int jbr = lookup_mnemonic("jbr");
    const MnemonicInfo& jbr_info = mnemonic_table()[size_t(jbr)];
    for (AsmLine* r : snapshot) {
        if (!r->is_unconditional_branch()) continue;
        AsmLine* p = instruction_just_before(r);
        if (!p || p == n || !same_line(p, n)) continue;
        detach_reference(r);
        r->kind = uint16_t((r->kind & ~kMnemonicMask) | jbr | kNamesLabel);
        r->reads = jbr_info.reads;
        r->writes = jbr_info.writes;
        r->text() = std::string(label_name(fresh));
        line_changed(r);
        attach_reference(fresh, r);
        delete_line(p);
        ++run_state().destructions;
    }
    return 1;
}

int rule_M4(AsmLine*& label, const MnemonicInfo*) {
    if (!need_group(0x8) || !label->refs()) return 0;
    AsmLine* before = instruction_before(label);
    if (before && (before->writes & kPC) && !(before->reads & kPC)) return 0;
    LoadChoice ch = choose_load(label, false, false);
    if (!ch.load) return 0;
    std::vector<AsmLine*> refs(label->refs()->lines.begin(), label->refs()->lines.end());
    for (AsmLine* r : refs)
        if (!reference_may_keep(ch, r)) return 0;
    AsmLine* failed = nullptr;
    for (size_t i = refs.size(); i-- > 0;) {
        AsmLine* r = refs[i];
        if (walk_back_holding(r, ch)) continue;
        if (failed || (r->reads & kPC)) return 0;
        failed = r;
    }
    if (failed && !walk_back_holding(label, ch)) return 0;
    AsmLine* copy = copy_instruction(ch.load);
    AsmLine* place = failed ? failed : label;
    insert_after(place->prev, copy);
    delete_line(ch.load);
    return 1;
}

int rule_M3(AsmLine*& label, const MnemonicInfo*) {
    if (!need_group(0x10)) return 0;
    AsmLine* before = instruction_before(label);
    if (!before || !((before->writes & kExit) || before->is_unconditional_branch())) return 0;
    if (!label->refs() || label->refs()->lines.size() != 1) return 0;
    AsmLine* r = label->refs()->lines[0];
    if (!r->is_conditional_branch()) return 0;
    AsmLine* a = next_instruction(label, kWalkStraight);
    AsmLine* b = next_instruction(r, kWalkStraight);
    reset_walk_state();
    if (!a || !b || a == b) return 0;
    // The hoisted line must not disturb the branch, nor see a register the branch changes.
    if (a->writes & (r->reads | 0xAC30)) return 0;
    if (a->reads & r->writes & (kRegs | kSP | kCCR)) return 0;
    if (a->untouchable() || b->untouchable()) return 0;
    if (a->mnemonic() != b->mnemonic() || a->text() != b->text()) return 0;
    move_after(a, r->prev);
    delete_line(b);
    return 1;
}

int rule_F2(AsmLine*& label, const MnemonicInfo*) {
    if (!need_group(0x8) || !label->refs() || label->refs()->lines.empty()) return 0;
    AsmLine* jump = instruction_before(label);
    if (!jump || !jump->is_unconditional_branch() || !jump->target || !jump->target->refs() ||
        jump->target->refs()->lines.size() != 1 || jump->target->refs()->lines[0] != jump)
        return 0;
    LoadChoice ch = choose_load(label, true, true);
    if (!ch.load) return 0;
    std::vector<AsmLine*> refs(label->refs()->lines.begin(), label->refs()->lines.end());
    for (AsmLine* r : refs)
        if (!reference_may_keep(ch, r)) return 0;
    bool quiet = true;
    AsmLine* store = nullptr;
    auto judge = [&](AsmLine* x, AsmLine*) {
        Verdict v = judge_path_line(ch, x);
        if (v == Verdict::Pass &&
            ((x->writes & kBranch) || (x->text() == ch.load->text() && (x->writes & (kLoad | kTest))) ||
             through_pointer(x) || (x->reads & kCall) || (x->writes & kSP)))
            quiet = false;  // the stored variable may be read here: its store stays
        return v;
    };
    auto then_jump = [&](AsmLine* x) {
        store = x;
        if (pop_path(false) != jump) return -1;
        return pop_path(false) ? -1 : 1;
    };
    for (size_t i = refs.size(); i-- > 0;)
        if (!walk_back(refs[i], judge, then_jump)) return 0;
    if (!regs_dead(jump, ch.load->writes & 0x3CF)) return 0;
    bool sink = false;
    if (quiet && store && refs.size() == 1 && (store->writes & kStore) && !store->untouchable()) {
        const std::string& op = store->text();
        auto judge_store = [&](AsmLine* x, AsmLine* came) {
            if (x == ch.load) return Verdict::Hold;
            if (x->text() == op && (x->writes & (kLoad | kTest | kMem | kStore))) return Verdict::Fail;
            if (is_flags_free_move(x) && x->text().compare(0, op.size(), op) == 0) return Verdict::Fail;
            // The variable may be read through a pointer or by a called routine
            // (leay 0,s; jsr c_lzmp reads the frame): its store must stay in place.
            if ((x->writes & kSP) || (x->reads & kCall) || through_pointer(x)) return Verdict::Fail;
            if ((x->reads & kSP) && mnemonic_name(x).substr(0, 3) == "lea" && !(x->writes & kSP))
                return Verdict::Fail;
            if (x->is_conditional_branch() && x->target && came &&
                next_instruction(x->target, kWalkIgnoreFlow) == came)
                return Verdict::Fail;
            return Verdict::Pass;
        };
        sink = walk_back(store, judge_store, [](AsmLine*) { return 0; });
    }
    insert_after(jump->prev, copy_instruction(ch.load));
    delete_line(ch.load);
    if (sink) move_after(store, refs[0]);
    return 1;
}

namespace {

bool is_call(const AsmLine* x) {
    std::string_view n = mnemonic_name(x);
    return n == "jsr" || n == "bsr" || n == "call" || n == "lbsr" || n == "swi" || n == "trap" || n == "sys";
}

// The store S4 may sink, found by one walk back over the loop.
struct SinkCandidate {
    AsmLine* store = nullptr;            // D
    uint32_t regs = 0;                   // F
    std::string neighbour;               // T
    AsmLine* first_memory = nullptr;     // E
    uint32_t written = 0;                // W
    std::vector<AsmLine*> exits;         // branches of the loop to the line after it
    std::vector<AsmLine*> pointer_uses;  // memory accesses through an index register
};

// Walks back from the loop's branch to its head; false when the loop cannot be handled.
bool find_sink_candidate(AsmLine* head, AsmLine* back, AsmLine* after, uint32_t candidates, SinkCandidate& out) {
    out.written = back->writes & (kRegs | kSP | kPages);
    const WalkFlagSet flagged;
    pop_path(true);
    for (AsmLine* x = previous_instruction(back, true);; x = previous_instruction(x, true)) {
        if (!x || is_call(x)) return false;
        const MnemonicInfo& info = mnemonic_info(x->kind);
        if (x->writes & (kBranch | kExit)) {
            if (!after->is_label() || x->target != after) return false;
            out.exits.push_back(x);
        }
        out.written |= x->writes & (kRegs | kSP | kPages);
        if ((has_memory_operand(x) || (x->writes & kStore)) && through_pointer(x)) out.pointer_uses.push_back(x);
        AsmLine*& d = out.store;
        if (has_memory_operand(x)) {
            if (!out.first_memory) out.first_memory = x;
            candidates &= ~info.reads;
            if (d && ((info.writes & out.regs) || x->text() == out.neighbour ||
                      (is_flags_free_move(x) && x->text().compare(0, out.neighbour.size() + 1, out.neighbour + ",") == 0)))
                d = nullptr;
        } else if (x->writes & kStore) {
            uint32_t stored = info.reads & (kRegs | kSP);
            if (!d) {
                // The lines between the store and the loop branch, walked
                // already, must leave the stored registers as they are: the
                // value stored last in the loop is then what they hold after it.
                if (stored && !(stored & ~candidates) && !(x->writes & 0x13001C) && !(out.written & stored)) {
                    d = x;
                    out.regs = stored;
                    out.neighbour = offset_operand(x->text(), stored);
                }
            } else if (stored == out.regs && x->text() == d->text()) {
                d = nullptr;
            }
        } else if (d && (((x->writes & out.regs) && !(x->reads & x->writes & out.regs)) || x->text() == d->text() ||
                         x->text() == out.neighbour)) {
            d = nullptr;
        }
        if (x == head) return true;
    }
}

// Whether the bytes of operand `a` and of operand `b` (each at most a word)
// may overlap: stack slots and offsets from one symbol by their distance,
// anything else by its base ("_v+1" and "_v", "_t+3" and "_t+4" overlap).
bool operands_may_overlap(std::string_view a, std::string_view b) {
    const std::optional<long> sa = stack_slot(a), sb = stack_slot(b);
    if (sa && sb) return bytes_overlap(*sa, 2, *sb, 2);
    if (!sa && !sb) {
        const std::optional<SymbolOffset> oa = symbol_offset(a), ob = symbol_offset(b);
        if (oa && ob && oa->base == ob->base && oa->offset && ob->offset)
            return bytes_overlap(*oa->offset, 2, *ob->offset, 2);
    }
    return may_alias(a, false, b, false);
}

// Whether some line of the loop, from its branch `back` to its head, may read or
// write the memory the store `d` writes: an operand that overlaps it ("ldd
// _t+3" reads what "stab _t+4" writes, "stx 3,s" writes over "sty 2,s"), or
// any memory operand when `d` stores through a pointer.
bool loop_uses_operand(AsmLine* back, AsmLine* head, const AsmLine* d) {
    const std::string& operand = d->text();
    const WalkFlagSet flagged;
    pop_path(true);
    for (AsmLine* x = previous_instruction(back, true); x; x = previous_instruction(x, true)) {
        if (x != d && (has_memory_operand(x) || (x->writes & (kStore | kMem)))) {
            if (through_pointer(d) || through_pointer(x)) return true;
            const std::string_view text = x->text();
            if (is_flags_free_move(x)) {
                const std::string_view to = move_destination(text);
                const std::string_view from_text = text.substr(0, text.size() - to.size() - (to.empty() ? 0 : 1));
                if (operands_may_overlap(operand, from_text) || operands_may_overlap(operand, to)) return true;
            } else if (operands_may_overlap(operand, text)) {
                return true;
            }
        }
        if (x == head) return false;
    }
    return true;
}

}  // namespace

int rule_S4(AsmLine*& label, const MnemonicInfo*) {
    if (!need_group(0x8) || !label->refs() || label->refs()->lines.size() != 1) return 0;
    AsmLine* back = label->refs()->lines[0];
    if (!back->is_instruction() || !(back->writes & kBranch) || back->position <= label->position) return 0;
    AsmLine* head = next_instruction(label, kWalkStraight);
    AsmLine* after = next_instruction(back, kWalkToLabel | kWalkIgnoreFlow);
    reset_walk_state();
    if (!head || !after || !regs_dead(after, kN | kZ | kV)) return 0;
    uint32_t candidates = kRegs;
    while (candidates) {
        SinkCandidate c;
        bool whole = find_sink_candidate(head, back, after, candidates, c);
        if (!whole) {
            pop_path(true);
            return 0;
        }
        candidates &= ~c.regs;
        AsmLine* d = c.store;
        // Another access through a pointer may read the variable inside the loop.
        for (AsmLine* p : c.pointer_uses)
            if (p != d) {
                pop_path(true);
                return 0;
            }
        if (!d || d->untouchable() || (d->reads & c.written & ~c.regs & (kRegs | kSP | kPages))) {
            pop_path(true);
            if (!c.regs) return 0;
            continue;
        }
        // Paths into the loop that were not walked must hold the stored value already.
        for (AsmLine* p = pop_path(false); p; p = pop_path(false)) {
            AsmLine* y = p;
            while (y) {
                const MnemonicInfo& info = mnemonic_info(y->kind);
                bool stores_f = (y->writes & kStore) && (info.reads & c.regs);
                if ((y->writes & c.regs) || (y->writes & kMem) || stores_f ||
                    ((y->writes & kStore) && y->text() == c.neighbour))
                    break;
                y = previous_instruction(y, false);
            }
            if (!y || y->text() != d->text()) return 0;
            const MnemonicInfo& info = mnemonic_info(y->kind);
            bool loads_f = (y->writes & kLoad) && (y->writes & c.regs) == c.regs;
            bool stores_f = (y->writes & kStore) && (info.reads & (kRegs | kSP)) == c.regs;
            if (!loads_f && !stores_f) return 0;
        }
        pop_path(true);
        uint32_t flags = d->writes & kCCR;
        if (flags && !regs_dead(d->next, flags)) {
            AsmLine* g = previous_instruction(d, false);
            if (!g || !(mnemonic_info(g->kind).writes & c.regs) || !(g->writes & flags) ||
                !regs_dead(d->next, flags & ~g->writes))
                return 0;
        }
        if (loop_uses_operand(back, head, d)) {
            pop_path(true);
            continue;
        }
        pop_path(true);
        move_after(d, back);
        if (!c.exits.empty()) {
            AsmLine* fresh = new_label(d, c.exits.size());
            for (AsmLine* x : c.exits) {
                std::string text(mnemonic_name(x));
                text += ' ';
                size_t comma = x->text().rfind(',');
                if (comma != std::string::npos) text += x->text().substr(0, comma + 1);
                text += label_name(fresh);
                AsmLine* copy = parse_line(text);
                copy->kind |= x->kind & kUntouchable;
                copy->reads |= x->reads & (kDPage | kEPage | kPPage);
                insert_after(x, copy);
                attach_reference(fresh, copy);
                copy->kind |= kNamesLabel;
                delete_line(x);
            }
        }
        return 1;
    }
    return 0;
}
