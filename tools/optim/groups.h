// Groups of neighbouring lines and what their instructions do together, so
// that a long walk can pass a whole group of lines that cannot matter to it
// in one step instead of line by line.
//
// A line belongs to one group on each level, by its position: 64 positions'
// worth of lines as number_lines spaces them on the lowest level, 64 groups
// of the level below on each higher one. A group's summary is made when a
// walk first asks for it and kept until a line of the group changes (the
// list operations and line_changed(line) say so) or the lines are numbered
// afresh.
#pragma once

#include <bitset>
#include <cstdint>

#include "tools/optim/asmline.h"
#include "tools/optim/mnemonics.h"

struct GroupSummary {
    AsmLine* first = nullptr;
    AsmLine* last = nullptr;
    // No label, no instruction that branches or leaves the block and no
    // table line: the flow goes through the group from its first line to
    // its last, and comes into it only there.
    bool plain = true;
    bool indirect = false;  // an instruction with a "[" operand
    uint32_t reads = 0;     // the union of its instructions' sets
    uint32_t writes = 0;
    uint32_t other = 0;     // reads and writes of its other lines
    std::bitset<kMnemonicCount> mnemonics;  // the mnemonics of its instructions
    // The operand texts of its memory writes and of its loads into X, Y or A
    // alone, hashed to one bit each.
    std::bitset<256> texts;
    std::bitset<256> load_texts;  // the operand texts of its loads, into any register
};

// The bit of an operand text in GroupSummary::texts.
size_t operand_text_bit(std::string_view text);
// Whether a memory write or a load into X, Y or A of the group may have the operand text `text`.
inline bool may_have_text(const GroupSummary& s, std::string_view text) { return s.texts[operand_text_bit(text)]; }
// Whether a load of the group may have the operand text `text`.
inline bool may_load_text(const GroupSummary& s, std::string_view text) { return s.load_texts[operand_text_bit(text)]; }

// Every summary is dropped (the lines were numbered afresh, or a new block).
void forget_groups();

// Walks forward from `line` over the groups that `line` (and then each line
// after the groups passed) begins, as long as `pass` accepts the group's
// summary; the largest group a line begins is tried first. Returns the first
// line not passed (nullptr after the end of the list).
template <class Pass>
AsmLine* pass_groups_forward(AsmLine* line, Pass pass);
// The same backwards: `line` (and then each line before the groups passed)
// ends the groups tried. Returns the last line not passed.
template <class Pass>
AsmLine* pass_groups_backward(AsmLine* line, Pass pass);

// Implementation of the walks over groups.
namespace group_detail {
constexpr int kLevels = 3;
constexpr int kLowestShift = 38;  // 64 lines of number_lines' spacing
constexpr int kLevelShift = 6;
inline uint64_t group_id(const AsmLine* line, int level) {
    return line->position >> (kLowestShift + kLevelShift * level);
}
// The summary of the group of `level` that `member` belongs to.
const GroupSummary& summary(AsmLine* member, int level);
}  // namespace group_detail

template <class Pass>
AsmLine* pass_groups_forward(AsmLine* line, Pass pass) {
    using namespace group_detail;
    // A line in the middle of a lowest-level group begins no group.
    while (line && !(line->prev && group_id(line->prev, 0) == group_id(line, 0))) {
        bool passed = false;
        for (int level = kLevels - 1; level >= 0 && !passed; --level) {
            if (line->prev && group_id(line->prev, level) == group_id(line, level)) continue;
            const GroupSummary& s = summary(line, level);
            if (pass(s)) {
                line = s.last->next;
                passed = true;
            }
        }
        if (!passed) break;
    }
    return line;
}

template <class Pass>
AsmLine* pass_groups_backward(AsmLine* line, Pass pass) {
    using namespace group_detail;
    while (line && !(line->next && group_id(line->next, 0) == group_id(line, 0))) {
        bool passed = false;
        for (int level = kLevels - 1; level >= 0 && !passed; --level) {
            if (line->next && group_id(line->next, level) == group_id(line, level)) continue;
            const GroupSummary& s = summary(line, level);
            if (pass(s)) {
                line = s.first->prev;
                passed = true;
            }
        }
        if (!passed) break;
    }
    return line;
}
