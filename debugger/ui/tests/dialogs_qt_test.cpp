// The go and step dialogs, the filtered edit fields, the message dialog,
// the menu help texts and the "Search" dialog offscreen, over a program
// built by the kit and run on the simulated chip: each dialog is opened
// from its menu, filled through its controls and accepted.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QRadioButton>

#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/program_lookups.h"
#include "debugger/kernel/registers.h"
#include "debugger/ui/model/go_step_dialogs.h"
#include "debugger/ui/model/menu_help.h"
#include "debugger/ui/model/message_dialog.h"
#include "debugger/ui/model/source_panes.h"
#include "debugger/ui/model/source_selection.h"
#include "debugger/ui/model/source_view.h"
#include "debugger/ui/model/status_bar.h"
#include "debugger/ui/qt/dialog_controls.h"
#include "debugger/ui/tests/qt_program_fixture.h"

namespace {

constexpr const char* dialogs_main_c =
    "int helper(int n);\n"      // 1
    "int total;\n"              // 2
    "\n"                        // 3
    "int main(void)\n"          // 4
    "{\n"                       // 5
    "    int i;\n"              // 6
    "    for (i = 0; i < 2; ++i)\n"  // 7
    "        total = total + helper(i);\n"  // 8
    "    return total;\n"       // 9
    "}\n";
// helper sits in a file of its own so that choosing a file can be seen to narrow the function
// list.
constexpr const char* dialogs_util_c =
    "static int calls;\n"       // 1
    "\n"                        // 2
    "int helper(int n)\n"       // 3
    "{\n"                       // 4
    "    calls = calls + 1;\n"  // 5
    "    return n * 3;\n"       // 6
    "}\n";

// Sends each character as a key press, so the field's filter and its edit handling run as they do
// for a user; setting the text directly would pass by the key handling. The key code can be 0
// because a line edit inserts the event's text.
void type(QWidget* w, const std::string& text)
{
    w->setFocus();
    for (char c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(c)));
        // sendEvent delivers before it returns, so the event can live on the stack.
        QApplication::sendEvent(w, &press);
    }
}

// Chooses the list's item (its name's end: files are listed as the
// compiler was given them), else types the text.
void pick(QWidget* w, const std::string& text, Qt::MatchFlags how = Qt::MatchExactly)
{
    // The cast is unchecked: only a combo box may be passed in.
    auto* box = static_cast<QComboBox*>(w);
    int i = box->findText(QString::fromStdString(text), how);
    if (i >= 0) {
        box->setCurrentIndex(i);
        // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so it is
        // emitted by hand to set off what hangs on a real choice.
        emit box->activated(i);
    } else {
        // This leaves the text exactly as given, which is how a plain "main.c" can end up in a
        // command such as "go main.c:8".
        box->setEditText(QString::fromStdString(text));
    }
}

std::string text_of(QWidget* w) { return static_cast<QLineEdit*>(w)->text().toStdString(); }

// Each test starts with the two-file program built, the frame started and the program loaded.
class DialogsQt : public QtProgramTest {
protected:
    void SetUp() override
    {
        // A fatal failure inside a helper only leaves that helper. The wrapper makes SetUp stop
        // too, so nothing is loaded from a failed build.
        ASSERT_NO_FATAL_FAILURE(
            BuildProgram({{"main.c", dialogs_main_c}, {"util.c", dialogs_util_c}}));
        StartFrame();
        run("load " + dir.file("prog.h12"));
    }

    // Opens the dialog of a Debug menu item and drives it.
    bool from_menu(int id, const std::function<void(GoStepDialogWidget&)>& drive)
    {
        // A menu number without an action gives false, which the callers assert on.
        QAction* action = ui.mainWindow()->actionFor(id);
        if (action == nullptr)
            return false;
        // The dialog is modal, so trigger doesn't come back until it ends. Hence drive runs while
        // trigger is still waiting, and has to finish by clicking OK or Cancel.
        return qt_test::WithModalDialog([action] { action->trigger(); }, [&](QWidget& d) {
            auto* dialog = dynamic_cast<GoStepDialogWidget*>(&d);
            ASSERT_NE(dialog, nullptr);
            drive(*dialog);
        });
    }

    uint32_t pc() { return TheRegisterCache().pc; }
};

}  // namespace

TEST_F(DialogsQt, GoAndStepDialogsRunTheirCommands)
{
    const FunctionRecord* helper = FindFunctionByName("helper", nullptr);
    const FunctionRecord* mainFn = FindFunctionByName("main", nullptr);
    ASSERT_NE(helper, nullptr);
    ASSERT_NE(mainFn, nullptr);
    // (a load makes the tables again: keep numbers, not records)
    const uint32_t entry = helper->entryNode->address;
    // The lines are copied out for the same reason as the address: each case below loads the
    // program again.
    const uint32_t helperLine = helper->firstLine, mainLine = mainFn->firstLine;
    char address[16];
    // The command repeats the address as it was typed, so the same string is used for the field
    // and for the expected text.
    std::snprintf(address, sizeof address, "0x%x", entry);
    struct Case {
        int menu;
        std::vector<std::pair<int, std::string>> fill;  // combos picked, edits typed
        bool assembler;
        std::string command;
        int stopLine;  // the main pane's PC line afterwards (0: not checked)
    };
    // When only a function is given, its first line is filled in, so the expected text is made
    // from the function table and not from a fixed number.
    const Case cases[] = {
        {202, {{GS_FILE, "main.c"}, {GS_LINE, "8"}}, false, "go main.c:8", 8},
        {212, {{GS_FUNCTION, "helper"}}, false, "go helper():" + std::to_string(helperLine), 0},
        {206, {{GS_FILE, "main.c"}, {GS_LINE, "9"}}, true, "istep main.c:9", 9},
        {213, {{GS_FUNCTION, "main"}}, false, "step main():" + std::to_string(mainLine), 0},
        {202, {{GS_ADDRESS, address}}, false, std::string("go @") + address, 0},
        {206, {{GS_COUNT, "2"}}, false, "step 2", 0},
    };
    for (const Case& c : cases) {
        // Loading again puts each case back at the program's start, so no case depends on where
        // the one before stopped.
        run("load " + dir.file("prog.h12"));
        ASSERT_TRUE(from_menu(c.menu, [&](GoStepDialogWidget& d) {
            for (const auto& [id, text] : c.fill) {
                // File and function are combo boxes and the other fields are line edits, so they
                // need different helpers.
                if (id == GS_FILE || id == GS_FUNCTION)
                    pick(d.control(id), text);
                else
                    type(d.control(id), text);
            }
            if (c.assembler)
                static_cast<QCheckBox*>(d.control(GS_ASSEMBLER))->click();
            static_cast<QPushButton*>(d.control(GS_OK))->click();
            // A dialog still open here has refused the fields, and its message is printed as the
            // reason.
            EXPECT_FALSE(d.isVisible()) << d.message();
        })) << c.menu;
        EXPECT_EQ(LastGoStepCommand(), c.command);
        if (c.stopLine != 0) {
            ASSERT_NE(DisplayPosition(0), nullptr);
            EXPECT_EQ(DisplayPosition(0)->line, c.stopLine) << c.command;
        }
        // Going to helper's entry address must stop right there, before any of its code has run.
        if (c.menu == 202 && c.fill[0].first == GS_ADDRESS) {
            EXPECT_EQ(pc(), entry);
        }
    }
}

TEST_F(DialogsQt, BadFieldsKeepTheDialogOpen)
{
    struct Case {
        int menu;
        std::vector<std::pair<int, std::string>> fill;
        const char* message;
    };
    // The 'z' does reach the address field: had it been filtered out, the valid 0x800 would be
    // left and no message would come. With menu item 212 a file alone is not enough, since that
    // dialog needs a function.
    const Case cases[] = {
        {202, {}, "Missing Specification"},
        {202, {{GS_ADDRESS, "0x8000"}, {GS_FILE, "main.c"}}, "Conflicting Specification"},
        {202, {{GS_ADDRESS, "0x80z0"}}, "Wrong Address Specification"},
        {206, {}, "Missing Specification"},
        {212, {{GS_FILE, "main.c"}}, "Missing Specification"},
    };
    for (const Case& c : cases) {
        // Kept to show that neither the refused OK nor the Cancel after it replaces the last
        // command.
        const std::string before = LastGoStepCommand();
        ASSERT_TRUE(from_menu(c.menu, [&](GoStepDialogWidget& d) {
            for (const auto& [id, text] : c.fill) {
                if (id == GS_FILE || id == GS_FUNCTION)
                    pick(d.control(id), text);
                else
                    type(d.control(id), text);
            }
            static_cast<QPushButton*>(d.control(GS_OK))->click();
            EXPECT_TRUE(d.isVisible());
            EXPECT_EQ(d.message(), c.message);
            // OK has left the dialog open, so Cancel is needed for the menu action to return.
            static_cast<QPushButton*>(d.control(GS_CANCEL))->click();
        }));
        EXPECT_EQ(LastGoStepCommand(), before);
    }
}

TEST_F(DialogsQt, FieldsFilterAndExcludeEachOther)
{
    ASSERT_TRUE(from_menu(202, [&](GoStepDialogWidget& d) {
        QWidget* line = d.control(GS_LINE);
        QWidget* address = d.control(GS_ADDRESS);
        // A file chosen keeps only its functions.
        pick(d.control(GS_FILE), "/util.c", Qt::MatchEndsWith);
        ASSERT_TRUE(static_cast<QComboBox*>(d.control(GS_FILE))->currentText().endsWith("util.c"));
        auto* functions = static_cast<QComboBox*>(d.control(GS_FUNCTION));
        // util.c defines helper alone, so main has gone from the list.
        EXPECT_EQ(functions->count(), 1);
        EXPECT_EQ(functions->itemText(0).toStdString(), "helper");
        // The line field takes digits only, typed or pasted.
        type(line, "4g-2");
        EXPECT_EQ(text_of(line), "42");
        // The paste goes in at the cursor behind "42" and loses its 'x', so "19" is added and the
        // field reads "4219".
        QGuiApplication::clipboard()->setText("1x9");
        static_cast<QLineEdit*>(line)->paste();
        EXPECT_EQ(text_of(line), "4219");
        // A line typed after an address empties it, and the other way round.
        type(address, "0x8000");
        EXPECT_EQ(text_of(line), "");
        type(line, "7");
        EXPECT_EQ(text_of(address), "");
        static_cast<QPushButton*>(d.control(GS_CANCEL))->click();
    }));
    // Hexadecimal and masked fields.
    FilteredEdit hex(EditClass::HexEdit);
    type(&hex, "0xg1F?");
    EXPECT_EQ(text_of(&hex), "0x1F");
    FilteredEdit mask(EditClass::MaskEdit);
    type(&mask, "0x1F?");
    EXPECT_EQ(text_of(&mask), "0x1F?");
}

TEST_F(DialogsQt, MessageDialogAndMenuHelp)
{
    // Neither dialog is run. They are built only to compare their sizes, three lines against one.
    MessageDialogWidget one(ui.mainWindow(), false, false, "", "first\nsecond line\nthird");
    MessageDialogWidget single(ui.mainWindow(), false, false, "", "first");
    // An empty caption is replaced by "Info".
    EXPECT_EQ(one.windowTitle().toStdString(), "Info");
    // One line is already allowed for, so the two extra lines make up the whole difference,
    // measured in the system's fixed font.
    EXPECT_EQ(one.height() - single.height(), 2 * QFontMetrics(QFontDatabase::systemFont(QFontDatabase::FixedFont)).height());
    EXPECT_EQ(one.moreButton(), nullptr);
    EXPECT_EQ(one.okButton()->x(), (one.width() - one.okButton()->width()) / 2 - 5);
    // "&More" ends the dialog with 1, "&OK" with 0.
    for (int button : {0, 1}) {
        // Neither button returns -1, so a dialog that never finished can't pass for either of
        // them.
        int result = -1;
        ASSERT_TRUE(qt_test::WithModalDialog(
            [&] {
                // The dialog is built and run inside the opener because exec blocks; the second
                // function clicks the button meanwhile.
                MessageDialogWidget two(ui.mainWindow(), true, true, "Library Function", "\x01\x05int\x01\x01 abs(int)");
                result = two.exec();
            },
            [&](QWidget& d) {
                auto* m = dynamic_cast<MessageDialogWidget*>(&d);
                ASSERT_NE(m, nullptr);
                ASSERT_NE(m->moreButton(), nullptr);
                (button == 1 ? m->moreButton() : m->okButton())->click();
            }));
        EXPECT_EQ(result, button);
    }
    // A highlighted menu item shows its help text; a popup its own.
    CreateStatusBar(true);
    const std::pair<int, const char*> items[] = {{202, " Go Until a Condition is Met "},
                                                 {203, " Step one High Level Instruction "},
                                                 {1310, " Update Key Bindings "}};
    for (auto [id, text] : items) {
        QAction* action = ui.mainWindow()->actionFor(id);
        ASSERT_NE(action, nullptr) << id;
        // hover sends the signal that highlighting the item would send, without opening the menu.
        action->hover();
        EXPECT_EQ(TheStatusBar().texts[0], text);
    }
}

TEST_F(DialogsQt, SearchDialogFindsInTheSourcePane)
{
    run("break " + dir.file("main.c") + ":8");
    run("go");
    SourceView& pane = *MainPane(0);
    ASSERT_TRUE(SourceViewCommand(pane, SEARCH_MENU_FIND));
    SearchDialogWidget* dialog = nullptr;
    // The command returns while the search dialog stays open, so it is looked up among the
    // top-level windows. Hidden ones are skipped.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* s = dynamic_cast<SearchDialogWidget*>(w); s != nullptr && s->isVisible())
            dialog = s;
    ASSERT_NE(dialog, nullptr);
    auto* next = static_cast<QPushButton*>(dialog->control(SEARCH_FIND_NEXT));
    EXPECT_FALSE(next->isEnabled());
    type(dialog->control(SEARCH_TEXT), "total");
    ASSERT_TRUE(next->isEnabled());
    next->click();
    EXPECT_EQ(pane.searchLine, 2);
    next->click();
    EXPECT_EQ(pane.searchLine, 8);
    EXPECT_EQ(pane.searchStart, 8);
    static_cast<QRadioButton*>(dialog->control(SEARCH_UP))->click();
    next->click();
    EXPECT_EQ(pane.searchLine, 2);
    static_cast<QPushButton*>(dialog->control(SEARCH_CANCEL))->click();
    // Lets events still waiting from the close run before the search goes on without the dialog.
    QApplication::processEvents();
    // The menu's Find Next goes on in the last direction; Cancel drops the match.
    SearchRecord* r = FindSearchHighlight(pane.window);
    ASSERT_NE(r, nullptr);
    r->direction = SEARCH_DOWN;
    SourceViewCommand(pane, SEARCH_MENU_NEXT);
    EXPECT_EQ(pane.searchLine, 8);
    SourceViewCommand(pane, SEARCH_MENU_CANCEL);
    EXPECT_EQ(pane.searchLine, 0);
    // The record survives the cancel but starts over from the first line.
    EXPECT_EQ(r->line, 1);
}
