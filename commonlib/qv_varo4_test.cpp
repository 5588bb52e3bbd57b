// Qv_Varo4's exports on real images, device contexts and windows: the
// export directory, cubic resizing, text effects, contrast stretch, blur,
// tiling and the folder helpers.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "commonlib/qv_varo4.h"

namespace {

// A DibHandle freed at the end of the scope.
struct Dib {
    DibHandle h;
    explicit Dib(DibHandle handle) : h(handle) {}
    ~Dib() {
        if (h) GlobalFree(h);
    }
    // Copying is deleted so that two Dib objects never free the same block.
    Dib(const Dib&) = delete;
    Dib& operator=(const Dib&) = delete;
};

// DIB rows are padded to a multiple of four bytes. At 24 bits, 10 pixels need 240 bits: (240 + 31)
// / 32 = 8 words, or 32 bytes. At 1 bit, 10 pixels take 4 bytes.
size_t Stride(int width, int bits) { return ((static_cast<size_t>(width) * bits + 31) / 32) * 4; }

// Pixel (x, row from the top) of a 24-bit image as 0xRRGGBB.
uint32_t PixelAt(DibHandle dib, int x, int top) {
    auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
    // Rows are stored bottom-up (positive biHeight), so the row counted from the top sits at index
    // biHeight - 1 - top. Each pixel is three bytes.
    const BYTE* p = FindDIBBits(h) + Stride(h->biWidth, 24) * (h->biHeight - 1 - top) + 3 * x;
    // The bytes of a pixel are in blue, green, red order.
    const uint32_t v = p[2] << 16 | p[1] << 8 | p[0];
    GlobalUnlock(dib);
    return v;
}

void SetPixel24(DibHandle dib, int x, int top, uint32_t rgb) {
    auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
    BYTE* p = FindDIBBits(h) + Stride(h->biWidth, 24) * (h->biHeight - 1 - top) + 3 * x;
    p[0] = rgb & 0xFF;
    p[1] = (rgb >> 8) & 0xFF;
    p[2] = rgb >> 16;
    GlobalUnlock(dib);
}

std::vector<uint8_t> Bytes(DibHandle dib) {
    const auto* p = static_cast<const uint8_t*>(GlobalLock(dib));
    // The whole block is copied, header and padding included, so comparing two snapshots catches
    // any write.
    std::vector<uint8_t> v(p, p + GlobalSize(dib));
    GlobalUnlock(dib);
    return v;
}

int Width(DibHandle dib) {
    void* h = GlobalLock(dib);
    const int w = DIBWidth(h);
    GlobalUnlock(dib);
    return w;
}

int Height(DibHandle dib) {
    void* h = GlobalLock(dib);
    const int w = DIBHeight(h);
    GlobalUnlock(dib);
    return w;
}

TEST(Exports, ExportDirectoryNamesTheLibraryQvcomm4) {
    // GetModuleHandleA finds only a library already loaded into the process; it does not load one.
    HMODULE lib = GetModuleHandleA("Qv_Varo4.dll");
    ASSERT_NE(lib, nullptr);
    auto* base = reinterpret_cast<const BYTE*>(lib);
    auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    // e_lfanew is the offset from the image base to the NT headers. The directory addresses below
    // are offsets from the same base.
    auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    ASSERT_NE(dir.VirtualAddress, 0u);
    auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
    // Name is the offset of the name stored in the export directory, which here differs from the
    // file name the library is loaded under.
    EXPECT_STREQ(reinterpret_cast<const char*>(base + exports->Name), "QVCOMM4.dll");
    // Sixteen names in all, and each one listed must resolve.
    EXPECT_EQ(exports->NumberOfNames, 16u);
    for (const char* name : {"ZoomDIBEx", "DrawTextFX", "GetTextBitmap", "GetTextDIB", "Convert2To24BitsDIB",
                             "GetSelectFont", "CStretch", "Blur", "ReadDIBBlock", "GetMarquelDIR", "GetDIBName",
                             "MyGetOpenFile", "MyGetSaveFile", "MyGetOpenFileEx", "MyGetSaveFileEx", "MyChDir"})
        EXPECT_NE(GetProcAddress(lib, name), nullptr) << name;
}

TEST(ZoomDIBEx, ResamplesAnyDepthIntoANew24BitImage) {
    EXPECT_EQ(ZoomDIBEx(nullptr, 10, 10), nullptr);
    Dib source(CreateDIB(40, 30, 24));
    // Left half 0x204060 and right half 0xE0C0A0, split at column 20.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) SetPixel24(source.h, x, y, x < 20 ? 0x204060 : 0xE0C0A0);
    const std::vector<uint8_t> before = Bytes(source.h);
    // A zero or negative target size is refused with null.
    EXPECT_EQ(ZoomDIBEx(source.h, 0, 10), nullptr);
    EXPECT_EQ(ZoomDIBEx(source.h, 10, -1), nullptr);

    // Enlarging, shrinking, the same size, a single pixel and a very wide two-row strip.
    const struct {
        int width, height;
    } sizes[] = {{80, 60}, {10, 7}, {40, 30}, {1, 1}, {640, 2}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(testing::Message() << s.width << "x" << s.height);
        Dib zoomed(ZoomDIBEx(source.h, s.width, s.height));
        ASSERT_NE(zoomed.h, nullptr);
        EXPECT_EQ(GetDIBBitCount(zoomed.h), 24);
        EXPECT_EQ(Width(zoomed.h), s.width);
        EXPECT_EQ(Height(zoomed.h), s.height);
        // The flat halves stay flat away from the edge between them (a
        // picture shrunk to a few columns mixes them).
        if (s.width > 4) {
            // The left column at mid height and the right column on the top row both lie well
            // inside their halves.
            EXPECT_EQ(PixelAt(zoomed.h, 0, s.height / 2), 0x204060u);
            EXPECT_EQ(PixelAt(zoomed.h, s.width - 1, 0), 0xE0C0A0u);
        }
    }
    // The source block is left byte for byte as it was, because the result is a new image.
    EXPECT_EQ(Bytes(source.h), before);

    // Indexed sources go through their colour tables.
    for (int bits : {1, 8}) {
        SCOPED_TRACE(bits);
        Dib indexed(CreateDIB(6, 4, bits));
        RGBQUAD* table = GetDIBRGBQuad(indexed.h);
        ASSERT_NE(table, nullptr);
        // The new picture's pixels are expected to hold index 0, so entry 0 (blue 200, green 100,
        // red 50) reads back as 0x3264C8.
        table[0] = RGBQUAD{200, 100, 50, 0};
        Dib zoomed(ZoomDIBEx(indexed.h, 3, 9));
        ASSERT_NE(zoomed.h, nullptr);
        EXPECT_EQ(GetDIBBitCount(zoomed.h), 24);
        EXPECT_EQ(PixelAt(zoomed.h, 1, 4), 0x3264C8u);
    }
}

TEST(ZoomDIBEx, OnePixelSourcesAndDamagedSourcesAtTheEdges) {
    Dib column(CreateDIB(1, 3, 24));
    SetPixel24(column.h, 0, 0, 0x102030);
    SetPixel24(column.h, 0, 1, 0x102030);
    SetPixel24(column.h, 0, 2, 0x102030);
    // A source one column wide is widened to nine. Every column should take the one source colour,
    // since there is no second column to mix in.
    Dib wide(ZoomDIBEx(column.h, 9, 3));
    ASSERT_NE(wide.h, nullptr);
    for (int x = 0; x < 9; ++x) EXPECT_EQ(PixelAt(wide.h, x, 1), 0x102030u) << x;

    // A header that promises more pixels than the block holds: the pass
    // cannot run, and no black picture comes back in its place.
    Dib damaged(CreateDIB(8, 8, 24));
    auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(damaged.h));
    // At 8 pixels of 24 bits, a row takes 24 bytes. 800 rows would need 19200 bytes from a block
    // sized for 8 rows.
    h->biHeight = 800;
    GlobalUnlock(damaged.h);
    EXPECT_EQ(ZoomDIBEx(damaged.h, 4, 4), nullptr);
}

TEST(Convert2To24BitsDIB, OneBitImagesBecomeTwoColours) {
    EXPECT_EQ(Convert2To24BitsDIB(nullptr, RGB(1, 2, 3)), nullptr);
    Dib mono(CreateDIB(10, 2, 1));
    auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(mono.h));
    // A resolution that is not zero, to check that the header's fields carry over to the result.
    h->biXPelsPerMeter = 3780;
    BYTE* bits = FindDIBBits(h);
    // Stride(10, 1) is 4 bytes per row. With two bottom-up rows, the second stored row is the top
    // one. In 0xA0 = 10100000 the highest bit is the leftmost pixel.
    bits[Stride(10, 1) * 1] = 0xA0;  // top row: pixels 0 and 2 set
    GlobalUnlock(mono.h);
    Dib colour(Convert2To24BitsDIB(mono.h, RGB(255, 0, 0)));
    ASSERT_NE(colour.h, nullptr);
    EXPECT_EQ(GetDIBBitCount(colour.h), 24);
    // With red as the colour, set bits read back as 0xFF0000 and clear bits as 0x00FFFF.
    EXPECT_EQ(PixelAt(colour.h, 0, 0), 0xFF0000u);
    EXPECT_EQ(PixelAt(colour.h, 1, 0), 0x00FFFFu);
    EXPECT_EQ(PixelAt(colour.h, 2, 0), 0xFF0000u);
    EXPECT_EQ(PixelAt(colour.h, 2, 1), 0x00FFFFu);
    auto* out = static_cast<BITMAPINFOHEADER*>(GlobalLock(colour.h));
    EXPECT_EQ(out->biXPelsPerMeter, 3780);
    EXPECT_EQ(out->biClrUsed, 0u);
    // Stride(10, 24) * 2 = 32 * 2 = 64 bytes of pixels.
    EXPECT_EQ(out->biSizeImage, Stride(10, 24) * 2);
    GlobalUnlock(colour.h);

    // A 24-bit image gives an independent copy; other depths are refused.
    Dib true24(CreateDIB(3, 3, 24));
    Dib copy(Convert2To24BitsDIB(true24.h, 0));
    ASSERT_NE(copy.h, nullptr);
    // Writing into the source after copying leaves the copy's pixel at its initial 0.
    SetPixel24(true24.h, 1, 1, 0xABCDEF);
    EXPECT_EQ(PixelAt(copy.h, 1, 1), 0u);
    // Together with the cases above, only 1 and 24 bits are accepted here; 4, 8 and 32 bits give
    // null.
    for (int bits : {4, 8, 32}) {
        Dib other(CreateDIB(3, 3, bits));
        EXPECT_EQ(Convert2To24BitsDIB(other.h, 0), nullptr) << bits;
    }
}

TEST(TextPictures, MeasuredMonochromeBitmapAndTwoColourImage) {
    EXPECT_EQ(GetTextBitmap("", nullptr, DT_SINGLELINE), nullptr);
    EXPECT_EQ(GetTextBitmap(nullptr, nullptr, DT_SINGLELINE), nullptr);
    EXPECT_EQ(GetTextDIB("", nullptr, DT_SINGLELINE, RGB(255, 0, 0)), nullptr);
    HFONT font = CreateFontA(-24, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    HBITMAP bitmap = GetTextBitmap("Zentri", font, DT_SINGLELINE | DT_LEFT);
    ASSERT_NE(bitmap, nullptr);
    BITMAP bm;
    ASSERT_TRUE(GetObjectA(bitmap, sizeof bm, &bm));
    EXPECT_EQ(bm.bmBitsPixel, 1);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    RECT r = {0, 0, 0, 0};
    // Measured the same way the library measures (DT_CALCRECT with DT_NOPREFIX, on a memory DC
    // with the same font), so the sizes must match exactly.
    DrawTextA(dc, "Zentri", -1, &r, DT_SINGLELINE | DT_LEFT | DT_CALCRECT | DT_NOPREFIX);
    SelectObject(dc, old);
    DeleteDC(dc);
    EXPECT_EQ(bm.bmWidth, r.right);
    EXPECT_EQ(bm.bmHeight, r.bottom);
    DeleteObject(bitmap);

    Dib text(GetTextDIB("Zentri", font, DT_SINGLELINE | DT_LEFT, RGB(255, 0, 0)));
    ASSERT_NE(text.h, nullptr);
    EXPECT_EQ(GetDIBBitCount(text.h), 24);
    EXPECT_EQ(Width(text.h), r.right);
    // Ink pixels take the given red and the rest take 0x00FFFF; no other value may appear.
    int red = 0, cyan = 0, other = 0;
    for (int y = 0; y < Height(text.h); ++y)
        for (int x = 0; x < Width(text.h); ++x) {
            const uint32_t p = PixelAt(text.h, x, y);
            (p == 0xFF0000 ? red : p == 0x00FFFF ? cyan : other)++;
        }
    EXPECT_GT(red, 20);
    // For this text the background outnumbers the ink.
    EXPECT_GT(cyan, red);
    EXPECT_EQ(other, 0);
    DeleteObject(font);
}

// A white 24-bit drawing surface read back as 0xRRGGBB, top row first.
class Surface {
public:
    Surface(int w, int h) : w_(w), h_(h) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = w;
        // A negative height makes a top-down section, so bits_[y * w + x] is row y counted from
        // the top.
        info.bmiHeader.biHeight = -h;
        info.bmiHeader.biPlanes = 1;
        // 32 bits per pixel, so each pixel is one uint32_t.
        info.bmiHeader.biBitCount = 32;
        dc_ = CreateCompatibleDC(nullptr);
        section_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
        old_ = SelectObject(dc_, section_);
        std::fill(bits_, bits_ + w * h, 0xFFFFFFu);
    }
    ~Surface() {
        SelectObject(dc_, old_);
        DeleteObject(section_);
        DeleteDC(dc_);
    }
    HDC dc() const { return dc_; }
    // Bounding box and count of the pixels that are not white.
    RECT Ink(int* count) const {
        // GdiFlush makes pending GDI drawing reach the bits before they are read.
        GdiFlush();
        // The box starts inverted so the first ink pixel sets every side. With no ink, left >
        // right marks the empty result.
        RECT box = {w_, h_, -1, -1};
        *count = 0;
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x)
                if ((bits_[y * w_ + x] & 0xFFFFFF) != 0xFFFFFF) {
                    ++*count;
                    box.left = std::min<LONG>(box.left, x);
                    box.top = std::min<LONG>(box.top, y);
                    box.right = std::max<LONG>(box.right, x);
                    box.bottom = std::max<LONG>(box.bottom, y);
                }
        return box;
    }

private:
    int w_, h_;
    HDC dc_;
    HBITMAP section_;
    HGDIOBJ old_;
    uint32_t* bits_ = nullptr;
};

TEST(DrawTextFX, TextFillsTheBandBetweenTwoPolylines) {
    HFONT font = CreateFontA(-60, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    const POINT upper[] = {{20, 20}, {300, 20}};
    const POINT lower[] = {{20, 120}, {300, 120}};
    int filled = 0, stroked = 0;
    {
        Surface s(320, 160);
        SelectObject(s.dc(), font);
        // The band runs from y 20 to y 120 between x 20 and x 300, with two points on each
        // polyline.
        ASSERT_EQ(DrawTextFX(s.dc(), upper, lower, 2, 2, "HXH", 0), 1);
        const RECT ink = s.Ink(&filled);
        EXPECT_GE(ink.left, 19);
        EXPECT_LE(ink.left, 40);  // the first glyph's side bearing, widened
        EXPECT_LE(ink.right, 301);
        EXPECT_GE(ink.right, 280);  // stretched over the polylines' length
        EXPECT_GE(ink.top, 19);
        EXPECT_LE(ink.bottom, 121);
        EXPECT_GE(ink.bottom - ink.top, 50);
    }
    {
        Surface s(320, 160);
        SelectObject(s.dc(), font);
        // A stroke of 1 draws only the outline, which must still leave ink, but less than the
        // filled text.
        ASSERT_EQ(DrawTextFX(s.dc(), upper, lower, 2, 2, "HXH", 1), 1);
        s.Ink(&stroked);
        EXPECT_GT(stroked, 100);
        EXPECT_LT(stroked, filled);
    }
    Surface s(50, 50);
    // No upper points, no lower polyline, empty text and no DC each give 0.
    EXPECT_EQ(DrawTextFX(s.dc(), upper, lower, 0, 2, "HXH", 0), 0);
    EXPECT_EQ(DrawTextFX(s.dc(), upper, nullptr, 2, 2, "HXH", 0), 0);
    EXPECT_EQ(DrawTextFX(s.dc(), upper, lower, 2, 2, "", 0), 0);
    EXPECT_EQ(DrawTextFX(nullptr, upper, lower, 2, 2, "HXH", 0), 0);
    DeleteObject(font);
}

// A window that records the progress messages it receives.
class ProgressWindow {
public:
    ProgressWindow() {
        // The class is registered once per process, and later windows reuse it.
        static bool registered = false;
        if (!registered) {
            WNDCLASSA wc{};
            wc.lpfnWndProc = Proc;
            wc.hInstance = GetModuleHandleA(nullptr);
            wc.lpszClassName = "Qv_Varo4 Test Progress";
            registered = RegisterClassA(&wc) != 0;
        }
        window_ = CreateWindowExA(0, "Qv_Varo4 Test Progress", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
        // The object is reached from the window through GWLP_USERDATA. Messages that arrive before
        // this line find no object and go to DefWindowProcA.
        SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~ProgressWindow() { DestroyWindow(window_); }
    HWND window() const { return window_; }
    std::vector<int> percents;
    bool paired = true;

private:
    static LRESULT CALLBACK Proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
        auto* self = reinterpret_cast<ProgressWindow*>(GetWindowLongPtrA(w, GWLP_USERDATA));
        // Progress arrives as WM_USER + 1 with the percentage in wParam. paired stays true only
        // while every message repeats the same value in lParam.
        if (self && msg == WM_USER + 1) {
            self->percents.push_back(static_cast<int>(wp));
            self->paired = self->paired && static_cast<LPARAM>(wp) == lp;
            return 0;
        }
        return DefWindowProcA(w, msg, wp, lp);
    }
    HWND window_;
};

DibHandle DullPicture(int w, int h) {
    DibHandle dib = CreateDIB(static_cast<DWORD>(w), h, 24);
    // Red is 90 + x, green 100 + y and blue 80. At 40 x 30 every channel stays within 80 to 129, a
    // narrow range for the stretch to widen.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            SetPixel24(dib, x, y, static_cast<uint32_t>((90 + x) << 16 | (100 + y) << 8 | 80));
    return dib;
}

TEST(CStretch, StretchesInPlaceWithProgressAndRefusesOtherDepths) {
    ProgressWindow progress;
    Dib picture(DullPicture(40, 30));
    DibHandle handle = picture.h;
    const RECT degenerate = {10, 5, 10, 20};  // left = right: the whole picture
    ASSERT_EQ(CStretch(progress.window(), 0, &handle, &degenerate), 1);
    // The picture is stretched in place; the handle passed in is not replaced.
    EXPECT_EQ(handle, picture.h);
    uint32_t brightest = 0, darkest = 0xFF;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const uint32_t p = PixelAt(picture.h, x, y);
            const uint32_t value = std::max({p >> 16, (p >> 8) & 0xFF, p & 0xFF});
            brightest = std::max(brightest, value);
            darkest = std::min(darkest, value);
        }
    // Across all pixels, the largest channel value reaches at least 254, and some pixel has every
    // channel at 0.
    EXPECT_GE(brightest, 254u);
    EXPECT_EQ(darkest, 0u);
    ASSERT_FALSE(progress.percents.empty());
    EXPECT_EQ(progress.percents.front(), 0);
    // The percentages start at 0, never fall and never reach 100.
    EXPECT_LE(*std::max_element(progress.percents.begin(), progress.percents.end()), 99);
    EXPECT_TRUE(std::is_sorted(progress.percents.begin(), progress.percents.end()));
    EXPECT_TRUE(progress.paired);

    // A rectangle: what lies outside it is not touched.
    Dib second(DullPicture(40, 30));
    handle = second.h;
    const RECT inner = {5, 5, 15, 10};
    // With no window, the stretch runs without progress messages.
    ASSERT_EQ(CStretch(nullptr, 0, &handle, &inner), 1);
    // Pixel (20, 20) lies outside the rectangle and keeps its formula value; (5, 5) lies inside
    // and changes.
    EXPECT_EQ(PixelAt(second.h, 20, 20), static_cast<uint32_t>((90 + 20) << 16 | (100 + 20) << 8 | 80));
    EXPECT_NE(PixelAt(second.h, 5, 5), static_cast<uint32_t>((90 + 5) << 16 | (100 + 5) << 8 | 80));

    EXPECT_EQ(CStretch(nullptr, 0, nullptr, nullptr), 0);
    DibHandle none = nullptr;
    EXPECT_EQ(CStretch(nullptr, 0, &none, nullptr), 0);
    Dib indexed(CreateDIB(8, 8, 8));
    handle = indexed.h;
    const std::vector<uint8_t> before = Bytes(indexed.h);
    // An 8-bit picture is refused and its bytes are left unchanged.
    EXPECT_EQ(CStretch(nullptr, 0, &handle, nullptr), 0);
    EXPECT_EQ(Bytes(indexed.h), before);
}

TEST(Blur, SmoothsTwentyFourBitPicturesOnly) {
    Dib picture(CreateDIB(9, 9, 24));
    // One pixel of red 160 (0xA0) on black.
    SetPixel24(picture.h, 4, 4, 0xA00000);
    DibHandle handle = picture.h;
    ASSERT_EQ(Blur(nullptr, 0, &handle, nullptr, 5, 5), 1);
    // The centre keeps 160 / 4 = 40 (0x28), and a side neighbour gets 160 / 8 = 20 (0x14).
    EXPECT_EQ(PixelAt(picture.h, 4, 4), 0x280000u);
    EXPECT_EQ(PixelAt(picture.h, 3, 4), 0x140000u);
    Dib indexed(CreateDIB(8, 8, 4));
    handle = indexed.h;
    // A 4-bit picture is refused.
    EXPECT_EQ(Blur(nullptr, 0, &handle, nullptr, 0, 0), 0);
}

TEST(ReadDIBBlock, TilesTheSourceFromTheStartPixel) {
    // Each source pixel encodes its place: green is x and blue is the row from the top.
    Dib source(CreateDIB(2, 2, 24));
    for (int top = 0; top < 2; ++top)
        for (int x = 0; x < 2; ++x) SetPixel24(source.h, x, top, static_cast<uint32_t>(x << 8 | top));
    Dib target(CreateDIB(5, 3, 24));
    void* t = GlobalLock(target.h);
    void* s = GlobalLock(source.h);
    // Starting at source pixel (1, 1), the 5 x 3 target is filled by repeating the 2 x 2 source.
    // This gives source columns 1, 0, 1, 0, 1 and rows 1, 0, 1.
    EXPECT_EQ(ReadDIBBlock(t, s, 1, 1), 0);
    GlobalUnlock(source.h);
    GlobalUnlock(target.h);
    const int columns[5] = {1, 0, 1, 0, 1};
    const int rows[3] = {1, 0, 1};
    for (int top = 0; top < 3; ++top)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(PixelAt(target.h, x, top), static_cast<uint32_t>(columns[x] << 8 | rows[top])) << x << "," << top;

    Dib indexed(CreateDIB(4, 4, 8));
    t = GlobalLock(target.h);
    void* i = GlobalLock(indexed.h);
    // -1 whenever either side is not 24-bit or a pointer is null.
    EXPECT_EQ(ReadDIBBlock(t, i, 0, 0), -1);
    EXPECT_EQ(ReadDIBBlock(i, t, 0, 0), -1);
    EXPECT_EQ(ReadDIBBlock(nullptr, t, 0, 0), -1);
    GlobalUnlock(indexed.h);
    GlobalUnlock(target.h);
}

TEST(Folders, LibraryFolderAndChangingIntoItsSubFolders) {
    char module[MAX_PATH];
    GetModuleFileNameA(GetModuleHandleA("Qv_Varo4.dll"), module, MAX_PATH);
    std::string folder(module);
    // Cuts the file name off the module path, leaving its folder.
    folder.resize(folder.find_last_of('\\'));
    LPSTR first = GetMarquelDIR();
    EXPECT_STREQ(first, folder.c_str());
    // A second call returns the same pointer, so the folder lives in one buffer.
    EXPECT_EQ(GetMarquelDIR(), first);

    char saved[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, saved);
    // "." resolves to the library's folder, not to the current directory.
    EXPECT_EQ(MyChDir("."), 0);
    char now[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, now);
    EXPECT_STREQ(now, folder.c_str());
    EXPECT_EQ(MyChDir(".."), 0);
    GetCurrentDirectoryA(MAX_PATH, now);
    EXPECT_STREQ(now, folder.substr(0, folder.find_last_of('\\')).c_str());
    // A missing folder and a name longer than MAX_PATH both give -1.
    EXPECT_EQ(MyChDir("no such folder here"), -1);
    EXPECT_EQ(MyChDir(std::string(600, 'x').c_str()), -1);
    // The current directory is restored so that later tests are not affected.
    SetCurrentDirectoryA(saved);
}

}  // namespace
