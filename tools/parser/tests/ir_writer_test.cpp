// The byte layer of the intermediate file writer, checked through the strict
// reader, and the reader's own framing checks.
#include <gtest/gtest.h>

#include <random>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "tools/parser/ir_format.h"
#include "tools/parser/ir_writer.h"
#include "tools/parser/settings.h"
#include "tools/parser/testing/ir_reader.h"

namespace {

// Takes ints so that values above 127 can stand in a braced list without a narrowing error. Each
// is cut to one char, and zero bytes are kept because the string is built by push_back and not
// from a C string.
std::string bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s.push_back(char(v));
    return s;
}

// A minimal valid header with no option strings.
std::string plain_header() {
    // Five fixed bytes come first, then each string behind a single length byte, so "vpm12" is
    // stored as 5 and its five characters. The result serves both as the expected output of
    // write_header and as the valid prefix of the reader tests.
    std::string h = bytes({0xCB, 0, 0, 0xFF, 0});
    for (const char* s : {"vpm12", "V4.11.1", "24 Feb 2015"}) {
        h.push_back(char(std::strlen(s)));
        h += s;
    }
    // A zero length ends the string list; without it the reader would take the next record code
    // for a string length.
    h.push_back(0);
    return h;
}

// Settings and writer state are global, so each test starts from a reset of both and then captures
// the output in memory. take_captured_ir hands over the bytes written since the last take and
// leaves the capture running, which lets one test compare several writes in turn.
class IrWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_parser_settings();
        reset_ir_writer();
        capture_ir_output();
    }
    void TearDown() override { reset_ir_writer(); }
};

TEST_F(IrWriterTest, HeaderWithoutOptions) {
    write_header();
    EXPECT_EQ(take_captured_ir(), plain_header());
}

// The settings are filled in a different order from the expected strings, so the order must come
// from the writer. The expected list also shows that x and __VERS__=3 get no string, that the
// quotes around q are dropped, and that 0x1A is padded to 0x001a.
TEST_F(IrWriterTest, HeaderStringsFollowTheOptionOrder) {
    parser_settings.b = 1;
    parser_settings.f = 1;
    parser_settings.x = 1;
    parser_settings.xx = 1;
    parser_settings.m = 0x1A;
    parser_settings.u = 1;
    parser_settings.d.add(OptionValue{std::string("__VERS__=3")});
    parser_settings.d.add(OptionValue{std::string("NAME=\"q\"")});
    parser_settings.h.add(OptionValue{std::string("io.h")});
    write_header();
    IrReadResult r = read_intermediate(take_captured_ir());
    ASSERT_TRUE(r.ok) << r.error;
    std::vector<std::string> want = {
        "header CB 04 05",  "string \"vpm12\"",  "string \"V4.11.1\"",
        "string \"24 Feb 2015\"", "string \"b\"", "string \"d NAME=q\"",
        "string \"f\"",     "string \"h io.h\"", "string \"m 0x001a\"",
        "string \"u\"",     "string \"xx\"",     "strings end"};
    EXPECT_EQ(r.lines, want);
}

// With an set the header is two bytes and no strings follow. Setting nw as well turns 0x17 into
// 0x1F, which adds bit 3.
TEST_F(IrWriterTest, AnalyserHeader) {
    parser_settings.an = 1;
    write_header();
    EXPECT_EQ(take_captured_ir(), bytes({0xCA, 0x17}));
    parser_settings.nw = 1;
    write_header();
    EXPECT_EQ(take_captured_ir(), bytes({0xCA, 0x1F}));
}

// In the name record the first byte is the name length plus one, because it also counts the class
// byte: "x" gives 2, then a 16-bit zero, 0x81 and 0x78. Multi-byte numbers are little-endian, so
// the reserve of 2 is 02 00 00 00.
TEST_F(IrWriterTest, GoldenFileLevelIntWithoutInitialiser) {
    put_byte(ir::REC_DATA);
    put_byte(0);
    write_name_record("x", 0, 0x81);
    write_reserve(2);
    write_data_end();
    EXPECT_EQ(take_captured_ir(),
              bytes({0x83, 0x00, 0x02, 0x00, 0x00, 0x81, 0x78, 0x93, 0x02, 0x00, 0x00, 0x00, 0xD2}));
}

// A nonzero second field sets bit 7 of the code and follows as 16 bits, so code 0x03 with 0x1000
// becomes 83 00 10. The later fields depend on the code alone: a pointer adds 16 bits, a char
// field two single bytes, a struct 32 bits.
TEST_F(IrWriterTest, LeafTypeDescriptorsCarryTheirOptionalFields) {
    struct Case {
        TypeFields type;
        std::string want;
    };
    const Case cases[] = {
        {{ir::TC_INT, 0, 0, 0, 0, 0}, bytes({0x03})},
        {{ir::TC_INT, 0x1000, 0, 0, 0, 0}, bytes({0x83, 0x00, 0x10})},
        {{ir::TC_POINTER, 0, 0x8000, 0, 0, 0}, bytes({0x0B, 0x00, 0x80})},
        {{ir::TC_POINTER, 0x2000, 0x3000, 0, 0, 0}, bytes({0x8B, 0x00, 0x20, 0x00, 0x30})},
        {{ir::TC_CHAR_FIELD, 0, 0, 3, 2, 0}, bytes({0x0D, 0x03, 0x02})},
        {{ir::TC_STRUCT, 0, 0, 0, 0, 0x10203}, bytes({0x0E, 0x03, 0x02, 0x01, 0x00})},
    };
    for (const Case& c : cases) {
        write_type_fields(c.type);
        EXPECT_EQ(take_captured_ir(), c.want) << int(c.type.code);
    }
}

// A name keeps 254 characters because its length byte, at most 255, also counts the class byte;
// with the 16-bit field the record is 4 + 254 bytes. Counted text has no class byte and keeps 255
// characters after its length.
TEST_F(IrWriterTest, LongNamesAreCutSoTheLengthByteNeverWraps) {
    write_name_record(std::string(300, 'a'), 7, 0x81);
    std::string out = take_captured_ir();
    ASSERT_EQ(out.size(), 4u + 254u);
    EXPECT_EQ(uint8_t(out[0]), 255);
    write_counted_text(std::string(300, 'b'));
    EXPECT_EQ(take_captured_ir().size(), 256u);
}

// String data chunks: 255 bytes mean more follows.
TEST_F(IrWriterTest, StringDataChunking) {
    struct Case {
        size_t length;
        std::vector<size_t> chunks;
    };
    // A length that is a multiple of 255 needs a closing empty chunk, or the reader would still
    // expect more data: 510 gives 255, 255, 0. Empty data is still written as one empty chunk.
    const Case cases[] = {{0, {0}},         {1, {1}},          {254, {254}},
                          {255, {255, 0}},  {256, {255, 1}},   {510, {255, 255, 0}}};
    for (const Case& c : cases) {
        write_string_data(std::string(c.length, 's'));
        std::string out = take_captured_ir();
        std::vector<size_t> chunks;
        // Each chunk is a record code, a length byte and the data, so the next one starts 2 + n
        // bytes on.
        for (size_t at = 0; at < out.size();) {
            ASSERT_EQ(uint8_t(out[at]), ir::REC_STRING);
            size_t n = uint8_t(out[at + 1]);
            chunks.push_back(n);
            at += 2 + n;
        }
        EXPECT_EQ(chunks, c.chunks) << c.length;
    }
}

// Unlike string data, a full chunk of 255 needs no closing chunk, and empty text writes nothing at
// all. At 256 characters a second chunk of three bytes follows the first 257, and its length byte
// is 1.
TEST_F(IrWriterTest, AsmTextChunksAreNeverEmpty) {
    write_asm_text("");
    EXPECT_EQ(take_captured_ir(), "");
    write_asm_text(std::string(255, 'n'));
    EXPECT_EQ(take_captured_ir().size(), 257u);
    write_asm_text(std::string(256, 'n'));
    std::string out = take_captured_ir();
    ASSERT_EQ(out.size(), 257u + 3u);
    EXPECT_EQ(uint8_t(out[257 + 1]), 1);
}

// Only the last name written is compared, so returning to a.c after b.h writes its record again.
TEST_F(IrWriterTest, FileRecordOnlyWhenTheFileChanges) {
    write_file_record("a.c");
    write_file_record("a.c");
    write_file_record("b.h");
    write_file_record("a.c");
    EXPECT_EQ(take_captured_ir(), bytes({19, 4, 0, 0, 0, 'a', '.', 'c', 19, 4, 0, 0, 0, 'b', '.', 'h',
                                         19, 4, 0, 0, 0, 'a', '.', 'c'}));
}

// A first argument of 0 leaves out the goto record 139, so the second call writes only its label
// record. Both calls pass true, yet the last byte of the label record is 1 only in the first.
TEST_F(IrWriterTest, LabelRecords) {
    write_jump_label(3, 5, 12, true);
    write_jump_label(0, 7, 0, true);
    write_case_label(9, 4);
    EXPECT_EQ(take_captured_ir(),
              bytes({139, 3, 0, 140, 5, 0, 12, 0, 0, 0, 1, 140, 7, 0, 0, 0, 0, 0,
                     130, 9, 0, 4, 0, 0, 0, 0}));
}

// The switch tables go through the reader, which prints runs and lists.
std::string switch_dump(std::optional<uint16_t> default_label, std::vector<SwitchCase> cases,
                        uint16_t* returned = nullptr) {
    std::string body;
    capture_ir_output();
    // The table is captured apart from its surroundings because the reader accepts it only inside
    // a function, whose head is written next.
    uint16_t r = write_switch_table(101, 103, default_label, cases, 2);
    if (returned) *returned = r;
    body = take_captured_ir();
    // Frame the table in a function that defines every label.
    capture_ir_output();
    write_header();
    put_byte(ir::REC_FUNCTION);
    write_name_record("f", 0, 0x84);
    put_u16(0x0800);
    put_u32(0);
    std::string head = take_captured_ir();
    std::string tail;
    // The reader rejects labels that are used but never defined, so every odd label a case may
    // name is defined here. Even numbers are left out because they are another form of the next
    // odd label, and 101 because the table itself is written under it.
    for (uint16_t label = 1; label <= 199; label += 2)
        if (label != 101) {
            capture_ir_output();
            write_jump_label(0, label, 0, false);
            tail += take_captured_ir();
        }
    tail.push_back(char(ir::REC_FUNCTION_END));
    IrReadResult result = read_intermediate(head + body + tail);
    EXPECT_TRUE(result.ok) << result.error;
    // Keeps only the dump line that begins with the table's record code; with no such line the
    // empty result fails the caller's comparison.
    for (const std::string& line : result.lines)
        if (line.rfind("185 ", 0) == 0) return line;
    return "";
}

// Five dense cases alone stay a list, while the same number of dense cases forms a run in the last
// table, which has seven cases in all. The returned label is 103 when the table falls back to it,
// and 0 when a default of its own is given.
TEST_F(IrWriterTest, SwitchTablesSplitIntoRunsAndAList) {
    uint16_t returned = 1;
    EXPECT_EQ(switch_dump(std::nullopt, {{1, 3}, {2, 5}, {3, 7}, {4, 9}, {5, 11}}, &returned),
              "185 SWITCH_TABLE L101 default L103 cases 5 kind 2 | list 1:L3 2:L5 3:L7 4:L9 5:L11");
    EXPECT_EQ(returned, 103);
    // Six dense cases with one hole: one run, the hole goes to the default.
    EXPECT_EQ(switch_dump(uint16_t(99), {{0, 3}, {1, 5}, {2, 7}, {4, 9}, {5, 11}, {6, 13}},
                          &returned),
              "185 SWITCH_TABLE L101 default L99 cases 6 kind 2 | run 0: L3 L5 L7 L99 L9 L11 L13"
              " | list");
    EXPECT_EQ(returned, 0);
    // Sparse cases before a dense run stay in the list.
    EXPECT_EQ(switch_dump(std::nullopt, {{-1000, 3}, {10, 5}, {11, 7}, {12, 9}, {13, 11},
                                         {14, 13}, {5000, 15}}),
              "185 SWITCH_TABLE L101 default L103 cases 7 kind 2 | run 10: L5 L7 L9 L11 L13"
              " | list -1000:L3 5000:L15");
}

TEST(CaseRunLength, StopsWhenTheGapOutgrowsTheRun) {
    // The second argument is the index to start from and the result counts cases, not values. From
    // 0 the run takes 0, 1 and 2 and stops before the jump to 10; from index 3 it takes 10 and 11.
    std::vector<SwitchCase> cases = {{0, 1}, {1, 1}, {2, 1}, {10, 1}, {11, 1}};
    EXPECT_EQ(case_run_length(cases, 0), 3u);
    EXPECT_EQ(case_run_length(cases, 3), 2u);
    // Extreme values do not overflow the distance.
    std::vector<SwitchCase> wide = {{INT32_MIN, 1}, {INT32_MAX, 1}};
    // The distance here is 2^32 - 1, which does not fit in 32 signed bits.
    EXPECT_EQ(case_run_length(wide, 0), 1u);
}

// The run lengths of all cases at once agree with the run length of each,
// on sorted values of every density (gaps of 1 to 5, jumps, the extremes)
// and on an unsorted list.
TEST(CaseRunLength, AllAtOnceAgreeWithEachAlone) {
    // The fixed seed gives the same cases on every run, so a reported round and case can be
    // reproduced.
    std::mt19937 random(12);
    for (int round = 0; round < 200; ++round) {
        std::vector<SwitchCase> cases;
        // Odd rounds start at the lowest value, even ones between -999 and 0. The cast comes
        // before the minus sign because the generator's result is unsigned and would wrap. Keeping
        // v in 64 bits lets it step past INT32_MAX, where the loop stops before the cast to
        // int32_t.
        int64_t v = round % 2 ? INT32_MIN : -int64_t(random() % 1000);
        size_t n = 1 + random() % 300;
        int max_gap = 1 + round % 5;
        for (size_t i = 0; i < n && v <= INT32_MAX; ++i) {
            cases.push_back({int32_t(v), uint16_t(i)});
            // About one step in fifty is a jump of up to 100000; the others are 1 to max_gap. No
            // step is 0, so the values rise strictly and hold no duplicates.
            v += random() % 50 == 0 ? int64_t(random() % 100000) + 1 : 1 + int64_t(random() % max_gap);
        }
        if (round % 10 == 0) cases.push_back({INT32_MAX, 1});
        if (round % 20 == 5) std::swap(cases.front(), cases.back());
        std::vector<size_t> all = case_run_lengths(cases);
        ASSERT_EQ(all.size(), cases.size());
        for (size_t i = 0; i < cases.size(); ++i)
            ASSERT_EQ(all[i], case_run_length(cases, i)) << "round " << round << " case " << i;
    }
}

TEST(IrOutput, WriteErrorsAreReported) {
    reset_ir_writer();
    // On Linux this device can be opened but fails every write for lack of space. Systems without
    // it skip the test.
    if (!std::filesystem::is_character_file("/dev/full")) GTEST_SKIP();
    ASSERT_TRUE(open_ir_output("/dev/full"));
    // put_byte gives no result here, so a failed write has to be remembered and reported by
    // close_ir_output.
    for (int i = 0; i < 100000; ++i) put_byte(1);
    EXPECT_FALSE(close_ir_output());
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full")) << "a device is never removed";
    reset_ir_writer();
}

TEST(IrOutput, DiscardRemovesThePartialFile) {
    reset_ir_writer();
    std::string path = std::filesystem::temp_directory_path() / "ir_writer_test_discard.i";
    ASSERT_TRUE(open_ir_output(path));
    put_byte(1);
    discard_ir_output();
    EXPECT_FALSE(std::filesystem::exists(path));
    // Opening the same path again shows that the discard left the writer usable; the size of 1
    // shows that the discarded byte did not come back.
    ASSERT_TRUE(open_ir_output(path));
    put_byte(1);
    EXPECT_TRUE(close_ir_output());
    EXPECT_EQ(std::filesystem::file_size(path), 1u);
    std::filesystem::remove(path);
}

TEST(IrReader, TablesMatchTheFormat) {
    EXPECT_EQ(ir::type_code_table().size(), 22u);
    EXPECT_EQ(ir::operator_table().size(), 40u);
    for (const ir::OperatorRow& row : ir::operator_table()) {
        // Bit 6 set and bit 7 clear marks a binary operator. The comparison below works both ways:
        // operators outside this group and the listed numbers must have a code with bit 7 clear.
        // Number 14, for example, lacks bit 6 and passes only because it is listed.
        bool binary_op = (row.op & 0x40) && !(row.op & 0x80);
        if (row.op == 9) continue;
        // Binary parser operators (and the comma and argument link) map to codes with bit 7.
        EXPECT_EQ(binary_op || row.op == 1 || row.op == 25 || row.op == 14 || row.op == 15 ||
                      row.op == 91 || row.op == 92 || row.op == 95,
                  (row.code & 0x80) != 0)
            << int(row.op);
    }
    EXPECT_EQ(ir::register_leaf_class(0x0008), 0x84);
    EXPECT_EQ(ir::register_leaf_class(0x0004), 0x10);
}

// Framing faults the reader must catch.
TEST(IrReader, FramingFaults) {
    std::string h = plain_header();
    // Opens a function f and leaves it open, so each case decides what follows and whether the end
    // record 211 comes.
    std::string fn = bytes({134, 2, 0, 0, 0x84, 'f', 0, 8, 0, 0, 0, 0});
    struct Case {
        std::string file;
        std::string error;
    };
    // Each file is valid up to the fault it tests. A missing label can be known only at the
    // function's end, so that case closes with 211, while a second definition is reported at once
    // and needs no end. A string chunk of 255 must be followed by another chunk, so the 210 after
    // it is the fault.
    const Case cases[] = {
        {bytes({0xCC, 0, 0, 0xFF, 0}), "bad magic byte"},
        {bytes({0xCB, 1, 0, 0xFF, 0, 0}), "bad alignment byte"},
        {bytes({0xCB, 0, 0, 0xFE, 0, 0}), "bad version byte"},
        {bytes({0xCB, 0, 0, 0xFF, 0, 3, 'a'}), "end of file inside a record"},
        {h + bytes({20, 1, 0}), "end of file inside a record"},
        {h + bytes({194, 3, 0, 1}), "unknown record code 194"},
        {h + fn, "function not ended"},
        {h + fn + bytes({139, 3, 0, 211}), "label 3 used but not defined in its function"},
        {h + fn + bytes({140, 3, 0, 0, 0, 0, 0, 140, 3, 0, 0, 0, 0, 0}), "label 3 defined twice"},
        {h + bytes({139, 3, 0}), "goto outside a function"},
        {h + bytes({131, 0, 0, 0, 0, 148, 255}) + std::string(255, 'x') + bytes({210}),
         "string data cut short"},
        {h + bytes({131, 0, 0, 0, 0}), "data object not ended"},
        {h + fn + bytes({150, 0xDD, 3}), "bad tree code 221"},
        {h + fn + bytes({150, 0, 0x0F}), "bad type code 15"},
        {h + fn + bytes({203, 0, 211}), "empty asm chunk"},
    };
    for (const Case& c : cases) {
        IrReadResult r = read_intermediate(c.file);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, c.error);
    }
}

TEST(IrReader, EvenLabelFormMatchesTheOddLabel) {
    // The goto names label 5 and the label record says 4. The file reads without error only if 4
    // counts as the definition of 5; otherwise label 5 would be reported as used but not defined.
    std::string file = plain_header() + bytes({134, 2, 0, 0, 0x84, 'f', 0, 8, 0, 0, 0, 0,
                                               139, 5, 0, 140, 4, 0, 0, 0, 0, 0, 211});
    IrReadResult r = read_intermediate(file);
    EXPECT_TRUE(r.ok) << r.error;
}

}  // namespace
