// The ImageCraft debug-file loader: its header, files, functions, variables,
// lines and type descriptors.
#include "bdmpod/loaders/tests/loader_fixture.h"

namespace loader_test {
namespace {

using ImageCraftTest = LoaderTest;

const char kProgram[] =
    "IMAGECRAFT DEBUG FORMAT \n"
    "\n"
    "VERSION 1.1\n"
    "DIR C:\\work\n"
    "FILE main.c\n"
    "STRUCT 4 node\n"
    "FIELD 0 next pS[node]\n"
    "FIELD 2 value I\n"
    "STRUCTEND\n"
    "STRUCT 4 pair\n"
    "FIELD 0 a S[later]\n"
    "STRUCTEND\n"
    "STRUCT 2 later\n"
    "FIELD 0 x I\n"
    "STRUCTEND\n"
    "START 8000\n"
    "DEFGLOBAL table 1000 A[20:10]I\n"
    "DEFGLOBAL ptr 1014 pC\n"
    "DEFSTATIC vp 1016 pV\n"
    "FUNC main 8000 fI\n"
    "BLOCK 3 8000\n"
    "DEFLOCAL i -2 I\n"
    "LINE 4 8004\n"
    "LINE 5 8008\n"
    "BLOCKEND 6 800C\n"
    "FUNCEND 800E\n"
    "FILE util.c\n"
    "FUNC helper 8010 fV\n"
    "LINE 10 8010\n"
    "DEFLOCAL k 1 C\n"
    "LINE 11 8020\n"
    "FILE main.c\n"
    "LINE 7 800C\n";

TEST_F(ImageCraftTest, FilesFunctionsVariablesAndLines)
{
    dir.write("prog.dbg", kProgram);
    // A code file's name leads to the debug file beside it.
    Load load = LoadFile(kImageCraftSlot, dir.file("prog.s19"));
    ASSERT_EQ(load.error, 0) << load.error_text;
    EXPECT_TRUE(load.records.empty());
    EXPECT_EQ(CurrentDebugStore().files, (std::vector<std::string>{"C:\\work\\main.c", "C:\\work\\util.c"}));
    std::vector<std::tuple<uint32_t, int32_t, int32_t>> lines;
    for (const DebugLine* l : Lines())
        lines.emplace_back(l->address, l->file_number, l->line_number);
    EXPECT_EQ(lines, (std::vector<std::tuple<uint32_t, int32_t, int32_t>>{{0x8000, 1, 3},
                                                                          {0x8004, 1, 4},
                                                                          {0x8008, 1, 5},
                                                                          {0x800C, 1, 6},
                                                                          {0x800C, 1, 7},
                                                                          {0x8010, 2, 10},
                                                                          {0x8020, 2, 11}}));
    const DebugSymbol* main = FindSymbol("main");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->attribute, 4);
    EXPECT_EQ(main->type_number, 88);
    EXPECT_EQ(main->address, 0x8000);
    EXPECT_EQ(main->scope_start, 0x8000);  // the file's range
    EXPECT_EQ(main->scope_end, 0x800E);
    // No FUNCEND: no function symbol, but its locals get the function's
    // start and its highest line address as scope.
    EXPECT_EQ(FindSymbol("helper"), nullptr);
    const DebugSymbol* k = FindSymbol("k");
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->scope_start, 0x8010);
    EXPECT_EQ(k->scope_end, 0x8020);
    const DebugSymbol* i = FindSymbol("i");
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i->attribute, 98);
    EXPECT_EQ(i->address, -2);
    EXPECT_EQ(i->type_number, 4);
    EXPECT_EQ(i->scope_start, 0x8000);
    EXPECT_EQ(i->scope_end, 0x800E);
    ASSERT_NE(i->more, nullptr);
    EXPECT_EQ(i->more->reserved, 4);
    EXPECT_EQ(i->more->bytes, std::vector<uint8_t>{0});
    ASSERT_NE(i->extra_info, nullptr);
    EXPECT_EQ(i->extra_info->kind, 0);
    EXPECT_EQ(i->extra_info->bytes, std::vector<uint8_t>{0});
    std::vector<std::string> indexed;
    for (const DebugAddress* a : AddressIndex())
        indexed.push_back(a->symbol->name);
    EXPECT_EQ(indexed, (std::vector<std::string>{"table", "ptr", "vp", "main"}));
    EXPECT_EQ(FindSymbol("table")->attribute, 8);
    EXPECT_EQ(FindSymbol("table")->scope_end, 0x800E);

    // A second load numbers its files after those the store holds.
    ASSERT_EQ(LoadFile(kImageCraftSlot, dir.file("prog.dbg")).error, 0);
    EXPECT_EQ(GetSourceFileCount(), 4);
    int32_t highest = 0;
    for (const DebugLine* l : Lines())
        highest = std::max(highest, l->file_number);
    EXPECT_EQ(highest, 4);
}

TEST_F(ImageCraftTest, TypeDescriptors)
{
    dir.write("prog.dbg", kProgram);
    ASSERT_EQ(LoadFile(kImageCraftSlot, dir.file("prog.dbg")).error, 0);
    // node's member points to node itself; pair's member names a structure
    // defined later, which then takes the same number.
    const DebugType* node = FindType(1002);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->name, "node");
    EXPECT_EQ(node->type_code, 'S');
    EXPECT_EQ(node->more->byte_size, 4u);
    EXPECT_EQ(node->more->names, (std::vector<std::string>{"next", "value"}));
    EXPECT_EQ(node->more->member_types, (std::vector<uint32_t>{1001, 4}));
    EXPECT_EQ(node->more->member_data, (std::vector<std::vector<uint32_t>>{{0}, {2}}));
    const DebugType* pointer = FindType(1001);
    EXPECT_EQ(pointer->type_code, 'O');
    EXPECT_EQ(pointer->more->referenced_type, 1002u);
    EXPECT_EQ(pointer->more->byte_size, 2u);
    EXPECT_EQ(FindType(1004)->name, "pair");
    EXPECT_EQ(FindType(1004)->more->member_types, std::vector<uint32_t>{1003});
    EXPECT_EQ(FindType(1003)->name, "later");
    EXPECT_EQ(FindType(1003)->type_code, 'S');
    // A[20:10]I: ten elements of two bytes of type 4.
    const DebugType* array = FindType(1005);
    EXPECT_EQ(array->type_code, 'Z');
    EXPECT_EQ(array->more->member_types, std::vector<uint32_t>{10});
    EXPECT_EQ(array->more->byte_size, 2u);
    EXPECT_EQ(array->more->element_type, 4u);
    EXPECT_EQ(array->more->dimension_flags, std::vector<bool>{false});
    EXPECT_EQ(FindSymbol("table")->type_number, 1005);
    // pC a small pointer to type 2, pV the unknown type of a large pointer's size.
    EXPECT_EQ(FindType(1006)->type_code, 'O');
    EXPECT_EQ(FindType(1006)->more->referenced_type, 2u);
    EXPECT_EQ(FindType(1007)->type_code, 32);
    EXPECT_EQ(FindType(1007)->more->byte_size, 4u);
}

// Lines are read whole: a type text longer than a short string keeps its
// meaning (the structure a long name names); only a line no descriptor
// comes near ends the load, and says so.
TEST_F(ImageCraftTest, LongLinesAreReadWholeAndALongerLineSaysSo)
{
    const std::string name(300, 'n');
    dir.write("long.dbg", "IMAGECRAFT DEBUG FORMAT\nVERSION 1.1\nFILE main.c\nSTRUCT 2 " + name +
                              "\nFIELD 0 x I\nSTRUCTEND\nDEFGLOBAL v 1000 S[" + name + "]\n");
    Load load = LoadFile(kImageCraftSlot, dir.file("long.dbg"));
    ASSERT_EQ(load.error, 0) << load.error_text;
    ASSERT_NE(FindSymbol("v"), nullptr);
    EXPECT_EQ(FindSymbol("v")->type_number, 1001);
    EXPECT_EQ(FindType(1002), nullptr);

    dir.write("longer.dbg", "IMAGECRAFT DEBUG FORMAT\nVERSION 1.1\nFILE main.c\n\nDEFGLOBAL w 1000 S[" +
                                std::string(65530, 'n') + "]\n");
    Load longer = LoadFile(kImageCraftSlot, dir.file("longer.dbg"));
    EXPECT_EQ(longer.error, 7);
    EXPECT_EQ(longer.error_text, "ERROR - Line 5 longer than 65535 characters.");
    EXPECT_EQ(FindSymbol("w"), nullptr);
}

TEST_F(ImageCraftTest, HeadersAndBadFields)
{
    struct Case {
        const char* name;
        std::string text;
        uint8_t error;
        std::string error_text;
    };
    const Case cases[] = {
        {"lower-case header", "imagecraft debug format\nVERSION 1.1\n", 2, "ERROR - Unexpected text at line 1."},
        {"another version", "IMAGECRAFT DEBUG FORMAT\nVERSION 1.0\n", 3,
         "ERROR - File is not ImageCraft debug file version 1.1."},
        {"no version line", "IMAGECRAFT DEBUG FORMAT\n\n\n", 3,
         "ERROR - File is not ImageCraft debug file version 1.1."},
        // An empty file says so.
        {"empty file", "", 253, "ERROR - File " + dir.file("h.dbg") + " is empty."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostLines().clear();
        dir.write("h.dbg", c.text);
        Load load = LoadFile(kImageCraftSlot, dir.file("h.dbg"));
        EXPECT_EQ(load.error, c.error);
        EXPECT_EQ(load.error_text, c.error_text);
        // Only the first line's error is written to the host at once.
        EXPECT_EQ(HostLines().size(), c.error == 2 ? 1u : 0u);
    }
    Load missing = LoadFile(kImageCraftSlot, dir.file("none"));
    EXPECT_EQ(missing.error, 1);
    EXPECT_EQ(missing.error_text, "ERROR - Load file " + dir.file("none.dbg") + " does not exist.");

    // A field that does not convert, or an array of no elements, ends the
    // load with the warning; what was put before stays (a bad address ends
    // the first pass already, before any line is put).
    const std::pair<const char*, size_t> bad_lines[] = {
        {"LINE 5 80G0\n", 0}, {"DEFGLOBAL z 1020 A[0:0]I\n", 1}, {"LINE x 8000\n", 1}, {"DEFGLOBAL q 123456789 I\n", 1}};
    for (auto [bad, lines_put] : bad_lines) {
        SCOPED_TRACE(bad);
        ResetLoaders();
        HostLines().clear();
        dir.write("b.dbg", std::string("IMAGECRAFT DEBUG FORMAT\nVERSION 1.1\nFILE a.c\nLINE 1 8000\n") + bad +
                               "LINE 9 9000\n");
        Load load = LoadFile(kImageCraftSlot, dir.file("b.dbg"));
        EXPECT_EQ(load.error, 0);
        EXPECT_EQ(HostLines(), std::vector<std::string>{"WARNING - An unknown error has occurred."});
        EXPECT_EQ(Lines().size(), lines_put);
    }
    // A file the store refuses.
    ResetLoaders();
    SetStoreLimitsForTest(0, kMaxLines, kMaxSymbols);
    dir.write("b.dbg", "IMAGECRAFT DEBUG FORMAT\nVERSION 1.1\nFILE a.c\nLINE 1 8000\n");
    Load refused = LoadFile(kImageCraftSlot, dir.file("b.dbg"));
    EXPECT_EQ(refused.error, 6);
    EXPECT_EQ(refused.error_text, "ERROR - Memory allocation error during debug file analysis.");
    EXPECT_TRUE(Lines().empty());
}

}  // namespace
}  // namespace loader_test
