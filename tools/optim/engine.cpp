#include "tools/optim/engine.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "tools/optim/asmline.h"
#include "tools/optim/flow.h"
#include "tools/optim/groups.h"
#include "tools/optim/large_tables.h"
#include "tools/optim/mnemonics.h"
#include "tools/optim/reach.h"
#include "tools/optim/rules.h"

namespace {

uint32_t enabled = 0;
uint32_t pending = 0;

// Upper bound of rule firings in one block: rules that undo each other
// would otherwise run forever; the block is then written as it stands.
constexpr long kFiringBase = 100000;
long budget = 0;

long rules_run = 0;

int run_rule(const RuleEntry* rule, AsmLine*& line, const MnemonicInfo* info) {
    ++rules_run;
    reset_walk_state();
    set_walk_flag(false);
    run_state().rule_id = std::string_view(rule->id, 2);
    if (rule_switched_off(rule->id[0], rule->id[1] - '0') || !rule->fn) return 0;
    int fired = rule->fn(line, info);
    if (fired) {
        --budget;
        line_changed();
    }
    return fired;
}

// Rule lists of the mnemonic table resolved to index rows once.
struct ResolvedLists {
    std::vector<std::vector<const RuleEntry*>> lists;
    ResolvedLists() {
        for (const auto& m : mnemonic_table()) {
            std::vector<const RuleEntry*> list;
            std::string_view ids = m.rules;
            for (size_t i = 0; i + 2 <= ids.size(); i += 3)
                if (const RuleEntry* r = find_rule(ids.substr(i, 2))) list.push_back(r);
            lists.push_back(std::move(list));
        }
    }
};

const std::vector<const RuleEntry*>& rules_of(unsigned kind) {
    static const ResolvedLists resolved;
    return resolved.lists[kind & kMnemonicMask];
}

// After a firing: of the labels made, those behind the walk (before
// `cursor`, or anywhere when the walk is at the chain's end) are kept, in
// list order, to be tried before the walk goes on; the walk comes to the
// others.
void keep_labels_made_behind(const AsmLine* cursor) {
    std::vector<AsmLine*>& made = labels_made();
    std::erase_if(made, [&](const AsmLine* l) { return cursor && l->position >= cursor->position; });
    std::sort(made.begin(), made.end(), [](const AsmLine* a, const AsmLine* b) { return a->position < b->position; });
    made.erase(std::unique(made.begin(), made.end()), made.end());
}

// Runs of neighbouring instruction lines that a pass passed by or tried
// without a firing, in list order, on a few levels: a run of the lowest
// level holds up to 64 lines (fewer where they looked at many places far
// apart, see RunStretches), one of each level above up to 64 runs of the
// level below. A run is passed by as a whole while nothing any of its lines
// looked at has changed since the pass reached its first line.
constexpr int kRunLevels = 3;
constexpr int kRunParts = 64;

// Rules of a line's list by their place in it, a bit each; the last bit
// stands for every rule from its place on, and for rule I0.
using RuleSet = uint16_t;
constexpr int kRuleBits = 16;
constexpr RuleSet kEveryRule = RuleSet(~0u);
constexpr RuleSet kLastRuleBit = RuleSet(1u << (kRuleBits - 1));
// The bit of the rule after the one of `bit`.
constexpr RuleSet next_rule_bit(RuleSet bit) { return RuleSet(bit << 1 | (bit & kLastRuleBit)); }

// What the rules tried on a line looked at, when none of them fired: the
// stretches of positions, where the change log stood, the groups asked
// about that were not enabled (group bits lie below 0x10000; groups are
// only ever enabled, so the record holds while none of them is), which of
// the line's rules asked about them, and the id of the last rule tried (a line removed outside any rule
// names it under -c); and the runs it begins.
// A record fills one cache line, so that a pass over a block larger than
// the caches brings in as little as it can: the stretches are kept to the
// line (a position's upper 32 bits; a stretch is widened to whole lines as
// number_lines spaces them, which may only make a line be tried again),
// the rule id as its two characters, and the runs apart.
struct alignas(64) TriedRecord {
    ChangeStamp stamp;
    uint16_t waiting = 0;
    RuleSet askers = 0;
    uint8_t parts = 0;
    bool names_rule = false;
    char rule[2] = {};
    // Whether the line's entry of record_runs is in use (a run was begun
    // at it): most lines begin none, and a pass need not read it for them.
    bool begins_run = false;
    struct {
        uint32_t low = 0;
        uint32_t high = 0;
    } seen[SeenSpan::kParts];
};
static_assert(sizeof(TriedRecord) == 64);
// The records and the runs each record begins, by the line's slot in the
// line store (asmline.h): they lie in list order as the lines do. Only the
// entries of lines marked `tried` are read; a record is written whole when
// made.
template <class T>
class SlotTable {
  public:
    SlotTable() = default;
    SlotTable(const SlotTable&) = delete;
    SlotTable& operator=(const SlotTable&) = delete;
    ~SlotTable() { free_large_table(data_); }
    T& operator[](const AsmLine* line) { return data_[line_store::index_of(line)]; }
    // Asks for `line`'s entry to be brought into the caches (if the table
    // covers its slot). Always made in its caller: GCC takes a call of a
    // function that only asks for memory for one that does nothing, and
    // drops it.
    [[gnu::always_inline]] void prefetch(const AsmLine* line) const {
        const size_t index = line_store::index_of(line);
        if (index < size_) __builtin_prefetch(data_ + index);
    }
    // Room for `line`'s slot, and for every slot handed out so far.
    void cover(const AsmLine* line) {
        if (line_store::index_of(line) >= size_) cover();
    }
    void cover() {
        const size_t wanted = line_store::index_limit();
        if (wanted <= size_) return;
        T* data = static_cast<T*>(allocate_large_table(wanted * sizeof(T), alignof(T)));
        if (size_) std::memcpy(static_cast<void*>(data), data_, size_ * sizeof(T));
        free_large_table(data_);
        data_ = data;
        size_ = wanted;
    }

  private:
    T* data_ = nullptr;
    size_t size_ = 0;
};
SlotTable<TriedRecord> tried_records;
// The runs a record begins: indices into tried_runs; 0: none. Read only
// where the record says it begins a run (and cleared when it first does).
struct RecordRuns {
    uint32_t runs[kRunLevels] = {};
};
SlotTable<RecordRuns> record_runs;

void keep_seen(TriedRecord& r, const PositionStretch* stretches, int count) {
    r.parts = uint8_t(count);
    for (int i = 0; i < count; ++i) r.seen[i] = {uint32_t(stretches[i].low >> 32), uint32_t(stretches[i].high >> 32)};
}

// The stretches of a record, widened to whole lines; their number.
int seen_of(const TriedRecord& r, PositionStretch* out) {
    for (int i = 0; i < r.parts; ++i)
        out[i] = {uint64_t(r.seen[i].low) << 32, uint64_t(r.seen[i].high) << 32 | 0xFFFFFFFFu};
    return r.parts;
}

// A rule id as static text: ids are a letter and a digit.
std::string_view rule_text(const char (&id)[2]) {
    static const auto kIds = [] {
        std::array<char, 26 * 10 * 2> ids{};
        for (int i = 0; i < 26 * 10; ++i) {
            ids[size_t(2 * i)] = char('A' + i / 10);
            ids[size_t(2 * i + 1)] = char('0' + i % 10);
        }
        return ids;
    }();
    return std::string_view(&kIds[size_t(2 * ((id[0] - 'A') * 10 + (id[1] - '0')))], 2);
}
bool is_rule_id(std::string_view id) { return id.size() == 2 && id[0] >= 'A' && id[0] <= 'Z' && id[1] >= '0' && id[1] <= '9'; }

// The stretches a run's lines looked at, to the line as a record keeps
// them. A run of the lowest level keeps several: a line's stretch near one
// of them widens it (as in SeenSpan), one far from all of them takes a
// place of its own, and where there is no place left the run ends and the
// line begins the next one. In a block whose branches lead anywhere, a run
// of 64 lines looked at a dozen places across the block; one stretch over
// all of them changed in every pass, so that such runs never held and a
// quiet pass still checked the record of every line. The runs above keep
// one stretch over all their parts'.
constexpr int kRunStretches = 8;
struct RunStretches {
    uint8_t count = 0;
    struct {
        uint32_t low = 0;
        uint32_t high = 0;
    } seen[kRunStretches];
};

struct TriedRun {
    AsmLine* last = nullptr;
    uint64_t last_position = 0;
    RunStretches stretches;
    ChangeStamp stamp;
    uint16_t waiting = 0;     // the groups its lines asked about, not enabled
    bool names_rule = false;  // the last of its lines that names a rule
    std::string_view rule;
    int parts = 0;            // lines, or runs of the level below
};
std::vector<TriedRun, LargeTableAllocator<TriedRun>> tried_runs;

// Where the stretches of a record or a run go in `to`: each beside one of
// its stretches (its index), or in a place left free (-1); false when there
// are not places enough. Then their adding (new ones are not merged with
// each other, which only leaves more of the run's places taken).
constexpr uint32_t kNearLines = uint32_t(SeenSpan::kNear >> 32);
template <class Seen>
bool plan_stretches(const RunStretches& to, const Seen* seen, int count, int8_t* where) {
    int free = kRunStretches - to.count;
    for (int i = 0; i < count; ++i) {
        where[i] = -1;
        for (int k = 0; k < to.count; ++k)
            if (uint64_t(seen[i].low) <= uint64_t(to.seen[k].high) + kNearLines &&
                uint64_t(seen[i].high) + kNearLines >= to.seen[k].low) {
                where[i] = int8_t(k);
                break;
            }
        if (where[i] < 0 && --free < 0) return false;
    }
    return true;
}
template <class Seen>
void add_stretches(RunStretches& to, const Seen* seen, int count, const int8_t* where) {
    for (int i = 0; i < count; ++i) {
        if (where[i] < 0) {
            to.seen[to.count++] = {seen[i].low, seen[i].high};
            continue;
        }
        auto& s = to.seen[where[i]];
        s.low = std::min(s.low, seen[i].low);
        s.high = std::max(s.high, seen[i].high);
    }
}
bool plan_stretches(const RunStretches& to, const TriedRecord& r, int8_t* where) {
    return plan_stretches(to, r.seen, r.parts, where);
}
bool plan_stretches(const RunStretches& to, const TriedRun& r, int8_t* where) {
    return plan_stretches(to, r.stretches.seen, r.stretches.count, where);
}
void add_stretches(RunStretches& to, const TriedRecord& r, const int8_t* where) {
    add_stretches(to, r.seen, r.parts, where);
}
void add_stretches(RunStretches& to, const TriedRun& r, const int8_t* where) {
    add_stretches(to, r.stretches.seen, r.stretches.count, where);
}
template <class Seen>
void lowest_and_highest(const Seen* seen, int count, uint32_t& low, uint32_t& high) {
    for (int i = 0; i < count; ++i) {
        low = std::min(low, seen[i].low);
        high = std::max(high, seen[i].high);
    }
}
void lowest_and_highest(const TriedRecord& r, uint32_t& low, uint32_t& high) { lowest_and_highest(r.seen, r.parts, low, high); }
void lowest_and_highest(const TriedRun& r, uint32_t& low, uint32_t& high) {
    lowest_and_highest(r.stretches.seen, r.stretches.count, low, high);
}
// A run's stretches, widened to whole lines; their number.
int seen_of(const TriedRun& r, PositionStretch* out) {
    for (int i = 0; i < r.stretches.count; ++i)
        out[i] = {uint64_t(r.stretches.seen[i].low) << 32, uint64_t(r.stretches.seen[i].high) << 32 | 0xFFFFFFFFu};
    return r.stretches.count;
}
// The rule id a record or a run leaves.
std::string_view rule_of(const TriedRecord& r) { return rule_text(r.rule); }
std::string_view rule_of(const TriedRun& r) { return r.rule; }

// Runs let go, for the next ones to take.
std::vector<uint32_t> free_runs;

void let_go_run(uint32_t& run) {
    if (!run) return;
    free_runs.push_back(run);
    run = 0;
}

uint32_t new_run(ChangeStamp reached) {
    uint32_t run = uint32_t(tried_runs.size());
    if (free_runs.empty()) {
        tried_runs.emplace_back();
    } else {
        run = free_runs.back();
        free_runs.pop_back();
        tried_runs[run] = TriedRun{};
    }
    tried_runs[run].stamp = reached;
    return run;
}

void let_go_record(AsmLine* line) {
    if (!line->tried) return;
    if (tried_records[line].begins_run)
        for (uint32_t& run : record_runs[line].runs) let_go_run(run);
    line->tried = false;
}

TriedRecord& new_record(AsmLine* line) {
    // A line made since the tables were last sized may lie beyond them.
    tried_records.cover(line);
    record_runs.cover(line);
    line->tried = true;
    tried_records[line] = TriedRecord{};
    return tried_records[line];
}

// The lines of a run that no longer holds were all as they had been when
// it last held (and so were the runs within it): up to then, none of them
// needs to look further back.
struct RunFloor {
    ChangeStamp stamp;
    uint64_t low = 1;
    uint64_t high = 0;
};

// No floor (the label phase makes no runs).
const RunFloor kNoFloors[kRunLevels];

// The later of `since` and the floors that take `position`.
ChangeStamp raised(ChangeStamp since, uint64_t position, const RunFloor (&floors)[kRunLevels]) {
    for (const RunFloor& f : floors)
        if (position >= f.low && position <= f.high && f.stamp.era == since.era && f.stamp.count > since.count)
            since = f.stamp;
    return since;
}

// Whether the rules of `line` were all tried before and none fired, and
// nothing they looked at has changed since (nor the groups they asked
// about): tried again they would find the same. When nothing they looked at
// has changed but a group some of them asked about has been enabled since,
// `again` is set to those rules: the others would find the same, and the
// record stays for try_line to take what they looked at from. Else a record
// that no longer holds is let go (and `again` is 0).
bool tried_before(AsmLine* line, const RunFloor (&floors)[kRunLevels], RuleSet& again) {
    again = 0;
    if (!line->tried) return false;
    TriedRecord& r = tried_records[line];
    const bool waited = r.waiting & enabled;
    PositionStretch seen[SeenSpan::kParts];
    if ((waited && (!r.names_rule || (r.askers & kLastRuleBit))) ||
        changed_in(raised(r.stamp, line->position, floors), seen, seen_of(r, seen))) {
        let_go_record(line);
        return false;
    }
    if (waited) {
        again = r.askers;
        return false;
    }
    r.stamp = change_stamp();
    if (r.names_rule) run_state().rule_id = rule_text(r.rule);
    return true;
}

// The highest run `line` begins that still holds, and its level; the runs
// above it that no longer hold are let go, their floors set.
TriedRun* run_held(AsmLine* line, RunFloor (&floors)[kRunLevels], int& level) {
    if (!line->tried || !tried_records[line].begins_run) return nullptr;
    RecordRuns& r = record_runs[line];
    for (level = kRunLevels - 1; level >= 0; --level) {
        if (!r.runs[level]) continue;
        TriedRun& run = tried_runs[r.runs[level]];
        const ChangeStamp since = raised(run.stamp, line->position, floors);
        PositionStretch seen[kRunStretches];
        if (!(run.waiting & enabled) && !changed_in(since, seen, seen_of(run, seen))) return &run;
        floors[level] = {since, line->position, run.last_position};
        let_go_run(r.runs[level]);
    }
    return nullptr;
}

// The runs being made, one a level (0: none).
struct RunsMade {
    uint32_t runs[kRunLevels] = {};
};

// Adds a part (a line when `level` is 0, else a run of the level below)
// that begins at `first` and ends at `last`, with the fields of `part`, to
// the runs being made from `level` up. The part goes into the lowest run
// being made that has room for another part, where the runs above it (which
// it then widens) take its stretches as well; below that level a run is
// begun at `first`, each a new part of the run above it. `reached` is where
// the log stood when the pass came to `first`.
template <class Part>
void add_to_runs(RunsMade& made, int level, AsmLine* first, const Part& part, AsmLine* last,
                 ChangeStamp reached) {
    // The runs being made from a level up exist when the one at that level
    // does (they are let go from the lowest level up).
    int taker = kRunLevels;
    int8_t where[kRunStretches];
    for (int l = kRunLevels - 1; l >= level && made.runs[l]; --l) {
        const TriedRun& run = tried_runs[made.runs[l]];
        if (l == 0 && !plan_stretches(run.stretches, part, where)) break;
        if (run.parts < kRunParts) taker = l;
    }
    for (int l = level; l < kRunLevels; ++l) {
        uint32_t& making = made.runs[l];
        if (l < taker) {
            making = new_run(reached);
            TriedRecord& at = tried_records[first];
            if (!at.begins_run) {
                record_runs[first] = RecordRuns{};
                at.begins_run = true;
            }
            let_go_run(record_runs[first].runs[l]);
            record_runs[first].runs[l] = making;
        }
        TriedRun& run = tried_runs[making];
        if (l == 0) {
            // A new run takes the part's stretches as they are.
            if (l < taker)
                for (int8_t& w : where) w = -1;
            add_stretches(run.stretches, part, where);
        } else {
            // Above the lowest level a run keeps one stretch from the lowest
            // position its lines looked at to the highest.
            uint32_t low = UINT32_MAX, high = 0;
            lowest_and_highest(part, low, high);
            if (run.stretches.count == 0) {
                run.stretches.count = 1;
                run.stretches.seen[0] = {low, high};
            } else {
                run.stretches.seen[0].low = std::min(run.stretches.seen[0].low, low);
                run.stretches.seen[0].high = std::max(run.stretches.seen[0].high, high);
            }
        }
        if (l <= taker) ++run.parts;
        run.last = last;
        run.last_position = last->position;
        run.waiting |= part.waiting;
        if (part.names_rule) {
            run.names_rule = true;
            run.rule = rule_of(part);
        }
    }
}

// While what the rules look at is noted: the rules of the line being tried
// that asked about a group not enabled, and the bit of the rule running.
RuleSet askers = 0;
RuleSet asker = 0;

// The rules in `only` of an instruction line, as the instruction phase
// tries them, or of a label, as the label phase does; whether one fired.
bool run_rules(AsmLine* line, AsmLine*& current, const RuleEntry* indirect, RuleSet only = kEveryRule) {
    if (line->is_label()) {
        // The label rules, as the label phase tries them.
        RuleSet bit = 1;
        for (const RuleEntry* rule : label_rules()) {
            current = line;
            asker = bit;
            if ((only & bit) && run_rule(rule, current, nullptr)) return true;
            bit = next_rule_bit(bit);
        }
        return false;
    }
    asker = kEveryRule;
    if (enabled && is_indirect(line) && run_rule(indirect, current, &mnemonic_info(line->kind)))
        return true;
    if (line->untouchable()) return false;
    const MnemonicInfo& info = mnemonic_info(line->kind);
    RuleSet bit = 1;
    for (const RuleEntry* rule : rules_of(line->kind)) {
        current = line;
        asker = bit;
        if ((only & bit) && run_rule(rule, current, &info)) return true;
        bit = next_rule_bit(bit);
    }
    return false;
}

bool check_skips = false;
SkipCheck skip_check;

// Under the check: the rules of a line the pass passes by are tried all the
// same, leaving its record as it was. A rule that fires, or a try that
// changes anything or leaves another rule id than passing by does (the one
// its record names, if any), counts. Given `only` (the rules a pass does
// not try again on a line it tries only some of the rules of), those are
// tried, and the rule id they leave does not count.
void check_passed_line(AsmLine* line, const RuleEntry* indirect, RuleSet only = kEveryRule) {
    const TriedRecord& r = tried_records[line];
    if (r.names_rule) run_state().rule_id = rule_text(r.rule);
    const OptimizerRunState counts = run_state();
    const ChangeStamp stamp = change_stamp();
    const uint32_t waiting = pending;
    const long run_before = rules_run;
    AsmLine* current = line;
    ++skip_check.tried;
    const bool fired = run_rules(line, current, indirect, only);
    const std::string_view left = rules_run != run_before ? run_state().rule_id : counts.rule_id;
    if (fired || stamp.count != change_stamp().count || waiting != pending ||
        counts.label_counter != run_state().label_counter || (only == kEveryRule && left != counts.rule_id))
        ++skip_check.differed;
    run_state().rule_id = counts.rule_id;
}

// Runs the rules of a line (an instruction or a label) as its phase does,
// noting what they look at when `note`; returns whether one fired, leaving
// `current` where the rule left it. Given `again` (see tried_before), only
// those of its rules are tried: the others looked at what the line's record
// keeps, which the new record takes over, and left the rule id it names.
bool try_line(AsmLine* line, AsmLine*& current, const RuleEntry* indirect, bool note, RuleSet again = 0) {
    const ChangeStamp before = change_stamp();
    seen_span = SeenSpan{};
    seen_span.on = note;
    seen_span.add(line->position);
    askers = 0;
    // Rule I0 is tried once any group is enabled.
    if (is_indirect(line)) {
        seen_span.groups = ~0u;
        askers = kEveryRule;
    }
    char kept_rule[2] = {};
    if (again) {
        // The record goes before the rules run: one that fires may change
        // the block where only the new record would say.
        const TriedRecord& r = tried_records[line];
        PositionStretch kept[SeenSpan::kParts];
        for (int i = 0, n = seen_of(r, kept); i < n; ++i) seen_span.add_range(kept[i].low, kept[i].high);
        kept_rule[0] = r.rule[0];
        kept_rule[1] = r.rule[1];
        let_go_record(line);
    }
    const long run_before = rules_run;
    const bool fired = run_rules(line, current, indirect, again ? again : kEveryRule);
    seen_span.on = false;
    // A rule that fired may have removed the line; a line tried had no
    // record that held (tried_before let it go, or the lines above).
    if (fired) return true;
    const bool names_rule = again || rules_run != run_before;
    if (again) run_state().rule_id = rule_text(kept_rule);
    const std::string_view rule = run_state().rule_id;
    if (!note || (names_rule && !is_rule_id(rule))) {
        let_go_record(line);
        return false;
    }
    TriedRecord& r = line->tried ? tried_records[line] : new_record(line);
    PositionStretch seen[SeenSpan::kParts];
    keep_seen(r, seen, seen_span.stretches(seen));
    r.stamp = before;
    r.waiting = uint16_t(seen_span.groups & ~enabled);
    r.askers = askers;
    r.names_rule = names_rule;
    if (names_rule) {
        r.rule[0] = rule[0];
        r.rule[1] = rule[1];
    }
    return false;
}

// The label rules on every label of the chain until none fires. After a
// rule fires, the labels that came together are merged and the walk goes
// on at the same label (or at the one that followed it, when it is gone),
// trying all its rules again; a label the rule made before it is tried
// first, and then the walk goes on where it was (the labels between were
// tried, and the next walk tries those whose rules looked where the block
// changed); a walk over the whole chain that changes nothing ends the
// phase. A firing thus costs what its rules look at, not a new walk over
// the whole block, nor over the part of it between the label and one made
// far before it.
// A label whose rules found nothing, where nothing they looked at has
// changed since (nor the groups they asked about), is passed by, in this
// phase and in those of the passes after it: each pass walks the chain, and
// the rules of a label look at the lines that branch to it, anywhere.
bool label_phase(bool first) {
    bool any = false;
    // Labels that came together: anywhere in the block as read, else only
    // where the list operations noted it since the last label phase.
    if (first) {
        merge_labels();
        forget_merge_points();
    } else {
        merge_noted_labels();
    }
    // The list operations keep the positions in order (and number the lines
    // afresh when two neighbours have no room left between them), so later
    // phases keep them, and with them what the rules tried looked at.
    if (first) number_lines();
    note_merge_points(true);
    AsmLine*& cursor = label_cursor();
    for (bool changed = true; changed && budget > 0;) {
        changed = false;
        cursor = block_list().first_label;
        std::vector<AsmLine*>& behind = labels_made();
        while ((cursor || !behind.empty()) && budget > 0) {
            AsmLine* l = behind.empty() ? cursor : behind.front();
            // The next label's line, the rest of it that holds its part's
            // number, and its record are asked for while this one is checked:
            // in a large block the walk along the chain finds them in memory
            // the caches no longer hold.
            if (const AsmLine* next = static_cast<const AsmLine*>(l)->next_label().raw()) {
                __builtin_prefetch(next);
                __builtin_prefetch(next->rest());
                tried_records.prefetch(next);
            }
            bool fired = false;
            if (!l->untouchable()) {
                RuleSet again = 0;
                if (tried_before(l, kNoFloors, again)) {
                    if (check_skips) check_passed_line(l, nullptr);
                } else {
                    if (again && check_skips) check_passed_line(l, nullptr, RuleSet(~again));
                    AsmLine* current = l;
                    fired = try_line(l, current, nullptr, true, again);
                }
            }
            if (!fired) {
                if (behind.empty()) cursor = l->next_label();
                else behind.erase(behind.begin());
                continue;
            }
            changed = any = true;
            merge_noted_labels();
            keep_labels_made_behind(cursor);
        }
    }
    cursor = nullptr;
    note_merge_points(false);
    return any;
}

}  // namespace

void check_skipped_tries(bool on) {
    check_skips = on;
    skip_check = {};
}

SkipCheck skipped_tries_checked() { return skip_check; }

bool need_group(uint32_t group) {
    if (enabled & group) {
        if (seen_span.on) seen_span.groups |= group;
        return true;
    }
    if (seen_span.on) {
        seen_span.groups |= group;
        askers |= asker;
    }
    pending |= group;
    return false;
}

uint32_t enabled_groups() {
    if (seen_span.on) {
        seen_span.groups = ~0u;
        askers |= asker;
    }
    return enabled;
}

int rule_D4(AsmLine*&, const MnemonicInfo*) { return 0; }

namespace {

// The call or return whose register reads a hint narrows. A push reads D and
// moves SP too, but its value is the callee's argument: it is no such line.
bool takes_hint(const AsmLine* i) {
    if (!(i->writes & kSP) || !(i->reads & kD)) return false;
    if (i->writes & kExit) return true;
    const std::string_view n = mnemonic_name(i);
    return n == "jsr" || n == "bsr" || n == "lbsr" || n == "call";
}

}  // namespace

void apply_result_hints() {
    for (AsmLine* line = block_list().head; line;) {
        if (!line->is_instruction() || !(line->reads & kHint)) {
            line = line->next;
            continue;
        }
        uint32_t h = line->writes;
        AsmLine* i = next_instruction(line, kWalkStraight);
        // The hint reaches the call over lines that neither read nor set its
        // registers: a register set in between may be what the call reads.
        while (i && !takes_hint(i)) {
            if (h && !(i->reads & h) && !(i->writes & h)) i = next_instruction(i, kWalkStraight);
            else i = nullptr;
        }
        reset_walk_state();
        if (i) {
            i->reads &= ~h;
            if ((i->writes & kExit) && (h == 0 || (h & kD) == kD)) i->writes |= kCCR;
            line_changed(i);
        }
        line->kind = uint16_t((line->kind & ~kInstrLine) | kOtherLine);
        line->target = nullptr;
        line_changed(line);
        AsmLine* next = line->next;
        const std::string_view saved_id = run_state().rule_id;
        bool keep = run_state().keep_comments;
        run_state().keep_comments = false;
        delete_line(line);
        run_state().keep_comments = keep;
        run_state().rule_id = saved_id;
        line = next;
    }
}

std::optional<std::string> optimize_block() {
    if (std::optional<std::string> bad = build_label_tables()) return bad;
    apply_result_hints();
    // The reader and the label tables changed lines in place.
    forget_groups();
    forget_changes();
    enabled = pending = 0;
    uint64_t lines = 0;
    for (AsmLine* l = block_list().head; l; l = l->next) ++lines;
    // A record a slot, and a run for every few lines: taken up front, the
    // tables are not copied as they grow, nor is their memory met fresh a
    // second time.
    tried_records.cover();
    record_runs.cover();
    tried_runs.assign(1, TriedRun{});
    tried_runs.reserve(lines / 32 + 8);
    free_runs.clear();
    budget = kFiringBase;
    budget += long(64 * lines);
    bool changed = true;
    const RuleEntry* indirect = find_rule("I0");
    // Noting what the rules look at costs time on every step of their
    // walks; it pays where a pass changes little, so that the next one can
    // pass most lines by.
    uint64_t pass_start = change_stamp().count;
    bool note = false;
    for (bool first = true; changed && budget > 0; first = false) {
        const uint64_t changes = change_stamp().count - pass_start;
        note = !first && changes * 16 <= lines;
        if (check_skips) note = !first;
        pass_start = change_stamp().count;
        open_change_window();
        label_phase(first);
        changed = false;
        RunsMade made;
        RunFloor floors[kRunLevels];
        AsmLine* line = block_list().head;
        while (line && budget > 0) {
            if (!line->is_instruction()) {
                line = line->next;
                continue;
            }
            const ChangeStamp reached = change_stamp();
            int level = 0;
            if (TriedRun* held = run_held(line, floors, level)) {
                // Passed by as a whole: it is a part of the runs above it.
                held->stamp = reached;
                const TriedRun run = *held;  // runs may be added below
                if (check_skips) {
                    // Each line passed by had its rule id left in the run.
                    for (AsmLine* l = line;; l = l->next) {
                        if (l->is_instruction()) check_passed_line(l, indirect);
                        if (l == run.last) break;
                    }
                }
                if (run.names_rule) run_state().rule_id = run.rule;
                for (int l = 0; l <= level; ++l) made.runs[l] = 0;
                if (level + 1 < kRunLevels) add_to_runs(made, level + 1, line, run, run.last, reached);
                line = run.last->next;
                continue;
            }
            AsmLine* current = line;
            bool fired = false;
            RuleSet again = 0;
            if (tried_before(line, floors, again)) {
                if (check_skips) check_passed_line(line, indirect);
            } else {
                if (again && check_skips) check_passed_line(line, indirect, RuleSet(~again));
                fired = try_line(line, current, indirect, note, again);
            }
            if (!fired) {
                if (note && line->tried) add_to_runs(made, 0, line, tried_records[line], line, reached);
                else made = RunsMade{};
                line = line->next;
                continue;
            }
            made = RunsMade{};
            changed = true;
            if (!current) break;
            line = current->prev ? current->prev->next : current->next;
        }
        if (!changed && pending) {
            uint32_t lowest = pending & (~pending + 1);
            pending &= ~lowest;
            enabled |= lowest;
            changed = true;
        }
    }
    // The walks after the rules (and the next block's) start as a rule's do.
    reset_walk_state();
    set_walk_flag(false);
    pop_path(true);
    run_state().rule_id = {};
    lengthen_far_branches();
    return std::nullopt;
}
