// Declaration specifiers, declarators, parameter lists, tags, enumerations,
// structure and bit-field layout, and default spaces.
#include "tools/parser/declarations.h"
#include "tools/parser/space_defaults.h"
#include "tools/parser/symbols.h"
#include "tools/parser/types.h"
#include "test_support.h"

using parser_test::InProcess;

namespace {

// Parses one declaration (specifiers and first declarator) in a fresh unit.
class Decl {
public:
    // The parser keeps its symbols, types, declarations and space defaults in global state, so
    // each fixture starts by clearing all of it. The settings and source text are already in place
    // by then, because in_ is a member and is built before this body runs. Two Decl objects must
    // not overlap: the second would reset the tables that the first one's results point into.
    explicit Decl(const std::string& text, void (*configure)(ParserSettings&) = nullptr)
        : in_(text, configure) {
        reset_symbols();
        reset_types();
        reset_declarations();
        reset_space_defaults();
        install_space_modifiers();
    }
    // A SymbolNode returned by parse() is a copy, but its type, members and parameters are
    // pointers into the tables cleared here. Use such a result only while its Decl is alive.
    ~Decl() {
        reset_symbols();
        reset_types();
    }
    // Stops after the first declarator and leaves the token that follows it, normally the
    // semicolon, unread. A test that parses a second declaration from the same text must call
    // next_token() first. A null allowed list passes no storage class restriction, which is how
    // the typedef test gets its typedef through.
    SymbolNode parse(const std::span<const uint16_t>* allowed = nullptr) {
        SymbolNode record;
        parse_decl_specifiers(record, allowed);
        // The declarator works on a copy of the specifier record, so the pointers, arrays and
        // functions it adds do not alter the record itself.
        SymbolNode d = copy_declaration(record);
        parse_declarator(d);
        return d;
    }
    std::string messages() { return in_.messages(); }
    // A substring search over everything reported so far, so other messages may be present too. An
    // empty text would match every time, which is why tests expecting silence compare messages()
    // with "" instead.
    bool reported(const std::string& text) { return messages().find(text) != std::string::npos; }

private:
    InProcess in_;
};

// Walks the member list in declaration order and returns the first match, or null when the name is
// absent.
const SymbolNode* member(const TypeNode* t, const char* name) {
    for (const SymbolNode* m = t->members; m; m = m->next)
        if (symbol_name(m) == name) return m;
    return nullptr;
}

TEST(Declarations, SpecifierCombinationsGiveTheirBasicTypes) {
    struct Case {
        const char* text;
        TypeKind kind;
    } cases[] = {
        {"char x;", TK_CHAR},          {"signed char x;", TK_CHAR},
        {"unsigned char x;", TK_UCHAR}, {"short int x;", TK_SHORT},
        {"unsigned short x;", TK_USHORT}, {"int x;", TK_INT},
        {"signed x;", TK_INT},         {"unsigned x;", TK_UINT},
        {"long int x;", TK_LONG},      {"unsigned long x;", TK_ULONG},
        {"float x;", TK_FLOAT},        {"long double x;", TK_DOUBLE},
        {"x;", TK_INT},                {"const volatile void x;", TK_VOID},
    };
    // Signedness is dropped where it changes nothing: signed char is expected to give the same
    // kind as char, and long double the same as double. A declaration with no specifier at all,
    // "x;", falls back to int.
    for (const Case& c : cases) {
        Decl d(c.text);
        SymbolNode s = d.parse();
        EXPECT_EQ(s.type->kind, c.kind) << c.text;
        EXPECT_EQ(d.messages(), "") << c.text;
    }
    // Pins the size of the whole combination table, of which the cases above try only a part.
    // Adding or removing a combination means updating this number.
    EXPECT_EQ(specifier_combinations().size(), 24u);
}

// The lambda captures nothing, so it converts to the plain function pointer that Decl takes.
TEST(Declarations, PlainCharFollowsMinusU) {
    Decl d("char x;", [](ParserSettings& s) { s.u = 1; });
    EXPECT_EQ(d.parse().type->kind, TK_UCHAR);
}

TEST(Declarations, BadSpecifiersAreReported) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"long long x;", "repeated type specification"},
        {"short float x;", "illegal type specification"},
        {"static extern int x;", "invalid storage class"},
        {"auto int x;", "illegal storage class"},
    };
    for (const Case& c : cases) {
        Decl d(c.text);
        // "auto int x;" is well formed in itself and fails because of this list of classes
        // accepted at file level. The span is passed by address, so it has to outlive the parse
        // call.
        std::span<const uint16_t> allowed(kFileStorage);
        d.parse(&allowed);
        EXPECT_TRUE(d.reported(c.message)) << c.text << ": " << d.messages();
    }
}

// static and inline make an inline function in either order; another
// storage class with inline is refused in either order.
TEST(Declarations, StaticInlineUnderC99) {
    for (const char* text : {"static inline int f(void);", "inline static int f(void);",
                             "inline int static f(void);", "inline int f(void);"}) {
        Decl d(text, [](ParserSettings& s) { s.c99 = 1; });
        std::span<const uint16_t> allowed(kFileStorageC99);
        // The storage class comes out as STORAGE_INLINE whether or not static was written, so the
        // node's storage does not show that static was there.
        EXPECT_EQ(d.parse(&allowed).storage, STORAGE_INLINE) << text;
        EXPECT_EQ(d.messages(), "") << text;
    }
    // The last text has no inline at all: repeating static is refused with the same message as a
    // conflicting pair.
    for (const char* text : {"extern inline int f(void);", "inline extern int f(void);",
                             "inline typedef int f(void);", "static static int f(void);"}) {
        Decl d(text, [](ParserSettings& s) { s.c99 = 1; });
        std::span<const uint16_t> allowed(kFileStorageC99);
        d.parse(&allowed);
        EXPECT_TRUE(d.reported("invalid storage class")) << text;
    }
}

TEST(Declarations, DeclaratorShapes) {
    {
        // Array types nest from the outside in, so the first dimension is the outermost node: 2,
        // then 3, then the pointer element. The size is 2 * 3 * 2 = 12 bytes, with 2-byte
        // pointers.
        Decl d("int *a[2][3];");
        SymbolNode s = d.parse();
        ASSERT_EQ(s.type->kind, TK_ARRAY);
        EXPECT_EQ(s.type->info, 2u);
        ASSERT_EQ(s.type->base->kind, TK_ARRAY);
        EXPECT_EQ(s.type->base->info, 3u);
        EXPECT_EQ(s.type->base->base->kind, TK_POINTER);
        EXPECT_EQ(type_size(s.type), 12);
    }
    {
        // A parameter list's ending tells a fixed prototype from a variadic one. "(void)" yields
        // two void nodes, one for what was written and one to terminate the list, while "(int,
        // ...)" in the next block ends straight after the int.
        Decl d("int (*f)(void);");
        SymbolNode s = d.parse();
        EXPECT_EQ(symbol_name(&s), "f");
        ASSERT_EQ(s.type->kind, TK_POINTER);
        const TypeNode* fn = s.type->base;
        ASSERT_EQ(fn->kind, TK_FUNCTION);
        EXPECT_EQ(fn->base->kind, TK_INT);
        ASSERT_NE(fn->params, nullptr);
        EXPECT_EQ(fn->params->type->kind, TK_VOID);  // the void entry
        ASSERT_NE(fn->params->next, nullptr);        // and the terminator
        EXPECT_EQ(fn->params->next->type->kind, TK_VOID);
        EXPECT_EQ(fn->params->next->next, nullptr);
    }
    {
        Decl d("int f(int, ...);");
        SymbolNode s = d.parse();
        ASSERT_EQ(s.type->kind, TK_FUNCTION);
        ASSERT_NE(s.type->params, nullptr);
        EXPECT_EQ(s.type->params->type->kind, TK_INT);
        EXPECT_EQ(s.type->params->next, nullptr);  // no terminator after "..."
    }
    {
        // Reads as a function taking a long and returning a pointer to an array of 4 pointers to
        // char. The type chain follows that order from s.type downwards.
        Decl d("char *(*g(long n))[4];");
        SymbolNode s = d.parse();
        ASSERT_EQ(s.type->kind, TK_FUNCTION);
        EXPECT_EQ(symbol_name(s.type->params), "n");
        ASSERT_EQ(s.type->base->kind, TK_POINTER);
        ASSERT_EQ(s.type->base->base->kind, TK_ARRAY);
        EXPECT_EQ(s.type->base->base->base->kind, TK_POINTER);
    }
    {
        // An old-style identifier list is recognised by entries whose type is null. The duplicate
        // name is reported, yet the parameter list is still attached to the type.
        Decl d("int g(a, b, a)");
        SymbolNode s = d.parse();
        ASSERT_NE(s.type->params, nullptr);
        EXPECT_EQ(s.type->params->type, nullptr);  // identifier list
        EXPECT_TRUE(d.reported("redeclared argument a"));
    }
}

// The shape of a type: "ptr(arr3(fn(int)))".
std::string shape(const TypeNode* t) {
    if (!t) return "null";
    switch (t->kind) {
    case TK_POINTER: return "ptr(" + shape(t->base) + ")";
    case TK_ARRAY: return "arr" + std::to_string(t->info) + "(" + shape(t->base) + ")";
    case TK_FUNCTION: return "fn(" + shape(t->base) + ")";
    case TK_CHAR: return "char";
    case TK_INT: return "int";
    case TK_VOID: return "void";
    default: return "kind" + std::to_string(t->kind);
    }
}

// The parameters of a prototype, one shape each, without the terminator.
std::string parameter_shapes(const TypeNode* f) {
    std::string out;
    for (const SymbolNode* p = f ? f->params : nullptr; p; p = p->next) {
        // The terminator is an unnamed void with nothing after it. For "(void)" the first void has
        // a successor and is printed, then the second one stops the loop, giving "void". A
        // variadic list simply runs out, so it prints the same as a fixed list with the same
        // parameters.
        if (!p->name && p->type && p->type->kind == TK_VOID && !p->next) break;
        out += (out.empty() ? "" : " ") + shape(p->type);
    }
    return out;
}

TEST(Declarations, AbstractDeclaratorsInParameters) {
    struct Case {
        const char* text;
        const char* parameters;
    } cases[] = {
        {"int f(int ([4]), int);", "ptr(int) int"},
        {"int f(int (*)[3]);", "ptr(arr3(int))"},
        {"int f(int (void), int ());", "ptr(fn(int)) ptr(fn(int))"},
        {"int f(char (*(*)[3])(void));", "ptr(arr3(ptr(fn(char))))"},
        {"int f(int *[2], int (*[2])(int));", "ptr(ptr(int)) ptr(ptr(fn(int)))"},
        {"int f(int (*(void))[3]);", "ptr(fn(ptr(arr3(int))))"},
        {"int f(int ((*))(int), int (((*)))[2]);", "ptr(fn(int)) ptr(arr2(int))"},
        {"int f(int ([2])[3], int (x)[4]);", "ptr(arr3(int)) ptr(int)"},
    };
    // Parentheses after a type are ambiguous: "int (void)" is a function type, whereas "int
    // (x)[4]" is a parenthesised name. Array and function parameters are expected as pointers, but
    // just the outermost level changes: "int ([2])[3]" loses the 2 and keeps the 3, giving
    // ptr(arr3(int)).
    for (const Case& c : cases) {
        Decl d(c.text);
        SymbolNode s = d.parse();
        EXPECT_EQ(d.messages(), "") << c.text;
        ASSERT_NE(s.type, nullptr) << c.text;
        EXPECT_EQ(parameter_shapes(s.type), c.parameters) << c.text;
    }
    // Under -c99 the outermost array of a parameter may hold "static" and
    // qualifiers, which qualify the pointer it becomes, or "*" for its count.
    auto c99 = [](ParserSettings& s) { s.c99 = 1; };
    {
        Decl d("int f(int a[static 3], int [const volatile], char b[*], int c[static const 2][5]);", c99);
        SymbolNode s = d.parse();
        EXPECT_EQ(d.messages(), "");
        EXPECT_EQ(parameter_shapes(s.type), "ptr(int) ptr(int) ptr(char) ptr(arr5(int))");
        const SymbolNode* p = s.type->params;
        // Qualifiers written inside the brackets land in the parameter's own space, since they
        // describe the pointer and not its elements. "static 3" alone leaves both bits clear.
        EXPECT_EQ(p->space & (SPACE_CONST | SPACE_VOLATILE), 0);
        EXPECT_EQ(p->next->space & (SPACE_CONST | SPACE_VOLATILE), SPACE_CONST | SPACE_VOLATILE);
        EXPECT_EQ(p->next->next->next->space & SPACE_CONST, SPACE_CONST);
    }
    // Each text uses the bracket syntax where it is not allowed: behind a pointer, in an inner
    // dimension, and outside a parameter list. The test requires some message without fixing its
    // wording.
    for (const char* text : {"int f(int (*p)[const 3]);", "int f(int a[3][static 2]);", "int a[static 3];"}) {
        Decl d(text, c99);
        d.parse();
        EXPECT_NE(d.messages(), "") << text;
    }
    // The same parameter that passes above must be refused when c99 is not set.
    Decl plain("int f(int a[static 3]);");
    plain.parse();
    EXPECT_NE(plain.messages(), "");
}

TEST(Declarations, DeclaratorErrors) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"int f()();", "invalid function return type"},
        {"int f[2]();", "invalid function return type"},
        {"int f()[3];", "invalid array type"},
        {"int a[0];", "invalid array dimension"},
        {"int f(int a, char a);", "redeclared proto argument a"},
        {"int f(int, void);", "bad void argument"},
        {"int f(int, 3);", "bad proto argument type"},
        {"int * const const p;", "repeated qualifier specification"},
    };
    // "int f[2]()" declares an array of functions and shares its message with a function returning
    // a function. void is accepted as the sole entry of a parameter list, so "(int, void)" is an
    // error.
    for (const Case& c : cases) {
        Decl d(c.text);
        d.parse();
        EXPECT_TRUE(d.reported(c.message)) << c.text << ": " << d.messages();
    }
}

TEST(Declarations, PointerQualifiersAndSpaces) {
    // Qualifiers before the star belong to the object pointed to and are kept in the low 16 bits
    // of the pointer type's info. Those after the star belong to the variable and go to its space.
    // @far therefore says where p itself lives, and the pointer stays 2 bytes wide.
    Decl d("const char * @far volatile p;");
    SymbolNode s = d.parse();
    ASSERT_EQ(s.type->kind, TK_POINTER);
    EXPECT_EQ(s.type->info & 0xFFFF, SPACE_CONST);  // the object pointed to
    EXPECT_EQ(s.space, SPACE_FAR | SPACE_VOLATILE);  // the pointer itself
    EXPECT_EQ(type_size(s.type), 2);
}

// An array parameter becomes a pointer to its element type, and a function parameter becomes a
// pointer to the function, each wrapped in exactly one pointer node.
TEST(Declarations, ParametersAreAdjusted) {
    Decl d("int f(char a[], int g(void));");
    SymbolNode s = d.parse();
    const SymbolNode* a = s.type->params;
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->type->kind, TK_POINTER);
    EXPECT_EQ(a->type->base->kind, TK_CHAR);
    ASSERT_NE(a->next, nullptr);
    EXPECT_EQ(a->next->type->kind, TK_POINTER);
    EXPECT_EQ(a->next->type->base->kind, TK_FUNCTION);
}

struct Layout {
    const char* text;
    // Null keeps the default settings.
    void (*configure)(ParserSettings&);
    // Expected size of the whole structure or union in bytes.
    int32_t size;
};

TEST(Declarations, StructureLayoutAndBitFieldUnits) {
    auto b = [](ParserSettings& s) { s.b = 1; };
    auto nb = [](ParserSettings& s) { s.nb = 1; };
    // By default members follow each other without padding, so char plus int is 1 + 2 = 3. In the
    // cases that pass b the int starts at an even offset and the total is rounded to 4, unless
    // @packed cancels this; a lone char still has size 1. Bit-fields of 3 and 4 bits share one
    // byte, 3 and 6 bits need two, and the unnamed zero-width field forces the next field into a
    // new unit.
    Layout cases[] = {
        {"struct { char a; int b; } x;", nullptr, 3},
        {"struct { char a; int b; } x;", b, 4},
        {"@packed struct { char a; int b; } x;", b, 3},
        {"struct { int a:3; int b:4; } x;", nullptr, 1},
        {"struct { int a:3; int b:4; } x;", nb, 2},
        {"struct { int a:3; int b:6; } x;", nullptr, 2},
        {"struct { int a:9; int b:8; } x;", nullptr, 3},
        {"struct { int a:9; int b:8; } x;", b, 4},
        {"struct { char a:3; unsigned :0; char b:2; } x;", nullptr, 2},
        {"struct { long a:20; char c; } x;", nullptr, 5},
        {"union { char a; long b; int c; } x;", nullptr, 4},
        {"struct { char a; char b; char c; } x;", b, 4},
        {"struct { char a; } x;", b, 1},
    };
    for (const Layout& c : cases) {
        Decl d(c.text, c.configure);
        SymbolNode s = d.parse();
        EXPECT_EQ(s.type->size, c.size) << c.text;
        EXPECT_EQ(d.messages(), "") << c.text;
    }
}

TEST(Declarations, MemberOffsetsAndBitPositions) {
    {
        Decl d("struct { char a; int b; } x;", [](ParserSettings& s) { s.b = 1; });
        SymbolNode s = d.parse();
        // The char occupies offset 0, and offset 1 is skipped so that the int starts on an even
        // address.
        EXPECT_EQ(member(s.type, "b")->value, 2);
    }
    {
        Decl d("struct { int a:3; int b:4; } x;");
        SymbolNode s = d.parse();
        const SymbolNode* a = member(s.type, "a");
        const SymbolNode* bm = member(s.type, "b");
        // Although declared int, a field that fits in 8 bits gets a char unit. Positions count
        // from bit 0, so b starts at 3, right after the three bits of a.
        EXPECT_EQ(a->type->kind, TK_BITFIELD_CHAR);
        EXPECT_EQ(bitfield_position(a->type), 0u);
        EXPECT_EQ(bitfield_width(a->type), 3u);
        EXPECT_EQ(bitfield_position(bm->type), 3u);
    }
    {
        Decl d("struct { int a:3; } x;", [](ParserSettings& s) { s.rb = 1; });
        SymbolNode s = d.parse();
        // With rb set, the expected position is counted from the other end of the byte: 8 - 3 = 5.
        EXPECT_EQ(bitfield_position(member(s.type, "a")->type), 5u);
    }
    {
        // Nine bits do not fit a char unit, so a takes a 2-byte int unit at offset 0. The next 8
        // bits would make 17, more than that unit holds, so b opens a new unit at offset 2, and a
        // char is enough for it.
        Decl d("struct { int a:9; int b:8; } x;");
        SymbolNode s = d.parse();
        EXPECT_EQ(member(s.type, "a")->type->kind, TK_BITFIELD_INT);
        EXPECT_EQ(member(s.type, "b")->type->kind, TK_BITFIELD_CHAR);
        EXPECT_EQ(member(s.type, "b")->value, 2);
    }
}

TEST(Declarations, StructureErrors) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"struct { int a:0; } x;", "invalid bitfield size"},
        {"struct { int a:17; } x;", "invalid bitfield size"},
        {"struct { float f:3; } x;", "invalid bitfield type"},
        {"struct { int a; char a; } x;", "redefined member a"},
        {"struct { static int a; } x;", "unexpected storage class"},
        {"struct { int f(void); } x;", "invalid function member"},
        {"struct { } x;", "missing member declaration"},
        {"struct { int a } x;", "missing ; in member definition"},
        {"struct s { struct s inner; } x;", "embedded usage of tag name s"},
        {"struct { int; } x;", "missing member name"},
        {"struct x;", "" /* a tag alone is fine */},
    };
    // A width of 17 exceeds the 16-bit int, and a width of 0 is refused here because the field has
    // a name; the layout test accepts the unnamed form.
    for (const Case& c : cases) {
        Decl d(c.text);
        d.parse();
        // An empty message marks a case that must parse silently. It needs its own branch because
        // searching for an empty string succeeds whatever was reported.
        if (*c.message)
            EXPECT_TRUE(d.reported(c.message)) << c.text << ": " << d.messages();
        else
            EXPECT_EQ(d.messages(), "") << c.text;
    }
}

// While its own body is being parsed, struct s has no size yet. Used directly as a structure
// member it is an error, but inside this union it adds nothing: the union is as large as the
// 2-byte pointer, which puts n at offset 2.
TEST(Declarations, UnionMemberOfOpenStructureCountsNothing) {
    Decl d("struct s { union { struct s *p; struct s q; } u; int n; } x;");
    SymbolNode s = d.parse();
    EXPECT_FALSE(d.reported("embedded usage"));
    EXPECT_EQ(member(s.type, "n")->value, 2);
}

// Members of the unnamed union are found directly in the enclosing structure, with their offsets
// shifted by the union's own offset of 1. SYM_OVERLAID marks the ones after the first, which share
// storage already counted. The size is 1 for k plus 2 for the int, 3 in all.
TEST(Declarations, AnonymousUnionMembersAreCopied) {
    Decl d("struct { char k; union { int i; char c; }; } x;");
    SymbolNode s = d.parse();
    const SymbolNode* i = member(s.type, "i");
    const SymbolNode* c = member(s.type, "c");
    ASSERT_TRUE(i && c);
    EXPECT_EQ(i->value, 1);
    EXPECT_EQ(c->value, 1);
    EXPECT_EQ(i->flags & SYM_OVERLAID, 0u);
    EXPECT_NE(c->flags & SYM_OVERLAID, 0u);
    EXPECT_EQ(s.type->size, 3);
}

TEST(Declarations, EnumerationsAreSizedToTheirValues) {
    struct Case {
        const char* text;
        bool ne;
        // The smallest type holding all the constants is expected, with unsigned preferred when
        // none is negative. For -1 and 200, char stops at 127 and unsigned char cannot hold -1, so
        // the result is short; 70000 is above 65535 and needs unsigned long. With ne set, the base
        // is int in both cases tried.
        TypeKind base;
    } cases[] = {
        {"enum { A = -1, B = 200 } x;", false, TK_SHORT},
        {"enum { A, B } x;", false, TK_UCHAR},
        {"enum { A = -5, B } x;", false, TK_CHAR},
        {"enum { A = 300 } x;", false, TK_USHORT},
        {"enum { A = 70000 } x;", false, TK_ULONG},
        {"enum { A = -1, B = 200 } x;", true, TK_INT},
        {"enum { A, B } x;", true, TK_INT},
    };
    for (const Case& c : cases) {
        void (*ne)(ParserSettings&) = [](ParserSettings& s) { s.ne = 1; };
        Decl d(c.text, c.ne ? ne : nullptr);
        SymbolNode s = d.parse();
        ASSERT_EQ(s.type->kind, TK_ENUM) << c.text;
        EXPECT_EQ(s.type->base->kind, c.base) << c.text;
        EXPECT_EQ(type_size(s.type), type_size(basic_type(c.base))) << c.text;
    }
}

TEST(Declarations, EnumerationConstants) {
    // A constant without a value takes the previous one plus 1, and the first starts at 0, giving
    // 0, 7, 8. The constants are chained through enum_next, the last carries SYM_LAST_ENUM, and
    // their type is the base type chosen for the enumeration.
    Decl d("enum e { A, B = 7, C } x; enum e y; enum f z;");
    SymbolNode s = d.parse();
    const SymbolNode* a = s.type->members;
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->value, 0);
    ASSERT_NE(a->enum_next, nullptr);
    EXPECT_EQ(a->enum_next->value, 7);
    const SymbolNode* c = a->enum_next->enum_next;
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->value, 8);
    EXPECT_NE(c->flags & SYM_LAST_ENUM, 0u);
    EXPECT_EQ(c->storage, STORAGE_ENUM_CONST);
    EXPECT_EQ(c->type, s.type->base);
    long v = 0;
    EXPECT_TRUE(find_enumeration_constant("B", v));
    EXPECT_EQ(v, 7);
    next_token();  // ";"
    SymbolNode y = d.parse();
    EXPECT_EQ(y.type, s.type);  // the tag names the same type
    next_token();
    // Unlike a struct tag, an enum tag cannot be mentioned before its definition, so the unknown
    // tag f is an error.
    d.parse();
    EXPECT_TRUE(d.reported("undefined enum type"));
}

TEST(Declarations, EnumerationErrors) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"enum { A, A } x;", "redeclared enum member A"},
        {"enum { 3 } x;", "missing enumeration member"},
        {"enum { A B } x;", "missing } in enum definition"},
        {"enum;", "incomplete type"},
    };
    // After a constant the parser expects a comma or the closing brace, so "A B" is reported as a
    // missing brace. "enum;" has neither a tag nor a body.
    for (const Case& c : cases) {
        Decl d(c.text);
        d.parse();
        EXPECT_TRUE(d.reported(c.message)) << c.text << ": " << d.messages();
    }
}

TEST(Declarations, TagRedefinitions) {
    {
        Decl d("struct s { int a; } x; struct s { int b; } y;");
        d.parse();
        next_token();
        d.parse();
        EXPECT_TRUE(d.reported("redefined tag name s"));
    }
    {
        // Structure and union tags share one set of names, so reusing s with the other keyword is
        // an error even without a body.
        Decl d("struct s { int a; } x; union s y;");
        d.parse();
        next_token();
        d.parse();
        EXPECT_TRUE(d.reported("redefined tag type s"));
    }
    {
        // The pointer creates s as an incomplete type, and the later definition fills in that same
        // node. Types built on it earlier, such as that of p, see the members without being
        // updated.
        Decl d("struct s *p; struct s { int a; } x;");
        SymbolNode p = d.parse();
        next_token();
        SymbolNode x = d.parse();
        EXPECT_EQ(p.type->base, x.type);  // completed in place
        EXPECT_EQ(d.messages(), "");
    }
}

TEST(Declarations, TypedefsAndRepeatedQualifiers) {
    Decl d("typedef const int T; T a; const T b;");
    SymbolNode t = d.parse();
    ASSERT_EQ(t.storage, STORAGE_TYPEDEF);
    // The fixture's parse() returns the declaration without entering it in a scope, so the typedef
    // is installed by hand. Its const lives in space, which install_symbol is not given; without
    // the copy on the next line, "T a" would not come out const and "const T b" would not count as
    // a repeat.
    SymbolNode* sym = install_symbol(scopes.identifiers, t.name, t.storage, t.type);
    sym->space = t.space;
    next_token();
    SymbolNode a = d.parse();
    EXPECT_EQ(a.type->kind, TK_INT);
    EXPECT_NE(a.space & SPACE_CONST, 0);
    EXPECT_NE(sym->flags & SYM_USED, 0u);
    next_token();
    d.parse();
    EXPECT_TRUE(d.reported("repeated qualifier specification"));
}

TEST(SpaceDefaults, ModelOptionAndPragmaSpace) {
    {
        // The text is empty because nothing is parsed here; the fixture serves to reset the space
        // defaults before the model option is applied.
        Decl d("");
        apply_model_option(0x2030);
        // Each word is passed by reference and filled in place. near_function already names a
        // space, so the default for functions must leave it alone.
        uint16_t data = 0, function = 0, near_function = SPACE_NEAR;
        apply_default_space(data, 0, TK_INT);
        apply_default_space(function, 0, TK_FUNCTION);
        apply_default_space(near_function, 0, TK_FUNCTION);
        EXPECT_EQ(data, SPACE_NEAR);
        EXPECT_EQ(function, SPACE_FAR);
        EXPECT_EQ(near_function, SPACE_NEAR);
    }
    {
        // Each parse_pragma_space() call consumes one group: first the space for functions, then
        // the one for data objects.
        Decl d("() @far [] @tiny");
        parse_pragma_space();
        parse_pragma_space();
        uint16_t function = 0, object = 0, const_object = SPACE_CONST;
        apply_default_space(function, 0, TK_FUNCTION);
        apply_default_space(object, STORAGE_STATIC, TK_INT);
        apply_default_space(const_object, 0, TK_INT);
        // The mask keeps the space bits and drops qualifiers such as const that share the same
        // word.
        EXPECT_EQ(function & SPACE_SIZE, SPACE_FAR);
        EXPECT_EQ(object & SPACE_SIZE, SPACE_TINY);
        EXPECT_EQ(const_object & SPACE_SIZE, SPACE_FAR);  // const follows the code table
    }
    {
        // "const []" ties const objects to the data table, so they pick up the @tiny set just
        // before instead of following the code table.
        Decl d("[] @tiny const []");
        parse_pragma_space();
        parse_pragma_space();
        uint16_t const_object = SPACE_CONST;
        apply_default_space(const_object, 0, TK_INT);
        EXPECT_EQ(const_object & SPACE_SIZE, SPACE_TINY);
    }
    {
        Decl d("const @far const @near");
        parse_pragma_space();
        SpaceDefaults* own = const_space_defaults;
        EXPECT_NE(own, &code_space_defaults);
        EXPECT_NE(own, &data_space_defaults);
        uint16_t w = SPACE_CONST;
        apply_default_space(w, 0, TK_INT);
        EXPECT_EQ(w & SPACE_SIZE, SPACE_FAR);
        parse_pragma_space();
        EXPECT_EQ(const_space_defaults, own);  // rewritten, not allocated again
        w = SPACE_CONST;
        apply_default_space(w, 0, TK_INT);
        EXPECT_EQ(w & SPACE_SIZE, SPACE_NEAR);
        uint16_t local = SPACE_CONST;
        apply_default_space(local, STORAGE_AUTO, TK_INT);
        EXPECT_EQ(local & SPACE_SIZE, 0);  // const locals take the data table
    }
}

}  // namespace
