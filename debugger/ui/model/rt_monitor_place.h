// Where the real-time monitors' window is put again: its host's place in
// the MDI client, kept in "KIVDEBUG.INI" ([RtMonWindow] "Position") as
// "left,right,top,bottom", each one less than the host's.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "debugger/ui/model/frame_ui.h"

// The value written for a host in MDI client coordinates, and the host's
// place read back from one (none unless it holds four numbers that give a
// window of some size).
std::string RtMonitorPositionText(const Rect& host);
std::optional<Rect> RtMonitorPositionFrom(std::string_view text);

// Kept when the window closes; given back to a window that opens in the
// free arrangement (none otherwise, or when nothing was kept).
void SaveRtMonitorWindowPlace(const Rect& host);
std::optional<Rect> RtMonitorWindowPlace();
