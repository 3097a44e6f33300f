// The help: every link of its pages leads somewhere, the made pages hold
// what their tables hold, and each request (a help file and context, a menu
// item, a dialog, a keyword) lands at its place.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <optional>
#include <regex>
#include <utility>
#include <vector>

#include "debugger/kernel/command_table.h"
#include "debugger/ui/model/event_editor.h"
#include "debugger/ui/model/file_function_dialogs.h"
#include "debugger/ui/model/frame_command.h"
#include "debugger/ui/model/help_book.h"
#include "debugger/ui/model/help_texts.h"
#include "debugger/ui/model/key_bindings.h"
#include "debugger/ui/model/memory_windows.h"
#include "debugger/ui/model/menu_help.h"
#include "debugger/ui/model/register_window.h"
#include "debugger/ui/model/symbol_dialog.h"
#include "debugger/ui/tests/ui_fixture.h"
#include "plugins/keywords/keyword_tables.h"

namespace {

class HelpBookTest : public UiTest {};

// The section of a place: its text from the place to the next heading.
std::string section_text(const HelpTarget& t)
{
    const std::string& html = HelpPageHtml(t.page);
    const size_t at = html.find("name=\"" + t.anchor + "\"");
    if (at == std::string::npos)
        return {};
    const size_t next = html.find("<h", html.find("</h", at));
    return html.substr(at, next == std::string::npos ? std::string::npos : next - at);
}

// The words of a prototype: names and numbers, and every other character
// but a blank, one blank apart ("void *p" and "void * p" read alike; a
// name run into its type, "unsigned intsize", does not).
std::string prototype_words(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const auto word_char = [&](size_t at) { return std::isalnum(static_cast<unsigned char>(text[at])) || text[at] == '_'; };
        size_t end = i + 1;
        if (word_char(i))
            while (end < text.size() && word_char(end))
                ++end;
        if (text[i] != ' ') {
            if (!out.empty())
                out += ' ';
            out.append(text.substr(i, end - i));
        }
        i = end;
    }
    return out;
}

// The names of a prototype's parameters (the last word of each).
std::vector<std::string> parameter_names(std::string_view prototype)
{
    std::vector<std::string> names;
    const size_t open = prototype.find('('), close = prototype.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        return names;
    std::string_view list = prototype.substr(open + 1, close - open - 1);
    while (!list.empty()) {
        const size_t comma = list.find(',');
        const std::string words = prototype_words(list.substr(0, comma));
        names.push_back(words.substr(words.rfind(' ') == std::string::npos ? 0 : words.rfind(' ') + 1));
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
    return names;
}

}  // namespace

TEST_F(HelpBookTest, EveryLinkOfEveryPageLeadsToAPlace)
{
    const std::regex href("href=\"([^\"]*)\"");
    size_t links = 0;
    for (const char* page : HelpPageNames()) {
        SCOPED_TRACE(page);
        const std::string& html = HelpPageHtml(page);
        ASSERT_GT(html.size(), 200u);
        EXPECT_FALSE(HelpPageTitle(page).empty());
        for (auto it = std::sregex_iterator(html.begin(), html.end(), href); it != std::sregex_iterator(); ++it) {
            ++links;
            EXPECT_TRUE(HelpLinkTarget((*it)[1].str(), page).has_value()) << (*it)[1].str();
        }
    }
    EXPECT_GT(links, 400u);
    // A link to nowhere is found out.
    EXPECT_FALSE(HelpLinkTarget("commands#nosuch").has_value());
    EXPECT_FALSE(HelpLinkTarget("nopage").has_value());
    EXPECT_EQ(HelpLinkTarget("#go", "commands"), (HelpTarget{"commands", "go"}));
}

// The pages as files side by side (for the keyword list and any browser):
// each is a document titled by its page, and every link of it leads to a
// file of another page and a place in it.
TEST_F(HelpBookTest, ThePagesAsFilesLinkFromFileToFile)
{
    const std::regex href("href=\"([^\"]*)\"");
    size_t links = 0;
    for (const char* page : HelpPageNames()) {
        SCOPED_TRACE(page);
        const std::string file = HelpPageDocument(page);
        EXPECT_EQ(file.rfind("<!DOCTYPE html>", 0), 0u);
        EXPECT_NE(file.find("<title>" + HelpPageTitle(page) + "</title>"), std::string::npos);
        for (auto it = std::sregex_iterator(file.begin(), file.end(), href); it != std::sregex_iterator(); ++it) {
            const std::string link = (*it)[1].str();
            if (link.find("://") != std::string::npos)
                continue;  // an address outside the help
            ++links;
            const size_t hash = link.find('#');
            const std::string name = link.substr(0, hash);
            ASSERT_GT(name.size(), 5u) << link;
            ASSERT_EQ(name.substr(name.size() - 5), ".html") << link;
            const std::string target = name.substr(0, name.size() - 5);
            EXPECT_FALSE(HelpPageHtml(target).empty()) << link;
            if (hash != std::string::npos) {
                EXPECT_NE(HelpPageHtml(target).find("name=\"" + link.substr(hash + 1) + "\""), std::string::npos)
                    << link;
            }
        }
    }
    EXPECT_GT(links, 400u);
    EXPECT_EQ(HelpPageDocument("nopage"), "");
}

TEST_F(HelpBookTest, HelpFilesAndContextsLeadToTheirPlaces)
{
    struct Case {
        const char* file;
        int context;
        HelpTarget target;
        const char* title;
    };
    const Case cases[] = {
        {"KIVUSE.HLP", 0, {"contents", ""}, "Contents"},
        {"/opt/kit/bin/KIVUSE.HLP", 20, {"windows", "code-event-editor"}, "Code Event Editor"},
        {"KIVUSE.HLP", 18, {"windows", "data-window-address"}, "Data Window Address dialog"},
        {"kivuse.hlp", 999, {"windows", ""}, "Windows and Dialogs"},
        {"CHELP.HLP", 0, {"c", ""}, "C Language"},
        {"CPOP.HLP", 5, {"c", "kw-while"}, "while"},
        {"CPOP.HLP", 1, {"c", "kw-else"}, "else, if"},  // one context, two keywords
        {"CLIB.HLP", 0, {"clib", ""}, "C Library"},
        {"CLIB.HLP", 2, {"clib", "abort"}, "abort"},
        {"CLIB.HLP", 9999, {"clib", ""}, "C Library"},
        // The keyword list's files.
        {"CPU12.HLP", 14, {"instructions", "sts"}, "sts - Store SP"},
        {"CPU12.HLP", 2, {"instructions", "abx"}, "abx - Add B to X (assembled as leax b,x)"},
        {"ASMHELP.HLP", 43, {"directives", "ds"}, "ds"},
        {"ASMPOPUP.HLP", 50, {"directives", "endm"}, "endm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.context));
        const std::optional<HelpTarget> t = HelpTargetOf(c.file, c.context);
        ASSERT_TRUE(t.has_value());
        EXPECT_EQ(*t, c.target);
        EXPECT_EQ(HelpSectionTitle(*t), c.title);
    }
    EXPECT_FALSE(HelpTargetOf("OTHER.HLP", 1).has_value());
}

TEST_F(HelpBookTest, EveryDialogHelpIdHasItsSection)
{
    // The ids the dialogs set while they are open.
    const int ids[] = {FileDialog::HELP_ID,         FunctionDialog::HELP_ID,
                       NEW_MEMORY_WINDOW_HELP_ID,   DATA_WINDOW_FORMAT_HELP_ID,
                       KeyBindingDialog::HELP_ID,   SymbolDialog::HELP_ID,
                       REGISTER_UPDATE_HELP_ID,     MEMORY_ADDRESS_HELP_ID,
                       EventEditorHelpContext(805), EventEditorHelpContext(806),
                       EventEditorHelpContext(807)};
    for (int id : ids) {
        const HelpTarget t = DialogHelpTarget(id);
        EXPECT_EQ(t.page, "windows") << id;
        EXPECT_FALSE(t.anchor.empty()) << id;
        EXPECT_FALSE(section_text(t).empty()) << id;
    }
    // A dialog without an id of its own: the section titled as it is.
    EXPECT_EQ(DialogHelpTarget(0, "Go Editor"), (HelpTarget{"windows", "go-editor"}));
    EXPECT_EQ(DialogHelpTarget(0, "Path Editor"), (HelpTarget{"windows", "path-editor"}));
    EXPECT_EQ(DialogHelpTarget(0, "Unknown Box"), (HelpTarget{"windows", ""}));
    // The address dialog's section tells of its two buttons.
    const std::string address = section_text(DialogHelpTarget(MEMORY_ADDRESS_HELP_ID));
    EXPECT_NE(address.find("<b>Symbol</b>"), std::string::npos);
    EXPECT_NE(address.find("<b>C Function</b>"), std::string::npos);
}

TEST_F(HelpBookTest, TheCommandPageHoldsEveryCommandOfTheTable)
{
    // Every name of the command table stands in the heading of its
    // command's section, and every section has its written syntax; every
    // written description is of a command of the table.
    const std::string& html = HelpPageHtml("commands");
    const std::regex heading("<h3 id=\"([^\"]*)\">(<a name=\"[^\"]*\"></a>)?([^<]*)</h3>");
    std::vector<std::pair<std::string, std::string>> sections;  // names, place
    for (auto it = std::sregex_iterator(html.begin(), html.end(), heading); it != std::sregex_iterator(); ++it)
        sections.emplace_back(", " + (*it)[3].str() + ",", (*it)[1].str());
    for (const CommandTableEntry& row : CommandTable()) {
        SCOPED_TRACE(row.name);
        bool found = false;
        for (const auto& [names, place] : sections) {
            if (names.find(", " + std::string(row.name) + ",") == std::string::npos)
                continue;
            found = true;
            EXPECT_NE(section_text({"commands", place}).find("<code>"), std::string::npos);
        }
        EXPECT_TRUE(found);
    }
    const std::string_view written = HelpResourceText("commands.txt");
    for (size_t at = written.find("\n@"); at != std::string_view::npos; at = written.find("\n@", at + 1)) {
        const std::string name(written.substr(at + 2, written.find('\n', at + 1) - at - 2));
        bool known = false;
        for (const CommandTableEntry& row : CommandTable())
            known = known || name == row.name;
        EXPECT_TRUE(known) << name;
    }
    // The rows' flags are said: `files` needs debug information, `start`
    // exists only in the internals mode.
    EXPECT_NE(section_text({"commands", "files"}).find("debug information"), std::string::npos);
    EXPECT_NE(section_text({"commands", "start"}).find("internals mode"), std::string::npos);
    EXPECT_EQ(HelpSectionTitle({"commands", "break"}), "b, break");
}

TEST_F(HelpBookTest, TheMadePagesHoldTheirTables)
{
    // The library: the kit's prototype and header where the run-time
    // library has the function (every one of the table's now).
    const std::string memcpy_text = section_text({"clib", "memcpy"});
    EXPECT_NE(memcpy_text.find("void *memcpy(void *s1, const void *s2, size_t n)"), std::string::npos);
    EXPECT_NE(memcpy_text.find("&lt;string.h&gt;"), std::string::npos);
    const std::string sqrt_text = section_text({"clib", "sqrt"});
    EXPECT_NE(sqrt_text.find("double sqrt(double x)"), std::string::npos);
    EXPECT_NE(sqrt_text.find("&lt;math.h&gt;"), std::string::npos);
    // The run-time routines from the README's table.
    EXPECT_NE(section_text({"runtime", "c_ldiv"}).find("Y = &amp;divisor"), std::string::npos);
    EXPECT_TRUE(HelpLinkTarget("runtime#c_lgumd").has_value());
    // Messages by number, instructions with their opcodes and cycles.
    EXPECT_NE(section_text({"messages", "m53"}).find("not an addressable variable"), std::string::npos);
    const std::string ldaa = section_text({"instructions", "ldaa"});
    EXPECT_NE(ldaa.find("<tr><td>IMM</td><td><code>86</code>"), std::string::npos);
    EXPECT_NE(section_text({"instructions", "movw"}).find("IMM to IDX</td><td><code>18 00</code>"),
              std::string::npos);
    // Every instruction and directive of the keyword list has its place,
    // each instruction its meaning.
    for (const mnemlist::MnemonicEntry* m = mnemlist::kMnemonics; m->name != nullptr; ++m)
        EXPECT_NE(HelpSectionTitle({"instructions", m->name}).find(" - "), std::string::npos) << m->name;
    for (const mnemlist::DirectiveEntry* d = mnemlist::kDirectives; d->name != nullptr; ++d)
        EXPECT_TRUE(HelpLinkTarget(std::string("directives#") + d->name).has_value()) << d->name;
}

// The library table's prototypes, which its help dialog shows, and the
// kit's headers say the same of every function the table names: return
// type, parameter types and names word for word; a macro's parameters by
// their names. A parameter's name stands apart from its type.
TEST_F(HelpBookTest, TheLibraryTableAgreesWithTheKitsHeaders)
{
    int compared = 0;
    for (const LibraryHelp& row : CLibraryFunctions()) {
        const std::string name = row.name;
        if (name == "_asm")  // built into the compiler
            continue;
        const std::optional<KitDeclaration> d = KitHeaderDeclaration(name);
        EXPECT_TRUE(d.has_value()) << name << " is declared by no header of the kit";
        if (!d)
            continue;
        const std::string table = LibraryTablePrototype(name);
        if (d->macro)
            EXPECT_EQ(parameter_names(table), parameter_names(d->prototype)) << name << " in <" << d->header << ">";
        else
            EXPECT_EQ(prototype_words(table), prototype_words(d->prototype)) << name << " in <" << d->header << ">";
        ++compared;
    }
    EXPECT_EQ(compared, 87);
    EXPECT_EQ(LibraryTablePrototype("realloc"), "void *realloc(void *p, size_t size)");
    EXPECT_EQ(LibraryTablePrototype("div"), "div_t div(int num, int den)");
    EXPECT_EQ(LibraryTablePrototype("strtoul"), "unsigned long strtoul(const char *nptr, char **endptr, int base)");
}

TEST_F(HelpBookTest, MenuItemsAndPopupsHaveTheirPlaces)
{
    for (int id : MainMenuCommandIds())
        EXPECT_EQ(MenuHelpTarget(id), (HelpTarget{"menus", "m" + std::to_string(id)})) << id;
    EXPECT_EQ(HelpSectionTitle(MenuHelpTarget(MENU_GO)), "Go");
    EXPECT_EQ(HelpSectionTitle(MenuHelpTarget(MENU_USE_STEP)), "Use Step");
    EXPECT_EQ(HelpSectionTitle(MenuHelpTarget(POPUP_DEBUG)), "Debug");
    EXPECT_EQ(HelpSectionTitle(MenuHelpTarget(POPUP_BROWSE_FORMAT)), "Browse > Variables > Format");
    // The line of an item holds the status bar's text and leads on.
    const std::string go = section_text(MenuHelpTarget(MENU_GO));
    EXPECT_NE(go.find("Go. Resume Execution"), std::string::npos);
    EXPECT_NE(go.find("href=\"commands#go\""), std::string::npos);
    EXPECT_EQ(MenuHelpTarget(0), (HelpTarget{"menus", ""}));
    EXPECT_EQ(MenuHelpTarget(77777), (HelpTarget{"menus", ""}));
}

TEST_F(HelpBookTest, RequestsOpenTheHelpWindowAtTheirPlace)
{
    struct Case {
        const char* what;
        std::function<void()> request;
        const char* shown;
    };
    const Case cases[] = {
        {"Help > On Kiv", [] { FrameCommand(13001); }, "ShowHelpPage contents "},
        {"Help > On C", [] { FrameCommand(13002); }, "ShowHelpPage c "},
        {"Help > On C Library", [] { FrameCommand(13003); }, "ShowHelpPage clib "},
        {"F1 in the frame", [] { FunctionKeyWith(KEY_F1, false, false); }, "ShowHelpPage contents "},
        {"a keyword", [] { ShowKeywordHelp("for", true); }, "ShowHelpPage c kw-for"},
        {"a library function", [] { ShowLibraryFunctionHelp("strcpy", true, 0x10); }, "ShowHelpPage clib strcpy"},
        {"F1 on a menu item",
         [] {
             MenuSelectStatus({false, MENU_STEP});
             ShowMenuItemHelp(HighlightedMenuNumber());
         },
         "ShowHelpPage menus m203"},
        {"F1 in a menu after it closed",
         [] {
             MenuSelectStatus({false, MENU_STEP});
             MenuSelectStatus({true, 0});
             ShowMenuItemHelp(HighlightedMenuNumber());
         },
         "ShowHelpPage menus "},
        {"F1 in the Code Event Editor",
         [] {
             DialogHelpScope help(EventEditorHelpContext(805));
             ShowDialogHelp("Code Event Editor");
         },
         "ShowHelpPage windows code-event-editor"},
        {"F1 in the Step Editor", [] { ShowDialogHelp("Step Editor"); }, "ShowHelpPage windows step-editor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui.log.clear();
        c.request();
        EXPECT_TRUE(logged(c.shown));
    }
    // A help file the kit does not have says so.
    TheStatusBar().exists = true;
    ui.log.clear();
    OpenHelp("EXTRA.HLP", 3);
    EXPECT_EQ(ui.beeps, 1);
    EXPECT_EQ(TheStatusBar().texts[0], "No help for EXTRA.HLP");
}
