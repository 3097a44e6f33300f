// Store, move and transfer rules: dead stores, loads of a value just
// stored, memory moves split into a load and a store, and transfers folded
// into the load or store next to them.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "tools/optim/asmline.h"
#include "tools/optim/flow.h"
#include "tools/optim/mnemonics.h"
#include "tools/optim/rules.h"

namespace {

constexpr uint32_t kNZV = kN | kZ | kV;

bool named(const AsmLine* x, std::string_view name) { return x && x->is_instruction() && mnemonic_name(x) == name; }

// Registers a store writes to memory: its mnemonic's own reads.
uint32_t stored_registers(const AsmLine* x) { return mnemonic_info(x->kind).reads & (kRegs | kSP); }

// Registers the operand of a line reads (its index registers).

bool is_word_store(const AsmLine* x) {
    const uint32_t r = stored_registers(x);
    return r == kD || r == kX || r == kY || r == kSP;
}

// A line that reads or writes memory through its operand.
bool touches_memory(const AsmLine* x) {
    return has_memory_operand(x) || (x->writes & (kStore | kMem)) || is_indirect(x);
}

// The `size` bytes at stack offset `o` lie within what "leas `release`"
// gives back.
bool released_slot(std::optional<long> o, long size, std::string_view release) {
    const std::optional<long> n = stack_slot(release);
    return o && n && *o >= 0 && *o + size <= *n;
}

// The stack offset a store into the frame writes: its own for "n,s"; for
// "n,x" or "n,y" the index must be set on every way into the store by a lea
// from the stack ("leax m,s"), SP unchanged since.
std::optional<long> frame_offset(AsmLine* store, uint32_t index) {
    if (index == kSP) return stack_slot(store->text());
    if (index != kX && index != kY) return std::nullopt;
    const std::string_view text = store->text();
    const size_t comma = text.find(',');
    if (comma == std::string_view::npos || text.substr(comma) != (index == kX ? ",x" : ",y")) return std::nullopt;
    const std::optional<long> n = immediate_value("#" + std::string(text.substr(0, comma)));
    if (!n) return std::nullopt;
    AsmLine* setter = nullptr;
    const bool found = walk_back(
        store,
        [&](AsmLine* x, AsmLine*) {
            if (x->writes & (kSP | kExit)) return Verdict::Fail;
            return (x->writes & index) ? Verdict::Hold : Verdict::Pass;
        },
        [&](AsmLine* x) {
            if (setter && setter != x) return -1;
            setter = x;
            return 0;
        });
    reset_walk_state();
    if (!found || !setter || mnemonic_name(setter) != (index == kX ? "leax" : "leay")) return std::nullopt;
    const std::optional<long> m = stack_slot(setter->text());
    if (!m) return std::nullopt;
    return *m + *n;
}

int destroy(AsmLine*& line, AsmLine* old) {
    line = delete_line(old);
    ++run_state().destructions;
    return 1;
}

// A store found dead: it goes, or leaves a test or a scratch store when
// its flags are read (the test clears C as well, so C must be unread then).
int drop_dead_store(AsmLine*& line, AsmLine* store) {
    if (!flags_dead_after(store, kNZV)) {
        std::string text;
        const uint32_t r = stored_registers(store);
        if (r == kA || r == kB) {
            if (!flags_dead_after(store, kC)) return 0;
            text = r == kA ? "tsta" : "tstb";
        } else {
            text = std::string(mnemonic_name(store)) + " -2,s";
        }
        AsmLine* before = instruction_before(store);
        insert_text_after(store, text, store);
        line = delete_line(store);
        ++run_state().modifications;
        if (before && !(before->reads & kCall)) delete_dead_chain(before);
        return 1;
    }
    AsmLine* before = previous_instruction(store, false);
    reset_walk_state();
    line = delete_line(store);
    ++run_state().destructions;
    if (before && !(before->reads & kCall) && before->next) delete_dead_chain(before);
    return 1;
}

}  // namespace

int rule_S2(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* store = line;
    if (is_indirect(store) || store->text() == "-2,s" || (store->writes & (kX | kY | kSP))) return 0;
    // A store to a page register: its value is read by the lines that use
    // the page (marked so), and by any access through a pointer, which may
    // reach a page window. Which page a 16-bit store's second byte sets is
    // not told apart: any page read counts.
    const bool page_store = (store->writes & kPages) != 0;
    bool page_read = false;
    const uint32_t stored = stored_registers(store);
    const uint32_t index = operand_registers(store);
    const bool word = is_word_store(store);
    const std::string next_byte = word ? offset_operand(store->text(), 3) : std::string();
    const std::string before_byte = word ? std::string() : offset_operand(store->text(), 2);
    const bool pointer = (index & (kX | kY)) != 0;
    uint32_t holding = stored;
    bool sp_read = false;
    // The walk goes over labels and jumps; one conditional branch may be
    // pending until its target is reached by falling through. While it is
    // pending, the way it takes is not known to overwrite or leave the store.
    AsmLine* pending = nullptr;
    uint32_t holding_at_branch = 0;
    int labels = 0, branches = 0;
    for (AsmLine* x = next_instruction(store, kWalkToLabel); x; x = next_instruction(x, kWalkToLabel)) {
        if (x->is_label()) {
            ++labels;
            if (pending && x == pending->target) pending = nullptr;
            continue;
        }
        if (x == store) break;
        if (page_store && ((x->reads & kPages) || (through_pointer(x) && touches_memory(x)))) page_read = true;
        if (x->is_conditional_branch()) {
            // A bit test (a branch on neither flags nor a register) may read the stored bytes.
            if (pending || !x->target || !(x->reads & (kCCR | kRegs)) || is_indirect(x) || (x->writes & kExit))
                break;
            pending = x;
            holding &= ~x->writes;
            holding_at_branch = holding;
            ++branches;
            continue;
        }
        if (x->is_unconditional_branch()) {
            ++branches;
            continue;
        }
        const std::string_view name = mnemonic_name(x);
        // Loads of the value just stored, from the register that still holds
        // it, on the way from the store alone (no label passed).
        if (stored == kD && labels == 0 && !x->untouchable() && !is_indirect(x)) {
            if (x->text() == next_byte && name == "ldab" && (holding & kB)) {
                if (flags_dead_after(x, kNZV)) {
                    delete_line(x);
                    ++run_state().destructions;
                    return 1;
                }
                if (!flags_dead_after(x, kC)) break;
                replace_line(x, "tstb");
                ++run_state().modifications;
                return 1;
            }
            if (x->text() == next_byte && name == "ldaa" && holding == kD) {
                replace_line(x, "tba");
                ++run_state().modifications;
                return 1;
            }
            if (x->text() == store->text() && name == "ldaa" && (holding & kA) && flags_dead_after(x, kNZV)) {
                delete_line(x);
                ++run_state().destructions;
                return 1;
            }
            if (x->text() == store->text() && name == "ldab" && holding == kD) {
                replace_line(x, "tab");
                ++run_state().modifications;
                return 1;
            }
        }
        if ((x->writes & (kStore | kMem)) && !(x->writes & kBranch) && !is_flags_free_move(x)) {
            // A later store over every byte this one wrote makes it dead.
            const bool covers = x->text() == store->text() ? (is_word_store(x) || !word)
                                                       : (!word && is_word_store(x) && offset_operand(x->text(), 3) == store->text() &&
                                                          !through_pointer(x));
            if (page_store && covers && (x->writes & kStore) && page_read) {
                // The page was used on the way: the later store is the one
                // that may go, when it stores what the register still holds.
                if (pending || labels != 0 || x->mnemonic() != store->mnemonic() || x->text() != store->text() ||
                    holding != stored || x->untouchable() || !flags_dead_after(x, kNZV))
                    break;
                delete_line(x);
                ++run_state().destructions;
                return 1;
            }
            if (covers && !pending && (x->writes & kStore) && !(operand_registers(x) & ~operand_registers(store)))
                return drop_dead_store(line, store);
            // The same store again just before the pending branch's target,
            // the stored registers unchanged up to the branch: moved behind
            // the label it stores on both ways, so the first is dead.
            if (pending && !page_read && x->text() == store->text() && x->mnemonic() == store->mnemonic() && labels == 0 &&
                branches == 1 && holding_at_branch == stored && !x->untouchable()) {
                AsmLine* after = x->next;
                while (after && after->is_other()) after = after->next;
                if (after && after == pending->target && after->refs() && after->refs()->lines.size() == 1 &&
                    flags_dead_after(x, kNZV) && need_group(0x10)) {
                    reset_walk_state();
                    move_after(x, after);
                    drop_dead_store(line, store);
                    return 1;
                }
            }
        }
        if (touches_memory(x)) {
            if (x->reads & kCall) break;
            std::string_view op = x->text();
            if (is_flags_free_move(x) || named(x, "movb") || named(x, "movw")) break;
            if (may_alias(op, through_pointer(x), store->text(), pointer) ||
                (!before_byte.empty() && op == before_byte))
                break;
        }
        if ((x->writes & (index | kSP | kPC | kBranch)) || (x->reads & kCall)) {
            // The frame is left: a slot on the stack nobody read is dead.
            // Only bytes that "leas n,s" releases right before the exit: the
            // bytes above hold the return address the exit reads, and a pull
            // would read the slot into its register.
            const bool frame = !sp_read && !pending && labels == 0 && (x->reads & kSP) && named(x, "leas") &&
                               released_slot(frame_offset(store, index), word ? 2 : 1, x->text());
            if (frame) {
                AsmLine* after = next_instruction(x, kWalkStraight);
                if (after && (after->writes & kExit) && !is_indirect(after)) {
                    reset_walk_state();
                    return drop_dead_store(line, store);
                }
            }
            break;
        }
        if (x->reads & kSP) sp_read = true;
        holding &= ~x->writes;
        if (x->writes & kExit) break;
    }
    reset_walk_state();
    return 0;
}

namespace {

// Splits the two operands of movb and movw; an indexed operand keeps its
// index register ("2,x", "a,y", "1,sp+").
std::pair<std::string, std::string> move_operands(std::string_view text) {
    auto is_index = [](std::string_view t) {
        while (!t.empty() && (t.front() == '+' || t.front() == '-')) t.remove_prefix(1);
        while (!t.empty() && (t.back() == '+' || t.back() == '-')) t.remove_suffix(1);
        return t == "x" || t == "y" || t == "sp" || t == "s" || t == "pc" || t == "pcr";
    };
    size_t first = text.find(',');
    if (first == std::string_view::npos) return {};
    size_t split = first;
    size_t second = text.find(',', first + 1);
    std::string_view after = text.substr(first + 1, second == std::string_view::npos ? std::string_view::npos
                                                                                       : second - first - 1);
    if (is_index(after)) {
        if (second == std::string_view::npos) return {};
        split = second;
    }
    return {std::string(text.substr(0, split)), std::string(text.substr(split + 1))};
}

}  // namespace

int rule_M5(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* move = line;
    if (move->writes & (kRegs | kSP)) return 0;  // auto-increment operands
    const auto [source, dest] = move_operands(move->text());
    if (source.empty() || dest.empty() || source[0] == '[' || dest[0] == '[') return 0;
    AsmLine* load = next_instruction(move, kWalkStraight);
    reset_walk_state();
    if (!load || load->untouchable() || !(load->writes & kLoad) || is_indirect(load)) return 0;
    const uint32_t regs = load->writes & kRegs;
    if (load->reads & regs) return 0;
    const bool byte = mnemonic_name(move) == std::string_view("movb");
    const std::string_view ln = mnemonic_name(load);
    if (byte ? (ln != "ldaa" && ln != "ldab") : (ln != "ldd" && ln != "ldx" && ln != "ldy")) return 0;
    if (load->text() != source && load->text() != dest) return 0;
    if (regs & move->reads) return 0;  // the load would change an index the move uses
    std::string store = "st" + std::string(ln.substr(2));
    // The load sets N, Z and V from the value and the store sets them again from it.
    AsmLine* first = insert_text_after(move, std::string(ln) + " " + source, move);
    insert_text_after(first, store + " " + dest, move);
    delete_line(load);
    line = delete_line(move);
    ++run_state().modifications;
    return 1;
}

int rule_M6(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* move = line;
    if (move->writes & (kRegs | kSP)) return 0;
    const auto [source, dest] = move_operands(move->text());
    if (source.empty() || dest.empty() || dest[0] == '[') return 0;
    AsmLine* store = previous_instruction(move, false);
    reset_walk_state();
    if (!store || !(store->writes & kStore) || is_indirect(store) || store->text() != source) return 0;
    if (operand_registers(store) & (stored_registers(store) | store->writes)) return 0;
    if (is_word_store(store) != (mnemonic_name(move) == std::string_view("movw"))) return 0;
    // The store sets N, Z and V where the move sets no flag.
    if (!flags_dead_after(move, kNZV)) return 0;
    line = replace_line(move, std::string(mnemonic_name(store)) + " " + dest);
    ++run_state().modifications;
    return 1;
}

namespace {

// Source and destination of a transfer between A and B (0 when it is another).
struct Transfer {
    uint32_t from = 0, to = 0;
};

Transfer accumulator_transfer(const AsmLine* t) {
    Transfer r{t->reads & (kRegs | kSP), t->writes & (kRegs | kSP)};
    if (!((r.from == kA && r.to == kB) || (r.from == kB && r.to == kA))) return {};
    return r;
}

}  // namespace

int rule_T1(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* t = line;
    const std::string_view name = mnemonic_name(t);
    if (name == "tfr") {
        const std::string_view op = t->text();
        const size_t comma = op.find(',');
        if (comma != std::string_view::npos) {
            std::string_view a = op.substr(0, comma), b = op.substr(comma + 1);
            const size_t end = b.find_first_of(" \t;");
            if (end != std::string_view::npos) b = b.substr(0, end);
            if (a == b) return destroy(line, t);
        }
    }
    const Transfer tr = accumulator_transfer(t);
    if (!tr.from) return 0;
    // Straight code back to the load: a branch in between leaves with the
    // loaded register, which the narrowed load no longer sets (ldd _v; bcs L1;
    // tfr a,b), and a label lets in a path that never loaded it.
    AsmLine* load = nullptr;
    uint32_t flags_between = 0;
    for (AsmLine* p = t->prev; p; p = p->prev) {
        if (p->is_label()) break;
        if (!p->is_instruction()) continue;
        if (p->writes & (kBranch | kExit)) break;
        if ((p->reads | p->writes) & (kA | kB)) {
            load = p;
            break;
        }
        flags_between |= p->writes & kCCR;
    }
    reset_walk_state();
    // The narrowed load sets the transfer's N, Z and V where the load was: a
    // line in between that sets them (ldy) would leave its own at the reader.
    if ((flags_between & kNZV) && !flags_dead_after(t, kNZV)) return 0;
    if (!load || load->untouchable() || !(load->writes & kLoad) || (load->reads & (kA | kB)) || is_indirect(load))
        return 0;
    const uint32_t loaded = load->writes & kRegs;
    const std::string_view ln = mnemonic_name(load);
    if (!regs_dead(t->next, tr.from)) return 0;
    if (loaded == tr.from && (ln == "ldaa" || ln == "ldab")) {
        // The value goes straight into the destination; the load's flags
        // are the transfer's (the same value).
        const char* text = tr.to == kA ? "ldaa " : "ldab ";
        insert_text_after(load, text + load->text(), load);
        delete_line(load);
        return destroy(line, t);
    }
    if (loaded == kD && ln == "ldd" && flags_dead_after(load, kNZV)) {
        std::string text;
        const std::optional<long> v = immediate_value(load->text());
        if (v) {
            text = tr.to == kB ? "ldab #" + std::to_string((*v >> 8) & 0xFF) : "ldaa #" + std::to_string(*v & 0xFF);
        } else if (load->text().compare(0, 1, "#") == 0) {
            return 0;
        } else {
            text = tr.to == kB ? "ldab " + load->text() : "ldaa " + offset_operand(load->text(), 3);
        }
        insert_text_after(load, text, load);
        delete_line(load);
        line = delete_line(t);
        ++run_state().destructions;
        ++run_state().modifications;
        return 1;
    }
    return 0;
}

int rule_T2(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* t = line;
    const Transfer tr = accumulator_transfer(t);
    if (!tr.from) return 0;
    for (AsmLine* x = next_instruction(t, kWalkStraight); x; x = next_instruction(x, kWalkStraight)) {
        if (x->reads & tr.to) {
            reset_walk_state();
            const bool store = (x->writes & kStore) && stored_registers(x) == tr.to && !x->untouchable();
            const Transfer back = accumulator_transfer(x);
            const bool reverse = back.from == tr.to && back.to == tr.from && !x->untouchable();
            if ((!store && !reverse) || !regs_dead(x->next, tr.to)) return 0;
            // Without the transfer the flags it set are gone; a reverse
            // transfer that sets flags is replaced by one that sets none.
            if (!flags_dead_after(t, kNZV)) return 0;
            if (reverse && !flags_dead_after(x, x->writes & kNZV)) return 0;
            if (store) {
                std::string text = std::string(mnemonic_name(x));
                text.back() = tr.from == kA ? 'a' : 'b';
                AsmLine* n = insert_text_after(x, text + " " + x->text(), x);
                n->kind |= x->kind & kUntouchable;
            } else {
                const char* r = tr.from == kA ? "a" : "b";
                insert_text_after(x, std::string("tfr ") + r + "," + r, x);
            }
            delete_line(x);
            return destroy(line, t);
        }
        if ((x->writes & (tr.from | tr.to)) || (x->writes & kExit)) break;
        if (x->is_unconditional_branch()) {
            // Followed when it is the only way to its target.
            AsmLine* target = x->target;
            AsmLine* before = target ? instruction_before(target) : nullptr;
            if (!target || !target->refs() || target->refs()->lines.size() != 1 || !before || !before->ends_flow())
                break;
            bool other_label = false;
            for (AsmLine* o = before->next; o && o != target; o = o->next) other_label |= o->is_label();
            if (other_label) break;
        } else if (x->writes & kBranch) {
            // A branch away from the copy's reader: the copy must be unused there.
            if (!x->target || !regs_dead(x->target, tr.to)) break;
        }
    }
    reset_walk_state();
    return 0;
}

int rule_S0(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* sex = line;
    if (sex->text().compare(0, 3, "b,d") != 0) return 0;
    if (regs_dead(sex->next, kA)) return destroy(line, sex);
    // Straight code back to the clrb: a branch in between leaves on a path
    // that never meets the sex but would meet the clra, and a label lets in
    // a path with another B.
    for (AsmLine* p = sex->prev; p; p = p->prev) {
        if (p->is_label()) break;
        if (!p->is_instruction()) continue;
        if (p->writes & (kBranch | kExit)) break;
        if (p->writes & kB) {
            reset_walk_state();
            if (!named(p, "clrb")) return 0;
            // clra sets the flags exactly as clrb did.
            insert_text_after(p, "clra", p);
            line = delete_line(sex);
            ++run_state().modifications;
            return 1;
        }
        if ((p->reads | p->writes) & kA) break;
    }
    reset_walk_state();
    return 0;
}

namespace {

// A store or memory move whose destination is a page register (not a call,
// which changes the page registers as a side effect).
bool writes_page_register(const AsmLine* x, uint32_t page) {
    return x->is_instruction() && (x->writes & page) && (x->writes & (kStore | kMem)) && !(x->writes & kSP);
}

// A volatile store may be a write of a page register through its address
// (a register block pointer in C): no page value is known across it.
bool may_write_page_register(const AsmLine* x) {
    return x->is_instruction() && x->untouchable() && (x->writes & (kStore | kMem));
}

}  // namespace

int rule_E4(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* first = line;
    const uint32_t page = first->writes & (kDPage | kEPage | kPPage | kGPage);
    if (!writes_page_register(first, page) || first->untouchable()) return 0;
    const std::string_view name = mnemonic_name(first);
    const bool move = name == "movb" || name == "movw";
    if (move && first->text().compare(0, 1, "#") != 0) return 0;
    // The value stays in the page register while the stored register (or the
    // index of the store) is unchanged and no other write reaches it.
    const uint32_t sources = first->reads & (kRegs | kSP);
    AsmLine* pending = nullptr;   // one conditional branch whose target is still ahead
    bool page_read = false;
    bool read_at_branch = false;  // page_read when the pending branch was passed
    bool left_path = false;       // the walk went on at a branch target, leaving the fall-through
    std::vector<AsmLine*> jumped; // branches whose targets the walk went on at
    AsmLine* came = first;
    // A label entered only by `from` (one reference, no fall-through into it).
    auto entered_only_by = [](AsmLine* label, const AsmLine* from) {
        const auto* refs = label->refs().get();
        if (!refs || refs->lines.size() != 1 || refs->lines[0] != from) return false;
        AsmLine* before = instruction_before(label);
        for (AsmLine* o = before ? before->next : nullptr; o && o != label; o = o->next)
            if (o->is_label()) return false;
        return before && before->ends_flow();
    };
    for (AsmLine* x = next_instruction(first, kWalkToLabel); x; came = x, x = next_instruction(x, kWalkToLabel)) {
        if (x->is_label()) {
            const auto* refs = x->refs().get();
            const size_t count = refs ? refs->lines.size() : 0;
            // The pending branch's target, entered from the path walked so far:
            // both ways in hold the value.
            if (pending && count == 1 && refs->lines[0] == pending && instruction_before(x) == came &&
                !came->ends_flow()) {
                pending = nullptr;
                continue;
            }
            // A label reached only by the jump just followed.
            if (came->is_unconditional_branch() && entered_only_by(x, came)) continue;
            break;
        }
        if (x->is_conditional_branch()) {
            if (pending || (x->writes & kExit) || !x->target) break;
            pending = x;
            read_at_branch = page_read;
            continue;
        }
        bool stop = false;
        if (writes_page_register(x, page)) {
            if (x == first) break;
            if (mnemonic_name(x) == name && x->text() == first->text() && !x->untouchable() &&
                !(x->reads & (kX | kY)) && stored_registers(x) != kD && flags_dead_after(x, x->writes & kCCR)) {
                reset_walk_state();
                delete_line(x);
                ++run_state().destructions;
                return 1;
            }
            // Another value replaces the first one, which no path read: only
            // while every way from the first write runs through this line.
            if (!page_read && !pending && !left_path) {
                reset_walk_state();
                if (!flags_dead_after(first, first->writes & kCCR)) return 0;
                return destroy(line, first);
            }
            stop = true;
        }
        if (x->reads & page) page_read = true;
        // A line that changes the page register in place (bset PPAGE,#1) is
        // a write of another value too.
        if ((x->reads & page) && (x->writes & (kStore | kMem))) stop = true;
        if ((x->writes & (sources | page)) || may_write_page_register(x)) stop = true;
        if (!stop) continue;
        // With a branch pending, the value still holds at its target: the walk
        // goes on there when the branch is the only way in.
        if (!pending || std::find(jumped.begin(), jumped.end(), pending) != jumped.end() ||
            !entered_only_by(pending->target, pending))
            break;
        jumped.push_back(pending);
        x = pending->target;
        came = pending;
        page_read = read_at_branch;
        pending = nullptr;
        left_path = true;
    }
    reset_walk_state();
    return 0;
}

int rule_E5(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* restore = line;
    const uint32_t page = restore->writes & (kDPage | kEPage | kPPage | kGPage);
    if (mnemonic_name(restore) != "movb" || restore->text().compare(0, 5, "1,s+,") != 0) return 0;
    if (!page || !(restore->writes & kMem) || restore->untouchable()) return 0;
    AsmLine* store = nullptr;
    for (AsmLine* p = previous_instruction(restore, false); p; p = previous_instruction(p, false)) {
        if (p->is_conditional_branch() || ((p->reads | p->writes) & kSP) || may_write_page_register(p)) break;
        if (p->writes & page) {
            store = p;
            break;
        }
    }
    reset_walk_state();
    // psha; staa PAGE; ...; movb 1,s+,PAGE: the pushed byte is the value the
    // page register holds already. (A pushed D would leave a byte behind.)
    if (!store || store->untouchable() || !writes_page_register(store, page) || mnemonic_name(store) != "staa")
        return 0;
    AsmLine* push = instruction_before(store);
    if (!named(push, "psha") || push->untouchable()) return 0;
    delete_line(push);
    line = delete_line(restore);
    run_state().destructions += 2;
    AsmLine* load = instruction_before(store);
    if (load && named(load, "ldaa") && !load->untouchable() && load->text().compare(0, 1, "#") == 0 &&
        regs_dead(store->next, kA | kN | kZ | kV)) {
        const std::string text = "movb " + load->text() + "," + store->text();
        insert_text_after(store, text, store);
        delete_line(load);
        delete_line(store);
        ++run_state().destructions;
        ++run_state().modifications;
    }
    return 1;
}
