// Known values and const replacement. The known-value list holds pairs of an
// lvalue and the value last stored in it (null: known to be unknown); the
// newest pair for an lvalue hides the older ones. Anything that may change
// memory the list cannot see (a call, a store through an unknown pointer,
// a jump target) empties it.
#include "tools/parser/const_propagation.h"

#include <cstdint>
#include <utility>

#include "tools/parser/conversions.h"
#include "tools/parser/diagnostics.h"
#include "tools/parser/expr_tree.h"
#include "tools/parser/folding.h"
#include "tools/parser/initialisers.h"
#include "tools/parser/operators.h"
#include "tools/parser/settings.h"
#include "tools/parser/types.h"

namespace {

using Entry = std::pair<const ExprNode*, const ExprNode*>;  // lvalue, value or null
std::vector<Entry> entries;  // oldest first
constexpr size_t kMaxEntries = 2048;
int suspended = 0;

bool propagation_off() { return parser_settings.cp || parser_settings.nc || error_count() != 0; }

bool plain_symbol(const SymbolNode* s) {
    return s && !(s->space & (SPACE_CONST | SPACE_VOLATILE)) && !(s->flags & SYM_UNTRACKED) &&
           s->storage != STORAGE_ALIAS && !(s->flags & SYM_LOCAL_ALIAS);
}

bool is_named_object(const ExprNode* x) {
    return x && x->op == EOP_LEAF && (x->u.leaf & LEAF_SYMBOL) && (x->u.leaf & LEAF_MEMORY) &&
           plain_symbol(x->u.symbol);
}

// An indirection of an address leaf through a pointer to plain data.
bool is_indirect_object(const ExprNode* x) {
    if (!x || x->op != EOP_INDIRECT) return false;
    const ExprNode* a = x->u.left;
    if (!a || a->op != EOP_LEAF || (a->u.leaf & LEAF_MEMORY) || (a->flags & EXPR_CONVERTED)) return false;
    if (!a->type || a->type->kind != TK_POINTER || (a->type->info & (SPACE_CONST | SPACE_VOLATILE)))
        return false;
    return !(a->u.leaf & LEAF_SYMBOL) || plain_symbol(a->u.symbol);
}

bool is_trackable(const ExprNode* x, bool store) {
    if (!x || !x->type || is_bitfield_kind(x->type->kind) || is_aggregate_kind(x->type->kind)) return false;
    if (store && (x->flags & EXPR_UNION_MEMBER)) return false;
    return is_named_object(x) || is_indirect_object(x);
}

// The symbol an lvalue lies in, and its byte offset there.
const SymbolNode* base_symbol(const ExprNode* x, int32_t* offset) {
    if (x && x->op == EOP_INDIRECT) x = x->u.left;
    if (!x || x->op != EOP_LEAF || !(x->u.leaf & LEAF_SYMBOL)) return nullptr;
    if (offset) *offset = x->u.value;
    return x->u.symbol;
}

const Entry* find_entry(const ExprNode* x) {
    for (auto e = entries.rbegin(); e != entries.rend(); ++e)
        if (same_expression(e->first, x, true)) return &*e;
    return nullptr;
}

bool is_known_kind(const ExprNode* v) {
    return is_int_constant(v) || is_real_constant(v) || is_address_leaf(v);
}

// Every known value whose lvalue lies in `symbol` and overlaps bytes
// [from, to) (the whole object when `to` is below `from`) becomes unknown,
// except the lvalue `keep`.
void forget_in_symbol(const SymbolNode* symbol, int32_t from, int32_t to, const ExprNode* keep) {
    std::vector<const ExprNode*> forgotten;
    for (const Entry& e : entries) {
        if (!e.second) continue;
        int32_t offset = 0;
        if (base_symbol(e.first, &offset) != symbol) continue;
        if (keep && same_expression(e.first, keep, true)) continue;
        if (to >= from) {
            int32_t size = e.first->type ? type_size(e.first->type) : 4;
            if (offset >= to || offset + size <= from) continue;
        }
        forgotten.push_back(e.first);
    }
    for (const ExprNode* l : forgotten) entries.emplace_back(l, nullptr);
}

ExprNode* copy_tree_top(const ExprNode* x) {
    ExprNode* c = copy_expr_node(x);
    if (x->op == EOP_INDIRECT && x->u.left) c->u.left = copy_expr_node(x->u.left);
    return c;
}

// k op v as the compound assignment computes it: in the promoted type of k
// for a shift, else in the common type of k and v (u /= -1L divides in
// long, u /= -1 by 65535); false when the operator has no constant form here
// or the divisor is 0.
bool compute(int op, const ExprNode* k, const ExprNode* v, int32_t& result) {
    int binary = binary_of_compound(op);
    TypeNode* kt = const_cast<TypeNode*>(k->type);
    TypeNode* vt = const_cast<TypeNode*>(v->type);
    TypeNode* type = (binary == EOP_SHL || binary == EOP_SHR) ? promoted_type(kt, false)
                                                             : arithmetic_result_type(kt, vt);
    if (!is_integer_kind(type->kind)) return false;
    IntWidth width = width_of_kind(type->kind);
    return fold_integer(binary, reduce_to_width(k->u.value, width), reduce_to_width(v->u.value, width),
                        width, is_unsigned_kind(type->kind), result);
}

// The value to remember for a store of `value` into `target`.
ExprNode* stored_form(const ExprNode* value, TypeNode* target_type) {
    ExprNode* copy = copy_expr_node(value);
    TypeNode* t = without_enum(target_type);
    if (is_floating_kind(t->kind) || (copy->type && is_floating_kind(copy->type->kind)))
        return convert_to(copy, target_type);
    if (is_int_constant(copy) && is_integer_kind(t->kind)) {
        if (extra_warnings_enabled()) check_value_range(EOP_ASSIGN, target_type, copy);
        return make_constant(t, copy->u.value);
    }
    return copy;
}

}  // namespace

void note_assignment(const ExprNode* a) {
    if (suspended || propagation_off() || !a || !a->u.left || !a->u.right) return;
    if (expr_counters.conditional_depth != 0) {
        clear_known_values();
        return;
    }
    const TypeNode* t = a->u.left->type ? without_enum(a->u.left->type) : nullptr;
    if (t && (t->kind == TK_STRUCT || t->kind == TK_UNION)) {
        forget_object_values(a->u.left);
        if (a->u.left->op != EOP_LEAF && !is_indirect_object(a->u.left)) clear_known_values();
        return;
    }
    record_assignment(a, a->u.right);
}

void record_assignment(const ExprNode* a, const ExprNode* v) {
    if (suspended || propagation_off() || !a || !a->u.left || !v) return;
    // A long run of stores without a call or a label: start afresh rather
    // than search an ever longer list.
    if (entries.size() > kMaxEntries) clear_known_values();
    const ExprNode* t = a->u.left;
    if (t->type && is_bitfield_kind(t->type->kind)) {
        forget_object_values(t);
        return;
    }
    if (t->op == EOP_INDIRECT && !is_indirect_object(t)) {
        // A store through p + i: the other elements of p's object are
        // unknown. Through any other pointer it may hit anything.
        const ExprNode* p = t->u.left;
        if (p && p->op == EOP_ADD && is_address_leaf(p->u.left) && (p->u.left->u.leaf & LEAF_SYMBOL)) {
            forget_object_values(p->u.left);
            return;
        }
        clear_known_values();
        return;
    }
    if (!is_trackable(t, true)) {
        if (t->op == EOP_LEAF && (t->u.leaf & LEAF_SYMBOL))
            forget_in_symbol(t->u.symbol, 0, -1, nullptr);
        else if (t->op != EOP_LEAF)
            clear_known_values();
        return;
    }
    // Other views of the same bytes (members, elements) are stale now.
    int32_t offset = 0;
    if (const SymbolNode* s = base_symbol(t, &offset))
        forget_in_symbol(s, offset, offset + type_size(t->type), t);

    while (v->op == EOP_ASSIGN && v->type && types_equal(v->type, t->type) && v->u.right) v = v->u.right;
    const ExprNode* known = nullptr;
    bool guarded = expr_counters.guarded_depth != 0;
    if (a->op == EOP_ASSIGN && !guarded && is_known_kind(v)) {
        known = stored_form(v, t->type);
    } else {
        const Entry* e = find_entry(t);
        if (!e || !e->second) return;
        const ExprNode* k = e->second;
        int32_t result = 0;
        if (is_int_constant(k) && a->op >= EOP_ADD_ASSIGN && a->op <= EOP_OR_ASSIGN && is_int_constant(v) &&
            !guarded && compute(a->op, k, v, result)) {
            ExprNode* r = make_constant(k->type, result);
            known = stored_form(r, t->type);
        }
    }
    entries.emplace_back(copy_tree_top(t), known);
}

void forget_object_values(const ExprNode* x) {
    if (!x) return;
    if (x->op == EOP_INDIRECT) {
        const ExprNode* a = x->u.left;
        if (!a || a->op != EOP_LEAF || (a->u.leaf & LEAF_MEMORY) || (a->flags & EXPR_CONVERTED) ||
            !a->type || a->type->kind != TK_POINTER || (a->type->info & (SPACE_CONST | SPACE_VOLATILE)))
            return;
        x = a;
    }
    if (x->op != EOP_LEAF || !(x->u.leaf & LEAF_SYMBOL) || !plain_symbol(x->u.symbol)) return;
    forget_in_symbol(x->u.symbol, 0, -1, nullptr);
}

const ExprNode* known_value(const ExprNode* x) {
    if (suspended || propagation_off() || !x) return nullptr;
    if (!is_trackable(x, false)) return nullptr;
    const Entry* e = find_entry(x);
    if (!e || !e->second) return nullptr;
    const ExprNode* v = e->second;
    if (x->type->kind == TK_POINTER && v->type && v->type->kind == TK_POINTER) {
        bool far_x = (x->type->info & SPACE_SIZE) == SPACE_FAR;
        bool far_v = (v->type->info & SPACE_SIZE) == SPACE_FAR;
        if (far_x != far_v) return nullptr;
    }
    return v;
}

namespace {

// A character of a literal's bytes at `at` (0 at the end), as a signed byte.
bool literal_character(const std::string& bytes, int32_t at, int32_t& c) {
    if (at < 0 || at > int32_t(bytes.size())) return false;
    c = at == int32_t(bytes.size()) ? 0 : int32_t(int8_t(bytes[size_t(at)]));
    return true;
}

bool is_char_kind(const TypeNode* t) {
    t = without_enum(t);
    return t && (t->kind == TK_CHAR || t->kind == TK_UCHAR);
}

// The value of a const aggregate's initialiser at byte `o` for a read of
// type `xt`; `unchanged` when it cannot be told.
const ExprNode* const_element(const SymbolNode* s, int32_t o, const TypeNode* xt, bool& unchanged,
                              int32_t& character, bool& is_character) {
    unchanged = false;
    is_character = false;
    uint32_t m = 0;
    if (is_bitfield_kind(xt->kind)) return (unchanged = true), nullptr;
    for (const InitializerEntry* e = s->const_entries; e; e = e->next) {
        int32_t size = e->type ? type_size(e->type) : 0;
        if (e->offset == o) {
            if (e->mask == m) {
                if (e->type && e->type->kind == TK_ARRAY && e->value && (e->value->u.leaf & LEAF_LITERAL)) {
                    if (!is_char_kind(xt) || !literal_character(e->value->u.literal->bytes, 0, character))
                        return (unchanged = true), nullptr;
                    is_character = true;
                    return nullptr;
                }
                if (!e->type || type_size(e->type) != type_size(xt)) return (unchanged = true), nullptr;
                return e->value;
            }
            if (e->mask & m) return (unchanged = true), nullptr;
            continue;
        }
        if (e->offset < o) {
            if (e->offset + size <= o) continue;
            // A string entry covering o gives the character there.
            if (e->type && e->type->kind == TK_ARRAY && e->value && (e->value->u.leaf & LEAF_LITERAL) &&
                is_char_kind(xt) && e->value->u.literal) {
                const std::string& bytes = e->value->u.literal->bytes;
                int32_t at = o - e->offset;
                if (at >= int32_t(bytes.size())) {
                    character = 0;  // the padding after the string
                } else if (!literal_character(bytes, at, character)) {
                    return (unchanged = true), nullptr;
                }
                is_character = true;
                return nullptr;
            }
            return (unchanged = true), nullptr;
        }
        // The entry starts after o.
        if (o + type_size(xt) > e->offset) return (unchanged = true), nullptr;
        break;
    }
    return nullptr;  // no entry covers o: 0
}

ExprNode* put(ExprNode*& place, const ExprNode* value, TypeNode* type) {
    ExprNode* copy = copy_expr_node(value);
    if (copy->type && is_bitfield_kind(copy->type->kind)) copy->type = basic_type(TK_INT);
    place = convert_to(copy, type);
    return place;
}

ExprNode* put_constant(ExprNode*& place, int32_t value, TypeNode* type) {
    ExprNode* c = make_int_constant(nullptr, value);
    return put(place, c, type);
}

}  // namespace

namespace {

// A read of a const object at byte `offset` of symbol `s`, or of a string
// literal; answers false when the read stays as it is.
bool replace_const_read(ExprNode*& place, const ExprNode* base, int32_t offset) {
    ExprNode* x = place;
    if (error_count() != 0) return false;
    if ((base->u.leaf & LEAF_LITERAL) && !(base->u.leaf & LEAF_SYMBOL) && base->u.literal) {
        if (!is_char_kind(x->type)) return false;
        int32_t c = 0;
        if (!literal_character(base->u.literal->bytes, offset, c)) return false;
        if (base->u.literal->uses > 0) --base->u.literal->uses;
        put_constant(place, c, x->type);
        return true;
    }
    const SymbolNode* s = (base->u.leaf & LEAF_SYMBOL) ? base->u.symbol : nullptr;
    if (!s || !(s->space & SPACE_CONST) || (s->space & SPACE_VOLATILE) || !s->type) return false;
    if (s->const_entries && is_aggregate_kind(s->type->kind)) {
        if (x->flags & EXPR_UNION_MEMBER) return false;
        bool unchanged = false, is_character = false;
        int32_t character = 0;
        const ExprNode* v = const_element(s, offset, x->type, unchanged, character, is_character);
        if (unchanged) return false;
        if (is_character) {
            put_constant(place, character, x->type);
        } else if (!v) {
            put_constant(place, 0, x->type);
        } else {
            if (!is_known_kind(v)) return false;
            put(place, v, x->type);
        }
        return true;
    }
    if (s->const_value && offset == 0 && !is_aggregate_kind(s->type->kind) &&
        type_size(x->type) == type_size(s->type) && is_known_kind(s->const_value)) {
        put(place, s->const_value, x->type);
        return true;
    }
    return false;
}

}  // namespace

ExprNode* replace_known_value(ExprNode*& place) {
    ExprNode* x = place;
    if (!x || suspended || parser_settings.nc || !x->type) return x;
    if (is_aggregate_kind(x->type->kind) || (x->flags & EXPR_OVERLAID_MEMBER)) return x;
    if (x->op == EOP_INDIRECT) {
        // A read through the address of an object: *(&object + offset).
        const ExprNode* a = x->u.left;
        if (a && a->op == EOP_LEAF && !(a->u.leaf & LEAF_MEMORY) && !(a->flags & EXPR_CONVERTED) &&
            replace_const_read(place, a, a->u.value))
            return place;
    } else if (x->op == EOP_LEAF && (x->u.leaf & LEAF_MEMORY)) {
        if ((x->u.leaf & LEAF_SYMBOL) && x->u.symbol && (x->u.symbol->space & SPACE_VOLATILE)) return x;
        if (replace_const_read(place, x, x->u.value)) return place;
    }
    const ExprNode* v = known_value(x);
    return v ? put(place, v, x->type) : x;
}

void clear_known_values() { entries.clear(); }

KnownValueState save_known_values() { return KnownValueState{entries}; }

void restore_known_values(const KnownValueState& state) { entries = state.entries; }

SuspendKnownValues::SuspendKnownValues() : saved_(save_known_values()) { ++suspended; }

SuspendKnownValues::~SuspendKnownValues() {
    --suspended;
    restore_known_values(saved_);
}

void reset_known_values() {
    entries.clear();
    suspended = 0;
}
