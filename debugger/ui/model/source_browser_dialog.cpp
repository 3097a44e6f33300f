/*
 * Keeps the last accepted path as the dialog's next starting name, even when no browser opens on
 * it; an empty or overlong path leaves it unchanged.
 */
#include "debugger/ui/model/source_browser_dialog.h"

#include "debugger/kernel/messages.h"
#include "debugger/ui/model/source_panes.h"

namespace {
std::string name;
}

const std::string& SourceBrowserName() { return name; }

bool OpenChosenSourceFile(std::string_view path)
{
    if (path.empty())
        return false;
    if (path.size() > SOURCE_NAME_LIMIT) {
        PrintError({"File name too long: ", path.substr(0, 64), "..."});
        return false;
    }
    name = std::string(path);
    return OpenSourceBrowser(name, 0) != nullptr;
}
