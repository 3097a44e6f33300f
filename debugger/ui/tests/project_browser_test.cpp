// The project browser's trees over hand-made tables: books, members and
// dimensions, two-core folders, the open and closed pictures, qualified
// names, the popups' greying and their exact command texts.
#include <gtest/gtest.h>

#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/type_table.h"
#include "debugger/ui/model/project_browser.h"
#include "debugger/ui/tests/ui_fixture.h"

namespace {

// Checks the tree model of the project browser against debug tables built by hand. The fixture
// links source files into the global tables and hangs function and variable records on them;
// BuildProjectTreeModel then turns those tables into three trees of items, so the tables must be
// complete before it is called. The tests flatten the trees to compare them, or look up an item by
// its text and pass it to the naming, popup and command functions. The extension query and the
// two-core flags are shared state, reset before and after a test.
bool offers_xref(std::string_view command) { return command == "xref"; }

class ProjectBrowserModel : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        SetExtensionCommandQuery(nullptr);
        SetTwoCoreFlags(0);
        // The file list becomes alpha.c, its duplicate, then beta.c on core 1. The duplicate must
        // leave no second alpha.c in the trees.
        SourceFileRecord* a = NewSourceFile();
        a->name = "alpha.c";
        SourceFileRecord* dup = NewSourceFile();
        dup->name = "alpha.c";
        dup->flags = FILE_DUPLICATE;
        SourceFileRecord* b = NewSourceFile();
        b->name = "beta.c";
        b->core = 1;
        a->next = dup;
        dup->next = b;
        Tables().files = a;
        function(a, "main", "void", 0x4010, 12);
        // The function named "." is there to be left out: no expected tree has an entry for it.
        function(a, ".", "", 0x4100, 0);
        function(b, "scale", "int k", 0x4200, 3);
        // A structure { int a; struct { char b; } inner; } through its tag.
        StructTypeRecord* innerTag = NewStructType();
        // A member list ends with an empty record, as the outer structure's list does below.
        innerTag->members = {record("b", SC_MOS, TYPE_CHAR), VariableRecord{}};
        StructTypeRecord* outerTag = NewStructType();
        VariableRecord inner = record("inner", SC_MOS, TYPE_STRUCT);
        // The tag is set before inner is copied into the outer member list; set afterwards, it
        // would miss the copy and b would not appear below inner.
        inner.descriptor.tag = innerTag;
        outerTag->members = {record("a", SC_MOS, TYPE_INT), inner, VariableRecord{}};
        VariableRecord v = record("v", SC_FIXEXT, TYPE_STRUCT);
        v.descriptor.tag = outerTag;
        // Two array levels go with two descriptor words: {4, 2} is shown as grid[4][2].
        VariableRecord grid = record("grid", SC_FIXEXT, AddDerivationLevel(AddDerivationLevel(TYPE_INT, LEVEL_ARRAY), LEVEL_ARRAY));
        grid.descriptor.words = {4, 2};
        // The storage classes decide where a name appears. The SC_FIXEXT variables v, grid and
        // ratio are expected both under their file and at the root of the Variables tree, the
        // SC_FIX variable count only under its file, and the SC_TTYPE name word_t in neither.
        scope(a, {v, grid, record("ratio", SC_FIXEXT, 41), record("count", SC_FIX, TYPE_INT),
                  record("word_t", SC_TTYPE, TYPE_INT)});
        scope(b, {record("hidden", SC_FIX, TYPE_INT)});
    }
    void TearDown() override
    {
        // Clears the settings a test may have changed, so that a later test does not inherit the
        // xref query or the per-core folders.
        SetExtensionCommandQuery(nullptr);
        SetTwoCoreFlags(0);
        UiTest::TearDown();
    }
    static VariableRecord record(const char* name, uint8_t storageClass, uint32_t type)
    {
        VariableRecord r;
        r.name = name;
        r.storageClass = storageClass;
        r.type = type;
        r.value = 0x1000;
        return r;
    }
    // Adds a function whose entry address and line sit in its start node. The line returns in the
    // go command (12 for main) and the address in the information text.
    void function(SourceFileRecord* f, const char* name, const char* args, uint32_t address, uint16_t line)
    {
        FunctionRecord* fn = NewFunctionRecord();
        fn->file = f;
        fn->name = name;
        fn->argumentText = NewTableText(args);
        fn->returnText = NewTableText("int ");
        fn->startNode = NewDebugNode();
        fn->startNode->address = address;
        fn->startNode->line = line;
        append(f, fn);
    }
    // Adds variables through a function record without a name. The table gets an empty record at
    // its end, and variablesEnd points at that record, not past it.
    void scope(SourceFileRecord* f, std::vector<VariableRecord> variables)
    {
        FunctionRecord* fn = NewFunctionRecord();
        fn->file = f;
        fn->table = std::move(variables);
        fn->table.push_back(VariableRecord{});
        // These pointers go into the vector's own storage, so they are taken after the last
        // push_back; a later growth of the table would leave them dangling.
        fn->variables = fn->table.data();
        fn->variablesEnd = &fn->table.back();
        append(f, fn);
    }
    static void append(SourceFileRecord* f, FunctionRecord* fn)
    {
        // Following the address of the link treats an empty list and a filled one alike. Adding at
        // the end keeps the order of the calls in SetUp, which the expected trees rely on.
        FunctionRecord** at = &f->functions;
        while (*at != nullptr)
            at = &(*at)->next;
        *at = fn;
    }
    // The item path's texts, as "a/b/c" per item in depth-first order.
    static void outline(const std::vector<std::unique_ptr<ProjectTreeItem>>& items, const std::string& prefix,
                        std::vector<std::string>& out)
    {
        for (const auto& i : items) {
            out.push_back(prefix + i->text + " #" + std::to_string(i->image));
            outline(i->children, prefix + "  ", out);
        }
    }
    // Depth-first search for the exact text, dimensions and arguments included; the first match
    // wins and null means none. The pointer belongs to the tree, so the ProjectTrees must outlive
    // it.
    static const ProjectTreeItem* find(const std::vector<std::unique_ptr<ProjectTreeItem>>& items,
                                       const std::string& text)
    {
        for (const auto& i : items) {
            if (i->text == text)
                return i.get();
            if (const ProjectTreeItem* f = find(i->children, text))
                return f;
        }
        return nullptr;
    }
};

TEST_F(ProjectBrowserModel, TheThreeTreesHoldFilesFunctionsAndGlobals)
{
    const ProjectTrees t = BuildProjectTreeModel();
    std::vector<std::string> files, functions, variables;
    outline(t.files, "", files);
    outline(t.functions, "", functions);
    outline(t.variables, "", variables);
    const std::vector<std::string> expected_files = {
        "alpha.c #2",     "  Functions #6", "    main(void) #4", "  Variables #8", "    v #11",
        "      a #10",    "      inner #11", "        b #10",   "    grid[4][2] #11", "    ratio #10",
        "    count #10",  "beta.c #2",      "  Functions #6",   "    scale(int k) #4", "  Variables #8",
        "    hidden #10",
    };
    EXPECT_EQ(files, expected_files);
    EXPECT_EQ(functions, (std::vector<std::string>{"main(void) #4", "scale(int k) #4"}));
    // Only extern definitions at the root of the Variables tree.
    EXPECT_EQ(variables, (std::vector<std::string>{"v #11", "  a #10", "  inner #11", "    b #10", "grid[4][2] #11",
                                                   "ratio #10"}));
    // Two cores: per-core folders, expanded.
    SetTwoCoreFlags(0x08);
    const ProjectTrees two = BuildProjectTreeModel();
    // The sizes are asserted before indexing, since a missing folder would otherwise be read out
    // of bounds.
    ASSERT_EQ(two.files.size(), 2u);
    EXPECT_EQ(two.files[0]->text, "Core 0 Source Files");
    EXPECT_EQ(two.files[1]->text, "Core 1 Source Files");
    EXPECT_TRUE(two.files[0]->expanded);
    ASSERT_EQ(two.files[1]->children.size(), 1u);
    EXPECT_EQ(two.files[1]->children[0]->text, "beta.c");
    EXPECT_EQ(two.functions[1]->text, "Core 1 Functions");
    EXPECT_EQ(two.functions[0]->children[0]->text, "main(void)");
    // No source file: no tree.
    Tables().files = nullptr;
    // Emptying the head of the file list is enough, although the function records still exist.
    EXPECT_TRUE(BuildProjectTreeModel().empty());
}

TEST_F(ProjectBrowserModel, PicturesOpenAndClose)
{
    struct Case {
        TreeItemKind kind;
        int closed, open;
    };
    const Case cases[] = {
        {TreeItemKind::FunctionsBook, IMG_FUNCTIONS_BOOK, IMG_OPEN_FUNCTIONS_BOOK},
        {TreeItemKind::VariablesBook, IMG_VARIABLES_BOOK, IMG_OPEN_VARIABLES_BOOK},
        {TreeItemKind::FilesFolder, IMG_CLOSED_FOLDER, IMG_OPEN_FOLDER},
        {TreeItemKind::FunctionsFolder, IMG_FUNCTION, IMG_OPEN_FUNCTIONS},
        {TreeItemKind::File, IMG_CLOSED_FILE, IMG_OPEN_FILE},
        {TreeItemKind::Variable, IMG_STRUCTURE, IMG_STRUCTURE},  // keeps its picture
    };
    for (const Case& c : cases) {
        ProjectTreeItem item;
        item.kind = c.kind;
        item.image = c.closed;
        EXPECT_EQ(ExpandedImage(item, true), c.open) << static_cast<int>(c.kind);
        EXPECT_EQ(ExpandedImage(item, false), c.closed) << static_cast<int>(c.kind);
    }
}

TEST_F(ProjectBrowserModel, PopupsGreyAndBuildExactCommands)
{
    const ProjectTrees t = BuildProjectTreeModel();
    const ProjectTreeItem* member = find(t.variables, "b");
    const ProjectTreeItem* fileMember = find(t.files, "b");
    const ProjectTreeItem* main = find(t.functions, "main(void)");
    const ProjectTreeItem* grid = find(t.variables, "grid[4][2]");
    // The lookups are checked here because the lines below dereference them.
    ASSERT_TRUE(member && fileMember && main && grid);
    // The name is joined from the parents down: b in inner in v gives v.inner.b. For grid the
    // dimensions shown in the tree are dropped.
    EXPECT_EQ(QualifiedName(*member), "v.inner.b");
    EXPECT_EQ(QualifiedName(*fileMember), "v.inner.b");  // the walk stops at the book
    EXPECT_EQ(QualifiedName(*grid), "grid");
    struct Case {
        const ProjectTreeItem* item;
        int command;
        const char* text;
    };
    // Commands name a function as main(), without the argument text of the tree. Evaluate and the
    // monitors take the qualified name, but the cross reference takes the member's own name, b. A
    // command that does not suit the item gives an empty text.
    const Case cases[] = {
        {main, TREE_BREAK_ON_ENTRY, "break /e main()"}, {main, TREE_GOTO_ENTRY, "go main():12"},
        {main, TREE_FUNCTION_XREF, "xref main()"},      {member, TREE_EVALUATE, "eval v.inner.b"},
        {member, TREE_MONITOR, "monit v.inner.b"},      {member, TREE_REAL_TIME, "rmonit v.inner.b"},
        {member, TREE_VARIABLE_XREF, "xref b"},         {main, TREE_EVALUATE, ""},
        {member, TREE_GOTO_ENTRY, ""},                  {t.files[0].get(), TREE_MONITOR, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TreeCommandText(c.command, *c.item), c.text) << c.command;
    // Update greyed for arrays, structures and floating types; cross
    // references only when an extension offers "xref".
    auto enabled = [](const ProjectTreeItem& item, int command) {
        for (const TreePopupItem& i : TreePopupItems(item))
            if (i.command == command)
                return i.enabled;
        return false;
    };
    EXPECT_TRUE(enabled(*member, TREE_UPDATE));
    EXPECT_FALSE(enabled(*grid, TREE_UPDATE));
    EXPECT_FALSE(enabled(*find(t.variables, "v"), TREE_UPDATE));
    EXPECT_FALSE(enabled(*find(t.variables, "ratio"), TREE_UPDATE));
    EXPECT_FALSE(enabled(*main, TREE_FUNCTION_XREF));
    EXPECT_FALSE(enabled(*member, TREE_VARIABLE_XREF));
    SetExtensionCommandQuery(&offers_xref);
    EXPECT_TRUE(enabled(*main, TREE_FUNCTION_XREF));
    EXPECT_TRUE(enabled(*member, TREE_VARIABLE_XREF));
    EXPECT_TRUE(TreePopupItems(*t.files[0]).empty());
    EXPECT_TRUE(TreePopupItems(*t.files[0]->children[0]).empty());  // a book
    // The two blanks after int are expected: the return text already ends in one.
    EXPECT_EQ(FunctionInfoText(*main->function), "int  main(void) at 0x4010 in (alpha.c)");
}

TEST_F(ProjectBrowserModel, LongNamesStayInsideTheCommandBuffer)
{
    // Parent and child have 1000 characters each, so the joined name would take 2001 with its dot.
    // Both the name and the whole command, its "monit " included, are cut to exactly the capacity.
    VariableRecord long_one = record("x", SC_FIXEXT, TYPE_INT);
    long_one.name = std::string(1000, 'n');
    auto parent = ProjectVariableItem(long_one);
    auto child = ProjectVariableItem(long_one);
    // The parent link is a plain pointer, so parent has to stay alive while the child's name is
    // built.
    child->parent = parent.get();
    EXPECT_EQ(QualifiedName(*child).size(), TREE_COMMAND_CAPACITY);
    EXPECT_EQ(TreeCommandText(TREE_MONITOR, *child).size(), TREE_COMMAND_CAPACITY);
}

}  // namespace
