// The reference and definition records of names declared extern inside
// functions: a name the unit defines at file level, before or after, is
// written once as a definition; a name only declared is written once as a
// reference, whatever number of functions declare it; a declaration nothing
// uses writes nothing.
#include <gtest/gtest.h>

#include <string>

#include "test_support.h"
#include "tools/parser/testing/ir_reader.h"

using parser_test::run_vpm12;
using parser_test::ScratchDir;

namespace {

size_t records_of(const std::string& dump, const std::string& record, const std::string& name) {
    size_t n = 0;
    for (size_t at = dump.find(record); at != std::string::npos; at = dump.find(record, at + 1)) {
        std::string line = dump.substr(at, dump.find('\n', at) - at);
        if (line.find("\"" + name + "\")") != std::string::npos) ++n;
    }
    return n;
}

struct RecordCase {
    const char* source;
    size_t references;   // 144 EXTERN records of q
    size_t definitions;  // 132 PUBLIC records of q
};

TEST(ExternRecords, LocalExternsAreWrittenOnceAndYieldToDefinitions) {
    const RecordCase cases[] = {
        {"int f(void) { extern int q; return q; }\nint q = 3;", 0, 1},
        {"int f(void) { extern int q; return q; }\nint q;", 0, 1},
        {"int q = 3;\nint f(void) { extern int q; return q; }", 0, 1},
        {"int f(void) { extern int q(void); return q(); }\nint q(void) { return 1; }", 0, 1},
        {"struct P { int a; };\nint f(void) { extern struct P q(void); return q().a; }\n"
         "struct P q(void) { struct P p; p.a = 1; return p; }",
         0, 1},
        {"int f(void) { extern int q; return q; }\nextern int q;", 1, 0},
        {"extern int q;\nint f(void) { extern int q; return q; }", 1, 0},
        {"int f(void) { extern int q; return q; }\nint g(void) { extern int q; return q + 1; }", 1, 0},
        {"int f(void) { extern int q; return 0; }", 0, 0},
    };
    for (const RecordCase& c : cases) {
        ScratchDir dir;
        dir.write("t.c", std::string(c.source) + "\n");
        parser_test::RunResult r = run_vpm12(dir, {"-o", "t.i", "t.c"});
        ASSERT_EQ(r.status, 0) << c.source << "\n" << r.out << r.err;
        std::string bytes = dir.read("t.i");
        ASSERT_TRUE(read_intermediate(bytes).ok) << c.source;
        std::string dump = dump_intermediate(bytes);
        EXPECT_EQ(records_of(dump, "144 EXTERN", "q"), c.references) << c.source << "\n" << dump;
        EXPECT_EQ(records_of(dump, "132 PUBLIC", "q"), c.definitions) << c.source << "\n" << dump;
    }
}

// A reference keeps what the code generator needs of the name: the kind of
// function result and its size, and the far space of an object.
TEST(ExternRecords, DeferredReferencesKeepTheirAttributes) {
    ScratchDir dir;
    dir.write("t.c",
              "struct P { int a, b; };\nint f(void) { extern struct P q(void); extern double d(void);\n"
              "extern int @far fa; extern char s[]; return q().a + (int)d() + fa + s[1]; }\n");
    parser_test::RunResult r = run_vpm12(dir, {"-o", "t.i", "t.c"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::string dump = dump_intermediate(dir.read("t.i"));
    for (const char* record : {"144 EXTERN name(0 86 \"q\") 0800 4\n", "144 EXTERN name(0 85 \"d\") 0800 0\n",
                               "144 EXTERN name(0 89 \"fa\") 3000 0\n", "144 EXTERN name(0 81 \"s\") 0000 0\n"})
        EXPECT_NE(dump.find(record), std::string::npos) << record << "\n" << dump;
}

}  // namespace
