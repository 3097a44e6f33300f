// The list windows and the source window's variable popup offscreen over a
// program built by the kit and run on the simulated chip: the function list
// switches a function off in place, a Shift+click on a file opens its
// function list, the symbols list places symbols in their modules, the
// saved file list is golden, and a word clicked in the source window gets
// the popup items and command texts of its kind; the project browser's
// trees list the program and their popups run their commands.
#include <QApplication>
#include <QDockWidget>
#include <QTreeWidget>

#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/program_lookups.h"
#include "debugger/kernel/registers.h"
#include "debugger/ui/model/list_browsers.h"
#include "debugger/ui/model/project_browser.h"
#include "debugger/ui/model/selection_popups.h"
#include "debugger/ui/model/source_selection.h"
#include "debugger/ui/model/source_view.h"
#include "debugger/ui/qt/list_browsers_qt.h"
#include "debugger/ui/qt/project_browser_qt.h"
#include "debugger/ui/tests/qt_program_fixture.h"

namespace {

constexpr const char* browsers_popups_main_c =
    "unsigned char bytes[8] = {17, 34, 51, 68, 85, 102, 119, 136};\n"
    "int total; int scale(int n, int k);\n"
    "int main(void)\n"
    "{\n"
    "    int i;\n"
    "    for (i = 0; i < 8; ++i)\n"
    "        bytes[i] = bytes[i] + 1;\n"
    "    total = scale(bytes[0], 2);\n"
    "    return total;\n"
    "}\n";
constexpr const char* browsers_popups_scale_c =
    "int scale(int n, int k)\n"
    "{\n"
    "    return n * k;\n"
    "}\n";

class BrowsersQt : public QtProgramTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(
            BuildProgram({{"main.c", browsers_popups_main_c}, {"scale.c", browsers_popups_scale_c}}));
        StartFrame();
        run("load " + dir.file("prog.h12"));
        run("break " + dir.file("main.c") + ":7");
        run("go");
    }
    BrowserListWidget* last() { return TheQtListBrowsers().last(); }
    const BrowserListWidget::Link* link(BrowserListWidget* w, const std::string& text)
    {
        for (const BrowserListWidget::Link& l : w->links())
            if (l.text == text)
                return &l;
        return nullptr;
    }
    // Double-clicks the word at its first place in the line of main.c.
    void click_word(int line, const std::string& word)
    {
        SourceView& v = *MainPane(0);
        SetTopLine(v, 0);
        const std::string row = PaintedRow(v, line);
        const size_t at = row.find(word);
        ASSERT_NE(at, std::string::npos) << row;
        const CellPoint p{static_cast<int>(at) - v.leftColumn, line - 1 - v.topLine};
        HandleSourceClick(v, p, p, ClickKind::DoubleClick, 0);
    }
};

TEST_F(BrowsersQt, TheFunctionListSwitchesAFunctionOffInPlace)
{
    ASSERT_TRUE(OpenFunctionBrowser({}, true));
    BrowserListWidget* list = last();
    ASSERT_NE(list, nullptr);
    list->grab();
    const std::string main_file = dir.file("main.c");
    ASSERT_NE(link(list, "L" + main_file), nullptr);
    ASSERT_NE(link(list, "Emain"), nullptr);
    ASSERT_NE(link(list, "Escale"), nullptr);
    FunctionRecord* scale = FindFunctionByName("scale", nullptr);
    ASSERT_NE(scale, nullptr);
    ASSERT_NE(scale->active, 0);
    // The "on" of scale's line: "deact scale()" runs and the line shows "off".
    const size_t row = link(list, "Escale")->row;
    const BrowserListWidget::Link* on = nullptr;
    for (const BrowserListWidget::Link& l : list->links())
        if (l.row == row && l.text[0] == 'S')
            on = &l;
    ASSERT_NE(on, nullptr);
    EXPECT_EQ(on->text, "Son");
    const QPoint at(static_cast<int>(on->first) * list->charWidth() + 1, static_cast<int>(row) * list->lineHeight() + 1);
    ASSERT_EQ(list->linkAt(at), on);
    list->clickLink(on->row, on->text, 0);
    EXPECT_EQ(scale->active, 0);
    bool off = false;
    for (const BrowserListWidget::Link& l : list->links())
        off = off || (l.row == row && l.text == "Soff");
    EXPECT_TRUE(off);
    // The rewritten line keeps the width of the switch: the type still starts at column 9.
    EXPECT_EQ(link(list, "Escale")->row, row);
    list->grab();
}

TEST_F(BrowsersQt, FileListLinksSymbolsAndTheSavedList)
{
    ASSERT_TRUE(OpenFileBrowser());
    BrowserListWidget* files = last();
    ASSERT_NE(files, nullptr);
    const std::string main_file = dir.file("main.c"), scale_file = dir.file("scale.c");
    const BrowserListWidget::Link* scale = link(files, "F" + scale_file);
    ASSERT_NE(scale, nullptr);
    // Shift+click: a function list of that file, with types and parameters.
    files->clickLink(scale->row, scale->text, LINK_KEY_SHIFT);
    BrowserListWidget* functions = last();
    ASSERT_NE(functions, files);
    EXPECT_NE(link(functions, "Escale"), nullptr);
    EXPECT_EQ(link(functions, "Emain"), nullptr);
    EXPECT_NE(functions->text().find("int  n, int  k"), std::string::npos) << functions->text();
    // The symbols list: _main in the text section, in main.c's module.
    ASSERT_TRUE(OpenSymbolListWindow(SYMBOLS_BY_NAME));
    const std::string symbols = last()->text();
    const size_t main_line = symbols.find("\x01\x02_main\x01\x01");
    ASSERT_NE(main_line, std::string::npos) << symbols;
    const std::string line = symbols.substr(main_line, symbols.find('\n', main_line) - main_line);
    EXPECT_NE(line.find(" in segment \x01\x03text\x01\x01 in: \x01\x04\x15" "F" + main_file + "\x1a"), std::string::npos)
        << line;
    // The saved file list.
    ASSERT_TRUE(SaveFileList(dir.file("files.fls")));
    EXPECT_EQ(test_support::read_file(dir.file("files.fls")),
              "\n\t\tFiles List\n\n\t" + main_file + "\n\t" + scale_file + "\n");
    ASSERT_TRUE(SaveFunctionList(dir.file("functions.fns")));
    const std::string fns = test_support::read_file(dir.file("functions.fns"));
    EXPECT_EQ(fns.rfind("\n\t\tFunction List\n\n\n\tFunctions in file: " + main_file + "\n\textern int main() at 0x", 0),
              0u)
        << fns;
}

TEST_F(BrowsersQt, AWordInTheSourceWindowGetsItsPopup)
{
    struct Case {
        int line;
        const char* word;
        const char* text;  // the selection's expression
        bool updatable, realTime;
    };
    const Case cases[] = {
        {6, "i", "main():i", true, false},         // a local of the function
        {8, "total", "total", true, true},         // a global
        {7, "bytes", "bytes[i]", true, false},     // an element (the brackets are part of the word)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        ASSERT_NO_FATAL_FAILURE(click_word(c.line, c.word));
        EXPECT_EQ(ThePopupSelection().text, c.text);
        EXPECT_EQ(ThePopupSelection().name, TheSourceSelection().word);
        const VariablePopupModel m = PrepareVariablePopup();
        ASSERT_EQ(m.kind, PopupKind::Variable);
        std::map<int, PopupItem> items;
        for (const PopupItem& i : m.items)
            items[i.command] = i;
        EXPECT_EQ(items[VAR_EVALUATE].text, std::string("&Evaluate...  ") + c.text);
        EXPECT_EQ(items[VAR_MONITOR].text, std::string("&Monitor...    ") + c.text);
        EXPECT_EQ(items[VAR_UPDATE].enabled, c.updatable);
        EXPECT_EQ(items[VAR_REAL_TIME].enabled, c.realTime);
        EXPECT_EQ(VariablePopupCommand(VAR_EVALUATE), std::string("eval ") + c.text);
        EXPECT_EQ(LastVariablePopupCommand(), std::string("eval ") + c.text);
    }
    // Monitor runs "monit" on the qualified text; the Update field shows the value.
    ASSERT_NO_FATAL_FAILURE(click_word(6, "i"));
    EXPECT_EQ(VariablePopupCommand(VAR_MONITOR), "monit main():i");
    EXPECT_EQ(VariablePopupCommand(VAR_ACCESS_WRITE), "/t:w main():i");
    EXPECT_EQ(VariableUpdateFieldText("total"), " 0");
    EXPECT_EQ(VariableUpdateCommandText("total", "5"), "updat total=5");
    run(VariableUpdateCommandText("total", "5"));
    EXPECT_EQ(VariableUpdateFieldText("total"), " 5");
    // A function gets Info alone.
    ASSERT_NO_FATAL_FAILURE(click_word(8, "scale"));
    const VariablePopupModel f = PrepareVariablePopup();
    EXPECT_EQ(f.kind, PopupKind::Function);
    ASSERT_EQ(f.items.size(), 1u);
    EXPECT_EQ(f.items[0].text, "&Info.....     scale()");
}

}  // namespace

namespace {

// Two files with a static of one name: the variable popup's Info finds the
// one of the pane's file, else of the file where the program stands.
class StaticsOfOneNameQt : public QtProgramTest {};

TEST_F(StaticsOfOneNameQt, InfoFindsTheStaticOfThePanesFileOrOfTheFunctionWhereTheProgramStands)
{
    ASSERT_NO_FATAL_FAILURE(BuildProgram({{"scopes.c",
                                           "static int counter = 1;\n"
                                           "int bump(int y);\n"
                                           "int main(void)\n"
                                           "{\n"
                                           "    counter += bump(2);\n"
                                           "    return counter;\n"
                                           "}\n"},
                                          {"scoped.c",
                                           "static int counter = 70;\n"
                                           "int bump(int y)\n"
                                           "{\n"
                                           "    counter += y;\n"
                                           "    return counter;\n"
                                           "}\n"}}));
    StartFrame();
    run("load " + dir.file("prog.h12"));
    const SourceFileRecord* scopes = FindSourceFile("scopes.c");
    const SourceFileRecord* scoped = FindSourceFile("scoped.c");
    ASSERT_TRUE(scopes != nullptr && scoped != nullptr);
    const VariableRecord* own = FindVariableByName("counter", nullptr, scopes);
    const VariableRecord* other = FindVariableByName("counter", nullptr, scoped);
    ASSERT_TRUE(own != nullptr && other != nullptr);
    EXPECT_NE(own->value, other->value);
    run("break bump");
    run("go");
    EXPECT_EQ(FindVariableByName("counter"), other);
    EXPECT_EQ(FindVariableByName("counter", nullptr, scopes), own);  // a pane of the other file
    run("finish");
    EXPECT_EQ(FindVariableByName("counter"), own);
}

ProjectTreeItem* model_item(QTreeWidgetItem* w)
{
    return w != nullptr ? reinterpret_cast<ProjectTreeItem*>(w->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

TEST_F(BrowsersQt, TheProjectBrowserShowsFilesFunctionsAndVariables)
{
    ui.CreateProjectBrowser();
    ASSERT_NE(ProjectBrowserPanel(), nullptr);
    EXPECT_FALSE(ProjectBrowserHidden());
    QTreeWidget* files = ProjectBrowserTree(0);
    QTreeWidget* functions = ProjectBrowserTree(1);
    QTreeWidget* variables = ProjectBrowserTree(2);
    ASSERT_TRUE(files && functions && variables);
    const QString main_file = QString::fromStdString(dir.file("main.c"));
    ASSERT_EQ(files->topLevelItemCount(), 2);
    QTreeWidgetItem* main_item = qt_test::FindTreeItem(files, main_file);
    ASSERT_NE(main_item, nullptr);
    ASSERT_EQ(main_item->childCount(), 2);
    EXPECT_EQ(main_item->child(0)->text(0), "Functions");
    EXPECT_EQ(main_item->child(1)->text(0), "Variables");
    EXPECT_NE(qt_test::FindTreeItem(functions, "main()"), nullptr);
    QTreeWidgetItem* scale = qt_test::FindTreeItem(functions, "scale(int  n, int  k)");
    ASSERT_NE(scale, nullptr);
    QTreeWidgetItem* total = qt_test::FindTreeItem(variables, "total");
    ASSERT_NE(total, nullptr);
    EXPECT_NE(qt_test::FindTreeItem(variables, "bytes[8]"), nullptr);
    ProjectBrowserPanel()->grab();
    // The popups' commands.
    EXPECT_EQ(TreePopupCommand(TREE_MONITOR, *model_item(total)), "monit total");
    run("del *");
    EXPECT_EQ(TreePopupCommand(TREE_BREAK_ON_ENTRY, *model_item(scale)), "break /e scale()");
    run("go");
    const FunctionRecord* stopped = FindFunctionByName("scale", nullptr);
    ASSERT_NE(stopped, nullptr);
    EXPECT_GE(ReadPagedPC(), stopped->startNode->address);
    // A double click on a file opens its source; on a book it opens the book.
    emit files->itemDoubleClicked(main_item, 0);
    EXPECT_NE(FindSourceBrowser(main_file.toStdString(), VIEW_SOURCE), nullptr);
    QTreeWidgetItem* book = main_item->child(0);
    const bool was_open = book->isExpanded();
    emit files->itemDoubleClicked(book, 0);
    EXPECT_NE(book->isExpanded(), was_open);
    // The toggle hides the panel and shows it again.
    ui.ToggleProjectBrowser();
    EXPECT_TRUE(ProjectBrowserHidden());
    EXPECT_FALSE(ProjectBrowserPanel()->isVisible());
    ui.ToggleProjectBrowser();
    EXPECT_FALSE(ProjectBrowserHidden());
    // A new load rebuilds the trees.
    run("load " + dir.file("prog.h12"));
    EXPECT_EQ(ProjectBrowserTree(0)->topLevelItemCount(), 2);
}

}  // namespace
