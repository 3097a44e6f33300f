// The field and tree readers, diagnostics, number helpers, sections and
// debug directive texts, run in this process.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "tools/codegen/debug_text.h"
#include "tools/codegen/diagnostics.h"
#include "tools/codegen/function_text.h"
#include "tools/codegen/gen_options.h"
#include "tools/codegen/input_reader.h"
#include "tools/codegen/nodes.h"
#include "tools/codegen/sections.h"
#include "tools/codegen/tests/test_support.h"
#include "tools/codegen/tree_reader.h"
#include "tools/codegen/trees.h"
#include "tools/common/options.h"

namespace {

using cg_test::Capture;

// Feeds bytes (builder notation) to the reader.
class Input {
public:
    // The reader takes its input from one global stream, so the Input built last is the one read,
    // even while an earlier one is still in scope. The temporary file is binary, so the built
    // bytes arrive unchanged, and the rewind makes the reader start at the first of them.
    explicit Input(const std::string& text) {
        file_ = std::tmpfile();
        std::string bytes = ir::build(text);
        std::fwrite(bytes.data(), 1, bytes.size(), file_);
        std::rewind(file_);
        set_input(file_);
    }
    ~Input() {
        // Detaches the reader before the file is closed, so that the global input never points to
        // a closed stream. An Input built earlier does not become current again.
        set_input(nullptr);
        std::fclose(file_);
    }

private:
    std::FILE* file_;
};

// Collects error lines.
class Errors {
public:
    // Sends error lines to a temporary file and clears the error state, so that error_reported()
    // tells only of errors raised after this point.
    Errors() {
        file_ = std::tmpfile();
        set_error_output(file_, "");
        clear_error_state();
    }
    ~Errors() {
        set_error_output(nullptr, "");
        std::fclose(file_);
    }
    // Returns everything collected since construction, not just what is new since the last call.
    // Reading runs to the end of the file, so error lines written later are appended.
    std::string text() {
        std::fflush(file_);
        std::rewind(file_);
        std::string out;
        char buf[1024];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, file_)) > 0) out.append(buf, n);
        return out;
    }

private:
    std::FILE* file_;
};

// The code under test keeps its state in globals, and all tests run in one process, so a test that
// depends on this state must call this first. Section state, source line state and the error flag
// are not covered: init_sections(), reset_source_lines() and the Errors constructor reset those.
void fresh_state() {
    opt = GenOptions{};
    header = HeaderState{};
    func = FunctionInfo{};
    position = SourcePosition{};
    position.file_buffer = " t.c";
    in_function = false;
    reset_type_tables();
    reset_space_table();
    reset_function_text();
    program_name = "vgm12";
}

TEST(Reader, NameTexts) {
    fresh_state();
    struct Case {
        const char* record;
        const char* text;
    };
    // A label is written after ">" in octal with the lowest digit first: 8 is octal 10 and gives
    // "01", 64 is octal 100 and gives "001". Object names start with "<", followed by a mark for
    // the kind: "@" function, "^" double result, "&" structure result, "'" alias. A far function
    // has an "f" in front of all that.
    const Case cases[] = {
        {"L8", ">01"}, {"L64", ">001"}, {"ff\"f\"", "f<@f"}, {"a\"PORTA\"", "<'PORTA"},
        {"n\"counter\"", "<counter"}, {"fd\"d\"", "<^d"}, {"fs\"s\"", "<&s"}, {"N0", ""},
    };
    for (const Case& c : cases) {
        Input in(c.record);
        EXPECT_EQ(read_name(), c.text) << c.record;
    }
    EXPECT_EQ(result_class("f<@f", false), 'n');
    // The second argument matters for a double result: the same name gives 'r' without it and 'n'
    // with it. A name without a mark, such as "<x", has class 0.
    EXPECT_EQ(result_class("<^d", false), 'r');
    EXPECT_EQ(result_class("<^d", true), 'n');
    EXPECT_EQ(result_class("<&s", false), 'w');
    EXPECT_EQ(result_class("<x", false), 0);
}

TEST(Reader, SpaceMapping) {
    fresh_state();
    Errors errors;
    struct Case {
        uint16_t word;
        long processor;
        SpaceFlags flags;
    };
    // Tiny 0x1000, near 0x2000 and far 0x3000 share one two-bit field, so far must be compared as
    // a whole: testing the 0x1000 bit alone would take far for tiny.
    const Case cases[] = {
        {0, 2, 0},
        {0x8000, 2, 0x0100},          // const
        {0x1000, 2, 0x0002},          // tiny
        {0xC000, 2, 0x0080},          // const volatile: volatile only
        {0x3000 | 0x8000, 2, 0x0040}, // far const: const only when PPAGE-paged
        {0x0800 | 0x0400, 2, 0x2200}, // nostack function
        {0x2000, 2, 0},               // near: its bit is not kept
        {0x0001, 2, 0},               // an undefined user space maps to nothing
    };
    for (const Case& c : cases) {
        opt.processor = c.processor;
        EXPECT_EQ(map_space(c.word), c.flags) << std::hex << c.word;
    }
    // One line for eight cases: only the undefined user space is reported, the other words map
    // silently.
    EXPECT_EQ(errors.text(), "#error vgm12 t.c:0\t!unknown space modifier\n");
    // User spaces take the free bits from 0x80 down, in definition order.
    define_space("eeprom");
    define_space("gpage");
    opt.processor = 3;
    // eeprom was defined first and owns bit 0x0080, gpage owns 0x0040. In the result 0x0040 means
    // far, as in the table above, so the same number has different meanings on the two sides.
    // Processor 3 adds 0x4000 for far gpage; processor 2 gives plain far.
    EXPECT_EQ(map_space(0x0080), 0x0004);
    EXPECT_EQ(map_space(0x0040 | 0x3000), 0x4040);
    opt.processor = 2;
    EXPECT_EQ(map_space(0x0040 | 0x3000), 0x0040);
}

// Each block reads one tree in prefix order: the operator, its type, then its operands. #0 is a
// leaf with type, name, offset and two more bytes, the last being 1 where an object's value is
// read and 0 for a constant or an address. In the result desc.aux holds the left or only operand
// and desc.right the second one. The blocks share the globals, so a block that changes func or opt
// must put it back.
TEST(Reader, Trees) {
    fresh_state();
    Errors errors;
    {
        // (3 << 2) folds into the constant 12.
        Input in("#151 b3 #0 b3 N0 l3 b0 b0 #0 b3 N0 l2 b0 b0");
        CodeNode* n = read_tree(false);
        EXPECT_EQ(n->op, 0);
        EXPECT_EQ(n->desc.offset, 12);
    }
    {
        // An argument at offset 0 of a far function without register arguments.
        func.flags = kSpFar | kSpFunction;
        Input in("#0 b3 N0 l0 b160 b1");
        CodeNode* n = read_tree(false);
        EXPECT_EQ(n->desc.addr_class, kClassFrame);
        // The call of a far function pushes three bytes, the return address and the page, so
        // offset 0 becomes 3.
        EXPECT_EQ(n->desc.offset, 3);
        EXPECT_EQ(func.page_use & 1, 1);
        func = FunctionInfo{};
    }
    {
        // A cast of the constant 0 to a far pointer reports nothing and disappears.
        Input in("#102 b11 w0x3000 #0 b3 N0 l0 b0 b0");
        CodeNode* n = read_tree(false);
        EXPECT_EQ(n->op, 0);
        EXPECT_EQ(n->desc.type, kTypeULong);
        EXPECT_FALSE(error_reported());
    }
    {
        // A function address taken as a value is a call-graph entry.
        Capture cap;
        Input in("#0 b11 w0x0800 fn\"f\" l0 b0 b0");
        // The tree itself is of no interest here; the directive is written as a side effect of
        // reading. No function is set, and nothing stands before the colon.
        read_tree(false);
        EXPECT_EQ(cap.text(), "\t.dcall\t\":_f\"\n");
    }
    {
        // A cast between types of one width disappears; a widening one stays.
        Input in("#102 b5 #0 b3 n\"i\" l0 b0 b1");
        CodeNode* n = read_tree(false);
        // The leaf takes over the type of the cast, so the change from int to unsigned int is not
        // lost with the node.
        EXPECT_EQ(n->op, 0);
        EXPECT_EQ(n->desc.type, kTypeUInt);
        Input wide("#102 b6 #0 b3 n\"i\" l0 b0 b1");
        EXPECT_EQ(read_tree(false)->op, 102);
    }
    {
        // x + 1 + 2 keeps one constant at the top.
        Input in("#222 b3 #222 b3 #0 b3 n\"x\" l0 b0 b1 #0 b3 N0 l1 b0 b0 #0 b3 N0 l2 b0 b0");
        CodeNode* n = read_tree(false);
        ASSERT_EQ(n->op, 222);
        EXPECT_EQ(n->desc.aux->text, "<x");
        // The inner sum x + 1 and the outer 2 are regrouped as x + (1 + 2), leaving x on the left
        // and 3 on the right.
        EXPECT_EQ(n->desc.right->desc.offset, 3);
    }
    {
        // The node of a leaf named counter carries its name text.
        Input in("#107 b3 #0 b11 w0 n\"counter\" l0 b0 b0");
        CodeNode* n = read_tree(false);
        EXPECT_EQ(n->op, 107);
        EXPECT_TRUE(n->text.empty());
        EXPECT_EQ(std::string(n->desc.aux->desc.name), "<counter");
        EXPECT_EQ(n->need, 1);
    }
    {
        // Position-independent code with bit 0x0002: the address of a named
        // object points into constant space.
        opt.pic = 2;
        Input in("#0 b11 w0 n\"tab\" l0 b0 b0");
        CodeNode* n = read_tree(false);
        EXPECT_EQ(n->desc.type, kTypeUInt);
        EXPECT_EQ(n->desc.space, kSpConst);
        opt.pic = 0;
    }
    {
        // A far pointer target gives a 4-byte pointer.
        Input in("#0 b11 w0x3000 n\"fp\" l0 b0 b1");
        CodeNode* n = read_tree(false);
        EXPECT_EQ(n->desc.type, kTypeULong);
        EXPECT_EQ(n->desc.space, kSpFar);
    }
    {
        // A local of a function with a frame: a frame slot that needs a frame.
        Input in("#0 b0x83 w0x8000 N0 l-2 b32 b1");
        // Type byte 0x83 is int (3) with bit 0x80 set, and the space word 0x8000 (const) follows
        // it. Unlike the argument above, the local keeps its offset, and it sets bit 2 of page_use
        // instead of bit 1.
        CodeNode* n = read_tree(false);
        EXPECT_EQ(n->desc.addr_class, kClassFrame);
        EXPECT_EQ(n->desc.offset, -2);
        EXPECT_EQ(n->desc.attr, kSpConst);
        EXPECT_EQ(func.page_use & 2, 2);
    }
    {
        // A structure assignment becomes a structure copy between addresses.
        Input in("#136 b14 l4 #0 b14 l4 n\"a\" l0 b0 b1 #0 b14 l4 n\"b\" l0 b0 b1");
        CodeNode* n = read_tree(false);
        EXPECT_EQ(n->op, 164);
        EXPECT_EQ(n->desc.size, 4);
        // Both operands came in as values (last byte 1) and must be level 0 here, since the copy
        // works on their addresses. The byte count moves to the copy node itself.
        EXPECT_EQ(n->desc.aux->desc.level, 0);
        EXPECT_EQ(n->desc.aux->desc.type, kTypeUInt);
        EXPECT_EQ(n->desc.right->desc.level, 0);
    }
    {
        // A structure call result goes to a frame temporary of its size.
        func.frame_top = func.frame_low = 0;
        Input in("#105 b14 l6 #107 b3 #0 b11 w0x0800 fs\"f\" l0 b0 b0");
        CodeNode* n = read_tree(false);
        EXPECT_EQ(n->op, 105);
        ASSERT_NE(n->desc.result_temp, nullptr);
        EXPECT_EQ(n->desc.result_temp->desc.offset, -6);
        EXPECT_EQ(n->desc.result_temp->desc.addr_class, kClassFrameTemp);
        func = FunctionInfo{};
    }
    free_chain(nullptr);
    // One check for all blocks: no tree above may report an error, including those that are folded
    // or rewritten.
    EXPECT_EQ(errors.text(), "");
}

TEST(Reader, UnwidenedArguments) {
    fresh_state();
    EXPECT_EQ(argument_size[kTypeSChar], 2);
    // Changes the global type tables, so char arguments take one byte instead of two and unsigned
    // char is no longer promoted. The reset at the end keeps this from reaching other tests.
    set_unwidened_arguments();
    EXPECT_EQ(argument_size[kTypeSChar], 1);
    EXPECT_EQ(promoted_type[kTypeUChar], kTypeUChar);
    EXPECT_EQ(promoted_type[kTypeCharField], kTypeUChar);
    reset_type_tables();
}

TEST(Diagnostics, FormatSigned) {
    struct Case {
        int32_t value;
        int radix;
        const char* text;
    };
    // A positive radix prints the value as unsigned, a negative one as signed, and 0 acts as
    // signed decimal: -5 in radix 10 is 2^32 - 5 = 4294967291.
    const Case cases[] = {{-5, 10, "4294967291"}, {-5, -10, "-5"}, {255, 16, "ff"}, {-5, 0, "-5"}, {0, 0, "0"}};
    for (const Case& c : cases) EXPECT_EQ(format_signed(c.value, c.radix), c.text) << c.value << " " << c.radix;
    EXPECT_EQ(format_signed16(0xFFFF, -10), "-1");
    // Only the low 16 bits count: 0x1FFFF is cut to 0xFFFF, which is 65535.
    EXPECT_EQ(format_signed16(0x1FFFF, 10), "65535");
}

TEST(Diagnostics, SplitHostDouble) {
    struct Case {
        double value;
        int exponent;
        std::array<uint8_t, 8> bytes;
    };
    // The bytes are rewritten in place: byte 0 keeps the sign in its top bit, and the mantissa
    // starts in byte 1 with its leading one written out. The mantissa is a fraction from 0.5 up to
    // 1, so 1.5 = 0.75 * 2^1 gives 0xC0 and exponent 1, and -2.0 = -0.5 * 2^2 gives 0x80 and
    // exponent 2.
    const Case cases[] = {
        {1.0, 1, {0x00, 0x80, 0, 0, 0, 0, 0, 0}},
        {-2.0, 2, {0x80, 0x80, 0, 0, 0, 0, 0, 0}},
        {1.5, 1, {0x00, 0xC0, 0, 0, 0, 0, 0, 0}},
        {0.0, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
        {-0.0, 0, {0x80, 0, 0, 0, 0, 0, 0, 0}},  // the sign of a negative zero is kept
    };
    for (const Case& c : cases) {
        std::array<uint8_t, 8> b;
        std::memcpy(b.data(), &c.value, 8);
        EXPECT_EQ(split_host_double(b), c.exponent) << c.value;
        EXPECT_EQ(b, c.bytes) << c.value;
    }
}

TEST(Diagnostics, SourceLines) {
    fresh_state();
    opt.listing = 1;
    opt.full_source = 1;
    reset_source_lines();
    Capture cap;
    enable_source_lines(true);
    write_source_lines(1, 10);
    write_source_lines(20, 30);
    position.directory = "src/";
    write_source_lines(31, 31);
    in_function = true;
    write_source_lines(40, 41);
    in_function = false;
    enable_source_lines(false);
    write_source_lines(50, 51);
    EXPECT_EQ(cap.text(), "\t.source\t\"t.c:1-10\"\n\t.source\t\"t.c:11-30\"\n\t.source\t\"src/t.c:31\"\n");
}

TEST(Sections, Selection) {
    fresh_state();
    struct Step {
        int kind;
        int align;
        const char* text;
    };
    // Each run starts from fresh sections, and take() empties the capture, so every step is
    // compared with its own output only.
    auto run = [](std::vector<Step> steps) {
        init_sections();
        Capture cap;
        for (const Step& s : steps) {
            select_section(s.kind, s.align);
            EXPECT_EQ(cap.take(), s.text) << s.kind;
        }
    };
    // Text is the section at the start, so selecting it writes nothing. Sections such as .const
    // are defined by a "section" line on first use and reached with "switch" afterwards.
    run({{kKindText, 0, ""}, {kKindBsct, 0, "\tbsct\n"}, {kKindData, 1, "\tswitch\t.data\n\teven\n"},
         {kKindBss, 0, "\tswitch\t.bss\n"}, {kKindGbss, 0, ".gbss:\tsection\t\t.bss\n"},
         {kKindFtext, 0, ".ftext:\tsection\t.text\n"}, {kKindConst, 0, ".const:\tsection\t.data\n"},
         {kKindText, 0, "\tswitch\t.text\n"}, {kKindConst, 0, "\tswitch\t.const\n"}});
    EXPECT_EQ(used_section_kinds(), kKindData | kKindBss | kKindBsct | kKindText | kKindConst);
    opt.constants_in_code = 1;
    // Constants now belong to the text section, which is already current, so no directive is due.
    run({{kKindConst, 0, ""}, {kKindConstW, 0, ""}});
    opt = GenOptions{};
    opt.no_bss = 1;
    run({{kKindBss, 0, "\tswitch\t.data\n"}});
    opt = GenOptions{};
    header.alignment = 4;
    init_sections();
    Capture cap;
    request_new_section();
    select_section(kKindData, 0);
    EXPECT_EQ(cap.take(), ".data:\tsection\t.data,even,new\n");
    select_section(kKindDebug, 0);
    // The XL: marker stands inside the debug section both times: after the switch into it and
    // before the switch out of it.
    EXPECT_EQ(cap.take(), "\tswitch\t.debug\nXL:\n");
    select_section(kKindText, 0);
    EXPECT_EQ(cap.take(), "XL:\n\tswitch\t.text\n");
    header = HeaderState{};
}

TEST(Sections, NamedSections) {
    fresh_state();
    Errors errors;
    opt.split_constants = 1;
    init_sections();
    Capture cap;
    use_named_section(kSpConst, "tables");
    // With split constants, aligned data goes to a section of its own with the suffix ".w", apart
    // from the unaligned data under the same name.
    select_section(kKindConst, 1);
    EXPECT_EQ(cap.take(), ".tables.w:\tsection\t.data,even\n\teven\n");
    select_section(kKindConst, 0);
    EXPECT_EQ(cap.take(), ".tables:\tsection\t.data\n");
    use_named_section(0, "abcdefghijklmn");
    select_section(kKindData, 0);
    EXPECT_EQ(cap.take(), ".abcdefghijklm:\tsection\t.data\n");
    // The 14-character name was cut to 13 and registered as a data section. Asking for those 13
    // characters as a function section therefore hits the existing entry and is a type conflict.
    use_named_section(kSpFunction, "abcdefghijklm");
    EXPECT_EQ(errors.text(),
              "#error vgm12 t.c:0\tsection name too long: abcdefghijklmn\n"
              "#error vgm12 t.c:0\tsection type conflict: abcdefghijklm\n");
    use_named_section(0, "");
    select_section(kKindData, 0);
    EXPECT_EQ(cap.take(), "\tswitch\t.data\n");
}

TEST(DebugText, LineDirectives) {
    fresh_state();
    struct Case {
        int32_t line, column, end_line, end_column;
        long dl;
        const char* text;
    };
    // The end line is left out when it equals the start line, and the end column when it equals
    // the start column: 8.3 to 9.3 becomes "8.3-9". With line_info set, the function name replaces
    // the file name.
    const Case cases[] = {
        {12, 0, 12, 0, 0, "\t.dline\t\"t.c:12\"\n"},
        {12, 0, 12, 7, 0, "\t.dline\t\"t.c:12.0.7\"\n"},
        {8, 3, 9, 3, 0, "\t.dline\t\"t.c:8.3-9\"\n"},
        {12, 5, 14, 2, 0, "\t.dline\t\"t.c:12.5-14.2\"\n"},
        {12, 0, 12, 0, 1, "\t.dline\t\"main:12\"\n"},
    };
    func.name = "<@main";
    for (const Case& c : cases) {
        position.line = c.line;
        position.column = c.column;
        position.end_line = c.end_line;
        position.end_column = c.end_column;
        opt.line_info = c.dl;
        Capture cap;
        asm_printf(line_directive_text());
        EXPECT_EQ(cap.text(), c.text);
    }
    Capture cap;
    // The third argument puts the "+" before the range. line_info is still 1 from the last case,
    // yet these directives keep the file name.
    asm_printf(start_directive_text(3, 9, true));
    asm_printf(quit_directive_text(0));
    asm_printf(end_directive_text(9));
    EXPECT_EQ(cap.text(), "\t.dstart\t\"t.c~main:+3-9\"\n\t.dquit\t\"t.c~main:0\"\n\t.dendfn\t\"t.c:9-9\"\n");
}

TEST(Diagnostics, ErrorLines) {
    fresh_state();
    func.name = "<@main";
    position.line = 12;
    {
        Errors errors;
        report_error("bad thing ", "x");
        EXPECT_EQ(errors.text(), "#error vgm12 t.c:12\t@main() bad thing x\n");
        EXPECT_TRUE(error_reported());
    }
    opt.eclipse = 1;
    // The far mark "f" and the "<" are dropped, so only "@g()" appears in the message.
    func.name = "f<@g";
    {
        Errors errors;
        report_error("bad thing");
        EXPECT_EQ(errors.text(), " t.c:12:1: @g() bad thing\n");
    }
    func.name.clear();
    {
        Errors errors;
        report_error("at file level");
        EXPECT_EQ(errors.text(), " t.c:12:1: at file level\n");
    }
}

}  // namespace
