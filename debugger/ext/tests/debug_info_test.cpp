// The debug-information queries on a program built by the kit: name lists,
// "" against NULL, statics found only with their file, sized lists, enum
// texts into the caller's buffer, lines and sections.
#include <cstdlib>
#include <cstring>
#include <set>

#include "debugger/ext/kivext.h"
#include "debugger/ext/tests/ext_fixture.h"
#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/program_lookups.h"
#include "debugger/kernel/registers.h"
#include "debugger/kernel/testing/sim_target_layer.h"
#include "debugger/kernel/tests/load_fixture.h"

namespace {

// Unpacks a list of NUL-terminated strings that ends with an empty one, so "add\0main\0\0" gives
// two names, and frees it. Null also gives an empty vector; a test that must tell the two apart
// compares the pointer itself.
std::vector<std::string> names(char* list)
{
    std::vector<std::string> out;
    if (list == nullptr)
        return out;
    for (const char* p = list; *p != '\0'; p += std::strlen(p) + 1)
        out.emplace_back(p);
    std::free(list);
    return out;
}

// Takes ownership of the string and frees it. Null becomes "(null)", which keeps it distinct from
// an empty result.
std::string text(char* heap)
{
    std::string out = heap != nullptr ? heap : "(null)";
    std::free(heap);
    return out;
}

class DebugInfo : public ExtTest {
protected:
    // Tests that need a program call this first. It returns void because the ASSERT macros leave
    // the function they stand in with a plain return.
    void load()
    {
        // Static, so the program is built once per process, while the load command below runs for
        // each test that calls this.
        static load_test::Built built = load_test::build(
            std::string(VT_SOURCE_DIR) + "/debugger/ext/tests/programs/queries.c",
            test_support::process_scratch_directory("vt-ext-programs"));
        ASSERT_FALSE(built.program.empty()) << built.log;
        run("load " + built.program);
        ASSERT_NE(Tables().files, nullptr);
        // Queries by file use the name as the loaded tables spell it, not a path put together
        // here.
        file = Tables().files->name;
    }
    std::string file;
};

// Leaves out load() on purpose: the queries must cope with empty tables, giving null for lists and
// 0 for counts and lookups.
TEST_F(DebugInfo, NoProgramGivesNoLists)
{
    EXPECT_EQ(GetFunctionList(nullptr), nullptr);
    EXPECT_EQ(GetFileList(), nullptr);
    EXPECT_EQ(GetVarList(nullptr), nullptr);
    EXPECT_EQ(GetSectionCount(), 0);
    uint32_t address = 0;
    EXPECT_EQ(GetFunctionStartAddress("main", nullptr, &address), 0);
}

TEST_F(DebugInfo, FilesFunctionsAndVariables)
{
    load();
    EXPECT_EQ(names(GetFileList()).front(), file);
    const std::vector<std::string> functions = names(GetFunctionList(nullptr));
    // Compared as a set because the order of the names is not part of the check. The list for the
    // one file is then compared as a vector, so it must keep the same order.
    EXPECT_EQ(std::set<std::string>(functions.begin(), functions.end()),
              (std::set<std::string>{"add", "noargs", "main"}));
    EXPECT_EQ(names(GetFunctionList(file.c_str())), functions);
    EXPECT_TRUE(names(GetFunctionList("other.c")).empty());

    // An empty string means a known function without arguments; null means that there is no such
    // function.
    EXPECT_EQ(text(GetFunctionArgs(nullptr, "noargs")), "");
    EXPECT_EQ(text(GetFunctionArgs(nullptr, "nosuch")), "(null)");
    EXPECT_NE(text(GetFunctionArgs(file.c_str(), "add")).find('b'), std::string::npos);

    uint32_t start = 0, end = 0;
    ASSERT_EQ(GetFunctionStartAddress("add", nullptr, &start), 1);
    EXPECT_EQ(start, FindFunctionByName("add", nullptr)->startNode->address);
    ASSERT_EQ(GetFunctionAddressRange("add", nullptr, &start, &end), 1);
    EXPECT_LT(start, end);
    int32_t first = 0, last = 0;
    ASSERT_EQ(GetFunctionLineRange("main", nullptr, &first, &last), 1);
    // This line number, like 24 and 25 below, is tied to the layout of queries.c, so moving lines
    // in that source means changing them here.
    EXPECT_EQ(first, 21);

    // Lines with and without code.
    uint32_t address = 0;
    ASSERT_EQ(GetLineAddress(file.c_str(), 24, &address), 1);
    EXPECT_GT(address, start);
    EXPECT_EQ(GetLineAddress(file.c_str(), 25, &address), 0);
    EXPECT_EQ(GetLineAddress("other.c", 24, &address), 0);

    // A static of the file: only with the file named; the file's own list
    // and the global lookup see it.
    EXPECT_EQ(GetVarAddress("hidden", nullptr, &address), 0);
    EXPECT_EQ(GetVarAddress("hidden", file.c_str(), &address), 1);
    EXPECT_NE(GetGlobalVariable("hidden", nullptr), nullptr);
    const std::vector<std::string> globals = names(GetVarList(nullptr));
    EXPECT_EQ(std::count(globals.begin(), globals.end(), "hidden"), 0);
    const std::vector<std::string> fileVariables = names(GetFileVariables(file.c_str()));
    EXPECT_EQ(std::count(fileVariables.begin(), fileVariables.end(), "hidden"), 1);
    // The first list has already been freed by names(), so a second query must deliver the same
    // names in a list of its own.
    EXPECT_EQ(names(GetFileVariables(file.c_str())), fileVariables);
    EXPECT_EQ(GetFileVariables(nullptr), nullptr);

    // Selection goes by size in bytes, here 2, so fourbytes, whose size is checked as 4 below,
    // must be absent.
    const std::vector<std::string> sized = names(GetSizedVarList(nullptr, 2));
    EXPECT_EQ(std::set<std::string>(sized.begin(), sized.end()),
              (std::set<std::string>{"counter", "twobytes", "pointer"}));
    KivVarInformation information{};
    ASSERT_EQ(GetVarInformation("fourbytes", nullptr, &information), 1);
    EXPECT_EQ(information.size, 4u);
    ASSERT_EQ(GetVarAddress("fourbytes", nullptr, &address), 1);
    EXPECT_EQ(information.address, address);
    EXPECT_EQ(GetVarInformation("fourbytes", nullptr, nullptr), 0);
}

TEST_F(DebugInfo, EnumTextsGoIntoTheCallersBuffer)
{
    load();
    uint32_t address = 0;
    ASSERT_EQ(GetVarAddress("paint", nullptr, &address), 1);
    KivVarInformation information{};
    ASSERT_EQ(GetVarInformation("paint", nullptr, &information), 1);
    // Writes the enumeration at the width the build gave it. Target words are big-endian, so a
    // byte write into a two-byte variable would change its high half: 5 would be read as 0x05
    // followed by the old low byte.
    auto set = [&](uint32_t value) {
        if (information.size == 1)
            WriteByte(address, value);
        else
            WriteWord(address, value);
    };
    char buffer[64];
    set(5);
    ASSERT_EQ(GetEnumValue("paint", nullptr, buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "GREEN");
    set(3);
    // The value 3 has no enumerator. That still counts as success, with a fixed text in place of a
    // name, so the result alone does not prove the value valid.
    ASSERT_EQ(GetEnumValue("paint", file.c_str(), buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "ENUM VALUE OUT OF BOUNDS!!!!");
    // A small buffer takes what fits, and its end stays untouched.
    std::memset(buffer, 'x', sizeof buffer);
    // Size 5 holds four characters and the terminator. Byte 5 keeps its fill, which shows that the
    // write stopped at the given size.
    ASSERT_EQ(GetEnumValue("paint", nullptr, buffer, 5), 1);
    EXPECT_STREQ(buffer, "ENUM");
    EXPECT_EQ(buffer[5], 'x');
    EXPECT_EQ(GetEnumValue("paint", nullptr, nullptr, 5), 0);
    EXPECT_EQ(GetEnumValue("counter", nullptr, buffer, 5), 0);  // not an enumeration
}

TEST_F(DebugInfo, SectionRecords)
{
    load();
    const int32_t count = GetSectionCount();
    ASSERT_GT(count, 0);
    // Three records more than needed, filled with 0xCC, so that writing past the real count would
    // be seen. A capacity of 0 must leave even the first record alone.
    std::vector<KivSectionInfo> records(static_cast<size_t>(count) + 3);
    std::memset(records.data(), 0xCC, records.size() * sizeof(KivSectionInfo));
    EXPECT_EQ(GetSectionInfo(records.data(), 0), 0);
    EXPECT_EQ(records[0].flags, 0xCC);
    // The result is the number of records written, not the capacity passed in.
    EXPECT_EQ(GetSectionInfo(records.data(), count + 3), count);
    EXPECT_EQ(records[static_cast<size_t>(count)].flags, 0xCC);
    // Records come in the order of the kernel's section chain, so both are walked in step.
    const LoadedSection* section = Tables().sections;
    for (int32_t i = 0; i < count; ++i, section = section->next) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(&records[static_cast<size_t>(i)]);
        // The physical address is put together byte by byte, lowest first, to pin the record's
        // layout: 00 80 0F 00 would be 0x0F8000. The top byte is cast before the shift to keep it
        // out of the sign bit of an int.
        EXPECT_EQ(bytes[4] | bytes[5] << 8 | bytes[6] << 16 | static_cast<uint32_t>(bytes[7]) << 24,
                  section->physical);
        // Names are cut to 14 characters and must still be terminated, since the string is built
        // from a plain pointer.
        EXPECT_EQ(std::string(records[static_cast<size_t>(i)].name), section->name.substr(0, 14));
        // These bytes held 0xCC before the call, so zero shows that they were written and not
        // skipped.
        EXPECT_EQ(bytes[26], 0);
        EXPECT_EQ(bytes[27], 0);
    }
}

// Runs on the simulated chip: the event that stops a run reaches the event
// functions with its number.
TEST_F(DebugInfo, EventFunctionsHearOfTheEventThatStoppedARun)
{
    // The chip and its layer are local to this test and take the place of the fixture's target
    // while it runs.
    SimChip chip(ChipVariant::HCS12);
    SimContext context;
    context.bus = &chip;
    SimTargetLayer sim(chip, context);
    InstallFrameServices(&sim, &TheKivExtensions());
    ResetKernel();
    RefreshRegisters();
    // The extension has to be in the directory before the search, as that is when it is found and
    // loaded.
    const std::string full = place("full", "AUTOLOAD");
    SearchExtensionDir("AUTOLOAD");
    load();
    const int32_t event = AddEventByCommand("break add");
    ASSERT_GT(event, 0);
    // Drops what loading and setting the event logged, so the comparison below sees just the calls
    // made by the run.
    clear_log(full);
    run("go");
    // The order matters: the event is reported after the run starts and before the status returns
    // to 0, and the update comes last.
    EXPECT_EQ(log(full), "status 1;event " + std::to_string(event) + ";status 0;update 4;");
    ResetKernel();
    // Puts the fixture's target back before sim goes out of scope, so the kernel is not left with
    // a layer that no longer exists.
    InstallFrameServices(&target, &TheKivExtensions());
}

}  // namespace
