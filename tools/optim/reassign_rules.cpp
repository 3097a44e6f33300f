// Register reassignment rules: a value loaded into D that only a store, a
// compare or a register branch use is loaded into X or Y instead (L5), and
// a byte loaded into B and used the same way is loaded into A (A6). The
// load and its uses change their mnemonics together; no line is added.
//
// The register given the value is the one a later reload of the same value
// loads (so the reload is no longer needed), or one that an earlier load or
// store of the same operand left holding it (then the load itself goes).
#include <array>
#include <string>
#include <string_view>

#include "tools/optim/asmline.h"
#include "tools/optim/flow.h"
#include "tools/optim/groups.h"
#include "tools/optim/mnemonics.h"
#include "tools/optim/rules.h"

namespace {

// The mnemonics of a register that can take the value over.
struct Target {
    uint32_t reg;
    const char* load;
    const char* store;
    const char* compare;
    char letter;  // register letter of a loop-branch operand
};

// One rule: the register that holds the value at first, its mnemonics, and
// the registers that may take it over.
struct Reassignment {
    uint32_t source;
    const char* load;
    const char* store;
    const char* compare;
    char letter;
    std::array<Target, 2> targets;
    size_t target_count;
    uint32_t target_mask;
};

const Reassignment kWordToIndex = {
    kD, "ldd", "std", "cpd", 'd',
    {{{kX, "ldx", "stx", "cpx", 'x'}, {kY, "ldy", "sty", "cpy", 'y'}}}, 2, kX | kY};
const Reassignment kByteToA = {
    kB, "ldab", "stab", "cmpb", 'b',
    {{{kA, "ldaa", "staa", "cmpa", 'a'}, {}}}, 1, kA};

constexpr std::string_view kRegisterBranches[] = {"dbeq", "dbne", "ibeq", "ibne", "tbeq", "tbne"};

bool named(const AsmLine* x, std::string_view name) { return x && mnemonic_name(x) == name; }

bool is_register_branch(const AsmLine* x) {
    for (std::string_view b : kRegisterBranches)
        if (named(x, b)) return true;
    return false;
}

// An operand whose offset is an accumulator ("a,x", "b,y", "d,s").
bool accumulator_offset(std::string_view text) {
    return text.size() > 1 && (text[0] == 'a' || text[0] == 'b' || text[0] == 'd') && text[1] == ',';
}

// The registers an instruction's operand is indexed by.
uint32_t base_registers(const AsmLine* x) { return operand_registers(x) & (kX | kY | kSP); }

// Whether `x` may change the memory that `reader`'s operand names.
bool changes_memory(const AsmLine* x, const AsmLine* reader) {
    // Calls, traps and pushes may write memory their operand does not name.
    if ((x->reads & kCall) || (x->writes & kSP)) return true;
    if (!(x->writes & (kStore | kMem))) return false;
    if (reader->text().empty() || reader->text()[0] == '#') return false;
    if (is_flags_free_move(x)) {
        // A move names its source first; an indexed one may write anywhere.
        if (through_pointer(x)) return true;
        return may_alias(move_destination(x->text()), false, reader->text(), through_pointer(reader));
    }
    return may_alias(x->text(), through_pointer(x), reader->text(), through_pointer(reader));
}

// Whether some line of a group may change the memory that `reader`'s operand
// names or write one of the registers in `base` (changes_memory for each).
bool group_changes_memory(const GroupSummary& s, const AsmLine* reader, uint32_t base) {
    if ((s.reads & kCall) || (s.writes & (kSP | base))) return true;
    return (s.writes & (kStore | kMem)) && !reader->text().empty() && reader->text()[0] != '#';
}

// Whether `text` is "[" + `inner` + "]".
bool is_indirect_form(std::string_view text, std::string_view inner) {
    return text.size() == inner.size() + 2 && text.front() == '[' && text.back() == ']' &&
           text.substr(1, inner.size()) == inner;
}

// Gives `line` the mnemonic `name`, its register sets exchanging the
// source register for the target one.
void retarget(AsmLine* line, std::string_view name, uint32_t source, uint32_t target) {
    const int index = lookup_mnemonic(name);
    line->kind = uint16_t((line->kind & ~kMnemonicMask) | uint16_t(index));
    if (line->reads & source) line->reads = (line->reads & ~source) | target;
    if (line->writes & source) line->writes = (line->writes & ~source) | target;
    line_changed(line);
}

// What the forward walk from the load found.
struct Walk {
    AsmLine* store = nullptr;
    AsmLine* compare = nullptr;
    AsmLine* branch = nullptr;   // a loop-branch on the register
    AsmLine* reload = nullptr;
    AsmLine* indirect = nullptr;  // the first line reaching memory through the loaded word
    uint32_t written_before_indirect = 0;
    bool reload_exact = false;   // nothing changed the value's memory or address before the reload
    uint32_t written_while_watched = 0;
    uint32_t written_before_reload = 0;
};

// The mnemonic numbers of the loads into the target registers.
std::array<size_t, 2> load_numbers(const Reassignment& r) {
    std::array<size_t, 2> numbers{};
    for (size_t i = 0; i < r.target_count; ++i) numbers[i] = size_t(lookup_mnemonic(r.targets[i].load));
    return numbers;
}

const std::array<size_t, 2>& target_load_numbers(const Reassignment& r) {
    static const std::array<size_t, 2> word = load_numbers(kWordToIndex), byte = load_numbers(kByteToA);
    return &r == &kWordToIndex ? word : byte;
}

// Follows the loaded value forward until it dies. Returns false when a line
// uses it in a way that cannot be reassigned or the flow cannot be followed.
//
// The walk follows the fall-through of a conditional branch first; the
// first branch whose target is entered only from it is kept pending, and
// its target is walked afterwards with what was watched at the branch: the
// value must die, or be used only as the rule allows, on both ways. So is
// a branch to a label it is the one reference of that the fall-through
// reaches as well: the walk along the fall-through ends at the label, where
// the value must be in the registers the branch left it in (a use after the
// label is moved over for both ways, so on both it must read the value),
// and the walk from the label covers what follows for both. A label
// with one reference and a way in by falling through is noted: the branch
// that names it must come later on the walk (a loop back to it), with the
// same registers still holding the value; the walk coming back round to the
// load itself ends the value's life as well.
bool follow_value(AsmLine* load, const Reassignment& r, Walk& w) {
    // Only an operand that may stand between brackets has an indirect form
    // (not an immediate, not an indirect operand itself).
    auto may_be_inner = [](const std::string& t) { return !t.empty() && t[0] != '#' && t[0] != '['; };
    const uint32_t load_base = base_registers(load);
    uint32_t store_base = 0;
    bool load_source_intact = true;  // L's operand still holds the loaded value
    bool store_source_intact = false;
    const std::array<size_t, 2>& target_loads = target_load_numbers(r);
    struct Pending {
        AsmLine* target = nullptr;
        uint32_t watched = 0;
        bool load_source_intact = false;
        bool store_source_intact = false;
        bool fallen_into = false;  // the walk reaches the target as well
        bool met = false;          // and it did
    };
    Pending pending;
    auto walk_path = [&](AsmLine* n, uint32_t watched) -> bool {
        AsmLine* loop_label = nullptr;  // a label reached by falling in whose one branch is still to come
        uint32_t watched_at_loop_label = 0;
        for (;;) {
            n = next_instruction(n, kWalkToLabel);
            if (!n) return false;
            // Round a loop to the load: it loads the register again.
            if (n == load) return !loop_label;
            if (n->is_label()) {
                if (n == pending.target && pending.fallen_into) {
                    // Both ways meet: the one walked brings the value where
                    // the branch left it, and with what it changed.
                    if (loop_label || watched != pending.watched) return false;
                    pending.load_source_intact = pending.load_source_intact && load_source_intact;
                    pending.store_source_intact = pending.store_source_intact && store_source_intact;
                    pending.met = true;
                    return true;
                }
                if (n == loop_label) {
                    // Jumped back to the noted label: the loop holds the value
                    // in the same registers all the way round.
                    return watched == watched_at_loop_label;
                }
                if (single_entry(n)) continue;
                // Other ways into the label bring other values: the value must
                // be dead there (after a reload as well), or the other way is a
                // branch back to it later on this walk.
                if (regs_dead(n, watched)) return !loop_label;
                if (loop_label || w.reload || !n->refs() || n->refs()->lines.size() != 1 ||
                    n->refs()->lines[0]->position < n->position)
                    return false;
                loop_label = n;
                watched_at_loop_label = watched;
                continue;
            }
            if ((n->writes & kExit) || (n->is_unconditional_branch() && !n->target))
                return regs_dead(n, watched) && !loop_label;
            const bool reads_watched = n->reads & watched;
            if (n->writes & kSP) {
                // A call ends the value's life when it writes all that is left.
                if (loop_label) return false;
                if (!watched) return true;
                if (reads_watched) return false;
                return !(n->reads & kSP) && (n->writes & watched) == watched;
            }
            if (reads_watched) {
                if (watched != r.source || n->untouchable()) return false;
                const uint32_t regs_written = n->writes & (kRegs | kSP);
                const bool plain_operand = !accumulator_offset(n->text()) && !regs_written;
                if (!w.store && named(n, r.store) && !(n->reads & kGPage) && plain_operand) {
                    w.store = n;
                    store_base = base_registers(n);
                    store_source_intact = true;
                } else if (!w.compare && named(n, r.compare) && plain_operand) {
                    w.compare = n;
                } else if (!w.branch && is_register_branch(n) && n->text().size() > 1 && n->text()[0] == r.letter &&
                           n->text()[1] == ',') {
                    w.branch = n;
                } else {
                    return false;
                }
            }
            if (n->is_conditional_branch() && watched) {
                if (n->target && n->target == loop_label) {
                    // Back to the noted label with the value where it was.
                    if (watched != watched_at_loop_label) return false;
                    loop_label = nullptr;
                } else if (!pending.target && n->target && n->target->position > n->position &&
                           !regs_dead(n->target, watched) &&
                           (single_entry(n->target) ||
                            (!loop_label && n->target->refs() && n->target->refs()->lines.size() == 1))) {
                    // The value is wanted where the branch goes: that way is
                    // walked once this one is done (or, when this one falls
                    // into it, from where the two meet).
                    pending = Pending{n->target, watched, load_source_intact, store_source_intact,
                                      !single_entry(n->target)};
                } else if (!n->target || !regs_dead(n->target, watched)) {
                    // The value must not be wanted where the branch goes.
                    return false;
                }
            }
            // A later load of the same value into a register that can take it over.
            if (!w.reload && !loop_label && !reads_watched && (n->writes & kLoad) && !(n->writes & (r.source | kSP))) {
                for (size_t i = 0; i < r.target_count; ++i) {
                    const Target& t = r.targets[i];
                    if (!named(n, t.load) || (n->reads & t.reg)) continue;
                    // The same operand names the value; it is the same value
                    // when nothing changed its memory or address on the way.
                    const bool same_as_load = n->text() == load->text() && !(n->writes & load_base) &&
                                              (n->reads & kPages) == (load->reads & kPages);
                    const bool same_as_store = w.store && n->text() == w.store->text() && !(n->writes & store_base);
                    if (same_as_load || same_as_store) {
                        w.reload = n;
                        w.reload_exact = same_as_load ? load_source_intact : store_source_intact;
                    }
                }
            }
            // A line that overwrites a register that could take the value over
            // first asks whether the value is still wanted at all.
            if (watched && n != w.reload && !reads_watched && (n->writes & r.target_mask) && regs_dead(n, watched))
                watched = 0;
            if (!w.indirect && !w.reload && r.target_mask != kA &&
                (is_indirect_form(n->text(), load->text()) || (w.store && is_indirect_form(n->text(), w.store->text()))))
                w.indirect = n;
            if (!w.indirect) w.written_before_indirect |= n->writes;
            // A reload whose memory or address changed on the way may load
            // another value: while the value is wanted it overwrites like any line.
            if (watched && (n != w.reload || (!w.reload_exact && !regs_dead(n, watched))))
                w.written_while_watched |= n->writes;
            if (n != w.reload && !w.reload) w.written_before_reload |= n->writes;
            if (load_source_intact && (changes_memory(n, load) || (n->writes & load_base))) load_source_intact = false;
            if (store_source_intact && w.store && n != w.store &&
                (changes_memory(n, w.store) || (n->writes & store_base)))
                store_source_intact = false;
            if (reads_watched)
                watched = (n->reads & r.source) | (watched & ~n->writes);
            else
                watched &= ~n->writes;
            if (!watched && (w.reload || w.indirect)) return !loop_label;
            if (!watched && !(n->writes & (kExit | kBranch))) {
                const bool indirect_possible =
                    r.target_mask != kA && (may_be_inner(load->text()) || (w.store && may_be_inner(w.store->text())));
                // With the value dead the walk only looks for a reload or an
                // indirect use; straight-line groups with neither (nor a line
                // that would end the walk) add their writes and nothing else.
                // A reload loads the load's or the store's operand text into a
                // register that can take the value over.
                const size_t load_bit = operand_text_bit(load->text());
                const size_t store_bit = w.store ? operand_text_bit(w.store->text()) : load_bit;
                AsmLine* resume = pass_groups_forward(n->next, [&](const GroupSummary& s) {
                    if (!s.plain || (s.writes & kSP) || (indirect_possible && s.indirect)) return false;
                    if (load->position >= s.first->position && load->position <= s.last->position) return false;
                    const bool reload_text = s.register_load_texts[load_bit] || s.register_load_texts[store_bit];
                    for (size_t i = 0; i < r.target_count; ++i)
                        if (s.mnemonics[target_loads[i]] && reload_text) return false;
                    if (load_source_intact && group_changes_memory(s, load, load_base)) return false;
                    if (store_source_intact && w.store && group_changes_memory(s, w.store, store_base)) return false;
                    w.written_before_indirect |= s.writes;
                    w.written_before_reload |= s.writes;
                    return true;
                });
                n = resume ? resume->prev : block_list().tail;
            }
        }
    };
    bool followed = walk_path(load, r.source);
    while (followed && pending.target) {
        // A label the walk should have come to and did not is entered
        // another way, by which the value is not there.
        if (pending.fallen_into && !pending.met) return false;
        const Pending p = pending;
        pending = Pending{};
        load_source_intact = p.load_source_intact;
        store_source_intact = p.store_source_intact;
        followed = walk_path(p.target, p.watched);
    }
    return followed;
}

// An earlier load or store of the load's operand that left the value in a
// target register, with nothing on the way changing it; its register or 0.
uint32_t held_register(AsmLine* load, const Reassignment& r, uint32_t& passed_writes) {
    const uint32_t base = base_registers(load);
    // Of the lines with the operand's text, only the loads into a target
    // register and the memory writes matter; an immediate's text is no
    // memory write's but in a write of the immediate alone.
    const bool immediate = load->text()[0] == '#';
    const size_t text_bit = operand_text_bit(load->text());
    auto may_matter = [&](const GroupSummary& s) {
        if (immediate) return s.immediate_write || s.register_load_texts[text_bit];
        return s.texts[text_bit];
    };
    passed_writes = 0;
    uint32_t found = 0;
    for (AsmLine* p = previous_instruction(load, false); p; p = previous_instruction(p, false)) {
        if (p->text() == load->text() && (p->reads & kPages) == (load->reads & kPages)) {
            for (size_t i = 0; i < r.target_count; ++i) {
                const Target& t = r.targets[i];
                if (named(p, t.load) && !(p->writes & ((kD & ~t.reg) | kSP)) && !(p->reads & t.reg)) found = t.reg;
                if (named(p, t.store)) found = t.reg;
            }
            if (found || (p->writes & (kStore | kMem))) break;
        }
        if ((p->writes & base) || p->is_conditional_branch() || changes_memory(p, load)) break;
        passed_writes |= p->writes;
        // Straight-line groups with no line of the operand's text that
        // matters here and nothing that ends the walk add their writes.
        AsmLine* resume = pass_groups_backward(p->prev, [&](const GroupSummary& s) {
            if (!s.plain || group_changes_memory(s, load, base) || may_matter(s)) return false;
            passed_writes |= s.writes;
            return true;
        });
        p = resume ? resume->next : block_list().head;
    }
    reset_walk_state();
    if (found & passed_writes) return 0;
    return found;
}

const Target& target_of(const Reassignment& r, uint32_t reg) {
    for (size_t i = 0; i < r.target_count; ++i)
        if (r.targets[i].reg == reg) return r.targets[i];
    return r.targets[0];
}

// Moves the uses over to the target register.
void retarget_uses(const Walk& w, const Reassignment& r, const Target& t) {
    if (w.store) retarget(w.store, t.store, r.source, t.reg);
    if (w.compare) retarget(w.compare, t.compare, r.source, t.reg);
    if (w.branch) {
        w.branch->text()[0] = t.letter;
        if (w.branch->reads & r.source) w.branch->reads = (w.branch->reads & ~r.source) | t.reg;
        if (w.branch->writes & r.source) w.branch->writes = (w.branch->writes & ~r.source) | t.reg;
        line_changed(w.branch);
    }
}

int reassign(AsmLine*& line, const Reassignment& r) {
    AsmLine* load = line;
    if (!named(load, r.load) || load->untouchable() || load->text().empty() || (load->reads & kD)) return 0;
    if (accumulator_offset(load->text()) || load->text()[0] == '[') return 0;
    Walk w;
    const bool followed = follow_value(load, r, w);
    reset_walk_state();
    if (!followed) return 0;
    const bool any_use = w.store || w.compare || w.branch;
    if (w.reload) {
        const Target& t = target_of(r, w.reload->writes & (kX | kY | kA));
        // The target register is overwritten at the load: its old value must
        // be dead there, and nothing may overwrite the value while it is used.
        if (!any_use || (w.written_while_watched & t.reg) || (load->reads & t.reg)) return 0;
        if (!dead_after(load, t.reg)) return 0;
        // A counting loop branch changes the register: after it (past the
        // reload too) the register must not be read for the reloaded value.
        if (w.branch && (w.branch->writes & r.source) && !regs_dead(w.branch, t.reg)) return 0;
        const bool reload_goes = w.branch && !(w.branch->writes & r.source) && w.reload_exact && !(w.written_before_reload & t.reg) && !w.reload->untouchable() &&
                                 flags_dead_after(w.reload, w.reload->writes & kCCR);
        retarget(load, t.load, r.source, t.reg);
        retarget_uses(w, r, t);
        if (reload_goes) {
            delete_line(w.reload);
            ++run_state().destructions;
        }
        return 1;
    }
    if (w.indirect) {
        // A pointer used through memory: an index register that is free
        // from the load on takes it, so the indirect access can use it.
        for (const uint32_t reg : {kY, kX}) {
            if ((w.written_while_watched | w.written_before_indirect) & reg) continue;
            if ((load->reads & reg) || !dead_after(load, reg)) continue;
            const Target& t = target_of(r, reg);
            retarget(load, t.load, r.source, t.reg);
            retarget_uses(w, r, t);
            return 1;
        }
    }
    // std -2,s only sets the flags; it waits until the first phase is done.
    if (w.store && w.store->text() == "-2,s" && !need_group(0x1)) return 0;
    uint32_t passed_writes = 0;
    const uint32_t reg = held_register(load, r, passed_writes);
    if (!reg || (w.written_while_watched & reg)) return 0;
    if ((w.store && (w.store->reads & reg)) || (w.compare && (w.compare->reads & reg))) return 0;
    // A loop branch that counts the value changes the register from there
    // on: what the register held must not be wanted after it.
    if (w.branch && (w.branch->writes & r.source) && !regs_dead(w.branch, reg)) return 0;
    // The flags the load set come from the earlier load or store now.
    if ((passed_writes & (kN | kZ | kV)) && !flags_dead_after(load, kN | kZ | kV)) return 0;
    retarget_uses(w, r, target_of(r, reg));
    line = delete_line(load);
    ++run_state().destructions;
    return 1;
}

}  // namespace

int rule_L5(AsmLine*& line, const MnemonicInfo*) { return reassign(line, kWordToIndex); }

int rule_A6(AsmLine*& line, const MnemonicInfo*) { return reassign(line, kByteToA); }
