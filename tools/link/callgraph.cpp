// Call graph from the call records: recursion, reentrancy, stack depth and
// the overlay of static frames in shared areas; +dep adds or removes edges.
#include <algorithm>
#include <deque>
#include <functional>

#include "tools/link/model.h"

namespace {

// Node flags carry state between phases, so one bit can mean different things. kMark in
// build_graph means reached from both main-line and interrupt code, while in depth it means the
// total came through an unfinished cycle. kReported limits an error to one message in the overlay
// mode and stands for recursion in the stack mode. kInterrupt spreads to whatever a handler calls,
// so a handler itself is recognised by kInterrupt without kCalled.
enum : uint16_t {
    kInterrupt = 0x1, kCalled = 0x2, kDone = 0x4, kBusy = 0x8, kReported = 0x10, kTask = 0x20,
    kPlain = 0x40, kMark = 0x80, kXgate = 0x100, kPointerCalls = 0x200, kPrinted = 0x400,
    kRevisited = 0x800, kZeroPageFrame = 0x1000, kOnlyJump = 0x2000,
};

struct Node {
    std::string name;
    std::string input;
    std::string scope;  // the object a static function belongs to; empty for a public one
    // frame is the sum of both numbers in the frame record; own is just the first of them.
    long frame = 0, own = 0;
    long offset = 0;  // allocation offset, or total stack depth
    long sum = 0;
    LinkSymbol* symbol = nullptr;
    // One byte per node, indexed by the other node's index, for direct successors only: 2 is a
    // recorded call, 1 a possible target of a pointer call, 0x20 a callee taken over from a task
    // by print_call_tree.
    std::vector<uint8_t> reach;
    int index = 0;
    uint16_t flags = 0;
    bool has_frame = false;
    // Line of the call tree where this function was expanded; meaningful once kPrinted is set.
    int line = 0;
};

// A null callee is a call through a pointer; a null caller names a function that such a call may
// reach.
struct Edge {
    Node* caller;
    Node* callee;
};

struct DepEntry {
    bool remove;
    std::string text;
};

std::vector<DepEntry> deps;
// A deque, because growing it at the end leaves existing elements in place; nodes and edges hold
// raw pointers into it. Only nodes is ever reordered.
std::deque<Node> node_pool;
std::vector<Node*> nodes;
std::vector<Edge> edges;
long max_std = 0, max_zp = 0, max_stack = 0;
int interrupt_cost = 8;

// A static function's name (L, a number, the C name) is the compiler's and is
// only unique within its object: two objects may both have an L3_h. Such a name
// that no public symbol bears is taken in the object that recorded it.
std::string scope_of(const std::string& name, const std::string& input) {
    // Only names made of L and a digit can be local to an object. Others get an empty scope and so
    // share one node across all inputs.
    if (name.size() < 2 || name[0] != 'L' || !std::isdigit(static_cast<unsigned char>(name[1]))) return {};
    ++search_mode;
    LinkSymbol* s = find_or_create_symbol(name);
    --search_mode;
    return s ? std::string() : input;
}

// Finds the node by name and scope together, or appends a new one, so a function may be mentioned
// in calls without having a frame record.
Node* node_named(const std::string& name, const std::string& input = {}) {
    std::string scope = scope_of(name, input);
    for (Node* n : nodes)
        if (n->name == name && n->scope == scope) return n;
    Node& n = node_pool.emplace_back();
    n.name = name;
    n.scope = scope;
    nodes.push_back(&n);
    return &n;
}

// The tail must be shorter than the string: a name that is just ".T" does not count as having the
// suffix, and strip never yields an empty string from a non-empty one.
bool ends_with(const std::string& s, std::string_view tail) { return s.size() > tail.size() && s.ends_with(tail); }

std::string strip(std::string s, std::string_view tail) {
    if (ends_with(s, tail)) s.resize(s.size() - tail.size());
    return s;
}

bool is_frame_record(const std::string& t) { return !t.empty() && std::isdigit(static_cast<unsigned char>(t[0])); }

// Turns L.calls into nodes, edges and reach tables, then spreads the interrupt property. It
// returns false for unknown or reentrant functions, but carries on after the first so that one run
// reports them all.
bool build_graph() {
    bool ok = true;
    // Frame records are read in a pass of their own, because the jump test on the call records
    // needs the callee's frame size already known.
    for (const KeptDebug& r : L.calls) {
        const std::string& t = r.text;
        if (!is_frame_record(t)) continue;
        size_t i = 0;
        long l = 0, a = 0;
        while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) l = l * 10 + (t[i++] - '0');
        ++i;  // one character
        while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) a = a * 10 + (t[i++] - '0');
        // A record that ends before its separator is dropped. As an example, "6,2;_isr" gives l =
        // 6 and a = 2, hence frame 8 and own 6, and the semicolon marks an interrupt function.
        if (i >= t.size()) continue;
        char sep = t[i++];
        std::string full = t.substr(i);
        // A dot or dollar sign before the last character marks a static frame. The node takes the
        // name without those two characters, to match the call records, while the symbol lookup
        // below uses the full name.
        bool is_static = full.size() >= 2 && (full[full.size() - 2] == '.' || full[full.size() - 2] == '$');
        Node* n = node_named(is_static ? full.substr(0, full.size() - 2) : full, r.input);
        n->input = r.input;
        n->frame = l + a;
        n->own = l;
        n->has_frame = true;
        n->flags &= uint16_t(~kOnlyJump);
        if (sep == ';') n->flags |= kInterrupt;
        else if (sep == ':') n->flags |= kInterrupt | kXgate;
        if (!is_static) {
            n->flags |= kPlain;
        } else {
            // A single static frame switches the whole link from stack depths to the overlay, as
            // analyse_calls and both printers test this field.
            L.static_frames = true;
        }
        if (L.static_frames && !(n->flags & kPlain)) {
            n->symbol = find_or_create_symbol(full);
            if (n->symbol) {
                // A frame whose symbol has no users needs no room in the shared area, so its size
                // drops to zero; this also exempts it from the reentrancy and recursion errors.
                if (n->symbol->users.empty()) n->frame = n->own = 0;
                if (n->symbol->flags & kSymZpage) n->flags |= kZeroPageFrame;
            }
        }
    }
    for (const KeptDebug& r : L.calls) {
        const std::string& t = r.text;
        if (is_frame_record(t)) continue;
        size_t colon = t.find(':');
        if (colon == std::string::npos) continue;
        std::string caller = t.substr(0, colon);
        std::string callee = strip(t.substr(colon + 1), ".J");
        bool jump = ends_with(t.substr(colon + 1), ".J");
        Node* cr = caller.empty() ? nullptr : node_named(caller, r.input);
        Node* ce = callee.empty() ? nullptr : node_named(callee, r.input);
        // The .T suffix stays part of the node's name, unlike .J, which is stripped from the
        // callee above.
        if (cr && ends_with(caller, ".T")) cr->flags |= kTask;
        if (cr && !ce) cr->flags |= kPointerCalls;
        // This is provisional: the flag is cleared further down if the function turns out to make
        // calls itself.
        if (ce && jump && !ce->frame) ce->flags |= kOnlyJump;
        // A call made by a task does not count as a call here, so its callee can still be treated
        // as a root.
        if (ce && cr && !(cr->flags & kTask)) ce->flags |= kCalled;
        edges.push_back({cr, ce});
    }
    for (size_t i = 0; i < nodes.size(); ++i) nodes[i]->index = int(i);
    if (L.processor == 6 && L.proc_type == 2 && !L.check_dcall) {
        for (Node* n : nodes) {
            const std::string& s = n->name;
            if (ends_with(s, ".T") || ends_with(s, ".J") || (n->flags & (kTask | kOnlyJump)) || s.starts_with("L"))
                continue;
            if (s.size() > 2 && (s.starts_with("c_") || s.starts_with("d_") || s.starts_with("x_"))) continue;
            ++search_mode;
            LinkSymbol* known = find_or_create_symbol(s);
            --search_mode;
            if (known) continue;
            link_message(nullptr, "unknown function " + s + " in .dcall");
            ok = false;
        }
    }
    // Callees move after their callers, so that indexes follow call order.
    for (size_t round = 0; round < nodes.size(); ++round) {
        bool moved = false;
        for (const Edge& e : edges) {
            // An equal index also passes, which covers a function calling itself and a callee
            // already moved in this round.
            if (!e.caller || !e.callee || e.callee->index >= e.caller->index) continue;
            auto ce = std::find(nodes.begin(), nodes.end(), e.callee);
            nodes.erase(ce);
            // The caller is looked up after the erase, since erasing shifts the elements behind
            // it. With the order b, a and a call from a to b, b is taken out and put back behind
            // a, giving a, b.
            auto cr = std::find(nodes.begin(), nodes.end(), e.caller);
            nodes.insert(cr + 1, e.callee);
            e.callee->index = e.caller->index;
            moved = true;
        }
        // With recursion no order satisfies every edge, so the number of rounds is capped by the
        // node count instead of waiting for a quiet one.
        if (!moved) break;
        for (size_t i = 0; i < nodes.size(); ++i) nodes[i]->index = int(i);
    }
    // Indexes are final from here on. The reach tables are addressed by them, so nodes must not be
    // reordered or added afterwards.
    for (size_t i = 0; i < nodes.size(); ++i) nodes[i]->index = int(i);
    for (Node* n : nodes) n->reach.assign(nodes.size(), 0);
    for (const Edge& e : edges) {
        if (!e.caller) continue;
        e.caller->flags &= uint16_t(~kOnlyJump);
        if (e.callee) {
            e.caller->reach[size_t(e.callee->index)] |= 2;
        } else {
            // The target of a pointer call is unknown, so the caller is linked to every function
            // recorded without a caller, except interrupt functions. Those targets then count as
            // called and stop being roots.
            for (const Edge& p : edges) {
                if (p.caller || !p.callee || (p.callee->flags & kInterrupt)) continue;
                e.caller->reach[size_t(p.callee->index)] |= 1;
                p.callee->flags |= kCalled;
            }
        }
    }
    // Repeats until nothing changes, since a function may gain the flag after its own callees were
    // already passed over.
    for (bool changed = true; changed;) {
        changed = false;
        for (Node* n : nodes) {
            if (!(n->flags & kInterrupt)) continue;
            for (Node* c : nodes)
                if (n->reach[size_t(c->index)] && !(c->flags & kInterrupt)) {
                    c->flags |= kInterrupt;
                    changed = true;
                }
        }
    }
    if (L.static_frames) {
        for (bool changed = true; changed;) {
            changed = false;
            for (Node* n : nodes) {
                // Starts from main-line functions only; a function on the interrupt side takes
                // part once it is marked. If main and a handler both call f, f has kInterrupt from
                // the handler and is marked here because main reaches it.
                if ((n->flags & (kInterrupt | kTask)) && !(n->flags & kMark)) continue;
                for (Node* c : nodes) {
                    if (!n->reach[size_t(c->index)] || !(c->flags & kInterrupt)) continue;
                    if (!(c->flags & kMark)) {
                        c->flags |= kMark;
                        changed = true;
                    }
                    // Only a non-empty static frame is an error: two activations would share the
                    // same bytes, whereas a plain function gets a new stack frame for each call.
                    if (!(c->flags & (kReported | kPlain)) && c->frame) {
                        c->flags |= kReported;
                        link_message(nullptr, "function " + c->name + " is reentrant");
                        ok = false;
                    }
                }
            }
        }
    }
    return ok;
}

// Computes the deepest stack use below a function by depth-first search: its own frame plus the
// largest total among its callees. A frame of 6 over callees with totals 4 and 10 gives 16.
// Finished nodes are reused; meeting a busy one means recursion, and its current offset is taken
// as it stands.
void depth(Node* n) {
    if (n->flags & kBusy) {
        n->flags |= kReported;
        return;
    }
    if (n->flags & kDone) return;
    n->flags |= kDone | kBusy;
    long total = 0;
    for (Node* c : nodes) {
        if (!n->reach[size_t(c->index)]) continue;
        depth(c);
        total = std::max(total, c->offset);
        // Callers inherit the recursion flag, so the report also marks functions that merely lead
        // into a cycle.
        if (c->flags & kReported) n->flags |= kReported;
        // This total rests on a callee whose own total was not final, so analyse_calls must
        // compute it again. Direct self-recursion is left out of the test.
        if ((c->flags & kMark) || (c != n && (c->flags & kBusy))) n->flags |= kMark;
    }
    n->flags &= uint16_t(~kBusy);
    n->offset = total + n->frame;
}

// Places f behind the frames of the callers on the current path, then walks its callees from the
// end of its own frame. zp and std_ are the ends reached so far in the two areas and stack the
// bytes pushed. Functions not on a common path may overlap. Returns nonzero if a static frame is
// recursive.
int allocate(Node* f, long zp, long std_, long stack) {
    long o = (f->flags & kZeroPageFrame) ? zp : std_;
    if (!(f->flags & kBusy)) {
        if (f->flags & kDone) {
            // An offset only ever grows, to satisfy the caller that ends furthest. Placed at 4 and
            // then reached at 10, f moves to 10; reached later at 6, it stays at 10.
            if (o <= f->offset) {
                // Compares the sum of both areas with the one recorded, counting the kept offset
                // for f's own area. A larger sum means the other area has advanced, so the callees
                // must be walked again.
                if (f->offset - o + zp + std_ <= f->sum) return 0;
                o = f->offset;
            }
        }
        f->flags |= kDone | kBusy;
        f->offset = o;
        f->sum = zp + std_;
        if (!(f->flags & kPlain)) {
            o += f->frame;
            if (f->flags & kZeroPageFrame) max_zp = std::max(max_zp, o);
            else max_std = std::max(max_std, o);
        }
        if (!(f->flags & kTask)) {
            // A plain frame goes on the stack in full. Static functions add a fixed cost instead:
            // interrupt_cost for a handler, 3 for a name with the far prefix and an underscore,
            // otherwise 2.
            if (f->flags & kPlain) stack += f->frame;
            else if ((f->flags & kInterrupt) && !(f->flags & kCalled)) stack += interrupt_cost;
            else if (L.far_prefix && f->name.size() > 1 && f->name[0] == L.far_prefix && f->name[1] == '_') stack += 3;
            else stack += 2;
            max_stack = std::max(max_stack, stack);
        }
    } else {
        // f is already on the current path. A static frame cannot hold two activations, so that is
        // an error, reported once.
        if (!(f->flags & kPlain) && f->frame) {
            if (f->flags & kReported) return 1;
            f->flags |= kReported;
            link_message(nullptr, "function " + f->name + " is recursive");
            return 1;
        }
        // Recursion through plain or frameless functions is allowed. The cycle is walked one extra
        // time if the areas have moved since, and kRevisited stops it there.
        if ((f->flags & kRevisited) || f->sum == zp + std_) return 0;
        f->flags |= kRevisited;
    }
    if (f->flags & kZeroPageFrame) zp = o;
    else std_ = o;
    int result = 0;
    for (Node* c : nodes)
        if (f->reach[size_t(c->index)]) result |= allocate(c, zp, std_, stack);
    // The inner visit clears only its own flag; kBusy belongs to the outer visit, which is still
    // running.
    if (f->flags & kRevisited) f->flags &= uint16_t(~kRevisited);
    else f->flags &= uint16_t(~kBusy);
    return result;
}

bool allocate_frames() {
    OutputSegment* std_area = nullptr;
    OutputSegment* zp_area = nullptr;
    for (auto& s : L.segments) {
        if (s->flags & kSegSharedStd) std_area = s.get();
        else if (s->flags & kSegSharedZp) zp_area = s.get();
    }
    if (!std_area && !zp_area) {
        link_message(nullptr, "can't locate shared segment");
        return false;
    }
    for (OutputSegment* a : {std_area, zp_area}) {
        if (!a) continue;
        // Frame offsets count from zero, so the area must hold nothing else before the frames are
        // laid out.
        if (a->size) {
            link_message(nullptr, "shared segment not empty");
            return false;
        }
        a->attributes |= kAttrBss;
    }
    bool zp_frames = false, std_frames = false;
    for (Node* n : nodes) {
        if (n->flags & kPlain || !n->has_frame) continue;
        if (n->flags & kZeroPageFrame) zp_frames = true;
        else std_frames = true;
    }
    // One area can serve alone only if all static frames are of one kind; a mix of both kinds with
    // an area missing is an error.
    if (!zp_area && zp_frames) {
        if (std_frames) {
            link_message(nullptr, "missing page zero shared segment");
            return false;
        }
        zp_area = std_area;
    }
    if (!std_area && std_frames) {
        if (zp_frames) {
            link_message(nullptr, "missing standard shared segment");
            return false;
        }
        std_area = zp_area;
    }
    // Main-line roots all start at zero, so their trees overlay each other.
    int result = 0;
    for (Node* n : nodes)
        if (!(n->flags & (kInterrupt | kCalled | kTask))) result |= allocate(n, 0, 0, 0);
    // Handlers can run at any point of the main line, so they start above its maximum. The maxima
    // are read again for each call: with a main-line peak of 20, a handler with frame 6 takes 20
    // to 25 and the next one starts at 26.
    for (Node* n : nodes)
        if ((n->flags & kInterrupt) && !(n->flags & kCalled)) result |= allocate(n, max_zp, max_std, max_stack);
    for (Node* n : nodes) {
        if (!n->symbol || (n->flags & kPlain)) continue;
        OutputSegment* area = (n->flags & kZeroPageFrame) ? zp_area : std_area;
        LinkSymbol* s = n->symbol;
        s->flags |= kSymDefined | kSymPublic;
        // The symbol points between the two parts of the frame: with offset 10, own 6 and frame 8
        // its value is 16, leaving bytes 10 to 15 below it and 16 to 17 from it upwards.
        s->value = n->offset + n->own;
        s->seg = uint8_t(area->number);
        s->module = "linker";
    }
    if (std_area) {
        std_area->size += max_std;
        std_area->flags |= kSegHasContent;
    }
    if (zp_area && zp_area != std_area) {
        zp_area->size += max_zp;
        zp_area->flags |= kSegHasContent;
    }
    L.shared_std = std_area;
    L.shared_zp = zp_area;
    return result == 0;
}

// Functions in the map's order: plain objects first, by input name, then by name.
std::vector<Node*> listed() {
    std::vector<Node*> out;
    for (Node* n : nodes)
        if (n->has_frame && !n->name.starts_with("c")) out.push_back(n);
    std::stable_sort(out.begin(), out.end(), [](const Node* a, const Node* b) {
        bool la = a->input.starts_with("("), lb = b->input.starts_with("(");
        if (la != lb) return lb;
        if (a->input != b->input) return a->input < b->input;
        return a->name < b->name;
    });
    return out;
}

// Writes a heading when the input changes, so it relies on the sorting done by listed. For an
// input such as "(lib)mod" only "lib" counts, which puts all its members under one heading.
void group_heading(std::string& out, const Node* n, std::string& last) {
    std::string key = n->input;
    if (key.starts_with("(")) {
        size_t close = key.find(')');
        key = key.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    }
    if (key != last) {
        out += "\n" + key + ":\n";
        last = key;
    }
}

// Centres the title on column 35; "Stack usage" has 11 characters and is indented by 35 - 5 - 1 =
// 29. A title may have at most 70 characters, or the indent would become negative.
void heading(std::string& out, std::string_view title) {
    int n = int(title.size());
    int w = 35 - n / 2 - n % 2;
    std::string dashes(size_t(std::min(n, 30)), '-');
    out += "\n\n" + std::string(size_t(w), ' ') + dashes + "\n" + std::string(size_t(w), ' ') + std::string(title) +
           "\n" + std::string(size_t(w), ' ') + dashes + "\n";
}

}  // namespace

// Unlike analyse_calls, this also forgets the +dep entries, which otherwise stay in force for each
// analysis.
void reset_call_graph() {
    deps.clear();
    node_pool.clear();
    nodes.clear();
    edges.clear();
    max_std = max_zp = max_stack = 0;
}

// Splits at the first separator; a minus removes the edge and the others add it. Both names must
// already be defined and not absolute. The entry is stored as "caller:callee", the form of a call
// record, so "main-foo" becomes a removal of "main:foo".
bool parse_dep_directive(const LinkWord& word) {
    const std::string& t = word.text;
    size_t sep = t.find_first_of(",:+-");
    if (sep == std::string::npos) {
        link_message(&word, "syntax error in +dep definition " + t);
        return false;
    }
    std::string caller = t.substr(0, sep), callee = t.substr(sep + 1);
    if (caller.empty() || callee.empty()) {
        link_message(&word, "missing symbol in +dep definition " + t);
        return false;
    }
    bool ok = true;
    ++search_mode;
    for (const std::string& name : {strip(caller, ".T"), strip(callee, ".T")}) {
        LinkSymbol* s = find_or_create_symbol(name);
        if (!s || !s->defined()) {
            link_message(&word, "undefined symbol " + name + " in +dep definition");
            ok = false;
        } else if (s->flags & kSymAbsolute) {
            link_message(&word, "absolute symbol " + name + " in +dep definition");
            ok = false;
        }
    }
    --search_mode;
    if (!ok) return false;
    DepEntry e{t[sep] == '-', caller + ":" + callee};
    for (const DepEntry& d : deps) {
        if (d.text != e.text) continue;
        // Repeating an entry is harmless, but adding and removing the same edge is an error.
        if (d.remove == e.remove) return true;
        link_message(&word, "confictuous +dep " + t);
        return false;
    }
    deps.push_back(e);
    return true;
}

// Applies the +dep entries to L.calls, builds the graph, then computes either stack depths or the
// overlay. Entries are added only if absent, so a second run does not duplicate them. Both
// printers depend on the nodes left here.
bool analyse_calls() {
    node_pool.clear();
    nodes.clear();
    edges.clear();
    max_std = max_zp = max_stack = 0;
    interrupt_cost = (L.processor == 1 && L.proc_type == 0) ? 5 : (L.processor == 6 && L.proc_type == 0) ? 6 : 8;
    for (const DepEntry& d : deps) {
        if (d.remove) {
            std::erase_if(L.calls, [&](const KeptDebug& k) { return k.text == d.text; });
        } else if (std::none_of(L.calls.begin(), L.calls.end(), [&](const KeptDebug& k) { return k.text == d.text; })) {
            KeptDebug k;
            k.text = d.text;
            L.calls.push_back(k);
        }
    }
    if (!build_graph()) return false;
    if (!L.static_frames) {
        for (Node* n : nodes) depth(n);
        // Totals that touched a cycle are computed again, now starting from the first results. For
        // two functions with frames 4 and 2 calling each other, the first pass gives 6 and 2, the
        // second 12 and 8.
        for (Node* n : nodes)
            if (n->flags & kMark) n->flags &= uint16_t(~(kMark | kDone));
        for (Node* n : nodes) depth(n);
        return true;
    }
    return allocate_frames();
}

void print_stack_usage(std::string& out) {
    std::vector<Node*> list = listed();
    size_t width = 0;
    for (Node* n : list) width = std::max(width, n->name.size());
    std::string last;
    if (!L.static_frames) {
        heading(out, "Stack usage");
        long main_max = 0, int_max = 0, xgate_max = 0;
        bool xgate_root = false;
        for (Node* n : list) {
            group_heading(out, n, last);
            bool root = !(n->flags & kCalled);
            const char* marker = !root ? " " : (n->flags & kXgate) ? "<" : ">";
            out += pad(n->name, int(width)) + "  " + marker + " ";
            long total = n->offset ? n->offset : n->frame;
            out += dec(total, 4) + "   (" + std::to_string(n->frame) + ")";
            if (n->flags & kReported) out += " *** Recursive ***";
            if (n->flags & kPointerCalls) out += " *** pointer() ***";
            out += "\n";
            // Only roots count towards the maxima, as a called function is already contained in
            // its caller's total. The deepest main-line root and the deepest interrupt root are
            // added together: 40 and 12 give 52.
            if (root) {
                if (n->flags & kXgate) {
                    xgate_root = true;
                    xgate_max = std::max(xgate_max, n->offset);
                } else if (n->flags & kInterrupt) {
                    int_max = std::max(int_max, n->offset);
                } else {
                    main_max = std::max(main_max, n->offset);
                }
            }
        }
        if (!xgate_root) out += "\nStack size: " + std::to_string(main_max + int_max) + "\n";
        else if (L.processor == 1 && L.proc_type == 7)
            out += "\nStack size:\n   s12x:  " + dec(main_max + int_max, 3) + "\n   xgate: " + dec(xgate_max, 3) + "\n";
        else out += "\nStack size: " + std::to_string(main_max + int_max) + " + " + std::to_string(xgate_max) + "\n";
        return;
    }
    heading(out, "Shared areas");
    for (Node* n : list) {
        group_heading(out, n, last);
        out += pad(n->name, int(width)) + " " + ((n->flags & kCalled) ? " " : ">") + "   ";
        if (n->flags & kPlain) {
            out += "on stack (" + std::to_string(n->frame) + ")\n";
            continue;
        }
        OutputSegment* area = (n->flags & kZeroPageFrame) ? L.shared_zp : L.shared_std;
        Addr first = (area ? area->phys : 0) + n->offset;
        // The last address is inclusive; an empty frame shows its first address twice.
        Addr lastaddr = first + (n->frame ? n->frame - 1 : 0);
        out += hex(uint64_t(first), 8) + "-" + hex(uint64_t(lastaddr), 8) + " (" + std::to_string(n->own) + "," +
               std::to_string(n->frame - n->own) + ") [" + std::to_string(n->symbol ? n->symbol->refcount : 0) + "]\n";
    }
    out += "\nStack size: " + std::to_string(max_stack) + "\n";
}

void print_call_tree(std::string& out) {
    heading(out, "Call tree");
    std::vector<Node*> order = nodes;
    std::stable_sort(order.begin(), order.end(), [](const Node* a, const Node* b) {
        bool ca = a->flags & kCalled, cb = b->flags & kCalled;
        if (ca != cb) return cb;
        return a->name < b->name;
    });
    // The callees of a task are also attached to whoever calls the task, with 0x20 so that they
    // print in brackets. This alters the reach tables for good, so it has to come after the
    // analysis.
    for (Node* t : nodes) {
        if (!(t->flags & kTask)) continue;
        for (Node* caller : nodes) {
            if (!caller->reach[size_t(t->index)]) continue;
            for (Node* c : nodes)
                if (t->reach[size_t(c->index)]) caller->reach[size_t(c->index)] |= 0x20;
        }
    }
    int line = 1;
    // Prints one function and its callees, and returns false if the function was left out. Each is
    // expanded once; later mentions point to that line, which also ends recursion because kPrinted
    // is set before the callees are visited.
    std::function<bool(Node*, int, uint8_t)> print = [&](Node* n, int d, uint8_t entry) -> bool {
        const std::string& s = n->name;
        if ((s.size() > 1 && (s.starts_with("c_") || s.starts_with("d_") || s.starts_with("x_"))) ||
            (n->flags & kOnlyJump))
            return false;
        out += dec(line, 4) + " " + ((d == 0 && !(n->flags & kCalled)) ? ">" : " ") + " ";
        ++line;
        for (int i = 1; i < d; ++i) out += "   | ";
        if (d > 0) out += "   + ";
        // A bare name is a recorded call, brackets mean through a task, and parentheses a possible
        // target of a pointer call.
        if ((entry & 2) && !(entry & 0x20)) out += s;
        else if (entry & 0x20) out += "[" + s + "]";
        else out += "(" + s + ")";
        if (n->flags & kPrinted) {
            out += " --> " + std::to_string(n->line) + "\n";
            if (d == 0) out += "\n";
            return true;
        }
        // Pointer targets and lines that would grow too wide are cut short without setting
        // kPrinted, so the function can still be expanded elsewhere. A name of 10 characters
        // passes at depth 48 (255) but not at 49 (260).
        if (!(entry & 2) || s.size() + 5 * size_t(d) + 5 > 256) {
            out += " ...\n";
            return true;
        }
        if (L.static_frames && !(n->flags & kPlain))
            out += ": (" + std::to_string(n->own) + "," + std::to_string(n->frame - n->own) + ")\n";
        else
            out += ": (" + std::to_string(n->frame) + ")\n";
        n->flags |= kPrinted;
        n->line = line - 1;
        bool any = false;
        for (Node* c : nodes) {
            uint8_t e = n->reach[size_t(c->index)];
            // print stands before the "or" on purpose: the other way round, the first printed
            // callee would suppress all its siblings.
            if (e) any = print(c, d + 1, e) || any;
        }
        if (any) {
            out += "       ";
            for (int i = 0; i < d; ++i) out += "   | ";
            out += "\n";
        } else if (d == 0) {
            out += "\n";
        }
        return true;
    };
    // Uncalled functions come first in this order, so called ones are usually expanded beneath
    // them and appear here as references.
    for (Node* n : order) print(n, 0, 2);
}
