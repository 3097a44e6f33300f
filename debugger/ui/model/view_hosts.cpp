/*
 * Describes the host window classes and works out the geometry and menu-bar behaviour of the
 * windows that hold the views. The functions compute from their arguments and draw nothing
 * themselves. A child menu's texts become spans through LayoutChildMenu, which ChildMenuHitTest
 * searches; the hit is kept in the bar state, and the tracking, focus and escape functions then
 * work on that state.
 */
#include "debugger/ui/model/view_hosts.h"

namespace {

using H = HostProc;
// The number ending each entry is the two-core bit; 0 means the host never splits. Hosts that
// share a bit, such as STACKHOST and ASMHOST, split together.
constexpr HostClass classes[HOST_CLASS_COUNT] = {
    {"HOSTWIN", H::Host, "DATAIcon", 0},      {"STACKHOST", H::TwoPane, "STACKIcon", 0x01},
    {"MONHOST", H::Host, "MONIcon", 0},       {"REGHOST", H::Register, "REGIcon", 0x10},
    {"LISTHOST", H::Host, "LISTIcon", 0},     {"MEMHOST", H::Host, "DATAIcon", 0},
    {"VUSEHOST", H::Host, "STATIcon", 0},     {"ASMHOST", H::TwoPane, "DISAIcon", 0x01},
    {"TRACEHOST", H::Host, "STATIcon", 0},    {"CMDHOST", H::Host, "CMDIcon", 0},
    {"KIVHOST", H::Host, "VIEWIcon", 0},      {"KIVCHOST", H::Source, "VIEWIcon", 0x20},
    {"KIVGHOST", H::Vars, "VIEWIcon", 0x02},  {"KIVOHOST", H::Vars, "VIEWIcon", 0x04},
    {"KIVVHOST", H::Vars, "VIEWIcon", 0x04},
};

Rect at(int x, int y, int w, int h) { return {x, y, x + w, y + h}; }

}  // namespace

std::span<const HostClass> HostClasses() { return classes; }

const HostClass* FindHostClass(std::string_view name)
{
    for (const HostClass& c : classes)
        if (name == c.name)
            return &c;
    return nullptr;
}

bool HostHasTwoPanes(const HostClass& host, uint32_t twoCoreFlags)
{
    return host.coreBit != 0 && (twoCoreFlags & host.coreBit) != 0;
}

HostLayout LayoutHost(const Rect& client, int menuBarHeight, bool twoPanes, bool hasBar, bool fillWithoutBar)
{
    HostLayout out;
    const int m = menuBarHeight;
    if (!twoPanes) {
        if (fillWithoutBar && !hasBar) {
            out.pane1 = client;
            return out;
        }
        // The strip of one bar height stays free even without a bar, unless fillWithoutBar was
        // set.
        out.pane1 = at(client.left, client.top + m, client.width(), client.height() - m);
        if (hasBar)
            out.bar1 = at(client.left, client.top, client.width(), m);
        return out;
    }
    // The split uses client.bottom as the height, so it expects a client area starting at 0. With
    // a bottom of 401 and bars of 20, pane 1 spans 20 to 200, the second bar 200 to 220 and pane 2
    // 220 to 401.
    const int bottom = client.bottom;
    out.pane1 = at(client.left, client.top + m, client.width(), (bottom - 2 * m) / 2);
    out.bar1 = at(client.left, client.top, client.width(), m);
    out.pane2 = at(client.left, bottom / 2 + m, client.width(), bottom / 2 - m + 1);
    out.bar2 = at(client.left, bottom / 2, client.width(), m);
    return out;
}

int RegisterHostMaxHeight(int contentHeight, int menuBarHeight, int frameHeight, bool twoPanes)
{
    return menuBarHeight + (twoPanes ? 2 : 1) * contentHeight + 2 * frameHeight;
}

WheelScroll WheelLines(int delta)
{
    // Only whole steps of 120 count: -300 gives 2 with the negative flag set, and 100 gives 0.
    int n = (delta < 0 ? -delta : delta) / 120;
    return {n, delta < 0};
}

std::string ChildMenuDrawnText(std::string_view text, int& underlined)
{
    std::string drawn;
    underlined = -1;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) {
            // A doubled '&' is handled before the underline mark, and only the first mark counts.
            // "R&&D &Set" is drawn as "R&D Set" with position 4 underlined.
            if (text[i + 1] == '&') {
                drawn += '&';
                ++i;
                continue;
            }
            if (underlined < 0)
                underlined = static_cast<int>(drawn.size());
            continue;
        }
        if (text[i] == '&')
            continue;
        drawn += text[i];
    }
    return drawn;
}

std::vector<ChildMenuItemSpan> LayoutChildMenu(std::span<const std::string> texts,
                                               const std::function<int(char)>& charWidth)
{
    std::vector<ChildMenuItemSpan> spans;
    int x = 0;
    for (const std::string& text : texts) {
        int width = 0;
        for (char c : text)
            if (c != '&')
                width += charWidth(c);
        // Each item has 6 units on both sides and the next starts where it ends, leaving no gaps
        // for the hit test.
        spans.push_back({x, x + 6 + width + 6});
        x += 6 + width + 6;
    }
    return spans;
}

int ChildMenuHitTest(ChildMenuBarState& bar, std::span<const ChildMenuItemSpan> items, int x)
{
    // The spans ascend without gaps, so the first right edge beyond x finds the item. Hitting the
    // selected item again returns -1 and leaves the selection; a hit past the last item sets it to
    // -2.
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].right > x) {
            if (bar.selected == static_cast<int>(i))
                return -1;
            bar.openExtent = items[i];
            bar.selected = static_cast<int>(i);
            return bar.selected;
        }
    bar.selected = -2;
    return -1;
}

bool ChildMenuTrackMove(ChildMenuBarState& bar, int x, int y, int menuBarHeight)
{
    if (!bar.tracking)
        return false;
    // The right edge is exclusive: for an open item from 28 to 56, x of 28 to 55 stays inside.
    // Leaving it within the bar ends tracking, so true is reported once.
    if (x > 0 && y > 0 && y < menuBarHeight && (x < bar.openExtent.left || x > bar.openExtent.right - 1)) {
        bar.tracking = false;
        return true;
    }
    return false;
}

void ChildMenuKillFocus(ChildMenuBarState& bar)
{
    bar.remembered = bar.selected;
    bar.selected = -1;
}

void ChildMenuEscape(ChildMenuBarState& bar) { bar.selected = -1; }

void ChildMenuReselect(ChildMenuBarState& bar)
{
    // Only a real index is restored; a remembered -1 or -2 leaves the bar without a selection.
    if (bar.selected < 0 && bar.remembered >= 0)
        bar.selected = bar.remembered;
}
