#include "tools/optim/flow.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "tools/optim/groups.h"
#include "tools/optim/mnemonics.h"

namespace {

unsigned pending_marks = 0;
uint64_t liveness_version = 1;

// Whether an earlier walk proved every register of `set` dead at `label`.
bool proven_dead(const AsmLine* label, uint32_t set) {
    const bool proven = label->proven_version() == liveness_version && !(set & ~label->proven_dead()) && !(set & kSP);
    // The proof stands for lines an earlier walk looked at, which this one
    // does not see.
    if (proven && seen_span.on) seen_span.everywhere();
    return proven;
}

// A table entry naming a label (a data word) leads there from the indexed
// jump that reads its table, " jmp [d,pc]" just before it. A table that no
// such jump reads (its jump gone as unreachable code, or one in another
// section) does not show the path into the label.
bool read_by_table_jump(const AsmLine* entry) {
    const AsmLine* p = entry->prev;
    while (p && p->is_other()) p = p->prev;
    return p && is_table_jump(p);
}

// The labels that carry a mark or a memo, so that clearing touches only them.
std::vector<AsmLine*> marked;

// Sets a flow (0x1) or liveness (0x2) mark on a label.
void mark(AsmLine* label, uint16_t bit) {
    if (!(label->kind & (kFlowMark | kLiveMark))) marked.push_back(label);
    label->kind |= bit;
    pending_marks |= bit;
}
AsmLine* slots[kPathSlots];
uint16_t slot_mask = 0;

bool walk_flag_on = false;
// Labels passed through their one reference without the walk flag since the
// walk state was last reset. Such a chain of labels closes on itself only in
// a loop that nothing outside enters (code that never runs); the count ends
// a walk that would go round one for ever.
size_t followed = 0;
size_t follow_limit = 0;

// Whether one more label may be passed without the walk flag.
bool may_follow() {
    if (++followed <= 64) return true;
    if (!follow_limit) {
        size_t labels = 0;
        for (const AsmLine* l = block_list().first_label.raw(); l; l = l->next_label().raw()) ++labels;
        follow_limit = 4 * labels + 64;
    }
    return followed <= follow_limit;
}

void reset_followed() {
    followed = 0;
    follow_limit = 0;
}
// What a walk looks at goes into `extent` in the walks that ask for it
// (the others pay nothing for it).
template <bool kTrack>
inline AsmLine* seen(WalkExtent* extent, AsmLine* line) {
    if constexpr (kTrack)
        if (line) extent->add(line);
    return line;
}

}  // namespace

unsigned& marks_to_clear() { return pending_marks; }

void line_changed() { ++liveness_version; }

void clear_marks(unsigned bits) {
    for (AsmLine* l : marked) {
        l->kind &= uint16_t(~bits);
        l->reads = 0;
    }
    std::erase_if(marked, [](const AsmLine* l) { return !(l->kind & (kFlowMark | kLiveMark)); });
}

void forget_marks(AsmLine* label) { std::erase(marked, label); }

void set_walk_flag(bool on) { walk_flag_on = on; }
bool walk_flag() { return walk_flag_on; }

void reset_walk_state() {
    reset_followed();
    if (pending_marks) {
        clear_marks(pending_marks);
        pending_marks = 0;
    }
}

AsmLine* next_instruction(AsmLine* line, unsigned mode) {
    while (line) {
        if (!(mode & kWalkIgnoreFlow) && line->is_instruction()) {
            if (line->writes & kExit) return nullptr;
            if (line->is_unconditional_branch()) {
                line = line->target;
                if (!line || (line->kind & kFlowMark)) return nullptr;
                mark(line, kFlowMark);
                if (mode & kWalkToLabel) return line;
                // Straight-line code goes on behind a jump only where the
                // jump is the one way in: a line at a join also runs for the
                // other ways, so a rule must not change it for this one.
                if ((mode & kWalkStraight) && !single_entry(line)) return nullptr;
            }
        }
        line = line->next;
        if (!line) return nullptr;
        if (line->is_label()) {
            if (mode & kWalkToLabel) return line;
            if (mode & kWalkStraight) return nullptr;
        }
        if (line->is_instruction()) return line;
    }
    return nullptr;
}

bool paths_pending() { return slot_mask != 0; }

bool flow_marked_between(uint64_t low, uint64_t high) {
    if (marked.size() > 64) return true;
    for (const AsmLine* l : marked)
        if ((l->kind & kFlowMark) && l->position >= low && l->position <= high) return true;
    return false;
}

namespace {

template <bool kTrack>
bool push_paths_seen(AsmLine* line, WalkExtent* extent) {
    seen<kTrack>(extent, line);
    if (line->is_label()) {
        if (line->kind & kFlowMark) return true;
        mark(line, kFlowMark);
        if (slot_mask == 0xFFFF) return false;
        if (!line->refs()) return true;
        auto& refs = line->refs()->lines;
        for (size_t i = refs.size(); i-- > 0;) {
            int k = 0;
            while (k < kPathSlots && (slot_mask & (1u << k))) ++k;
            if (k == kPathSlots) return false;
            // The way in is seen when the walk takes it up (pop_path): one
            // it never takes cannot change what it finds, and a change to
            // the references is a change at the label, which it has seen.
            slots[k] = seen<kTrack>(extent, refs[i].raw());
            slot_mask |= uint16_t(1u << k);
        }
        return true;
    }
    for (int k = 0; k < kPathSlots; ++k)
        if ((slot_mask & (1u << k)) && slots[k] == line) {
            slot_mask &= uint16_t(~(1u << k));
            return true;
        }
    return false;
}

}  // namespace

bool push_paths(AsmLine* line) { return push_paths_seen<false>(line, nullptr); }

AsmLine* pop_path(bool reset) {
    if (reset) {
        reset_followed();
        if (pending_marks & 0x1) {
            clear_marks(0x1);
            pending_marks &= ~0x1u;
        }
        slot_mask = 0;
        return nullptr;
    }
    for (int k = 0; k < kPathSlots; ++k)
        if (slot_mask & (1u << k)) {
            slot_mask &= uint16_t(~(1u << k));
            if (seen_span.on) seen_span.add(slots[k]->position);
            return slots[k];
        }
    return nullptr;
}

namespace {

template <bool kTrack>
AsmLine* previous_instruction_seen(AsmLine* line, bool multi, WalkExtent* extent) {
    AsmLine* const from = seen<kTrack>(extent, line);
    while (line) {
        line = seen<kTrack>(extent, line->prev);
        if (!line) return nullptr;
        // A line just after a jump or a return is not reached from it (nor
        // from anything before it): it has no instruction before it.
        if (line->ends_flow()) return nullptr;
        if (line->is_label()) {
            AsmLine* label = line;
            if (!label->refs()) return nullptr;
            AsmLine* before = seen<kTrack>(extent, label->prev);
            while (before && before->is_other()) before = seen<kTrack>(extent, before->prev);
            if (!before || before->is_label()) return nullptr;
            if (before->ends_flow()) {
                if (label->refs()->lines.size() == 1) {
                    // Following the only branch to a label can lead round a
                    // loop: under the walk flag a label met twice in one
                    // rule's walk ends it.
                    if (walk_flag_on) {
                        if (label->kind & kFlowMark) return nullptr;
                        mark(label, kFlowMark);
                    } else if (!may_follow()) {
                        return nullptr;
                    }
                    AsmLine* ref = label->refs()->lines[0];
                    if (!ref->is_instruction() && !read_by_table_jump(ref)) return nullptr;
                    line = seen<kTrack>(extent, ref);
                } else {
                    if (!multi || !push_paths_seen<kTrack>(label, extent)) return nullptr;
                    line = pop_path(false);
                    if (!line) return nullptr;
                }
            } else {
                if (!multi || !push_paths_seen<kTrack>(label, extent)) return nullptr;
                line = before;
            }
        }
        if (!line) return nullptr;
        if (line->is_instruction() && (line->writes & kBranch) && multi) push_paths_seen<kTrack>(line, extent);
        // Round a loop the walk can come back to where it started: a line
        // is never its own predecessor (callers delete what they walk past).
        if (line->is_instruction()) return line == from ? nullptr : line;
    }
    return nullptr;
}

}  // namespace

AsmLine* previous_instruction(AsmLine* line, bool multi) { return previous_instruction_seen<false>(line, multi, nullptr); }

AsmLine* previous_instruction(AsmLine* line, bool multi, WalkExtent& extent) {
    return previous_instruction_seen<true>(line, multi, &extent);
}

bool regs_dead_walk(AsmLine* line, uint32_t set) {
    while (line && set) {
        if (line->is_instruction() && (line->writes & kBranch)) {
            AsmLine* t = line->target;
            if (!t) return false;  // leaves the block with registers still wanted
            if (line->reads & kPC) {
                // A branch that reads the set itself (bne after a compare)
                // settles it without a walk of the way it takes.
                if (line->reads & set) return false;
                if (proven_dead(t, set)) {
                    // nothing of set is read on the branch's side
                } else if (!(t->kind & kLiveMark)) {
                    mark(t, kLiveMark);
                    t->reads = set;
                    if (!regs_dead_walk(t, set)) return false;
                } else if (set & ~t->reads) {
                    t->reads |= set;
                    if (!regs_dead_walk(t, set)) return false;
                }
            } else {
                if (((t->kind & kLiveMark) && !(set & ~t->reads)) || proven_dead(t, set)) return true;
                mark(t, kLiveMark);
                t->reads |= set;
                line = t;
            }
        }
        if (!line->is_label() && (line->reads & set)) return false;
        if (!line->is_label() && !(set == kSP && (line->writes & (kSP | kY)) == (kSP | kY)))
            set &= ~line->writes;
        if (line->is_instruction() && (line->writes & kExit) && is_indirect(line)) {
            // Each table entry is walked like a jump to its label, marked so
            // that a table leading back into its own loop ends.
            for (AsmLine* t = line->next; t && !t->is_instruction(); t = t->next) {
                AsmLine* target = t->is_other() ? t->target : nullptr;
                if (!target || ((target->kind & kLiveMark) && !(set & ~target->reads)) || proven_dead(target, set))
                    continue;
                mark(target, kLiveMark);
                target->reads |= set;
                if (!regs_dead_walk(target, set)) return false;
            }
            return true;
        }
        if (line->is_instruction() && (line->writes & kExit)) {
            line = nullptr;
            break;
        }
        // Groups of straight-line code that neither read nor write the set
        // change nothing of the walk.
        line = pass_groups_forward(line->next, [set](const GroupSummary& s) {
            return s.plain && !((s.reads | s.writes | s.other) & set);
        });
        while (line && !line->is_instruction()) {
            if (line->is_label() && (((line->kind & kLiveMark) && !(set & ~line->reads)) || proven_dead(line, set)))
                return true;
            line = line->next;
        }
    }
    return set == 0;
}

bool regs_dead(AsmLine* line, uint32_t set) {
    bool dead = regs_dead_walk(line, set);
    // A walk that proved the whole set dead proved each label's memo dead
    // at that label: later walks stop there, until the block changes. (With
    // SP alone a call does not end the walk, so sets with SP are left out.)
    if (dead && !(set & kSP))
        for (AsmLine* l : marked)
            if (l->kind & kLiveMark) {
                if (l->proven_version() != liveness_version) l->proven_dead() = 0;
                l->proven_dead() |= l->reads;
                l->proven_version() = liveness_version;
            }
    if (pending_marks & 0x2) {
        clear_marks(0x2);
        pending_marks &= ~0x2u;
    }
    return dead;
}

bool is_number(std::string_view text, bool immediate) {
    size_t i = 0;
    if (immediate) {
        if (text.empty() || text[0] != '#') return false;
        i = 1;
    }
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    return i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]));
}

std::string offset_operand(std::string_view text, uint32_t kind) {
    size_t comma = text.find(',');
    std::string_view head = text.substr(0, comma);
    std::string out;
    long value = 0;
    for (size_t i = 0; i < head.size();) {
        char c = head[i];
        bool digit = std::isdigit(static_cast<unsigned char>(c));
        if (c == '+' || c == '-' || (digit && out.empty())) {
            bool negative = c == '-';
            if (!digit) ++i;
            long v = 0;
            while (i < head.size() && std::isdigit(static_cast<unsigned char>(head[i]))) {
                if (v < 100000000) v = v * 10 + (head[i] - '0');
                ++i;
            }
            value = negative ? -v : v;
            continue;
        }
        out += c;
        ++i;
    }
    value += (kind == 1 || kind == 2) ? -1 : 1;
    bool more = comma != std::string_view::npos;
    if (value != 0 || more) {
        if (value >= 0 && !out.empty()) out += '+';
        if (value != 0 || more) out += std::to_string(value);
        if (more) out += text.substr(comma);
    }
    return out;
}

int branch_condition(unsigned kind) {
    static const char* const kForms[] = {"jbcc", "jbcs", "jbeq", "jbge", "jbgt", "jbhi",
                                         "jbhs", "jble", "jblo", "jbls", "jblt", "jbmi",
                                         "jbne", "jbpl", "jbr",  "jbvc", "jbvs", "jmp"};
    std::string name(mnemonic_info(kind).name);
    if (name.size() >= 2 && name[0] == 'l' && name[1] == 'b') name[0] = 'j';
    else if (!name.empty() && name[0] == 'b') name = "j" + name;
    for (int i = 0; i < int(std::size(kForms)); ++i)
        if (name == kForms[i]) return i;
    return -1;
}

bool flags_dead_after(AsmLine* line, uint32_t flags) {
    flags &= kCCR;
    return !flags || regs_dead(line->next, flags);
}

bool dead_after(AsmLine* line, uint32_t set) { return !set || regs_dead(line->next, set); }

std::optional<long> immediate_value(std::string_view text) {
    size_t end = text.find_first_of(" \t;");
    if (end != std::string_view::npos) text = text.substr(0, end);
    if (text.size() < 2 || text[0] != '#') return std::nullopt;
    size_t i = 1;
    bool negative = false;
    if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
    if (i >= text.size()) return std::nullopt;
    long v = 0;
    for (; i < text.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
        if (v < 100000000) v = v * 10 + (text[i] - '0');
    }
    return negative ? -v : v;
}

bool is_flags_free_move(const AsmLine* x) {
    return x->is_instruction() && (x->writes & kMem) && !(x->writes & (kCCR | kStore));
}

std::optional<long> stack_slot(std::string_view text) {
    if (text.size() < 3 || text.substr(text.size() - 2) != ",s") return std::nullopt;
    std::string_view head = text.substr(0, text.size() - 2);
    long base = 0;
    if (head.substr(0, 4) == "OFST") {
        base = stack_offset_value();
        head.remove_prefix(4);
        if (head.empty()) return base;
        if (head[0] != '+' && head[0] != '-') return std::nullopt;
    }
    const std::optional<long> n = immediate_value("#" + std::string(head));
    if (!n) return std::nullopt;
    return base + *n;
}

uint32_t operand_registers(const AsmLine* x) {
    if (!x->is_instruction()) return 0;
    const MnemonicInfo& info = mnemonic_info(x->kind);
    uint32_t regs = x->reads & ~info.reads & (kRegs | kSP);
    // A register the instruction reads itself (sty 2,y, ldx 0,x, staa a,x)
    // is found in the operand's text: an index register after a "," (",x",
    // ",-y", ",sp+"), an accumulator before one ("a,x").
    if (!(x->reads & info.reads & (kRegs | kSP)) || (info.reads & kRegList)) return regs;
    const std::string_view t = x->text();
    if (t.empty() || t[0] == '#') return regs;
    auto lower = [](std::string_view n) {
        std::string name(n);
        for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
        return name;
    };
    for (size_t comma = t.find(','); comma != std::string_view::npos; comma = t.find(',', comma + 1)) {
        size_t i = comma + 1;
        while (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        size_t j = i;
        while (j < t.size() && std::isalpha(static_cast<unsigned char>(t[j]))) ++j;
        if (j < t.size() && t[j] != ',' && t[j] != '+' && t[j] != '-' && t[j] != ']') continue;
        const std::string name = lower(t.substr(i, j - i));
        uint32_t index = name == "x" ? kX : name == "y" ? kY : (name == "s" || name == "sp") ? kSP : 0;
        if (!index && name != "pc" && name != "pcr") continue;
        regs |= index;
        // The offset before it: an accumulator ("b,x", "[d,y]").
        size_t k = comma;
        while (k > 0 && std::isalpha(static_cast<unsigned char>(t[k - 1]))) --k;
        if (k == 0 || t[k - 1] == ',' || t[k - 1] == '[') {
            const std::string offset = lower(t.substr(k, comma - k));
            regs |= offset == "a" ? kA : offset == "b" ? kB : offset == "d" ? kD : 0;
        }
    }
    return regs;
}

bool through_pointer(const AsmLine* x) {
    if (!x->is_instruction()) return false;
    return (operand_registers(x) & (kX | kY)) || is_indirect(x);
}

namespace {
// The part of an operand that names the object: the symbol before any "+"
// or "-" offset, or the index register after the ",".
bool is_index_name(std::string_view reg) {
    while (!reg.empty() && reg.back() == ']') reg.remove_suffix(1);
    // Every name is one to three letters, in either case.
    if (reg.empty() || reg.size() > 3) return false;
    char name[3] = {};
    for (size_t i = 0; i < reg.size(); ++i) {
        const char c = reg[i];
        name[i] = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    }
    const std::string_view lower(name, reg.size());
    return lower == "x" || lower == "y" || lower == "s" || lower == "sp" || lower == "pc" || lower == "pcr";
}

std::string_view operand_base(std::string_view text) {
    for (size_t comma = text.rfind(','); comma != std::string_view::npos; comma = text.rfind(',')) {
        std::string_view reg = text.substr(comma + 1);
        while (!reg.empty() && (reg.front() == '+' || reg.front() == '-')) reg.remove_prefix(1);
        while (!reg.empty() && (reg.back() == '+' || reg.back() == '-')) reg.remove_suffix(1);
        if (is_index_name(reg)) return reg;
        // A bit mask or a branch target after the address (bset, brclr): the
        // address is what comes before it.
        text = text.substr(0, comma);
    }
    size_t cut = text.find_first_of("+-", 1);
    return text.substr(0, cut);
}
}  // namespace

std::string_view move_destination(std::string_view text) {
    const size_t first = text.find(',');
    if (first == std::string_view::npos) return text;
    const size_t second = text.find(',', first + 1);
    std::string_view index = text.substr(first + 1, second == std::string_view::npos ? second : second - first - 1);
    while (!index.empty() && (index.front() == '+' || index.front() == '-')) index.remove_prefix(1);
    while (!index.empty() && (index.back() == '+' || index.back() == '-')) index.remove_suffix(1);
    // An indexed source takes the register after its first ",".
    if (is_index_name(index)) return second == std::string_view::npos ? std::string_view() : text.substr(second + 1);
    return text.substr(first + 1);
}

bool may_alias(std::string_view a, bool a_pointer, std::string_view b, bool b_pointer) {
    if (a_pointer || b_pointer) return true;
    if (a.empty() || b.empty() || a[0] == '#' || b[0] == '#') return a == b;
    return operand_base(a) == operand_base(b);
}

AsmLine* insert_text_before(AsmLine* line, std::string_view text, const AsmLine* source) {
    return insert_text_after(line->prev, text, source);
}

bool label_passable(AsmLine* label) {
    return label->next && previous_instruction(label->next, false) != nullptr;
}

bool single_entry(const AsmLine* label) {
    if (!label->refs() || label->refs()->lines.size() != 1) return false;
    const AsmLine* before = label->prev;
    while (before && before->is_other()) before = before->prev;
    return before && !before->is_label() && before->ends_flow();
}

long leading_number(std::string_view text) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long v = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        if (v < 100000000) v = v * 10 + (text[i] - '0');
        ++i;
    }
    return negative ? -v : v;
}
