// The kit's help: its pages, and the page and place in it that a help
// request names. Some pages are written for the kit (the start page, the
// windows and dialogs, the commands' descriptions); the others are made
// from the tables the debugger already has: the command table, the
// message table, the menus, the C keyword and library tables, the run-time
// library's headers and README, the assembler's directives and the
// instruction set. Requests come as a help file and a context number (as
// the frame and the keyword list name them), as a menu item, as a dialog's
// help id, or as a word; the window layer only shows the page.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

// A page of the help and a place in it ("" for its top).
struct HelpTarget {
    std::string page;
    std::string anchor;
    bool operator==(const HelpTarget&) const = default;
};

// The pages by name, in the order of the contents.
std::span<const char* const> HelpPageNames();
// A page's title and its text (HTML); empty for a page that is not there.
std::string HelpPageTitle(std::string_view page);
const std::string& HelpPageHtml(std::string_view page);
// The heading of the place (the page's title for its top); empty when the
// page has no such place.
std::string HelpSectionTitle(const HelpTarget& target);
// The target of a link inside the pages ("commands#go", "#go" from `from`).
std::optional<HelpTarget> HelpLinkTarget(std::string_view link, std::string_view from = {});
// The link text of a target.
std::string HelpLink(const HelpTarget& target);
// A page as a document of its own, for viewers outside kivdebug: titled
// by the page, its links leading to the other pages' files
// ("commands.html#go", as the pages lie side by side); empty for a page
// that is not there.
std::string HelpPageDocument(std::string_view page);

// A function, or a macro with parameters, of the kit's C headers
// (runtime/include): its header and its prototype as written there
// ("void *memcpy(void *s1, const void *s2, size_t n)", "va_arg(ap, type)").
struct KitDeclaration {
    std::string header;
    std::string prototype;
    bool macro = false;
};
std::optional<KitDeclaration> KitHeaderDeclaration(std::string_view name);
// The prototype the C library table gives a function, as its help dialog
// shows it without the style codes ("int abs(int i)"); empty for a name
// the table does not have.
std::string LibraryTablePrototype(std::string_view name);

// A help file and a context number, as the frame and the keyword list ask
// for them: "KIVUSE.HLP" (the debugger: its contents, the dialogs by their
// help ids), "CHELP.HLP" (the C language), "CPOP.HLP" (the C keywords by
// their contexts), "CLIB.HLP" (the library by its functions' contexts),
// "ASMHELP.HLP" and "ASMPOPUP.HLP" (the assembler's directives) and
// "CPU12.HLP" (the instructions). The name's directory and case do not
// matter; a context the file does not know gives the file's first page.
// None for a file the help does not have.
std::optional<HelpTarget> HelpTargetOf(std::string_view file, int context);
// A menu item's command or a popup's number (19901 ...): its place among
// the menus; the menus' first page for 0 or an unknown number.
HelpTarget MenuHelpTarget(int number);
// F1 in a dialog: its help id's place, else the place titled as the
// dialog, else the windows and dialogs page.
HelpTarget DialogHelpTarget(int context, std::string_view dialogTitle = {});

// The requests: the help window at the place (through the window layer).
void ShowHelp(const HelpTarget& target);
// The frame's help files (the Help menu, the keyword and library help):
// an unknown file says so in the status bar.
void OpenHelp(std::string_view file, int context);
// F1 with a menu open (the number of the item highlighted last) or in a
// dialog (the current dialog help id and the dialog's title).
void ShowMenuItemHelp(int number);
void ShowDialogHelp(std::string_view dialogTitle);
