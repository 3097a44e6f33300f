// `StatusBar`: the main window's four-part status bar and the progress
// gauge in the free area at its right end. The window layer paints what
// this model holds.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "debugger/ui/model/frame_ui.h"

struct StatusBar {
    bool exists = false;
    int height = 0;                 // window height + 1
    std::array<std::string, 4> texts;
    std::array<int, 4> edges{};     // right edges of the parts
    bool gaugeOn = false;
    unsigned total = 0;
    unsigned reached = 0;
};
StatusBar& TheStatusBar();

// The right edges of the four parts for a main window client width: with
// W = width - 20 and L = W - 120: L/4, L/2, L/2 + L/4, L.
std::array<int, 4> StatusPartEdges(int clientWidth);
// The gauge area within the status bar's client rectangle: from right - 120
// to right - 20, two pixels inside the top and bottom.
Rect GaugeArea(const Rect& barClient);
// The filled width: 100 x reached / total, at most the 100-pixel area; 0
// for a gauge whose total is 0.
int GaugeFillWidth(unsigned reached, unsigned total);

// Exported: each returns 1 when the bar took the text, 0 when there is no bar.
int LeftStatus(std::string_view text);
int MiddleStatus(std::string_view text);
int RightStatus(std::string_view text);
int LastStatus(std::string_view text);
int WinStatGauge(int on, unsigned total);
void WinStatGaugeAdd(unsigned amount);

// Creates (1) or destroys (0) the bar; `height` is the window's height.
void CreateStatusBar(bool on, int height = 22);
// Sets the part edges from the main window's client width.
void SetStatusBarParts(int clientWidth);
