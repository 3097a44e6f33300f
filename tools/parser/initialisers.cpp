// Initialisers of file-level, static and local objects.
#include "tools/parser/initialisers.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <vector>

#include "tools/parser/constant_expression.h"
#include "tools/parser/conversions.h"
#include "tools/parser/diagnostics.h"
#include "tools/parser/expr_tree.h"
#include "tools/parser/external_decls.h"
#include "tools/parser/folding.h"
#include "tools/parser/narrowing.h"
#include "tools/parser/functions.h"
#include "tools/parser/ir_writer_tree.h"
#include "tools/parser/operators.h"
#include "tools/parser/scanner.h"
#include "tools/parser/settings.h"

namespace {
// The bit of the user space modifier @gpage (0 while the unit has not used it).
uint16_t gpage_space_bit() {
    // Looks the name up on each call, so the answer changes as soon as the unit declares the
    // modifier. A result of 0 makes the space comparison in scalar_initializer_value pass for
    // every pair of near pointers.
    const SymbolNode* m = find_symbol(intern_name("gpage"), scopes.space_modifiers, nullptr);
    return m ? uint16_t(m->space & SPACE_USER) : 0;
}

// Values and entries that outlive the function they were read in.
std::deque<ExprNode> kept_values;
// Deques rather than vectors: adding at the end leaves existing elements where they are, so the
// entry, value and type pointers handed out stay valid until reset_initialisers clears them.
std::deque<InitializerEntry> kept_entries;
std::deque<TypeNode> kept_types;
SymbolNode block_member;  // gives the block-copy structure type a member

// Copies one node and none of its operands, so it suits leaves. The copy must be made before the
// expression pool cursor is moved back, because the source node is given up then.
ExprNode* keep_copy(const ExprNode* leaf) {
    kept_values.push_back(*leaf);
    return &kept_values.back();
}

// Looks at the array's element type alone, so an unsized array counts too. Callers use this to
// decide whether one string token may fill the whole array.
bool is_char_array(const TypeNode* t) {
    return t && t->kind == TK_ARRAY && t->base &&
           (t->base->kind == TK_CHAR || t->base->kind == TK_UCHAR);
}

bool is_string_leaf(const ExprNode* e) {
    return e && e->is_leaf() && (e->u.leaf & LEAF_LITERAL) && e->u.literal && e->type &&
           !is_floating_kind(e->type->kind);
}

// Works on a copy because the unsized type node may be shared with other declarations, which must
// keep their open size.
TypeNode* sized_array_copy(const TypeNode* t, uint32_t count) {
    TypeNode* c = copy_type_node(t);
    c->info = count;
    return c;
}

// An integer value cut to the width of `t`.
int32_t cut_to_type(int32_t value, const TypeNode* t) {
    // Examples: 300 becomes 44 for an unsigned char, 200 becomes -56 for a char, and 40000 becomes
    // -25536 for an int, which is 16 bits wide here.
    switch (t->kind) {
    case TK_CHAR: return int32_t(int8_t(value));
    case TK_UCHAR: return value & 0xFF;
    case TK_SHORT:
    case TK_INT: return int32_t(int16_t(value));
    case TK_USHORT:
    case TK_UINT: return value & 0xFFFF;
    default:
        if (is_bitfield_kind(t->kind)) {
            // A 3-bit field given 9 keeps 1. Widths of 32 and more return early because shifting a
            // 32-bit one by 32 places is undefined.
            unsigned w = bitfield_width(t);
            return w >= 32 ? value : int32_t(uint32_t(value) & ((1u << w) - 1));
        }
        return value;
    }
}

// These objects have no address until the function runs, so their addresses cannot go into static
// data.
bool auto_symbol(const SymbolNode* s) {
    return s && (s->storage == STORAGE_AUTO || s->storage == STORAGE_REGISTER ||
                 s->storage == STORAGE_PARAM || s->storage == STORAGE_REGISTER_PARAM);
}

ExprNode* scalar_initializer_value(ExprNode* v, TypeNode* type, bool* run_time, size_t cursor);

// Reads an optional "}" after "{" of a braced scalar.
void close_scalar_brace() {
    // C99 allows a comma before the closing brace. Any other token is put back, so that
    // expect_token sees it and can complain.
    if (parser_settings.c99) {
        const Token& t = next_token();
        if (t.code != T_COMMA) unget_token();
    }
    expect_token(T_RBRACE);
}

// An address constant plus or minus integer constants (as member selection
// builds it: &s.m is the address of s plus the member's offset) folded into
// one address leaf of the outermost type; any other tree is returned as it is.
ExprNode* fold_address_sum(ExprNode* v) {
    // Recurses down the left operand, so a chain folds from the inside out: an address plus 4 plus
    // 6 becomes one leaf with offset 10. The constants are added as they stand, with no scaling by
    // element size.
    if (v->op != EOP_ADD && v->op != EOP_SUB) return v;
    if (!v->u.left || !is_int_constant(v->u.right)) return v;
    ExprNode* base = fold_address_sum(v->u.left);
    if (!is_address_leaf(base) || !v->type || v->type->kind != TK_POINTER) return v;
    ExprNode* folded = copy_expr_node(base);
    int32_t offset = v->u.right->u.value;
    // The sum is done in unsigned arithmetic so that it wraps instead of overflowing, and the
    // offset is widened before negation because the lowest 32-bit value has no positive
    // counterpart in 32 bits.
    folded->u.value = int32_t(uint32_t(base->u.value) +
                              uint32_t(v->op == EOP_ADD ? offset : -int64_t(offset)));
    folded->type = v->type;
    folded->flags = uint8_t(base->flags & ~EXPR_NOT_LVALUE);
    return folded;
}

const char* unknown_aggregate(const TypeNode* t) {
    return t->kind == TK_UNION ? "unknown union" : "unknow structure";
}

// One open level of an aggregate initialiser.
struct Level {
    // Points at the place that holds the type, not at the type itself, so that an unsized array
    // can be replaced by its sized copy where the declaration refers to it.
    TypeNode** slot;
    int32_t base_offset = 0;
    int32_t element_size = 0;
    int32_t index = 0;
    // Largest index reached in an array level. It can exceed `index` after a designator goes
    // backwards, and it gives an unsized array its length.
    int32_t highest = 0;
    SymbolNode* member = nullptr;
    unsigned mode = 0;  // 0x1 opened by "{", 0x2 brace level, 0x4 entered by a designator
};

// Keeps a stack of open aggregates, outermost first. The innermost level names the current
// element; advance() moves it on, designators() sets it directly, and read_value() reads a value
// for it and links an entry. Once `error` is set the caller stops reading and skips to the end.
struct AggregateReader {
    std::vector<Level> levels;
    // Singly linked and sorted by offset, whatever order the source used, because
    // emit_aggregate_initializer writes the data in one forward pass.
    InitializerEntry* entries = nullptr;
    InitializerEntry* tail = nullptr;  // the entry with the highest offset
    uint16_t space = 0;
    bool run_time_allowed = false;
    bool error = false;
    // Braces read but not yet closed. Levels whose braces were left out do not count, so this can
    // be smaller than the number of levels.
    int open_braces = 0;

    TypeNode* level_type(const Level& l) const { return *l.slot; }

    // The slot and offset of the current element of the innermost level.
    TypeNode** current_slot() {
        // An array has one slot shared by all its elements, while a structure has one per member.
        // The level must be open and, for a structure or union, have a current member.
        Level& l = levels.back();
        TypeNode* t = level_type(l);
        if (t->kind == TK_ARRAY) return &t->base;
        return &l.member->type;
    }
    int32_t current_offset() {
        Level& l = levels.back();
        TypeNode* t = level_type(l);
        // With a base offset of 10, index 2 and elements of 2 bytes the result is 14. Offsets are
        // counted from the start of the outermost object, not of the level.
        if (t->kind == TK_ARRAY) return l.base_offset + l.index * l.element_size;
        return l.base_offset + l.member->value;
    }

    // Opens the aggregate at its first element or member. Slot and offset are passed in by value,
    // so the caller works them out from the enclosing level before the push makes the new level
    // current.
    bool enter(TypeNode** slot, int32_t offset, unsigned mode) {
        Level l{slot};
        l.base_offset = offset;
        l.mode = mode;
        TypeNode* t = *slot;
        if (t->kind == TK_ARRAY) {
            l.element_size = type_size(t->base);
        } else {
            // A type without members has nothing that could be the current element, so it is
            // refused before the level is pushed; current_slot() relies on a member being there.
            l.member = t->members;
            if (!l.member) {
                report_diagnostic(unknown_aggregate(t));
                error = true;
                return false;
            }
        }
        levels.push_back(l);
        return true;
    }

    // Pops levels up to and including the innermost brace-opened one.
    // True when the outermost level closed.
    bool close_brace() {
        // Levels entered without a brace end together with the braced level around them, so they
        // are popped on the way. The outermost level is sized before it goes, since
        // finish_outermost() reads it from the stack.
        while (!levels.empty()) {
            Level l = levels.back();
            if (levels.size() == 1) {
                finish_outermost();
                levels.pop_back();
                --open_braces;
                return true;
            }
            levels.pop_back();
            if (l.mode & 0x1) {
                --open_braces;
                return false;
            }
        }
        return true;
    }

    void finish_outermost() {
        // For int a[] = {1, 2, 3} the highest index is 2, so the type becomes an array of 3. A
        // sized array is left alone.
        Level& l = levels.front();
        TypeNode* t = *l.slot;
        if (t->kind == TK_ARRAY && t->info == 0) *l.slot = sized_array_copy(t, uint32_t(l.highest + 1));
    }

    // Moves to the next element; false at "too many initializers".
    bool advance() {
        // A level with no further element is popped and the search goes on in the one around it,
        // which is how values flow out of a nested aggregate written without braces. A union
        // matches neither branch, so it is left after its one value.
        while (!levels.empty()) {
            Level& l = levels.back();
            TypeNode* t = level_type(l);
            if (t->kind == TK_ARRAY) {
                ++l.index;
                // A size of 0 means an open array, which takes any number of elements and grows
                // `highest` as it goes.
                if (t->info == 0 || uint32_t(l.index) < t->info) {
                    if (l.index > l.highest) l.highest = l.index;
                    return true;
                }
            } else if (t->kind == TK_STRUCT) {
                // Members flagged as overlaid share storage with one already passed; stopping at
                // them would initialise the same bytes twice.
                SymbolNode* m = l.member->next;
                while (m && (m->flags & SYM_OVERLAID)) m = m->next;
                if (m) {
                    l.member = m;
                    return true;
                }
            }
            if (levels.size() == 1) break;
            if (l.mode & 0x1) --open_braces;
            levels.pop_back();
        }
        report_diagnostic("too many initializers");
        error = true;
        return false;
    }

    // Whether two entries initialise a common byte (bit-fields of one unit
    // only when their masks share a bit). An entry may cover more than one
    // scalar: a string for a whole char array, a structure value.
    static bool overlap(const InitializerEntry* a, const InitializerEntry* b) {
        // Two bit-fields in one unit with masks 0x07 and 0x18 share no bit and can both be set.
        // Without two masks the byte ranges decide: a 4-byte entry at offset 4 overlaps one at
        // offset 6, as the distance 2 is less than 4.
        if (a->offset == b->offset && a->mask && b->mask) return (a->mask & b->mask) != 0;
        const InitializerEntry* low = a->offset <= b->offset ? a : b;
        const InitializerEntry* high = low == a ? b : a;
        return low->offset == high->offset || high->offset - low->offset < type_size(low->type);
    }

    void insert(InitializerEntry* e) {
        // Entries mostly come in offset order: append after the last one.
        if (tail && e->offset > tail->offset && !overlap(tail, e)) {
            tail->next = e;
            e->next = nullptr;
            tail = e;
            return;
        }
        // The slow path serves designators that go backwards and bit-fields that share a unit.
        // Such bit-fields have equal offsets, so a new one is placed behind those already there,
        // unless their bits collide.
        InitializerEntry** at = &entries;
        while (*at && ((*at)->offset < e->offset || ((*at)->offset == e->offset && (*at)->mask && e->mask))) {
            if (overlap(*at, e)) break;
            at = &(*at)->next;
        }
        // Checks each later entry that starts within the bytes of the new one. The minimum of 1
        // keeps an entry of size 0 from escaping the comparison with one at its own offset.
        for (InitializerEntry* o = *at; o && o->offset < e->offset + std::max<int32_t>(type_size(e->type), 1);
             o = o->next) {
            if (overlap(o, e)) {
                // The new entry is not linked, so the earlier value for those bytes stands, and
                // the error flag ends the reading of this initialiser.
                report_diagnostic("duplicate initializer");
                error = true;
                return;
            }
        }
        e->next = *at;
        *at = e;
        // `tail` must be the last entry after each insertion, or the quick append above would link
        // behind the wrong one.
        if (!e->next) tail = e;
    }

    // A designator chain at a scalar slot; false after an error.
    bool designators(const Token* first) {
        // The first designator of a chain counts from the innermost brace level, so levels entered
        // without braces are dropped first. The later ones go deeper: in .a[2].b = 5 the index
        // opens the array a, and .b opens its element 2.
        bool first_in_chain = true;
        const Token* t = first;
        while (t->code == T_LBRACKET || t->code == T_DOT) {
            if (first_in_chain) {
                while (levels.size() > 1 && !(levels.back().mode & 0x2)) levels.pop_back();
            } else {
                // Continue into the element just designated.
                TypeNode** slot = current_slot();
                TypeNode* inner = *slot;
                // A scalar has nothing inside it to select, so a chain such as .n.x on an integer
                // member stops here.
                if (!inner || !(is_aggregate_kind(inner->kind))) {
                    report_diagnostic("unexpected designator");
                    return false;
                }
                if (!enter(slot, current_offset(), 0x4)) return false;
            }
            first_in_chain = false;
            // Taken after enter(), because pushing a level can move the vector's contents and
            // leave an earlier reference dangling.
            Level& l = levels.back();
            TypeNode* lt = level_type(l);
            if (t->code == T_LBRACKET) {
                int32_t index = 0;
                parse_constant_expression(index, 1);
                expect_token(T_RBRACKET);
                if (lt->kind != TK_ARRAY) {
                    report_diagnostic("wrong designator type");
                    return false;
                }
                // Reading goes on with element 0 after the message, unlike an index beyond the
                // end, which gives up the whole initialiser.
                if (index < 0) {
                    report_diagnostic("designator index negative");
                    index = 0;
                }
                // An open array has no limit to check. There the index sets the length instead:
                // [5] = 1 alone gives six elements.
                if (lt->info && uint32_t(index) >= lt->info) {
                    report_diagnostic("designator index too large");
                    return false;
                }
                l.index = index;
                if (index > l.highest) l.highest = index;
            } else {
                const Token& id = next_token();
                if (id.code != T_IDENTIFIER) {
                    report_diagnostic("invalid struct/union designator");
                    unget_token();
                    return false;
                }
                if (lt->kind == TK_ARRAY) {
                    report_diagnostic("wrong designator type");
                    return false;
                }
                SymbolNode* m = lt->members;
                while (m && m->name != id.name) m = m->next;
                if (!m) {
                    report_diagnostic(format_message("%.*s not a member", id.name->text));
                    return false;
                }
                l.member = m;
            }
            t = &next_token();
        }
        // The syntax is reported outside C99 mode but still understood, so the value that follows
        // reaches the intended element.
        if (!parser_settings.c99) report_diagnostic("unexpected initialization syntax");
        if (t->code != T_ASSIGN) {
            report_diagnostic("invalid designator syntax");
            // With no "=" the token is taken to be the start of the value and is left for the
            // reader of the value.
            unget_token();
        }
        return true;
    }

    // A value for the current slot; `read` is a value read before while
    // looking for the slot it belongs to (with the pool cursor from before it).
    void read_value(ExprNode* read = nullptr, size_t cursor = 0) {
        TypeNode** slot = current_slot();
        TypeNode* type = *slot;
        int32_t offset = current_offset();
        Level& l = levels.back();
        const Token& t = next_token();
        unget_token();
        // The entry is created before its value is known. On the early returns below it is not
        // linked into the list, so its bytes are later filled as a gap.
        auto* e = &kept_entries.emplace_back();
        e->offset = offset;
        e->type = type;
        if (is_bitfield_kind(type->kind)) {
            unsigned w = bitfield_width(type), p = bitfield_position(type);
            // A field of width 3 at position 2 gets the mask 0x1C. Other entries keep their
            // default mask, and overlap() then compares bytes.
            e->mask = (w >= 32 ? 0xFFFFFFFFu : ((1u << w) - 1)) << p;
        }
        TypeNode* lt = level_type(l);
        if (read && is_aggregate_kind(type->kind)) {
            // A structure or union value for a structure or union member.
            if (!run_time_allowed) {
                report_diagnostic("invalid initializer expression");
                restore_expr_node_cursor(cursor);
                return;
            }
            if (!types_equal(read->type, type)) {
                report_diagnostic("invalid initializer");
                return;
            }
            e->value = read;
            e->run_time = true;
        } else if (read) {
            // Goes in as permission for a run-time value and comes back false when the value
            // turned out to be constant and can sit in the static data.
            bool run_time = run_time_allowed;
            e->value = scalar_initializer_value(read, type, &run_time, cursor);
            e->run_time = e->value && run_time;
            if (!e->value) return;
        } else if (t.code == T_STRING && lt->kind == TK_ARRAY && l.index == 0 && is_char_array(lt)) {
            // One string fills the whole array, so the entry is changed from a single element to
            // the array itself, at the level's base offset.
            const Token& s = next_token();
            LiteralPoolEntry* literal = s.literal;
            uint32_t length = literal ? literal->length() : 0;
            if (lt->info == 0) {
                *l.slot = sized_array_copy(lt, length + 1);
                lt = *l.slot;
            }
            // Only the characters are counted, not the terminator: char a[3] = "abc" is accepted
            // and fills the array exactly.
            if (length > lt->info) report_diagnostic("string initializer too long");
            ExprNode leaf;
            leaf.op = EOP_LEAF;
            leaf.type = lt;
            leaf.u.literal = literal;
            leaf.u.leaf = LEAF_LITERAL;
            leaf.u.value = int32_t(length);
            e->value = keep_copy(&leaf);
            e->type = lt;
            e->offset = l.base_offset;
            // Places the level on its last element, so that the next advance() leaves the array
            // instead of storing into its second character.
            l.index = int32_t(lt->info) - 1;
            l.highest = l.index;
        } else {
            bool run_time = run_time_allowed;
            e->value = parse_scalar_initializer(type, space, &run_time);
            e->run_time = e->value && run_time;
            if (!e->value) return;
        }
        insert(e);
    }
};

}  // namespace

// Returns the entries sorted by offset, or null when there is no "{" and no string for a char
// array. `*slot` may point to a new, sized type afterwards, so callers must read it again.
InitializerEntry* parse_aggregate_initializer(TypeNode** slot, uint16_t space, bool run_time_allowed) {
    AggregateReader r;
    r.space = space;
    r.run_time_allowed = run_time_allowed;
    const Token& first = next_token();
    bool brace = first.code == T_LBRACE;
    if (!brace) {
        // A char array is the one aggregate that may start without a brace here, and then just
        // with a string.
        bool string_ok = first.code == T_STRING && is_char_array(*slot);
        unget_token();
        if (!string_ok) {
            report_diagnostic("missing {");
            return nullptr;
        }
        if ((*slot)->info == 0 && first.literal)
            *slot = sized_array_copy(*slot, uint32_t(first.literal->length()) + 1);
    }
    r.open_braces = brace ? 1 : 0;
    // Both forms count as a brace level, which gives designators a place to stop, but the string
    // form has no real brace to close.
    if (!r.enter(slot, 0, brace ? 3 : 2)) {
        r.error = true;
    }
    // Each round finds the slot for one value, reads the value, and then handles the commas and
    // closing braces behind it.
    while (!r.error && !r.levels.empty()) {
        // Nested aggregates: a "{" opens a brace level, else braces are elided.
        // A designator may start the element, and again after each "{".
        bool designated = false;
        // Set again after each "{", because a designator may follow it, as in {{.x = 1}}.
        bool element_start = true;
        ExprNode* read = nullptr;  // a value read while looking for its slot
        size_t cursor = 0;
        while (true) {
            if (element_start) {
                const Token* t = &next_token();
                if (t->code == T_LBRACKET || t->code == T_DOT) {
                    if (!r.designators(t)) {
                        r.error = true;
                        break;
                    }
                    designated = true;
                } else {
                    unget_token();
                }
                element_start = false;
            }
            TypeNode** inner = r.current_slot();
            // The descent ends at a scalar. It also ends early below, for a string that fills a
            // char array and for a value of structure or union type.
            if (!*inner || !is_aggregate_kind((*inner)->kind)) break;
            unsigned mode = designated ? 0x4 : 0;
            designated = false;
            if (!read) {
                const Token& b = next_token();
                if (b.code == T_LBRACE) {
                    ++r.open_braces;
                    if (!r.enter(inner, r.current_offset(), mode | 3)) break;
                    element_start = true;
                    continue;
                }
                unget_token();
                // Enters the array and leaves the string unread; read_value() recognises it by
                // finding the level at index 0 of a char array.
                if (b.code == T_STRING && is_char_array(*inner)) {
                    r.enter(inner, r.current_offset(), mode);
                    break;
                }
                if ((*inner)->kind != TK_ARRAY && b.code != T_STRING) {
                    // A structure or union member takes a value of its own
                    // type, or the first scalar inside it with braces elided
                    // (a string is for a char array inside it).
                    cursor = expr_node_cursor();
                    // An expression has to be read before its type is known. If it is no aggregate
                    // it is carried down to the first scalar: with {1, 2, 3} for a structure
                    // holding a pair and an int, 1 goes to the pair's first member, 2 to its
                    // second and 3 to the int.
                    read = parse_assignment_expr();
                    if (read && read->type && is_aggregate_kind(read->type->kind)) break;
                }
                // Otherwise (designated or not) its braces are left out: the
                // values that follow fill it, first member first.
            }
            if (!r.enter(inner, r.current_offset(), mode)) break;
        }
        if (r.error) break;
        r.read_value(read, cursor);
        if (r.error) break;
        // Commas and closing braces.
        bool done = false;
        while (true) {
            const Token& c = next_token();
            if (c.code == T_COMMA) {
                // With no brace open the comma separates declarators, as in char a[] = "x", b; so
                // it is handed back to the declaration.
                if (r.open_braces == 0) {
                    unget_token();
                    done = true;
                    break;
                }
                const Token& n = next_token();
                // A comma before "}" does not advance. Otherwise {1, 2,} would give an open array
                // three elements and be one too many for an array of two.
                if (n.code == T_RBRACE) {
                    if (r.close_brace()) {
                        done = true;
                        break;
                    }
                    // The closed aggregate was itself one element of the level around it, so
                    // another comma or brace may follow.
                    continue;
                }
                // The position is not advanced before a designator, which sets it itself. For an
                // array of two, {[1] = 5, [0] = 3} would otherwise fail with too many initialisers
                // after the first value.
                unget_token();
                // "[" or "." directly after the comma starts a designator instead.
                if (n.code != T_LBRACKET && n.code != T_DOT)
                    if (!r.advance()) done = true;
                break;
            }
            if (c.code == T_RBRACE && r.open_braces > 0) {
                if (r.close_brace()) {
                    done = true;
                    break;
                }
                continue;
            }
            unget_token();
            // Some other token ended the list. The array still gets its size, and braces left open
            // are asked for after the loop.
            if (!r.levels.empty()) r.finish_outermost();
            done = true;
            break;
        }
        if (done) break;
    }
    if (r.error) {
        // Skip the rest up to the closing braces.
        int depth = r.open_braces;
        while (depth > 0) {
            const Token& t = next_token();
            if (t.code == T_END) break;
            if (t.code == T_LBRACE) ++depth;
            if (t.code == T_RBRACE) --depth;
            // The semicolon is left for the caller to end the declaration with, so a missing brace
            // does not swallow the declarations that follow. The test for T_END stops the loop at
            // the end of the input.
            if (t.code == T_SEMICOLON) {
                unget_token();
                break;
            }
        }
        return r.entries;
    }
    while (r.open_braces > 0) {
        expect_token(T_RBRACE);
        --r.open_braces;
    }
    return r.entries;
}

// `run_time` may be null, meaning that a constant is required. If it points to true, a computed
// value is allowed too, and it is set to false when the value proves constant. The result is null
// after an error in the value.
ExprNode* parse_scalar_initializer(TypeNode* type, uint16_t space, bool* run_time) {
    (void)space;
    // Taken before the first node of the value is built, so that moving the cursor back releases
    // the whole expression.
    const size_t cursor = expr_node_cursor();
    const Token& open = next_token();
    bool brace = open.code == T_LBRACE;
    if (!brace) unget_token();
    ExprNode* v = parse_assignment_expr();
    ExprNode* result = scalar_initializer_value(v, type, run_time, cursor);
    if (brace) close_scalar_brace();
    return result;
}

namespace {

// The value `v` (read from `cursor` on) of a scalar of type `type`: see
// parse_scalar_initializer.
ExprNode* scalar_initializer_value(ExprNode* v, TypeNode* type, bool* run_time, size_t cursor) {
    // The nodes used to read a constant are given back once its value has been
    // copied out, so long file-level tables do not grow the pool; a value
    // computed at run time lives in those nodes and keeps them.
    if (!v) {
        report_diagnostic("missing initializer");
        v = make_int_constant(nullptr, 0);
    }
    decay_if_needed(v);
    if (parser_settings.warning_level != 0) check_value_range(95, type, v);
    // A value that must be a constant is folded here, which also reports its
    // divisions by a constant zero; a value computed at run time is narrowed
    // with the statement that stores it.
    if (!(run_time && *run_time)) narrow_tree(v, 0);
    v = fold_address_sum(v);
    TypeNode* outer = v->type;
    while (v->op == EOP_CONVERT && v->u.left) v = v->u.left;
    // Folding is tried again because a conversion on top hides an address sum from the first try,
    // as in (char *)&s.m.
    v = fold_address_sum(v);
    if (v->type != outer) {
        // Gives the bare value the type of the outermost conversion, which the checks below
        // compare with the target. A copy is changed because the inner node may still be used by
        // the tree.
        v = copy_expr_node(v);
        v->type = outer;
    }
    ExprNode* result = nullptr;
    bool finished = false;
    const TypeNode* t = without_enum(type);
    if (t->kind == TK_VOID) {
        report_diagnostic("invalid void initialization");
        finished = true;
    } else if (t->kind == TK_POINTER) {
        // The constant 0 fits any pointer type. Other plain integers fall through to the error at
        // the end of this chain.
        if (is_int_constant(v) && v->u.value == 0) {
            v->type = type;
        } else if (v->is_leaf() && !(v->u.leaf & LEAF_MEMORY) && v->type &&
                   v->type->kind == TK_POINTER) {
            // The tests run in order and each can just turn the answer to false: compatible types,
            // no address of a local in static data, no wider pointer into a narrower one, and
            // matching near spaces.
            bool ok = types_compatible(type, v->type);
            if (ok && (v->u.leaf & LEAF_SYMBOL) && auto_symbol(v->u.symbol))
                ok = run_time && *run_time;
            if (ok && type_size(v->type) > type_size(type)) ok = false;
            // A near pointer holds an offset in its own space: a near pointer
            // to @gpage data an offset in the global data page, any other near
            // pointer a logical address. An address of the other kind is not
            // one of its values (the code generator refuses the same
            // assignment at run time).
            if (ok && pointer_space_size(t) == SPACE_NEAR && pointer_space_size(v->type) == SPACE_NEAR &&
                ((t->info ^ v->type->info) & gpage_space_bit()))
                ok = false;
            if (!ok) {
                report_diagnostic("invalid pointer initializer");
                finished = true;
            } else if ((v->u.leaf & LEAF_SYMBOL) && auto_symbol(v->u.symbol)) {
                // The address of a local: computed at run time.
                result = convert_to(v, type);
                finished = true;
            }
        } else if (!(v->is_leaf() && !(v->u.leaf & LEAF_MEMORY)) && run_time && *run_time) {
            result = types_equal(v->type, type) ? v : convert_to(v, type);
            finished = true;
        } else {
            report_diagnostic(v->is_leaf() ? "invalid pointer initializer"
                                           : "invalid initializer expression");
            finished = true;
        }
    } else if (v->type && v->type->kind == TK_POINTER) {
        report_diagnostic("invalid initializer");
        finished = true;
    } else {
        // A leaf that is neither an object in memory nor a symbol's address, so its value is known
        // now.
        bool constant = v->is_leaf() && !(v->u.leaf & (LEAF_MEMORY | LEAF_SYMBOL));
        if (constant && is_int_constant(v) && is_floating_kind(t->kind)) {
            v = make_real_constant(nullptr, type, real_operand_in_type(v, type));
        } else if (constant && is_real_constant(v) && !is_floating_kind(t->kind)) {
            // The integer obtained here is still cut to the width of the target further down, like
            // one written as an integer.
            v = make_int_constant(nullptr, real_to_integer(real_constant_value(v)));
        } else if (constant && is_real_constant(v)) {
            v = convert_to(v, type);
        }
        if (!constant) {
            if (run_time && *run_time) {
                result = types_equal(v->type, type) ? v : convert_to(v, type);
            } else {
                report_diagnostic("invalid initializer expression");
            }
            finished = true;
        } else if (!is_floating_kind(t->kind)) {
            // Makes the stored value the one the object will really hold, since it may be
            // remembered for a const object as well as written out.
            v->u.value = cut_to_type(v->u.value, t);
        }
    }
    // Unfinished means constant: the leaf moves to storage that outlives the pool nodes. Setting
    // `run_time` to false tells the caller to put it in the static data.
    if (!finished) {
        result = keep_copy(v);
        if (is_bitfield_kind(type->kind) || !is_floating_kind(t->kind)) result->type = type;
        if (run_time) *run_time = false;
    }
    // Must follow the copy above. The nodes are released for constants and for failures, but not
    // for a run-time result, whose tree is made of them.
    if (!finished || !result) restore_expr_node_cursor(cursor);
    return result;
}

}  // namespace

// Writes one value and returns whether the caller may also remember it as the object's constant
// value. The answer can change from true to false, not the other way.
bool emit_scalar_initializer(ExprNode* v, TypeNode* type, bool keep, uint16_t space) {
    const TypeNode* t = without_enum(type);
    int32_t size = type_size(type);
    if (v->type && v->type->kind == TK_POINTER && !is_int_constant(v)) {
        if (t->kind == TK_POINTER || !parser_settings.kc) v->type = type;
        write_address(v, size);
    } else if (v->type && v->type->kind == TK_POINTER) {
        // A pointer with a plain number as its value needs no symbol reference, so it is written
        // as an integer of the target's size.
        write_integer(v->u.value, size);
    } else if (is_floating_kind(t->kind)) {
        double value = is_real_constant(v) ? real_constant_value(v) : double(v->u.value);
        if (keep) {
            if ((space & SPACE_SIZE) == SPACE_FAR || (space & SPACE_USER)) {
                keep = false;
            } else {
                // The raw bytes of the double serve as the pool key, so equal constants share one
                // entry and its label.
                std::string bytes(sizeof value, '\0');
                std::memcpy(bytes.data(), &value, sizeof value);
                LiteralPoolEntry* entry = pool_literal(bytes, true);
                if (entry->label == 0) {
                    entry->label = uint16_t(new_label_number());
                    for (int i = 0; i < 3; ++i) new_label_number();
                }
                uint8_t bit = size == 4 ? 0x04 : 0x08;
                uint16_t label = uint16_t(entry->label + (size == 4 ? 4 : 6));
                // One bit for each size makes sure that a label is written once, by the first
                // object with this value. It goes out directly before write_real, so that it names
                // the bytes of that object.
                if (!(entry->written_flags & bit)) {
                    entry->variant_bits |= bit;
                    entry->written_flags |= bit;
                    write_literal_label(label, parser_settings.b ? 1 : 0);
                }
            }
        }
        write_real(value, size);
    } else {
        write_integer(v->u.value, size);
    }
    // Done last, because the branches above choose the output form by the value's own type.
    v->type = type;
    return keep;
}

// `position` is the number of bytes written so far. Gaps before, between and after the entries are
// filled by write_reserve, so the output reaches `total` bytes. The list must be sorted by offset.
bool emit_aggregate_initializer(InitializerEntry* entries, int32_t total, bool keep, uint16_t space) {
    int32_t position = 0;
    for (InitializerEntry* e = entries; e; e = e->next) {
        // Run-time entries leave a gap here; parse_local_initializer stores their values after the
        // block copy.
        if (e->run_time || !e->value) continue;
        if (e->offset < position) continue;
        if (e->offset > position) {
            write_reserve(uint32_t(e->offset - position));
            position = e->offset;
        }
        if (is_bitfield_kind(e->type->kind)) {
            // All fields of one unit are merged into a single integer. The value 5 in a 3-bit
            // field at position 0 and 2 in a 2-bit field at position 3 give 5 | 16 = 21.
            uint32_t combined = 0;
            TypeNode* unit = e->type;
            InitializerEntry* last = e;
            for (InitializerEntry* f = e; f && f->offset == e->offset; f = f->next) {
                if (f->run_time || !f->value || !is_bitfield_kind(f->type->kind)) continue;
                combined |= (uint32_t(f->value->u.value) << bitfield_position(f->type)) & f->mask;
                last = f;
            }
            write_integer(int32_t(combined), type_size(unit));
            position += type_size(unit);
            // Continues after the last field merged, so that the unit is not written again for
            // each of its fields.
            e = last;
            continue;
        }
        if (is_string_leaf(e->value) && e->type->kind == TK_ARRAY) {
            const std::string& bytes = e->value->u.literal->bytes;
            int32_t size = type_size(e->type);
            int32_t length = int32_t(bytes.size());
            // A string that fills the array is written without a terminator, and characters beyond
            // the end are dropped. A shorter one counts its terminator: "abc" in 8 bytes leaves 4
            // to reserve.
            if (length >= size) {
                for (int32_t i = 0; i < size; ++i) write_integer(uint8_t(bytes[size_t(i)]), 1);
            } else {
                write_string_data(bytes);
                if (size > length + 1) write_reserve(uint32_t(size - length - 1));
            }
            position += size;
            continue;
        }
        // The call stands before the && so that the value is written even when `keep` is already
        // false.
        keep = emit_scalar_initializer(e->value, e->type, keep, space) && keep;
        position += type_size(e->type);
    }
    if (total > position) write_reserve(uint32_t(total - position));
    return keep;
}

void parse_and_emit_initializer(TypeNode** slot, SymbolNode* keep, uint16_t space, SymbolNode* s) {
    TypeNode* t = *slot;
    if (is_aggregate_kind(t->kind)) {
        // Parsing comes before write_data_start because the size of an open array is known just
        // afterwards. For the same reason the size is taken from `*slot` and not from the earlier
        // `t`.
        InitializerEntry* entries = parse_aggregate_initializer(slot, space, false);
        if (s) write_data_start(s);
        bool kept = emit_aggregate_initializer(entries, type_size(*slot), keep != nullptr, space);
        if (kept && keep) keep->const_entries = entries;
        return;
    }
    ExprNode* v = parse_scalar_initializer(t, space, nullptr);
    if (s) write_data_start(s);
    if (!v) {
        // After a failed value the object still gets its full size.
        write_reserve(uint32_t(type_size(t)));
        return;
    }
    bool kept = emit_scalar_initializer(v, t, keep != nullptr, space);
    // The symbol points into the storage of kept values, so the pointer is good until
    // reset_initialisers runs.
    if (kept && keep) keep->const_value = v;
}

// Returns 1 when the declaration defines the object and 0 for an extern declaration without
// initialiser. A temporary has its value directly at the current token, with no "=" before it.
int parse_global_initializer(SymbolNode* s) {
    const Token& t = next_token();
    if (is_temporary(s) || t.code == T_ASSIGN) {
        if (!is_temporary(s) || t.code != T_ASSIGN) {
            if (t.code != T_ASSIGN) unget_token();
        }
        if (s->flags & SYM_EMITTED)
            report_diagnostic(format_message("redeclared external %.*s", symbol_name(s)));
        // An extern declaration with an initialiser is a definition, so the storage class is
        // dropped before the data is written.
        if (s->storage == STORAGE_EXTERN) s->storage = 0;
        s->flags |= SYM_USED | SYM_EMITTED;
        write_pending_space_names();
        // Set around both reading and writing of the value, and cleared again at once, because the
        // counter state is shared with the rest of the parser.
        expr_counters.static_initializer = true;
        // The value of a const object may be remembered for later uses; a volatile one has to be
        // read from memory each time.
        bool keep = (s->space & SPACE_CONST) && !(s->space & SPACE_VOLATILE);
        parse_and_emit_initializer(&s->type, keep ? s : nullptr, s->space, s);
        expr_counters.static_initializer = false;
        write_data_end();
        return 1;
    }
    unget_token();
    if (s->storage != STORAGE_EXTERN && s->type && s->type->kind == TK_VOID)
        report_diagnostic("invalid void declaration");
    return s->storage != STORAGE_EXTERN ? 1 : 0;
}

// Returns the expression that initialises the object at run time. Null means there was no
// initialiser, or the object is static and its data has already been written.
ExprNode* parse_local_initializer(SymbolNode* s) {
    const Token& t = next_token();
    if (t.code != T_ASSIGN && !is_temporary(s)) {
        unget_token();
        return nullptr;
    }
    if (t.code != T_ASSIGN) unget_token();
    if (s->storage == STORAGE_ALIAS || s->storage == STORAGE_TYPEDEF)
        report_diagnostic("invalid local initialization");
    else if (s->storage == STORAGE_EXTERN)
        report_diagnostic("invalid external initialization");
    if (s->storage == STORAGE_STATIC) {
        s->flags |= SYM_USED | SYM_EMITTED;
        write_pending_space_names();
        expr_counters.static_initializer = true;
        parse_and_emit_initializer(&s->type, nullptr, 0, s);
        expr_counters.static_initializer = false;
        write_data_end();
        return nullptr;
    }
    s->flags |= SYM_USED | SYM_EMITTED;
    ExprNode* left = make_symbol_leaf(s);
    left->u.leaf |= LEAF_INIT;
    ExprNode* right = nullptr;
    ExprNode* runs = nullptr;  // run-time parts of an aggregate
    TypeNode* type = s->type;
    // Looks one token ahead: a structure followed by "{" is read member by member, otherwise its
    // initialiser is an expression of structure type.
    const Token& next = next_token();
    unget_token();
    bool aggregate = type->kind == TK_ARRAY ||
                     ((type->kind == TK_STRUCT || type->kind == TK_UNION) && next.code == T_LBRACE);
    bool brace = false;
    if (aggregate) {
        // A braced initialiser is split in two. Constant parts go into a hidden static copy that
        // is block-copied into the local, and run-time parts become separate stores after that.
        SymbolNode* copy = install_symbol(scopes.identifiers, s->name, STORAGE_STATIC, type);
        copy->flags = SYM_USED | SYM_DECLARED | SYM_EMITTED | SYM_HIDDEN;
        copy->value = int32_t(new_label_number());
        copy->space = parser_settings.sa ? 0 : SPACE_CONST;
        apply_default_space(copy->space, STORAGE_STATIC, type->kind);
        InitializerEntry* entries = parse_aggregate_initializer(&copy->type, copy->space, true);
        // The parser may have sized the array through the copy's type, so the local takes that
        // type over before its size is used.
        s->type = copy->type;
        write_pending_space_names();
        int32_t copy_size = type_size(copy->type);
        if (parser_settings.b && copy->type->kind == TK_ARRAY && (copy_size & 1) == 0) {
            // Under -b the copy of an array of even size is declared with int
            // alignment, so that the block copy can move words.
            SymbolNode as_ints = *copy;
            as_ints.type = new_type_node(TK_ARRAY, basic_type(TK_INT));
            // An array of 6 bytes is declared as 3 ints of 2 bytes. The change is made on a
            // temporary symbol, so the copy itself keeps its real type.
            as_ints.type->info = uint32_t(copy_size / type_size(basic_type(TK_INT)));
            write_data_start(&as_ints);
        } else {
            write_data_start(copy);
        }
        emit_aggregate_initializer(entries, type_size(copy->type), false, copy->space);
        write_data_end();
        right = make_symbol_leaf(copy);
        left->type = s->type;
        // C has no assignment of arrays, so both sides are given a structure type of the same size
        // and the ordinary structure copy moves the bytes.
        if (s->type->kind == TK_ARRAY) {
            kept_types.emplace_back();
            TypeNode* block = &kept_types.back();
            block->kind = TK_STRUCT;
            block->size = type_size(s->type);
            block->members = &block_member;
            left->type = block;
            right->type = block;
        }
        // Builds one store for each run-time entry, in offset order rather than in the order they
        // were written.
        for (InitializerEntry* e = entries; e; e = e->next) {
            if (!e->run_time || !e->value) continue;
            ExprNode* target = make_symbol_leaf(s);
            target->u.leaf |= LEAF_INIT;  // an initialisation, also of a const object
            target->u.value = e->offset;
            target->type = e->type;
            ExprNode* value = e->value;
            if (value->op == EOP_CONVERT && value->type && is_bitfield_kind(value->type->kind))
                value = value->u.left;
            ExprNode* assign = make_store(target, value, e->type);
            ExprNode* built = build_assignment(assign);
            if (!runs) {
                runs = built;
            } else {
                runs = make_sequence(runs, built);
            }
        }
    } else if (type->kind == TK_STRUCT || type->kind == TK_UNION) {
        right = parse_assignment_expr();
    } else {
        // The name is in scope from the end of its declarator: its own
        // initialiser sees it (int n = sizeof n; struct s *p = get(sizeof *p)).
        const Token& b = next_token();
        brace = b.code == T_LBRACE;
        if (!brace) unget_token();
        right = parse_assignment_expr();
    }
    if (!right) {
        report_diagnostic("missing initialization expression");
        right = make_int_constant(nullptr, 0);
    }
    // For an array `left->type` is by now the block structure type, so the store copies the whole
    // object.
    ExprNode* assign = make_store(left, right, left->type);
    ExprNode* result = build_assignment(assign);
    if (brace) close_scalar_brace();
    // The block copy has to come first, since it would overwrite members stored before it.
    if (runs) result = make_sequence(result, runs);
    return result;
}

// Invalidates every entry, value and type handed out from here, including those remembered on
// const symbols, so nothing may use them afterwards.
void reset_initialisers() {
    kept_values.clear();
    kept_entries.clear();
    kept_types.clear();
}
