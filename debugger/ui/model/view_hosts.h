// `ViewHost` and `ChildMenuBar`: every view of the debugger is an MDI child
// host with one or two panes (two when its core bit is set in the kernel's
// two-core flag word), and each pane can carry a small owner-drawn menu
// bar. This module holds the host classes, the host's geometry, the mouse
// wheel and the child menu bar's layout, hit test and state; the window
// layer shows them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "debugger/ui/model/frame_ui.h"

enum class HostProc : uint8_t { Host, TwoPane, Register, Source, Vars };
struct HostClass {
    const char* name;
    HostProc proc;
    const char* icon;
    uint32_t coreBit;  // 0: one pane always
};
constexpr int HOST_CLASS_COUNT = 15;
std::span<const HostClass> HostClasses();
const HostClass* FindHostClass(std::string_view name);
// Whether a host of the class shows two panes under the two-core flags.
bool HostHasTwoPanes(const HostClass& host, uint32_t twoCoreFlags);

// Where the panes and their bars go in the host's client rectangle.
struct HostLayout {
    Rect pane1;
    std::optional<Rect> bar1;
    std::optional<Rect> pane2;
    std::optional<Rect> bar2;
};
// One pane: below its bar when it has one, else over the whole client (only
// `HostWindowProc` hosts leave out the bar's room; the others always keep it).
HostLayout LayoutHost(const Rect& client, int menuBarHeight, bool twoPanes, bool hasBar, bool fillWithoutBar);
// The register host's maximum tracking height.
int RegisterHostMaxHeight(int contentHeight, int menuBarHeight, int frameHeight, bool twoPanes);
// Mouse wheel: the number of line scrolls and their direction (true: down)
// for a signed delta; 120 units a notch.
struct WheelScroll {
    int lines;
    bool down;
};
WheelScroll WheelLines(int delta);

// The child menu bar.
struct ChildMenuItemSpan {
    int left, right;  // right exclusive
};
// Items in menu order from x 0: 6 pixels, the character widths ("&" counts
// nothing), 6 pixels.
std::vector<ChildMenuItemSpan> LayoutChildMenu(std::span<const std::string> texts,
                                               const std::function<int(char)>& charWidth);
// The text of an item as drawn: without its "&" marks (a doubled "&" draws
// one), and the index of the underlined character or -1.
std::string ChildMenuDrawnText(std::string_view text, int& underlined);

struct ChildMenuBarState {
    int selected = -1;    // -1 none; -2 none after a press right of the last item
    int remembered = -1;  // the item at focus loss
    int pane = 0;
    std::string status;
    bool tracking = false;
    ChildMenuItemSpan openExtent{0, 0};
};
// `ChildMenuHitTest`: the item whose right end lies right of x, selected;
// -1 when none (selection -2) or when it was selected already.
int ChildMenuHitTest(ChildMenuBarState& bar, std::span<const ChildMenuItemSpan> items, int x);
// `ChildMenuTrackMove`: a mouse move over the tracking bar outside the open
// item, within the bar, becomes a press (true; the tracking mark cleared).
bool ChildMenuTrackMove(ChildMenuBarState& bar, int x, int y, int menuBarHeight);
// Focus loss and Escape.
void ChildMenuKillFocus(ChildMenuBarState& bar);
void ChildMenuEscape(ChildMenuBarState& bar);
// A popup opening with nothing selected reselects the remembered item.
void ChildMenuReselect(ChildMenuBarState& bar);
