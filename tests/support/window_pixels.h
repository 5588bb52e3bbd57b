// Reading back what a window shows: the pixels of a device context copied
// into a top-down 32-bit DIB section, for tests that check what was painted.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

namespace zentri_test {

// width x height pixels of `dc` from its origin, rows top-down, 0x00RRGGBB.
inline std::vector<uint32_t> ReadDcPixels(HDC dc, int width, int height) {
    std::vector<uint32_t> pixels;
    if (width <= 0 || height <= 0) return pixels;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC memory = CreateCompatibleDC(dc);
    if (!section || !memory) {
        if (memory) DeleteDC(memory);
        if (section) DeleteObject(section);
        return pixels;
    }
    HGDIOBJ old = SelectObject(memory, section);
    BitBlt(memory, 0, 0, width, height, dc, 0, 0, SRCCOPY);
    GdiFlush();
    const auto* first = static_cast<const uint32_t*>(bits);
    pixels.assign(first, first + static_cast<size_t>(width) * height);
    for (uint32_t& p : pixels) p &= 0xFFFFFF;
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(section);
    return pixels;
}

// pixels of a screen rectangle (or of a memory DC's), 0x00RRGGBB, top-down.
inline std::vector<uint32_t> CopyRect(HDC from, int x, int y, int width, int height) {
    std::vector<uint32_t> pixels;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(from, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC memory = CreateCompatibleDC(from);
    if (section && memory) {
        HGDIOBJ old = SelectObject(memory, section);
        BitBlt(memory, 0, 0, width, height, from, x, y, SRCCOPY);
        GdiFlush();
        const auto* first = static_cast<const uint32_t*>(bits);
        pixels.assign(first, first + static_cast<size_t>(width) * height);
        for (uint32_t& p : pixels) p &= 0xFFFFFF;
        SelectObject(memory, old);
    }
    if (memory) DeleteDC(memory);
    if (section) DeleteObject(section);
    return pixels;
}

// What the screen shows in a rectangle of screen co-ordinates, as a person
// sees it: every window over it included, whatever window it belongs to.
inline std::vector<uint32_t> ReadScreenPixels(const RECT& r) {
    const int width = r.right - r.left, height = r.bottom - r.top;
    if (width <= 0 || height <= 0) return {};
    HDC screen = GetDC(nullptr);
    std::vector<uint32_t> pixels = CopyRect(screen, r.left, r.top, width, height);
    ReleaseDC(nullptr, screen);
    return pixels;
}

// The same for a window's client area.
inline std::vector<uint32_t> ReadWindowPixels(HWND window, int width, int height) {
    HDC dc = GetDC(window);
    std::vector<uint32_t> pixels = ReadDcPixels(dc, width, height);
    ReleaseDC(window, dc);
    return pixels;
}

}  // namespace zentri_test
