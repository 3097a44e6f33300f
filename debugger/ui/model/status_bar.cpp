/*
 * Holds the status bar's texts, part edges and gauge counts in one shared record and tells the
 * window layer when they change. Creating or removing the bar also copies its presence and height
 * into the frame state. Texts are refused while no bar exists, but the gauge counts are kept
 * either way.
 */
#include "debugger/ui/model/status_bar.h"

#include "debugger/ui/model/frame_state.h"

namespace {
StatusBar bar;

int set_part(int part, std::string_view text)
{
    if (!bar.exists)
        return 0;
    bar.texts[static_cast<size_t>(part)] = text;
    Ui().StatusBarChanged();
    return 1;
}
}  // namespace

StatusBar& TheStatusBar() { return bar; }

std::array<int, 4> StatusPartEdges(int clientWidth)
{
    // A client width of 640 gives w = 620 and l = 500, hence the edges 125, 250, 375 and 500.
    int w = clientWidth - 20;
    int l = w - 120;
    return {l >> 2, l >> 1, (l >> 1) + (l >> 2), l};
}

Rect GaugeArea(const Rect& barClient)
{
    return {barClient.right - 120, barClient.top + 2, barClient.right - 20, barClient.bottom - 2};
}

int GaugeFillWidth(unsigned reached, unsigned total)
{
    if (total == 0)
        return 0;
    // The 64-bit factor keeps the product from overflowing. 50 of 200 gives 25, and a count past
    // the total is held at 100.
    unsigned long long width = 100ull * reached / total;
    return width > 100 ? 100 : static_cast<int>(width);
}

int LeftStatus(std::string_view text) { return set_part(0, text); }
int MiddleStatus(std::string_view text) { return set_part(1, text); }
int RightStatus(std::string_view text) { return set_part(2, text); }
int LastStatus(std::string_view text) { return set_part(3, text); }

int WinStatGauge(int on, unsigned total)
{
    bar.gaugeOn = on != 0;
    bar.total = on != 0 ? total : 0;
    bar.reached = 0;
    Ui().StatusBarChanged();
    return bar.exists ? 1 : 0;
}

void WinStatGaugeAdd(unsigned amount)
{
    // Amounts that arrive while the gauge is off are dropped.
    if (!bar.gaugeOn)
        return;
    bar.reached += amount;
    Ui().StatusBarChanged();
}

void CreateStatusBar(bool on, int height)
{
    FrameState& frame = TheFrame();
    if (on) {
        bar.exists = true;
        bar.height = height + 1;
        frame.statusBarExists = true;
        frame.statusBarHeight = bar.height;
        Ui().ShowStatusBar(true);
        SetStatusBarParts(Ui().MainClientRect().width());
    } else {
        bar.exists = false;
        bar.height = 0;
        frame.statusBarExists = false;
        frame.statusBarHeight = 0;
        Ui().ShowStatusBar(false);
    }
}

void SetStatusBarParts(int clientWidth)
{
    bar.edges = StatusPartEdges(clientWidth);
    Ui().StatusBarChanged();
}
