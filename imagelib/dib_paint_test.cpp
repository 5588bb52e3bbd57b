// PaintDIB and PaintBitmap in a real window, read back from the screen.
#include <gtest/gtest.h>

#include <vector>

#include "imagelib/dib_test_support.h"
#include "tests/support/window_pixels.h"

using dibtest::Dib;

namespace {

// The window is twice these sides, so the 2× stretch tests have room to paint.
constexpr int kWidth = 32;
constexpr int kHeight = 24;

// Red, green, blue and white quadrants (top-left, top-right, bottom-left,
// bottom-right), so that a flipped or shifted paint cannot pass.
COLORREF Quadrant(int x, int top, int width, int height) {
    // With a 32 × 24 image, columns 0–15 are left and rows 0–11 are upper. So (20, 15) lands in
    // the bottom-right quadrant and is white.
    const bool right = x >= width / 2, lower = top >= height / 2;
    if (!right && !lower) return RGB(255, 0, 0);
    if (right && !lower) return RGB(0, 255, 0);
    if (!right && lower) return RGB(0, 0, 255);
    return RGB(255, 255, 255);
}

// For 8 bits, four table entries are set in quadrant order. The pixel index is right + 2 × lower,
// so (20, 15) gets 1 + 2 = 3, white. Other depths get 0x00RRGGBB values.
Dib QuadrantImage(int bits) {
    Dib d(CreateDIB(kWidth, kHeight, bits));
    if (bits == 8) {
        const COLORREF c[4] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 255)};
        for (uint32_t i = 0; i < 4; ++i) dibtest::SetEntry(d.get(), i, GetRValue(c[i]), GetGValue(c[i]), GetBValue(c[i]));
    }
    for (int t = 0; t < kHeight; ++t)
        for (int x = 0; x < kWidth; ++x) {
            const COLORREF c = Quadrant(x, t, kWidth, kHeight);
            const uint32_t rgb = GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c);
            dibtest::SetPixel(d.get(), x, t, bits == 8 ? (x >= kWidth / 2) + 2 * (t >= kHeight / 2) : rgb);
        }
    return d;
}

// A topmost popup window at (40, 40) with a black background. SetUp pumps its messages before
// taking the DC, so the background has been painted before a test draws and reads back.
class PaintWindow : public testing::Test {
protected:
    void SetUp() override {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "QvDib7 Paint Test";
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        // The result is ignored, so tests after the first use the class already registered under
        // this name.
        RegisterClassA(&wc);
        window_ = CreateWindowExA(WS_EX_TOPMOST, wc.lpszClassName, "paint", WS_POPUP | WS_VISIBLE, 40, 40, 2 * kWidth,
                                  2 * kHeight, nullptr, nullptr, wc.hInstance, nullptr);
        ASSERT_NE(window_, nullptr);
        UpdateWindow(window_);
        Pump();
        dc_ = GetDC(window_);
    }
    void TearDown() override {
        if (dc_ != nullptr) ReleaseDC(window_, dc_);
        if (window_ != nullptr) DestroyWindow(window_);
    }
    static void Pump() {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    }
    // The window's pixels, top-down, 0x00RRGGBB.
    std::vector<uint32_t> ReadBack(int width, int height) { return zentri_test::ReadDcPixels(dc_, width, height); }
    static uint32_t Rgb(COLORREF c) { return GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c); }
    // Counts read-back pixels that differ from the quadrant colour at (x / scale, t / scale). With
    // scale 2, pixel (40, 30) is checked against image point (20, 15), which is white.
    int Wrong(const std::vector<uint32_t>& px, int width, int height, int scale) {
        int wrong = 0;
        for (int t = 0; t < height; ++t)
            for (int x = 0; x < width; ++x)
                if (px[t * width + x] != Rgb(Quadrant(x / scale, t / scale, kWidth, kHeight))) ++wrong;
        return wrong;
    }

    HWND window_ = nullptr;
    HDC dc_ = nullptr;
};

TEST_F(PaintWindow, PaintDIBDrawsTheImageUpright) {
    for (int bits : {24, 8}) {
        Dib d = QuadrantImage(bits);
        const RECT to{0, 0, kWidth, kHeight}, from{0, 0, kWidth, kHeight};
        // A full paint of the 8-bit and 24-bit images must return 24, the image height, and match
        // every pixel.
        EXPECT_EQ(PaintDIB(dc_, &to, d.get(), &from, nullptr), kHeight);
        EXPECT_EQ(Wrong(ReadBack(kWidth, kHeight), kWidth, kHeight, 1), 0) << bits;
    }
}

TEST_F(PaintWindow, PaintDIBStretchesToTheDestination) {
    Dib d = QuadrantImage(24);
    HPALETTE palette = CreateDIBPalette(d.get());
    const RECT to{0, 0, 2 * kWidth, 2 * kHeight}, from{0, 0, kWidth, kHeight};
    EXPECT_NE(PaintDIB(dc_, &to, d.get(), &from, palette), 0);
    EXPECT_EQ(Wrong(ReadBack(2 * kWidth, 2 * kHeight), 2 * kWidth, 2 * kHeight, 2), 0);
    DeleteObject(palette);
}

TEST_F(PaintWindow, PaintDIBHandsTheSourceRectangleOnUnchanged) {
    // Source rows count from the bottom of a bottom-up image: (W/2, 0) to
    // (W, H/2) is the bottom-right quadrant, white.
    Dib d = QuadrantImage(24);
    // If the source rectangle were read top-down, (16, 0)–(32, 12) would be the green top-right
    // quadrant, and the all-white check would fail.
    const RECT to{0, 0, kWidth / 2, kHeight / 2}, from{kWidth / 2, 0, kWidth, kHeight / 2};
    PaintDIB(dc_, &to, d.get(), &from, nullptr);
    const std::vector<uint32_t> px = ReadBack(kWidth / 2, kHeight / 2);
    for (uint32_t p : px) ASSERT_EQ(p, 0xFFFFFFu);
    // A null image paints nothing and returns 0.
    EXPECT_EQ(PaintDIB(dc_, &to, nullptr, &from, nullptr), 0);
}

TEST_F(PaintWindow, PaintBitmapDrawsADeviceBitmap) {
    Dib d = QuadrantImage(24);
    // The 24-bit image becomes a device bitmap without a palette, and is then stretched to twice
    // its size like the DIB in the stretch test.
    HBITMAP bitmap = DIBToBitmap(d.get(), nullptr);
    ASSERT_NE(bitmap, nullptr);
    const RECT to{0, 0, 2 * kWidth, 2 * kHeight}, from{0, 0, kWidth, kHeight};
    EXPECT_NE(PaintBitmap(dc_, &to, bitmap, &from, nullptr), 0);
    EXPECT_EQ(Wrong(ReadBack(2 * kWidth, 2 * kHeight), 2 * kWidth, 2 * kHeight, 2), 0);
    DeleteObject(bitmap);
}

}  // namespace
