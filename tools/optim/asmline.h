// The optimiser's line record, its flag and resource bits, and the list
// operations that every rule uses.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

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

// The span of positions that the rules tried on one line looked at, kept
// while `on` (the engine turns it on for each line it tries, see engine.cpp):
// a line is seen whenever a link to it is read. The lines a rule can reach
// are reached through links (of the lines, of the list, of the reference
// tables), so a change to the block outside the span cannot change what the
// rules found.
struct SeenSpan {
    bool on = false;
    uint64_t low = UINT64_MAX;
    uint64_t high = 0;
    uint32_t groups = 0;  // the rule groups asked whether enabled
    void add(uint64_t position) {
        if (position < low) low = position;
        if (position > high) high = position;
    }
    void everywhere() {
        low = 0;
        high = UINT64_MAX;
    }
};
inline SeenSpan seen_span;

// How a link's reading widens the span: a link to the following line that
// is null (the end of the list or chain) stands for everything after; one to
// the preceding line, or a link to the first line, for everything before;
// the links to the last line likewise.
enum class LinkWay { Forward, Backward, First, Last, Other };

// A link to a line; reading it notes the line in the seen span.
template <LinkWay kWay>
class LineLink {
  public:
    LineLink() = default;
    LineLink(AsmLine* line) : line_(line) {}
    LineLink& operator=(AsmLine* line) {
        line_ = line;
        return *this;
    }
    operator AsmLine*() const { return get(); }
    AsmLine* operator->() const { return get(); }
    inline AsmLine* get() const;
    // The link without noting it (for the list operations' own bookkeeping).
    AsmLine* raw() const { return line_; }

  private:
    AsmLine* line_ = nullptr;
};

using NextLink = LineLink<LinkWay::Forward>;
using PrevLink = LineLink<LinkWay::Backward>;
using LineRef = LineLink<LinkWay::Other>;

// The lines that name a label (branches and table lines).
struct LabelRefs {
    std::vector<LineRef> lines;
};

struct AsmLine {
    NextLink next;
    PrevLink prev;
    LineRef target;        // branch or table line: the block label it names
    LineRef attached;      // first line glued to this one (chained through next)
    NextLink next_label;   // label chain, in list order
    PrevLink prev_label;
    std::unique_ptr<LabelRefs> refs; // label: its reference table once built
    uint16_t kind = 0;
    uint32_t reads = 0;   // label: liveness memo
    uint32_t writes = 0;  // label: line count while reading, then 0
    std::string text;     // instruction: operand only; label: "name:"; other: whole line
    uint64_t position = 0; // list order: increasing along the list (kept by the list operations)
    // Label: registers a liveness walk proved dead from here on, valid while
    // the block is as it was then (proven_version, see line_changed).
    uint32_t proven_dead = 0;
    // The engine's record of the last time the rules were all tried here
    // and none fired (engine.cpp); 0: none.
    uint32_t tried_record = 0;
    uint64_t proven_version = 0;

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

template <LinkWay kWay>
inline AsmLine* LineLink<kWay>::get() const {
    if (seen_span.on) [[unlikely]] {
        if (line_) seen_span.add(line_->position);
        if constexpr (kWay == LinkWay::Forward || kWay == LinkWay::Last)
            if (!line_ || kWay == LinkWay::Last) seen_span.high = UINT64_MAX;
        if constexpr (kWay == LinkWay::Backward || kWay == LinkWay::First)
            if (!line_ || kWay == LinkWay::First) seen_span.low = 0;
    }
    return line_;
}

// The current block: its lines and its label chain.
struct LineList {
    LineLink<LinkWay::First> head;
    LineLink<LinkWay::Last> tail;
    LineLink<LinkWay::First> first_label;
    // The labels of the chain by name, once the label tables are built.
    std::unordered_map<std::string, std::vector<LineRef>> names;
    bool names_indexed = false;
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
// Puts the labels of the chain into the name index (build_label_tables).
void index_label_names();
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

// Labels (labels.cpp).
// Builds the label tables of the block. A conditional branch to a label
// that is not in the block stops it: its operand is the result (the block
// is then not to be optimised).
std::optional<std::string> build_label_tables();
void merge_labels();
// Merges into `label` the labels that directly follow it (only other lines
// between), when it and they may be changed.
void merge_following_labels(AsmLine* label);

// While noting is on, the list operations note the labels before which a
// line went or after which a label came: the places where two labels may
// have come together. merge_noted_labels merges there and forgets them.
void note_merge_points(bool on);
void merge_noted_labels();
// A label of the chain that the engine walks with: when it leaves the chain,
// the cursor moves on to the label that followed it.
AsmLine*& label_cursor();
// While noting is on: the labels made since it was last cleared, in the
// order they were made; a label that leaves the chain leaves the list.
std::vector<AsmLine*>& labels_made();
