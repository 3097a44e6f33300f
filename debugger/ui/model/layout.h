// The frame's layout: which windows are open ([LayOut]), where the bars,
// the project browser and the MDI client go (`ArrangeFrame`), the main
// window's first rectangle, and the tiled arrangements of the MDI children.
#pragma once

#include <optional>
#include <vector>

#include "debugger/ui/model/display_settings.h"
#include "debugger/ui/model/frame_ui.h"

// Writes [LayOut] and [Options] Tile.
void SaveLayout();
// Sends the menu commands that reopen the windows [LayOut] names.
void RestoreLayout();
// The register and disassembly windows, after a target connection.
void RestoreTargetViews();
// The text written to [Options] Tile and the arrangement read from one.
const char* ArrangementText(int arrangement);
int ArrangementFromText(std::string_view text);

// What `ArrangeFrame` places, from the main window's client rectangle.
struct FrameGeometryInput {
    Rect client;
    bool toolBarExists = false;
    int toolBarHeight = 0;
    bool statusBarExists = false;
    bool statusBarShown = false;
    int statusBarHeight = 0;
    bool browserExists = false;
    bool browserHidden = false;
    int browserWidth = 0;
};
struct FrameGeometry {
    std::optional<Rect> browser;
    Rect mdiClient;
    std::optional<Rect> statusBar;  // only for a full arrangement
    std::optional<Rect> toolBar;    // only for a full arrangement
};
FrameGeometry ComputeFrameGeometry(const FrameGeometryInput& in, bool full);

// `CreateMainWindow` step 1: the first rectangle of the main window from its
// saved position, and whether it is to be maximised ("full").
struct MainWindowPlacement {
    Rect rect;
    bool full = false;
};
// Any saved rectangle gives one the window system can take: coordinates in
// its 16-bit range, no negative extent, no larger than the screen and wholly
// on it.
MainWindowPlacement PlaceMainWindow(const Rect& saved, const ScreenMetrics& metrics);
// A saved tool window rectangle made one the window system can take, no
// larger than the screen and wholly on it (in MDI client coordinates).
Rect WindowRectFromSettings(const Rect& saved, const ScreenMetrics& metrics);

// The source host's rectangle in the free arrangement (MDI client
// coordinates) from [SrcWindow] with its defaults.
Rect DefaultToolWindowRect(const Rect& main, const ScreenMetrics& metrics);
// [SrcWindow] with those defaults, made a rectangle the window system can take.
Rect SavedSourceRect(const Rect& main, const ScreenMetrics& metrics);

// Where a fixed window opens in the free arrangement: its KIVDEBUG.INI
// place in the MDI client's coordinates (Command, Registers, Stack,
// Disassembly, Monitors, Locals, Globals); none in another arrangement,
// for other windows and for a place without area. The register window
// takes only the place's left and top and keeps the size its nine lines
// need (`KeepsOwnSize`).
std::optional<Rect> FreeWindowPlace(ViewKind view);
bool KeepsOwnSize(ViewKind view);
// The place a fixed window had when it closed, the one it opens at again.
void KeepWindowPlace(ViewKind view, const Rect& place);

// The tiled arrangements: `count` children in the MDI client's area, in
// columns; horizontal tiling exchanges rows and columns. Up to three
// children tile as one row or one column; more make a grid whose last
// column takes the children left over.
std::vector<Rect> TileRects(int count, const Rect& area, bool horizontally);
