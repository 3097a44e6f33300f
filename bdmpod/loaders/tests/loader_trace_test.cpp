// The loader trace of the IEEE-695 readers (the header, the data part, the
// debug and external parts) and of the DWARF line program: a module and a
// line program written record by record from the format, loaded with the
// trace on; the trace follows the records in order with their values, and
// damaged copies of the module bring out every failure text.
#include <algorithm>
#include <set>

#include "bdmpod/loaders/loader_trace.h"
#include "bdmpod/loaders/tests/elf_fixture.h"
#include "bdmpod/loaders/tests/loader_fixture.h"

namespace loader_test {
namespace {

// An IEEE-695 module put together byte by byte; numbers of 0x80 and above
// take four bytes, so the part offsets can be filled in afterwards.
class Module {
public:
    Module& bytes(std::initializer_list<int> list)
    {
        for (int b : list)
            out.push_back(static_cast<char>(b));
        return *this;
    }
    Module& number(uint32_t v)
    {
        if (v < 0x80)
            return bytes({static_cast<int>(v)});
        return bytes({0x84, static_cast<int>(v >> 24), static_cast<int>(v >> 16 & 0xFF), static_cast<int>(v >> 8 & 0xFF),
                      static_cast<int>(v & 0xFF)});
    }
    Module& name(const std::string& text)
    {
        out += static_cast<char>(text.size());
        out += text;
        return *this;
    }
    // ASW index: a four-byte value to fill in later.
    Module& asw(int index)
    {
        bytes({0xE2, 0xD7, index, 0x84});
        slots[index] = out.size();
        return bytes({0, 0, 0, 0});
    }
    size_t here() const { return out.size(); }
    void fill(int index, size_t value)
    {
        for (int i = 0; i < 4; ++i)
            out[slots[index] + static_cast<size_t>(i)] = static_cast<char>(value >> (24 - 8 * i));
    }
    // A block length byte at `at`, filled once its end is known.
    void length(size_t at, size_t start) { out[at] = static_cast<char>(here() - start); }

    std::string out;

private:
    size_t slots[8] = {};
};

// The module: its header, the expansion part, a debug part with a type
// block, a module block with a variable and a function holding a local, a
// line block, two assembler blocks (a known length, then 0), a data part with
// a section, a load pointer, a load record of two groups, a repeated one
// and the execution start, and an external part with a symbol, its values,
// an external name and a record the walk ignores.
std::string ieee695_module()
{
    Module m;
    m.bytes({0xE0}).name("68HC12").name("prog");
    m.bytes({0xEC, 8, 2, 0xCC});
    for (int i = 0; i < 8; ++i)
        m.asw(i);
    m.fill(0, m.here());
    m.bytes({0xF1, 0xCE, 0, 0, 38, 1});  // absolute
    m.fill(4, m.here());
    size_t start = m.here();
    m.bytes({0xF8, 1, 0}).name("");
    size_t at = start + 2;
    m.bytes({0xF0, 1}).name("int");
    m.bytes({0xF2}).number(0x101).bytes({0xCE, 1, 'S', 2, 0x82, 1, 0});
    m.bytes({0xF9});
    m.length(at, start);
    start = m.here();
    m.bytes({0xF8, 3, 0}).name("prog");
    at = start + 2;
    m.bytes({0xF0, 2}).name("count");
    m.bytes({0xF1, 0xCE, 2}).number(0x101).bytes({8});
    m.bytes({0xE2, 0xCE, 2}).number(0x2000);
    m.bytes({0xF1, 0xCE, 2, 0, 62, 0, 1});  // one miscellaneous record follows
    m.bytes({0xF1, 0xCE, 2, 0, 65}).name("note");
    m.bytes({0xF8, 6, 0}).name("main").bytes({2, 0}).number(0x8000);
    m.bytes({0xF0, 3}).name("i");
    m.bytes({0xF1, 0xCE, 3}).number(0x101).bytes({1, 0x7E});
    m.bytes({0xF0, 4}).name("r");
    m.bytes({0xF1, 0xCE, 4, 0, 2, 5});
    m.bytes({0xF0, 5}).name("k");
    m.bytes({0xF1, 0xCE, 5, 0, 10, 6});
    m.bytes({0xF9}).number(0x8010);
    m.bytes({0xF9});
    m.length(at, start);
    start = m.here();
    m.bytes({0xF8, 5, 0}).name("main.c");
    at = start + 2;
    m.bytes({0xF1, 0xCE, 4, 0, 7, 10, 0});
    m.bytes({0xE2, 0xCE, 4}).number(0x8000);
    m.bytes({0xF9});
    m.length(at, start);
    start = m.here();
    m.bytes({0xF8, 10, 0}).name("asm").bytes({1, 2, 0xF9});
    m.length(start + 2, start);
    // Of unknown length: skipped by its nesting, and the part's end is no
    // longer where the lengths say.
    m.bytes({0xF8, 10, 0}).name("asm").bytes({1, 0xF9});
    m.fill(5, m.here());
    m.bytes({0xE5, 1});
    m.bytes({0xE2, 0xD0, 1}).number(0x1000);
    m.bytes({0xE2, 0xD3, 1, 0x10});
    m.bytes({0xED, 3, 0xAA, 0xBB, 0xCC, 2, 0xDD, 0xEE});
    m.bytes({0xF7, 1});
    m.bytes({0xED, 2, 0x11, 0x22});
    m.bytes({0xE2, 0xC7}).number(0x8000);
    m.fill(3, m.here());
    m.bytes({0xE8, 1}).name("main");
    m.bytes({0xE2, 0xC9, 1}).number(0x8000);
    m.bytes({0xF1, 0xC9, 1, 0, 8});
    m.bytes({0xF4, 1, 2});
    m.bytes({0xE9, 1}).name("ext");
    m.bytes({0xF1, 0xD8, 1, 2});
    m.fill(6, m.here());
    m.fill(7, m.here());
    m.bytes({0xE1});
    return m.out;
}

// The trace entries without their stamp, indentation and line end.
std::vector<std::string> trace_texts()
{
    std::vector<std::string> texts;
    for (std::string entry : TraceLines()) {
        entry = entry.substr(std::string("[00000000]    ").size());
        entry.erase(0, entry.find_first_not_of(' '));
        if (entry.size() >= 2 && entry.compare(entry.size() - 2, 2, "\r\n") == 0)
            entry.resize(entry.size() - 2);
        texts.push_back(entry);
    }
    return texts;
}

// The first index at or after `from` whose text begins with `prefix`.
size_t find_from(const std::vector<std::string>& texts, size_t from, const std::string& prefix)
{
    for (size_t i = from; i < texts.size(); ++i)
        if (texts[i].rfind(prefix, 0) == 0)
            return i;
    return texts.size();
}

// Each expected text begins a trace entry, in this order.
void expect_in_order(const std::vector<std::string>& texts, const std::vector<std::string>& expected)
{
    size_t at = 0;
    for (const std::string& e : expected) {
        size_t found = find_from(texts, at, e);
        ASSERT_LT(found, texts.size()) << "missing after entry " << at << ": " << e;
        at = found + 1;
    }
}

using Ieee695WalkTest = LoaderTest;

// A miscellaneous attribute whose record count is no number leaves the
// record that follows unread: the module walk must not take the attribute
// again for the next record, which would skip nothing for ever.
TEST_F(Ieee695WalkTest, AMiscellaneousAttributeWithoutItsCountEndsTheDebugPart)
{
    std::string module = ieee695_module();
    const size_t count = module.find("\xF1\xCE\x02\x00\x3E\x00\x01", 0, 7) + 6;
    module[count] = '\xE2';
    dir.write("misc.695", module);
    Load load = LoadFile(kIeee695Slot, dir.file("misc.695"));
    EXPECT_EQ(load.error, 11);
    EXPECT_EQ(load.error_text, "ERROR - Invalid 695 file debug block.");
    EXPECT_EQ(load.records.size(), 4u);
}

class LoaderTraceTest : public LoaderTest {
protected:
    void SetUp() override
    {
        LoaderTest::SetUp();
        ResetLoaderTrace();
        SetTraceSwitches(true, false);
    }
    void TearDown() override
    {
        ResetLoaderTrace();
        LoaderTest::TearDown();
    }
};

TEST_F(LoaderTraceTest, Ieee695TraceFollowsTheModuleRecordByRecord)
{
    dir.write("prog.695", ieee695_module());
    Load load = LoadFile(kIeee695Slot, dir.file("prog.695"));
    ASSERT_EQ(load.error, 0) << load.error_text;
    ASSERT_EQ(load.records.size(), 4u);
    const std::vector<std::string> texts = trace_texts();
    expect_in_order(texts, {
        "DEBUG_DLL_OPEN_695: Opening IEEE695 File and verifying Format.",
        "Opening IEEE695 File: " + dir.file("prog.695"),
        "Get_mb: Get Module Begin Info",
        "Get_str:  Count size is $06",
        "TRUE! Success. Name_Str='68HC12'",
        "String1 Read = '68HC12'",
        "String2 Read = 'prog'",
        "TRUE. Success!",
        "GET_AD: Reading Addressing info ... ",
        "Get_HexNumber:",
        "TRUE! Hexnumber = data_byte = $08",
        "Bits per MAU = 8",
        "MAUs per Max Address = 2",
        "Addresses are MSB First.",
        "TRUE! Success!",
        // The expansion part follows the header's 81 bytes.
        "GET_AS: Reading AS?...",
        "TRUE! reading hexnumber=$00000051",
        "ASW (Working Register) set. WVAR[$00000000]=$00000051",
        "TRUE. (GET_AS)",
        "ASW (Working Register) set. WVAR[$00000004]=$00000057",
        "Seeking to IEEE File byte location $00000051",
        "GET_AT: Get Attribute(Warning - only sets index)...",
        "GET_AT: Warning - Doesn't support all AT types.",
        "AT Byte ($C0..$DF) = $CE",
        "AT Hexnumber = $00000000",
        "AT Hexnumber2 = $00000000",
        "Index = $0026",
        "AT Hexnumber3 = $00000001",
        "Success. File is open and valid.",
        // The data part: a section, its load pointer and size, two groups
        // of one load record, a repeated record, the execution start.
        "DEBUG_DLL_LOAD_695: Loading binary information...",
        "Debug_Dll_Load_Address = $00000000",
        "Seeking to IEEE File byte location $",
        "GET_SB (Section Begin): ",
        "Success/Warning - Ignoring Properly read SB value($00000001)",
        "ASP - Binary Load pointer set to $00001000 in section $00000001",
        "Warning - ASS (Size of Section) Ignored.(Section $00000001  Value $00000010)",
        "GET_LD:",
        "SEND_LOAD:",
        "Success - Attempt Read Length=$03 - Actual Load Length=$03",
        "Bytes : ",
        "AA",
        "BB",
        "CC",
        ".",
        "Send_load_continue=TRUE  Address_Remaining=$00001003",
        "Exiting.",
        "DEBUG_DLL_LOAD_695: Loading binary information...",
        "Debug_Dll_Load_Address = $00001003",
        "Success - Attempt Read Length=$02 - Actual Load Length=$02",
        "Another Successful load (and load_continue=TRUE).",
        "Exiting - no more data.($F7)",
        "GET_RE: Replicate Command...",
        "Success - Repeat_load=$00000001",
        "Send_load_continue=TRUE  Address_Remaining=$00001007",
        "Debug_Dll_Load_Address = $00001007",
        "Repeat Load Decremented($00000000)",
        "Debug_Dll_Load_Address = $00001009",
        "Exiting - no more data.($E2)",
        "Load stopped because ASG command encountered.",
        "Warning - ASG Code Execution Start Record Ignored($00008000)",
        "Done.",
        // The debug part: a type, a module with a variable, a skipped
        // miscellaneous record and a function with its three locals, a
        // line, two assembler blocks.
        "Function DEBUG_DLL_DEBUG_695 ...",
        "Function DEBUG_READ_DEBUG_SECTION ...",
        "Seeking to IEEE WVAR[4] Section - File byte location $00000057",
        "GET_BB: Reading Block type ... ",
        "Block Type = $00000001",
        "Block Length = $00000018",
        "Block Name = ''",
        "GET_BB = TRUE",
        "Block type $00000001 found. (Length = $00000018).",
        "GET_NN: ",
        "NN Index Ignored.($00000001)",
        "Name_str ='int'",
        "GET_TY:",
        "Warning - Ignoring Name Index.",
        "Additional (More_bytes) Type Info = ",
        "02",
        "82",
        "01",
        "00",
        ".",
        "Block type $00000003 found. (Length = $0000006A).",
        "Name_str ='count'",
        "get_atn: ",
        "ATN Index Ignored.($0002)",
        "ATN Type = $0101",
        "ATN Attribute = $0008",
        "Done Reading ATN Record.",
        "GET_ASN: ",
        "ASN Index Ignored.($00000002)",
        "Address = $00002000",
        "ATN Attribute = $003E",
        "SKIP_MISCELLANEOUS RECORDS",
        "SKIPPING routine 1/1.",
        "ATN Attribute = $0041",
        "Ignored - Miscellaneous Record String.",
        "Done skipping miscellaneous records.",
        "Block Name = 'main'",
        "Stack Offset = $0000007E",
        "Register Number = $00000005",
        "Locked Register Number = $00000006",
        "GET_BE: Block end read properly.",
        "Block type $00000005 found. (Length = $0000001A).",
        "Source Line Number = $0000000A",
        "Source Line Column = $00000000",
        "Address = $00008000",
        "GET_BE: Block end read properly.",
        "Block type $0000000A found. (Length = $0000000A).",
        "Skipping Assembly Module. Seeking to byte $000000FD",
        "Block type $0000000A found. (Length = $00000000).",
        "Warning. Current File position is $00000106 and should be $000000FD",
        "Error. Byte was not BB (Begin Block). Byte was $E5",
        "Character is not BeginBlock. End of debug Section.",
        // The external part.
        "Beginning to read externals section...",
        "Seeking to IEEE WVAR[3] Section - File byte location $00000129",
        "GET_NI: ",
        "NI Index Ignored.($00000001)",
        "Name_str ='main'",
        "GET_ASI: ",
        "ASI Index Ignored.($00000001)",
        "Address = $00008000",
        "get_ati: ",
        "ati Index Ignored.($0001)",
        "ati Type = $0000",
        "ati Attribute = $0008",
        "Done Reading ati Record.",
        "Done reading ATI/ASI value in Externals Section.",
        "Warning - WX Values Ignored.",
        "skipped hexnumber=$00000001",
        "Warning - NX Not Supported.",
        "Warning - ASX Ignored.",
        "DEBUG_DLL_CLOSE_695: Closing IEEE695 File...",
        "Closed.",
    });
    // Entries: the stamp, five blanks per level, the text; a line ends in
    // CR LF, a byte of a run does not; the levels come back to 0.
    for (const std::string& entry : TraceLines())
        EXPECT_EQ(entry.rfind("[00000000]    ", 0), 0u) << entry;
    auto entry_of = [](const std::string& text) {
        for (const std::string& e : TraceLines())
            if (e.find(text) != std::string::npos)
                return e;
        return std::string();
    };
    EXPECT_EQ(entry_of("Get_mb: Get Module Begin Info"), "[00000000]         Get_mb: Get Module Begin Info\r\n");
    EXPECT_EQ(entry_of("Get_str:  Count size is $06"), "[00000000]              Get_str:  Count size is $06\r\n");
    EXPECT_EQ(entry_of("    AA"), "[00000000]                   AA");
    EXPECT_EQ(TraceDepth(), 0);
}

// The texts the readers quote, each met by the module or a damaged copy of
// it (but the two that no caller can reach: a block end read where no 0xF9
// stands, and an NI record read where no 0xE8 stands, since the walks call
// those readers only at those bytes): each byte in turn made an invalid number (0x89), a number too large
// (0x85) or a bad name length (0x80), the module cut at each byte, a type
// record longer than the type buffer and a parenthesised number without
// its end.
TEST_F(LoaderTraceTest, Ieee695ReadersWriteTheirTextsOnEveryPath)
{
    const std::string good = ieee695_module();
    std::vector<std::string> variants = {good};
    for (size_t at = 0; at < good.size(); ++at) {
        for (char b : {'\x89', '\x85', '\x80', '\xE2', '\xF9', '\x05'}) {
            std::string v = good;
            v[at] = b;
            variants.push_back(v);
        }
        variants.push_back(good.substr(0, at));
    }
    // A type record of 4100 further bytes, and a number opened by a
    // parenthesis that is never closed.
    std::string long_type = good;
    long_type.insert(good.find("\xF2\x84\x00\x00\x01\x01\xCE\x01S", 0, 9) + 9, std::string(4100, '\x01'));
    variants.push_back(long_type);
    std::string open = good;
    open[good.find("\xE2\xD7\x07", 0, 3) + 3] = '\xBE';
    variants.push_back(open);
    // Addresses least significant byte first; a working register past W7.
    std::string lsb = good;
    lsb[good.find("\xEC\x08\x02\xCC", 0, 4) + 3] = '\xCD';
    variants.push_back(lsb);
    std::string w8 = good;
    w8[good.find("\xE2\xD7\x07", 0, 3) + 2] = '\x08';
    variants.push_back(w8);

    std::set<std::string> seen;
    for (const std::string& v : variants) {
        ResetLoaderTrace();
        SetTraceSwitches(true, false);
        dir.write("v.695", v);
        LoadFile(kIeee695Slot, dir.file("v.695"), true, 20);
        for (const std::string& text : trace_texts())
            seen.insert(text);
    }
    // Reading a file that is not open.
    ResetLoaderTrace();
    SetTraceSwitches(true, false);
    const LoaderSlot* slot = GetLoaderSlot(kIeee695Slot);
    slot->read();
    slot->debug();
    for (const std::string& text : trace_texts())
        seen.insert(text);

    const char* const quoted[] = {
        "Get_str:  Count size is $", "Get_HexNumber:", "skip_numbers: Skipping following numbers:",
        "Get_mb: Get Module Begin Info", "GET_AD: Reading Addressing info ... ", "GET_AS: Reading AS?...",
        "GET_ASI: ", "GET_ASN: ", "GET_NI: ", "GET_NN: ", "GET_TY:", "get_atn: ", "get_ati: ",
        "GET_AT: Get Attribute(Warning - only sets index)...", "SKIP_MISCELLANEOUS RECORDS",
        "GET_BB: Reading Block type ... ", "GET_SB (Section Begin): ", "GET_LD:", "SEND_LOAD:",
        "GET_RE: Replicate Command...", "DEBUG_DLL_OPEN_695: Opening IEEE695 File and verifying Format.",
        "DEBUG_DLL_LOAD_695: Loading binary information...", "DEBUG_DLL_CLOSE_695: Closing IEEE695 File...",
        "Error - Cant find expression ending.", "Error - String couldn't be found.",
        "Error. Byte was not BB (Begin Block). Byte was $",
        "Error reading Bits per MAU.", "Error reading MAUs per address.",
        "Error - ASW working register index too large.", "Error - Invalid ASW working register value.",
        "Error - ASW value to assign to working register is invalid.", "Error - ASG - Reading code execution start.",
        "Error ASP 1 (Binary Load Pointer) - Invalid number.", "Error ASP 2 (Binary Load Pointer) - Invalid number.",
        "Error ASS 1 (Size of Section) - Invalid number.", "Error ASS 2 (Size of Section) - Invalid number.",
        "ERROR - AS", " Unknown AS type.", "Error - Not an AS Command. Data_Byte=$",
        "Error - AS Type was not I it was $", "Error - AS Type was not N it was $", "Error - Not an AT Command.",
        "Error - AT type is not I.", "Error - AT type is not N.",
        "Error - Encoding is not NN.", "Error - Not TY Type.", "Error - Record type is not N ($CE).",
        "Error - While reading RE (repetition) value.", "Error - While reading SB (Section Number) value.",
        "Error - 695 File is not open.", "Error! ", "Closed.", "Success. File is open and valid.",
        "TRUE! Success. Name_Str='", "TRUE! Hexnumber = data_byte = $", "TRUE! reading hexnumber=$", "data_byte=$",
        "skipped hexnumber=$", "Number not skipped.", "String1 Read = '", "String2 Read = '", "TRUE. Success!",
        "Block Type = $", "Block Length = $", "Block Name = '", "GET_BB = TRUE", "GET_BE: Block end read properly.",
        "Bits per MAU = ", "MAUs per Max Address = ", "Addresses are MSB First.", "Addresses are LSB First.",
        "TRUE! Success!", "Load stopped because ASG command encountered.",
        "Warning - ASG Code Execution Start Record Ignored($", "ASP - Binary Load pointer set to $",
        " in section $", "Warning - ASS (Size of Section) Ignored.(Section $", "  Value $",
        "ASW (Working Register) set. WVAR[$", "Warning - AS", " Ignored.(Section $", "TRUE. (GET_AS)",
        "ASI Index Ignored.($", "ASN Index Ignored.($", "Address = $", "NI Index Ignored.($", "NN Index Ignored.($",
        "Name_str ='", "ati Index Ignored.($", "ati Type = $", "ati Attribute = $", "Done Reading ati Record.",
        "ATN Index Ignored.($", "ATN Type = $", "ATN Attribute = $", "Stack Offset = $", "Register Number = $",
        "Source Line Number = $", "Source Line Column = $", "Locked Register Number = $", "ATN_X[$",
        "Ignored - Miscellaneous Record String.", "Done Reading ATN Record.", "SKIPPING routine ",
        "Done skipping miscellaneous records.", "GET_AT: Warning - Doesn't support all AT types.",
        "AT Byte ($C0..$DF) = $", "AT Hexnumber = $", "AT Hexnumber2 = $", "Index = $", "AT Hexnumber3 = $",
        "Warning - Ignoring Name Index.", "Additional (More_bytes) Type Info = ",
        "Success/Warning - Ignoring Properly read SB value($", "Success - Attempt Read Length=$",
        " - Actual Load Length=$", "Bytes : ", "Exiting - no more data.($",
        "Send_load_continue=TRUE  Address_Remaining=$", "Send_load_continue=FALSE  Address_Remaining=$",
        "Success - Repeat_load=$", "Debug_Dll_Load_Address = $", "Seeking to IEEE File byte location $",
        "Repeat Load Decremented($", "Another Successful load (and load_continue=TRUE).", "Exiting.", "Done.",
        "Opening IEEE695 File: ", "Error reading block type (hexnumber).", "Error reading block length.",
        "Error reading block name.", "Error - Reading symbol name index.",
        "Error - Reading expression value for symbol.", "Error - While reading Name.",
        "Error - While reading name index number.", "Error - Reading TY type index.", "Error - Reading name index.",
        "Error reading type information.", "Error while reading additional typing information.",
        "Error Reading Stack Offset.", "Error Reading Register Number.", "Error Reading Source Line Number.",
        "Error Reading Source Line Column.", "Error Reading Locked Register Number.",
        "Error - Done Reading ATN Record.", "Error reading Miscellaneous record string.", "While reading attribute.",
        "Error - while reading type.", "Error - while reading index.", "Error skipping routine.",
        "Error - Reading hexnumber.", "Error - Reading Index.", "Error Reading AT information.",
        "Error - ACK - More bytes are too long",
        // The debug and external parts.
        "Function DEBUG_DLL_DEBUG_695 ...", "Function DEBUG_READ_DEBUG_SECTION ...",
        "Beginning to read externals section...", "Seeking to IEEE WVAR[4] Section - File byte location $",
        "Seeking to IEEE WVAR[3] Section - File byte location $", "Block type $", " found. (Length = $",
        "Warning. Current File position is $", " and should be $",
        "Character is not BeginBlock. End of debug Section.", "Skipping Assembly Module. Seeking to byte $",
        "Warning - ASX Ignored.", "Warning - NX Not Supported.", "Warning - WX Values Ignored.",
        "Error - While reading NX index value.", "Error - While reading NX String Name.",
        "Error - Unknown Character Detected($", "Done reading ATI/ASI value in Externals Section.",
        "Error Reading Debug Section...", "Error Reading Externals Section...", "Error - IEEE695 File is not open",
    };
    std::vector<std::string> missing;
    for (const char* q : quoted)
        if (std::none_of(seen.begin(), seen.end(), [&](const std::string& t) { return t.find(q) != std::string::npos; }))
            missing.push_back(q);
    EXPECT_EQ(missing, std::vector<std::string>{});
}

// A line program unit: version 2, minimum instruction length 1, is_stmt on,
// line base -5, line range 14, opcode base 14 (opcode 13 is a standard
// opcode of two operands that DWARF 2 does not know), the directories and
// file entries given, then the program.
std::string line_unit(const std::string& directories, const std::string& files, const std::string& program,
                      uint16_t version = 2)
{
    std::string header = std::string("\x01\x01\xFB\x0E\x0E", 5) +
                         std::string("\x00\x01\x01\x01\x01\x00\x00\x00\x01\x00\x00\x01\x02", 13) + directories +
                         '\0' + files + '\0';
    std::string rest = Be16(version) + Be32(static_cast<uint32_t>(header.size())) + header + program;
    return Be32(static_cast<uint32_t>(rest.size())) + rest;
}

std::string extended(const std::string& body, size_t length) { return std::string(1, '\0') + Uleb(length) + body; }

TEST_F(LoaderTraceTest, DwarfLineProgramTraceFollowsItsOpcodes)
{
    const std::string program =
        extended("\x02" + Be32(0x8000), 5) +          // set_address
        "\x01" +                                        // copy: a row at line 1
        "\x4F" +                                        // special 79: address +4, line +4
        "\x02\x05" + "\x03" + Sleb(-2) + "\x04\x02" + "\x05\x07" + "\x06" + "\x07" + "\x08" + "\x09" + Be16(0x100) +
        "\x01" +                                        // a row of file 2, line 3
        "\x0A" + "\x0B" + "\x0C\x03" + "\x0D" + Uleb(129) + Uleb(2) +   // skipped: 10 to 12, and 13 unknown
        extended(std::string("\x03" "c.c\0\x00\x00\x00", 8), 8) +     // define_file
        extended(std::string("\x03" "d.c\0\x01\x00\x00\x0A", 9), 9) +  // through a directory, a byte long
        extended("\x04\x05\x0A", 3) +                   // discriminator, a byte long
        extended("\x80\xAA", 2) +                       // an unknown extended opcode
        extended("\x02" + Be32(0x9000), 3) +             // set_address with a length that is not its own
        "\x03" + Sleb(-3) + "\x01" + "\x13" +            // line 0: a copy and a special opcode add nothing
        extended(std::string("\x01\x0A", 2), 2);        // end_sequence one byte short of its length
    const std::string lines = line_unit(std::string("inc\0", 4),
                                        std::string("a.c\0\x00\x00\x00" "b.h\0\x01\x05\x64", 14), program) +
                              line_unit("", "", extended("\x01", 1)) + line_unit("", "", "", 1);
    ElfImage image;
    image.segments.push_back({0x8000, 0x8000, std::string(16, '\x01')});
    image.sections.push_back({".text", std::string(16, '\x01'), 1, 6, 0x8000});
    // The smallest unit the reader takes: a compile unit of the C language.
    image.sections.push_back({".debug_abbrev", std::string("\x01\x11\x00\x13\x0B\x00\x00\x00", 8)});
    const std::string unit = Be16(2) + Be32(0) + std::string("\x04\x01\x01", 3);
    image.sections.push_back({".debug_info", Be32(static_cast<uint32_t>(unit.size())) + unit});
    image.sections.push_back({".debug_line", lines});
    dir.write("lines.elf", BuildElf(image));
    Load load = LoadFile(kElfSlot, dir.file("lines.elf"));
    EXPECT_EQ(load.error, 21);  // the third unit's version

    expect_in_order(trace_texts(), {
        "ANALYZE_DEBUG_LINE - Start *********************************************",
        "ANALYZE_DEBUG_LINE - Processing Header #0",
        "srh_unit_length=",
        "End_Machine=",
        "Elf Dwarf Version srh_version=2",
        "srh_header_length=",
        "begin_machine=",
        "srh_minimum_instruction_length=1",
        "srh_default_is_stmt1",
        "srh_line_base=-5",
        "srh_line_range=14",
        "srh_opcode_base=14  (NUMBER OF STANDARD OPCODES+1)",
        "srh_standard_opcode_lengths[0]=0  (opcode #1)",
        "srh_standard_opcode_lengths[12]=2  (opcode #13)",
        "srh_include_directories[0]=inc",
        "srh_file_names[0]=a.c",
        "srh_directory_index[0]=0",
        "srh_time[0]=0",
        "srh_length[0]=0",
        "srh_file_names[1]=b.h",
        "srh_directory_index[1]=1",
        "srh_time[1]=5",
        "srh_length[1]=100",
        "Extended Opcode : DW_LNE_set_address = $00008000",
        "Standard Opcode : DW_LNS_copy : Add debug line to 'Matrix'",
        "ADD: Address=$00008000 File=1    Line=1    Column=0   is_stmt=TRUE  basic_block=FALSE end_sequence=FALSE "
        "epilogue_begin=FALSE prologue_end=FALSE sr_isa=0",
        "Special Opcode $4F : Adjust state machine by formula : sr_address = $00008004 sr_line = 5",
        "ADD: Address=$00008004 File=1    Line=5",
        "Standard Opcode : DW_LNS_advance_pc : sr_address = $00008009",
        "Standard Opcode : DW_LNS_advance_line : sr_line = 3",
        "Standard Opcode : DW_LNS_set_file : sr_file = 2",
        "Standard Opcode : DW_LNS_set_column : sr_column = 7",
        "Standard Opcode : DW_LNS_negate_stmt : sr_is_stmt = FALSE",
        "Standard Opcode : DW_LNS_set_basic_block : sr_basic_block = TRUE",
        "Standard Opcode : DW_LNS_const_add_pc : sr_address = $0000801A",
        "Standard Opcode : DW_LNS_fixed_advance_pc : WARNING UNTESTED : sr_address = $0000811A",
        "Standard Opcode : DW_LNS_copy : Add debug line to 'Matrix'",
        "ADD: Address=$0000811A File=2    Line=3    Column=7   is_stmt=FALSE basic_block=TRUE  end_sequence=FALSE",
        "Standard Opcode : UNSUPPORTED : Potential DW_LNS_set_prologue_end",
        "Standard Opcode : UNSUPPORTED : Potential DW_LNS_set_epilogue_begin",
        "Standard Opcode : UNSUPPORTED : Potential DW_LNS_set_isa",
        "Value Read = $3",
        "Standard Opcode : UNSUPPORTED : UNKNOWN!!!!!!!!!!! ($0D)",
        "Value Read = $81",
        "Value Read = $2",
        "Extended Opcode : DW_LNE_define_file ",
        "srh_file_names[2] {fullpath} =c.c",
        "file_index_total = 3",
        "file_index_total_this_cunit = 3",
        "Extended Opcode : DW_LNE_define_file ",
        "srh_file_names[3] {viaincludes} =d.c",
        "file_index_total = 4",
        "ERROR 42389C - File pointer is not where we expect@@@@",
        "Standard Opcode : UNSUPPORTED : Potential DW_LNS_set_prologue_end",
        "Extended Opcode : DW_LNE_set_discriminator : Discriminator = $5 - warning unused",
        "ERROR 42389D - File pointer is not where we expect@@@@",
        "ERROR - UNKNOWN EXTENDED LINE OPCODE 128!!!!!!!!!!!!!",
        "Extended Opcode : DW_LNE_set_address = $00009000",
        "ERROR 42389B - File pointer is not where we expect@@@@",
        "Standard Opcode : DW_LNS_advance_line : sr_line = 0",
        "Standard Opcode : DW_LNS_copy : Ignored : Line number is 0.",
        "Special Opcode $13 : Adjust state machine by formula : WARNING : Ignored : Line number is 0.",
        "Extended Opcode : DW_LNE_end_sequence : WARNING doesn't do anything yet",
        "ERROR 42389A - File pointer is not where we expect@@@@",
        "Standard Opcode : UNSUPPORTED : Potential DW_LNS_set_prologue_end",
        // A unit without directories and files.
        "ANALYZE_DEBUG_LINE - Processing Header #1",
        "There is no Include Directories",
        "There are no Source Files for this compiled unit.",
        "Extended Opcode : DW_LNE_end_sequence : WARNING doesn't do anything yet",
        // A unit of version 1 stops the run.
        "ANALYZE_DEBUG_LINE - Processing Header #2",
        "ERROR!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!",
    });
    EXPECT_EQ(TraceDepth(), 0);
}

}  // namespace
}  // namespace loader_test
