// The Path Editor and the Symbol Browser as models driven by their control
// numbers: enabling, adding, refusing, removing, OK and Cancel; the symbol
// value field, Select, Close and Escape.
#include <gtest/gtest.h>

#include <filesystem>

#include "debugger/kernel/debugger_symbols.h"
#include "debugger/ui/model/path_editor.h"
#include "debugger/ui/model/selection_dialogs.h"
#include "debugger/ui/model/symbol_dialog.h"
#include "ui_fixture.h"

namespace {

using P = SourcePathEditor;

// The fixture drives the editor model directly, without widgets. The directories a, b and c really
// exist because adding an entry checks the disk; d is deliberately never created, so a test can
// use it for the refusal.
class PathEditorTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        std::filesystem::create_directories(dir.file("a"));
        std::filesystem::create_directories(dir.file("b"));
        std::filesystem::create_directories(dir.file("c"));
    }
    // The flags come in the order Append, Add Before, Add After, which the expected vectors below
    // rely on.
    std::vector<bool> enabled() const
    {
        return {dialog.enabled(P::APPEND), dialog.enabled(P::ADD_BEFORE), dialog.enabled(P::ADD_AFTER)};
    }
    P dialog;
};

TEST_F(PathEditorTest, ButtonsFollowTheFieldAndTheSelection)
{
    // Open splits the path at "|" and takes the entries as they stand: neither x nor y exists as a
    // directory here.
    dialog.Open("x|y");
    EXPECT_EQ(dialog.entries(), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(enabled(), (std::vector<bool>{false, false, false}));
    dialog.SelectEntry(1);
    // A selection alone enables nothing while the directory field is empty.
    EXPECT_EQ(enabled(), (std::vector<bool>{false, false, false}));
    dialog.EditDirectory("d");
    EXPECT_EQ(enabled(), (std::vector<bool>{true, true, true}));
    dialog.EditDirectory("");
    EXPECT_EQ(enabled(), (std::vector<bool>{false, false, false}));
    dialog.EditDirectory("d");
    // Remove takes y, the entry at index 1, and leaves nothing selected, so only Append stays
    // enabled although the field still holds "d".
    dialog.Press(P::REMOVE);
    EXPECT_EQ(dialog.entries(), std::vector<std::string>{"x"});
    EXPECT_EQ(enabled(), (std::vector<bool>{true, false, false}));
    // With no selection the Add buttons do nothing even when pressed.
    dialog.Press(P::ADD_BEFORE);
    EXPECT_EQ(dialog.entries(), std::vector<std::string>{"x"});
    // An empty path opens an empty list.
    dialog.Open("");
    EXPECT_TRUE(dialog.entries().empty());
}

TEST_F(PathEditorTest, AddingRefusingAndOk)
{
    const std::string a = dir.file("a"), b = dir.file("b"), c = dir.file("c");
    // Storing a known path first lets the check after Escape show that the edited list did not
    // reach the settings.
    Frame().settings.searchPath = a;
    dialog.Open(a);
    struct Case {
        int selected;  // -1 none
        std::string directory;
        int button;
        std::vector<std::string> entries;
        std::string logged;  // a box, or "beep"
    } cases[] = {
        {-1, c, P::APPEND, {a, c}, ""},
        {0, b, P::ADD_AFTER, {a, b, c}, ""},
        {0, dir.file("d"), P::ADD_BEFORE, {a, b, c}, "Box Not a directory: " + dir.file("d")},
        {2, dir.file("B"), P::APPEND, {a, b, c}, "beep"},  // the same entry in another case
        {1, dir.path().string(), P::ADD_BEFORE, {a, dir.path().string(), b, c}, ""},
        {0, a + "/", P::APPEND, {a, dir.path().string(), b, c, a + "/"}, ""},
    };
    // The rows build on one another: each starts from the list the row before left, so their order
    // matters. Entries are compared as text without regard to case, which is why "B" is refused as
    // a duplicate of b while a with a trailing slash is accepted as a new entry.
    for (const Case& k : cases) {
        const int beeps = ui.beeps;
        ui.log.clear();
        dialog.SelectEntry(k.selected);
        dialog.EditDirectory(k.directory);
        // Press returns false while the dialog stays open, for an accepted entry as well as a
        // refused one; OK further down returns true.
        EXPECT_FALSE(dialog.Press(k.button));
        EXPECT_EQ(dialog.entries(), k.entries) << k.directory;
        if (k.logged == "beep")
            EXPECT_EQ(ui.beeps, beeps + 1);
        else if (!k.logged.empty())
            EXPECT_TRUE(logged(k.logged)) << k.logged;
        else
            EXPECT_TRUE(ui.log.empty() && ui.beeps == beeps) << k.directory;
    }
    // A field longer than 260 characters is cut.
    dialog.EditDirectory(std::string(300, 'q'));
    EXPECT_EQ(dialog.directory().size(), P::DIRECTORY_LIMIT);

    // Cancel changes nothing; OK stores the list joined with "|".
    EXPECT_TRUE(dialog.Escape());
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(Frame().settings.searchPath.value_or(""), a);
    // Escape did not discard the edited entries, so OK on the same object can still store all
    // five.
    EXPECT_TRUE(dialog.Press(P::OK));
    EXPECT_EQ(dialog.result(), 1);
    EXPECT_EQ(Frame().settings.searchPath.value_or(""), a + "|" + dir.path().string() + "|" + b + "|" + c + "|" + a + "/");
    // An emptied list stores an empty path.
    dialog.Open("x");
    dialog.SelectEntry(0);
    dialog.Press(P::REMOVE);
    dialog.Press(P::OK);
    // The fallback "unset" tells a stored empty path from a setting that holds no value.
    EXPECT_EQ(Frame().settings.searchPath.value_or("unset"), "");
}

// PORTA has the value 0 so that a symbol at address zero is told apart from an unknown name: the
// first shows "0x0", the second an empty field.
class SymbolDialogTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        DefineSymbol("_main", 0x4010);
        DefineSymbol(".hidden", 0x10);
        DefineSymbol("PORTA", 0);
    }
};

TEST_F(SymbolDialogTest, ValueSelectCloseAndEscape)
{
    SymbolDialog d;
    d.Open(true);
    EXPECT_EQ(d.names().size(), 2u);  // "." names left out
    struct Case {
        bool choose;  // else typed
        std::string text;
        std::string value;
        bool selects;
    } cases[] = {
        {true, "_main", "0x4010", true},
        {false, "PORTA", "0x0", true},
        {false, "PORT", "", false},
        {false, "", "", false},
    };
    for (const Case& c : cases) {
        if (c.choose) {
            // Choose takes a position in the list, so the name's index is looked up instead of
            // assuming an order.
            int index = static_cast<int>(std::find(d.names().begin(), d.names().end(), c.text) - d.names().begin());
            d.Choose(index);
        } else {
            d.EditText(c.text);
        }
        // The shared selection follows the text at once, even when it names no symbol, as with the
        // partial "PORT".
        EXPECT_EQ(BrowserSelection(), c.text);
        EXPECT_EQ(d.value(), c.value) << c.text;
        const int beeps = ui.beeps;
        EXPECT_EQ(d.Press(SymbolDialog::SELECT), c.selects) << c.text;
        EXPECT_EQ(ui.beeps, beeps + (c.selects ? 0 : 1));
        if (c.selects) {
            EXPECT_EQ(d.result(), 1);
        }
    }
    // Close keeps the selection; Escape empties it.
    d.EditText("_main");
    EXPECT_TRUE(d.Press(SymbolDialog::CLOSE));
    // Close leaves the same selection as Select would, so only the result, 0 against 1, tells the
    // two apart.
    EXPECT_EQ(d.result(), 0);
    EXPECT_EQ(BrowserSelection(), "_main");
    EXPECT_TRUE(d.Escape());
    EXPECT_EQ(BrowserSelection(), "");
    // The browser without Select: the button does nothing.
    d.Open(false);
    d.EditText("_main");
    EXPECT_FALSE(d.Press(SymbolDialog::SELECT));
}

}  // namespace
