// Where the keyword list's help requests go: the sink stands for the help
// viewer and for the keyboard state the look-up reads. The default sink
// opens the kit's help page of the request with the desktop's opener
// (help_pages.h) and reports the Ctrl key up.
#pragma once

#include <cstdint>
#include <string>

namespace mnemlist {

enum class HelpCommand {
    Context = 1,       // a page of the help file, shown for the owner window
    ContextPopup = 8,  // a pop-up of the help file
};

class HelpSink {
public:
    virtual ~HelpSink() = default;
    // True while the Ctrl key is down.
    virtual bool ControlDown() { return false; }
    // Shows `context` of `file` for the owner window.
    virtual void ShowHelp(void* /*owner*/, const std::string& /*file*/, HelpCommand /*command*/,
                          uint32_t /*context*/)
    {
    }
};

// The sink in use; never null.
HelpSink& CurrentHelpSink();
// Makes `sink` the sink in use (not owned); nullptr restores the default.
// Tests and programs that link the look-ups install their own.
void SetHelpSink(HelpSink* sink);

}  // namespace mnemlist
