/*
 * Builds the HTML help pages and finds the place in them that a help context, menu number, link or
 * dialog title leads to. HelpPageHtml makes a page on first use from the debugger's tables and the
 * help resources, adds named anchors to its headings and keeps the result. The look-ups then
 * search that finished HTML, so the page makers and the look-ups must agree on how anchors are
 * spelled. A look-up yields a page and an anchor, which ShowHelp passes to the user interface,
 * while HelpPageDocument turns a page into a standalone document.
 */
#include "debugger/ui/model/help_book.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <vector>

#include "debugger/kernel/command_table.h"
#include "debugger/target/opcode_table.h"
#include "debugger/ui/model/asm_keywords.h"
#include "debugger/ui/model/event_editor.h"
#include "debugger/ui/model/file_function_dialogs.h"
#include "debugger/ui/model/frame_ui.h"
#include "debugger/ui/model/help_texts.h"
#include "debugger/ui/model/key_bindings.h"
#include "debugger/ui/model/memory_windows.h"
#include "debugger/ui/model/menu_help.h"
#include "debugger/ui/model/menu_model.h"
#include "debugger/ui/model/message_dialog.h"
#include "debugger/ui/model/message_texts.h"
#include "debugger/ui/model/register_window.h"
#include "debugger/ui/model/small_services.h"
#include "debugger/ui/model/status_bar.h"
#include "debugger/ui/model/symbol_dialog.h"
#include "plugins/keywords/help_pages.h"
#include "plugins/keywords/keyword_tables.h"

// An unknown name gives an empty text, not an error, so a page whose resource is absent is still
// made, only without that text.
std::string_view HelpResourceText(std::string_view name)
{
    for (const HelpResource& r : HelpResources())
        if (name == r.name)
            return r.text;
    return {};
}

namespace {
namespace help_book {

// --- Texts ---------------------------------------------------------------

std::string escaped(std::string_view text)
{
    // Works on raw text and must be applied once: a second pass would turn the ampersand of an
    // entity into another entity and the reader would see the entity's letters.
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string trimmed(std::string_view text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    // A text of blanks only has no first or last character to cut between, so it ends here as an
    // empty string.
    if (first == std::string_view::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

// A text of the message dialog without its codes, its lines joined by blanks.
std::string plain_dialog_text(std::string_view text)
{
    std::string out;
    for (const MessageLine& line : ParseMessageText(text)) {
        const std::string words = trimmed(MessageLineText(line));
        if (words.empty())
            continue;
        if (!out.empty())
            out += ' ';
        out += words;
    }
    return out;
}

std::string without_mnemonic(std::string_view text)
{
    // Keeps the text before the first backspace character, or all of it when there is none, and
    // drops the ampersands: "Go &Till" becomes "Go Till".
    std::string plain;
    for (char c : text.substr(0, text.find('\b')))
        if (c != '&')
            plain += c;
    return trimmed(plain);
}

// The digit count is a minimum width filled with zeros: 0xA gives "0A", while 0x1234 keeps its
// four digits.
std::string hex(uint32_t value, int digits = 2)
{
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, static_cast<unsigned>(value));
    return text;
}

// A written text in sections: "@name" on a line of its own starts one; its
// next line is the section's first line, the lines after it its body. The
// text before the first section has the name "".
struct Section {
    std::string first;
    std::string body;
};
// Splits the text in one pass over its lines. Two flags hold the state: first_line is set just
// after a marker, and continuing is set while further lines may still belong to the section's
// first text. Text before the first marker has neither flag set, so it goes into the body of the
// unnamed section.
std::map<std::string, Section, std::less<>> sections_of(std::string_view text)
{
    std::map<std::string, Section, std::less<>> sections;
    // A std::map does not move its elements when others are added, so this pointer stays good
    // while new sections are created.
    Section* current = &sections[""];
    bool first_line = false, continuing = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // A marker needs at least one character after the sign and no blank anywhere; "@ step" or
        // a lone "@" is ordinary text. The name is not trimmed, so the lines must end in a bare
        // newline for the look-ups to match.
        if (line.size() > 1 && line[0] == '@' && line.find(' ') == std::string_view::npos) {
            // A name that occurs twice continues the same section: its first text is replaced and
            // its body grows.
            current = &sections[std::string(line.substr(1))];
            first_line = true;
            continuing = false;
            continue;
        }
        // The first line, and the lines after it up to one that starts
        // with markup (a command's second form of syntax).
        if (first_line) {
            current->first = trimmed(line);
            first_line = false;
            continuing = true;
            continue;
        }
        // Suppose "step", "step count" and then a line that starts with a tag follow a marker: the
        // first text becomes the two step lines joined by a newline, and the tagged line opens the
        // body. A blank line ends the first text as well.
        if (continuing && !trimmed(line).empty() && trimmed(line)[0] != '<') {
            current->first += "\n" + trimmed(line);
            continue;
        }
        // Once the body has begun, later plain lines stay in it, because only a new marker sets
        // the flag again.
        continuing = false;
        current->body += line;
        current->body += '\n';
    }
    return sections;
}

// Parses a resource once and keeps its sections until the program ends. Map elements do not move,
// so the returned reference, and the section pointers taken from it, stay valid when other
// resources are added later.
const std::map<std::string, Section, std::less<>>& written(std::string_view resource)
{
    static std::map<std::string, std::map<std::string, Section, std::less<>>, std::less<>> cache;
    auto found = cache.find(resource);
    if (found == cache.end())
        found = cache.emplace(std::string(resource), sections_of(HelpResourceText(resource))).first;
    return found->second;
}

// Returns null when the resource has no such section. The page makers treat that as normal and
// leave the written part out or put a substitute there.
const Section* written_section(std::string_view resource, std::string_view name)
{
    const auto& all = written(resource);
    auto found = all.find(name);
    return found != all.end() ? &found->second : nullptr;
}

// The introduction of a made page, from "intros.txt".
std::string intro(std::string_view page)
{
    // The text is inserted as HTML without escaping, so the resource must hold finished markup.
    const Section* s = written_section("intros.txt", page);
    return s != nullptr ? s->first + "\n" + s->body : std::string();
}

// The title is escaped here, so callers pass it raw; the anchor is not, so it must hold no quote.
// The id attribute written here is what with_named_anchors later turns into a named anchor.
std::string heading(int level, std::string_view anchor, std::string_view title)
{
    const std::string h = "h" + std::to_string(level);
    return "<" + h + " id=\"" + std::string(anchor) + "\">" + escaped(title) + "</" + h + ">\n";
}

// --- Made pages ------------------------------------------------------------

// The command language: one section per handler of the command table, under
// its longest name, with the other names, the row flags and the written
// description.
std::string commands_page()
{
    std::string html = intro("commands");
    struct Group {
        CommandHandler handler;
        std::vector<const CommandTableEntry*> rows;
    };
    // Groups stand in the order in which their handlers first occur in the command table. They
    // keep pointers to the rows, so the table must stay in place until the page is finished.
    std::vector<Group> groups;
    for (const CommandTableEntry& row : CommandTable()) {
        // Rows that share a handler are names of one command; the handler is the only thing
        // compared, not the spelling or the flags.
        auto g = std::find_if(groups.begin(), groups.end(), [&](const Group& x) { return x.handler == row.handler; });
        if (g == groups.end())
            groups.push_back({row.handler, {&row}});
        else
            g->rows.push_back(&row);
    }
    std::string index = "<p>";
    std::string body;
    for (const Group& g : groups) {
        const CommandTableEntry* longest = g.rows.front();
        uint16_t flags = 0;
        std::string names;
        for (const CommandTableEntry* r : g.rows) {
            // Only a strictly longer name replaces the present one, so the first row wins a tie.
            // With rows "s", "step" and "st" the anchor and the section name are "step", and the
            // heading reads "s, step, st".
            if (std::string_view(r->name).size() > std::string_view(longest->name).size())
                longest = r;
            // The flags of all the names are merged, so a note appears below as soon as one row of
            // the group carries its flag.
            flags |= r->flags;
        }
        for (const CommandTableEntry* r : g.rows)
            names += (names.empty() ? "" : ", ") + std::string(r->name);
        index += "<a href=\"#" + std::string(longest->name) + "\">" + escaped(longest->name) + "</a> ";
        body += heading(3, longest->name, names);
        const Section* s = written_section("commands.txt", longest->name);
        if (s != nullptr && !s->first.empty()) {
            std::string forms = escaped(s->first);
            // Puts each form of the syntax on a line of its own. The text was escaped beforehand,
            // so the tags inserted here survive, and they hold no newline, so the search from the
            // same position moves on.
            for (size_t at = forms.find('\n'); at != std::string::npos; at = forms.find('\n', at))
                forms.replace(at, 1, "</code><br><code>");
            body += "<p><code>" + forms + "</code></p>\n";
        }
        // Unlike the syntax line, the body is already markup and goes in as it stands.
        if (s != nullptr)
            body += s->body;
        if ((flags & NeedsDebugInfo) != 0)
            body += "<p><i>Needs a program loaded with its debug information.</i></p>\n";
        if ((flags & NeedsFrame) != 0)
            body += "<p><i>Needs a stop inside a C function (a call frame).</i></p>\n";
        if ((flags & InternalsOnly) != 0)
            body += "<p><i>Known only in the internals mode (<a href=\"#internals\">internals</a>).</i></p>\n";
    }
    return html + index + "</p>\n" + body;
}

// The messages by number, as the message table holds them.
std::string messages_page()
{
    std::string html = intro("messages");
    html += "<table cellpadding=\"2\">\n";
    for (const MessageRow& row : DebuggerMessageTable()) {
        const std::string text = trimmed(row.text);
        // A number without text gets no row and so no anchor either.
        if (text.empty())
            continue;
        html += "<tr><td align=\"right\"><a name=\"m" + std::to_string(row.number) + "\"></a>" + std::to_string(row.number) +
                "</td><td><code>" + escaped(text) + "</code></td></tr>\n";
    }
    return html + "</table>\n";
}

// Where a menu item leads besides its own line: the command it runs, the
// window or dialog it opens.
struct MenuLink {
    int id;
    const char* link;
};
// A link is a page name, or a page and an anchor joined by a hash sign, in the form HelpLinkTarget
// reads. Several ids may lead to one place.
constexpr MenuLink menu_links[] = {
    {101, "windows#load"},           {146, "windows#load"},
    {189, "windows#load"},           {130, "windows#map"},
    {131, "windows#sessions"},       {132, "windows#sessions"},
    {133, "windows#sessions"},       {134, "windows#sessions"},
    {113, "windows#about"},          {117, "commands#quit"},
    {621, "windows#events-list"},    {805, "windows#code-event-editor"},
    {640, "windows#lists"},          {650, "windows#lists"},
    {620, "windows#file-browser"},   {622, "windows#function-browser"},
    {625, "windows#source"},         {360, "windows#memory-window-dialog"},
    {630, "windows#variables"},      {631, "windows#variables"},
    {632, "windows#variables"},      {670, "windows#symbol-browser"},
    {671, "windows#lists"},          {672, "windows#lists"},
    {107, "commands#zero"},          {209, "commands#reset"},
    {203, "commands#step"},          {204, "commands#istep"},
    {211, "commands#mstep"},         {205, "commands#ostep"},
    {206, "windows#go-step"},        {213, "windows#go-step"},
    {201, "commands#go"},            {202, "windows#go-step"},
    {212, "windows#go-step"},        {208, "commands#go"},
    {210, "commands#step"},          {214, "windows#data-refresh"},
    {215, "windows#data-refresh"},   {1310, "windows#key-binding"},
    {440, "windows#path-editor"},    {300, "windows#command"},
    {301, "windows#project-browser"}, {320, "windows#disassembly"},
    {340, "windows#monitors"},       {310, "windows#registers"},
    {330, "windows#stack"},          {335, "windows#locals-globals"},
    {336, "windows#locals-globals"}, {20103, "windows#real-time"},
    {20104, "windows#real-time"},    {20105, "windows#real-time"},
    {10000, "windows#source"},       {10014, "windows#source"},
    {190, "windows#arrangement"},    {191, "windows#arrangement"},
    {192, "windows#arrangement"},    {193, "windows#arrangement"},
    {13001, "contents"},             {13002, "c"},
    {13003, "clib"},                 {1350, "windows#extensions"},
    {1351, "windows#extensions"},    {1352, "windows#extensions"},
    {451, "windows#execution-mode"}, {452, "windows#execution-mode"},
};

// Returns null for an id without a row, and the item then gets no link.
const char* menu_link(int id)
{
    for (const MenuLink& l : menu_links)
        if (l.id == id)
            return l.link;
    return nullptr;
}

// The one spelling of a menu anchor, used when the page is written and again in MenuHelpTarget.
std::string menu_anchor(int number) { return "m" + std::to_string(number); }

// The main menu as its rows stand: each popup a heading, each item a line
// with its help text and what it leads to. The first line of an id (or a
// popup's number) carries its place.
std::string menus_page()
{
    std::string html = intro("menus");
    std::vector<std::string> path;
    // Popup numbers and item ids share this list because they share the anchor form; a number that
    // comes up again must not get a second anchor.
    std::vector<int> placed;
    bool in_list = false;
    // Must run before a heading and at the end of the page, so that a list is closed exactly once;
    // with no list open it adds nothing.
    auto close_list = [&] {
        if (in_list)
            html += "</ul>\n";
        in_list = false;
    };
    for (const MenuRow& row : MainMenuRows()) {
        if ((row.flags & MENU_SEPARATOR) != 0)
            continue;
        // Cuts the path back to the popups that enclose this row. After "Debug" at depth 0 and a
        // popup below it at depth 1, another popup of depth 1 leaves only "Debug" before its own
        // text is added.
        path.resize(row.depth);
        const std::string text = without_mnemonic(row.text != nullptr ? row.text : "");
        if ((row.flags & MENU_POPUP) != 0) {
            close_list();
            path.push_back(text);
            std::string title;
            for (const std::string& p : path)
                title += (title.empty() ? "" : " > ") + p;
            // A popup is looked up by its path of plain titles, so the mnemonic signs must be gone
            // by now. Zero means that it has no help number and gets no numbered anchor.
            const int number = PopupHelpNumberOfPath(path);
            // The heading's own anchor is "p" and the letters and digits of the whole path in
            // lower case: "Debug" and "Go Till" give "pdebuggotill". Using the path keeps popups
            // of the same title in different menus apart.
            std::string anchor = "p";
            for (const std::string& p : path)
                for (char c : p)
                    if (std::isalnum(static_cast<unsigned char>(c)))
                        anchor += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (number != 0 && std::find(placed.begin(), placed.end(), number) == placed.end()) {
                placed.push_back(number);
                html += "<a name=\"" + menu_anchor(number) + "\"></a>";
            }
            html += heading(row.depth == 0 ? 2 : 3, anchor, title);
            // An item without a help text of its own is recognised by the default text, which is
            // left out of the page.
            if (number != 0 && std::string_view(MenuHelpText(number)) != MENU_HELP_DEFAULT)
                html += "<p>" + escaped(trimmed(MenuHelpText(number))) + "</p>\n";
            continue;
        }
        if (!in_list)
            html += "<ul>\n";
        in_list = true;
        html += "<li>";
        if (std::find(placed.begin(), placed.end(), row.id) == placed.end()) {
            placed.push_back(row.id);
            html += "<a name=\"" + menu_anchor(row.id) + "\"></a>";
        }
        html += "<b>" + escaped(text) + "</b>";
        if (std::string_view(MenuHelpText(row.id)) != MENU_HELP_DEFAULT)
            html += ": " + escaped(trimmed(MenuHelpText(row.id)));
        // The separator depends on whether a help text was written just before: a full stop
        // continues after it, a colon follows the bare item name. The written text is markup and
        // is not escaped.
        if (const Section* s = written_section("menus.txt", std::to_string(row.id)))
            html += (std::string_view(MenuHelpText(row.id)) != MENU_HELP_DEFAULT ? ". " : ": ") + s->first;
        if (const char* link = menu_link(row.id))
            html += " (<a href=\"" + std::string(link) + "\">more</a>)";
        html += "</li>\n";
    }
    close_list();
    return html;
}

// The C keywords by their help contexts (keywords of one context share a
// section) and the preprocessor's directives.
std::string keyword_anchor(const KeywordHelp& row)
{
    // Takes the first keyword in the table with the same context, so all the keywords that share a
    // section give the same anchor. The page and HelpTargetOf both use this, which keeps their
    // anchors equal.
    for (const KeywordHelp& k : CKeywords())
        if (k.context == row.context)
            return "kw-" + std::string(k.name);
    return "kw-" + std::string(row.name);
}

std::string c_page()
{
    std::string html = intro("c");
    std::string body;
    // Contexts already written; a later keyword of the same context was named in that section's
    // heading and is passed over.
    std::vector<int> done;
    html += "<p>";
    for (const KeywordHelp& row : CKeywords()) {
        if (std::find(done.begin(), done.end(), row.context) != done.end())
            continue;
        done.push_back(row.context);
        std::string names;
        for (const KeywordHelp& k : CKeywords())
            if (k.context == row.context)
                names += (names.empty() ? "" : ", ") + std::string(k.name);
        html += "<a href=\"#" + keyword_anchor(row) + "\">" + escaped(names) + "</a> ";
        body += heading(3, keyword_anchor(row), names);
        const std::string_view description = row.description;
        // The part before the first colon is set in italics and the rest follows as plain text.
        // Without a colon the whole description is in italics.
        const size_t colon = description.find(':');
        body += "<p><i>" + escaped(description.substr(0, colon)) + "</i>";
        if (colon != std::string_view::npos)
            body += ": " + escaped(trimmed(description.substr(colon + 1)));
        body += "</p>\n";
        // Keywords that share a context can each have a written section, and these are placed one
        // after another under the common heading.
        for (const KeywordHelp& k : CKeywords())
            if (k.context == row.context)
                if (const Section* s = written_section("c_keywords.txt", k.name)) {
                    if (!s->first.empty())
                        body += "<p><code>" + escaped(s->first) + "</code></p>\n";
                    body += s->body;
                }
    }
    html += "</p>\n" + body;
    html += heading(2, "preprocessor", "Preprocessor directives");
    for (const KeywordHelp& row : PreprocessorDirectives()) {
        const std::string name = row.name;
        // The first character of the directive's name is left out of the anchor, so "#define" gets
        // "pp-define". The written section is still found under the full name.
        html += heading(3, "pp-" + name.substr(1), name);
        if (const Section* s = written_section("c_keywords.txt", name)) {
            if (!s->first.empty())
                html += "<p><code>" + escaped(s->first) + "</code></p>\n";
            html += s->body;
        }
    }
    return html;
}

// The kit's C headers: each function they declare, with its prototype.
using Declaration = KitDeclaration;
// Reads the headers line by line with simple text tests, not as a C parser, so a declaration must
// stand on one line to be found. If a name occurs again, the later line replaces the earlier one.
std::map<std::string, Declaration, std::less<>> kit_declarations()
{
    std::map<std::string, Declaration, std::less<>> declared;
    for (const HelpResource& r : HelpResources()) {
        const std::string_view name = r.name;
        // A search from position 0 that must match at position 0 is a test for the beginning of
        // the name.
        if (name.rfind("runtime/include/", 0) != 0)
            continue;
        const std::string header(name.substr(std::string_view("runtime/include/").size()));
        const std::string_view text = r.text;
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string_view::npos)
                end = text.size();
            const std::string line = trimmed(text.substr(start, end - start));
            start = end + 1;
            // "#define name(parameters) ...": a macro with parameters.
            if (line.rfind("#define ", 0) == 0) {
                const size_t name_start = line.find_first_not_of(' ', 8);
                const size_t open = line.find('(', name_start);
                const size_t close = line.find(')', name_start);
                // A blank before the bracket means a macro without parameters, as in "#define SIZE
                // (4 + 2)", which is passed over. From "#define twice(x) ((x) * 2)" the name is
                // "twice" and the prototype "twice(x)".
                if (name_start == std::string::npos || open == std::string::npos || close == std::string::npos ||
                    line.find(' ', name_start) < open)
                    continue;
                declared[line.substr(name_start, open - name_start)] = {
                    header, line.substr(name_start, close - name_start + 1), true};
                continue;
            }
            // "type name(parameters);" on one line.
            const size_t open = line.find('(');
            // Lets through only lines that look like a finished prototype: a semicolon at the end,
            // both brackets, and neither a directive, a comment nor a typedef.
            if (line.empty() || line.back() != ';' || open == std::string::npos || line[0] == '#' ||
                line.rfind("/*", 0) == 0 || line.rfind("typedef", 0) == 0 || line.find(')') == std::string::npos)
                continue;
            // Finds the name by walking back from the bracket, over blanks and then over letters,
            // digits and underscores. In "char *find(char *s);" the walk stops at the star, which
            // gives "find".
            size_t name_end = open;
            while (name_end > 0 && line[name_end - 1] == ' ')
                --name_end;
            size_t name_start = name_end;
            while (name_start > 0 && (std::isalnum(static_cast<unsigned char>(line[name_start - 1])) ||
                                      line[name_start - 1] == '_'))
                --name_start;
            // Nothing that could be a name stands before the bracket, as in a line that begins
            // with one.
            if (name_start == name_end)
                continue;
            // The prototype is kept without its semicolon, which is how the pages show it.
            declared[line.substr(name_start, name_end - name_start)] = {header, line.substr(0, line.size() - 1), false};
        }
    }
    return declared;
}

// Where the kit has a function: its run-time library, or a macro of a header.
std::string kit_note(const Declaration& d)
{
    const std::string header = "<code>&lt;" + escaped(d.header) + "&gt;</code>";
    return d.macro ? "<p>A macro of the kit's " + header + ".</p>\n"
                   : "<p>In the kit's run-time library, declared in " + header + ".</p>\n";
}

// What the library table says of a function: "type name(parameters)".
std::string table_prototype(const LibraryHelp& row)
{
    // The return type and the name are joined with nothing between them, so the table's return
    // type must bring its own blank or star.
    return std::string(row.returnType) + row.name + plain_dialog_text(row.parameters);
}

std::string clib_page()
{
    std::string html = intro("clib");
    const auto declared = kit_declarations();
    std::string index = "<p>";
    std::string body;
    std::vector<std::string> listed;
    for (const LibraryHelp& row : CLibraryFunctions()) {
        const std::string name = row.name;
        listed.push_back(name);
        index += "<a href=\"#" + name + "\">" + escaped(name) + "</a> ";
        body += heading(3, name, name);
        auto kit = declared.find(name);
        // The header's prototype goes before the table's, so the page shows what a program built
        // with the kit will compile against.
        const std::string prototype = kit != declared.end() ? kit->second.prototype : table_prototype(row);
        body += "<p><code>" + escaped(prototype) + "</code></p>\n";
        body += "<p>" + escaped(plain_dialog_text(row.description)) + ".</p>\n";
        // The sources are tried in order: a written section, then the note on the header, and last
        // the remark that the kit lacks the function.
        if (const Section* s = written_section("clib.txt", name))
            body += "<p>" + s->first + "</p>\n" + s->body;
        else if (kit != declared.end())
            body += kit_note(kit->second);
        else
            body += "<p><i>Not in the kit's run-time library: a program that calls it must bring its own.</i></p>\n";
    }
    // A function the kit declares that the table lacks.
    for (const auto& [name, d] : declared) {
        // The names already taken from the table are skipped. The rest come in the order of the
        // map, sorted by name, after all the table's functions.
        if (std::find(listed.begin(), listed.end(), name) != listed.end())
            continue;
        index += "<a href=\"#" + name + "\">" + escaped(name) + "</a> ";
        body += heading(3, name, name);
        body += "<p><code>" + escaped(d.prototype) + "</code></p>\n";
        body += kit_note(d);
    }
    return html + index + "</p>\n" + body;
}

// Inline marks of the README: `code`, **bold**.
std::string markdown_inline(std::string_view text)
{
    // One pass with two switches, each turned over by its mark. Inside code the double asterisk is
    // ordinary text, so an expression that contains it is not turned into bold.
    std::string out;
    bool code = false, bold = false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '`') {
            out += code ? "</code>" : "<code>";
            code = !code;
        } else if (!code && text.substr(i, 2) == "**") {
            out += bold ? "</b>" : "<b>";
            bold = !bold;
            // The mark is two characters long; the loop's own step passes only the first.
            ++i;
        } else {
            out += escaped(text.substr(i, 1));
        }
    }
    // A mark left open is closed here so that its style does not run on into the rest of the page.
    // Code goes first because bold cannot begin inside it, so code is the inner of the two.
    if (code)
        out += "</code>";
    if (bold)
        out += "</b>";
    return out;
}

std::vector<std::string> table_cells(std::string_view line)
{
    std::vector<std::string> cells;
    // Starts behind the leading bar. A cell counts only when a bar closes it: "| a | b |" gives
    // "a" and "b", and text after the last bar is dropped.
    size_t start = 1;
    while (start < line.size()) {
        const size_t bar = line.find('|', start);
        if (bar == std::string_view::npos)
            break;
        cells.push_back(trimmed(line.substr(start, bar - start)));
        start = bar + 1;
    }
    return cells;
}

// The run-time routines: the README's conventions and its routine table,
// each row's first routine its place.
std::string runtime_page()
{
    // Reads the README line by line and writes only its Conventions and Routines sections. The
    // flags tell whether a list or table is open, and a paragraph gathers its lines until a blank
    // line, a heading, a table, a list item or the end of the text writes it out.
    std::string html = intro("runtime");
    const std::string_view readme = HelpResourceText("runtime/README.md");
    std::string section;
    bool in_list = false, in_table = false, drop_last = false, skipping = false;
    std::string paragraph;
    // Writes the gathered paragraph and closes an open list or table. It clears both flags, so
    // code that opens a table must set its flag after calling this.
    auto flush = [&] {
        if (!paragraph.empty())
            html += "<p>" + markdown_inline(paragraph) + "</p>\n";
        paragraph.clear();
        if (in_list)
            html += "</li></ul>\n";
        if (in_table)
            html += "</table>\n";
        in_list = in_table = false;
    };
    size_t start = 0;
    while (start < readme.size()) {
        size_t end = readme.find('\n', start);
        if (end == std::string_view::npos)
            end = readme.size();
        const std::string_view line = readme.substr(start, end - start);
        start = end + 1;
        // The blank belongs to the test, so headings of a deeper level do not match and do not
        // change the section.
        if (line.rfind("## ", 0) == 0) {
            flush();
            section = trimmed(line.substr(3));
            if (section == "Conventions" || section == "Routines") {
                std::string anchor;
                for (char c : section)
                    anchor += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                html += heading(2, anchor, section);
            }
            continue;
        }
        // The section is empty until the first heading, so the README's opening text is skipped
        // here as well.
        if (section != "Conventions" && section != "Routines")
            continue;
        const std::string text = trimmed(line);
        if (text.empty()) {
            flush();
            // Only a blank line ends the skipping, so the whole status paragraph is left out,
            // however many lines it has.
            skipping = false;
        } else if (text[0] == '|') {
            std::vector<std::string> cells = table_cells(text);
            // The ruler line under the header row carries no content; it must not be taken for a
            // row of the table.
            if (cells.empty() || cells[0].find("---") != std::string::npos)
                continue;
            // The last column tells how the kit tests a routine: not for the help.
            if (!in_table)
                drop_last = cells.back() == "status";
            // The decision was made on the header row and holds for the whole table, so rows and
            // header lose the same column. A table with a single column keeps it.
            if (drop_last && cells.size() > 1)
                cells.pop_back();
            // The first row of a table is its header. Anything still open is closed before the
            // table begins, and the row is then finished here.
            if (!in_table) {
                flush();
                html += "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">\n";
                in_table = true;
                html += "<tr>";
                for (const std::string& c : cells)
                    html += "<th>" + markdown_inline(c) + "</th>";
                html += "</tr>\n";
                continue;
            }
            html += "<tr>";
            for (size_t i = 0; i < cells.size(); ++i) {
                html += "<td>";
                // The row's routines are its places.
                if (i == 0)
                    for (size_t q = cells[0].find('`'); q != std::string::npos; q = cells[0].find('`', q + 1)) {
                        // Takes the backquotes in pairs. After a routine the position moves to its
                        // closing quote, so the next search finds an opening one, and a cell that
                        // names two routines gets two anchors.
                        const size_t close = cells[0].find('`', q + 1);
                        if (close == std::string::npos)
                            break;
                        const std::string routine = cells[0].substr(q + 1, close - q - 1);
                        // Quoted text with a blank in it is not a routine name, so it gets no
                        // anchor.
                        if (routine.find(' ') == std::string::npos)
                            html += "<a name=\"" + routine + "\"></a>";
                        q = close;
                    }
                html += markdown_inline(cells[i]) + "</td>";
            }
            html += "</tr>\n";
        } else if (text.rfind("- ", 0) == 0) {
            // The full flush is not used here because it would also close the list and start a new
            // one for every item.
            if (!paragraph.empty()) {
                html += "<p>" + markdown_inline(paragraph) + "</p>\n";
                paragraph.clear();
            }
            html += in_list ? "</li><li>" : "<ul><li>";
            in_list = true;
            // The item stays open because the next line may continue it; the next item or flush
            // writes its end.
            html += markdown_inline(text.substr(2)) + " ";
        } else if (in_list) {
            // Within a list, a line without a dash continues the current item.
            html += markdown_inline(text) + " ";
        } else if (!(paragraph.empty() && text.rfind("Status:", 0) == 0) && !skipping) {
            paragraph += (paragraph.empty() ? "" : " ") + text;
        } else {
            skipping = true;  // the paragraph on the tests' status
        }
    }
    // The text need not end with a blank line, so whatever is still open is closed here.
    flush();
    return html;
}

// The assembler's directives as the keyword list holds them.
std::string directives_page()
{
    std::string html = intro("directives");
    html += "<table cellpadding=\"2\">\n";
    // The list has no count; an entry with a null name ends it.
    for (const mnemlist::DirectiveEntry* d = mnemlist::kDirectives; d->name != nullptr; ++d) {
        // The keyword list's line, else the source views' one.
        std::string description = trimmed(d->description);
        if (const AsmDirectiveRow* row = FindAsmDirective(d->name); description.empty() && row != nullptr)
            description = trimmed(row->description);
        html += "<tr><td><a name=\"" + std::string(d->name) + "\"></a><code>" +
                escaped(d->name) + "</code></td><td>" + escaped(description) + "</td></tr>\n";
    }
    return html + "</table>\n";
}

// Any kind without a case of its own, including none at all, is shown as inherent.
const char* kind_name(int kind)
{
    switch (kind) {
    case KIND_DIRECT: return "DIR";
    case KIND_EXTENDED: return "EXT";
    case KIND_INDEXED: return "IDX";
    case KIND_REGISTER: return "postbyte";
    case KIND_IMMEDIATE: return "IMM";
    default: return "INH";
    }
}

// An opcode's operand form: its addressing mode, a move's source and
// destination, a bit mask, a branch offset.
std::string form_of(const OpcodeEntry& e, std::string_view mnemonic)
{
    // Moves have two addressing modes, and the register field holds the second one as a kind. They
    // must be handled first, or that number could be taken for the mask mark below.
    if (mnemonic == "movb" || mnemonic == "movw")
        return std::string(kind_name(e.kind())) + " to " + kind_name(e.reg());
    // A relative entry with no other mode is just "REL". An entry with an operand as well adds its
    // parts in order: a direct one with register field 0xF that also branches gives "DIR, mask,
    // REL".
    std::string form = e.relative() && e.kind() == KIND_NONE ? "REL" : kind_name(e.kind());
    if (e.reg() == 0xF || e.reg() == 0xE)
        form += ", mask";
    if (e.relative() && e.kind() != KIND_NONE)
        form += ", REL";
    return form;
}

// The instructions: the keyword list's mnemonics with the forms, opcodes
// and bus cycles of the opcode table and the written one-line meaning.
std::string instructions_page()
{
    std::string html = intro("instructions");
    std::string index = "<p>";
    std::string body;
    for (const mnemlist::MnemonicEntry* m = mnemlist::kMnemonics; m->name != nullptr; ++m) {
        const std::string name = m->name;
        index += "<a href=\"#" + name + "\">" + escaped(name) + "</a> ";
        const Section* s = written_section("instructions.txt", name);
        body += heading(3, name, name + (s != nullptr && !s->first.empty() ? " - " + s->first : std::string()));
        if (s != nullptr)
            body += s->body;
        // Zero means that the opcode table does not know the mnemonic; the instruction then keeps
        // its heading and written text but gets no table.
        const int number = LookupMnemonic(name);
        std::string rows;
        // Goes through the whole table for each mnemonic, as one mnemonic can have an opcode for
        // every addressing mode. Opcodes of the second page are shown with their prefix byte: 0x0A
        // appears as "18 0A".
        for (const OpcodeEntry& e : opcode_table())
            if (number != 0 && e.mnemonic == number)
                rows += "<tr><td>" + form_of(e, name) + "</td><td><code>" +
                        (is_page2_entry(e) ? "18 " : "") + hex(e.opcode) + "</code></td><td><code>" +
                        escaped(cycle_pattern(e, false)) + "</code></td><td><code>" +
                        escaped(cycle_pattern(e, true)) + "</code></td></tr>\n";
        if (!rows.empty())
            body += "<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\"><tr><th>form</th><th>opcode</th>"
                    "<th>HC12 cycles</th><th>HCS12 cycles</th></tr>\n" +
                    rows + "</table>\n";
    }
    return html + index + "</p>\n" + body;
}

// A written page: the resource's text as it stands.
std::string written_page(std::string_view resource) { return std::string(HelpResourceText(resource)); }

// --- The pages -------------------------------------------------------------

struct Page {
    // The name is used in links and look-ups, the title is what the reader sees, and the maker
    // returns the page without its main heading.
    const char* name;
    const char* title;
    std::string (*make)();
};
const Page pages[] = {
    {"contents", "Contents", [] { return written_page("contents.html"); }},
    {"windows", "Windows and Dialogs", [] { return written_page("windows.html"); }},
    {"menus", "Menus", menus_page},
    {"commands", "Command Language", commands_page},
    {"messages", "Messages", messages_page},
    {"c", "C Language", c_page},
    {"clib", "C Library", clib_page},
    {"runtime", "Run-time Routines", runtime_page},
    {"directives", "Assembler Directives", directives_page},
    {"instructions", "Instructions", instructions_page},
};
// The same names in the same order as the table above. A new page must be entered in both, since
// look-ups use the table and HelpPageNames returns this list.
constexpr const char* page_names[] = {"contents", "windows",  "menus",   "commands",   "messages",
                                      "c",        "clib",     "runtime", "directives", "instructions"};

// The test used throughout for whether a page exists: null means that the name is unknown. The
// comparison is exact, including case.
const Page* page_of(std::string_view name)
{
    for (const Page& p : pages)
        if (name == p.name)
            return &p;
    return nullptr;
}

// A heading's place also as a named anchor, which every viewer follows.
std::string with_named_anchors(std::string html)
{
    // Requires a digit after the letter, so that rulers and other tags that begin with h are left
    // alone.
    for (size_t at = html.find("<h"); at != std::string::npos; at = html.find("<h", at + 1)) {
        if (at + 2 >= html.size() || !std::isdigit(static_cast<unsigned char>(html[at + 2])))
            continue;
        const size_t close = html.find('>', at);
        // The search may run on into a later tag; an id found behind the end of this one does not
        // belong to the heading.
        const size_t id = html.find(" id=\"", at);
        if (close == std::string::npos || id == std::string::npos || id > close)
            continue;
        const size_t id_end = html.find('"', id + 5);
        const std::string anchor = html.substr(id + 5, id_end - id - 5);
        // The anchor goes directly behind the heading's opening tag, and HelpSectionTitle depends
        // on that position. The inserted text is no heading itself, so the loop does not find it
        // again.
        html.insert(close + 1, "<a name=\"" + anchor + "\"></a>");
    }
    return html;
}

std::string strip_tags(std::string_view html)
{
    // Drops everything between angle brackets first and only then puts the entities back, so a
    // bracket that was escaped in the text is not taken for a tag. The ampersand comes last:
    // otherwise an escaped ampersand followed by "lt;" would end up as a bracket.
    std::string out;
    bool in_tag = false;
    for (char c : html) {
        if (c == '<')
            in_tag = true;
        else if (c == '>')
            in_tag = false;
        else if (!in_tag)
            out += c;
    }
    // The entities the pages use.
    for (auto [entity, c] : {std::pair{"&lt;", "<"}, std::pair{"&gt;", ">"}, std::pair{"&quot;", "\""},
                             std::pair{"&amp;", "&"}})
        for (size_t at = out.find(entity); at != std::string::npos; at = out.find(entity, at + 1))
            out.replace(at, std::string_view(entity).size(), c);
    return trimmed(out);
}

// --- Help files ----------------------------------------------------------

// The dialogs' help ids and their places on the windows page.
struct DialogPlace {
    int id;
    const char* anchor;
};
// Nothing here checks that an anchor exists on the windows page, so a section renamed there has to
// be renamed here too.
const DialogPlace dialog_places[] = {
    {FileDialog::HELP_ID, "file-browser"},
    {FunctionDialog::HELP_ID, "function-browser"},
    {NEW_MEMORY_WINDOW_HELP_ID, "memory-window-dialog"},
    {DATA_WINDOW_FORMAT_HELP_ID, "data-window-format"},
    {KeyBindingDialog::HELP_ID, "key-binding"},
    {SymbolDialog::HELP_ID, "symbol-browser"},
    {REGISTER_UPDATE_HELP_ID, "register-update"},
    {MEMORY_ADDRESS_HELP_ID, "data-window-address"},
    {20, "code-event-editor"},
    {21, "data-event-editor"},
    {22, "time-event-editor"},
    {23, "printing"},
};

}  // namespace help_book
}  // namespace

namespace hb = help_book;

std::span<const char* const> HelpPageNames() { return hb::page_names; }

std::optional<KitDeclaration> KitHeaderDeclaration(std::string_view name)
{
    // The headers are read on the first call only; later calls search the finished map and return
    // a copy of the entry.
    static const auto declared = hb::kit_declarations();
    auto d = declared.find(name);
    return d != declared.end() ? std::optional<KitDeclaration>(d->second) : std::nullopt;
}

std::string LibraryTablePrototype(std::string_view name)
{
    for (const LibraryHelp& row : CLibraryFunctions())
        if (name == row.name)
            return hb::table_prototype(row);
    return {};
}

std::string HelpPageTitle(std::string_view page)
{
    const hb::Page* p = hb::page_of(page);
    return p != nullptr ? p->title : std::string();
}

// Returns a reference that stays valid until the program ends, since pages are never removed and
// map elements do not move. An unknown page gives a shared empty string, which callers take as "no
// such page". The cache is filled without a lock, so calls must not overlap.
const std::string& HelpPageHtml(std::string_view page)
{
    static std::map<std::string, std::string, std::less<>> made;
    static const std::string none;
    const hb::Page* p = hb::page_of(page);
    if (p == nullptr)
        return none;
    auto found = made.find(page);
    if (found == made.end()) {
        // The main heading has no id and so gets no anchor; a target without an anchor stands for
        // the top of the page.
        std::string html = "<h1>" + hb::escaped(p->title) + "</h1>\n" + p->make();
        found = made.emplace(std::string(page), hb::with_named_anchors(std::move(html))).first;
    }
    return found->second;
}

// Finds the title by looking at what surrounds the anchor in the finished page. An unknown page or
// anchor gives an empty string.
std::string HelpSectionTitle(const HelpTarget& target)
{
    const std::string& html = HelpPageHtml(target.page);
    if (html.empty())
        return {};
    if (target.anchor.empty())
        return HelpPageTitle(target.page);
    // The whole anchor element is matched, not just the name, because the position right after it
    // decides the cases below.
    const std::string mark = "<a name=\"" + target.anchor + "\"></a>";
    const size_t at = html.find(mark);
    if (at == std::string::npos)
        return {};
    // Inside a heading, or just before one: the heading's text.
    const size_t after = at + mark.size();
    size_t text = std::string::npos;
    const size_t h = html.rfind("<h", at);
    // The nearest heading tag before the anchor counts only if the anchor follows it at once;
    // otherwise the anchor belongs to something further down. The case after it covers popups,
    // whose numbered anchor is written just before the heading.
    if (h != std::string::npos && html.find('>', h) + 1 == at && std::isdigit(static_cast<unsigned char>(html[h + 2])))
        text = after;
    else if (html.compare(after, 2, "<h") == 0)
        text = html.find('>', after) + 1;
    if (text != std::string::npos) {
        size_t end = html.find("</h", text);
        // A second anchor inside the heading.
        return hb::strip_tags(std::string_view(html).substr(text, end - text));
    }
    // A menu line: its item's text.
    if (html.compare(after, 3, "<b>") == 0)
        return hb::strip_tags(std::string_view(html).substr(after, html.find("</b>", after) - after));
    // Places that are neither a heading nor a menu line, such as a row of the message table, are
    // called by their anchor, for example "m12".
    return target.anchor;
}

// Takes a link apart at the hash sign and accepts it only if the place exists. From the page "c",
// the link "#preprocessor" leads to that page, "windows#stack" to a place elsewhere, and "clib" to
// the top of a page. A link to anything but a help page gives no target.
std::optional<HelpTarget> HelpLinkTarget(std::string_view link, std::string_view from)
{
    const size_t hash = link.find('#');
    HelpTarget t{std::string(link.substr(0, hash)), hash != std::string_view::npos ? std::string(link.substr(hash + 1))
                                                                                  : std::string()};
    if (t.page.empty())
        t.page = std::string(from);
    if (hb::page_of(t.page) == nullptr)
        return std::nullopt;
    // Checking the anchor needs the finished page, so following a link to a page may be what
    // causes it to be made.
    const std::string& html = HelpPageHtml(t.page);
    if (!t.anchor.empty() && html.find("name=\"" + t.anchor + "\"") == std::string::npos)
        return std::nullopt;
    return t;
}

std::string HelpLink(const HelpTarget& target)
{
    // The reverse of HelpLinkTarget; the page is always named, so the link does not depend on
    // where it stands.
    return target.anchor.empty() ? target.page : target.page + "#" + target.anchor;
}

std::string HelpPageDocument(std::string_view page)
{
    const std::string& html = HelpPageHtml(page);
    if (html.empty())
        return {};
    std::string body;
    const std::string_view href = "href=\"";
    size_t from = 0;
    // Copies the page in pieces and replaces only the links: "windows#stack" becomes
    // "windows.html#stack". A link that HelpLinkTarget does not accept is kept as it is.
    for (size_t at = html.find(href); at != std::string::npos; at = html.find(href, from)) {
        const size_t start = at + href.size();
        const size_t end = html.find('"', start);
        if (end == std::string::npos)
            break;
        body.append(html, from, start - from);
        const std::string link = html.substr(start, end - start);
        if (std::optional<HelpTarget> t = HelpLinkTarget(link, page))
            body += t->page + ".html" + (t->anchor.empty() ? std::string() : "#" + t->anchor);
        else
            body += link;
        // Continues at the closing quote, which the next piece copies along with the text behind
        // it.
        from = end;
    }
    body.append(html, from);
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + hb::escaped(HelpPageTitle(page)) +
           "</title></head>\n<body>\n" + body + "</body></html>\n";
}

// Chooses by the file's base name, then by the context number. For the files named here, an
// unknown context still leads to the top of a page; no target comes back only when the keyword
// list does not know the file or context either.
std::optional<HelpTarget> HelpTargetOf(std::string_view file, int context)
{
    const std::string name = mnemlist::HelpFileBaseName(file);
    if (name == "KIVUSE.HLP") {
        if (context == 0)
            return HelpTarget{"contents", ""};
        // No dialog title is at hand here, so a context without a place in the table leads to the
        // top of the windows page.
        return DialogHelpTarget(context);
    }
    if (name == "CHELP.HLP" || name == "CPOP.HLP") {
        // Context 0 stands for no topic and is kept from matching a row, so it opens the page at
        // its top.
        for (const KeywordHelp& k : CKeywords())
            if (context != 0 && k.context == context)
                return HelpTarget{"c", hb::keyword_anchor(k)};
        return HelpTarget{"c", ""};
    }
    if (name == "CLIB.HLP") {
        for (const LibraryHelp& l : CLibraryFunctions())
            if (context != 0 && l.context == context)
                return HelpTarget{"clib", l.name};
        return HelpTarget{"clib", ""};
    }
    // The keyword list's files: its own places.
    if (std::optional<mnemlist::HelpPlace> place = mnemlist::KeywordHelpPlace(file, static_cast<uint32_t>(context)))
        return HelpTarget{place->page, place->anchor};
    return std::nullopt;
}

HelpTarget MenuHelpTarget(int number)
{
    HelpTarget t{"menus", number != 0 ? hb::menu_anchor(number) : std::string()};
    // A number that the page has no anchor for opens the menus page at its top instead of a place
    // that does not exist.
    if (!t.anchor.empty() && HelpPageHtml(t.page).find("name=\"" + t.anchor + "\"") == std::string::npos)
        t.anchor.clear();
    return t;
}

// The help id goes before the title. If neither leads to a section, the target is the windows page
// without an anchor, so the caller always gets a page to show.
HelpTarget DialogHelpTarget(int context, std::string_view dialogTitle)
{
    for (const hb::DialogPlace& d : hb::dialog_places)
        if (d.id == context && context != 0)
            return {"windows", d.anchor};
    // A dialog without a help id of its own: the section of its title.
    if (!dialogTitle.empty()) {
        const std::string& html = HelpPageHtml("windows");
        const std::string title = hb::escaped(dialogTitle);
        // Tries the ids in the order of the page, and the first section whose title matches wins.
        for (size_t at = html.find(" id=\""); at != std::string::npos; at = html.find(" id=\"", at + 1)) {
            const size_t end = html.find('"', at + 5);
            const std::string anchor = html.substr(at + 5, end - at - 5);
            // HelpSectionTitle returns the title with its entities put back, so a title with an
            // ampersand matches in its plain form; the escaped form is accepted as well.
            if (HelpSectionTitle({"windows", anchor}) == dialogTitle || HelpSectionTitle({"windows", anchor}) == title)
                return {"windows", anchor};
        }
    }
    return {"windows", ""};
}

void ShowHelp(const HelpTarget& target) { Ui().ShowHelpPage(target.page, target.anchor); }

// When there is no target, no page is opened: the user gets a line in the status bar and a beep.
void OpenHelp(std::string_view file, int context)
{
    if (std::optional<HelpTarget> target = HelpTargetOf(file, context)) {
        ShowHelp(*target);
        return;
    }
    LeftStatus("No help for " + std::string(file));
    ErrorBeep();
}

void ShowMenuItemHelp(int number) { ShowHelp(MenuHelpTarget(number)); }

// Passes both the current help context and the title, so a dialog whose context has no place can
// still be found by its caption.
void ShowDialogHelp(std::string_view dialogTitle) { ShowHelp(DialogHelpTarget(DialogHelpContext(), dialogTitle)); }
