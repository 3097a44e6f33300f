// The Path Editor, the Symbol Browser and the list windows offscreen over
// a program built by the kit: the dialogs' controls by their numbers, the
// path that OK leaves, the symbol's value, the Map as a list window and a
// double-click on a list's file item.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>

#include <filesystem>

#include "debugger/ui/model/frame_command.h"
#include "debugger/ui/model/list_windows.h"
#include "debugger/ui/model/selection_dialogs.h"
#include "debugger/ui/qt/browse_dialogs_qt.h"
#include "debugger/ui/qt/list_windows_qt.h"
#include "debugger/ui/tests/qt_program_fixture.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* prog_c =
    "int total;\n"
    "int main(void)\n"
    "{\n"
    "    total = 3;\n"
    "    while (total < 9)\n"
    "        total = total + 2;\n"
    "    return total;\n"
    "}\n";

class BrowseDialogsQt : public QtProgramTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(BuildProgram({{"prog.c", prog_c}}));
        StartFrame();
    }
    void TearDown() override
    {
        CloseListWindows();
        QtProgramTest::TearDown();
    }
    template <typename W>
    static W* child(QWidget& dialog, const char* id)
    {
        return dialog.findChild<W*>(id);
    }
};

TEST_F(BrowseDialogsQt, PathEditorEditsTheSourcePath)
{
    fs::create_directories(dir.file("src"));
    const std::string start = dir.path().string();
    PathEditorWindow dialog(ui.mainWindow());
    auto* list = child<QListWidget>(dialog, "101");
    auto* field = child<QLineEdit>(dialog, "107");
    auto* append = child<QPushButton>(dialog, "102");
    auto* before = child<QPushButton>(dialog, "103");
    ASSERT_TRUE(list && field && append && before);
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text().toStdString(), start);
    EXPECT_FALSE(append->isEnabled());
    field->setText(QString::fromStdString(dir.file("src")));
    EXPECT_TRUE(append->isEnabled());
    EXPECT_FALSE(before->isEnabled());
    append->click();
    ASSERT_EQ(list->count(), 2);
    // A second append of the same directory is refused (a beep).
    append->click();
    EXPECT_EQ(list->count(), 2);
    // Selecting the first entry enables the Add buttons; insert before it.
    field->setText(QString::fromStdString(dir.file("src") + "/"));
    list->setCurrentRow(0);
    EXPECT_TRUE(before->isEnabled());
    before->click();
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(0)->text().toStdString(), dir.file("src") + "/");
    // The selection stayed on the entry it was on: Remove takes that one.
    EXPECT_EQ(list->currentRow(), 1);
    child<QPushButton>(dialog, "105")->click();
    ASSERT_EQ(list->count(), 2);
    child<QPushButton>(dialog, "109")->click();
    EXPECT_EQ(dialog.result(), 1);
    EXPECT_EQ(Frame().settings.searchPath.value_or(""), dir.file("src") + "/|" + dir.file("src"));
}

TEST_F(BrowseDialogsQt, SymbolBrowserShowsValuesAndSelects)
{
    run("load " + dir.file("prog.h12"));
    const std::vector<std::string> names = ListDebuggerSymbols();
    ASSERT_FALSE(names.empty());
    SymbolBrowserWindow dialog(ui.mainWindow(), true);
    auto* combo = child<QComboBox>(dialog, "612");
    auto* value = child<QLineEdit>(dialog, "613");
    ASSERT_TRUE(combo && value && child<QPushButton>(dialog, "614"));
    EXPECT_EQ(combo->count(), static_cast<int>(names.size()));
    combo->setEditText(QString::fromStdString(names[0]));
    EXPECT_EQ(value->text().toStdString(), SymbolValueText(names[0]));
    EXPECT_EQ(value->text().left(2), "0x");
    combo->setEditText("no_such_symbol");
    EXPECT_TRUE(value->text().isEmpty());
    dialog.press(SymbolDialog::SELECT);  // refused: the dialog stays
    EXPECT_EQ(dialog.result(), 0);
    combo->setEditText(QString::fromStdString(names[0]));
    child<QPushButton>(dialog, "614")->click();
    EXPECT_EQ(dialog.result(), 1);
    EXPECT_EQ(BrowserSelection(), names[0]);

    // The exported combo lists reach a dialog's combo box by its number;
    // a handle that is no window of the application is not followed.
    QDialog other;
    auto* files = new QComboBox(&other);
    files->setObjectName("610");
    files->setEditable(true);
    EXPECT_EQ(ui.FillDialogCombo(&other, 610, {"a.c", "b.c"}, "b.c"), 2);
    EXPECT_EQ(files->count(), 2);
    EXPECT_EQ(files->currentText(), "b.c");
    EXPECT_EQ(BrowserSelection(), "b.c");
    EXPECT_EQ(ui.FillDialogCombo(&other, 611, {"x"}, ""), 0);
    int stranger = 0;
    EXPECT_EQ(ui.FillDialogCombo(&stranger, 610, {"x"}, ""), 0);
}

TEST_F(BrowseDialogsQt, ListWindowsShowTheMapAndOpenAFileItem)
{
    run("load " + dir.file("prog.h12"));
    FrameCommand(130);  // the application map
    ASSERT_EQ(ListWindows().size(), 1u);
    ListWindow& map = *ListWindows().front();
    EXPECT_EQ(map.listKind, LIST_MAP);
    EXPECT_GT(map.view.lineCount, 1);
    auto* map_widget = static_cast<ListWindowWidget*>(map.view.window);
    ASSERT_NE(map_widget, nullptr);
    map_widget->grab();
    EXPECT_TRUE(map.view.painted);

    // A hosted list with a file item: a double-click on it opens a browser.
    ListWindow* files = CreateListWindow("File Browser", LIST_HOSTED, LIST_FILES, "");
    ASSERT_NE(files, nullptr);
    StartTextBuffer(files->view, 1024);
    AppendBufferStrings(files->view, {"\x01\x05" "Files\x01\x01\n\x15" "F" + dir.file("prog.c") + "\x1A\n"});
    ListTextLoaded(*files, 0);
    auto* w = static_cast<ListWindowWidget*>(files->view.window);
    ASSERT_NE(w, nullptr);
    const QPoint at(files->view.charWidth * 2, files->view.lineHeight + 2);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, w->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(w->viewport(), &dbl);
    EXPECT_NE(FindSourceBrowser(dir.file("prog.c"), VIEW_SOURCE), nullptr);
    // Closing the lists before a load takes their windows.
    run("load " + dir.file("prog.h12"));
    EXPECT_TRUE(ListWindows().empty());
}

}  // namespace
