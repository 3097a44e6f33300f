// Declaration specifiers, declarators, parameter lists, tags, enumerations
// and structure/union layout.
#include "tools/parser/declarations.h"

#include <climits>

#include <vector>

#include "tools/parser/constant_expression.h"
#include "tools/parser/diagnostics.h"
#include "tools/parser/space_defaults.h"
#include "tools/parser/pragmas.h"
#include "tools/parser/settings.h"
#include "tools/parser/source_files.h"

// Turns the tokens of C declarations into SymbolNode records and chains of TypeNodes.
// parse_decl_specifiers reads the part a list of declarators has in common, copy_declaration gives
// each declarator its own record, and parse_declarator wraps that record's type in pointer, array
// and function nodes. Parameter lists and tag bodies run the same steps again from inside, so they
// share one nesting counter. Space and qualifier bits wait in the record's `space` until a pointer
// node takes them, since they describe whatever the next "*" points to. Structure bodies pass
// their members through a Layout, which assigns offsets and sizes as they are read.
const uint16_t kFileStorage[3] = {STORAGE_EXTERN, STORAGE_STATIC, STORAGE_TYPEDEF};
// STORAGE_INLINE has to stay first: parse_decl_specifiers looks at element 0 alone to decide
// whether "inline" is a specifier at all.
const uint16_t kFileStorageC99[4] = {STORAGE_INLINE, STORAGE_EXTERN, STORAGE_STATIC,
                                     STORAGE_TYPEDEF};
const uint16_t kBlockStorage[5] = {STORAGE_EXTERN, STORAGE_STATIC, STORAGE_AUTO,
                                   STORAGE_REGISTER, STORAGE_TYPEDEF};
const uint16_t kParameterStorage[1] = {STORAGE_REGISTER};

// The keyword bits seen by the latest parse_decl_specifiers call, ORed together without any
// checking. lay_out_bitfield tests SPEC_SIGNED here, because the finished type no longer shows
// whether "signed" was written.
uint32_t decl_specifier_bits = 0;
// Raised and lowered by DeclarationNest alone, apart from the reset; nested declarators, parameter
// lists and tag bodies all count towards the same limit.
int declaration_nesting = 0;
// True when the latest specifiers named no type and int was assumed. The next
// parse_decl_specifiers call overwrites it, even one made for a parameter list, so a caller must
// copy it before reading a declarator.
bool decl_implicit_int = false;
// Set when a declarator yields a name or an abstract form, and when a tag is named or given a
// body. Nothing in the parsing functions here lowers it again.
bool declared_something = false;

namespace {

// Nested declarators, parameter lists and tag bodies are bounded so that bad
// input cannot exhaust the stack.
constexpr int kMaxDeclarationNesting = 100;
// Keeps the message to one per reset; otherwise each further group beyond the limit would repeat
// it.
bool nesting_reported = false;

// The qualifiers written inside the brackets of an array parameter under
// -c99 ("int a[const 3]"): they qualify the pointer the parameter becomes.
uint16_t array_parameter_space = 0;

// Under -c99, the outermost array of a parameter may hold "static" and
// qualifiers before its count, or "*" in place of it; the qualifiers are
// kept in array_parameter_space. False when no count follows.
bool read_array_parameter_prefix() {
    // The words may come in any order and number. "static" and "restrict" are accepted and leave
    // no trace in the result.
    while (true) {
        const Token& t = next_token();
        if (t.code == T_CONST) {
            array_parameter_space |= SPACE_CONST;
        } else if (t.code == T_VOLATILE) {
            array_parameter_space |= SPACE_VOLATILE;
        } else if (t.code != T_STATIC && t.code != T_RESTRICT) {
            unget_token();
            break;
        }
    }
    // A "*" stands for the count only when "]" comes right after it; otherwise it begins an
    // expression, and both tokens are put back, the later one first. In the "[*]" case the star
    // stays consumed and the "]" is left for the caller's expect_token.
    const Token& star = next_token();
    if (star.code != T_STAR) {
        unget_token();
        return true;
    }
    const Token& close = next_token();
    unget_token();
    if (close.code == T_RBRACKET) return false;
    unget_token();
    return true;
}

// Tied to a scope so that the count also drops on an early return or a `continue`. Copying is
// disabled because a copy would lower the counter without having raised it.
struct DeclarationNest {
    DeclarationNest() { ++declaration_nesting; }
    ~DeclarationNest() { --declaration_nesting; }
    DeclarationNest(const DeclarationNest&) = delete;
    DeclarationNest& operator=(const DeclarationNest&) = delete;
};

// Expects the caller's DeclarationNest to exist already, so level 100 is still accepted and level
// 101 refused. It consumes no tokens: on true the caller must skip the group itself.
bool declaration_too_deep() {
    if (declaration_nesting <= kMaxDeclarationNesting) return false;
    if (!nesting_reported) report_diagnostic("declaration too complex");
    nesting_reported = true;
    return true;
}

// In the order in which they are tried.
constexpr SpecifierCombination kCombinations[] = {
    {0x001, TK_CHAR},   {0x041, 0},         {0x081, TK_UCHAR},  {0x002, TK_SHORT},
    {0x042, TK_SHORT},  {0x082, TK_USHORT}, {0x006, TK_SHORT},  {0x046, TK_SHORT},
    {0x086, TK_USHORT}, {0x004, TK_INT},    {0x044, TK_INT},    {0x084, TK_UINT},
    {0x040, TK_INT},    {0x080, TK_UINT},   {0x008, TK_LONG},   {0x048, TK_LONG},
    {0x088, TK_ULONG},  {0x00C, TK_LONG},   {0x04C, TK_LONG},   {0x08C, TK_ULONG},
    {0x010, TK_FLOAT},  {0x020, TK_DOUBLE}, {0x028, TK_DOUBLE}, {0x400, TK_VOID},
};
// Kind 0 in the table above stands for signed char (TK_CHAR is plain char).

struct KeywordBit {
    uint16_t token;
    uint32_t bit;
};
// The three tag keywords share one bit; parse_tag_type is handed the token code to tell them
// apart.
constexpr KeywordBit kTypeKeywords[] = {
    {T_CHAR, SPEC_CHAR},         {T_SHORT, SPEC_SHORT},   {T_INT, SPEC_INT},
    {T_LONG, SPEC_LONG},         {T_FLOAT, SPEC_FLOAT},   {T_DOUBLE, SPEC_DOUBLE},
    {T_SIGNED, SPEC_SIGNED},     {T_UNSIGNED, SPEC_UNSIGNED}, {T_CONST, SPEC_CONST},
    {T_VOLATILE, SPEC_VOLATILE}, {T_VOID, SPEC_VOID},     {T_STRUCT, SPEC_TAG},
    {T_UNION, SPEC_TAG},         {T_ENUM, SPEC_TAG},
};

// "inline" is left out on purpose, since it counts as a storage class only where the allowed list
// begins with it.
bool is_storage_keyword(uint16_t code) {
    return code == T_EXTERN || code == T_STATIC || code == T_AUTO || code == T_REGISTER ||
           code == T_TYPEDEF;
}

// Maps the two special codes of the combination table: 0 gives the basic TK_CHAR type, while
// TK_CHAR itself goes to plain_char_type, so that plain and signed char can differ.
TypeNode* combination_type(uint8_t kind) {
    if (kind == 0) return basic_type(TK_CHAR);
    if (kind == TK_CHAR) return plain_char_type();
    return basic_type(TypeKind(kind));
}

// C99 permits a qualifier to be repeated, so the complaint is made only in the older mode.
bool qualifiers_repeat_check() { return !parser_settings.c99; }

// The slot of the innermost type of a chain made by a declarator (the one
// whose base is still the type the declarator started from).
TypeNode** innermost_slot(TypeNode** slot, const TypeNode* stop) {
    while (*slot && (*slot)->base != stop) slot = &(*slot)->base;
    // The result is the address of the pointer that holds the last node, not the node itself. With
    // a null `stop`, the chain pointer -> array -> null yields the slot holding the array.
    return slot;
}

}  // namespace

std::span<const SpecifierCombination> specifier_combinations() { return kCombinations; }

// The type node is shared, not cloned: in "int *a, b" the pointer made for a wraps the common int
// node, and b still starts from plain int. Name and link are cleared so that an abstract
// declarator stays unnamed.
SymbolNode copy_declaration(const SymbolNode& specifiers) {
    SymbolNode r = specifiers;
    r.next = nullptr;
    r.name = nullptr;
    return r;
}

// Collects storage class, qualifiers and type words in whatever order they come, then settles the
// type once the first foreign token has been put back. Returns 0 when nothing was consumed, yet
// the record is still valid then, with type int. A null `allowed` turns off the storage class
// check, which leaves it to the caller, as parse_struct_body does.
int parse_decl_specifiers(SymbolNode& record, const std::span<const uint16_t>* allowed) {
    record.storage = 0;
    record.flags = 0;
    record.space = 0;
    record.value = 0;
    record.name = nullptr;
    record.type = nullptr;
    uint32_t word = 0;
    decl_implicit_int = false;
    decl_specifier_bits = 0;
    bool read_any = false;
    while (true) {
        const Token& t = next_token();
        uint16_t code = t.code;
        if (code == T_AT) {
            parse_space_modifier(record.space);
            read_any = true;
            continue;
        }
        if (code == T_RESTRICT) {
            // It promises no aliasing, which the code does not rely on.
            read_any = true;
            continue;
        }
        // Where inline is not allowed, it matches none of the tests below, is put back and ends
        // the specifiers.
        bool inline_allowed = code == T_INLINE && allowed && !allowed->empty() &&
                              (*allowed)[0] == STORAGE_INLINE;
        if (is_storage_keyword(code) || inline_allowed) {
            // static and inline in either order give inline.
            if (record.storage == 0 || (record.storage == STORAGE_STATIC && code == T_INLINE))
                record.storage = uint8_t(code);
            else if (!(record.storage == STORAGE_INLINE && code == T_STATIC))
                report_diagnostic("invalid storage class");
            read_any = true;
            continue;
        }
        const KeywordBit* keyword = nullptr;
        for (const KeywordBit& k : kTypeKeywords)
            if (k.token == code) keyword = &k;
        if (keyword) {
            // Two accumulators run side by side: the global keeps the raw bits for later readers,
            // while `word` goes through add_type_specifier and is what the combination table is
            // matched against.
            decl_specifier_bits |= keyword->bit;
            add_type_specifier(word, keyword->bit);
            if (keyword->bit == SPEC_TAG) {
                // parse_struct_body needs these bits to choose between packed and aligned layout,
                // and it runs before the record is complete. Hence only what stands before the tag
                // keyword counts: the const of "const struct {...}" reaches the layout, that of
                // "struct {...} const" does not.
                uint16_t space = record.space;
                if (word & SPEC_CONST) space |= SPACE_CONST;
                record.type = parse_tag_type(code, space);
            }
            read_any = true;
            continue;
        }
        // An identifier can be a typedef name only while no type has been read. In "T T;" the
        // first T sets SPEC_TYPEDEF, so the second fails this test, is put back and becomes the
        // declared name. Qualifiers do not block it, so "const T x" works.
        if (code == T_IDENTIFIER && (word & ~uint32_t(SPEC_CONST | SPEC_VOLATILE)) == 0) {
            SymbolNode* s = find_symbol(t.name, scopes.identifiers, nullptr);
            if (!s && scopes.proto_depth)
                s = find_symbol(t.name, scopes.proto_identifiers, nullptr);
            if (s && s->storage == STORAGE_TYPEDEF) {
                if (qualifiers_repeat_check() &&
                    (((word & SPEC_CONST) && (s->space & SPACE_CONST)) ||
                     ((word & SPEC_VOLATILE) && (s->space & SPACE_VOLATILE))))
                    report_diagnostic("repeated qualifier specification");
                // Qualifiers written before the name survive; the typedef bit then keeps a later
                // identifier from being taken as a second type.
                word = (word & (SPEC_CONST | SPEC_VOLATILE)) | SPEC_TYPEDEF;
                record.type = s->type;
                record.value = s->value;
                merge_space_flags(&record, s);
                s->flags |= SYM_USED;
                read_any = true;
                continue;
            }
        }
        unget_token();
        break;
    }
    // Checked after the loop, so the place of the storage word does not matter. The storage class
    // stays in the record even after the message.
    if (allowed && record.storage != 0) {
        bool ok = false;
        for (uint16_t c : *allowed) ok = ok || c == record.storage;
        if (!ok) report_diagnostic("illegal storage class");
    }
    // Qualifiers leave the type word here, because the table must match the remaining bits
    // exactly. For example 0x08C is listed and gives TK_ULONG, while 0x009 has no entry, is
    // reported and becomes int.
    if (word & SPEC_CONST) record.space |= SPACE_CONST;
    if (word & SPEC_VOLATILE) record.space |= SPACE_VOLATILE;
    uint32_t bits = word & ~uint32_t(SPEC_CONST | SPEC_VOLATILE);
    // Neither a type word nor a typedef name was seen, as in "const x": int is assumed and callers
    // can warn through decl_implicit_int.
    if (bits == 0) {
        record.type = basic_type(TK_INT);
        decl_implicit_int = true;
    } else if (bits == SPEC_TYPEDEF || bits == SPEC_TAG) {
        if (!record.type) record.type = basic_type(TK_INT);
    } else {
        const SpecifierCombination* found = nullptr;
        for (const SpecifierCombination& c : kCombinations)
            if (c.bits == bits) {
                found = &c;
                break;
            }
        if (found) {
            record.type = combination_type(found->kind);
        } else {
            report_diagnostic("illegal type specification");
            record.type = basic_type(TK_INT);
        }
    }
    return read_any ? 1 : 0;
}

// On entry record.type is the base type; on return it is the outermost node of the declared type.
// Pointers are wrapped first and suffixes inserted afterwards, so "*a[3]" on int becomes array ->
// pointer -> int. Returns 0 when there was neither a name nor a recognised abstract form, though
// stars read before that still count in record.type.
int parse_declarator(SymbolNode& record) {
    // Marks where this declarator's own nodes end. Everything from here down belongs to the
    // specifiers and may be shared with other declarators or a typedef.
    TypeNode* start_type = record.type;
    int stars = 0;
    // Space modifiers in front of a later declarator of a list, as in
    // "char @far *a, @far *b;": they describe the object declared or pointed
    // to, like the modifiers of the specifiers; a size given here replaces the
    // size the specifiers gave.
    while (true) {
        const Token& t = next_token();
        if (t.code != T_AT) {
            unget_token();
            break;
        }
        uint16_t own = 0;
        parse_space_modifier(own);
        if (own & SPACE_SIZE) record.space = uint16_t(record.space & ~SPACE_SIZE);
        record.space = uint16_t(record.space | own);
    }
    // Pointers, each with the qualifiers and spaces written after its "*".
    while (true) {
        const Token& t = next_token();
        if (t.code != T_STAR) {
            unget_token();
            break;
        }
        ++stars;
        TypeNode* p = new_type_node(TK_POINTER, record.type);
        // The bits gathered so far describe the object pointed to, so they move into the pointer
        // node, and the record starts afresh for the pointer itself. "const char *volatile p"
        // leaves SPACE_CONST in the node and SPACE_VOLATILE in the record.
        p->info = record.space;
        record.space = 0;
        record.type = p;
        while (true) {
            const Token& q = next_token();
            if (q.code == T_AT) {
                parse_space_modifier(record.space);
            } else if (q.code == T_RESTRICT) {
                continue;
            } else if (q.code == T_CONST || q.code == T_VOLATILE) {
                uint16_t bit = q.code == T_CONST ? SPACE_CONST : SPACE_VOLATILE;
                if ((record.space & bit) && qualifiers_repeat_check())
                    report_diagnostic("repeated qualifier specification");
                record.space |= bit;
            } else {
                unget_token();
                break;
            }
        }
    }
    TypeNode* before_suffixes = record.type;

    // The direct part.
    int result = 0;
    bool nested_read = false;
    SymbolNode nested;
    const Token& t = next_token();
    if (t.code == T_LPAREN) {
        nested.type = nullptr;
        nested.space = 0;
        // One token decides between a nested declarator and a parameter list, as in "int (*p)"
        // against "int (int)". An identifier starts a parameter list only if it is a typedef name.
        const Token* after = &next_token();
        // "()" or "(" followed by specifiers starts a parameter list.
        bool parameters = after->code == T_RPAREN || after->code == T_ELLIPSIS;
        if (!parameters && after->code == T_IDENTIFIER) {
            SymbolNode* s = find_symbol(after->name, scopes.identifiers, nullptr);
            parameters = s && s->storage == STORAGE_TYPEDEF;
        }
        // Relies on the keyword token codes lying between T_AUTO and T_WHILE; a keyword placed
        // outside that range would be tried as a nested declarator instead.
        if (!parameters && after->code >= T_AUTO && after->code <= T_WHILE &&
            after->code != T_SIZEOF)
            parameters = true;
        unget_token();
        DeclarationNest nest;
        if (!parameters && declaration_too_deep()) {
            // Skip the nested group up to its balanced ")": the enclosing
            // declarators then find the ")" they require.
            for (int depth = 1; depth > 0;) {
                const Token& p = next_token();
                // Without these stops an unbalanced group would swallow the rest of the input. The
                // stopping token goes back for the callers to deal with.
                if (p.code == T_END || p.code == T_SEMICOLON || p.code == T_LBRACE) {
                    unget_token();
                    break;
                }
                if (p.code == T_LPAREN) ++depth;
                if (p.code == T_RPAREN) --depth;
            }
            result = 1;
        } else if (!parameters && (parse_declarator(nested) || nested.type)) {
            // A nested declarator: named, an abstract pointer, or an abstract
            // one made of suffixes only, as in "int ([4])".
            nested_read = true;
            record.name = nested.name;
            result = 1;
            expect_token(T_RPAREN);
        } else {
            unget_token();  // the "(" starts a parameter list
        }
    } else if (t.code == T_IDENTIFIER) {
        record.name = t.name;
        result = 1;
    } else {
        // Covers abstract pointers such as the "(*)" in "int (*)(void)". Before a comma, as in
        // "int *, char", the result is 0, which does no harm in a parameter list because
        // parse_parameter_list ignores it and uses the type.
        result = stars > 0 && (t.code == T_RPAREN || t.code == T_LBRACKET) ? 1 : 0;
        unget_token();
    }

    // Suffixes: each new type goes in the innermost slot of the previous one.
    TypeNode** slot = &record.type;
    TypeNode* previous_suffix = nullptr;  // the suffix type made last
    // `slot` moves inward with each suffix, so the leftmost one ends up outermost: "a[2][3]" gives
    // array 2 -> array 3 -> element, whatever pointers were read before staying below the arrays.
    while (true) {
        const Token& s = next_token();
        if (s.code == T_LPAREN) {
            TypeNode* inner = *slot;
            // In C a function can be neither the element of an array nor the result of another
            // function. The node is built all the same, so that the rest of the declarator can
            // still be read.
            if (previous_suffix &&
                (previous_suffix->kind == TK_FUNCTION || previous_suffix->kind == TK_ARRAY))
                report_diagnostic("invalid function return type");
            TypeNode* f = new_type_node(TK_FUNCTION, inner);
            previous_suffix = f;
            *slot = f;
            slot = &f->base;
            record.space |= SPACE_FUNCTION;
            DeclarationNest nest;
            if (declaration_too_deep()) {
                // Skip the list up to its balanced ")".
                for (int depth = 1; depth > 0;) {
                    const Token& p = next_token();
                    if (p.code == T_END || p.code == T_SEMICOLON || p.code == T_LBRACE) {
                        unget_token();
                        break;
                    }
                    if (p.code == T_LPAREN) ++depth;
                    if (p.code == T_RPAREN) --depth;
                }
                continue;
            }
            parse_parameter_list(f);
            expect_token(T_RPAREN);
        } else if (s.code == T_LBRACKET) {
            TypeNode* inner = *slot;
            if (previous_suffix && previous_suffix->kind == TK_FUNCTION)
                report_diagnostic("invalid array type");
            // lay_out_member stores the element type of a flexible array in the structure's
            // `base`; a non-null base therefore marks a structure whose size is open-ended, which
            // cannot be an array element.
            if (parser_settings.c99 && inner && inner->kind == TK_STRUCT && inner->base)
                report_diagnostic("invalid flexible array combination");
            TypeNode* a = new_type_node(TK_ARRAY, inner);
            previous_suffix = a;
            *slot = a;
            slot = &a->base;
            bool count_follows = true;
            // Only the outermost array of a parameter turns into a pointer, so only it may hold
            // "static" or qualifiers. In "(*p)[3]" the nested pointer is outermost, which is why a
            // nested type rules the prefix out.
            if (parser_settings.c99 && scopes.proto_depth > 0 && a == record.type &&
                !(nested_read && nested.type))
                count_follows = read_array_parameter_prefix();
            const Token& c = next_token();
            unget_token();
            // "[]" leaves `info` as it was made; lay_out_member takes an info of 0 to mean that no
            // count was given. A count below 1 is reported and not stored either.
            if (count_follows && c.code != T_RBRACKET) {
                int32_t count = 0;
                parse_constant_expression(count, 1);
                if (count < 1)
                    report_diagnostic("invalid array dimension");
                else
                    a->info = uint32_t(count);
            }
            expect_token(T_RBRACKET);
        } else {
            unget_token();
            break;
        }
    }

    // Pointers made here point to objects in the pointer-target default space.
    for (TypeNode* p = record.type; p && p != start_type; p = p->base)
        if (p->kind == TK_POINTER && p->base) {
            // The space bits fill the low 16 bits of `info`, and the upper half is kept. The walk
            // stops at start_type, because changing shared nodes would alter other declarations
            // too. A pointer that has no base yet is passed over and gets its default in the
            // splice below.
            uint16_t w = uint16_t(p->info);
            apply_default_space(w, STORAGE_POINTER_TARGET, without_enum(p->base)->kind);
            p->info = (p->info & 0xFFFF0000u) | w;
        }
    (void)before_suffixes;

    // Splice in the nested declarator's chain.
    if (nested_read && nested.type) {
        // The nested chain was built with nothing below it, so its last node has a null base, and
        // the outer type is hung there. For "int (*a[4])(void)" the nested chain is array ->
        // pointer and the outer one function -> int, giving array -> pointer -> function -> int.
        TypeNode** inner = innermost_slot(&nested.type, nullptr);
        TypeNode* last = *inner;
        if (last->kind == TK_POINTER) {
            // The outer record's bits describe what this pointer points to, and the default could
            // not be chosen earlier because the target type was unknown. The declared object then
            // takes the nested bits, so SPACE_FUNCTION ends up in the pointer node and not on a
            // pointer variable.
            uint16_t w = record.space;
            apply_default_space(w, STORAGE_POINTER_TARGET,
                                record.type ? without_enum(record.type)->kind : unsigned(TK_INT));
            last->info = w;
            record.space = nested.space;
        } else if (last->kind == TK_FUNCTION) {
            record.space = nested.space;
        }
        last->base = record.type;
        record.type = nested.type;
    } else if (nested_read) {
        record.space |= nested.space;
    }
    if (result) declared_something = true;
    return result;
}

// Applies the C rule that array and function parameters are pointers: an array gives a pointer to
// its element, a function a pointer to itself. The record's space bits described the array or
// function, so they move into the node: "const char s[4]" becomes an unqualified pointer to const
// char.
void adjust_parameter_type(SymbolNode& record) {
    TypeNode* t = record.type;
    if (!t) return;
    if (t->kind == TK_FUNCTION || t->kind == TK_ARRAY) {
        // Runs before `t` is replaced by the element type, so the default is chosen by the kind
        // that was declared.
        apply_default_space(record.space, STORAGE_POINTER_TARGET, t->kind);
        if (t->kind == TK_ARRAY) t = t->base;
        TypeNode* p = new_type_node(TK_POINTER, t);
        p->info = record.space;
        record.space = 0;
        record.type = p;
    }
}

// Starts after the "(" and leaves the ")" to the caller. The shape of `params` tells the forms
// apart: "(int a, int b)" gives a, b and a closing void entry; "(int a, ...)" gives a alone;
// "(void)" gives two void entries; the old-style "(a, b)" gives entries with null types; "()" and
// "(...)" give null.
void parse_parameter_list(TypeNode* function) {
    // Each list has its own prototype scope. A parameter that is itself a function type recurses
    // into here, so the outer lists are put aside and restored at the end.
    SymbolNode* saved_identifiers = scopes.proto_identifiers;
    SymbolNode* saved_tags = scopes.proto_tags;
    scopes.proto_identifiers = nullptr;
    scopes.proto_tags = nullptr;
    ++scopes.proto_depth;
    function->params = nullptr;

    std::vector<SymbolNode*> entries;
    SymbolNode* scratch_list = nullptr;  // records are installed here, then linked in order
    // Unnamed parameters never match, so several of them can stand in one list.
    auto find_entry = [&](const InternedName* name) -> bool {
        if (!name) return false;
        for (SymbolNode* e : entries)
            if (e->name == name) return true;
        return false;
    };

    const Token& first = next_token();
    if (first.code == T_ELLIPSIS) {
        // "(...)": no list.
    } else {
        unget_token();
        SymbolNode record;
        std::span<const uint16_t> allowed(kParameterStorage);
        if (parse_decl_specifiers(record, &allowed)) {
            bool ended_at_ellipsis = false;
            while (true) {
                SymbolNode d = copy_declaration(record);
                array_parameter_space = 0;
                parse_declarator(d);
                // Taken and cleared at once, so that qualifiers from one parameter's brackets
                // cannot reach the next.
                const uint16_t bracket_space = array_parameter_space;
                array_parameter_space = 0;
                if (find_entry(d.name))
                    report_diagnostic(format_message("redeclared proto argument %.*s",
                                                     symbol_name(&d)));
                const Token& after = next_token();
                uint16_t after_code = after.code;
                int32_t line = after.line;
                uint16_t column = after.column;
                // void is accepted as the first entry directly before ")", so "(void)" passes
                // while "(int, void)" and "(void, int)" are reported and add no entry. "void *"
                // has kind TK_POINTER and is not concerned.
                if (d.type && d.type->kind == TK_VOID &&
                    (!entries.empty() || after_code != T_RPAREN)) {
                    report_diagnostic("bad void argument");
                } else {
                    adjust_parameter_type(d);
                    // Has to follow adjust_parameter_type, which moves the record's space into the
                    // pointer node. Added earlier, the const of "int a[const 3]" would qualify the
                    // element instead of the pointer.
                    d.space |= bracket_space;
                    if (d.storage == 0 || d.storage == STORAGE_REGISTER)
                        apply_default_space(d.space, STORAGE_PARAM, d.type->kind);
                    SymbolNode* e = install_symbol(scratch_list, d.name, d.storage, d.type);
                    e->space = d.space;
                    e->line = line;
                    e->column = int16_t(column);
                    e->flags = SYM_DECLARED;
                    entries.push_back(e);
                }
                if (after_code != T_COMMA) {
                    unget_token();
                    break;
                }
                const Token& n = next_token();
                if (n.code == T_ELLIPSIS) {
                    ended_at_ellipsis = true;
                    break;
                }
                unget_token();
                if (!parse_decl_specifiers(record, &allowed)) {
                    report_diagnostic("bad proto argument type");
                    break;
                }
            }
            // The void entry marks a typed list as complete; its absence is what shows that "..."
            // was given.
            if (!ended_at_ellipsis)
                entries.push_back(install_symbol(scratch_list, nullptr, 0, basic_type(TK_VOID)));
        } else {
            // Old-style names without types. A typedef name does not get this far, because
            // parse_decl_specifiers would have taken it as a specifier.
            while (true) {
                const Token& id = next_token();
                if (id.code != T_IDENTIFIER) {
                    unget_token();
                    break;
                }
                if (find_entry(id.name)) {
                    report_diagnostic(format_message("redeclared argument %.*s", id.name->text));
                } else {
                    SymbolNode* e = install_symbol(scratch_list, id.name, 0, nullptr);
                    e->line = id.line;
                    e->column = int16_t(id.column);
                    entries.push_back(e);
                }
                const Token& sep = next_token();
                if (sep.code != T_COMMA) {
                    unget_token();
                    break;
                }
            }
        }
    }
    // The `next` links set during installation are overwritten with source order, so scratch_list
    // must not be walked after this point.
    for (size_t i = 0; i < entries.size(); ++i)
        entries[i]->next = i + 1 < entries.size() ? entries[i + 1] : nullptr;
    function->params = entries.empty() ? nullptr : entries[0];
    // Enumeration constants and tags declared inside the list outlive the prototype scope by
    // staying attached to the function type.
    function->members = scopes.proto_identifiers;
    function->proto_tags = scopes.proto_tags;
    scopes.proto_identifiers = saved_identifiers;
    scopes.proto_tags = saved_tags;
    --scopes.proto_depth;
}

// Handles "struct s", "struct s {...}" and "struct {...}". Returns a usable type in every case,
// falling back to int after an error, so callers need no null check.
TypeNode* parse_tag_type(uint16_t keyword, uint16_t space) {
    uint8_t kind = keyword == T_STRUCT ? TK_STRUCT : keyword == T_UNION ? TK_UNION : TK_ENUM;
    const Token& t = next_token();
    TypeNode* type = nullptr;
    if (t.code == T_IDENTIFIER) {
        const InternedName* name = t.name;
        declared_something = true;
        SymbolNode* found = nullptr;
        // Tells whether the tag belongs to the scope being declared in. Only such a tag may be
        // completed by a body or clash with a different kind; one from an enclosing scope can
        // merely be referred to.
        bool current = false;
        if (scopes.proto_depth) {
            found = find_symbol(name, scopes.proto_tags, nullptr);
            current = found != nullptr;
        }
        if (!found) {
            found = find_symbol(name, scopes.tags, scopes.tag_stop);
            current = found != nullptr;
        }
        if (!found) found = find_symbol(name, scopes.tags, nullptr);
        const Token& after = next_token();
        bool body = after.code == T_LBRACE;
        if (!body) unget_token();
        // Inside a block, "struct s *p" reuses an outer s, while "struct s {...}" creates a new
        // one that hides it. A tag of the current scope that has no members yet is completed in
        // place, so pointers made earlier to the same node see the members as well.
        bool make_new = !found;
        if (found && found->type->kind != kind) {
            if (current)
                report_diagnostic(format_message("redefined tag type %.*s", name->text));
            make_new = true;
        } else if (found && body) {
            if (!current) {
                make_new = true;
            } else if (found->type->members) {
                report_diagnostic(format_message("redefined tag name %.*s", name->text));
                make_new = true;
            }
        }
        if (make_new) {
            type = new_type_node(kind, nullptr);
            SymbolNode*& list = scopes.proto_depth ? scopes.proto_tags : scopes.tags;
            SymbolNode* tag = install_symbol(list, name, 0, type);
            type->members = nullptr;
            type->tag = tag;
            // The debug tables describe every file-level tag, used or not.
            if (!scopes.proto_depth && !scopes.tag_stop)
                if (ParserFileRecord* r = current_file_record()) r->tags.push_back(tag);
        } else {
            type = found->type;
        }
        if (!body) {
            // An enumeration takes its integer type from its constants, so one without any gets
            // int as its base to have a size at all.
            if (kind == TK_ENUM && !type->members) {
                if (!parser_settings.ne) report_diagnostic("undefined enum type");
                type->base = basic_type(TK_INT);
            }
            return type;
        }
    } else {
        if (t.code != T_LBRACE) {
            report_diagnostic("incomplete type");
            unget_token();
            return basic_type(TK_INT);
        }
        type = new_type_node(kind, nullptr);
    }
    declared_something = true;
    DeclarationNest nest;
    if (declaration_too_deep()) {
        // Skip the body without reading it.
        for (int depth = 1; depth > 0;) {
            // The opening brace is already consumed, hence the depth of 1. A named tag skipped
            // this way keeps its node without members, while the declaration itself goes on as
            // int.
            const Token& b = next_token();
            if (b.code == T_END) break;
            if (b.code == T_LBRACE) ++depth;
            if (b.code == T_RBRACE) --depth;
        }
        return basic_type(TK_INT);
    }
    if (kind == TK_ENUM)
        parse_enum_body(type);
    else
        parse_struct_body(type, space);
    return type;
}

// Installs the constants as ordinary identifiers, or in the prototype's own list inside a
// parameter list, and also chains them from type->members through enum_next. Their type stays null
// until the closing brace, because the integer type depends on the whole range of values.
void parse_enum_body(TypeNode* type) {
    bool in_prototype = scopes.proto_depth > 0;
    SymbolNode*& list = in_prototype ? scopes.proto_identifiers : scopes.identifiers;
    SymbolNode* stop = in_prototype ? nullptr : scopes.identifier_stop;
    // lowest and highest start at 0, so 0 is always part of the range: a single constant of 300
    // gives 0..300 and selects TK_USHORT.
    int32_t running = 0, lowest = 0, highest = 0;
    SymbolNode* previous = nullptr;
    std::vector<SymbolNode*> constants;
    while (true) {
        const Token& t = next_token();
        // C99 allows a comma after the last constant. An empty list is still reported, since at
        // least one constant must have been read.
        if (parser_settings.c99 && t.code == T_RBRACE && !constants.empty()) {
            unget_token();
            break;
        }
        if (t.code != T_IDENTIFIER) {
            report_diagnostic("missing enumeration member");
            unget_token();
            break;
        }
        const InternedName* name = t.name;
        if (find_symbol(name, list, stop))
            report_diagnostic(format_message("redeclared enum member %.*s", name->text));
        SymbolNode* c = install_symbol(list, name, STORAGE_ENUM_CONST, nullptr);
        c->flags = SYM_USED | SYM_DECLARED;
        if (previous)
            previous->enum_next = c;
        else
            type->members = c;
        previous = c;
        constants.push_back(c);
        const Token& n = next_token();
        if (n.code == T_ASSIGN) {
            int32_t v = 0;
            parse_constant_expression(v, 1);
            running = v;
        } else {
            unget_token();
        }
        c->value = running;
        if (running < lowest) lowest = running;
        if (running > highest) highest = running;
        // Adding in unsigned arithmetic avoids signed overflow: the constant after 2147483647
        // wraps round to the most negative value.
        running = int32_t(uint32_t(running) + 1);
        const Token& sep = next_token();
        if (sep.code == T_COMMA) continue;
        unget_token();
        break;
    }
    const Token& close = next_token();
    if (close.code != T_RBRACE) {
        report_diagnostic("missing } in enum definition");
        unget_token();
    }
    TypeNode* base;
    bool out_of_range = false;
    // Picks the smallest type that holds the range. -1..200 does not fit a signed char and gives
    // TK_SHORT; 0..200 gives TK_UCHAR; -1..40000 needs TK_LONG. out_of_range is noted along the
    // way but matters only under `ne`.
    if (lowest < 0) {
        if (lowest >= -128 && highest <= 127)
            base = basic_type(TK_CHAR);
        else if (lowest >= -32768 && highest <= 32767)
            base = basic_type(TK_SHORT);
        else {
            base = basic_type(TK_LONG);
            out_of_range = true;
        }
    } else if (highest < 256) {
        base = basic_type(TK_UCHAR);
    } else if (highest > 65535) {
        base = basic_type(TK_ULONG);
        out_of_range = true;
    } else {
        base = basic_type(TK_USHORT);
        out_of_range = highest > 32767;
    }
    // In this mode the type is int whatever the values are, so values outside the 16-bit signed
    // range are reported instead of widening the type. That is why 40000 counts as out of range
    // although it fits TK_USHORT.
    if (parser_settings.ne) {
        if (out_of_range) report_diagnostic("enum value out of int range");
        base = basic_type(TK_INT);
    }
    type->base = base;
    for (SymbolNode* c : constants) c->type = base;
    if (previous) previous->flags |= SYM_LAST_ENUM;
}

// Compares by text, because the caller has no interned name. Hidden symbols are passed over, and
// `value` is left untouched when nothing matches.
bool find_enumeration_constant(std::string_view name, long& value) {
    for (SymbolNode* s = scopes.identifiers; s; s = s->next)
        if (s->storage == STORAGE_ENUM_CONST && s->name && s->name->text == name &&
            !(s->flags & SYM_HIDDEN)) {
            value = s->value;
            return true;
        }
    return false;
}

// Returns the bytes taken by an int bit-field unit. Up to 8 used bits shrink to one byte unless
// `nb` is set, and the fields change kind to match. Under `rb` positions count down from the top
// of the unit: with a 16-bit int a first field of width 3 sits at 13 and moves to 5. At most 8
// bits are used, so such a position is at least 8 and the subtraction cannot borrow from the width
// stored above it.
int close_bitfield_unit(SymbolNode* first, unsigned bits_used) {
    if (!parser_settings.nb && bits_used <= 8) {
        for (SymbolNode* m = first; m; m = m->next)
            if (m->type && is_bitfield_kind(m->type->kind)) {
                m->type->kind = TK_BITFIELD_CHAR;
                if (parser_settings.rb) m->type->info -= 8;
            }
        return 1;
    }
    return type_size(basic_type(TK_INT));
}

namespace {

// Layout state of one structure or union body.
struct Layout {
    TypeNode* type = nullptr;
    bool is_union = false;
    bool pack = true;
    // Start of the next member. It does not move while a bit-field unit is open, so all fields of
    // a unit get the same offset.
    int32_t offset = 0;  // structures
    int32_t size = 0;
    uint8_t unit_kind = 0;  // open bit-field unit (0 none; bit 0 set: closed before the next field)
    unsigned unit_bits = 0;
    // Counts the bits of unnamed fields too, although these create no member.
    unsigned used = 0;
    // The first named field of the open unit, where close_bitfield_unit starts its walk; null if
    // the unit holds only padding.
    SymbolNode* unit_first = nullptr;
    SymbolNode* first_member = nullptr;
    SymbolNode* last_member = nullptr;
    // Also set by unnamed bit-fields, so a body made of nothing else is not reported as empty.
    bool any_member = false;
    bool flexible = false;
};

// The one place where the bytes of a bit-field unit are added to the layout, so it must run before
// an ordinary member and at the end of the body. For "int a:3, b:4" 7 bits are used, and the
// offset grows by one byte, or by a whole int under `nb`. Calling it with nothing open is
// harmless.
void close_unit(Layout& l) {
    if (l.unit_kind != 0 && l.used > 0) {
        int32_t unit = 0;
        // Bit 0 is masked off because lay_out_bitfield sets it to mark a unit that a zero width
        // has ended.
        switch (l.unit_kind & ~1u) {
        case TK_CHAR: unit = 1; break;
        case TK_SHORT: unit = 2; break;
        case TK_LONG: unit = 4; break;
        default: unit = close_bitfield_unit(l.unit_first, l.used); break;
        }
        if (l.is_union) {
            if (unit > l.size) l.size = unit;
        } else {
            l.offset += unit;
            l.size = l.offset;
        }
    }
    l.used = 0;
    l.unit_kind = 0;
    l.unit_first = nullptr;
}

// Names are interned, so comparing pointers is enough. A null name must not be passed, as it would
// match an unnamed member; the callers check first.
SymbolNode* find_member(const Layout& l, const InternedName* name) {
    for (SymbolNode* m = l.first_member; m; m = m->next)
        if (m->name == name) return m;
    return nullptr;
}

// Each symbol is installed into an empty scratch list and then appended by hand, which keeps
// members in source order. Duplicates are not detected here; callers look with find_member
// beforehand.
SymbolNode* add_member(Layout& l, const InternedName* name, TypeNode* type, uint16_t space) {
    SymbolNode* scratch = nullptr;
    SymbolNode* m = install_symbol(scratch, name, STORAGE_MEMBER, type);
    m->next = nullptr;
    m->space = space;
    m->flags = SYM_DECLARED;
    if (l.last_member)
        l.last_member->next = m;
    else
        l.first_member = m;
    l.last_member = m;
    l.any_member = true;
    return m;
}

// Called with the ":" already consumed; reads the width itself. An invalid type or width returns
// before the open unit is touched.
void lay_out_bitfield(Layout& l, const SymbolNode& d, bool named) {
    if (parser_settings.csb && (decl_specifier_bits & SPEC_SIGNED)) {
        static bool reported = false;
        if (!reported) report_diagnostic("signed bitfield not supported");
        reported = true;
    }
    int32_t width = 0;
    parse_constant_expression(width, 1);
    l.any_member = true;
    const TypeNode* t = without_enum(d.type);
    unsigned kind = t ? (t->kind & ~1u) : 0;
    unsigned unit_bits = 0;
    switch (kind) {
    case TK_CHAR: unit_bits = 8; break;
    case TK_SHORT: unit_bits = 16; break;
    case TK_INT: unit_bits = unsigned(8 * type_size(basic_type(TK_INT))); break;
    case TK_LONG: unit_bits = 32; break;
    default:
        report_diagnostic("invalid bitfield type");
        return;
    }
    if (width < 0 || unsigned(width) > unit_bits) {
        report_diagnostic("invalid bitfield size");
        return;
    }
    // Fields share a unit only when their kinds agree and the bits fit. In "char a:5, b:4" only 3
    // bits are left after a, so its unit is closed as one byte and b starts the next.
    if (l.unit_kind != 0 && (l.unit_kind != kind || unsigned(width) > l.unit_bits - l.used))
        close_unit(l);
    if (l.unit_kind == 0) {
        if (width == 0 && !named) return;  // nothing open: a zero width drops nothing
        l.unit_kind = uint8_t(kind);
        l.unit_bits = unit_bits;
        l.used = 0;
        l.unit_first = nullptr;
    }
    // Only the start of a unit is aligned; once bits are in use, moving the offset would separate
    // fields of the same unit.
    if (l.used == 0 && kind != TK_CHAR && !l.pack && !l.is_union && (l.offset & 1)) {
        ++l.offset;
        l.size = l.offset;
    }
    if (width > 0) {
        if (named) {
            if (find_member(l, d.name))
                report_diagnostic(format_message("redefined member %.*s", d.name->text));
            TypeNode* f = new_type_node(kind | 3, nullptr);
            // The low byte of `info` is the position and the bits above it the width. A first
            // field of 3 bits in an 8-bit unit has position 0, or 5 under `rb`, which gives 0x300
            // or 0x305.
            unsigned position = parser_settings.rb ? l.unit_bits - l.used - unsigned(width) : l.used;
            f->info = position | (unsigned(width) << 8);
            SymbolNode* m = add_member(l, d.name, f, d.space);
            m->value = l.is_union ? 0 : l.offset;
            if (!l.unit_first) l.unit_first = m;
        }
        l.used += unsigned(width);
    } else if (named) {
        report_diagnostic("invalid bitfield size");
    } else if (l.used > 0) {
        l.unit_kind |= 1;  // no later field matches it: closed before the next one
    } else {
        l.unit_kind = 0;
    }
}

// Places a member that is not a bit-field, closing an open bit-field unit first so that the offset
// is final. An anonymous structure or union adds its inner members to this body instead of one
// member of its own.
void lay_out_member(Layout& l, SymbolNode& d, bool anonymous) {
    TypeNode* t = d.type;
    if (t && t->kind == TK_FUNCTION) {
        report_diagnostic("invalid function member");
        return;
    }
    close_unit(l);
    if (!l.is_union && !l.pack && (l.offset & 1)) {
        l.offset += type_needs_even_alignment(t);
        l.size = l.offset;
    }
    int32_t offset = l.is_union ? 0 : l.offset;
    int32_t size = 0;
    const TypeNode* plain = without_enum(t);
    bool open_aggregate = plain && (plain->kind == TK_STRUCT || plain->kind == TK_UNION) &&
                          !plain->members;
    if (l.flexible && parser_settings.c99 && !l.is_union)
        report_diagnostic("invalid flexible array usage");
    // An aggregate without members has no size yet; in a union it counts as 0 bytes and type_size
    // is not asked.
    if (l.is_union && open_aggregate) {
        size = 0;
    } else if (parser_settings.c99 && !l.is_union &&
               ((t->kind == TK_ARRAY && t->info == 0) || (t->kind == TK_STRUCT && t->base))) {
        if (l.flexible || !l.first_member) report_diagnostic("invalid flexible array usage");
        l.flexible = true;
        // Recording the element type in `base` marks the whole structure as flexible.
        // parse_declarator tests it to refuse arrays of the structure, and the condition above
        // tests it when the structure is itself used as a member.
        l.type->base = t->kind == TK_ARRAY ? t->base : t->base;
        size = t->kind == TK_ARRAY ? 0 : t->size;
    } else {
        size = type_size(t);
    }
    if (!anonymous) {
        SymbolNode* m = add_member(l, d.name, t, d.space);
        m->value = offset;
    } else {
        bool first = true;
        // Inner offsets are relative to the inner aggregate, so its own offset is added: a member
        // at 2 inside an aggregate placed at 4 is recorded at 6. Members of an inner union after
        // the first are flagged as overlaying it.
        for (SymbolNode* inner = plain ? plain->members : nullptr; inner; inner = inner->next) {
            if (inner->name && find_member(l, inner->name))
                report_diagnostic(
                    format_message("redefined anonymous member %.*s", inner->name->text));
            SymbolNode* m = add_member(l, inner->name, inner->type, d.space);
            m->value = offset + inner->value;
            if (plain->kind == TK_UNION && !first) m->flags |= SYM_OVERLAID;
            first = false;
        }
    }
    if (l.is_union) {
        if (size > l.size) l.size = size;
    } else {
        // Never cut: a size beyond 32 bits stays the largest one.
        l.offset = size > INT32_MAX - l.offset ? INT32_MAX : l.offset + size;
        l.size = l.offset;
    }
}

}  // namespace

// Reads from after the "{" through the "}" and fills in size and members. `space` holds what was
// written before the tag keyword and only affects alignment.
void parse_struct_body(TypeNode* type, uint16_t space) {
    Layout l;
    l.type = type;
    l.is_union = type->kind == TK_UNION;
    bool aligned = (parser_settings.bc && (space & SPACE_CONST)) || parser_settings.b || pragma_align;
    l.pack = !(aligned && !(space & SPACE_PACKED));
    SymbolNode* tag = type->tag;
    // The flag stays set while the body is read, which is how a member of the structure's own type
    // is recognised below.
    if (tag) tag->flags = SYM_TAG_OPEN;

    while (true) {
        const Token& t = next_token();
        if (t.code == T_RBRACE || t.code == T_END) {
            unget_token();
            break;
        }
        unget_token();
        SymbolNode record;
        parse_decl_specifiers(record, nullptr);
        if (record.storage != 0) report_diagnostic("unexpected storage class");
        bool implicit_reported = false;
        // Copied because a parameter list inside a declarator runs parse_decl_specifiers again and
        // overwrites the global.
        bool implicit = decl_implicit_int;
        while (true) {
            SymbolNode d = copy_declaration(record);
            const Token& first = next_token();
            unget_token();
            // An unnamed bit-field such as "int :3" has no declarator, so a ":" in first place
            // must not go to parse_declarator.
            bool has_declarator = first.code != T_COLON;
            int named = has_declarator ? parse_declarator(d) : 0;
            const Token& after = next_token();
            bool bitfield = after.code == T_COLON;
            if (!bitfield) unget_token();
            if (d.name) {
                if (implicit && !implicit_reported && parser_settings.warning_level != 0) {
                    report_diagnostic("W5implicit int type in struct/union declaration");
                    implicit_reported = true;
                }
                const TypeNode* plain = without_enum(d.type);
                // A structure cannot contain itself, as its size is not known yet. d.type == plain
                // limits the test to direct use, so "struct s *next" passes. Falling back to int
                // lets the layout go on.
                if (!l.is_union && plain && (plain->kind == TK_STRUCT || plain->kind == TK_UNION) && plain->tag &&
                    (plain->tag->flags & SYM_TAG_OPEN) && d.type == plain) {
                    report_diagnostic(
                        format_message("embedded usage of tag name %.*s", plain->tag->name->text));
                    d.type = basic_type(TK_INT);
                }
                if (d.type && d.type->kind == TK_ENUM && !d.type->members)
                    report_diagnostic("incomplete enum type");
            }
            if (bitfield) {
                lay_out_bitfield(l, d, d.name != nullptr);
            } else if (d.name) {
                if (find_member(l, d.name))
                    report_diagnostic(format_message("redefined member %.*s", d.name->text));
                else
                    lay_out_member(l, d, false);
            } else if (!named && d.type &&
                       (d.type->kind == TK_STRUCT || d.type->kind == TK_UNION) &&
                       !parser_settings.sa && d.type == record.type) {
                // Reached when the specifiers alone give a structure or union, with or without a
                // tag, and `sa` is off.
                lay_out_member(l, d, true);
            } else {
                report_diagnostic("missing member name");
                // Drops one offending token to get past it, but never one that ends the member or
                // the body.
                const Token& skip = next_token();
                if (skip.code == T_SEMICOLON || skip.code == T_RBRACE || skip.code == T_COMMA)
                    unget_token();
            }
            const Token& sep = next_token();
            if (sep.code == T_COMMA) continue;
            if (sep.code != T_SEMICOLON) {
                report_diagnostic("missing ; in member definition");
                unget_token();
                if (sep.code != T_RBRACE && sep.code != T_END) next_token();  // avoid a loop
            }
            break;
        }
    }
    const Token& close = next_token();
    if (close.code != T_RBRACE) {
        report_diagnostic("missing } in struct/union definition");
        unget_token();
    }
    if (!l.any_member) report_diagnostic("missing member declaration");
    // Bit-fields at the very end have not been added yet; without this call their bytes would be
    // missing from the size.
    close_unit(l);
    if (!l.is_union) l.size = l.offset;
    // Padding at the end keeps the next element of an array on an even offset: a size of 3 becomes
    // 4, while a single byte stays 1.
    if (l.size > 1 && (l.size & 1) && !l.pack) ++l.size;
    type->size = l.size;
    // Set last, because a null `members` is what marks the type as incomplete to parse_tag_type
    // and lay_out_member while the body is being read.
    type->members = l.first_member;
    if (tag) tag->flags = 0;
}

// Clearing nesting_reported lets the next run report a too deep declaration again.
void reset_declarations() {
    declaration_nesting = 0;
    nesting_reported = false;
    decl_specifier_bits = 0;
    decl_implicit_int = false;
    declared_something = false;
}
