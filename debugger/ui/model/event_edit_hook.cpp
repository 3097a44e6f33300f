/*
 * Routes an event edit to the installed editor callback or, while that is empty, to the status bar
 * and the general breakpoint dialog.
 */
#include "debugger/ui/model/event_edit_hook.h"

#include <string>

#include "debugger/kernel/events.h"
#include "debugger/ui/model/frame_ui.h"
#include "debugger/ui/model/status_bar.h"

namespace {
EventEditor editor;
}

EventEditor& TheEventEditor() { return editor; }

void EditEvent(const EventRecord& event)
{
    if (editor) {
        editor(event);
        return;
    }
    LeftStatus("Event " + std::to_string(event.number));
    Ui().OpenBreakpointDialog(803);
}
