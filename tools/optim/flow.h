// Flow walks over the line list: next and previous instructions along the
// flow of control, the pending path set, register liveness, and small
// operand text helpers the rules share.
#pragma once

#include <cstdint>
#include <string>
#include <optional>
#include <string_view>

#include "tools/optim/asmline.h"
#include "tools/optim/groups.h"

// Modes of next_instruction.
// A label ends the walk, and so does a jump to a label with another way in.
constexpr unsigned kWalkStraight = 0x0001;
constexpr unsigned kWalkIgnoreFlow = 0x4000; // plain next instruction of the list
constexpr unsigned kWalkToLabel = 0x8000;    // a label reached is the result

AsmLine* next_instruction(AsmLine* line, unsigned mode);
AsmLine* previous_instruction(AsmLine* line, bool multi);

// The walk flag: while it is set, previous_instruction marks each label it
// passes through its one reference and refuses a label marked already, so
// that a walk round a loop ends. The engine clears it before every rule; a
// rule that walks back over loops sets it. Without it a label is passed
// whatever marks it carries (a label a forward walk reached through a jump
// can then be walked back over).
void set_walk_flag(bool on);
bool walk_flag();
// Sets the walk flag for its lifetime.
class WalkFlagSet {
  public:
    WalkFlagSet() : saved_(walk_flag()) { set_walk_flag(true); }
    ~WalkFlagSet() { set_walk_flag(saved_); }
    WalkFlagSet(const WalkFlagSet&) = delete;
    WalkFlagSet& operator=(const WalkFlagSet&) = delete;

  private:
    bool saved_;
};

constexpr int kPathSlots = 16;
bool push_paths(AsmLine* line);
AsmLine* pop_path(bool reset);
// Whether a path is waiting in the pending path set.
bool paths_pending();
// Whether a label between positions `low` and `high` (inclusive) carries a
// flow mark (true as well when too many labels are marked to look).
bool flow_marked_between(uint64_t low, uint64_t high);

// The positions of the lines a backward walk looked at: from the line
// before the lowest (0 for the head) to the highest, so that a line linked
// in below the lowest counts as well.
struct WalkExtent {
    uint64_t low = UINT64_MAX;
    uint64_t high = 0;
    void add(const AsmLine* line) {
        const uint64_t below = line->prev ? line->prev->position : 0;
        if (below < low) low = below;
        if (line->position > high) high = line->position;
    }
    void add(uint64_t from, uint64_t to) {
        if (from < low) low = from;
        if (to > high) high = to;
    }
};
// previous_instruction adding every line it looks at, and the references
// it sets pending, to `extent`.
AsmLine* previous_instruction(AsmLine* line, bool multi, WalkExtent& extent);

bool regs_dead(AsmLine* line, uint32_t set);
bool regs_dead_walk(AsmLine* line, uint32_t set);

// Marks: bit 0x1 flow marks set, 0x2 liveness marks set.
unsigned& marks_to_clear();
void clear_marks(unsigned bits);
// Drops a label that is going away from the marked set.
void forget_marks(AsmLine* label);
// Clears the marks that are pending; the engine does this before each rule.
void reset_walk_state();

bool is_number(std::string_view text, bool immediate);
std::string offset_operand(std::string_view text, uint32_t kind);
// Position of a branch's jb form among the conditions (2 equal, 12 not equal);
// -1 for a mnemonic without one.
int branch_condition(unsigned kind);

// Flag liveness: true when none of the flags in `flags` (N, Z, V, C bits)
// is read on any path after `line` before being written again. Rules that
// replace instructions by ones setting the flags differently ask this for
// the flags the rewrite changes.
bool flags_dead_after(AsmLine* line, uint32_t flags);
// Registers (and flags) in `set` dead on every path after `line`.
bool dead_after(AsmLine* line, uint32_t set);

// The value of an immediate decimal operand "#n" (optionally signed, nothing
// after it but blanks or a comment); nothing for any other operand.
std::optional<long> immediate_value(std::string_view text);
// A memory write that changes no flag (movb, movw).
bool is_flags_free_move(const AsmLine* line);
// The destination of a memory move's operand text: what follows the source
// ("_w" of "#5,_w", "OFST+6,s" of "#5,OFST+6,s", "4,y" of "2,x,4,y").
std::string_view move_destination(std::string_view text);
// The offset of a stack operand "n,s", "OFST,s" or "OFST+n,s" (the block's
// stack offset value added); nothing for any other operand.
std::optional<long> stack_slot(std::string_view text);
// A memory access through an index register or an indirect operand.
bool through_pointer(const AsmLine* line);
// The registers the operand of `line` reads: its index register (X, Y, SP)
// and an accumulator offset, also where the instruction reads the register
// itself (sty 2,y, staa a,x).
uint32_t operand_registers(const AsmLine* line);
// Whether a write to operand `a` may change the memory of operand `b`.
bool may_alias(std::string_view a, bool a_pointer, std::string_view b, bool b_pointer);
// Inserts the parsed `text` before `line`, with the page reads of `source`.
AsmLine* insert_text_before(AsmLine* line, std::string_view text, const AsmLine* source = nullptr);

// A label the flow can be followed through: it has a single way in (one
// reference and no fall-through), so the instruction before it is known.
bool label_passable(AsmLine* label);
// A label with a single way in that is a jump (or branch) to it: the line
// before it ends the flow and it has one reference.
bool single_entry(const AsmLine* label);
// The leading optionally signed decimal number of an operand (2 of "2,x").
long leading_number(std::string_view text);

// Backward walks over every path into a line.
enum class Verdict { Pass, Hold, Fail };

// Walks every path backwards from `from`. `judge` (line, line the walk came
// from) decides each line met; at a line that holds, `on_hold` says whether
// to fail (-1), go on with the next pending path (0) or stop with success (1).
template <class Judge, class OnHold>
inline bool walk_back(AsmLine* from, Judge judge, OnHold on_hold) {
    const WalkFlagSet flagged;
    pop_path(true);
    AsmLine* came = from;
    AsmLine* x = previous_instruction(from, true);
    while (x) {
        Verdict v = judge(x, came);
        if (v == Verdict::Fail) break;
        if (v == Verdict::Hold) {
            int h = on_hold(x);
            if (h != 0) {
                pop_path(true);
                return h > 0;
            }
            AsmLine* next = pop_path(false);
            if (!next) {
                pop_path(true);
                return true;
            }
            came = nullptr;
            x = next;
            continue;
        }
        came = x;
        x = previous_instruction(x, true);
    }
    pop_path(true);
    return false;
}

// walk_back that also passes, after a line that passes, the straight-line
// groups before it that `pass_group` (a GroupSummary) accepts as a whole.
template <class Judge, class OnHold, class PassGroup>
inline bool walk_back_groups(AsmLine* from, Judge judge, OnHold on_hold, PassGroup pass_group) {
    const WalkFlagSet flagged;
    pop_path(true);
    AsmLine* came = from;
    AsmLine* x = previous_instruction(from, true);
    while (x) {
        Verdict v = judge(x, came);
        if (v == Verdict::Fail) break;
        if (v == Verdict::Hold) {
            int h = on_hold(x);
            if (h != 0) {
                pop_path(true);
                return h > 0;
            }
            AsmLine* next = pop_path(false);
            if (!next) {
                pop_path(true);
                return true;
            }
            came = nullptr;
            x = next;
            continue;
        }
        came = x;
        AsmLine* resume = pass_groups_backward(x->prev, pass_group);
        if (resume != x->prev) {
            // Groups passed: the walk goes on before the first of them.
            if (!resume) break;
            came = resume->next;
            x = previous_instruction(resume->next, true);
        } else {
            x = previous_instruction(x, true);
        }
    }
    pop_path(true);
    return false;
}

