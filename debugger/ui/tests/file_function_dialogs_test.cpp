// The File and Function Browser dialogs as models driven by their control
// numbers over hand-made tables: what the combo boxes list (a file present
// twice listed once, its functions twice), the selection they leave after
// picks, typing, Default, OK, Select, Cancel and Escape.
#include <gtest/gtest.h>
#include <optional>

#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/debugger_symbols.h"
#include "debugger/kernel/program_lookups.h"
#include "debugger/ui/model/file_function_dialogs.h"
#include "debugger/ui/model/selection_dialogs.h"
#include "debugger/ui/tests/ui_fixture.h"

namespace {

using Names = std::vector<std::string>;

class FileFunctionDialogs : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        SourceFileRecord* a = file("alpha.c");
        SourceFileRecord* b = file("beta.c");
        SourceFileRecord* b2 = file("beta.c");
        b2->flags |= FILE_DUPLICATE;
        a->next = b;
        b->next = b2;
        Tables().files = a;
        for (const char* name : {"main", "helper", ".skip", ""})
            function(a, name);
        for (const char* name : {"scale", ""})
            function(b, name);
        for (const char* name : {"copy", ""})
            function(b2, name);
        SetBrowserSelection("old");
    }
    SourceFileRecord* file(const char* name)
    {
        SourceFileRecord* f = NewSourceFile();
        f->name = name;
        return f;
    }
    void function(SourceFileRecord* f, const char* name)
    {
        FunctionRecord* fn = NewFunctionRecord();
        fn->file = f;
        fn->name = name;
        FunctionRecord** at = &f->functions;
        while (*at != nullptr)
            at = &(*at)->next;
        *at = fn;
    }
};

TEST_F(FileFunctionDialogs, TheFileBrowserLeavesThePickOrNothing)
{
    FileDialog d;
    d.Open();
    EXPECT_EQ(d.files(), (Names{"alpha.c", "beta.c"}));
    EXPECT_EQ(d.current(), -1);  // no current file without a stop
    struct Step {
        const char* action;  // "choose", "double", "edit", "press", "escape"
        int argument;
        const char* text;
        bool ends;
        const char* selection;
        int result;
    };
    const Step steps[] = {
        {"choose", 1, "", false, "beta.c", 0},
        {"choose", 7, "", false, "beta.c", 0},       // no such entry
        {"edit", 0, "gam", false, "gam", 0},         // typing replaces the pick
        {"press", FileDialog::DEFAULT, "", false, "gam", 0},  // no current file: nothing
        {"press", 777, "", false, "gam", 0},
        {"press", FileDialog::OK, "", true, "gam", 1},
        {"choose", 0, "", false, "alpha.c", 1},
        {"press", FileDialog::CANCEL, "", true, "", 0},
        {"double", 1, "", true, "beta.c", 1},
        {"escape", 0, "", true, "", 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.action) + " " + std::to_string(s.argument));
        bool ends = false;
        const std::string action = s.action;
        if (action == "choose")
            d.Choose(s.argument);
        else if (action == "double")
            ends = d.DoubleClick(s.argument);
        else if (action == "edit")
            d.EditText(s.text);
        else if (action == "press")
            ends = d.Press(s.argument);
        else
            ends = d.Escape();
        EXPECT_EQ(ends, s.ends);
        EXPECT_EQ(BrowserSelection(), s.selection);
        EXPECT_EQ(d.result(), s.result);
    }
    // A typed name is kept to the selection's bound.
    d.EditText(std::string(3000, 'x'));
    EXPECT_EQ(BrowserSelection().size(), BROWSER_SELECTION_LIMIT);
}

TEST_F(FileFunctionDialogs, TheFunctionBrowserFollowsItsFileCombo)
{
    FunctionDialog d;
    d.Open(false);
    EXPECT_EQ(d.files(), (Names{"alpha.c", "beta.c", "*.*"}));
    // Every function, the duplicate file's too; "." names and scopes left out.
    const Names all{"main", "helper", "scale", "copy"};
    EXPECT_EQ(d.functions(), all);
    d.ChooseFile(1);
    EXPECT_EQ(d.functions(), Names{"scale"});
    EXPECT_EQ(BrowserSelection(), "beta.c");
    d.ChooseFile(2);  // "*.*": all again
    EXPECT_EQ(d.functions(), all);
    d.EditText(FunctionDialog::FILE, "alp");
    EXPECT_EQ(BrowserSelection(), "alp");
    EXPECT_EQ(d.functions(), all);  // typing lists nothing new
    d.ChooseFunction(2);
    EXPECT_EQ(BrowserSelection(), "scale");
    EXPECT_EQ(d.functionText(), "scale");
    d.SelectFunction("helper");
    EXPECT_EQ(d.files()[static_cast<size_t>(d.currentFile())], "*.*");
    EXPECT_EQ(d.currentFunction(), 1);
    EXPECT_EQ(BrowserSelection(), "helper");
    EXPECT_FALSE(d.Press(FunctionDialog::SELECT));  // not a button of this template
    EXPECT_TRUE(d.Press(FunctionDialog::OK));
    EXPECT_EQ(d.result(), 1);
    EXPECT_EQ(BrowserSelection(), "helper");
    EXPECT_TRUE(d.DoubleClickFunction(0));
    EXPECT_EQ(BrowserSelection(), "main");
    EXPECT_TRUE(d.Escape());
    EXPECT_EQ(BrowserSelection(), "");
    EXPECT_EQ(d.result(), 0);
}

TEST_F(FileFunctionDialogs, SelectTakesTheFunctionTextOrBeeps)
{
    FunctionDialog d;
    d.Open(true);
    for (int control : {FunctionDialog::OK, FunctionDialog::DEFAULT})
        EXPECT_FALSE(d.HasButton(control)) << control;
    EXPECT_TRUE(d.HasButton(FunctionDialog::SELECT));
    EXPECT_TRUE(d.HasButton(FunctionDialog::CANCEL));
    // A file picked but no function: Select beeps and the dialog stays.
    d.ChooseFile(0);
    const int beeps = ui.beeps;
    EXPECT_FALSE(d.Press(FunctionDialog::SELECT));
    EXPECT_EQ(ui.beeps, beeps + 1);
    // A typed function that does not exist is handed on as typed.
    d.EditText(FunctionDialog::FUNCTION, "nowhere");
    d.EditText(FunctionDialog::FILE, "beta.c");
    EXPECT_TRUE(d.Press(FunctionDialog::SELECT));
    EXPECT_EQ(BrowserSelection(), "nowhere");
    EXPECT_EQ(d.result(), 1);
    EXPECT_TRUE(d.Press(FunctionDialog::CANCEL));
    EXPECT_EQ(BrowserSelection(), "");
}

TEST_F(FileFunctionDialogs, NoProgramListsNothing)
{
    Tables().files = nullptr;
    FileDialog f;
    f.Open();
    EXPECT_TRUE(f.files().empty());
    FunctionDialog d;
    d.Open(false);
    EXPECT_TRUE(d.files().empty());  // not even "*.*"
    EXPECT_TRUE(d.functions().empty());
}

}  // namespace

TEST_F(FileFunctionDialogs, SymbolAndFunctionButtonsGiveTheAddressOfThePick)
{
    // The "&Symbol" and "&C Function" buttons of the address and register
    // update dialogs: the selection dialog runs, and what was picked gives
    // an address (a symbol's value, a function's entry) or nothing.
    DefineSymbol("_counter", 0x1010);
    FunctionRecord* helper = FindFunctionByName("helper", nullptr);
    ASSERT_NE(helper, nullptr);
    helper->startNode = NewDebugNode();
    helper->startNode->address = 0x4100;
    struct Case {
        int button;
        const char* symbol;
        const char* function;
        const char* dialog;  // the dialog that ran, "" for none
        std::optional<uint32_t> address;
    };
    const Case cases[] = {
        {PICK_SYMBOL_BUTTON, "_counter", "", "RunSymbolDialog 1 help 16", 0x1010},
        {PICK_SYMBOL_BUTTON, "", "", "RunSymbolDialog 1 help 16", std::nullopt},        // Cancel
        {PICK_SYMBOL_BUTTON, "_gone", "", "RunSymbolDialog 1 help 16", std::nullopt},   // no such symbol
        {PICK_FUNCTION_BUTTON, "", "helper", "RunFunctionSelection", 0x4100},
        {PICK_FUNCTION_BUTTON, "", "", "RunFunctionSelection", std::nullopt},          // Cancel
        {PICK_FUNCTION_BUTTON, "", "main", "RunFunctionSelection", std::nullopt},      // no code
        {706, "_counter", "helper", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.button) + " " + c.symbol + c.function);
        ui.log.clear();
        ui.symbolPick = c.symbol;
        ui.functionPick = c.function;
        const std::optional<AddressPick> pick = PickAddress(c.button);
        EXPECT_EQ(ui.log, std::string(c.dialog).empty() ? Names{} : Names{c.dialog});
        ASSERT_EQ(pick.has_value(), c.address.has_value());
        if (pick) {
            EXPECT_EQ(pick->address, *c.address);
            EXPECT_EQ(pick->name, std::string(c.symbol) + c.function);
        }
    }
    // The dialog help id is back to what it was.
    EXPECT_EQ(DialogHelpContext(), 0);
}
