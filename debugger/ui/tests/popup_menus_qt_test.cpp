// The popup menus offscreen over a program built by the kit and stopped on
// the simulated chip: a right-click on a C variable in the source window
// shows the variable popup with its rewritten items and the chosen item
// runs its exact command text; a right-click on a symbol of the Symbols
// list shows the assembler popup renamed for it and its items show the
// symbol's address and value or set a breakpoint on it.
#include <QAction>
#include <QMenu>
#include <QMouseEvent>

#include "debugger/kernel/debugger_symbols.h"
#include "debugger/kernel/events.h"
#include "debugger/ui/model/list_browsers.h"
#include "debugger/ui/model/popup_menus.h"
#include "debugger/ui/model/selection_popups.h"
#include "debugger/ui/model/source_selection.h"
#include "debugger/ui/model/source_view.h"
#include "debugger/ui/qt/list_browsers_qt.h"
#include "debugger/ui/qt/popup_menus_qt.h"
#include "debugger/ui/qt/source_views_qt.h"
#include "debugger/ui/tests/qt_program_fixture.h"

namespace {

constexpr const char* popup_menus_qt_main_c =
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
constexpr const char* popup_menus_qt_scale_c =
    "int scale(int n, int k)\n"
    "{\n"
    "    return n * k;\n"
    "}\n";

struct Shown {
    std::string text;
    bool enabled;
    bool operator==(const Shown&) const = default;
};

class PopupMenusQt : public QtProgramTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(BuildProgram({{"main.c", popup_menus_qt_main_c}, {"scale.c", popup_menus_qt_scale_c}}));
        StartFrame();
        run("load " + dir.file("prog.h12"));
        run("break " + dir.file("main.c") + ":7");
        run("go");
    }
    void TearDown() override
    {
        SetPopupPicker({});
        QtProgramTest::TearDown();
    }
    // The next popup is recorded as shown (submenus flattened) and the item
    // of the id chosen.
    void choose(int id)
    {
        shown.clear();
        popups = 0;
        SetPopupPicker([this, id](QMenu& menu) {
            ++popups;
            return find(menu, id);
        });
    }
    QAction* find(QMenu& menu, int id)
    {
        QAction* chosen = nullptr;
        for (QAction* a : menu.actions()) {
            if (a->isSeparator())
                continue;
            if (a->menu() != nullptr) {
                if (QAction* inner = find(*a->menu(), id))
                    chosen = inner;
                continue;
            }
            shown.push_back({a->text().toStdString(), a->isEnabled()});
            if (a->data().toInt() == id)
                chosen = a;
        }
        return chosen;
    }
    // A right-press on the first place of the word in the line of main.c.
    void right_click_word(int line, const std::string& word)
    {
        SourceView& v = *MainPane(0);
        SetTopLine(v, 0);
        SourceViewWidget* w = QtSourceViews::widget(v);
        ASSERT_NE(w, nullptr);
        const std::string row = PaintedRow(v, line);
        const size_t at = row.find(word);
        ASSERT_NE(at, std::string::npos) << row;
        const QPoint p((static_cast<int>(at) - v.leftColumn) * v.charWidth + 1,
                       (line - 1 - v.topLine) * v.lineHeight + 1);
        QMouseEvent press(QEvent::MouseButtonPress, p, w->viewport()->mapToGlobal(p), Qt::RightButton,
                          Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(w->viewport(), &press);
    }
    std::vector<Shown> shown;
    int popups = 0;
};

TEST_F(PopupMenusQt, ARightClickOnAVariableRunsTheChosenItem)
{
    struct Case {
        int line;
        const char* word;
        int item;
        const char* text;     // the selection's expression
        const char* command;  // what the chosen item runs
        bool updatable, realTime;
    };
    const Case cases[] = {
        {8, "total", VAR_EVALUATE, "total", "eval total", true, true},
        {6, "i", VAR_MONITOR, "main():i", "monit main():i", true, false},
        {7, "bytes", VAR_EVALUATE, "bytes[i]", "eval bytes[i]", true, false},
        {8, "total", VAR_REAL_TIME, "total", "rmonit total", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        choose(c.item);
        ASSERT_NO_FATAL_FAILURE(right_click_word(c.line, c.word));
        ASSERT_EQ(popups, 1);
        const std::string t = c.text;
        EXPECT_EQ(shown, (std::vector<Shown>{{"&Info.....     " + t, true},
                                             {"&Evaluate...  " + t, true},
                                             {"&Monitor...    " + t, true},
                                             {"&Update...     " + t, c.updatable},
                                             {"Real &Time Monitor " + t, c.realTime}}));
        EXPECT_EQ(LastVariablePopupCommand(), c.command);
    }
    // A function shows Info alone; a C keyword gets its help, no popup.
    choose(0);
    ASSERT_NO_FATAL_FAILURE(right_click_word(8, "scale"));
    EXPECT_EQ(shown, (std::vector<Shown>{{"&Info.....     scale()", true}}));
    choose(VAR_EVALUATE);
    ASSERT_NO_FATAL_FAILURE(right_click_word(6, "for"));
    EXPECT_EQ(popups, 0);
}

TEST_F(PopupMenusQt, ARightClickOnASymbolOfTheSymbolsListOffersItsCommands)
{
    ASSERT_TRUE(OpenSymbolListWindow(SYMBOLS_BY_NAME));
    BrowserListWidget* list = TheQtListBrowsers().last();
    ASSERT_NE(list, nullptr);
    list->grab();
    const DebuggerSymbol* symbol = rensym("_main");
    ASSERT_NE(symbol, nullptr);
    // The row and the shown column of the name.
    const std::string text = list->text();
    const size_t at = text.find("\x01\x02_main\x01\x01");
    ASSERT_NE(at, std::string::npos);
    const int row = static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
    int column = 0;
    for (size_t i = text.rfind('\n', at) + 1; i < at + 2; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == 1)
            ++i;
        else if (c < 0x13 || c > 0x1A)
            ++column;
    }
    auto right_click = [&] {
        const QPoint p(column * list->charWidth() + 1,
                       (row - list->list().view.topLine) * list->lineHeight() + 1);
        QMouseEvent press(QEvent::MouseButtonPress, p, list->viewport()->mapToGlobal(p), Qt::RightButton,
                          Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &press);
    };
    char value[16];
    std::snprintf(value, sizeof value, "0x%x", symbol->value);
    choose(SYM_ADDRESS_OF);
    right_click();
    ASSERT_EQ(popups, 1);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front().text, "Address &of _main");
    EXPECT_EQ(shown.size(), 14u);
    EXPECT_EQ(LastPopupCommandText(), std::string("&_main = ") + value);
    // An item of the "Evaluate as..." submenu reads the target.
    choose(SYM_EVAL_BYTE);
    right_click();
    EXPECT_EQ(LastPopupCommandText().rfind("[_main].b = 0x", 0), 0u) << LastPopupCommandText();
    // Set Breakpoint: an event on the symbol.
    const size_t events = Events().size();
    choose(SYM_BREAK);
    right_click();
    ASSERT_EQ(Events().size(), events + 1);
    EXPECT_EQ(Events().back().kind, 's');
}

}  // namespace
