#include "plugins/keywords/keyword_lookup.h"

#include <cstring>
#include <filesystem>
#include <string>

#include "plugins/keywords/help_pages.h"
#include "plugins/keywords/help_sink.h"
#include "plugins/keywords/keyword_tables.h"

namespace mnemlist {

namespace {

HelpSink* current_sink = nullptr;

// Shows a pop-up with `directory` as the current directory, then returns to
// the directory that was current. When that one cannot be told, the
// current directory is not changed at all.
void ShowPopupFrom(const char* directory, void* owner, uint32_t context)
{
    std::error_code ec;
    const std::filesystem::path saved = std::filesystem::current_path(ec);
    bool moved = false;
    if (!ec && directory && *directory) {
        std::filesystem::current_path(directory, ec);
        moved = !ec;
    }
    CurrentHelpSink().ShowHelp(owner, "ASMPOPUP.HLP", HelpCommand::ContextPopup, context);
    if (moved)
        std::filesystem::current_path(saved, ec);
}

}  // namespace

HelpSink& CurrentHelpSink() { return current_sink ? *current_sink : DesktopHelpSink(); }

void SetHelpSink(HelpSink* sink) { current_sink = sink; }

int32_t FindDirective(const char* word, void* owner, bool help, const char* directory)
{
    if (!word)
        return 0;
    // The rows are grouped by first letter: past the word's letter no row
    // can match. Characters compare signed, as the host's texts do.
    const signed char first = static_cast<signed char>(word[0]);
    for (const DirectiveEntry* row = kDirectives; row->name; ++row) {
        if (static_cast<signed char>(row->name[0]) > first)
            return 0;
        if (std::strcmp(row->name, word) != 0)
            continue;
        if (help) {
            HelpSink& sink = CurrentHelpSink();
            if (sink.ControlDown()) {
                if (row->help_context != 0)
                    sink.ShowHelp(owner, "ASMHELP.HLP", HelpCommand::Context, row->help_context);
            } else if (row->popup_context != 0) {
                ShowPopupFrom(directory, owner, row->popup_context);
            }
        }
        return static_cast<int32_t>(std::strlen(row->name));
    }
    return 0;
}

int32_t FindMnemonic(const char* word, void* owner, bool help)
{
    if (!word)
        return 0;
    for (const MnemonicEntry* row = kMnemonics; row->name; ++row) {
        if (std::strcmp(row->name, word) != 0)
            continue;
        if (help)
            CurrentHelpSink().ShowHelp(owner, "CPU12.HLP", HelpCommand::Context, row->help_context);
        return static_cast<int32_t>(std::strlen(row->name));
    }
    return 0;
}

}  // namespace mnemlist
