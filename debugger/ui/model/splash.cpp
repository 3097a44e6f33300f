/*
 * Computes where a splash window, its icon and up to four texts go, from measured sizes alone.
 * Texts stand centred below each other, with the icon left of the first, and each row is placed
 * from the bottom of the last one present.
 */
#include "debugger/ui/model/splash.h"

#include <algorithm>

namespace {
const std::array<SplashText, 4> texts = {{
    {4, 0xFF0000, 0x000000},
    {2, 0x000000, 0x808080},
    {1, 0x808080, 0xFFFFFF},
    {1, 0x000000, 0xFFFFFF},
}};

Rect at(int x, int y, int w, int h) { return {x, y, x + w, y + h}; }
}  // namespace

const std::array<SplashText, 4>& SplashTexts() { return texts; }

SplashLayout LayoutSplash(const SplashInput& in)
{
    // A text that is not present counts as size 0, so the sums below need no special cases.
    auto w = [&](int i) { return in.present[size_t(i)] ? in.widths[size_t(i)] : 0; };
    auto h = [&](int i) { return in.present[size_t(i)] ? in.heights[size_t(i)] : 0; };
    const int fx = 2 * in.dialogFrameWidth, fy = 2 * in.dialogFrameHeight;
    // The window takes at least half the desktop: the 32 and the frame are added again at the end,
    // so 1920 gives 960.
    const int w0 = in.desktopWidth / 2 - 32 - fx;
    const int h0 = in.desktopHeight / 2 - 32 - fy;
    const int iw = in.icon ? 32 : 0, ih = in.icon ? 32 : 0;

    // The icon's width counts on both sides, because the first text stays centred.
    const int contentWidth = std::max(w0, std::max({w(0) + 2 * iw + 16, w(1), w(2), w(3)}));
    const int contentHeight = std::max(h0, std::max(h(0), ih) + h(1) + h(2) + h(3) + 16);

    const int a = contentWidth + 16, b = contentHeight + 16;
    const int missing = (in.present[1] ? 0 : 1) + (in.present[2] ? 0 : 1);
    // The divisor stays between 2 and 4.
    const int gap = (b - std::max(h(0), ih) - h(1) - h(2)) / (4 - missing);

    SplashLayout out;
    // The lower of icon and text is centred on the other: 20 beside 32 moves down 6.
    const int y1 = ih > h(0) ? gap + 8 + (ih - h(0)) / 2 : gap + 8;
    out.texts[0] = at((a - w(0)) / 2 + 8, y1, w(0), h(0));
    const int iy = h(0) > ih ? gap + 8 + (h(0) - ih) / 2 : gap + 8;
    out.icon = in.icon ? at(((a - w(0)) / 2 - iw) / 2 + 8, iy, iw, ih) : Rect{};
    const int row1 = std::max(out.texts[0].bottom, in.icon ? out.icon.bottom : out.texts[0].bottom);
    int last = row1;
    if (in.present[1]) {
        out.texts[1] = at((a - w(1)) / 2 + 8, gap + row1, w(1), h(1));
        last = out.texts[1].bottom;
    }
    if (in.present[2]) {
        out.texts[2] = at((a - w(2)) / 2 + 8, gap + last, w(2), h(2));
        last = out.texts[2].bottom;
    }
    if (in.present[3])
        out.texts[3] = at((a - w(3)) / 2 + 8, 10 + last, w(3), h(3));

    const int width = contentWidth + fx + 32, height = contentHeight + fy + 32;
    const int x = (in.desktopWidth - width) / 2, y = (in.desktopHeight - height) / 2;
    out.window = at(x, y, width, height);
    return out;
}
