// The edit of one event from the events list and the line-number popup
// ("&Edit", 803): the event editor dialogs provide it through this hook.
// Until they do, the frame's general breakpoint dialog entry is asked and
// the status bar names the event.
#pragma once

#include <functional>

struct EventRecord;

using EventEditor = std::function<void(const EventRecord& event)>;
EventEditor& TheEventEditor();
void EditEvent(const EventRecord& event);
