#include "tools/optim/engine.h"

#include <algorithm>

#include "tools/optim/asmline.h"
#include "tools/optim/flow.h"
#include "tools/optim/groups.h"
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

// The label rules on every label of the chain until none fires. After a
// rule fires, the labels that came together are merged and the walk goes
// on at the same label (or at the one that followed it, when it is gone),
// trying all its rules again, or at a label the rule made before it; a walk
// over the whole chain that changes nothing ends the phase. A firing thus
// costs what its rules look at, not a new walk over the whole block.
bool label_phase(bool first) {
    bool any = false;
    merge_labels();
    // The list operations keep the positions in order (and number the lines
    // afresh when two neighbours have no room left between them), so later
    // phases keep them, and with them what the rules tried looked at.
    if (first) number_lines();
    note_merge_points(true);
    AsmLine*& cursor = label_cursor();
    for (bool changed = true; changed && budget > 0;) {
        changed = false;
        cursor = block_list().first_label;
        while (cursor && budget > 0) {
            AsmLine* l = cursor;
            bool fired = false;
            if (!l->untouchable())
                for (const RuleEntry* rule : label_rules()) {
                    AsmLine* current = l;
                    if (run_rule(rule, current, nullptr)) {
                        fired = true;
                        break;
                    }
                }
            if (!fired) {
                cursor = l->next_label;
                continue;
            }
            changed = any = true;
            merge_noted_labels();
            // A label made before the current one is tried first.
            AsmLine*& rewind = label_rewind();
            if (rewind && (!cursor || rewind->position < cursor->position)) cursor = rewind;
            rewind = nullptr;
        }
    }
    cursor = nullptr;
    note_merge_points(false);
    return any;
}

// What the rules tried on a line looked at, when none of them fired: the
// span of positions, where the change log stood, the groups asked about
// and those of them enabled, and the id of the last rule tried (a line
// removed outside any rule names it under -c).
struct TriedRecord {
    uint64_t low = 0;
    uint64_t high = 0;
    ChangeStamp stamp;
    uint32_t asked = 0;
    uint32_t groups = 0;
    bool names_rule = false;
    std::string_view rule;
    uint32_t run = 0;  // the run this line begins (tried_runs); 0: none
};
std::vector<TriedRecord> tried_records;

// A run of neighbouring instruction lines that one pass passed by or tried
// without a firing, in list order: passed by as a whole while nothing any
// of them looked at has changed since the pass reached its first line.
struct TriedRun {
    AsmLine* last = nullptr;
    uint64_t last_position = 0;
    uint64_t low = 0;
    uint64_t high = 0;
    ChangeStamp stamp;
    uint32_t asked = 0;
    uint32_t groups = 0;
    bool names_rule = false;  // the last of its lines that names a rule
    std::string_view rule;
    int lines = 0;
};
std::vector<TriedRun> tried_runs;
constexpr int kRunLines = 64;

// The lines of a run that no longer holds were all as they had been when
// it last held: up to then, no line of it needs to look further back.
struct RunFloor {
    ChangeStamp stamp;
    uint64_t low = 1;
    uint64_t high = 0;
};

// Whether the rules of `line` were all tried before and none fired, and
// nothing they looked at has changed since (nor the groups they asked
// about): tried again they would find the same.
bool tried_before(AsmLine* line, const RunFloor& floor) {
    if (!line->tried_record) return false;
    TriedRecord& r = tried_records[line->tried_record];
    ChangeStamp since = r.stamp;
    if (line->position >= floor.low && line->position <= floor.high && floor.stamp.era == since.era &&
        floor.stamp.count > since.count)
        since = floor.stamp;
    if (r.groups != (enabled & r.asked) || changed_between(since, r.low, r.high)) {
        line->tried_record = 0;
        return false;
    }
    r.stamp = change_stamp();
    if (r.names_rule) run_state().rule_id = r.rule;
    return true;
}

// The run `line` begins when it still holds; otherwise it is let go and
// `floor` takes its lines.
TriedRun* run_held(AsmLine* line, RunFloor& floor) {
    if (!line->tried_record) return nullptr;
    TriedRecord& r = tried_records[line->tried_record];
    if (!r.run) return nullptr;
    TriedRun& run = tried_runs[r.run];
    r.run = 0;
    if (run.groups != (enabled & run.asked) || changed_between(run.stamp, run.low, run.high)) {
        floor = {run.stamp, line->position, run.last_position};
        return nullptr;
    }
    r.run = uint32_t(&run - tried_runs.data());
    return &run;
}

// Adds `line`, just passed by or tried without a firing (its record made),
// to the run being made (`making`, 0: none), beginning a new one when there
// is none or it is full; `reached` is where the log stood when the pass
// came to the line.
void add_to_run(AsmLine* line, uint32_t& making, ChangeStamp reached) {
    TriedRecord& r = tried_records[line->tried_record];
    if (!making || tried_runs[making].lines >= kRunLines) {
        making = uint32_t(tried_runs.size());
        tried_runs.emplace_back();
        TriedRun& run = tried_runs.back();
        run.low = r.low;
        run.high = r.high;
        run.stamp = reached;
        r.run = making;
    }
    TriedRun& run = tried_runs[making];
    run.last = line;
    run.last_position = line->position;
    run.low = std::min(run.low, r.low);
    run.high = std::max(run.high, r.high);
    run.asked |= r.asked;
    run.groups |= r.groups;
    if (r.names_rule) {
        run.names_rule = true;
        run.rule = r.rule;
    }
    ++run.lines;
}

// Runs the rules of an instruction line as the instruction phase does,
// noting what they look at when `note`; returns whether one fired, leaving
// `current` where the rule left it.
bool try_line(AsmLine* line, AsmLine*& current, const RuleEntry* indirect, bool note) {
    const ChangeStamp before = change_stamp();
    seen_span = SeenSpan{};
    seen_span.on = note;
    seen_span.add(line->position);
    // Rule I0 is tried once any group is enabled.
    if (line->text.compare(0, 1, "[") == 0) seen_span.groups = ~0u;
    const long run_before = rules_run;
    bool fired = false;
    if (enabled && line->text.compare(0, 1, "[") == 0) fired = run_rule(indirect, current, &mnemonic_info(line->kind));
    if (!fired && !line->untouchable()) {
        const MnemonicInfo& info = mnemonic_info(line->kind);
        for (const RuleEntry* rule : rules_of(line->kind)) {
            current = line;
            if (run_rule(rule, current, &info)) {
                fired = true;
                break;
            }
        }
    }
    seen_span.on = false;
    // A rule that fired may have removed the line; a line tried had no
    // record that held (tried_before let it go).
    if (fired) return true;
    if (!note) {
        line->tried_record = 0;
        return false;
    }
    if (!line->tried_record) {
        line->tried_record = uint32_t(tried_records.size());
        tried_records.emplace_back();
    }
    TriedRecord& r = tried_records[line->tried_record];
    r.low = seen_span.low;
    r.high = seen_span.high;
    r.stamp = before;
    r.asked = seen_span.groups;
    r.groups = enabled & seen_span.groups;
    r.names_rule = rules_run != run_before;
    r.rule = run_state().rule_id;
    return false;
}

bool check_skips = false;
SkipCheck skip_check;

}  // namespace

void check_skipped_tries(bool on) {
    check_skips = on;
    skip_check = {};
}

SkipCheck skipped_tries_checked() { return skip_check; }

bool need_group(uint32_t group) {
    if (seen_span.on) seen_span.groups |= group;
    if (enabled & group) return true;
    pending |= group;
    return false;
}

uint32_t enabled_groups() {
    if (seen_span.on) seen_span.groups = ~0u;
    return enabled;
}

int rule_D4(AsmLine*&, const MnemonicInfo*) { return 0; }

void apply_result_hints() {
    for (AsmLine* line = block_list().head; line;) {
        if (!line->is_instruction() || !(line->reads & kHint)) {
            line = line->next;
            continue;
        }
        uint32_t h = line->writes;
        AsmLine* i = next_instruction(line, kWalkStraight);
        while (i && !((i->writes & kSP) && (i->reads & kD))) {
            if (h && !(i->reads & h)) i = next_instruction(i, kWalkStraight);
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
    tried_records.assign(1, TriedRecord{});
    tried_runs.assign(1, TriedRun{});
    budget = kFiringBase;
    uint64_t lines = 0;
    for (AsmLine* l = block_list().head; l; l = l->next) ++lines;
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
        note = !first && changes > 0 && changes * 16 <= lines;
        if (check_skips) note = !first;
        pass_start = change_stamp().count;
        open_change_window();
        label_phase(first);
        changed = false;
        uint32_t making = 0;
        RunFloor floor;
        uint64_t quiet_low = 1, quiet_high = 0;  // under the check: a run that held
        AsmLine* line = block_list().head;
        while (line && budget > 0) {
            if (!line->is_instruction()) {
                line = line->next;
                continue;
            }
            const ChangeStamp reached = change_stamp();
            if (const TriedRun* run = run_held(line, floor)) {
                making = 0;
                if (!check_skips) {
                    tried_runs[tried_records[line->tried_record].run].stamp = reached;
                    if (run->names_rule) run_state().rule_id = run->rule;
                    line = run->last->next;
                    continue;
                }
                quiet_low = line->position;
                quiet_high = run->last_position;
            }
            AsmLine* current = line;
            bool fired = false;
            const bool passed = tried_before(line, floor);
            const bool quiet = check_skips && line->position >= quiet_low && line->position <= quiet_high;
            if (!passed) {
                fired = try_line(line, current, indirect, note);
                if (quiet) {
                    ++skip_check.tried;
                    if (fired) ++skip_check.differed;
                }
            } else if (check_skips) {
                // Tried all the same: a rule that fires here, or a try that
                // changes anything, means a line was skipped wrongly.
                const OptimizerRunState counts = run_state();
                const uint32_t waiting = pending;
                ++skip_check.tried;
                fired = try_line(line, current, indirect, note);
                if (fired || reached.count != change_stamp().count || waiting != pending ||
                    counts.label_counter != run_state().label_counter || counts.rule_id != run_state().rule_id)
                    ++skip_check.differed;
            }
            if (!fired) {
                if (line->tried_record) add_to_run(line, making, reached);
                else making = 0;
                line = line->next;
                continue;
            }
            making = 0;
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
    reset_walk_state();
    pop_path(true);
    run_state().rule_id = {};
    lengthen_far_branches();
    return std::nullopt;
}
