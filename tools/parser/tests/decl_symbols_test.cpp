// Symbols, scopes, pools, label numbers, space modifiers and type rules.
#include <random>

#include "tools/parser/symbols.h"
#include "tools/parser/types.h"
#include "test_support.h"

using parser_test::InProcess;

namespace {

// The member in is built before the constructor body runs and destroyed after the destructor body,
// so both resets happen while the in-process parser still exists.
struct Fresh {
    // The modifiers are installed last, after both resets, so each test starts with the built-in
    // ones known and no symbols or types left from the test before.
    explicit Fresh(const std::string& text = "", void (*configure)(ParserSettings&) = nullptr)
        : in(text, configure) {
        reset_symbols();
        reset_types();
        install_space_modifiers();
    }
    ~Fresh() {
        reset_symbols();
        reset_types();
    }
    InProcess in;
};

// The result starts from zero on each call, while the place in the input carries over. Successive
// calls therefore read on through the text, and each returns just the bits of its own count
// modifiers.
uint16_t read_modifiers(int count) {
    uint16_t space = 0;
    for (int i = 0; i < count; ++i) {
        next_token();  // "@"
        parse_space_modifier(space);
    }
    return space;
}

TEST(Symbols, FarThenNearIsAmbiguousAndKeepsFar) {
    Fresh f("@far @near");
    EXPECT_EQ(read_modifiers(2), SPACE_FAR);
    EXPECT_NE(f.in.messages().find("ambiguous space modifier"), std::string::npos);
}

TEST(Symbols, UserModifiersTakeBitsInOrderUntilTheyRunOut) {
    Fresh f("@a @b @c @d @e @f @g @h @i @i @a");
    // Eight passes take @a to @h, from 0x80 down to 0x01; the next shift gives zero and ends the
    // loop. The search for the message afterwards shows that the eighth name still fits.
    for (uint16_t bit = 0x80; bit; bit >>= 1) EXPECT_EQ(read_modifiers(1), bit);
    EXPECT_EQ(f.in.messages().find("too many space modifiers"), std::string::npos);
    // The first @i is the ninth new name. It finds no free bit, so it yields zero and the message.
    EXPECT_EQ(read_modifiers(1), 0);
    EXPECT_NE(f.in.messages().find("too many space modifiers"), std::string::npos);
    EXPECT_EQ(read_modifiers(1), 0);     // later use of the ninth adds nothing
    EXPECT_EQ(read_modifiers(1), 0x80);  // a known name keeps its bit
}

TEST(Symbols, BuiltInModifiersAndBadToken) {
    Fresh f("@tiny @nostack @packed @inline @3");
    EXPECT_EQ(read_modifiers(4), SPACE_TINY | SPACE_NOSTACK | SPACE_PACKED | SPACE_INLINE);
    // A number after the @ is no modifier name: it adds no bits and is reported.
    EXPECT_EQ(read_modifiers(1), 0);
    EXPECT_NE(f.in.messages().find("bad space modifier"), std::string::npos);
}

TEST(Symbols, LabelNumbersAreOddAndReportOverflowPast16Bits) {
    Fresh f;
    EXPECT_EQ(new_label_number(), 3u);
    EXPECT_EQ(new_label_number(), 5u);
    uint32_t last = 0;
    // Call number n returns 2n + 1. Two calls are already done, so i is the number of the call,
    // and the last one gives 2 * 32767 + 1 = 65535, the largest value that fits 16 bits.
    for (int i = 3; i <= 32767; ++i) last = new_label_number();
    EXPECT_EQ(last, 65535u);
    EXPECT_EQ(f.in.messages().find("file too large"), std::string::npos);
    // The number past the limit is still handed out in full, not wrapped to 1; the overflow shows
    // in the message.
    EXPECT_EQ(new_label_number(), 65537u);
    EXPECT_NE(f.in.messages().find("file too large for label information"), std::string::npos);
}

TEST(Symbols, LookupRespectsStopHiddenAndUnmarkedNames) {
    Fresh f;
    const InternedName* x = intern_name("x_lookup");
    const InternedName* never = intern_name("never_declared");
    SymbolNode* list = nullptr;
    SymbolNode* outer = install_symbol(list, x, STORAGE_STATIC, basic_type(TK_INT));
    // install_symbol puts the new record at the head and moves list to it, so stop is outer here.
    // The finished chain is other, inner, outer, and a search with this stop ends before outer.
    SymbolNode* stop = list;
    SymbolNode* inner = install_symbol(list, x, STORAGE_AUTO, basic_type(TK_CHAR));
    SymbolNode* other = install_symbol(list, intern_name("other"), STORAGE_AUTO, nullptr);
    other->flags |= SYM_HIDDEN;
    EXPECT_EQ(find_symbol(x, list, nullptr), inner);
    EXPECT_EQ(find_symbol(x, list, stop), inner);
    // Hiding inner uncovers the outer x, but a search that stops at outer then finds nothing.
    inner->flags |= SYM_HIDDEN;
    EXPECT_EQ(find_symbol(x, list, nullptr), outer);
    EXPECT_EQ(find_symbol(x, list, stop), nullptr);
    EXPECT_EQ(find_symbol(never, list, nullptr), nullptr);
    // Released records are reused by the next install.
    release_symbols(list, stop);
    // The assignment puts the head back on outer before install_symbol receives list by reference,
    // so the new record links straight to outer.
    SymbolNode* again = install_symbol(list = stop, x, STORAGE_AUTO, nullptr);
    EXPECT_TRUE(again == inner || again == other);
    EXPECT_EQ(again->next, outer);
    // Both released records had SYM_HIDDEN set, so a zero here shows that a reused record gets
    // fresh flags.
    EXPECT_EQ(again->flags, 0u);
}

// The lookup of the file-level identifiers and tags answers what a walk of
// the chain answers, through function scopes opened and cut, hidden and
// released records, records moved inside the file-level part and stops
// anywhere in the chain: random steps against the walk.
SymbolNode* walk(const InternedName* name, SymbolNode* first, SymbolNode* stop) {
    for (SymbolNode* s = first; s && s != stop; s = s->next)
        if (s->name == name && !(s->flags & SYM_HIDDEN)) return s;
    return nullptr;
}

// The seed is fixed, so a failing round comes up again on the next run. Steps that change the
// chains are mixed with lookups, so an answer remembered from before a change would show as a
// mismatch.
TEST(Symbols, FileLevelLookupAgreesWithTheWalk) {
    Fresh f;
    std::mt19937 random(11);
    // n must not be zero because of the modulo, hence the checks for an empty chain before a
    // record is picked.
    auto pick = [&](size_t n) { return size_t(random() % n); };
    std::vector<const InternedName*> names;
    for (int i = 0; i < 12; ++i) names.push_back(intern_name("n" + std::to_string(i)));
    for (int round = 0; round < 3000; ++round) {
        SymbolNode*& list = pick(4) == 0 ? scopes.tags : scopes.identifiers;
        // The stop has to belong to the chosen list; identifiers and tags open and close their
        // scopes independently.
        SymbolNode*& stop = &list == &scopes.tags ? scopes.tag_stop : scopes.identifier_stop;
        std::vector<SymbolNode*> chain;
        for (SymbolNode* s = list; s; s = s->next) chain.push_back(s);
        // Values 6 to 8 have no case of their own and join the default, so about a third of the
        // rounds are lookups.
        switch (pick(9)) {
        case 0:
        case 1: install_symbol(list, names[pick(names.size())], STORAGE_NONE, nullptr); break;
        case 2:  // a function scope opens, or the open one is cut off
            // A null stop means no scope is open. Opening one on an empty list leaves stop null,
            // so it still counts as closed.
            if (!stop) {
                stop = list;
            } else {
                SymbolNode* head = list;
                // The two are equal when nothing was installed since the scope opened; then there
                // is nothing to give back.
                if (head != stop) release_symbols(head, stop);
                list = stop;
                stop = nullptr;
            }
            break;
        case 3:
            if (!chain.empty()) chain[pick(chain.size())]->flags ^= SYM_HIDDEN;
            break;
        case 5:  // the newest records leave the list, given back or just dropped
            // This waits until no scope is open, since cutting the list could otherwise drop the
            // record that stop points to. The index starts at 1, so at least one record leaves and
            // at least one stays.
            if (!stop && chain.size() > 2) {
                SymbolNode* older = chain[1 + pick(chain.size() - 1)];
                if (pick(2)) release_symbols(list, older);
                list = older;
            }
            break;
        case 4:  // a record of the file-level part moves up behind another
            if (!stop && chain.size() > 3 && &list == &scopes.identifiers) {
                // from is at least at + 2, so the record really moves and its predecessor is not
                // chain[at]. With A B C D E, at = 1 and from = 3, D is unlinked and put behind B,
                // giving A B D C E.
                size_t at = pick(chain.size() - 3), from = at + 2 + pick(chain.size() - at - 2);
                chain[from - 1]->next = chain[from]->next;
                chain[from]->next = chain[at]->next;
                chain[at]->next = chain[from];
                // The links were rewritten by hand, so the lookup has to be told that the order
                // changed.
                note_symbol_order_changed();
            }
            break;
        default: {
            const InternedName* name = names[pick(names.size())];
            // The search may end at a random record, at the scope's stop or at the end of the
            // chain.
            SymbolNode* end = pick(3) == 0 && !chain.empty() ? chain[pick(chain.size())] : pick(2) ? stop : nullptr;
            ASSERT_EQ(find_symbol(name, list, end), walk(name, list, end)) << "round " << round;
            break;
        }
        }
    }
}

TEST(Symbols, TypePoolReusesAfterReleaseAndKeepsPinnedAndPermanent) {
    Fresh f;
    TypeNode* a = new_type_node(TK_POINTER, basic_type(TK_INT));
    // TYPE_PERMANENT is passed along with the kind but is not kept in it: p->kind reads back as
    // plain TK_ARRAY.
    TypeNode* p = new_type_node(TK_ARRAY | TYPE_PERMANENT, nullptr);
    // Nodes made before this call survive the release below; b, made after it, goes back to the
    // pool and comes out again as c.
    pin_type_nodes();
    TypeNode* b = new_type_node(TK_ARRAY, nullptr);
    release_type_nodes();
    TypeNode* c = new_type_node(TK_FUNCTION, nullptr);
    EXPECT_EQ(c, b);  // reused
    EXPECT_NE(c, a);
    EXPECT_EQ(a->kind, TK_POINTER);  // pinned nodes stay as they were
    EXPECT_EQ(p->kind, TK_ARRAY);
    EXPECT_EQ(c->info, 0u);
    EXPECT_EQ(c->base, nullptr);
}

// In a pointer node info holds the space modifiers, with 0 for none. In an array node the same
// field holds the element count.
TypeNode* pointer_to(TypeNode* base, uint16_t space) {
    TypeNode* t = new_type_node(TK_POINTER, base);
    t->info = space;
    return t;
}

TEST(TypeRules, Sizes) {
    Fresh f;
    EXPECT_EQ(type_size(basic_type(TK_DOUBLE)), 8);
    EXPECT_EQ(type_size(pointer_to(basic_type(TK_INT), 0)), 2);
    EXPECT_EQ(type_size(pointer_to(basic_type(TK_INT), SPACE_FAR)), 4);
    EXPECT_EQ(type_size(pointer_to(basic_type(TK_INT), SPACE_TINY)), 1);
    TypeNode* arr = new_type_node(TK_ARRAY, basic_type(TK_LONG));
    // Three elements of a four-byte long give 12. A count of 0 means the size is not known, which
    // gives size 0 and a message.
    arr->info = 3;
    EXPECT_EQ(type_size(arr), 12);
    arr->info = 0;
    EXPECT_EQ(type_size(arr), 0);
    EXPECT_NE(f.in.messages().find("array size unknown"), std::string::npos);
    EXPECT_EQ(type_size(basic_type(TK_VOID)), 0);
    EXPECT_NE(f.in.messages().find("size unknown"), std::string::npos);
}

TEST(TypeRules, DoubleIsFourBytesUnderF) {
    Fresh f("", [](ParserSettings& s) { s.f = 1; });
    // The basic types are built again with s.f set; the node for double then has the kind TK_FLOAT
    // and with it four bytes.
    init_basic_types();
    EXPECT_EQ(type_size(basic_type(TK_DOUBLE)), 4);
    EXPECT_EQ(basic_type(TK_DOUBLE)->kind, TK_FLOAT);
}

TEST(TypeRules, PointerSpacesInCompatibility) {
    Fresh f;
    TypeNode* i = basic_type(TK_INT);
    TypeNode* near_p = pointer_to(i, SPACE_NEAR);
    TypeNode* far_p = pointer_to(i, SPACE_FAR);
    TypeNode* plain_p = pointer_to(i, 0);
    // The order of the arguments matters: a far pointer accepts a near one, but not the other way
    // round. A pointer without a modifier counts as near.
    EXPECT_EQ(types_compatible(far_p, near_p), 1);
    EXPECT_EQ(types_compatible(near_p, far_p), 0);
    EXPECT_EQ(types_compatible(plain_p, near_p), 1);
    EXPECT_EQ(types_equal(plain_p, near_p), 1);
    // One level down the spaces must agree, so even the far and near pair accepted above is
    // refused.
    EXPECT_EQ(types_compatible(pointer_to(far_p, 0), pointer_to(near_p, 0)), 0);
    EXPECT_EQ(types_compatible(pointer_to(near_p, 0), pointer_to(plain_p, 0)), 1);
    EXPECT_EQ(types_compatible(pointer_to(basic_type(TK_VOID), 0), pointer_to(basic_type(TK_LONG), 0)), 1);
    EXPECT_EQ(types_compatible(plain_p, pointer_to(basic_type(TK_LONG), 0)), 0);
    EXPECT_EQ(types_compatible(i, plain_p), 0);
    EXPECT_EQ(types_compatible(i, basic_type(TK_DOUBLE)), 1);
}

// f(char) / f(int) prototype against an old-style definition f(a).
int prototype_against_old_style(TypeKind parameter) {
    TypeNode* proto = new_type_node(TK_FUNCTION, basic_type(TK_INT));
    SymbolNode* list = nullptr;
    // The void record that ends the parameter list goes in first, because each install goes to the
    // head; a then stands before it.
    SymbolNode* terminator = install_symbol(list, nullptr, 0, basic_type(TK_VOID));
    SymbolNode* p = install_symbol(list, intern_name("a"), 0, basic_type(parameter));
    proto->params = p;
    (void)terminator;
    TypeNode* old = new_type_node(TK_FUNCTION, basic_type(TK_INT));
    SymbolNode* olist = nullptr;
    // A parameter without a type, and no void record behind it, is what makes this an old-style
    // list.
    old->params = install_symbol(olist, intern_name("a"), 0, nullptr);
    return types_equal(proto, old);
}

// An old-style definition receives a char argument promoted to int, so f(int) matches it and
// f(char) does not. Setting s.nw lets the char prototype match as well.
TEST(TypeRules, PrototypeAgainstOldStyleDefinition) {
    {
        Fresh f;
        EXPECT_EQ(prototype_against_old_style(TK_CHAR), 0);
        EXPECT_EQ(prototype_against_old_style(TK_INT), 1);
    }
    {
        Fresh f("", [](ParserSettings& s) { s.nw = 1; });
        EXPECT_EQ(prototype_against_old_style(TK_CHAR), 1);
    }
}

TEST(TypeRules, EvenAlignment) {
    Fresh f;
    SymbolNode* members = nullptr;
    TypeNode* one = new_type_node(TK_STRUCT, nullptr);
    one->members = install_symbol(members, intern_name("c1"), STORAGE_MEMBER, basic_type(TK_CHAR));
    one->size = 1;
    EXPECT_EQ(type_needs_even_alignment(one), 0);
    TypeNode* two = new_type_node(TK_STRUCT, nullptr);
    // Both structs share one member list, so the size alone makes the difference: 1 needs no even
    // address, 2 does, though the member is a char.
    two->members = one->members;
    two->size = 2;
    EXPECT_EQ(type_needs_even_alignment(two), 1);
    EXPECT_EQ(type_needs_even_alignment(pointer_to(basic_type(TK_CHAR), SPACE_TINY)), 0);
    EXPECT_EQ(type_needs_even_alignment(basic_type(TK_INT)), 1);
}

TEST(TypeRules, RankAndSpecifierRepeats) {
    Fresh f;
    // The result is 1 when the second kind ranks below the first; short against int gives 0.
    EXPECT_EQ(integer_rank_below(TK_LONG, TK_INT), 1);
    EXPECT_EQ(integer_rank_below(TK_SHORT, TK_INT), 0);
    EXPECT_EQ(integer_rank_below(TK_INT, TK_CHAR), 1);
    uint32_t word = 0;
    add_type_specifier(word, 0x8);
    EXPECT_EQ(f.in.messages().find("repeated type specification"), std::string::npos);
    // word still holds 0x8 from the first call, and finding that bit already set is what brings
    // the message.
    add_type_specifier(word, 0x8);
    EXPECT_NE(f.in.messages().find("repeated type specification"), std::string::npos);
}

}  // namespace

#include "tools/parser/expr_tree.h"

namespace {

TEST(TypeRules, ValueRangeAndTruncationWarnings) {
    struct Case {
        TypeKind target;
        TypeKind source;
        bool constant;
        int32_t value;
        // The first two characters are skipped in the comparison, so the level they give is not
        // tested.
        const char* message;  // null: no message
    } cases[] = {
        {TK_CHAR, TK_INT, true, 128, "W2value out of range"},
        {TK_CHAR, TK_INT, true, -128, nullptr},
        {TK_UCHAR, TK_INT, true, -1, "W2value out of range"},
        {TK_UCHAR, TK_INT, true, 255, nullptr},
        {TK_ULONG, TK_LONG, true, -1, nullptr},
        {TK_LONG, TK_ULONG, true, int32_t(0x80000000u), "W2value out of range"},
        {TK_DOUBLE, TK_LONG, true, 123456, nullptr},
        {TK_SHORT, TK_LONG, false, 0, "W1truncating assignment"},
        {TK_FLOAT, TK_LONG, false, 0, nullptr},
        {TK_LONG, TK_FLOAT, false, 0, "W1truncating assignment"},
        {TK_INT, TK_UCHAR, false, 0, nullptr},
    };
    for (const Case& c : cases) {
        // A new fixture for each case keeps one case's messages from reaching the next.
        Fresh f("", [](ParserSettings& s) { s.w = 1; s.warning_level = 1; });
        ExprNode* e;
        if (c.constant) {
            e = make_int_constant(nullptr, c.value);
        } else {
            SymbolNode* list = nullptr;
            // A variable has no known value, so any warning must come from the two types alone.
            e = make_symbol_leaf(install_symbol(list, intern_name("v"), STORAGE_AUTO, basic_type(c.source)));
        }
        // The source type replaces the one the node was made with and decides how the 32 bits are
        // read: 0x80000000 as unsigned long is 2147483648, one more than a long can hold.
        e->type = basic_type(c.source);
        check_value_range(95, basic_type(c.target), e);
        std::string messages = f.in.messages();
        // A case without a message demands that nothing at all was reported, not just that one
        // text is absent.
        if (c.message)
            EXPECT_NE(messages.find(c.message + 2), std::string::npos) << c.target << " " << c.value;
        else
            EXPECT_EQ(messages, "") << c.target << " " << c.value;
    }
}

}  // namespace
