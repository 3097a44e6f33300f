/*
 * Keeps a real-time data window and a real-time monitors window current while the target runs, and
 * stores their settings in the options and in session files. Everything works on one set of
 * namespace variables: the settings, the data window's handle (0 when closed), the menu toggles
 * and the reentry guards. The run loop starts the timer, each tick refreshes both views through
 * the host, and with a period of 0 the loop calls the refresh itself. The address typed in the
 * dialog is resolved, the window opened there, and the base kept only if it is readable in real
 * time.
 */
#include "debugger/target/realtime_views.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "debugger/kernel/debugger_symbols.h"
#include "debugger/kernel/format.h"
#include "debugger/kernel/messages.h"
#include "debugger/target/target_host.h"
#include "debugger/kernel/number_text.h"
#include "debugger/kernel/run_state.h"
#include "debugger/kernel/services.h"
#include "debugger/kernel/target_memory.h"
#include "debugger/target/memory_access.h"
#include "debugger/target/target_options.h"
#include "platform/profile.h"

namespace {

constexpr int REAL_TIME_DATA_ITEM = 20103;
constexpr int REAL_TIME_MONITORS_ITEM = 20104;
constexpr int BYTES_PER_LINE = 8;

RealTimeSettings settings;
uintptr_t data_window = 0;
// Can differ from data_window for a moment: the toggle is flipped first, and the opening code
// clears it again when no window results.
bool data_toggle = false;
bool monitors_toggle = false;
bool refreshing = false;
bool in_timer = false;
// Nonzero while a refresh runs; SetRealTimeRefreshFlag lets other code set it too, so it is
// separate from the refreshing guard.
int refresh_flag = 0;
std::string title;
// Set only while a session is loading, so that the window opens where the session left it.
std::optional<ViewRectangle> restore_position;

std::string hex_digits(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%x", value);
    return text;
}

// One timer tick. The timer is stopped during the refresh and started afterwards, so a refresh
// slower than the period cannot pile up ticks, and the period counts from the end of the refresh.
// A requested stop skips the refresh.
void timer_procedure()
{
    Views().PollStopRequest();
    if (StopRequested() || in_timer)
        return;
    StopRealTimeTimer();
    in_timer = true;
    RefreshRealTimeViews();
    in_timer = false;
    StartRealTimeTimer();
}

// Decimal numbers separated by one character each.
std::vector<long> numbers_of(std::string_view text)
{
    std::vector<long> values;
    size_t i = 0;
    while (i < text.size()) {
        bool negative = text[i] == '-';
        size_t start = negative ? i + 1 : i;
        size_t j = start;
        long v = 0;
        // At most nine digits are taken, which keeps the value within a 32-bit long.
        while (j < text.size() && text[j] >= '0' && text[j] <= '9' && j - start < 9)
            v = v * 10 + (text[j++] - '0');
        // A field without digits ends the list: "1,2,4" gives three numbers, but "1,,4" gives only
        // the 1.
        if (j == start)
            break;
        values.push_back(negative ? -v : v);
        i = j + 1;
    }
    return values;
}

void open_window_at(uint32_t base)
{
    data_window = Host().OpenMemoryWindow(base, settings.config, title, restore_position);
}

}  // namespace

RealTimeSettings& RealTime() { return settings; }

void ResetRealTimeViews()
{
    settings = RealTimeSettings{};
    data_window = 0;
    data_toggle = monitors_toggle = false;
    refreshing = in_timer = false;
    refresh_flag = 0;
    title.clear();
    restore_position.reset();
}

// A negative period becomes 0, which means no timer. BASE is read as hexadecimal without a prefix,
// as SaveRealTimeOptions writes it.
void ReadRealTimeOptions()
{
    std::string timing = Host().ReadSetting("REALTIME", "TIMING", "10");
    timing.resize(std::min<size_t>(timing.size(), 12));
    int32_t t = 0;
    ParseLongNumber(timing.data(), timing.size(), t, 10);
    settings.timingMs = t < 0 ? 0 : t;
    std::string base = Host().ReadSetting("REALTIME", "BASE", "");
    uint32_t b = 0;
    ParseUnsignedNumber(base.data(), base.size(), b, 16);
    settings.base = b;
    std::vector<long> config = numbers_of(Host().ReadSetting("REALTIME", "CONFIG", ""));
    // Each field is checked by itself, and a bad one leaves its setting alone: "1,3,2" sets ascii
    // to 1 and format to 2 but keeps the unit size.
    if (config.size() >= 1 && (config[0] == 0 || config[0] == 1))
        settings.config.ascii = static_cast<int>(config[0]);
    if (config.size() >= 2 && (config[1] == 1 || config[1] == 2 || config[1] == 4))
        settings.config.unitSize = static_cast<int>(config[1]);
    if (config.size() >= 3 && config[2] >= 1 && config[2] <= 4)
        settings.config.format = static_cast<int>(config[2]);
}

void SaveRealTimeOptions()
{
    Host().WriteSetting("REALTIME", "TIMING", std::to_string(settings.timingMs));
    Host().WriteSetting("REALTIME", "BASE", hex_digits(settings.base));
    // Without an open window the stored CONFIG stays as it was.
    if (data_window != 0)
        Host().WriteSetting("REALTIME", "CONFIG",
                            std::to_string(settings.config.ascii) + "," + std::to_string(settings.config.unitSize) +
                                "," + std::to_string(settings.config.format));
}

void RefreshRealTimeViews()
{
    // A refresh that is reached again from inside a host call returns at once instead of nesting.
    if (refreshing)
        return;
    refreshing = true;
    InvalidateMemoryReadWindow();
    refresh_flag = 1;
    if (Host().HasRealTimeMonitors())
        Host().RefreshRtMonitors();
    if (data_window != 0)
        Host().PaintMemoryWindow(data_window);
    refresh_flag = 0;
    refreshing = false;
}

void SetRealTimeRefreshFlag(int value) { refresh_flag = value; }
bool RealTimeRefreshInProgress() { return refresh_flag != 0; }

void StartRealTimeTimer()
{
    if (settings.timingMs > 0)
        Host().Timer().Start(settings.timingMs, timer_procedure);
}

void StopRealTimeTimer() { Host().Timer().Stop(); }

std::optional<uint32_t> ResolveRealTimeAddress(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    // The host's reading wins over a symbol of the same text.
    if (std::optional<uint32_t> value = Host().AddressOfText(text))
        return value;
    if (const DebuggerSymbol* symbol = rensym(text))
        return symbol->value;
    ReportTargetError({"Can't evaluate ", text});
    return std::nullopt;
}

const std::string& RealTimeDataTitle() { return title; }

void OpenRealTimeDataWindow(int open)
{
    if (!open) {
        if (data_window != 0)
            Host().DestroyMemoryWindow(data_window);
        data_window = 0;
        return;
    }
    auto chosen = Host().RunRealTimeConfigDialog(FormatHexValue(settings.base), settings.config);
    // A cancelled dialog and an address that can't be evaluated end the same way: no window, and
    // the toggle cleared for the caller's check marks.
    std::optional<uint32_t> address = chosen ? ResolveRealTimeAddress(chosen->first) : std::nullopt;
    if (!address) {
        data_toggle = false;
        return;
    }
    settings.config = chosen->second;
    title = "Real Time Mem:" + chosen->first;
    const uint32_t previous = settings.base;
    settings.base = *address;
    open_window_at(settings.base);
    // Tested after the window is open. Saving here finds data_window set, so CONFIG is written
    // too; on refusal the previous base returns and the window is destroyed.
    if (IsRealTimeReadable(settings.base)) {
        SaveRealTimeOptions();
        return;
    }
    settings.base = previous;
    ReportTargetError({"Real Time DATA cannot be IN PAGED Area"});
    OpenRealTimeDataWindow(0);
    data_toggle = false;
}

void OnRealTimeDataClosed()
{
    data_toggle = false;
    data_window = 0;
    Host().CheckMenuItem(REAL_TIME_DATA_ITEM, false);
}

bool RealTimeDataWindowOpen() { return data_window != 0; }

int SetRealTimeDataBase(uint32_t address)
{
    if (!IsRealTimeReadable(address)) {
        ReportTargetError({"Real Time DATA cannot be IN PAGED Area"});
        return 0;
    }
    settings.base = address;
    SaveRealTimeOptions();
    return 1;
}

void CloseRealTimeMonitorWindow()
{
    if (Host().RtMonitorWindowOpen())
        Host().ShowRtMonitorWindow(false);
    monitors_toggle = false;
}

int RemoveRealTimeMonitor(std::string_view name) { return Host().FreeRealTimeMonitor(name) ? 1 : 0; }

void ToggleRealTimeData()
{
    data_toggle = !data_toggle;
    OpenRealTimeDataWindow(data_toggle ? 1 : 0);
    // Reads the toggle again after the call, since a failed opening has cleared it.
    Host().CheckMenuItem(REAL_TIME_DATA_ITEM, data_toggle);
    Host().CheckToolbarButton(REAL_TIME_DATA_ITEM, data_toggle);
}

void ToggleRealTimeMonitors()
{
    monitors_toggle = !monitors_toggle;
    Host().ShowRtMonitorWindow(monitors_toggle);
    Host().CheckMenuItem(REAL_TIME_MONITORS_ITEM, monitors_toggle);
    Host().CheckToolbarButton(REAL_TIME_MONITORS_ITEM, monitors_toggle);
}

void RunRefreshTimingDialog()
{
    Host().RunTimerDialog();
    SaveRealTimeOptions();
}

// The setting keeps the typed text while the period in use is clamped: "-5" is written as typed
// but runs as 0.
void ApplyRefreshTiming(std::string_view text)
{
    int32_t value = ParseSettingNumber(text);
    settings.timingMs = value < 0 ? 0 : value;
    Host().WriteSetting("REALTIME", "TIMING", text);
}

void SaveRealTimeSession(const std::string& file)
{
    write_profile_string("REALTIME", "WINDOW", data_window != 0 ? "YES" : "NO", file);
    write_profile_string("REALTIME", "BASE", hex_digits(settings.base), file);
    if (data_window == 0)
        return;
    ViewRectangle r = Host().MemoryWindowRectangle(data_window);
    // Nine decimal fields: base, bytes per line, three for the view, then left, right, top and
    // bottom, each less one. A base of 0x2000 is 8192 here but "2000" under BASE.
    std::string data = std::to_string(settings.base) + "," + std::to_string(BYTES_PER_LINE) + "," +
                       std::to_string(settings.config.ascii) + "," + std::to_string(settings.config.unitSize) + "," +
                       std::to_string(settings.config.format) + "," + std::to_string(r.left - 1) + "," +
                       std::to_string(r.right - 1) + "," + std::to_string(r.top - 1) + "," +
                       std::to_string(r.bottom - 1);
    write_profile_string("DualPort", "DATA", data, file);
}

void LoadRealTimeSession(const std::string& file)
{
    // An open window is toggled off before the session's base replaces the one it shows.
    if (data_window != 0)
        TargetMenuCommand(REAL_TIME_DATA_ITEM);
    std::string base = get_profile_string("REALTIME", "BASE", "", file);
    uint32_t b = 0;
    ParseUnsignedNumber(base.data(), base.size(), b, 16);
    settings.base = b;
    std::vector<long> data = numbers_of(get_profile_string("DualPort", "DATA", "", file));
    // Fields 5 to 8 are the saved rectangle; a shorter list leaves the position unset.
    if (data.size() >= 9)
        restore_position = ViewRectangle{static_cast<int>(data[5]), static_cast<int>(data[6]),
                                         static_cast<int>(data[7]), static_cast<int>(data[8])};
    std::string window = get_profile_string("REALTIME", "WINDOW", "", file);
    if (!window.empty() && window.front() == 'Y') {
        title = "Real Time Mem:" + std::string(FormatHexValue(settings.base));
        open_window_at(settings.base);
        data_toggle = data_window != 0;
        SaveRealTimeOptions();
    }
    // Cleared even when no window was opened, so a later opening by the user doesn't take the
    // session's position.
    restore_position.reset();
}
