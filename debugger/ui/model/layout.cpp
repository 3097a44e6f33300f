/*
 * Saves which windows are open and how they are arranged, reopens them by sending the same frame
 * commands as the menus, and computes the rectangles of the frame, its panes and its tool windows.
 * Rectangles read from the settings are first limited to 16-bit coordinates and then fitted to the
 * screen, with the sums done in 64 bits. Fixed windows have a position slot in the display
 * settings, which is used for placing just in the free arrangement. Restoring is split in two:
 * RestoreLayout handles the general windows, RestoreTargetViews the registers and the disassembly.
 */
#include "debugger/ui/model/layout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "debugger/kernel/services.h"
#include "debugger/ui/model/frame_command.h"
#include "debugger/ui/model/frame_state.h"
#include "debugger/ui/model/settings_file.h"

namespace {

const char* window_state(ViewKind view)
{
    if (!Ui().ViewExists(view))
        return "NO";
    return Ui().ViewMinimised(view) ? "ICONIC" : "YES";
}

// The first capital letter of a [LayOut] value: only Y and I count.
char layout_letter(const char* key)
{
    // "YES" gives Y and "ICONIC" gives I; "NO" ends as '\0', so callers treat it like a missing
    // entry.
    std::string value = ReadSetting("LayOut", key, "", 13);
    char c = FirstLetter(value);
    return c == 'Y' || c == 'I' ? c : '\0';
}

// The KIVDEBUG.INI place of each fixed window that has one.
struct PlacedWindow {
    ViewKind view;
    PositionSlot slot;
    bool ownSize;
};
constexpr PlacedWindow placed_windows[] = {
    {ViewKind::Command, POS_COMMAND, false},         {ViewKind::Registers, POS_REGISTER, true},
    {ViewKind::Stack, POS_STACK, false},             {ViewKind::Disassembly, POS_DISASSEMBLY, false},
    {ViewKind::Monitors, POS_MONITOR, false},        {ViewKind::Locals, POS_LOCALS, false},
    {ViewKind::Globals, POS_GLOBALS, false},
};

// Null means that the view has no position slot; the three callers below test for it.
const PlacedWindow* placed_window(ViewKind view)
{
    for (const PlacedWindow& w : placed_windows)
        if (w.view == view)
            return &w;
    return nullptr;
}

}  // namespace

std::optional<Rect> FreeWindowPlace(ViewKind view)
{
    const PlacedWindow* w = placed_window(view);
    if (w == nullptr || TheFrame().arrangement != ARRANGE_FREE)
        return std::nullopt;
    const Rect r = WindowRectFromSettings(TheDisplaySettings().positions[w->slot], TheDisplaySettings().metrics);
    // An inverted or empty saved rectangle comes back from WindowRectFromSettings with a zero
    // side, and is reported as no place at all.
    if (r.width() <= 0 || r.height() <= 0)
        return std::nullopt;
    return r;
}

bool KeepsOwnSize(ViewKind view)
{
    const PlacedWindow* w = placed_window(view);
    return w != nullptr && w->ownSize;
}

// Views without a slot and empty rectangles are ignored, so a window without an area cannot
// overwrite its last usable place.
void KeepWindowPlace(ViewKind view, const Rect& place)
{
    if (const PlacedWindow* w = placed_window(view); w != nullptr && place.width() > 0 && place.height() > 0)
        TheDisplaySettings().positions[w->slot] = place;
}

const char* ArrangementText(int arrangement)
{
    switch (arrangement) {
    case ARRANGE_HORIZONTAL: return "HORIZONTAL";
    case ARRANGE_VERTICAL: return "VERTICAL";
    case ARRANGE_FREE: return "FREE";
    default: return "CASCADE";
    }
}

// Reads back what ArrangementText writes, judging by the first letter alone; any other letter
// means cascade.
int ArrangementFromText(std::string_view text)
{
    switch (FirstLetter(text)) {
    case 'h': case 'H': return ARRANGE_HORIZONTAL;
    case 'v': case 'V': return ARRANGE_VERTICAL;
    case 'f': case 'F': return ARRANGE_FREE;
    default: return ARRANGE_CASCADE;
    }
}

void SaveLayout()
{
    const FrameState& frame = TheFrame();
    WriteSetting("LayOut", "Save", TheDisplaySettings().saveOnExit ? "YES" : "NO");
    WriteSetting("LayOut", "Registers", window_state(ViewKind::Registers));
    WriteSetting("LayOut", "Command", window_state(ViewKind::Command));
    WriteSetting("LayOut", "Disassembly", window_state(ViewKind::Disassembly));
    // The shown flag goes first: with it off "NO" is written, whether or not the view exists.
    // Locals and Globals below go by their flags alone and are never saved as "ICONIC".
    WriteSetting("LayOut", "Stack", Frame().windows.stackWindowShown ? window_state(ViewKind::Stack) : "NO");
    WriteSetting("LayOut", "Monitors", frame.monitorsShown ? window_state(ViewKind::Monitors) : "NO");
    WriteSetting("LayOut", "Locals", frame.localsShown ? "YES" : "NO");
    WriteSetting("LayOut", "Globals", frame.globalsShown ? "YES" : "NO");
    WriteSetting("Options", "Tile", ArrangementText(frame.arrangement));
}

void RestoreLayout()
{
    // The flag follows the file; a file that says nothing leaves it on.
    std::string save = ReadSetting("LayOut", "Save", "", 13);
    bool yes = FirstLetter(save) == 'Y';
    // The command is sent just when file and flag disagree, since it is used as a switch; sending
    // it on agreement would turn the flag the wrong way.
    if (!save.empty() && yes != TheDisplaySettings().saveOnExit)
        FrameCommand(MENU_SAVE_ON_EXIT);

    struct Step {
        const char* key;
        int command;
        ViewKind view;
    };
    for (const Step& s : {Step{"Stack", MENU_STACK, ViewKind::Stack}, Step{"Locals", MENU_LOCALS, ViewKind::Locals},
                          Step{"Globals", MENU_GLOBALS, ViewKind::Globals}}) {
        char c = layout_letter(s.key);
        if (c == '\0')
            continue;
        // Sent without asking whether the view exists, unlike in the second loop.
        FrameCommand(static_cast<uint32_t>(s.command));
        if (c == 'I')
            Ui().MinimiseView(s.view);
    }
    for (const Step& s : {Step{"Command", MENU_COMMAND_WINDOW, ViewKind::Command},
                          Step{"Locals", MENU_LOCALS, ViewKind::Locals},
                          Step{"Globals", MENU_GLOBALS, ViewKind::Globals}}) {
        char c = layout_letter(s.key);
        // Locals and Globals appear in both loops; this test keeps a view that the first one
        // opened from getting its command again.
        if (c == '\0' || Ui().ViewExists(s.view))
            continue;
        FrameCommand(static_cast<uint32_t>(s.command));
        if (c == 'I')
            Ui().MinimiseView(s.view);
    }
}

void RestoreTargetViews()
{
    char registers = layout_letter("Registers");
    if (registers != '\0') {
        FrameCommand(MENU_REGISTERS);
        if (registers == 'I')
            Ui().MinimiseView(ViewKind::Registers);
    }
    char disassembly = layout_letter("Disassembly");
    if (disassembly != '\0') {
        FrameCommand(MENU_DISASSEMBLY);
        if (disassembly == 'I')
            Ui().MinimiseView(ViewKind::Disassembly);
    }
}

FrameGeometry ComputeFrameGeometry(const FrameGeometryInput& in, bool full)
{
    FrameGeometry out;
    const int top = in.toolBarExists ? in.toolBarHeight : 0;
    // Despite its name this is the height left between the bars. With a client bottom of 600, a
    // tool bar of 30 and a status bar of 20 it is 550, and the panes run from 30 to 30 + 550 + 1 =
    // 581.
    const int bottom = in.client.bottom - (in.toolBarExists ? in.toolBarHeight : 0) -
                       (in.statusBarExists ? in.statusBarHeight : 0);
    // Stays 0 without a visible browser, so the MDI client then starts at the left edge.
    int width = 0;
    if (in.browserExists && !in.browserHidden) {
        width = in.browserWidth;
        out.browser = Rect{0, top, width, top + bottom + 1};
    }
    out.mdiClient = {in.client.left + width, top, in.client.right, top + bottom + 1};
    if (full) {
        // The status bar gets a rectangle when it is shown, but its height was already taken off
        // above as soon as it exists.
        if (in.statusBarShown && in.statusBarExists)
            out.statusBar = Rect{0, in.client.bottom - in.statusBarHeight, in.client.width(), in.client.bottom};
        if (in.toolBarExists)
            out.toolBar = Rect{0, 0, in.client.width(), in.toolBarHeight};
    }
    return out;
}

namespace {

// Window coordinates the window system can take: a saved value from the
// settings file may be any 32-bit number.
constexpr int64_t COORDINATE_LIMIT = 32767;

int64_t clamp_coordinate(int64_t v) { return std::clamp<int64_t>(v, -COORDINATE_LIMIT - 1, COORDINATE_LIMIT); }

// A place on the screen: no larger than the screen and wholly on it. An
// absurd place from the settings file would otherwise make a window of tens
// of thousands of pixels, whose panes fill themselves from the target line
// by line for a minute.
void onto_screen(int64_t& left, int64_t& top, int64_t& width, int64_t& height, const ScreenMetrics& metrics)
{
    if (metrics.screenWidth <= 0 || metrics.screenHeight <= 0)
        return;
    const int64_t screen_width = metrics.screenWidth, screen_height = metrics.screenHeight;
    // Size comes before position: once the width is at most the screen's, screen_width - width
    // cannot be negative and is a valid upper limit for the clamp. On a screen 1024 wide, left 900
    // with width 300 moves to left 724.
    width = std::clamp<int64_t>(width, 0, screen_width);
    height = std::clamp<int64_t>(height, 0, screen_height);
    left = std::clamp<int64_t>(left, 0, screen_width - width);
    top = std::clamp<int64_t>(top, 0, screen_height - height);
}

}  // namespace

MainWindowPlacement PlaceMainWindow(const Rect& saved, const ScreenMetrics& metrics)
{
    MainWindowPlacement out;
    // Differences of saved coordinates are taken wide: a value at either
    // end of the 32-bit range must not overflow.
    const int64_t screen_width = std::max(metrics.screenWidth, 0);
    const int64_t screen_height = std::max(metrics.screenHeight, 0);
    // At least half the screen each way, so an empty or inverted saved rectangle still gives a
    // usable window.
    int64_t width = std::max<int64_t>(int64_t{saved.right} - saved.left, screen_width / 2);
    int64_t height = std::max<int64_t>(int64_t{saved.bottom} - saved.top, screen_height / 2);
    int64_t x = saved.left, y = saved.top;
    // A window as large as the screen is reported as full and its rectangle drawn in by 10 on each
    // side: 0, 0, 1024, 768 on such a screen becomes 10, 10, 1014, 758.
    out.full = height >= screen_height && width >= screen_width;
    if (out.full) {
        width -= 20;
        height -= 20;
        x += 10;
        y += 10;
    }
    // The lower limit of 0 matters on tiny or unknown screen sizes, where taking off 20 can leave
    // a negative number.
    width = std::clamp<int64_t>(width, 0, COORDINATE_LIMIT);
    height = std::clamp<int64_t>(height, 0, COORDINATE_LIMIT);
    x = clamp_coordinate(x);
    y = clamp_coordinate(y);
    onto_screen(x, y, width, height, metrics);
    out.rect = {static_cast<int>(x), static_cast<int>(y), static_cast<int>(clamp_coordinate(x + width)),
                static_cast<int>(clamp_coordinate(y + height))};
    return out;
}

Rect WindowRectFromSettings(const Rect& saved, const ScreenMetrics& metrics)
{
    int64_t left = clamp_coordinate(saved.left), top = clamp_coordinate(saved.top);
    // A right edge left of the left one gives width 0 instead of a negative width: left 300 and
    // right 100 count as 300 to 300.
    int64_t width = std::max(left, clamp_coordinate(saved.right)) - left;
    int64_t height = std::max(top, clamp_coordinate(saved.bottom)) - top;
    onto_screen(left, top, width, height, metrics);
    return {static_cast<int>(left), static_cast<int>(top), static_cast<int>(left + width),
            static_cast<int>(top + height)};
}

Rect DefaultToolWindowRect(const Rect& main, const ScreenMetrics& metrics)
{
    // Three eighths of the main window's right edge and a quarter of its bottom edge, plus room
    // for caption and scroll bar. The shift rounds down before the multiplication, so 1023 gives
    // 127 * 3 = 381.
    return {0, 0, (main.right >> 3) * 3, (main.bottom >> 2) + metrics.captionHeight + metrics.hScrollHeight};
}

Rect SavedSourceRect(const Rect& main, const ScreenMetrics& metrics)
{
    const Rect fallback = DefaultToolWindowRect(main, metrics);
    // Each coordinate falls back on its own, so saved and default edges can mix;
    // WindowRectFromSettings then puts the result in order.
    auto coordinate = [](const char* key, int fallback_value) {
        std::optional<int32_t> n = NumberAtStart(ReadSetting("SrcWindow", key, ""));
        return n ? *n : fallback_value;
    };
    return WindowRectFromSettings({coordinate("Left", fallback.left), coordinate("Top", fallback.top),
                                   coordinate("Right", fallback.right), coordinate("Bottom", fallback.bottom)},
                                  metrics);
}

std::vector<Rect> TileRects(int count, const Rect& area, bool horizontally)
{
    std::vector<Rect> rects;
    if (count <= 0)
        return rects;
    // Count is at least 1 here, so rows is too and the division below is defined. Seven windows
    // give 2 rows and 7 / 2 = 3 columns; horizontally the two are swapped.
    int rows = static_cast<int>(std::sqrt(static_cast<double>(count)));
    int columns = count / rows;
    if (horizontally)
        std::swap(rows, columns);
    int xsize = area.width() / columns;
    int x = area.left;
    int placed = 0;
    for (int c = 1; c <= columns && placed < count; ++c) {
        // The last column takes all that remain: with seven windows the columns hold 2, 2 and 3.
        // Its row height is therefore worked out anew below.
        if (c == columns)
            rows = count - placed;
        int ysize = area.height() / rows;
        int y = area.top;
        for (int r = 1; r <= rows && placed < count; ++r, ++placed) {
            // Sizes are whole quotients, so a remainder stays uncovered at the right or bottom:
            // 1000 over 3 columns gives 333 each and leaves 1.
            rects.push_back({x, y, x + xsize, y + ysize});
            y += ysize;
        }
        x += xsize;
    }
    return rects;
}
