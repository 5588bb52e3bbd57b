// Text as the screen shows it: where a run of text of one colour ends in a
// band of the screen, and how wide a text is in the font a window's paint
// draws with when it chooses none (the system font), to tell a whole text
// from its first letter without reading the window's own pixels.
#pragma once

#include <windows.h>

#include <cstdlib>
#include <cwchar>

#include "tests/support/window_pixels.h"

namespace zentri_test {

// The right end of what is drawn in `ink` within `band` (screen
// co-ordinates): one past the last column, counted from the band's left,
// that holds a pixel within `tolerance` of `ink` in each channel; 0 when
// none does.
inline int InkRightEnd(const RECT& band, COLORREF ink, int tolerance = 40) {
    const int width = band.right - band.left, height = band.bottom - band.top;
    const std::vector<uint32_t> shown = ReadScreenPixels(band);
    if (shown.size() != static_cast<size_t>(width) * height) return 0;
    int end = 0;
    for (int y = 0; y < height; ++y)
        for (int x = end; x < width; ++x) {
            const uint32_t p = shown[static_cast<size_t>(y) * width + x];
            if (std::abs(static_cast<int>((p >> 16) & 0xFF) - GetRValue(ink)) <= tolerance &&
                std::abs(static_cast<int>((p >> 8) & 0xFF) - GetGValue(ink)) <= tolerance &&
                std::abs(static_cast<int>(p & 0xFF) - GetBValue(ink)) <= tolerance)
                end = x + 1;
        }
    return end;
}

// The width of `text` in the font of a device context nobody chose a font
// for.
inline int DefaultFontWidth(const wchar_t* text) {
    HDC dc = CreateCompatibleDC(nullptr);
    SIZE size{};
    GetTextExtentPoint32W(dc, text, static_cast<int>(std::wcslen(text)), &size);
    DeleteDC(dc);
    return size.cx;
}

}  // namespace zentri_test
