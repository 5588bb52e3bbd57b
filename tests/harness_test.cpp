// The test environment itself: a real window under the X display, painted
// through GDI from a 24-bit device-independent bitmap and read back.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Both the painted picture's size and the window's client area, so one pixel of the picture is one
// pixel of the window.
constexpr int kWidth = 64;
constexpr int kHeight = 48;

// A bottom-up 24-bit picture: four colour quadrants, so a flipped or
// shifted paint cannot pass.
struct TestPicture {
    BITMAPINFO info{};
    std::vector<uint8_t> bits;

    TestPicture() {
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = kWidth;
        info.bmiHeader.biHeight = kHeight;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        info.bmiHeader.biCompression = BI_RGB;
        // DIB rows are padded to a multiple of 4 bytes; 64 * 3 = 192 needs none, but a width of 63
        // would give 189 rounded up to 192.
        const int stride = (kWidth * 3 + 3) & ~3;
        bits.assign(static_cast<size_t>(stride) * kHeight, 0);
        for (int y = 0; y < kHeight; ++y) {
            const int top = kHeight - 1 - y;  // rows are stored bottom-up
            for (int x = 0; x < kWidth; ++x) {
                COLORREF c = Expected(x, top);
                uint8_t* p = &bits[static_cast<size_t>(y) * stride + x * 3];
                // A 24-bit DIB stores each pixel as blue, green, red.
                p[0] = GetBValue(c);
                p[1] = GetGValue(c);
                p[2] = GetRValue(c);
            }
        }
    }

    static COLORREF Expected(int x, int top) {
        const bool right = x >= kWidth / 2;
        // Top-left red, top-right green, bottom-left blue, bottom-right white; for example (40,
        // 10) is right and upper, so green.
        const bool lower = top >= kHeight / 2;
        if (!right && !lower) return RGB(255, 0, 0);
        if (right && !lower) return RGB(0, 255, 0);
        if (!right && lower) return RGB(0, 0, 255);
        return RGB(255, 255, 255);
    }
};

// The window procedure reads the picture through this pointer, so it must be set before the window
// is created and painted.
TestPicture* g_picture = nullptr;
int g_paints = 0;

LRESULT CALLBACK PaintWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        // Copies all kHeight rows of the picture to the client area's origin.
        SetDIBitsToDevice(dc, 0, 0, kWidth, kHeight, 0, 0, 0, kHeight, g_picture->bits.data(),
                          &g_picture->info, DIB_RGB_COLORS);
        EndPaint(hwnd, &ps);
        // Counted so the test can check that a paint really happened.
        ++g_paints;
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

TEST(Harness, WindowPaintsDibAndReadsBack) {
    TestPicture picture;
    g_picture = &picture;
    HINSTANCE inst = GetModuleHandleA(nullptr);

    WNDCLASSA wc{};
    wc.lpfnWndProc = PaintWndProc;
    wc.hInstance = inst;
    wc.lpszClassName = "Harness Paint Test";
    // A black background matches no quadrant colour, so pixels left unpainted show up as wrong.
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    ASSERT_NE(RegisterClassA(&wc), 0);

    RECT r{0, 0, kWidth, kHeight};
    // Grows the rectangle by whatever frame the style adds, so the client area stays kWidth x
    // kHeight.
    AdjustWindowRect(&r, WS_POPUP, FALSE);
    HWND hwnd = CreateWindowExA(WS_EX_TOPMOST, wc.lpszClassName, "harness", WS_POPUP | WS_VISIBLE,
                                10, 10, r.right - r.left, r.bottom - r.top, nullptr, nullptr, inst,
                                nullptr);
    ASSERT_NE(hwnd, nullptr);
    // Paints at once if the update region is not empty; the loop below then drains every queued
    // message.
    UpdateWindow(hwnd);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    EXPECT_GE(g_paints, 1);

    // Read the window's pixels back through a 32-bit DIB section.
    HDC wdc = GetDC(hwnd);
    HDC mem = CreateCompatibleDC(wdc);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = kWidth;
    bi.bmiHeader.biHeight = -kHeight;  // top-down for easy indexing
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* raw = nullptr;
    HBITMAP dib = CreateDIBSection(wdc, &bi, DIB_RGB_COLORS, &raw, nullptr, 0);
    ASSERT_NE(dib, nullptr);
    HGDIOBJ old = SelectObject(mem, dib);
    ASSERT_TRUE(BitBlt(mem, 0, 0, kWidth, kHeight, wdc, 0, 0, SRCCOPY));
    // Makes sure queued GDI work has finished before the DIB section's memory is read directly.
    GdiFlush();
    const auto* px = static_cast<const uint32_t*>(raw);
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            COLORREF want = TestPicture::Expected(x, y);
            // Each 32-bit pixel reads as 0x00RRGGBB, so the top byte is masked away.
            uint32_t got = px[y * kWidth + x] & 0xFFFFFF;
            // COLORREF is 0x00BBGGRR, so red RGB(255,0,0) is 0x0000FF but is compared as 0xFF0000.
            uint32_t want_bgr = (GetRValue(want) << 16) | (GetGValue(want) << 8) | GetBValue(want);
            if (got != want_bgr) ++wrong;
        }
    EXPECT_EQ(wrong, 0) << "pixels differing from the painted picture";
    // The DIB is deselected before deletion, since GDI will not delete a bitmap selected into a
    // DC.
    SelectObject(mem, old);
    DeleteObject(dib);
    DeleteDC(mem);
    ReleaseDC(hwnd, wdc);
    DestroyWindow(hwnd);
    UnregisterClassA(wc.lpszClassName, inst);
}

}  // namespace
