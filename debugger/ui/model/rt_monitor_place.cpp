#include "debugger/ui/model/rt_monitor_place.h"

#include <cstdio>

#include "debugger/ui/model/frame_state.h"
#include "debugger/ui/model/settings_file.h"

namespace {
constexpr const char* SECTION = "RtMonWindow";
constexpr const char* KEY = "Position";
constexpr size_t VALUE_LIMIT = 2046;
}  // namespace

std::string RtMonitorPositionText(const Rect& host)
{
    char text[64];
    std::snprintf(text, sizeof text, "%i,%i,%i,%i", host.left - 1, host.right - 1, host.top - 1, host.bottom - 1);
    return text;
}

std::optional<Rect> RtMonitorPositionFrom(std::string_view text)
{
    const std::string value(text);
    int left = 0, right = 0, top = 0, bottom = 0;
    if (std::sscanf(value.c_str(), "%i,%i,%i,%i", &left, &right, &top, &bottom) != 4)
        return std::nullopt;
    // The numbers are one less than the host's: it goes back one further,
    // so that closing and opening again leaves it where it was.
    const Rect host{left + 1, top + 1, right + 1, bottom + 1};
    if (host.width() <= 0 || host.height() <= 0)
        return std::nullopt;
    return host;
}

void SaveRtMonitorWindowPlace(const Rect& host) { WriteSetting(SECTION, KEY, RtMonitorPositionText(host)); }

std::optional<Rect> RtMonitorWindowPlace()
{
    if (TheFrame().arrangement != ARRANGE_FREE)
        return std::nullopt;
    return RtMonitorPositionFrom(ReadSetting(SECTION, KEY, "", VALUE_LIMIT));
}
