// Section reachability: from the sections of root segments (-k), follow the
// relocation flows; sections nothing reaches are removed by a second walk of
// the command file.
#include "tools/link/model.h"

void reset_groups();

namespace {

void mark(InputSection* s) {
    if (s && !(s->state & (kSecPending | kSecReached))) {
        s->state |= kSecPending;
        ++L.pending;
    }
}

void scan_relocation_refs(InputSection& sec, LinkInput* in) {
    if (!sec.src) return;
    size_t count = in->sections.size();
    for (const FlowCode& c : sec.src->flow.codes) {
        if (c.is_skip) continue;
        unsigned index = c.relocation.index;
        if (index == 0) continue;
        if (index <= count) {
            mark(&in->sections[index - 1]);
            continue;
        }
        size_t slot = index - count - 1;
        if (slot >= in->symidx.size() || !in->symidx[slot]) continue;
        LinkSymbol* s = resolve_alias(in->symidx[slot]);
        if (s) mark(s->section);
    }
}

void scan_object(LinkInput* in, long& unreached) {
    for (InputSection& s : in->sections) {
        if (s.state & kSecPending) {
            s.state = uint8_t((s.state & ~kSecPending) | kSecReached);
            --L.pending;
            scan_relocation_refs(s, in);
        } else if (!(s.state & kSecReached)) {
            ++unreached;
        }
    }
}

long run_reachability_pass() {
    long unreached = 0;
    for (LinkInput* in : L.inputs) {
        if (in->kind == 'S') continue;
        if (in->kind == 0xCE) {
            for (LinkInput* m : in->members) scan_object(m, unreached);
        } else {
            scan_object(in, unreached);
        }
    }
    return unreached;
}

}  // namespace

bool run_section_reachability(const std::vector<LinkWord>& words) {
    if (L.pending == 0) return true;
    long unreached = 0;
    int guard = 0;
    while (L.pending > 0 && guard++ < 1000000) unreached = run_reachability_pass();
    // Sections that became pending in the last pass were scanned in it or a later one,
    // so a pass that leaves nothing pending saw every section in its final state.
    if (unreached == 0) return true;
    L.saved_cursor = 0;
    L.debug.clear();
    L.calls.clear();
    L.inputs.clear();
    L.total_sections = 0;
    L.new_group = 0;
    L.private_mode = false;
    reset_segments();
    reset_groups();
    free_symbols();
    reset_call_graph();
    L.spaces.clear();
    L.second_walk = true;
    return parse_link_commands(words);
}
