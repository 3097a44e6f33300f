// Load and clear rules: immediate loads from values the register already
// holds, reloads made redundant, and clears of accumulators, index
// registers and memory combined.
#include <string>

#include "tools/optim/asmline.h"
#include "tools/optim/flow.h"
#include "tools/optim/groups.h"
#include "tools/optim/mnemonics.h"
#include "tools/optim/rules.h"

namespace {

constexpr uint32_t kLoadFlags = kN | kZ | kV;

bool named(const AsmLine* x, std::string_view name) { return x && x->is_instruction() && mnemonic_name(x) == name; }

// A value taken to a signed byte.
long as_byte(long v) { return ((v & 0xFF) ^ 0x80) - 0x80; }

int finish(AsmLine*& line, AsmLine* old, bool modification) {
    line = delete_line(old);
    if (modification) ++run_state().modifications;
    else ++run_state().destructions;
    return 1;
}

// Step 5 of L0: the register already holds the value plus v.
int adjust_by(AsmLine*& line, AsmLine* load, uint32_t target, long v) {
    v = as_byte(v);
    const char letter = target == kA ? 'a' : 'b';
    if (v == 0) {
        // The load would also set N and Z and clear V: it may only go when nothing reads them.
        if (!flags_dead_after(load, kLoadFlags)) return 0;
        return finish(line, load, false);
    }
    if (v != 1 && v != -1) return 0;
    // inc and dec set V on overflow where the load clears it.
    if (!flags_dead_after(load, kV)) return 0;
    std::string text = v == 1 ? "inc" : "dec";
    text += letter;
    insert_text_after(load, text, load);
    return finish(line, load, true);
}

int replace_by(AsmLine*& line, AsmLine* load, const std::string& text) {
    insert_text_after(load, text, load);
    return finish(line, load, true);
}

}  // namespace

int rule_L0(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* load = line;
    const uint32_t target = load->writes & kRegs;
    const std::string_view name = mnemonic_name(load);
    if (load->text().empty()) return 0;
    const bool immediate = load->text()[0] == '#';
    if (immediate && !dead_after(load, kC)) return 0;
    const std::optional<long> value = immediate_value(load->text());
    if (value && *value == 0) {
        AsmLine* after = load;
        if (target & kA) after = insert_text_after(after, "clra", load);
        if (target & kB) insert_text_after(after, "clrb", load);
        return finish(line, load, true);
    }
    if (!value) {
        if (immediate || name.size() != 4 || (load->reads & (kA | kB))) return 0;
        AsmLine* clear = previous_instruction(load, false);
        if (!named(clear, "clr") || clear->text() != load->text() || clear->untouchable()) return 0;
        std::string store = "sta";
        store += name[3];
        insert_text_after(clear, store + " " + clear->text(), clear);
        insert_text_after(clear, target == kA ? "clra" : "clrb", clear);
        delete_line(clear);
        return finish(line, load, true);
    }
    const long n = *value & 0xFFFF;
    long v = target == kA ? (n & 0xFF) : n;
    if (target != kD) v = n & 0xFF;
    uint32_t wanted = target;
    set_walk_flag(true);
    for (AsmLine* p = previous_instruction(load, false); p; p = previous_instruction(p, false)) {
        if (!(p->writes & wanted)) {
            // Straight-line groups that leave the wanted registers alone
            // pass whole (a half of D found, the other may be far back).
            AsmLine* resume = pass_groups_backward(
                p->prev, [&](const GroupSummary& s) { return s.plain && !(s.writes & wanted); });
            p = resume ? resume->next : block_list().head;
            continue;
        }
        const std::string_view pn = mnemonic_name(p);
        const uint32_t regs = p->writes & kRegs;
        if (pn == "inca" || pn == "incb" || pn == "deca" || pn == "decb") {
            const long step = pn[0] == 'i' ? -1 : 1;
            if (target != kD) v += step;
            else if (pn[3] == 'a') v = (v + step * 256) & 0xFFFF;
            else v = (v & 0xFF00) | ((v + step) & 0xFF);
            continue;
        }
        if (pn == "clra" || pn == "clrb") {
            if (target != kD) {
                long b = as_byte(v);
                if (b != 0 && b != 1) return 0;
                return adjust_by(line, load, target, b);
            }
            // D: the half this clear leaves at 0 must already be 0 in n.
            if (!flags_dead_after(load, kLoadFlags)) return 0;
            if (pn == "clra" && ((v >> 8) & 0xFF) == 0 && (wanted & kA))
                return replace_by(line, load, "ldab #" + std::to_string(n & 0xFF));
            if (pn == "clrb" && (v & 0xFF) == 0 && (wanted & kB))
                return replace_by(line, load, "ldaa #" + std::to_string(n >> 8));
            wanted &= ~regs;
            if (!wanted) return 0;
            continue;
        }
        const std::optional<long> k = (p->writes & kLoad) ? immediate_value(p->text()) : std::nullopt;
        if (!k || (regs != kA && regs != kB && regs != kD)) return 0;
        if (target != kD) {
            if (!need_group(0x1)) return 0;
            long byte = regs == kD ? (target == kA ? (*k >> 8) & 0xFF : *k & 0xFF) : *k & 0xFF;
            return adjust_by(line, load, target, v - byte);
        }
        if (regs == kD) return 0;
        if (!flags_dead_after(load, kLoadFlags)) return 0;
        if (regs == kA && (*k & 0xFF) == ((v >> 8) & 0xFF) && (wanted & kA))
            return replace_by(line, load, "ldab #" + std::to_string(n & 0xFF));
        if (regs == kB && (*k & 0xFF) == (v & 0xFF) && (wanted & kB))
            return replace_by(line, load, "ldaa #" + std::to_string(n >> 8));
        wanted &= ~regs;
        if (!wanted) return 0;
    }
    return 0;
}

namespace {

// The names a clear rule works with, by register.
struct ClearNames {
    uint32_t reg;
    const char* clear;       // the register clear
    const char* mem_clear;   // the memory clear of the same size
    const char* store;
    const char* load;
    const char* or_name;
    const char* add_name;    // nullptr: no add form
};

const ClearNames kClears[] = {
    {kA, "clra", "clr", "staa", "ldaa", "oraa", "adda"},
    {kB, "clrb", "clr", "stab", "ldab", "orab", "addb"},
    {kX, "clrx", "clrw", "stx", "ldx", "orx", nullptr},
    {kY, "clry", "clrw", "sty", "ldy", "ory", nullptr},
};

const ClearNames* clear_names(std::string_view name) {
    for (const auto& c : kClears)
        if (name == c.clear) return &c;
    return nullptr;
}

// Backwards from a register clear: an earlier clear of the register, or a
// memory clear that becomes the register clear and a store.
int clear_backwards(AsmLine*& line, const ClearNames& c) {
    AsmLine* clear = line;
    bool read_seen = false;
    for (AsmLine* p = previous_instruction(clear, false); p; p = previous_instruction(p, false)) {
        if (p->writes & c.reg) {
            const std::optional<long> k = (p->writes & kLoad) ? immediate_value(p->text()) : std::nullopt;
            bool zero_half = k && mnemonic_name(p) == std::string_view("ldd") &&
                             ((c.reg == kA && ((*k >> 8) & 0xFF) == 0) || (c.reg == kB && (*k & 0xFF) == 0));
            if ((p->kind == clear->kind || zero_half) && dead_after(clear, kCCR))
                return finish(line, clear, false);
            return 0;
        }
        if (p->reads & c.reg) read_seen = true;
        if (p->is_conditional_branch() && !read_seen) {
            // The walk came back along one of the branch's two ways (a label
            // it names leads back to it): the register must be unread on both.
            if (!p->target || !regs_dead(p->target, c.reg) || !regs_dead(p->next, c.reg)) read_seen = true;
        }
        if (!read_seen && named(p, c.mem_clear) && !p->untouchable() && !(p->reads & c.reg) && dead_after(clear, kCCR)) {
            insert_text_after(p, std::string(c.store) + " " + p->text(), p);
            insert_text_after(p, c.clear, p);
            delete_line(p);
            return finish(line, clear, true);
        }
        if (p->writes & (kExit | kSP)) return 0;
    }
    return 0;
}

// Forwards from a register clear: a later memory clear becomes a store of
// the register, a later "or" or "add" becomes the load, and a clear whose
// value is overwritten unused goes.
int clear_forwards(AsmLine*& line, const ClearNames& c) {
    AsmLine* clear = line;
    bool label_passed = false, branch_passed = false, carry_written = false, flags_read = false;
    bool stored = false;  // the cleared value was stored on the way
    bool needed_at_branch = false;
    for (AsmLine* x = next_instruction(clear, kWalkToLabel); x; x = next_instruction(x, kWalkToLabel)) {
        if (x->is_label()) {
            label_passed = true;
            continue;
        }
        const std::string_view name = mnemonic_name(x);
        const bool nothing_passed = !label_passed && !branch_passed && !stored;
        if (name == c.mem_clear && !label_passed && !(x->reads & c.reg) && !x->untouchable() &&
            (!carry_written || dead_after(x, kC))) {
            insert_text_after(x, std::string(c.store) + " " + x->text(), x);
            delete_line(x);
            ++run_state().modifications;
            return 1;
        }
        if ((name == c.or_name || (c.add_name && name == c.add_name)) && nothing_passed && !flags_read &&
            !x->untouchable() && !(operand_registers(x) & c.reg)) {
            AsmLine* adca = nullptr;
            if (!dead_after(x, kC)) {
                // The add leaves C clear; the load leaves it as it was, which
                // a line in between (cmpa) may have set.
                if (!c.add_name || name != c.add_name || c.reg != kB) return 0;
                adca = next_instruction(x, kWalkStraight);
                if (!named(adca, "adca") || adca->text() != "#0" || !dead_after(adca, kCCR) ||
                    adca->untouchable())
                    return 0;
            }
            insert_text_after(x, std::string(c.load) + " " + x->text(), x);
            delete_line(x);
            if (adca) {
                delete_line(adca);
                ++run_state().destructions;
            }
            return finish(line, clear, false);
        }
        if (x->reads & c.reg) {
            // A store passes on the value unchanged; any other use ends the search.
            if (!(x->writes & kStore) || (x->writes & c.reg)) return 0;
            stored = true;
        }
        if (x->reads & kCCR) flags_read = true;
        if (x->writes & kC) carry_written = true;
        if (x->writes & c.reg) {
            if (stored || needed_at_branch || !dead_after(clear, kCCR)) return 0;
            return finish(line, clear, false);
        }
        if (x->is_conditional_branch()) {
            // A branch to where the cleared register is read keeps the
            // clear; a memory clear further on may still take its value.
            if (!x->target || !regs_dead(x->target, c.reg)) needed_at_branch = true;
            branch_passed = true;
        }
        if (x->writes & kExit) return 0;
    }
    return 0;
}

int clear_rule(AsmLine*& line, const ClearNames& c) {
    if (clear_backwards(line, c)) return 1;
    reset_walk_state();
    if (clear_forwards(line, c)) return 1;
    reset_walk_state();
    AsmLine* before = previous_instruction(line, false);
    reset_walk_state();
    // The rule reports no change, so its own line must stay.
    if (before && !(before->reads & kCall)) delete_dead_chain(before, line);
    return 0;
}

}  // namespace

int rule_C0(AsmLine*& line, const MnemonicInfo* info) {
    const ClearNames* c = clear_names(info->name);
    if (!c) return 0;
    if (c->reg == kA && !(enabled_groups() & 0x1)) {
        // A clra that feeds X or Y waits for its group.
        for (AsmLine* x = next_instruction(line, kWalkStraight); x; x = next_instruction(x, kWalkStraight)) {
            if (x->reads & kA) {
                if ((x->writes & (kX | kY)) && !need_group(0x1)) {
                    reset_walk_state();
                    return 0;
                }
                break;
            }
            if (x->writes & kA) break;
        }
        reset_walk_state();
    }
    return clear_rule(line, *c);
}

int rule_X0(AsmLine*& line, const MnemonicInfo* info) {
    const ClearNames* c = clear_names(info->name);
    if (!c || !(c->reg & (kX | kY))) return 0;
    return clear_rule(line, *c);
}

int rule_W1(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* clear = line;
    bool label_passed = false;
    AsmLine* n = next_instruction(clear, kWalkToLabel);
    if (n && n->is_label()) {
        label_passed = true;
        n = next_instruction(n, kWalkToLabel);
        if (n && n->is_label()) n = nullptr;
    }
    reset_walk_state();
    if (!n) return 0;
    const std::string_view name = mnemonic_name(n);
    const bool steps = clear->writes & (kX | kY);  // clrw 2,x+ and the like
    // The clears go before the store: a register the operand reads as its
    // index (clrw 6,y, ldy 6,y) must keep the address.
    if ((name == "ldd" || name == "ldx" || name == "ldy") && n->text() == clear->text() && !steps &&
        !(clear->reads & n->writes & (kD | kX | kY)) && !n->untouchable()) {
        // The load's flags come from a zero word; the register clears and
        // the store give the same N, Z and V, and clear C as clrw does.
        AsmLine* at = clear->prev;
        if (name == "ldd") {
            at = insert_text_after(at, "clra", clear);
            insert_text_after(at, "clrb", clear);
        } else {
            insert_text_after(at, name == "ldx" ? "clrx" : "clry", clear);
        }
        std::string store = "st";
        store += name.substr(2);
        AsmLine* s = insert_text_after(clear, store + " " + clear->text(), clear);
        if (!label_passed) delete_line(n);
        delete_line(clear);
        line = s;
        run_state().modifications += 2;
        return 1;
    }
    if (name == "clrw" && !n->untouchable()) {
        if (n->text() == clear->text() && !steps) return finish(line, clear, false);
        if (label_passed || !need_group(0x1) || (n->writes & (kX | kY))) return 0;
        const char* regs_clear[2] = {nullptr, nullptr};
        const char* store = nullptr;
        if (regs_dead(clear, kD)) {
            regs_clear[0] = "clra";
            regs_clear[1] = "clrb";
            store = "std";
        } else if (regs_dead(clear, kY) && !(clear->reads & kY)) {
            regs_clear[0] = "clry";
            store = "sty";
        } else if (regs_dead(clear, kX) && !(clear->reads & kX)) {
            regs_clear[0] = "clrx";
            store = "stx";
        } else {
            return 0;
        }
        AsmLine* at = clear->prev;
        for (const char* r : regs_clear)
            if (r) at = insert_text_after(at, r, clear);
        AsmLine* s1 = insert_text_after(clear, std::string(store) + " " + clear->text(), clear);
        insert_text_after(s1, std::string(store) + " " + n->text(), n);
        delete_line(n);
        delete_line(clear);
        line = s1;
        run_state().modifications += 2;
        return 1;
    }
    return 0;
}

namespace {

// An operand in the frame: its address counts from SP ("n,s", "OFST-2,s", "d,s").
bool frame_slot_named(std::string_view operand) {
    const size_t comma = operand.rfind(',');
    if (comma == std::string_view::npos) return false;
    std::string_view base = operand.substr(comma + 1);
    while (!base.empty() && (base.front() == '+' || base.front() == '-')) base.remove_prefix(1);
    while (!base.empty() && (base.back() == '+' || base.back() == '-')) base.remove_suffix(1);
    return base == "s" || base == "sp";
}

// A slot of the block's own frame that no pointer can reach: the block
// never takes an address in its frame.
bool frame_slot_unreachable(std::string_view operand) {
    if (frame_address_seen() || operand.empty() || operand[0] == '[') return false;
    return frame_slot_named(operand);
}

// Whether a write into the frame slot `destination` (which no pointer
// reaches) may reach the pointer word of the indirect operand `indirect`.
// A pointer word in the frame ("[2,s]", "[OFST-4,s]", "[d,s]") at a known
// slot is reached by a write of at most two bytes from the byte before it
// to its last byte; at an unknown offset by any. A pointer word elsewhere
// ("[_p]", "[2,x]") is not in the frame.
bool writes_pointer_word(std::string_view destination, std::string_view indirect) {
    const size_t close = indirect.find(']');
    const std::string_view inner = indirect.substr(1, close == std::string_view::npos ? close : close - 1);
    if (!frame_slot_named(inner)) return false;
    const std::optional<long> pointer = stack_slot(inner);
    const std::optional<long> written = stack_slot(destination);
    if (!pointer || !written) return true;
    return *written >= *pointer - 1 && *written <= *pointer + 1;
}

// Whether `x`, met on a path back from `load`, may have changed the memory
// it reads. The memory reached through an index register or an indirect
// operand may be any: every write may change it, and an indirect operand's
// pointer word as well, which may lie in the frame.
bool changes_operand(const AsmLine* x, const AsmLine* load) {
    if (!(x->writes & (kStore | kMem))) return false;
    const bool indirect = through_pointer(load);
    const bool bracketed = load->text()[0] == '[';
    if (is_flags_free_move(x)) {
        // A move names its source as well: the text up to the destination is no write.
        if (through_pointer(x)) return true;
        const std::string_view destination = move_destination(x->text());
        if (indirect && frame_slot_unreachable(destination))
            return bracketed && writes_pointer_word(destination, load->text());
        return may_alias(destination, false, load->text(), indirect);
    }
    if (indirect && !through_pointer(x) && frame_slot_unreachable(x->text()))
        return bracketed && writes_pointer_word(x->text(), load->text());
    return may_alias(x->text(), through_pointer(x), load->text(), indirect);
}

}  // namespace

namespace {

// Whether the B that `load` loads is next read (straight on), or was last
// read before it, by an instruction that writes X or Y (abx, aby, a
// transfer): such a load waits until the first phase has settled.
bool b_reader_feeds_index(AsmLine* load) {
    AsmLine* next = next_instruction(load, kWalkStraight);
    while (next && !(next->reads & kB) && !(next->writes & kB)) next = next_instruction(next, kWalkStraight);
    reset_walk_state();
    if (next && (next->reads & kB) && (next->writes & (kX | kY))) return true;
    set_walk_flag(true);
    AsmLine* prev = previous_instruction(load, false);
    while (prev && !(prev->reads & kB)) prev = previous_instruction(prev, false);
    reset_walk_state();
    return prev && (prev->writes & (kX | kY));
}

}  // namespace

int rule_L1(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* load = line;
    const std::string_view name = mnemonic_name(load);
    // Loads from memory (plain and global) and address computations (lea).
    const bool global = name.substr(0, 3) == "gld";
    const bool address = name.substr(0, 3) == "lea";
    if (name.substr(0, 2) != "ld" && !global && !address) return 0;
    if (load->text().empty()) return 0;
    AsmLine* before = load->prev;
    while (before && before->is_other()) before = before->prev;
    if (before && before->is_label() && !need_group(0x1)) return 0;
    const uint32_t target = load->writes & (kRegs | kSP);
    // What the operand's value depends on: its index registers and the
    // page register that selects its memory.
    const uint32_t operand_regs = load->reads & (kRegs | kSP | kPages);
    if (!target || (load->reads & target)) return 0;
    if (!(enabled_groups() & 0x1) && target == kB && b_reader_feeds_index(load) && !need_group(0x1)) return 0;
    const bool word = target != kA && target != kB;
    const uint32_t live_flags = [&] {
        uint32_t f = 0;
        for (uint32_t flag : {kN, kZ, kV})
            if ((load->writes & flag) && !flags_dead_after(load, flag)) f |= flag;
        return f;
    }();
    uint32_t flags_between = 0;
    // An immediate operand and an address computation read no memory.
    const bool immediate = load->text()[0] == '#' || address;
    auto judge = [&](AsmLine* x, AsmLine*) {
            if (x->text() == load->text()) {
                if (x->kind == load->kind) return Verdict::Hold;
                // A store to the same memory: a global store for a global load.
                if ((x->writes & kStore) && (mnemonic_info(x->kind).reads & (kRegs | kSP)) == target &&
                    !immediate && !(x->writes & target) && (mnemonic_name(x)[0] == 'g') == global)
                    return Verdict::Hold;
            }
            if (x->writes & (target | operand_regs)) return Verdict::Fail;
            if (!immediate && changes_operand(x, load)) return Verdict::Fail;
            flags_between |= x->writes & (kN | kZ | kV);
            return Verdict::Pass;
        };
    auto on_hold = [](AsmLine*) { return 0; };
    // An immediate load holds only at a load of its text with its mnemonic,
    // which writes its register: straight-line groups that leave the
    // register alone pass whole.
    auto pass_group = [&](const GroupSummary& s) {
        if (!s.plain || (s.writes & (target | operand_regs))) return false;
        flags_between |= s.writes & (kN | kZ | kV);
        return true;
    };
    const bool holds = immediate && !address ? walk_back_groups(load, judge, on_hold, pass_group)
                                             : walk_back(load, judge, on_hold);
    if (holds) {
        if (live_flags & flags_between) {
            // The flags are not the load's any more: an 8-bit test sets N and
            // Z again and clears V, and C, which the load leaves alone.
            if (word || !flags_dead_after(load, kC)) return 0;
            insert_text_after(load, target == kA ? "tsta" : "tstb", load);
            line = delete_line(load);
            ++run_state().modifications;
            return 1;
        }
        if (address && (load->reads & (kRegs | kSP)) == kSP) {
            // The index register holds a stack address: a move through it
            // that follows is marked as reading SP, as the lea's was.
            AsmLine* next = next_instruction(load, 0);
            reset_walk_state();
            if (next && is_flags_free_move(next) && (next->reads & target)) {
                next->reads |= kSP;
                line_changed(next);
            }
        }
        return finish(line, load, false);
    }
    if (!(load->writes & kSP) && dead_after(load, load->writes & (kRegs | kCCR)))
        return finish(line, load, false);
    // Only the flags of the load are used: a store of a register of the same
    // size to the operand, with no flag written since, set them alike.
    if (!(load->writes & kSP) && !immediate && dead_after(load, target)) {
        bool stored = false;
        for (AsmLine* p = previous_instruction(load, false); p; p = previous_instruction(p, false)) {
            if (p->writes & operand_regs) break;
            if (p->text() == load->text() && (p->writes & kStore)) {
                const uint32_t r = mnemonic_info(p->kind).reads & (kRegs | kSP);
                stored = r && ((r == kA || r == kB) == !word);
                break;
            }
            if ((p->writes & (kN | kZ | kV)) || changes_operand(p, load)) break;
        }
        reset_walk_state();
        if (stored && need_group(0x20)) return finish(line, load, false);
    }
    return 0;
}

namespace {

// The bytes a line moves at its memory operand.
long access_size(const AsmLine* x, uint32_t regs) {
    if (x->writes & kWord) return 2;
    return (regs == kA || regs == kB || regs == 0) ? 1 : 2;
}

const char* register_letters(uint32_t r) {
    switch (r) {
    case kA: return "a";
    case kB: return "b";
    case kD: return "d";
    case kX: return "x";
    case kY: return "y";
    default: return nullptr;
    }
}

}  // namespace

int rule_L2(AsmLine*& line, const MnemonicInfo*) {
    AsmLine* load = line;
    const uint32_t target = load->writes & kRegs;
    if (!(load->reads & kSP) || (load->writes & kSP) || is_indirect(load)) return 0;
    std::optional<long> slot = stack_slot(load->text());
    if (!slot || *slot < 0 || !register_letters(target)) return 0;
    if (!flags_dead_after(load, load->writes & kCCR)) return 0;
    if (!need_group(0x10)) return 0;
    const long size = access_size(load, target);
    long o = *slot;
    uint32_t written = 0;
    uint32_t source = 0;
    long source_offset = 0;
    bool from_push = false;
    set_walk_flag(true);
    for (AsmLine* p = previous_instruction(load, false); p; p = previous_instruction(p, false)) {
        if (is_flags_free_move(p)) break;
        if (p->writes & kSP) {
            const std::string_view pn = mnemonic_name(p);
            if (pn.substr(0, 3) != "psh" || p->untouchable()) break;
            const uint32_t pushed = p->reads & kRegs;
            const long pushed_size = (pushed == kA || pushed == kB) ? 1 : 2;
            if (o < pushed_size) {
                if (pushed & written) break;
                if (o + size > pushed_size) break;
                source = pushed;
                source_offset = o;
                from_push = true;
                break;
            }
            o -= pushed_size;
            continue;
        }
        const bool through_stack = (p->reads & kSP) && (p->writes & (kLoad | kStore | kMem));
        if (through_stack) {
            const std::optional<long> o2 = stack_slot(p->text());
            if (!o2) break;
            const uint32_t w = (p->writes & kStore) ? (mnemonic_info(p->kind).reads & kRegs) : (p->writes & kRegs);
            const long psize = access_size(p, w);
            const bool overlaps = *o2 < o + size && o < *o2 + psize;
            if (overlaps) {
                if (!(p->writes & (kLoad | kStore)) || (w & written)) break;
                if (*o2 > o || o + size > *o2 + psize) break;  // only part of the value
                source = w;
                source_offset = o - *o2;
                break;
            }
        } else if ((p->writes & (kStore | kMem)) && through_pointer(p)) {
            break;  // a pointer may reach the stack
        }
        written |= p->writes;
        if ((written & kRegs) == kRegs) break;
    }
    reset_walk_state();
    if (!source) return 0;
    if (!from_push && !need_group(0x20)) return 0;
    if (size == 1) {
        if (source == kD) {
            source = source_offset == 0 ? kA : kB;
            source_offset = 0;
        }
        if ((source != kA && source != kB) || source_offset != 0) return 0;
    } else if (source_offset != 0 || (source != kD && source != kX && source != kY)) {
        return 0;
    }
    if (source == target) return finish(line, load, false);
    std::string text = "tfr ";
    text += register_letters(source);
    text += ',';
    text += register_letters(target);
    line = replace_line(load, text);
    ++run_state().modifications;
    return 1;
}
