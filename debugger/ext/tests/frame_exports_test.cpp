// The frame's exports to extensions: the combo-box lists of the program's
// files, functions and variables, the interrupt vector names as a C list,
// and printing through a line source.
#include <algorithm>
#include <cstring>
#include <set>

#include "debugger/ext/kivext.h"
#include "debugger/ext/tests/ext_fixture.h"
#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/tests/load_fixture.h"
#include "debugger/ui/model/list_windows.h"

namespace {

// Records what goes into a dialog's combo box.
class ComboUi : public RecordingFrameUi {
public:
    // One recorded call. The names and the selection are copied, since the reference and the view
    // passed in need not outlive the call.
    struct Fill {
        void* dialog;
        int id;
        std::vector<std::string> names;
        std::string select;
    };
    std::vector<Fill> fills;
    int FillDialogCombo(void* dialog, int id, const std::vector<std::string>& names, std::string_view select) override
    {
        fills.push_back({dialog, id, names, std::string(select)});
        // The answer is the number of names, so a list of one file plus "*.*" gives 2.
        return static_cast<int>(names.size());
    }
};

class FrameExports : public ExtTest {
protected:
    void SetUp() override
    {
        ExtTest::SetUp();
        SetFrameUi(&combos);
    }
    void load()
    {
        // Static, so the program is built once per test process, and later calls only load it
        // again.
        static load_test::Built built =
            load_test::build(std::string(VT_SOURCE_DIR) + "/debugger/ext/tests/programs/queries.c",
                             test_support::process_scratch_directory("vt-ext-programs"));
        ASSERT_FALSE(built.program.empty()) << built.log;
        run("load " + built.program);
        ASSERT_NE(Tables().files, nullptr);
    }
    ComboUi combos;
    int dialog = 0;  // a handle's address
};

TEST_F(FrameExports, ComboListsOfTheProgram)
{
    // No program: nothing, not even "*.*".
    EXPECT_EQ(BrowserListFiles(&dialog, 610, 1), 0);
    ASSERT_EQ(combos.fills.size(), 1u);
    EXPECT_TRUE(combos.fills[0].names.empty());

    // A fatal assertion inside load() leaves only load() itself. This wrapper ends the test too,
    // before Tables().files is dereferenced.
    ASSERT_NO_FATAL_FAILURE(load());
    const std::string file = Tables().files->name;
    // Drops the fill made without a program, so that indices 0 to 5 below match the six calls in
    // order.
    combos.fills.clear();
    // With 1 as the last argument "*.*" follows the program's one file, giving 2; with 0 the file
    // stands alone, giving 1.
    EXPECT_EQ(BrowserListFiles(&dialog, 610, 1), 2);
    EXPECT_EQ(BrowserListFiles(&dialog, 610, 0), 1);
    // Null and "*.*" both select the functions of every file; a name that matches no file of the
    // program gives an empty list.
    EXPECT_EQ(BrowserListFuncs(&dialog, 611, nullptr), 3);
    EXPECT_EQ(BrowserListFuncs(&dialog, 611, "*.*"), 3);
    EXPECT_EQ(BrowserListFuncs(&dialog, 611, "other.c"), 0);
    BrowserListVars(&dialog, 612, file.c_str());
    ASSERT_EQ(combos.fills.size(), 6u);
    EXPECT_EQ(combos.fills[0].dialog, &dialog);
    EXPECT_EQ(combos.fills[0].id, 610);
    EXPECT_EQ(combos.fills[0].names, (std::vector<std::string>{file, "*.*"}));
    EXPECT_EQ(combos.fills[2].names, combos.fills[3].names);
    // Compared as sets, so the order of the functions is left open.
    EXPECT_EQ(std::set<std::string>(combos.fills[2].names.begin(), combos.fills[2].names.end()),
              (std::set<std::string>{"add", "noargs", "main"}));
    const std::vector<std::string>& vars = combos.fills[5].names;
    for (const char* v : {"counter", "twobytes", "pointer", "paint"})
        EXPECT_NE(std::find(vars.begin(), vars.end(), v), vars.end()) << v;
}

TEST_F(FrameExports, InterruptNamesAsAList)
{
    const std::string path = home.file("vectors.int");
    // The comment and the blank line yield no entry. Numbers follow C notation: 0x3E is 62, and
    // 010 is octal, so 8.
    test_support::write_file(path, "; timer\n0x3E timer overflow\n\n010 x\n");
    const KivInterrupt* list = LoadInterrupts(path.c_str());
    ASSERT_NE(list, nullptr);
    std::vector<std::pair<int, std::string>> entries;
    const KivInterrupt* e = list;
    // The list ends at an entry whose description is null, not at a null pointer, so e still
    // points to that last entry after the loop.
    for (; e->description != nullptr; e = e->next)
        entries.emplace_back(e->vector, e->description);
    EXPECT_EQ(entries, (std::vector<std::pair<int, std::string>>{{62, "timer overflow"}, {8, "x"}}));
    EXPECT_EQ(e->next, nullptr);
    EXPECT_EQ(LoadInterrupts(nullptr), nullptr);
    EXPECT_EQ(LoadInterrupts(home.file("none.int").c_str()), nullptr);
    EXPECT_EQ(InterruptNames().size(), 2u);  // the old list stays
    EXPECT_EQ(ShowInterrupts(), 0);          // no window layer: nothing shown
}

const char* no_lines(int32_t) { return nullptr; }

TEST_F(FrameExports, PrintingWithoutAPrinterPrintsNothing)
{
    // The first call lacks the line source, the second the name; each returns 0.
    EXPECT_EQ(KivPrintFile("list", nullptr, 0, 0), 0);
    EXPECT_EQ(KivPrintFile(nullptr, no_lines, 0, 0), 0);
}

}  // namespace
