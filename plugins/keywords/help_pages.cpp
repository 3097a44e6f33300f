/*
 * Turns a help request, given as a help file name and a context number, into a file address and
 * hands it to the desktop's opener. The default sink drives the steps: the keyword tables
 * translate the request into a page and an anchor, the page file is looked up in up to two
 * directories, and the address is opened if one was found. A step that fails ends the request
 * silently, since the sink has no result to report through. The page names and anchors produced
 * here have to agree with the HTML files in the help directory.
 */
#include "plugins/keywords/help_pages.h"

#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "plugins/keywords/help_sink.h"
#include "plugins/keywords/keyword_tables.h"

extern char** environ;

namespace mnemlist {

namespace {
namespace help_pages {

// A path as the path part of a file address: everything but the
// unreserved characters and "/" percent-encoded.
std::string address_path(const std::string& path)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (char c : path) {
        // Bytes above 127 may be negative as plain char, which would be invalid for isalnum and
        // would index outside `digits`.
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            out += c;
        } else {
            out += '%';
            // High half first, then low half: a blank (0x20) becomes "%20".
            out += digits[u >> 4];
            out += digits[u & 15];
        }
    }
    return out;
}

class DesktopSink : public HelpSink {
public:
    void ShowHelp(void*, const std::string& file, HelpCommand command, uint32_t context) override
    {
        const std::optional<HelpPlace> place = KeywordHelpPlace(file, context);
        if (!place)
            return;
        // A pop-up is looked for where the host put its pop-ups: the
        // directory that is current while it is shown.
        std::string first;
        if (command == HelpCommand::ContextPopup) {
            std::error_code ec;
            // Read at request time because the pop-up look-up changes the current directory just
            // around this call. On failure the path is empty, and the address search skips it.
            first = std::filesystem::current_path(ec).string();
        }
        const std::string address = HelpPageAddress(*place, first, HelpPagesDirectory());
        if (!address.empty())
            OpenWithDesktop(address);
    }
};

}  // namespace help_pages
}  // namespace

std::string HelpFileBaseName(std::string_view file)
{
    // The colon counts as a separator too, so "C:cpu12.hlp" also gives "CPU12.HLP".
    const size_t slash = file.find_last_of("/\\:");
    if (slash != std::string_view::npos)
        file.remove_prefix(slash + 1);
    std::string name;
    for (char c : file)
        name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

std::optional<HelpPlace> KeywordHelpPlace(std::string_view file, uint32_t context)
{
    const std::string name = HelpFileBaseName(file);
    if (name == "ASMHELP.HLP" || name == "ASMPOPUP.HLP") {
        const bool popup = name == "ASMPOPUP.HLP";
        // The two files number their contexts separately: 43 is "ds" in ASMHELP.HLP but "section"
        // in ASMPOPUP.HLP. Where rows share a context the first wins, so 5 gives "dc" and not
        // "dc.b". Context 0 marks rows without help, so it must not match them and leads to the
        // top of the page.
        for (const DirectiveEntry* d = kDirectives; d->name != nullptr; ++d)
            if (context != 0 && (popup ? d->popup_context : d->help_context) == context)
                return HelpPlace{"directives", d->name};
        return HelpPlace{"directives", ""};
    }
    if (name == "CPU12.HLP") {
        // Numbers that no row carries, such as 48, fall through to the top of the page.
        for (const MnemonicEntry* m = kMnemonics; m->name != nullptr; ++m)
            if (context != 0 && m->help_context == context)
                return HelpPlace{"instructions", m->name};
        return HelpPlace{"instructions", ""};
    }
    return std::nullopt;
}

std::string HelpPagesDirectory()
{
    Dl_info info{};
    // Asks the loader which file holds this very function, which finds the library even when a
    // host program loaded it from elsewhere. dladdr returns 0 on failure, unlike most calls of its
    // kind.
    if (::dladdr(reinterpret_cast<void*>(&HelpPagesDirectory), &info) == 0 || info.dli_fname == nullptr)
        return {};
    std::error_code ec;
    // Resolves symbolic links, so "help" is sought beside the real file and not beside a link to
    // it.
    const std::filesystem::path self = std::filesystem::weakly_canonical(info.dli_fname, ec);
    if (ec)
        return {};
    return (self.parent_path() / "help").string();
}

std::string HelpPageAddress(const HelpPlace& place, const std::string& first, const std::string& pages)
{
    // The order is the priority: a page in `first` hides the one of the same name in `pages`.
    for (const std::string& dir : {first, pages}) {
        if (dir.empty())
            continue;
        std::error_code ec;
        // A file address needs an absolute path, so a relative directory is completed from the
        // current directory.
        const std::filesystem::path file = std::filesystem::absolute(std::filesystem::path(dir) / (place.page + ".html"), ec);
        if (ec || !std::filesystem::is_regular_file(file, ec))
            continue;
        std::string address = "file://" + help_pages::address_path(file.lexically_normal().string());
        // The "#" is added outside the encoding; inside it, it would become "%23" and count as
        // part of the file name.
        if (!place.anchor.empty())
            address += "#" + help_pages::address_path(place.anchor);
        return address;
    }
    return {};
}

HelpSink& DesktopHelpSink()
{
    static help_pages::DesktopSink sink;
    return sink;
}

void OpenWithDesktop(const std::string& address)
{
    // A shell starts the opener in the background and ends at once, so the
    // opener outlives the request and leaves no child behind; the address
    // is its argument, never part of the command text.
    const char* argv[] = {"sh", "-c", "xdg-open \"$1\" </dev/null >/dev/null 2>&1 &", "sh", address.c_str(), nullptr};
    pid_t pid = 0;
    // The environment is passed on because the opener is found along PATH and needs the desktop
    // session's variables.
    if (::posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
        return;
    int status = 0;
    // Collects the shell, which ends as soon as it has started the opener, so the wait is short
    // and no zombie remains. A signal can interrupt the wait, hence the retry on EINTR.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace mnemlist
