// The help texts of the menu items and popups shown in the status bar.
#include "debugger/ui/model/menu_help.h"

#include <string>
#include <vector>

#include "debugger/ui/model/frame_command.h"
#include "debugger/ui/model/menu_model.h"
#include "debugger/ui/model/status_bar.h"

namespace {

// Looked up in order: the first row with the number wins.
constexpr MenuHelpRow menu_help[] = {
    {101, " Load Program "},
    {146, " Reload Segment "},
    {130, " Browse Application Map "},
    {133, " Load Layout from file "},
    {134, " Save Layout in file "},
    {131, " Load Session "},
    {132, " Save Session "},
    {107, " Restart Program without Reloading "},
    {108, " Setup load Options (Code, Symbols, ...)"},
    {109, " Load Code And Symbols "},
    {110, " Load Symbols Only "},
    {113, " About Kiv "},
    {112, " Save Configuration on Exit "},
    {111, " Save Configuration Now "},
    {117, " Exit Kiv "},
    {621, " Browse Events "},
    {805, " Edit a Code Event "},
    {806, " Edit a Data Event "},
    {807, " Edit a Time Event "},
    {640, " Browse Files in Program "},
    {650, " Browse Functions in Program "},
    {360, " Browse Memory (Code or Data) "},
    {620, " Display Source for Seclected File "},
    {622, " Display Source for Selected Function "},
    {626, " Browse Application "},
    {625, " Browse Sources "},
    {630, " Show Variables in Current Function "},
    {631, " Show Variables in Current File "},
    {632, " Show all Variables "},
    {633, " Show Variables with Storage Class and Type "},
    {634, " Show Variables with Storage Class, Type and Value "},
    {635, " Show Variables with Storage Class, Type, Address and Value "},
    {671, " Show Symbols by Value "},
    {672, " Show Symbols by Value "},
    {670, " Show Symbols for Selection "},
    {203, " Step one High Level Instruction "},
    {210, " Step Program Forever"},
    {211, " Step one Machine Instruction Interrupts Masked"},
    {204, " Step one Machine Instruction "},
    {213, " Step To Function Entry "},
    {212, " Go To Function Entry "},
    {205, " Step Over a C Function Call "},
    {206, " Step Until a Condition is Met "},
    {201, " Go. Resume Execution "},
    {202, " Go Until a Condition is Met "},
    {207, " Go from "},
    {208, " Go from Reset "},
    {463, "Set Binary Format "},
    {461, "Set Octal Format "},
    {460, "Set Decimal Format "},
    {462, "Set Hexaecimal Format "},
    {209, " Reset Target "},
    {414, " Change Color for Active Event "},
    {415, " Change Color for Suspended Event "},
    {412, " Change Color for Assembler Highlight "},
    {413, " Change Color for Current Machine Instruction "},
    {416, " Change Color for Memory Highlight "},
    {411, " Change Color for Currrent C Instruction "},
    {421, " Change Color for C Comments "},
    {417, " Change Color for C Keywords "},
    {420, " Change Color for C Library Functions "},
    {422, " Change Color for Mnemonics (disassembly) "},
    {423, " Change Color for Preprocessor Directives "},
    {407, " Change all Fonts "},
    {409, " Change Font for Browser Windows"},
    {406, " Change Font for Command Window"},
    {402, " Change Font for disassembly Window "},
    {408, " Change Font for memory Windows "},
    {404, " Change Font for Monitor Window "},
    {403, " Change Font for Register Window "},
    {401, " Change Font for Source Windows "},
    {405, " Change Font for Stack Window "},
    {1310, " Update Key Bindings "},
    {440, " Modify Path for Source Files "},
    {1, " Stop Program Execution "},
    {1010, " Select File Performance Anlysis "},
    {1001, " Show Performance Analysis "},
    {1002, " Zero Performance Analysis Data "},
    {300, " Toggle Command Window "},
    {1200, " Toggle Terminal Window "},
    {320, " Toggle Disassembly Window "},
    {360, " Create Memory Window "},
    {310, " Toggle Register Window "},
    {340, " Toggle Monitor Window "},
    {330, " Toggle Stack Window "},
    {390, " Toggle Status Window "},
    {392, " Toggle Button Ribbon "},
    {382, " Show Variables in Brief Format "},
    {384, " Show Variables in Expanded Format "},
    {10000, " Toggle Chroma Coding "},
    {10014, " Add Address Information to Source Display "},
    {10013, " Remove Code Coverage Display "},
    {10010, " Add Code Coverage Display as Icon "},
    {10012, " Add Code Coverage Display (Execs) "},
    {10011, " Add Code Coverage Display (Timing)"},
    {13001, " Get Help on KIV Usage "},
    {193, " Position Windows Freely "},
    {190, " Cascade Windows "},
    {191, " Horizontal Windows Tiling"},
    {192, " Vertical Windows Tiling"},
    {13002, " Get Help on C Language "},
    {13003, " Get Help on C Library "},
    {19901, " File Menu "},
    {19902, " Handle Events "},
    {19903, " Browse Various Objects "},
    {19904, " Browse Sources in Program "},
    {19905, " Browse Variables in Various Formats "},
    {19906, " Define Format for Variable Browser "},
    {19911, " Debug Program "},
    {19916, " Set Up Various Options "},
    {19950, " Set Default Int Format for Display "},
    {19917, " Set Colors "},
    {19921, " Set Load Option (Code/Symbols) "},
    {19918, " Set Colors for Breakpoint Highlight "},
    {19919, " Set Colors for Chroma Coding "},
    {19920, " Set Fonts "},
    {19922, " Set Main Window Layout "},
    {19928, " View Windows "},
    {19930, " Show Variables "},
    {19951, " Select Information Added to Source Display "},
    {19952, " Select Coverage Info Format in Source Display "},
    {19935, " Browse Symbol List "},
    {19933, " Tools Interface"},
    {19931, " Help functions "},
    {214, " Start Data Refresh "},
    {215, " Set Frequency for Data Refresh "},
    {19953, " Target Specific Options"},
    {19954, " Varnel Web Site "},
    {14000, " Goto Varnel Web Site "},
};

// Null until SetTargetMenuHelp installs a function, so it has to be tested before each call.
// Passing null to the setter takes the target layer's help away again.
bool (*target_menu_help)(int) = nullptr;
// Written by both MenuSelectStatus and NoteMenuHighlight; whichever ran last decides what
// HighlightedMenuNumber answers.
int highlighted = 0;

}  // namespace

std::span<const MenuHelpRow> MenuHelpRows() { return menu_help; }

// The result is never null and points at a string constant, so a caller may keep it. For example
// 360, which has two rows, gives " Browse Memory (Code or Data) ", the text of the earlier one,
// and 189, which has no row, gives " Command ".
const char* MenuHelpText(int number)
{
    // The search ends at the first row with the number even if that row's text is empty: the
    // default is returned then, and later rows with the same number are not tried.
    for (const MenuHelpRow& row : menu_help)
        if (row.number == number)
            return row.text[0] != '\0' ? row.text : MENU_HELP_DEFAULT;
    return MENU_HELP_DEFAULT;
}

void SetTargetMenuHelp(bool (*shows)(int number)) { target_menu_help = shows; }

void ShowMenuStatusText(int number)
{
    // Tested first, so that while the target runs the target layer's function is not called either
    // and the left status part keeps what it shows.
    if (FrameShowsTargetRunning())
        return;
    // The function shows its text itself and reports that with true. Going on after a true would
    // overwrite its text with the one from the table.
    if (target_menu_help != nullptr && target_menu_help(number))
        return;
    LeftStatus(MenuHelpText(number));
}

// Changes only the noted number; unlike MenuSelectStatus it leaves the status bar as it is.
void NoteMenuHighlight(int number) { highlighted = number; }
int HighlightedMenuNumber() { return highlighted; }

void MenuSelectStatus(const MenuSelection& selection)
{
    // Noted before any status text is written, so the number is right even when ShowMenuStatusText
    // returns early because the target runs. When the menu closes, whatever number the selection
    // carries is ignored.
    highlighted = selection.closed ? 0 : selection.number;
    if (selection.closed) {
        // Written directly and not through ShowMenuStatusText, so closing a menu puts the default
        // text back even while the target runs, and the target layer is not asked.
        LeftStatus(MENU_HELP_DEFAULT);
        return;
    }
    ShowMenuStatusText(selection.number);
}

namespace {

// Path entries that a row leaves out are null, and PopupHelpNumberOfPath takes the first null as
// the end of the path. A row can therefore name a popup at most three levels deep.
struct PopupRow {
    const char* path[3];  // the texts from the bar down, without '&'; a prefix matches
    int number;
};
// No text here is the beginning of another row's text at the same place and depth, so a path fits
// one row at most and the order is free. A new row that breaks this has to be placed with care,
// since the first match wins. Popups without a row, such as Windows or Help, get 0.
constexpr PopupRow popup_rows[] = {
    {{"File"}, POPUP_FILE},
    {{"Events"}, POPUP_EVENTS},
    {{"Browse"}, POPUP_BROWSE},
    {{"Browse", "Variables"}, POPUP_BROWSE_VARIABLES},
    {{"Browse", "Variables", "Format"}, POPUP_BROWSE_FORMAT},
    {{"Debug"}, POPUP_DEBUG},
    {{"Setup"}, POPUP_SETUP},
    {{"Setup", "Load Option"}, POPUP_LOAD_OPTION},
    {{"Setup", "Colors"}, POPUP_COLORS},
    {{"Setup", "Fonts"}, POPUP_FONTS},
    {{"Setup", "Colors", "Events"}, POPUP_EVENT_COLORS},
    {{"Show"}, POPUP_SHOW},
    {{"Target"}, POPUP_TARGET},
};

// Drops each '&' wherever it stands, so "S&how" becomes "Show" and "Setu&p" becomes "Setup". Other
// characters stay, among them the '\b' at the start of the Help popup's text.
std::string without_mnemonic(const std::string& text)
{
    std::string plain;
    for (char c : text)
        if (c != '&')
            plain += c;
    return plain;
}

}  // namespace

int PopupHelpNumber(const MenuItem& popup)
{
    std::vector<std::string> path;
    // Climbs from the popup to the bar and puts each text in front, so the path reads from the bar
    // down. The root is left out because it would add a level and no row would match. "&Format"
    // below "&Variables" below "&Browse" gives Browse, Variables, Format, hence 19906. The null
    // test ends the climb for an item that does not hang below the main menu.
    for (const MenuItem* m = &popup; m != nullptr && m != &MainMenu(); m = m->parent)
        path.insert(path.begin(), without_mnemonic(m->text));
    return PopupHelpNumberOfPath(path);
}

int PopupHelpNumberOfPath(const std::vector<std::string>& path)
{
    for (const PopupRow& row : popup_rows) {
        size_t depth = 0;
        // The bound of 3 comes first, as a row with all three texts, such as Browse, Variables,
        // Format, has no null to stop at.
        while (depth < 3 && row.path[depth] != nullptr)
            ++depth;
        // Only paths of the same length are compared, so a popup does not inherit the number of
        // the one above it: Setup, Colors, "Syntax Coloring" gives 0 although Setup, Colors has a
        // number.
        if (depth != path.size())
            continue;
        bool same = true;
        // With start position 0, rfind can match only at the beginning, which makes this a prefix
        // test that respects case. The row's "Load Option" thus fits the menu's "Load Option (Code
        // and Symbols)".
        for (size_t i = 0; i < depth && same; ++i)
            same = path[i].rfind(row.path[i], 0) == 0;
        if (same)
            return row.number;
    }
    return 0;
}
