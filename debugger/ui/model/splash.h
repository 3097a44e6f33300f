// The splash window's layout: four shadowed texts and the icon, at least
// half the desktop in each direction, centred.
#pragma once

#include <array>

#include "debugger/ui/model/frame_ui.h"

struct SplashInput {
    int desktopWidth = 1024, desktopHeight = 768;
    int dialogFrameWidth = 3, dialogFrameHeight = 3;
    // Sizes of texts 1-4 measured in their fonts; a missing text is absent.
    std::array<bool, 4> present{true, true, true, true};
    std::array<int, 4> widths{}, heights{};
    bool icon = true;
};
struct SplashLayout {
    std::array<Rect, 4> texts{};
    Rect icon;
    Rect window;  // screen coordinates, centred on the desktop
};
SplashLayout LayoutSplash(const SplashInput& in);

// The font scales of texts 1-4 and their face and shadow colours.
struct SplashText {
    int scale;
    uint32_t face;
    uint32_t shadow;
};
const std::array<SplashText, 4>& SplashTexts();
constexpr const char* SPLASH_TITLE = "Kiv for 68HCS12(Paged) BDM";
constexpr const char* SPLASH_FORMAT = "Varnel Format";
