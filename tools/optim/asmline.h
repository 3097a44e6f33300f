// The optimiser's line record, its flag and resource bits, and the list
// operations that every rule uses.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tools/optim/label_names.h"

// Resource bits of the read and write sets (registers, flags, effects).
constexpr uint32_t kA = 0x1;
constexpr uint32_t kB = 0x2;
constexpr uint32_t kD = 0x3;
constexpr uint32_t kX = 0x4;
constexpr uint32_t kY = 0x8;
constexpr uint32_t kSP = 0x10;
constexpr uint32_t kPC = 0x20;  // in reads: the branch is conditional
constexpr uint32_t kC = 0x40;
constexpr uint32_t kN = 0x80;
constexpr uint32_t kZ = 0x100;
constexpr uint32_t kV = 0x200;
constexpr uint32_t kCCR = 0x3C0;
constexpr uint32_t kExit = 0x400;     // writes: leaves the block
constexpr uint32_t kBranch = 0x800;   // writes: branch to a label
constexpr uint32_t kRegList = 0x1000; // table only: register-list operands
constexpr uint32_t kHint = 0x2000;    // reads: result hint pseudo-instruction
constexpr uint32_t kMem = 0x2000;     // writes: writes its memory operand
constexpr uint32_t kCall = 0x4000;    // reads: call of a known run-time routine
constexpr uint32_t kLoad = 0x4000;    // writes: loads from its memory operand
constexpr uint32_t kStore = 0x8000;   // writes: stores to its memory operand
constexpr uint32_t kDPage = 0x10000;
constexpr uint32_t kEPage = 0x20000;
constexpr uint32_t kTest = 0x40000;   // writes: compares or tests its memory operand
constexpr uint32_t kMask = 0x80000;   // writes: CCR mask bits
constexpr uint32_t kPPage = 0x100000;
constexpr uint32_t kGPage = 0x200000;
constexpr uint32_t kWord = 0x400000;  // writes: memory operand is a 16-bit word
constexpr uint32_t kRegs = kA | kB | kX | kY;
constexpr uint32_t kPages = kDPage | kEPage | kPPage | kGPage;

// Kind word of a line.
constexpr uint16_t kLabelLine = 0x8000;
constexpr uint16_t kInstrLine = 0x4000;
constexpr uint16_t kOtherLine = 0x2000;
constexpr uint16_t kHasAttached = 0x1000;
constexpr uint16_t kNamesLabel = 0x0800;   // other line: "label: text"; branch: names a block label
constexpr uint16_t kUntouchable = 0x0400;
constexpr uint16_t kLiveMark = 0x0002;     // labels only
constexpr uint16_t kFlowMark = 0x0001;     // labels only
constexpr uint16_t kMnemonicMask = 0x03FF; // instructions only

struct AsmLine;

// The positions that the rules tried on one line looked at, kept while
// `on` (the engine turns it on for each line it tries, see engine.cpp): a
// line is seen whenever a link to it is read (a way in that a walk sets
// pending at a label, when the walk takes it up). The lines a rule can reach
// are reached through links (of the lines, of the list, of the reference
// tables), so a change to the block outside the span cannot change what the
// rules found. The span is a few stretches of positions: a walk that goes
// by a jump to far code looks at two places, not at all between them; a
// position near a stretch widens it, one far from all of them starts a new
// one while there is room, else widens the nearest.
// The positions from `low` to `high`, both included. (No initial values:
// the arrays of them that the engine fills for every line it checks are
// not cleared first.)
struct PositionStretch {
    uint64_t low;
    uint64_t high;
};

struct SeenSpan {
    static constexpr int kParts = 4;
    // Near: within 64 lines as number_lines spaces them.
    static constexpr uint64_t kNear = uint64_t(64) << 32;
    bool on = false;
    uint32_t groups = 0;  // the rule groups asked whether enabled
    // A link read: most fall in or beside the stretch of the one before.
    [[gnu::always_inline]] void add(uint64_t position) {
        if (position >= near_low_ && position <= near_high_) {
            if (position < low_) {
                low_ = position;
                near_low_ = below(position);
            } else if (position > high_) {
                high_ = position;
                near_high_ = above(position);
            }
            return;
        }
        add_elsewhere(position);
    }
    // Every position from `from` to `to` (a group of lines a walk passed whole).
    void add_range(uint64_t from, uint64_t to) {
        add(from);
        if (to > high_) {
            high_ = to;
            near_high_ = above(to);
        }
    }
    // Everything after (before) the last position seen.
    void to_end() {
        if (parts_ == 0) add(0);
        high_ = near_high_ = UINT64_MAX;
    }
    void to_start() {
        if (parts_ == 0) add(UINT64_MAX);
        low_ = near_low_ = 0;
    }
    void everywhere() {
        parts_ = 1;
        last_ = 0;
        low_ = near_low_ = 0;
        high_ = near_high_ = UINT64_MAX;
    }
    // The stretches seen: copies their bounds out; their number.
    int stretches(PositionStretch* out) const {
        for (int i = 0; i < parts_; ++i) {
            out[i].low = i == last_ ? low_ : lows_[i];
            out[i].high = i == last_ ? high_ : highs_[i];
        }
        return parts_;
    }

  private:
    static uint64_t below(uint64_t p) { return p > kNear ? p - kNear : 0; }
    static uint64_t above(uint64_t p) { return p < UINT64_MAX - kNear ? p + kNear : UINT64_MAX; }
    // The stretch the last position went into, at hand; the others in the arrays.
    int parts_ = 0;
    int last_ = 0;
    uint64_t low_ = 1, high_ = 0, near_low_ = 1, near_high_ = 0;
    uint64_t lows_[kParts] = {};
    uint64_t highs_[kParts] = {};
    // A position beside another stretch, or a new stretch, or the nearest
    // stretch widened to it.
    [[gnu::noinline]] void add_elsewhere(uint64_t position) {
        if (parts_ > 0) {
            lows_[last_] = low_;
            highs_[last_] = high_;
        }
        int at = -1;
        for (int i = 0; i < parts_ && at < 0; ++i)
            if (position >= below(lows_[i]) && position <= above(highs_[i])) at = i;
        if (at < 0 && parts_ < kParts) {
            at = parts_++;
            lows_[at] = highs_[at] = position;
        }
        if (at < 0) {
            uint64_t best = UINT64_MAX;
            for (int i = 0; i < parts_; ++i) {
                const uint64_t d = position < lows_[i] ? lows_[i] - position : position - highs_[i];
                if (d < best) {
                    best = d;
                    at = i;
                }
            }
        }
        last_ = at;
        low_ = position < lows_[at] ? position : lows_[at];
        high_ = position > highs_[at] ? position : highs_[at];
        near_low_ = below(low_);
        near_high_ = above(high_);
    }
};
inline SeenSpan seen_span;

// How a link's reading widens the span: a link to the following line that
// is null (the end of the list or chain) stands for everything after; one to
// the preceding line, or a link to the first line, for everything before;
// the links to the last line likewise.
enum class LinkWay { Forward, Backward, First, Last, Other };

// Where the lines live (linelist.cpp). A line is two parts: the part every
// walk reads (links, kind, sets, position), 32 bytes, in one table of such
// parts, and the rest (the operand text, the attached lines) in a second
// table at the same place. A block of a hundred thousand statements has half
// a million lines, and its branches lead anywhere in it: the walks' parts of
// all of them fit in a processor's cache where whole lines would not. A
// label's own fields lie in a third table, a part a label, handed out in
// list order as the lines are: a walk along the label chain reads them close
// together, and the other lines' rests are the smaller. The tables are
// reserved once as address space and taken into use as lines are made; a
// link is the slot's number in the first two (0: none).
namespace line_store {
constexpr size_t kWalkedBytes = 32;
struct Tables {
    char* walked = nullptr;
    char* rest = nullptr;
    char* labels = nullptr;
};
extern Tables tables;

inline uint32_t index_of(const AsmLine* line) {
    return line ? uint32_t(size_t(reinterpret_cast<const char*>(line) - tables.walked) / kWalkedBytes) : 0;
}
inline AsmLine* line_at(uint32_t index) {
    return index ? reinterpret_cast<AsmLine*>(tables.walked + size_t(index) * kWalkedBytes) : nullptr;
}
// The slots' numbers run below this (those taken into use so far).
uint32_t index_limit();
}  // namespace line_store

// A link to a line; reading it notes the line in the seen span.
template <LinkWay kWay>
class LineLink {
  public:
    LineLink() = default;
    LineLink(AsmLine* line) : index_(line_store::index_of(line)) {}
    LineLink& operator=(AsmLine* line) {
        index_ = line_store::index_of(line);
        return *this;
    }
    operator AsmLine*() const { return get(); }
    AsmLine* operator->() const { return get(); }
    inline AsmLine* get() const;
    // The link without noting it (for the list operations' own bookkeeping).
    AsmLine* raw() const { return line_store::line_at(index_); }

  private:
    uint32_t index_ = 0;
};

using NextLink = LineLink<LinkWay::Forward>;
using PrevLink = LineLink<LinkWay::Backward>;
using LineRef = LineLink<LinkWay::Other>;

// A list of references that keeps the first few in itself: most labels
// have one or two, and a walk that comes to a label then reaches them
// without another load from wherever the heap put them.
class RefList {
  public:
    RefList() = default;
    RefList(const RefList&) = delete;
    RefList& operator=(const RefList&) = delete;
    ~RefList() {
        if (data_ != kept_) delete[] data_;
    }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    LineRef& operator[](size_t i) { return data_[i]; }
    const LineRef& operator[](size_t i) const { return data_[i]; }
    LineRef* begin() { return data_; }
    LineRef* end() { return data_ + size_; }
    const LineRef* begin() const { return data_; }
    const LineRef* end() const { return data_ + size_; }
    LineRef& back() { return data_[size_ - 1]; }
    void push_back(AsmLine* line) {
        if (size_ == capacity_) grow(2 * size_t(capacity_));
        data_[size_++] = line;
    }
    void pop_back() { --size_; }
    void clear() { size_ = 0; }
    void reserve(size_t count) {
        if (count > capacity_) grow(count);
    }

  private:
    static constexpr uint32_t kKept = 2;
    void grow(size_t count) {
        LineRef* data = new LineRef[count];
        for (uint32_t i = 0; i < size_; ++i) data[i] = data_[i].raw();
        if (data_ != kept_) delete[] data_;
        data_ = data;
        capacity_ = uint32_t(count);
    }
    uint32_t size_ = 0;
    uint32_t capacity_ = kKept;
    LineRef* data_ = kept_;
    LineRef kept_[kKept];
};

// The lines that name a label (branches and table lines).
struct LabelRefs {
    RefList lines;
};

// A label's own fields, in the line store's third table: a line has a part
// once they are first asked for (a label when it is put in the chain).
struct LabelPart {
    NextLink next_label;   // label chain, in list order
    PrevLink prev_label;
    // Registers a liveness walk proved dead from here on, valid while the
    // block is as it was then (proven_version, see line_changed).
    uint32_t proven_dead = 0;
    // Its place in the list of merge points plus one; 0: not there.
    uint32_t merge_slot = 0;
    uint64_t proven_version = 0;
    std::unique_ptr<LabelRefs> refs; // its reference table once built
};

namespace label_parts {
// A new part (its number, never 0), and one let go.
uint32_t take();
void give_back(uint32_t number);
inline LabelPart& at(uint32_t number) {
    return reinterpret_cast<LabelPart*>(line_store::tables.labels)[number];
}
// What a line without a part reads: no chain, no references.
extern const LabelPart kNone;
}  // namespace label_parts

// The rest of a line (see line_store above).
struct LineRest {
    std::string text;      // instruction: operand only; label: "name:"; other: whole line
    LineRef attached;      // first line glued to this one (chained through next)
    uint32_t label = 0;    // its label part (0: none)
    LineRest() = default;
    LineRest(const LineRest&) = delete;
    LineRest& operator=(const LineRest&) = delete;
    ~LineRest() {
        if (label) label_parts::give_back(label);
    }
};

// A line: the part the walks read (lines are made with new only, into the
// slots of the line store).
struct AsmLine {
    NextLink next;
    PrevLink prev;
    LineRef target;        // branch or table line: the block label it names
    uint16_t kind = 0;
    // Set while the engine keeps a record of the last time the rules were
    // all tried here and none fired (engine.cpp, a record a slot).
    bool tried = false;
    uint32_t reads = 0;   // label: liveness memo
    uint32_t writes = 0;  // label: line count while reading, then 0
    uint64_t position = 0; // list order: increasing along the list (kept by the list operations)

    AsmLine() { new (rest()) LineRest(); }
    ~AsmLine() { rest()->~LineRest(); }
    AsmLine(const AsmLine&) = delete;
    AsmLine& operator=(const AsmLine&) = delete;
    static void* operator new(size_t size);
    static void operator delete(void* line) noexcept;

    LineRest* rest() const { return rest_of(this); }
    // The rest of the line whose slot is at `slot`.
    static LineRest* rest_of(const void* slot) {
        const size_t number = size_t(static_cast<const char*>(slot) - line_store::tables.walked) / line_store::kWalkedBytes;
        return reinterpret_cast<LineRest*>(line_store::tables.rest + number * sizeof(LineRest));
    }
    std::string& text() { return rest()->text; }
    const std::string& text() const { return rest()->text; }
    LineRef& attached() { return rest()->attached; }
    const LineRef& attached() const { return rest()->attached; }
    // A label's fields: read through a line that has no part, they are
    // empty; asked for through a line that may be changed, the line is given
    // a part.
    LabelPart& label_part() {
        LineRest* r = rest();
        if (!r->label) r->label = label_parts::take();
        return label_parts::at(r->label);
    }
    const LabelPart& label_part() const {
        const LineRest* r = rest();
        return r->label ? label_parts::at(r->label) : label_parts::kNone;
    }
    bool has_label_part() const { return rest()->label; }
    NextLink& next_label() { return label_part().next_label; }
    const NextLink& next_label() const { return label_part().next_label; }
    PrevLink& prev_label() { return label_part().prev_label; }
    const PrevLink& prev_label() const { return label_part().prev_label; }
    uint64_t& proven_version() { return label_part().proven_version; }
    const uint64_t& proven_version() const { return label_part().proven_version; }
    uint32_t& proven_dead() { return label_part().proven_dead; }
    const uint32_t& proven_dead() const { return label_part().proven_dead; }
    uint32_t& merge_slot() { return label_part().merge_slot; }
    const uint32_t& merge_slot() const { return label_part().merge_slot; }
    std::unique_ptr<LabelRefs>& refs() { return label_part().refs; }
    const std::unique_ptr<LabelRefs>& refs() const { return label_part().refs; }

    bool is_label() const { return kind & kLabelLine; }
    bool is_instruction() const { return kind & kInstrLine; }
    bool is_other() const { return kind & kOtherLine; }
    bool untouchable() const { return kind & kUntouchable; }
    int mnemonic() const { return kind & kMnemonicMask; }
    // Writes branch or exit and cannot fall through.
    bool ends_flow() const { return is_instruction() && (writes & (kExit | kBranch)) && !(reads & kPC); }
    bool is_unconditional_branch() const {
        return is_instruction() && (writes & kBranch) && !(reads & kPC);
    }
    bool is_conditional_branch() const { return is_instruction() && (writes & kBranch) && (reads & kPC); }
};

static_assert(sizeof(AsmLine) == line_store::kWalkedBytes);

template <LinkWay kWay>
inline AsmLine* LineLink<kWay>::get() const {
    AsmLine* line_ = raw();
    if (seen_span.on) [[unlikely]] {
        if (line_) seen_span.add(line_->position);
        if constexpr (kWay == LinkWay::Forward || kWay == LinkWay::Last)
            if (!line_ || kWay == LinkWay::Last) seen_span.to_end();
        if constexpr (kWay == LinkWay::Backward || kWay == LinkWay::First)
            if (!line_ || kWay == LinkWay::First) seen_span.to_start();
    }
    return line_;
}

// The current block: its lines and its label chain.
struct LineList {
    LineLink<LinkWay::First> head;
    LineLink<LinkWay::Last> tail;
    LineLink<LinkWay::First> first_label;
    // The labels where two labels may have come together (linelist.cpp):
    // they go with the list.
    std::vector<AsmLine*> merge_points;
    // The labels of the chain by name, once the label tables are built (a
    // name has one label but for rare input).
    LabelNames names;
    bool names_indexed = false;
    // A debug directive that describes the frame (frame_records.h) has been
    // linked in: only then have the frame and location records work to do.
    bool frame_markers = false;
};
LineList& block_list();

// Parsing (parse.cpp).
AsmLine* parse_line(std::string_view text);
// Splits an other line "label: instruction"; returns the instruction text when split.
std::optional<std::string> split_label_line(AsmLine* line);
std::string_view skip_blanks(std::string_view text);
// The stack offset value of the last "OFST:" line.
long stack_offset_value();
void set_stack_offset_value(long value);
// Set by the parser at an instruction that branches and reads only PC.
bool& bit_test_branch_seen();
// Set by the parser at an instruction that copies the stack pointer's value
// into a register or stores it (a frame address taken): only then may a
// pointer reach the block's own frame.
bool& frame_address_seen();

// List operations (linelist.cpp).
void append_line(AsmLine* line);
AsmLine* insert_after(AsmLine* after, AsmLine* line);
AsmLine* move_after(AsmLine* line, AsmLine* after);
AsmLine* delete_line(AsmLine* line);
void add_reference(AsmLine* line);
AsmLine* new_label(AsmLine* before, size_t count);
// Adds `line` to the references of `label` and points it there.
void attach_reference(AsmLine* label, AsmLine* line);
// Removes `line` from the reference table of its target label (not deleting the label).
void detach_reference(AsmLine* line);
void remove_from_chain(AsmLine* label);
// Puts the labels of the chain (`chain`: all of them, in its order) into
// the name index (build_label_tables).
void index_label_names(const std::vector<AsmLine*>& chain);
// Turns an unreferenced untouchable label into an other line.
void demote_label(AsmLine* label);
std::string render_line(AsmLine* line);
void free_line(AsmLine* line);
// Numbers the lines in list order afresh, with room between them; the list
// operations keep the order of positions as lines are inserted and moved.
void number_lines();
// Frees every line of the current list without writing it.
void discard_block();
// The mnemonic name of an instruction line.
std::string_view mnemonic_name(const AsmLine* line);
// A line parsed from "mnemonic operand" of `line` (not in the list), carrying its page reads.
AsmLine* copy_instruction(const AsmLine* line);
// Parses `text` and inserts it after `after`; a line built from `source`
// gets its DPAGE, EPAGE and PPAGE reads.
AsmLine* insert_text_after(AsmLine* after, std::string_view text, const AsmLine* source = nullptr);
// Replaces `line` by the parsed `text` (inserted after it, then `line` deleted);
// returns the line delete_line leaves in its place, for the current-line variable.
AsmLine* replace_line(AsmLine* line, std::string_view text);
// The nearest earlier instruction, passing other lines and labels.
AsmLine* instruction_before(AsmLine* line);
// Label name without its ":".
std::string_view label_name(const AsmLine* label);
// An operand read through a pointer in memory: "[...]".
inline bool is_indirect(const AsmLine* line) { return !line->text().empty() && line->text()[0] == '['; }
// Operand text after its last ",".
std::string_view last_operand(std::string_view text);

// Settings and counters shared by the list operations and the rules.
struct OptimizerRunState {
    bool keep_comments = false;
    std::string_view rule_id;   // the current rule id (empty outside rules; names static text)
    long destructions = 0;
    long modifications = 0;
    int label_counter = 0;      // run-wide counter of made labels
};
OptimizerRunState& run_state();

// Every change to the lines of the block that the flow walks could see (a
// line linked in or out, its sets, kind, text or target) calls this: what
// earlier liveness walks proved no longer holds. The list operations call it
// themselves; a rule that changes a line in place calls the form naming the
// line after the change.
void line_changed();
// The same for a change to `line` in place (its sets, kind, text or target),
// which also drops the summaries of the line groups it belongs to (groups.h).
void line_changed(const AsmLine* line);

// A log of the positions where the block changed (lines linked in or out or
// changed in place, and labels whose reference tables changed), so that a
// rule can tell whether the lines an earlier walk looked at are as they
// were. The log goes back exactly a little way, and further back, less
// exactly, to where the last window but one began (the engine opens a window
// at each of its passes); it is forgotten when the lines are numbered
// afresh. A question it cannot answer counts as a change.
struct ChangeStamp {
    uint64_t era = 0;
    uint64_t count = 0;
};
ChangeStamp change_stamp();
// Logs a change at `line`'s position (line_changed(line) does it too).
void note_change(const AsmLine* line);
// Positions are about to change: nothing logged before is comparable.
void forget_changes();
// Begins a new window of the log; the one before the last is let go.
void open_change_window();
// Whether the block may have changed between positions `low` and `high`
// (inclusive) since `since`.
bool changed_between(ChangeStamp since, uint64_t low, uint64_t high);
// The same for several stretches (`count` of them).
bool changed_in(ChangeStamp since, const PositionStretch* stretches, int count);

// Labels (labels.cpp).
// Builds the label tables of the block. A conditional branch to a label
// that is not in the block stops it: its operand is the result (the block
// is then not to be optimised).
std::optional<std::string> build_label_tables();
// A line of a jump table: " dc.w" (" dc.l") and a label.
bool is_table_entry(const AsmLine* line);
// The indexed jump through the table that follows it, " jmp [d,pc]".
bool is_table_jump(const AsmLine* line);
void merge_labels();
// Merges into `label` the labels that directly follow it (only other lines
// between), when it and they may be changed.
void merge_following_labels(AsmLine* label);

// Once the label tables are built, the list operations note the labels
// before which a line went or after which a label came: the places where two
// labels may have come together. merge_noted_labels merges there and forgets
// them; forget_merge_points forgets them unmerged (merge_labels has merged
// everywhere).
void forget_merge_points();
void merge_noted_labels();
// While noting is on, the labels made are kept (labels_made below).
void note_merge_points(bool on);
// A label of the chain that the engine walks with: when it leaves the chain,
// the cursor moves on to the label that followed it.
AsmLine*& label_cursor();
// While noting is on: the labels made since it was last cleared, in the
// order they were made; a label that leaves the chain leaves the list.
std::vector<AsmLine*>& labels_made();
