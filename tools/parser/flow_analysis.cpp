// Flow analysis of locals. The function's statement tree becomes a graph of
// flow nodes, each standing for one expression (or nothing) with the masks of
// the tracked locals it assigns and reads; a backward liveness iteration over
// the masks then drives the warnings, the dead-store removal and the sharing
// of storage.
//
// The graph is built so that it has at least every path the program can
// take: && has the same skip path as ||, a loop without test may still be
// left by break, and anything the builder does not understand (an expression
// wrapper, a jump to a label it never placed) abandons the analysis with
// nothing changed.
#include "tools/parser/flow_analysis.h"

#include <list>
#include <map>

#include "tools/parser/diagnostics.h"
#include "tools/parser/expr_tree.h"
#include "tools/parser/settings.h"
#include "tools/parser/statement_walker.h"
#include "tools/parser/statements.h"
#include "tools/parser/symbols.h"
#include "tools/parser/types.h"

namespace {

struct Tracked {
    SymbolNode* symbol = nullptr;
    int block = 0;  // index into `blocks`
};

struct BlockInfo {
    int depth = 0;
    int parent = -1;
};

constexpr int kNext = -1;  // successor: the next node of the list

struct Sets {
    uint32_t def = 0;
    uint32_t use = 0;
};

struct FlowNode {
    ExprNode** slot = nullptr;    // the expression the node stands for
    bool value_used = false;      // the expression's value is read
    bool statement_slot = false;  // the slot is a statement's own expression
    size_t from = 0;              // the first node made for the slot's expression
    uint32_t def = 0, use = 0, in = 0, out = 0;
    std::vector<int> targets;  // flow labels, or kNext
    std::vector<int> succ;     // resolved node indices
};

std::vector<Tracked> tracked;
std::vector<BlockInfo> blocks;
std::vector<FlowNode> nodes;

// Locals that an expression assigns in one node, and those it reads or
// assigns in nodes made before that node's part of it (parts whose order
// the graph fixes but the code need not keep).
struct OrderConflict {
    uint32_t assigned = 0;
    uint32_t touched = 0;
};
std::vector<OrderConflict> order_conflicts;
std::vector<int> label_at;  // flow label -> node index, -1 while unplaced
std::map<const StatementNode*, int> statement_labels;
bool broken = false;
bool has_asm = false;
std::vector<FlowSummary> summaries;

int new_label() {
    label_at.push_back(-1);
    return int(label_at.size()) - 1;
}

// The label binds to the next node made.
void place(int label) { label_at[size_t(label)] = int(nodes.size()); }

int label_of(const StatementNode* s) {
    auto [it, inserted] = statement_labels.try_emplace(s, 0);
    if (inserted) it->second = new_label();
    return it->second;
}

// `from` is the first node made for the part `slot` holds (the new node when
// there was none).
FlowNode& add_node(ExprNode** slot, Sets sets, std::vector<int> targets, bool value_used = false,
                   size_t from = nodes.size()) {
    FlowNode n;
    n.slot = slot;
    n.from = from;
    n.def = sets.def;
    n.use = sets.use;
    n.targets = std::move(targets);
    n.value_used = value_used;
    nodes.push_back(std::move(n));
    return nodes.back();
}

void jump_node(int label) { add_node(nullptr, {}, {label}); }

// ---- Tracked locals ----

bool is_candidate(const SymbolNode* s) {
    if (s->storage != STORAGE_AUTO && s->storage != STORAGE_REGISTER) return false;
    if (!s->type || is_aggregate_kind(s->type->kind)) return false;
    if (s->use_count == 0 || (s->space & SPACE_VOLATILE)) return false;
    return !(s->flags & (SYM_UNTRACKED | SYM_INLINE_ACTIVE | SYM_UNROLL_CONSTANT | SYM_LOCAL_ALIAS));
}

void consider_local(SymbolNode* s, int block) {
    s->flow_bit = 0;
    if (!is_candidate(s)) return;
    if (tracked.size() < size_t(kMaxTrackedLocals)) {
        s->flow_bit = 1u << tracked.size();
        tracked.push_back({s, block});
        return;
    }
    // Full: the local with the smallest use count (the first on ties) gives
    // way to a candidate used more often.
    size_t low = 0;
    for (size_t i = 1; i < tracked.size(); ++i)
        if (tracked[i].symbol->use_count < tracked[low].symbol->use_count) low = i;
    if (tracked[low].symbol->use_count >= s->use_count) return;
    s->flow_bit = tracked[low].symbol->flow_bit;
    tracked[low].symbol->flow_bit = 0;
    tracked[low] = {s, block};
}

void collect_in_statement(StatementNode* s, int depth, int parent);

void collect_in_list(StatementNode* s, int depth, int parent) {
    for (; s; s = s->next_statement) collect_in_statement(s, depth, parent);
}

void collect_in_statement(StatementNode* s, int depth, int parent) {
    if (!s) return;
    if (s->kind == STMT_BLOCK) {
        int index = int(blocks.size());
        blocks.push_back({depth, parent});
        // Locals are taken in the order of their declarations (the block
        // lists them newest first).
        std::vector<SymbolNode*> locals;
        for (SymbolNode* l = s->locals; l; l = l->next) locals.push_back(l);
        for (auto l = locals.rbegin(); l != locals.rend(); ++l) consider_local(*l, index);
        collect_in_list(s->body, depth + 1, index);
        return;
    }
    switch (s->kind) {
    case STMT_IF:
        collect_in_statement(s->body, depth, parent);
        collect_in_statement(s->alt, depth, parent);
        break;
    case STMT_DO:
    case STMT_FOR:
    case STMT_WHILE:
    case STMT_SWITCH:
    case STMT_PLAIN:
    case STMT_COUNTED_LOOP:
        collect_in_statement(s->body, depth, parent);
        break;
    default:
        break;
    }
}

// Highest use count first; equal counts keep their order.
void sort_tracked() {
    for (size_t pass = 0; pass + 1 < tracked.size(); ++pass)
        for (size_t i = 0; i + 1 < tracked.size() - pass; ++i)
            if (tracked[i].symbol->use_count < tracked[i + 1].symbol->use_count)
                std::swap(tracked[i], tracked[i + 1]);
}

// ---- Expression sets ----

uint32_t tracked_bit(const ExprNode* e) {
    if (!e || e->op != EOP_LEAF || !(e->u.leaf & LEAF_SYMBOL) || !e->u.symbol) return 0;
    return e->u.symbol->flow_bit;
}

bool is_store_to_tracked(const ExprNode* target) {
    return tracked_bit(target) && (target->u.leaf & LEAF_MEMORY);
}

bool is_asm_call(const ExprNode* call) {
    const ExprNode* f = call->u.left;
    return f && f->op == EOP_LEAF && (f->u.leaf & LEAF_SYMBOL) && symbol_name(f->u.symbol) == "_asm";
}

// Mode bit 0: the expression is the target of an assignment; bit 1: its
// value is read. Parts that run on a path of their own get nodes here; the
// answer holds what is left for the node of the enclosing expression.
Sets expression_sets(ExprNode** slot, int mode) {
    ExprNode* e = *slot;
    if (!e || broken) return {};
    switch (e->op) {
    case EOP_LEAF: {
        uint32_t bit = tracked_bit(e);
        if (!bit) return {};
        if ((mode & 1) && (e->u.leaf & LEAF_MEMORY)) return {bit, 0};
        return {0, bit};
    }
    case EOP_COMMA: {
        size_t from = nodes.size();
        Sets left = expression_sets(&e->u.left, 0);
        add_node(&e->u.left, left, {kNext}, false, from);
        return expression_sets(&e->u.right, mode);
    }
    case EOP_CONDITIONAL: {
        size_t from = nodes.size();
        Sets test = expression_sets(&e->u.left, 2);
        int on_true = new_label(), on_false = new_label(), join = new_label();
        add_node(&e->u.left, test, {on_true, on_false}, true, from);
        place(on_true);
        from = nodes.size();
        Sets middle = expression_sets(&e->u.middle, mode & 2);
        add_node(&e->u.middle, middle, {join}, (mode & 2) != 0, from);
        place(on_false);
        from = nodes.size();
        Sets right = expression_sets(&e->u.right, mode & 2);
        add_node(&e->u.right, right, {kNext}, (mode & 2) != 0, from);
        place(join);
        return {};
    }
    case EOP_ANDAND:
    case EOP_OROR: {
        // Both have the path on which the right operand is not evaluated.
        size_t from = nodes.size();
        Sets left = expression_sets(&e->u.left, 2);
        int right_start = new_label(), join = new_label();
        add_node(&e->u.left, left, {right_start, join}, true, from);
        place(right_start);
        from = nodes.size();
        Sets right = expression_sets(&e->u.right, 2);
        add_node(&e->u.right, right, {kNext}, true, from);
        place(join);
        return {};
    }
    case EOP_ASSIGN: {
        size_t from = nodes.size();
        Sets left = expression_sets(&e->u.left, 1);
        Sets right = expression_sets(&e->u.right, 2);
        Sets both{left.def | right.def, left.use | right.use};
        if ((mode & 2) && is_store_to_tracked(e->u.left)) {
            add_node(slot, both, {kNext}, true, from);
            return {0, tracked_bit(e->u.left)};
        }
        return both;
    }
    case EOP_POST_INC:
    case EOP_POST_DEC:
    case EOP_ADD_ASSIGN:
    case EOP_SUB_ASSIGN:
    case EOP_MUL_ASSIGN:
    case EOP_DIV_ASSIGN:
    case EOP_MOD_ASSIGN:
    case EOP_SHL_ASSIGN:
    case EOP_SHR_ASSIGN:
    case EOP_AND_ASSIGN:
    case EOP_XOR_ASSIGN:
    case EOP_OR_ASSIGN: {
        Sets left = expression_sets(&e->u.left, 1);
        Sets right = expression_sets(&e->u.right, 2);
        return {left.def | right.def, left.def | left.use | right.use};
    }
    case EOP_WRAPPER:
        // Pre-statements of inline expansions are not modelled here.
        broken = true;
        return {};
    case EOP_CALL:
        if (is_asm_call(e)) has_asm = true;
        [[fallthrough]];
    default: {
        Sets all;
        for (ExprNode** part : {&e->u.left, &e->u.middle, &e->u.right}) {
            if (!*part) continue;
            Sets s = expression_sets(part, 2);
            all.def |= s.def;
            all.use |= s.use;
        }
        return all;
    }
    }
}

// The assignment to a tracked local that ends an expression (under the
// right operands of commas), or null.
const ExprNode* final_store(const ExprNode* e) {
    while (e && e->op == EOP_COMMA) e = e->u.right;
    return e && e->op == EOP_ASSIGN && is_store_to_tracked(e->u.left) ? e : nullptr;
}

// The graph orders the nodes of one expression, but the code may evaluate
// its operands in another order: the second argument of a call, holding an
// assignment, may run before the first, whose && reads a local for the last
// time. A local a node assigns is therefore kept apart from every local the
// nodes made before that node's part read or assign. The store that ends the
// expression comes after all its parts.
void note_order_conflicts(size_t first, const ExprNode* expression) {
    std::vector<uint32_t> touched_before(nodes.size() - first + 1, 0);
    for (size_t i = first; i < nodes.size(); ++i)
        touched_before[i - first + 1] = touched_before[i - first] | nodes[i].def | nodes[i].use;
    const ExprNode* store = final_store(expression);
    for (size_t i = first; i < nodes.size(); ++i) {
        uint32_t assigned = nodes[i].def;
        if (store && i + 1 == nodes.size()) assigned &= ~tracked_bit(store->u.left);
        uint32_t touched = touched_before[nodes[i].from - first];
        if (assigned && touched) order_conflicts.push_back({assigned, touched});
    }
}

// The nodes of an expression (none when it is null), its own node last.
FlowNode* expression_node(ExprNode** slot, int mode, std::vector<int> targets,
                          bool statement_slot) {
    size_t first = nodes.size();
    Sets s = expression_sets(slot, mode);
    add_node(slot, s, std::move(targets), (mode & 2) != 0, first);
    note_order_conflicts(first, *slot);
    FlowNode& n = nodes.back();
    n.statement_slot = statement_slot;
    return &n;
}

// ---- Graph ----

void build_statement(StatementNode* s, int continue_label, int break_label);

void build_list(StatementNode* s, int continue_label, int break_label) {
    for (; s && !broken; s = s->next_statement) build_statement(s, continue_label, break_label);
}

void build_loop_body(StatementNode* body, int continue_label, int break_label) {
    if (body) build_statement(body, continue_label, break_label);
}

void build_statement(StatementNode* s, int continue_label, int break_label) {
    if (!s || broken) return;
    auto found = statement_labels.find(s);
    if (found != statement_labels.end()) place(found->second);
    switch (s->kind) {
    case STMT_EXPRESSION:
    case STMT_PENDING_INLINE:
        expression_node(&s->expr, 0, {kNext}, true);
        break;
    case STMT_ASM:
        has_asm = true;
        add_node(nullptr, {}, {kNext});
        break;
    case STMT_BLOCK:
        if (!s->body) add_node(nullptr, {}, {kNext});
        build_list(s->body, continue_label, break_label);
        break;
    case STMT_BREAK:
    case STMT_CONTINUE: {
        int target = s->kind == STMT_BREAK ? break_label : continue_label;
        if (target < 0) {
            broken = true;
            return;
        }
        jump_node(target);
        break;
    }
    case STMT_DO: {
        int top = new_label(), test = new_label(), exit = new_label();
        place(top);
        build_loop_body(s->body, test, exit);
        place(test);
        expression_node(&s->expr, 2, {top, exit}, false);
        place(exit);
        break;
    }
    case STMT_FOR:
    case STMT_COUNTED_LOOP: {
        int test = new_label(), body = new_label(), step = new_label(), exit = new_label();
        // A test known true on entry is not made on entry: the flag tells the
        // walker and the writer, which may no longer see the initialisation
        // that decides it once its store has gone as dead.
        bool skip_test = s->init && s->expr && loop_entry_test(s->init, s->expr) == 2;
        if (skip_test) s->expr->flags |= EXPR_TRUE_ON_ENTRY;
        expression_node(&s->init, 0, {skip_test ? body : kNext}, false);
        place(test);
        if (s->expr)
            expression_node(&s->expr, 2, {body, exit}, false);
        else
            jump_node(body);
        place(body);
        build_loop_body(s->body, s->increment ? step : test, exit);
        place(step);
        if (s->increment)
            expression_node(&s->increment, 0, {test}, false);
        else
            jump_node(test);
        place(exit);
        break;
    }
    case STMT_GOTO: {
        if (!s->target_label || !s->target_label->statement) {
            broken = true;
            return;
        }
        int target = label_of(s->target_label->statement);
        if (s->expr) expression_node(&s->expr, 0, {kNext}, true);
        jump_node(target);
        break;
    }
    case STMT_IF: {
        int then_part = new_label(), else_part = new_label(), join = new_label();
        expression_node(&s->expr, 2, {then_part, s->alt ? else_part : join}, false);
        place(then_part);
        build_statement(s->body, continue_label, break_label);
        jump_node(join);
        if (s->alt) {
            place(else_part);
            build_statement(s->alt, continue_label, break_label);
        }
        place(join);
        break;
    }
    case STMT_PLAIN:
        if (s->expr) expression_node(&s->expr, 0, {kNext}, true);
        build_statement(s->body, continue_label, break_label);
        break;
    case STMT_RETURN:
        if (s->expr) expression_node(&s->expr, 2, {kNext}, false);
        add_node(nullptr, {}, {});
        break;
    case STMT_SWITCH: {
        int exit = new_label();
        std::vector<int> targets;
        bool has_default = false;
        for (SymbolNode* c = s->cases; c; c = c->next) {
            if (!c->statement) {
                broken = true;
                return;
            }
            if (c->storage == STORAGE_DEFAULT) has_default = true;
            targets.push_back(label_of(c->statement));
        }
        if (!has_default) targets.push_back(exit);
        expression_node(&s->expr, 2, std::move(targets), false);
        build_loop_body(s->body, continue_label, exit);
        jump_node(exit);
        place(exit);
        break;
    }
    case STMT_WHILE: {
        int test = new_label(), body = new_label(), exit = new_label();
        place(test);
        expression_node(&s->expr, 2, {body, exit}, false);
        place(body);
        build_loop_body(s->body, test, exit);
        jump_node(test);
        place(exit);
        break;
    }
    default:
        broken = true;
        break;
    }
}

// Turns every successor into a node index; a label placed after the last
// node, or a last node that falls through, leads to a final exit node.
bool resolve_successors() {
    bool need_exit = false;
    for (int l : label_at)
        if (l == int(nodes.size())) need_exit = true;
    if (!nodes.empty()) {
        for (int t : nodes.back().targets)
            if (t == kNext) need_exit = true;
    }
    if (need_exit) add_node(nullptr, {}, {});
    for (size_t i = 0; i < nodes.size(); ++i) {
        for (int t : nodes[i].targets) {
            int index = t == kNext ? int(i) + 1 : label_at[size_t(t)];
            if (index < 0 || index >= int(nodes.size())) return false;
            nodes[i].succ.push_back(index);
        }
    }
    return true;
}

void compute_liveness() {
    bool changed = true;
    while (changed) {
        changed = false;
        for (size_t i = nodes.size(); i-- > 0;) {
            FlowNode& n = nodes[i];
            uint32_t out = 0;
            for (int s : n.succ) out |= nodes[size_t(s)].in;
            uint32_t in = n.use | (out & ~n.def);
            if (out != n.out || in != n.in) changed = true;
            n.out = out;
            n.in = in;
        }
    }
}

// Locals that are live together, or that a node assigns while others are
// live or assigned in it, interfere. Counting the stores too keeps a store
// that stays in the code from landing in the storage of a live local. So do
// the locals that an expression's order of evaluation leaves open.
std::vector<uint32_t> interference_masks() {
    std::vector<uint32_t> masks(tracked.size(), 0);
    for (const FlowNode& n : nodes) {
        uint32_t together = n.def | n.in | n.out;
        for (size_t i = 0; i < tracked.size(); ++i)
            if (together & tracked[i].symbol->flow_bit) masks[i] |= together;
    }
    for (const OrderConflict& c : order_conflicts) {
        for (size_t i = 0; i < tracked.size(); ++i) {
            uint32_t bit = tracked[i].symbol->flow_bit;
            if (c.assigned & bit) masks[i] |= c.touched;
            if (c.touched & bit) masks[i] |= c.assigned;
        }
    }
    return masks;
}

void warn_used_before_set() {
    if (parser_settings.warning_level == 0 || nodes.empty()) return;
    uint32_t live = nodes.front().in;
    if (!live) return;
    for (const Tracked& t : tracked) {
        if (!(live & t.symbol->flow_bit)) continue;
        DiagnosticPosition p;
        p.line = t.symbol->line;
        p.column = t.symbol->column;
        report_diagnostic_at(p, format_message("W7%.*s used before set", symbol_name(t.symbol)));
    }
}

ExprNode* under_conversions(ExprNode* e) {
    while (e && e->op == EOP_CONVERT) e = e->u.left;
    return e;
}

bool leads_to_exit(size_t from) {
    const FlowNode* n = &nodes[from];
    for (size_t steps = 0; steps <= nodes.size(); ++steps) {
        if (n->succ.size() != 1) return false;
        n = &nodes[size_t(n->succ[0])];
        if (n->slot && *n->slot) return false;
        if (n->succ.empty()) return true;
    }
    return false;
}

// Removes the stores of `dead` locals from the expression of a node: the
// assignment gives way to its value, through commas and the values of
// further assignments.
int drop_dead_assignments(ExprNode** slot, uint32_t dead, bool value_used, bool statement_slot) {
    int dropped = 0;
    while (ExprNode* e = *slot) {
        if (e->op == EOP_COMMA) {
            slot = &e->u.right;
            statement_slot = false;
            continue;
        }
        if (e->op != EOP_ASSIGN || !e->u.right) break;
        if (is_store_to_tracked(e->u.left) && (tracked_bit(e->u.left) & dead)) {
            // A value read at a different type would change: keep the store.
            if (value_used && !types_equal(e->type, e->u.right->type)) break;
            ExprNode* value = e->u.right;
            if (statement_slot && !value_used && free_of_effects(value))
                *slot = nullptr;
            else
                *slot = value;
            ++dropped;
            continue;
        }
        slot = &e->u.right;
        value_used = true;
        statement_slot = false;
    }
    return dropped;
}

void remove_dead_stores(FlowSummary& summary) {
    for (size_t i = 0; i < nodes.size(); ++i) {
        FlowNode& n = nodes[i];
        if (!n.slot || !*n.slot) continue;
        ExprNode* call = under_conversions(*n.slot);
        if (call && call->op == EOP_CALL && leads_to_exit(i)) {
            if (!(call->flags & EXPR_RETURN_CALL)) ++summary.return_calls;
            call->flags |= EXPR_RETURN_CALL;
        }
        uint32_t dead = n.def & ~n.out;
        if (dead && !has_asm)
            summary.dead_stores += drop_dead_assignments(n.slot, dead, n.value_used, n.statement_slot);
    }
}

bool can_share(const SymbolNode* a, const SymbolNode* b) {
    return type_size(a->type) == type_size(b->type);
}

// A partial assignment of the tracked locals to groups, as the sharing
// search holds it.
struct SharingRecord {
    size_t placed = 0;
    size_t to_place = 0;
    std::vector<uint32_t> groups;
    size_t rank() const { return to_place + groups.size(); }
};

// Whether local k may join group `mask`: no member interferes with k, every
// member is read somewhere and has k's size.
bool group_takes(uint32_t mask, size_t k, uint32_t used_anywhere, const std::vector<uint32_t>& interference) {
    if (mask & interference[k]) return false;
    for (size_t j = 0; j < tracked.size(); ++j) {
        if (!(mask & tracked[j].symbol->flow_bit)) continue;
        if (!(used_anywhere & tracked[j].symbol->flow_bit)) return false;
        if (!can_share(tracked[j].symbol, tracked[k].symbol)) return false;
    }
    return true;
}

// A best-first search over the ways of grouping the locals in table order:
// the records are kept by rising (locals to place + groups), a new record
// going before the first one whose rank is not smaller, and the first record
// with nothing left to place is the answer. A local never read keeps a group
// of its own.
std::vector<uint32_t> find_sharing_groups(uint32_t used_anywhere, const std::vector<uint32_t>& interference) {
    std::list<SharingRecord> records;
    auto insert = [&records](SharingRecord r) {
        auto at = records.begin();
        while (at != records.end() && at->rank() < r.rank()) ++at;
        records.insert(at, std::move(r));
    };
    SharingRecord first;
    first.placed = 1;
    first.to_place = tracked.size() - 1;
    first.groups.push_back(tracked[0].symbol->flow_bit);
    records.push_back(std::move(first));
    while (records.front().to_place != 0) {
        SharingRecord r = std::move(records.front());
        records.pop_front();
        size_t k = r.placed;
        uint32_t bit = tracked[k].symbol->flow_bit;
        if (used_anywhere & bit) {
            for (size_t g = 0; g < r.groups.size(); ++g) {
                if (!group_takes(r.groups[g], k, used_anywhere, interference)) continue;
                SharingRecord joined = r;
                joined.groups[g] |= bit;
                ++joined.placed;
                --joined.to_place;
                insert(std::move(joined));
            }
        }
        r.groups.push_back(bit);
        ++r.placed;
        --r.to_place;
        insert(std::move(r));
    }
    return records.front().groups;
}

int ancestor_at(int block, int depth) {
    while (block >= 0 && blocks[size_t(block)].depth > depth) block = blocks[size_t(block)].parent;
    return block;
}

bool may_hold_shared(const SymbolNode* s) {
    return (s->flags & SYM_USED) && (s->storage == STORAGE_AUTO || s->storage == STORAGE_REGISTER);
}

void merge_local_group(uint32_t mask, FlowSummary& summary) {
    std::vector<size_t> members;
    for (size_t i = 0; i < tracked.size(); ++i)
        if (mask & tracked[i].symbol->flow_bit) members.push_back(i);
    if (members.size() < 2) return;
    for (size_t i : members)
        if (!may_hold_shared(tracked[i].symbol)) return;
    // The representative lives in the shallowest block, which must enclose
    // the blocks of all the others.
    size_t r = members.front();
    int depth = blocks[size_t(tracked[r].block)].depth;
    if (depth != 0) {
        for (size_t i : members) {
            int d = blocks[size_t(tracked[i].block)].depth;
            if (d < depth) {
                depth = d;
                r = i;
            }
        }
        int at_depth = 0;
        for (size_t i : members)
            if (blocks[size_t(tracked[i].block)].depth == depth) ++at_depth;
        if (depth != 0 && at_depth > 1) return;
    }
    std::vector<size_t> sharers;
    for (size_t i : members)
        if (i != r && ancestor_at(tracked[i].block, depth) == tracked[r].block) sharers.push_back(i);
    if (sharers.empty()) return;
    SymbolNode* rep = tracked[r].symbol;
    for (size_t i : sharers) {
        SymbolNode* s = tracked[i].symbol;
        s->storage = STORAGE_SHARED;
        s->shared_with = rep;
        rep->use_count = uint16_t(rep->use_count + s->use_count);
        summary.shared.emplace_back(std::string(symbol_name(s)), std::string(symbol_name(rep)));
    }
}

void clear_state() {
    tracked.clear();
    blocks.clear();
    nodes.clear();
    order_conflicts.clear();
    label_at.clear();
    statement_labels.clear();
    broken = false;
    has_asm = false;
}

// Labels of goto targets, including those of expanded inline bodies.
void label_goto_targets() {
    for (SymbolNode* list : {scopes.labels, scopes.expanded_labels})
        for (SymbolNode* l = list; l; l = l->next)
            if (l->statement) label_of(l->statement);
}

}  // namespace

void analyse_locals(StatementNode* body) {
    if (!body) return;
    clear_state();
    FlowSummary summary;
    collect_in_statement(body, 0, -1);
    if (tracked.empty() && !(body->flags & STMT_MAKES_CALLS)) {
        clear_state();
        return;
    }
    sort_tracked();
    for (const Tracked& t : tracked) summary.tracked.emplace_back(symbol_name(t.symbol));

    label_goto_targets();
    add_node(nullptr, {}, {kNext});  // entry
    build_statement(body, -1, -1);
    if (broken || !resolve_successors()) {
        summary.skipped = true;
        for (const Tracked& t : tracked) t.symbol->flow_bit = 0;
        summaries.push_back(std::move(summary));
        clear_state();
        return;
    }
    uint32_t used_anywhere = 0;
    for (const FlowNode& n : nodes) used_anywhere |= n.use;
    compute_liveness();
    warn_used_before_set();
    remove_dead_stores(summary);
    if (tracked.size() > 1 && !has_asm) {
        std::vector<uint32_t> interference = interference_masks();
        std::vector<uint32_t> groups = find_sharing_groups(used_anywhere, interference);
        if (groups.size() < tracked.size()) {
            for (uint32_t g : groups) merge_local_group(g, summary);
            sort_tracked();
        }
    }
    summaries.push_back(std::move(summary));
    clear_state();
}

const std::vector<FlowSummary>& flow_summaries() { return summaries; }

void reset_flow_analysis() {
    clear_state();
    summaries.clear();
}
