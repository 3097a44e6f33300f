// The kit's help pages as the keyword list reaches them. The pages are
// HTML files in the directory "help" beside the library (the kit's build
// writes them there); a help file and context of the keyword list name a
// page and the keyword's place in it, and a request opens that place with
// the desktop's opener, as a host's own help viewer would be asked.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mnemlist {

// A page of the help ("directives", "instructions") and a place in it (a
// keyword's name; empty for the page's top).
struct HelpPlace {
    std::string page;
    std::string anchor;
    bool operator==(const HelpPlace&) const = default;
};

// A help file's name as requests compare it: without its directory, in
// upper case ("/opt/kit/cpu12.hlp" is "CPU12.HLP").
std::string HelpFileBaseName(std::string_view file);

// The place a context of "ASMHELP.HLP", "ASMPOPUP.HLP" or "CPU12.HLP" names
// (the name's directory and case do not matter): the first keyword of that
// context, or the page's top for a context no keyword has. None for any
// other file.
std::optional<HelpPlace> KeywordHelpPlace(std::string_view file, uint32_t context);

// The directory of the page files: "help" beside the library (or the
// program the look-ups are linked into).
std::string HelpPagesDirectory();

// The address ("file:///.../directives.html#align") of a place's page
// file, looked for in `first` (when not empty) and then in `pages`; empty
// when neither holds the page as a regular file.
std::string HelpPageAddress(const HelpPlace& place, const std::string& first, const std::string& pages);

class HelpSink;
// The sink in use when no other is set: a request opens its place (the
// pop-up's page looked for in the current directory first) with the
// desktop's opener; the Ctrl key reads as up, there being no keyboard to
// ask without a display.
HelpSink& DesktopHelpSink();

// Hands an address to the desktop's opener ("xdg-open", along PATH) and
// does not wait for what it opens. Nothing when the opener is missing.
void OpenWithDesktop(const std::string& address);

}  // namespace mnemlist
