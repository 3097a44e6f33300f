// The windows an extension opens through the exported API in the Qt frame:
// code and data memory windows, the file list, a source browser, each
// given back as its pane and closed again through that handle. And an
// extension that works with the Qt objects of its handles (qt_ext.cpp):
// its menus, its popup items and what the API tells it, as the frame
// shows them.
#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

#include <cstdio>

#include "debugger/ext/kivext.h"
#include "debugger/ext/tests/ext_qt_fixture.h"
#include "debugger/kernel/tests/load_fixture.h"
#include "debugger/ui/model/source_view.h"
#include "debugger/ui/qt/popup_menus_qt.h"
#include "debugger/ui/qt/source_views_qt.h"

namespace {

class ExtWindowsQt : public ExtQtTest {
protected:
    void SetUp() override
    {
        ExtQtTest::SetUp();
        ResetFrameMemoryWindows();
        qt.CreateMainWindow({0, 0, 1000, 700});
        qt.ShowMainWindow();
    }
    void TearDown() override
    {
        SetPopupPicker(nullptr);
        ResetFrameMemoryWindows();
        qt.DestroyMainWindow();
        ExtTest::TearDown();
    }
    // The title of the MDI child that holds the handle; "" for none.
    std::string host_title(KivHandle handle)
    {
        QApplication::processEvents();
        auto* frame = static_cast<QMdiSubWindow*>(qt.MdiFrameOf(handle));
        return frame != nullptr ? frame->windowTitle().toStdString() : "";
    }
};

TEST_F(ExtWindowsQt, MemorySourceAndListWindowsOpenAndCloseThroughTheirHandles)
{
    KivHandle code = CreateMemoryCodeBrowser("code:entry", 0x1000);
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(host_title(code), "code:entry");
    KivHandle data = CreateMemoryDataBrowser("data:table", 0x2000, 8, 1, 4, 1);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(host_title(data), "data:table");
    EXPECT_EQ(MemoryWindowsText(), "C 1000 2 4 0 code:entry;D 2000 1 4 1 data:table;");

    KivHandle files = CreateFileBrowser();
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(host_title(files), "File Browser");
    home.write("shown.c", "int shown;\n");
    KivHandle source = CreateSourceBrowser(home.file("shown.c").c_str());
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(host_title(source), "Browser: " + home.file("shown.c"));
    // A second browser on the same file is none: the first is raised.
    EXPECT_EQ(CreateSourceBrowser(home.file("shown.c").c_str()), nullptr);

    const int before = static_cast<int>(qt.mainWindow()->mdi()->subWindowList().size());
    DeleteMemoryBrowser(code);
    DeleteSourceBrowser(source);
    DeleteFileBrowser(files);
    QApplication::processEvents();
    EXPECT_EQ(static_cast<int>(qt.mainWindow()->mdi()->subWindowList().size()), before - 3);
    EXPECT_EQ(MemoryWindowsText(), "D 2000 1 4 1 data:table;");
}

// The Qt test extension loaded at the frame's start, with the program of
// the debug-information queries loaded.
class QtExtension : public ExtWindowsQt {
protected:
    void SetUp() override
    {
        ExtWindowsQt::SetUp();
        static load_test::Built built =
            load_test::build(std::string(VT_SOURCE_DIR) + "/debugger/ext/tests/programs/queries.c",
                             test_support::process_scratch_directory("vt-ext-qt-programs"));
        ASSERT_FALSE(built.program.empty()) << built.log;
        program_file = built.program;
        source = built.source;
        run("load " + program_file);
        extension = place("qt", "AUTOLOAD");
        SearchAllExtensionDirs();
        ASSERT_EQ(LoadedExtensions().size(), 1u);
    }
    // What the extension noted since the last look.
    std::string noted()
    {
        std::string text = log(extension);
        clear_log(extension);
        return text;
    }
    QMenu* menu_at(int position) const
    {
        QAction* item = qt.mainWindow()->menuBar()->actions().value(position);
        return item != nullptr ? item->menu() : nullptr;
    }
    static std::string texts(const QList<QAction*>& actions)
    {
        std::string all;
        for (const QAction* a : actions)
            all += (a->isSeparator() ? std::string("-") : a->text().toStdString()) + "|";
        return all;
    }
    // A source browser on the program's file (a load closes the browsers);
    // its pane.
    SourceViewWidget* browser()
    {
        QApplication::processEvents();
        if (pane == nullptr || pane->view().name.empty())
            pane = static_cast<SourceViewWidget*>(CreateSourceBrowser(source.c_str()));
        QApplication::processEvents();
        return pane;
    }
    // A mouse button on the word at its first place in the line, as a
    // user presses it (right: the word's popup; a double click selects).
    void click_word(int line, const std::string& word, Qt::MouseButton button, QEvent::Type type)
    {
        SourceViewWidget* w = browser();
        ASSERT_NE(w, nullptr);
        SourceView& v = w->view();
        const std::string row = PaintedRow(v, line);
        const size_t at = row.find(word);
        ASSERT_NE(at, std::string::npos) << row;
        const QPointF point((static_cast<int>(at) - v.leftColumn) * v.charWidth + 1,
                            (line - 1 - v.topLine) * v.lineHeight + 1);
        QMouseEvent event(type, point, w->viewport()->mapToGlobal(point), button, button, Qt::NoModifier);
        QApplication::sendEvent(w->viewport(), &event);
    }
    // The word's popup, the item of that text chosen in it; the popup's
    // items as the user saw them.
    std::string choose_in_popup(int line, const std::string& word, const QString& item)
    {
        std::string shown;
        SetPopupPicker([&](QMenu& menu) -> QAction* {
            shown = texts(menu.actions());
            for (QAction* a : menu.actions())
                if (a->text() == item)
                    return a;
            return nullptr;
        });
        click_word(line, word, Qt::RightButton, QEvent::MouseButtonPress);
        SetPopupPicker(nullptr);
        return shown;
    }

    // A key pressed where the keyboard is.
    void press(Qt::Key key)
    {
        QWidget* to = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : qt.mainWindow();
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(to, &down);
        QApplication::processEvents();
    }
    // "from X Y W H;<what> <answer>;place X Y W H;" as the change: "<what>
    // <answer> by DX DY size DW DH;".
    static std::string change(const std::string& noted)
    {
        int from[4] = {}, to[4] = {}, answer = -1;
        char what[8] = {};
        if (std::sscanf(noted.c_str(), "from %d %d %d %d;%7s %d;place %d %d %d %d;", &from[0], &from[1], &from[2],
                        &from[3], what, &answer, &to[0], &to[1], &to[2], &to[3]) != 10)
            return "noted " + noted;
        return std::string(what) + " " + std::to_string(answer) + " by " + std::to_string(to[0] - from[0]) + " " +
               std::to_string(to[1] - from[1]) + " size " + std::to_string(to[2] - from[2]) + " " +
               std::to_string(to[3] - from[3]) + ";";
    }

    std::string program_file, source, extension;
    QPointer<SourceViewWidget> pane;
};

TEST_F(QtExtension, WhatTheApiGivesAndWhereTheFrameShowsIt)
{
    // Each row: what the extension or the user does, then what the user
    // sees (or what the extension is told).
    struct Row {
        const char* function;
        std::function<std::string()> seen;
        std::string expected;
    };
    const std::vector<Row> rows = {
        {"GetMenuInsertPos: the extension's menu before Help",
         [&] { return texts(qt.mainWindow()->menuBar()->actions()); },
         "&File|&Events|&Browse|&Debug|Setu&p|&Target|S&how|&Windows|E&xtensions|Ext Te&st|&Help|"},
        {"GetMenuPosition: the menus as shown",
         [&] {
             run("qx positions");
             return noted();
         },
         "help 10 own 9 extensions items 4;"},
        {"GetExtensionsMenuInsertPos: the item at the end",
         [&] { return texts(menu_at(GetExtensionsMenuPosition())->actions()); },
         "Extensions Path|Show Available &Extensions|Show C&urrent Extensions|Ext &Tool|"},
        {"GetFileMenuPosition: the item stays after a load",
         [&] {
             LoadTargetFile(program_file.c_str());
             const std::string file_menu = texts(menu_at(GetFileMenuPosition())->actions());
             return file_menu.substr(file_menu.find("E&xit"));
         },
         "E&xit|Ext &File Item|-|&1 " + program_file + "|"},
        {"GetVariablePopupMenu and GetSourceSelection: a variable's popup",
         [&] {
             const std::string shown = choose_in_popup(6, "counter", "Ext &Lookup");
             return shown.substr(shown.rfind("|-|") + 1) + noted();
         },
         "-|Ext &Lookup|variable popup " + source + " counter;"},
        {"GetFunctionPopupMenu and GetSourceSelection: a function's popup",
         [&] {
             const std::string shown = choose_in_popup(11, "add", "Ext &Lookup");
             return shown.substr(shown.rfind("|-|") + 1) + noted();
         },
         "-|Ext &Lookup|function popup " + source + " add;"},
        {"GetSourceSelection: a double-clicked word, then a line number",
         [&] {
             click_word(4, "paint", Qt::LeftButton, QEvent::MouseButtonDblClick);
             run("qx selection");
             click_word(4, "4", Qt::LeftButton, QEvent::MouseButtonDblClick);
             run("qx selection");
             return noted();
         },
         "command " + source + " paint;command none;"},
        {"SetStackWindow: a view closed by its system command opens again at once",
         [&] {
             StackDisplay(1);
             run("qx stack again");
             QApplication::processEvents();
             int windows = 0;
             for (const QMdiSubWindow* w : qt.mainWindow()->mdi()->subWindowList())
                 windows += w->isVisible() && w->windowTitle() == "Stack" ? 1 : 0;
             bool checked = false;
             for (const QAction* a : menu_at(GetShowMenuPosition())->actions())
                 checked = checked || (a->text() == "&Stack" && a->isChecked());
             return "stack windows " + std::to_string(windows) + (checked ? " checked" : " unchecked");
         },
         "stack windows 1 checked"},
        {"DeleteSourceBrowser: the file is browsed again at once",
         [&] {
             DeleteSourceBrowser(browser());
             run("qx browse again " + source);
             return noted();
         },
         "browser window;"},
        {"SetKivSubWindow: KIV_SC_MOVE and KIV_SC_SIZE, then arrow keys and Return or Escape",
         [&] {
             for (QMdiSubWindow* w : qt.mainWindow()->mdi()->subWindowList())
                 if (w->windowTitle().startsWith("Browser: "))
                     DeleteSourceBrowser(w);
             run("qx browse " + source);
             std::string seen;
             for (const auto& [command, key_names] :
                  std::vector<std::pair<std::string, std::vector<Qt::Key>>>{
                      {"qx move", {Qt::Key_Right, Qt::Key_Right, Qt::Key_Down, Qt::Key_Return, Qt::Key_Right}},
                      {"qx size", {Qt::Key_Left, Qt::Key_Down, Qt::Key_Down, Qt::Key_Enter}},
                      {"qx move", {Qt::Key_Left, Qt::Key_Up, Qt::Key_Escape, Qt::Key_Left}}}) {
                 clear_log(extension);
                 run(command);
                 for (Qt::Key k : key_names)
                     press(k);
                 run("qx place");
                 seen += change(noted()) + " ";
             }
             return seen;
         },
         "move 1 by 16 8 size 0 0; size 1 by 0 0 size -8 16; move 1 by 0 0 size 0 0; "},
        {"GetKivFontObject: the font of the source browsers",
         [&] {
             run("qx font");
             return noted();
         },
         "font " + browser()->font().family().toStdString() + " " + std::to_string(browser()->font().pixelSize()) +
             ";"},
    };
    EXPECT_EQ(noted(), "init at 9;");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.function);
        EXPECT_EQ(row.seen(), row.expected);
    }
}

}  // namespace
