#include "tools/optim/groups.h"

#include <deque>
#include <algorithm>
#include <functional>
#include <vector>

namespace {

using group_detail::group_id;
using group_detail::kLevels;

struct Entry {
    uint64_t era = 0;  // the era the summary was made in; 0: none
    GroupSummary summary;
};

// Per level, the summaries by group number. A deque keeps the summaries in
// place as it grows, so a summary handed out stays where it is while the
// summaries of lower levels are made.
std::deque<Entry> tables[kLevels];
uint64_t era = 1;

// A line the flow goes through from the line before it to the one after
// it, and comes to only from the line before it.
bool plain_line(const AsmLine* line) {
    if (line->is_label()) return false;
    if (line->is_instruction()) return !(line->writes & (kExit | kBranch));
    // A table line names a label: a walk may come to it from elsewhere.
    return !line->target && !(line->kind & kNamesLabel);
}

void add_line(GroupSummary& s, const AsmLine* line) {
    if (line->is_instruction()) {
        if (is_indirect(line)) s.indirect = true;
        s.reads |= line->reads;
        s.writes |= line->writes;
        if (size_t(line->mnemonic()) < kMnemonicCount) s.mnemonics.set(size_t(line->mnemonic()));
        const uint32_t regs = line->writes & kRegs;
        const bool register_load = (line->writes & kLoad) && (regs == kX || regs == kY || regs == kA);
        const bool memory_write = line->writes & (kStore | kMem);
        if (memory_write || register_load) s.texts.set(operand_text_bit(line->text()));
        if (register_load) s.register_load_texts.set(operand_text_bit(line->text()));
        if (memory_write && line->text().compare(0, 1, "#") == 0 && line->text().find(',') == std::string::npos)
            s.immediate_write = true;
    } else if (!line->is_label()) {
        s.other |= line->reads | line->writes;
    }
}

void add_group(GroupSummary& s, const GroupSummary& part) {
    s.indirect = s.indirect || part.indirect;
    s.reads |= part.reads;
    s.writes |= part.writes;
    s.other |= part.other;
    s.mnemonics |= part.mnemonics;
    s.texts |= part.texts;
    s.register_load_texts |= part.register_load_texts;
    s.immediate_write = s.immediate_write || part.immediate_write;
}

// The summary of the group of `member`. No walk passes a group that is not
// plain, so the making stops at the first line (or part) that is not: the
// summary then says only that (its other fields are not filled in).
GroupSummary make_summary(AsmLine* member, int level) {
    const uint64_t id = group_id(member, level);
    auto same = [&](const AsmLine* l) { return l && group_id(l, level) == id; };
    GroupSummary s;
    GroupSummary not_plain;
    not_plain.plain = false;
    if (level == 0) {
        AsmLine* first = member;
        if (!plain_line(first)) return not_plain;
        while (same(first->prev)) {
            first = first->prev;
            if (!plain_line(first)) return not_plain;
        }
        s.first = first;
        for (AsmLine* l = first; same(l); l = l->next) {
            if (!plain_line(l)) return not_plain;
            add_line(s, l);
            s.last = l;
        }
        return s;
    }
    // Higher levels are made of the summaries of the level below.
    const GroupSummary& own = group_detail::summary(member, level - 1);
    if (!own.plain) return not_plain;
    AsmLine* first = own.first;
    while (same(first->prev)) {
        const GroupSummary& part = group_detail::summary(first->prev, level - 1);
        if (!part.plain) return not_plain;
        first = part.first;
    }
    s.first = first;
    for (AsmLine* l = first; same(l);) {
        const GroupSummary& part = group_detail::summary(l, level - 1);
        if (!part.plain) return not_plain;
        add_group(s, part);
        s.last = part.last;
        l = part.last->next;
    }
    return s;
}

}  // namespace

size_t operand_text_bit(std::string_view text) { return std::hash<std::string_view>{}(text) % 256; }

void forget_groups() { ++era; }

namespace {
constexpr uint64_t kChangeLogSize = 64;
uint64_t change_era = 1;
uint64_t change_count = 0;
uint64_t change_log[kChangeLogSize];
// The lines (a line's worth of positions, as number_lines spaces them)
// with a change in the last two windows, a bit each, and where the older
// window began. A record keeps its stretches to the line, and so do the
// bits: a pass of a large block changes more lines than the exact log
// holds, and a bit for many lines would count a change for every record
// that looked anywhere near it (a pass of a hundred thousand lines would
// try tens of thousands again where a small block's tries a few dozen).
// A record's stretches may reach across much of a large block (a label's
// references lie anywhere), so the bits also have a bit for every word of
// them that has one set: a question about a wide stretch reads the words
// at its ends and the summary between them, not every word of the block.
constexpr int kStretchShift = 32;

// Whether a bit from `first` to `last` (both included) is set in `bits`.
bool any_bit(const std::vector<uint64_t>& bits, uint64_t first, uint64_t last) {
    if (bits.empty()) return false;
    last = std::min<uint64_t>(last, bits.size() * 64 - 1);
    for (uint64_t word = first / 64; word <= last / 64; ++word) {
        uint64_t w = bits[word];
        if (word == first / 64) w &= ~uint64_t(0) << (first % 64);
        if (word == last / 64 && last % 64 != 63) w &= (uint64_t(1) << (last % 64 + 1)) - 1;
        if (w) return true;
    }
    return false;
}

struct WindowChanges {
    std::vector<uint64_t> bits;     // a bit a stretch
    std::vector<uint64_t> summary;  // a bit a word of `bits` that is not 0
    bool any = false;               // a bit is set

    void mark(uint64_t position) {
        any = true;
        const uint64_t stretch = position >> kStretchShift;
        const uint64_t word = stretch / 64;
        if (word >= bits.size()) {
            bits.resize(word + 1);
            summary.resize(word / 64 + 1);
        }
        bits[word] |= uint64_t(1) << (stretch % 64);
        summary[word / 64] |= uint64_t(1) << (word % 64);
    }
    // Whether a stretch from `low` to `high` has a change.
    bool marked(uint64_t low, uint64_t high) const {
        if (!any) return false;
        const uint64_t first = low >> kStretchShift;
        const uint64_t last = std::min<uint64_t>(high >> kStretchShift, bits.size() * 64 - 1);
        if (first > last) return false;
        const uint64_t first_word = first / 64;
        const uint64_t last_word = last / 64;
        // The bits of the stretch in the words at its ends.
        const uint64_t from_first = ~uint64_t(0) << (first % 64);
        const uint64_t to_last = ~uint64_t(0) >> (63 - last % 64);
        if (first_word == last_word) return bits[first_word] & from_first & to_last;
        // The words at the ends in part, the ones between whole.
        return (bits[first_word] & from_first) || (bits[last_word] & to_last) ||
               (last_word > first_word + 1 && any_bit(summary, first_word + 1, last_word - 1));
    }
    void clear() {
        bits.clear();
        summary.clear();
        any = false;
    }
    void zero() {
        std::fill(bits.begin(), bits.end(), 0);
        std::fill(summary.begin(), summary.end(), 0);
        any = false;
    }
};

// The changes of the current window, and of both windows together (a
// question reads one set of bits).
WindowChanges current_window;
WindowChanges both_windows;
uint64_t older_window_start = 0;
uint64_t current_window_start = 0;
}  // namespace

ChangeStamp change_stamp() { return {change_era, change_count}; }

void note_change(const AsmLine* line) {
    change_log[change_count++ % kChangeLogSize] = line->position;
    current_window.mark(line->position);
    both_windows.mark(line->position);
}

void forget_changes() {
    ++change_era;
    current_window.clear();
    both_windows.clear();
    older_window_start = current_window_start = change_count;
}

void open_change_window() {
    // The window that ends is the older one now.
    both_windows.bits = current_window.bits;
    both_windows.summary = current_window.summary;
    both_windows.any = current_window.any;
    current_window.zero();
    older_window_start = current_window_start;
    current_window_start = change_count;
}

bool changed_in(ChangeStamp since, const PositionStretch* stretches, int count) {
    if (since.era != change_era) return true;
    if (change_count - since.count <= kChangeLogSize) {
        for (uint64_t i = since.count; i < change_count; ++i) {
            const uint64_t p = change_log[i % kChangeLogSize];
            for (int k = 0; k < count; ++k)
                if (p >= stretches[k].low && p <= stretches[k].high) return true;
        }
        return false;
    }
    if (since.count < older_window_start) return true;
    for (int k = 0; k < count; ++k)
        if (both_windows.marked(stretches[k].low, stretches[k].high)) return true;
    return false;
}

bool changed_between(ChangeStamp since, uint64_t low, uint64_t high) {
    const PositionStretch stretch{low, high};
    return changed_in(since, &stretch, 1);
}

void line_changed(const AsmLine* line) {
    line_changed();
    note_change(line);
    for (int level = 0; level < kLevels; ++level) {
        const uint64_t id = group_id(line, level);
        if (id < tables[level].size()) tables[level][id].era = 0;
    }
}

const GroupSummary& group_detail::summary(AsmLine* member, int level) {
    const uint64_t id = group_id(member, level);
    if (seen_span.on) {
        // The summary tells of every line of the group.
        const int shift = kLowestShift + kLevelShift * level;
        seen_span.add_range(id << shift, ((id + 1) << shift) - 1);
    }
    std::deque<Entry>& table = tables[level];
    if (id >= table.size()) table.resize(id + 1);
    if (table[id].era != era) {
        GroupSummary s = make_summary(member, level);
        table[id].summary = std::move(s);
        table[id].era = era;
    }
    return table[id].summary;
}
