// The Locals and Globals windows offscreen over a program built by the kit
// and run on the simulated chip: Locals shows a function's arguments and
// locals with their values after a breakpoint, follows a step and a new
// call, and unfolds a structure; Globals lists the file's variables.
#include <QFontMetrics>
#include <QScrollBar>
#include <QTreeWidget>

#include <algorithm>
#include <utility>

#include "debugger/kernel/target_memory.h"
#include "debugger/ui/qt/variable_windows_qt.h"
#include "debugger/ui/tests/qt_program_fixture.h"

namespace {

constexpr const char* variable_windows_main_c =
    "struct pt { int x; int y; };\n"
    "struct pt origin = {3, 4};\n"
    "static int hits;\n"
    "int scale(int n, int k)\n"
    "{\n"
    "    int r;\n"
    "    r = n * k;\n"
    "    return r;\n"
    "}\n"
    "int main(void)\n"
    "{\n"
    "    int i; int t;\n"
    "    t = 0;\n"
    "    for (i = 0; i < 3; ++i)\n"
    "        t = t + scale(i + 5, 2);\n"
    "    hits = t;\n"
    "    return t;\n"
    "}\n";

class VariableWindowsQt : public QtProgramTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(BuildProgram({{"main.c", variable_windows_main_c}}));
        StartFrame();
        run("load " + dir.file("prog.h12"));
    }

    // The texts of a tree, one line per item, a tab per level.
    static std::string texts(QTreeWidgetItem* item, int depth)
    {
        std::string out;
        for (int i = 0; i < item->childCount(); ++i) {
            QTreeWidgetItem* c = item->child(i);
            out += std::string(static_cast<size_t>(depth), '\t') + c->text(0).toStdString() + "\n";
            if (c->isExpanded())
                out += texts(c, depth + 1);
        }
        return out;
    }
    static std::string texts(QTreeWidget* tree) { return texts(tree->invisibleRootItem(), 0); }
    // The item whose text starts with the prefix, anywhere in the tree.
    static QTreeWidgetItem* find(QTreeWidget* tree, const std::string& prefix)
    {
        for (QTreeWidgetItemIterator it(tree); *it != nullptr; ++it)
            if ((*it)->text(0).toStdString().rfind(prefix, 0) == 0)
                return *it;
        return nullptr;
    }
    QTreeWidget* open(ViewKind kind, int menu)
    {
        FrameCommand(menu);
        HostWindow* host = ui.host(kind);
        EXPECT_NE(host, nullptr);
        if (host == nullptr)
            return nullptr;
        auto* pane = dynamic_cast<VariableWindowWidget*>(host->pane(0));
        EXPECT_NE(pane, nullptr);
        if (pane == nullptr)
            return nullptr;
        host->grab();
        return pane->tree(0);
    }
    static std::string at(const std::string& where) { return "     at " + where; }
};

TEST_F(VariableWindowsQt, LocalsFollowABreakpointTheNextStopAndAStep)
{
    run("break " + dir.file("main.c") + ":7");
    run("go");
    QTreeWidget* tree = open(ViewKind::Locals, MENU_LOCALS);
    ASSERT_NE(tree, nullptr);
    EXPECT_STREQ(ui.host(ViewKind::Locals)->hostClass().name, "KIVOHOST");
    std::string shown = texts(tree);
    ASSERT_EQ(tree->topLevelItemCount(), 1) << shown;
    EXPECT_EQ(tree->topLevelItem(0)->text(0).toStdString(), "scale()");
    EXPECT_NE(shown.find("\tn = 5"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\tk = 2"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\tr = "), std::string::npos) << shown;

    // The next call: the same function, the arguments of that call.
    run("go");
    shown = texts(tree);
    EXPECT_EQ(tree->topLevelItem(0)->text(0).toStdString(), "scale()");
    EXPECT_NE(shown.find("\tn = 6"), std::string::npos) << shown;

    // In main after the loop: main's locals; a step keeps the tree and
    // re-reads it.
    run("break " + dir.file("main.c") + ":16");
    run("go");  // the third call
    run("go");
    shown = texts(tree);
    EXPECT_EQ(tree->topLevelItem(0)->text(0).toStdString(), "main()") << shown;
    EXPECT_NE(shown.find("\tt = 36"), std::string::npos) << shown;  // 10 + 12 + 14
    EXPECT_NE(shown.find("\ti = 3"), std::string::npos) << shown;
    run("update t=40");
    const VariablePaneState& pane = *VariableWindow(VariableWindowKind::Locals).panes[0];
    const VariableTreeNode* root = pane.rootItem;
    run("step");
    EXPECT_EQ(pane.rootItem, root);
    shown = texts(tree);
    EXPECT_NE(shown.find("\tt = 40"), std::string::npos) << shown;
    tree->grab();

    FrameCommand(MENU_LOCALS);
    EXPECT_EQ(ui.host(ViewKind::Locals), nullptr);
    EXPECT_FALSE(VariableWindow(VariableWindowKind::Locals).open);
}

TEST_F(VariableWindowsQt, GlobalsListTheFileAndUnfoldAStructure)
{
    run("break " + dir.file("main.c") + ":17");
    run("go");
    QTreeWidget* tree = open(ViewKind::Globals, MENU_GLOBALS);
    ASSERT_NE(tree, nullptr);
    std::string shown = texts(tree);
    QTreeWidgetItem* file = find(tree, dir.file("main.c"));
    if (file == nullptr)
        file = tree->topLevelItem(0);
    ASSERT_NE(file, nullptr) << shown;
    EXPECT_NE(shown.find("\thits = 36"), std::string::npos) << shown;
    QTreeWidgetItem* origin = find(tree, "origin");
    ASSERT_NE(origin, nullptr) << shown;
    EXPECT_EQ(origin->text(0).toStdString().find(" = "), std::string::npos);
    origin->setExpanded(true);
    QApplication::processEvents();
    origin = find(tree, "origin");
    ASSERT_NE(origin, nullptr);
    shown = texts(tree);
    EXPECT_NE(shown.find("\t\tx = 3"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\t\ty = 4"), std::string::npos) << shown;

    // A write to the target shows after the next refresh.
    run("update origin.y=9");
    shown = texts(tree);
    EXPECT_NE(shown.find("\t\ty = 9"), std::string::npos) << shown;
}

TEST_F(VariableWindowsQt, ALineWiderThanTheWindowScrollsIntoViewWhole)
{
    run("break " + dir.file("main.c") + ":7");
    run("go");
    for (auto [kind, menu] : {std::pair{ViewKind::Locals, MENU_LOCALS}, std::pair{ViewKind::Globals, MENU_GLOBALS}}) {
        SCOPED_TRACE(menu);
        QTreeWidget* tree = open(kind, menu);
        ASSERT_NE(tree, nullptr);
        // Narrower than any "name = value     at address" line.
        ui.host(kind)->resize(110, 200);
        tree->expandAll();
        QApplication::processEvents();
        tree->grab();
        const QFontMetrics metrics(tree->font());
        int widest = 0;
        for (QTreeWidgetItemIterator it(tree); *it != nullptr; ++it) {
            const QRect cell = tree->visualItemRect(*it);
            const int need = metrics.horizontalAdvance((*it)->text(0));
            widest = std::max(widest, need);
            if (cell.isValid()) {
                EXPECT_GE(cell.width(), need) << (*it)->text(0).toStdString();
            }
        }
        EXPECT_GT(widest, tree->viewport()->width());
        EXPECT_GT(tree->horizontalScrollBar()->maximum(), 0);
        FrameCommand(menu);
    }
}

}  // namespace
