// The popup menus as loaded at start-up (their items in order, submenus
// included), the renaming of the symbol popups, the greying of the variable
// popup while running, and the routing of a chosen item to its handler:
// breakpoints, assembler symbols, C words that are keywords or unknown.
#include <gtest/gtest.h>

#include <algorithm>

#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/debugger_symbols.h"
#include "debugger/kernel/events.h"
#include "debugger/kernel/target_memory.h"
#include "debugger/ui/model/memory_windows.h"
#include "debugger/ui/model/popup_menus.h"
#include "debugger/ui/model/selection_popups.h"
#include "debugger/ui/tests/ui_fixture.h"

namespace {

class PopupMenus : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        ClearPopupSelection();
    }
    bool logged_part(const std::string& part) const
    {
        return std::any_of(ui.log.begin(), ui.log.end(),
                           [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }
};

// The ids of a popup's items in menu order, a submenu as 0 followed by its items.
std::vector<int> ids_of(const MenuItem& popup)
{
    std::vector<int> ids;
    for (const auto& item : popup.items) {
        ids.push_back(item->popup ? 0 : item->id);
        if (item->popup)
            for (int id : ids_of(*item))
                ids.push_back(id);
    }
    return ids;
}

TEST_F(PopupMenus, EveryPopupIsLoadedWithItsItemsInOrder)
{
    struct Case {
        const char* name;
        const char* title;
        std::vector<int> ids;
        const char* first;  // text of the first item
    };
    const std::vector<int> data = {0, 344, 352, 345, 346, 347, 348, 349, 350};
    const Case cases[] = {
        {"DATAPOPUP", "Data", data, "&Format"},
        {"GDATAPOPUP", "Data", data, "&Format"},
        {"MONPOPUP", "Monitors", {341, 342, 0, 343, 344, 352, 345, 346, 347, 348, 349, 350, 353}, "&Address of"},
        {"RBKPTPOPUP", "Breakpoints", {801, 802, 803}, "&On/Off"},
        {"BKPTPOPUP", "Breakpoints", {801, 802, 803, 808}, "&On/Off"},
        {"CLINEPOPUP", "Breakpoints", {804, 801, 802, 803, 820}, "&Set Breakpoint"},
        {"FUNCPOPUP", "Function", {903}, "&Info"},
        {"FMTPOPUP", "&Format", {710, 717, 711, 712, 713, 714, 715}, "&Character"},
        {"MINFMTPOPUP", "&Format", {710, 717, 711, 712, 713, 714}, "&Character"},
        {"VARPOPUP", "Variable", {903, 901, 902, 906, 916}, "&Info"},
        {"ASMPOPUP",
         "Assembler Variable",
         {920, 0, 921, 922, 923, 0, 927, 928, 929, 0, 924, 925, 926, 932, 933, 930, 931},
         "Address &of"},
        {"LBLPOPUP", "Label Variable", {960, 0, 961, 962, 963, 0, 967, 968, 969, 972, 973, 970, 971}, "Address &of"},
    };
    ASSERT_EQ(std::size(cases), PopupMenuNames().size());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MenuItem* popup = PopupMenu(c.name);
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(ids_of(*popup), c.ids);
        EXPECT_EQ(popup->items.front()->text, c.first);
        EXPECT_STREQ(PopupMenuTitle(c.name), c.title);
    }
    EXPECT_TRUE(PopupMenuRows("NOPOPUP").empty());
    // The submenus of the symbol popup carry their unit names.
    const MenuItem& asm_popup = *PopupMenu("ASMPOPUP");
    EXPECT_EQ(asm_popup.at(1)->text, "&Evaluate as...");
    EXPECT_EQ(asm_popup.at(1)->at(2)->text, "&Long");
    EXPECT_EQ(asm_popup.at(3)->text, "&Update as...");
}

TEST_F(PopupMenus, SymbolPopupsAreRenamedAndTheVariablePopupGreysWhileRunning)
{
    ShowAsmPopup("_start");
    ShowLabelPopup("main():again");
    EXPECT_EQ(PopupMenu("ASMPOPUP")->at(0)->text, "Address &of _start");
    EXPECT_EQ(PopupMenu("LBLPOPUP")->at(0)->text, "Address &of main():again");
    // Evaluate, Monitor and Update wait for the target; Info and Real Time Monitor do not.
    UpdateRunState(true, false);
    const MenuItem& vars = *PopupMenu("VARPOPUP");
    std::vector<bool> greyed;
    for (const auto& item : vars.items)
        greyed.push_back(item->greyed);
    EXPECT_EQ(greyed, (std::vector<bool>{false, true, true, true, false}));
    UpdateRunState(false, false);
    EXPECT_FALSE(vars.at(1)->greyed);
}

TEST_F(PopupMenus, ChosenItemsRunTheirHandlers)
{
    // Nothing selected: nothing runs.
    for (int id : {801, 808, 903, 920, 960, 999})
        EXPECT_EQ(RunPopupCommand(id), "") << id;

    // A breakpoint: on/off by its state; Show only for a line event.
    DefineSymbol("limit", 0x1000);
    AddSymbolEvent("", *rensym("limit"), 1, 1, 0, 1);
    ASSERT_EQ(Events().size(), 1u);
    ThePopupSelection().event = &Events().front();
    const std::string number = std::to_string(Events().front().number);
    EXPECT_EQ(RunPopupCommand(BKPT_SHOW), "");  // not a line event
    EXPECT_EQ(RunPopupCommand(BKPT_ON_OFF), "break /s " + number);
    EXPECT_EQ(Events().front().enabled, 0);
    const size_t mark = ui.log.size();
    RunPopupCommand(BKPT_EDIT);
    EXPECT_GT(ui.log.size(), mark);  // the edit dialog was asked for
    EXPECT_EQ(ThePopupSelection().editingEvent, 0);
    EXPECT_EQ(RunPopupCommand(BKPT_DELETE), "del /e " + number);
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(ThePopupSelection().event, nullptr);

    // An assembler symbol of the symbols list: its popup renamed, its commands shown.
    target.put(0x1000, {0xAB, 0xCD});
    PopupRequest r = ShowSymbolSelection("limit", "", 0);
    ASSERT_EQ(r.popup, PopupMenu("ASMPOPUP"));
    EXPECT_EQ(r.command, 0);
    EXPECT_EQ(r.popup->at(0)->text, "Address &of limit");
    EXPECT_EQ(RunPopupCommand(920), "&limit = 0x1000");
    EXPECT_EQ(RunPopupCommand(922), "[limit].w = 0xabcd");
    // Shift shows the address at once, without the popup.
    r = ShowSymbolSelection("limit", "", MOD_SHIFT);
    EXPECT_EQ(r.popup, nullptr);
    EXPECT_EQ(r.command, 920);
}

TEST_F(PopupMenus, WordsThatAreNoVariablesGetHelpOrAreRefused)
{
    struct Case {
        const char* word;
        const char* logged;  // the help shown or the error reported
    };
    const Case cases[] = {
        {"while", "ShowHelpPage c kw-while"},  // a C keyword
        {"printf", "MessageDialog Library Function"},  // a library function
        {"nothing_here", "Can't access nothing_here"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        SelectPopupText(c.word);
        ui.log.clear();
        const PopupRequest r = PrepareSelectionPopup(0);
        EXPECT_EQ(r.popup, nullptr);
        EXPECT_EQ(r.command, 0);
        EXPECT_TRUE(logged_part(c.logged));
    }
    // In assembler text a mnemonic is left alone and a directive explained,
    // never a popup (even when a symbol has the name).
    DefineSymbol("org", 0x2000);
    for (const char* word : {"ldaa", "bsr", "org"}) {
        ui.log.clear();
        const PopupRequest r = ShowSymbolSelection(word, "", 0);
        EXPECT_EQ(r.popup, nullptr) << word;
        EXPECT_EQ(r.command, 0) << word;
        EXPECT_FALSE(logged_part("Can't access")) << word;
    }
    EXPECT_TRUE(logged_part("MessageDialog Assembler Directive"));
}

}  // namespace

namespace {

TEST_F(PopupMenus, InfoSaysWhereAVariableLives)
{
    struct Case {
        uint8_t storageClass;
        uint32_t type;
        uint32_t value;
        std::vector<uint32_t> descriptor;
        const char* location;
    };
    const Case cases[] = {
        {12, 4, 3, {}, "    "},                     // an enumeration member
        {4, 10, 0, {}, "reg. b"},                   // a register variable
        {22, 20, 0, {}, "reg. d"},
        {15, 40, 0, {}, "reg. d,x"},                // a register argument without a frame
        {1, 4, 0x1234, {}, "0x1234   "},            // static: its address
        {6, 1, 0x20, {3}, "0x20.3      "},          // an extern bit variable: byte and bit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        VariableRecord v;
        v.storageClass = c.storageClass;
        v.type = c.type;
        v.value = c.value;
        v.name = "x";
        v.descriptor.words = c.descriptor;
        EXPECT_EQ(VariableLocationText(v, nullptr), c.location);
        EXPECT_EQ(VariableInfoBoxText(v, nullptr).rfind(std::string("at ") + c.location + " ", 0), 0u);
    }
    // A long declaration is cut to the Info buffer.
    VariableRecord longName;
    longName.storageClass = 1;
    longName.type = 4;
    longName.name = std::string(600, 'n');
    EXPECT_EQ(VariableInfoBoxText(longName, nullptr).size(), INFO_TEXT_CAPACITY);
}

}  // namespace
