// Routines that go through the graphics device interface, on the screen's
// device context under the X display: format conversion, palettes and
// device-dependent bitmaps.
#include <gtest/gtest.h>

#include <vector>

#include "imagelib/dib_test_support.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/temp_folder.h"

using dibtest::Dib;
using dibtest::PatternImage;
using dibtest::Snapshot;

namespace {

// The first window of a test process may wait for Wine's desktop to start,
// which takes many seconds on a loaded machine.
constexpr int kBoxWaitMs = 90000;

// The picture of a packed DIB as 32-bit top-down pixels (0x00RRGGBB), as the
// device decodes it (run-length coding included).
std::vector<uint32_t> Decoded(DibHandle dib) {
    // The header sits at the start of the locked block; each offset below is counted from there.
    auto* block = static_cast<uint8_t*>(GlobalLock(dib));
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(block);
    // A zero biClrUsed means a full table for depths up to 8 and none above. For example, 4 bits
    // with biClrUsed 0 gives 16 entries, 64 bytes.
    const uint32_t colors = h->biClrUsed ? h->biClrUsed : (h->biBitCount <= 8 ? 1u << h->biBitCount : 0);
    // The pixels follow the 40-byte header, 12 bytes of masks when BI_BITFIELDS is set, and 4
    // bytes per colour entry. An 8-bit image with 256 entries starts its pixels at byte 1064.
    const uint8_t* pixels = block + 40 + (h->biCompression == BI_BITFIELDS ? 12 : 0) + colors * 4;
    const int w = h->biWidth, ht = h->biHeight;
    BITMAPINFO out{};
    out.bmiHeader.biSize = 40;
    out.bmiHeader.biWidth = w;
    // A negative height asks for a top-down section, so the first row of the result is the top of
    // the picture.
    out.bmiHeader.biHeight = -ht;
    out.bmiHeader.biPlanes = 1;
    out.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP section = CreateDIBSection(screen, &out, DIB_RGB_COLORS, &bits, nullptr, 0);
    std::vector<uint32_t> result;
    if (section != nullptr &&
        SetDIBits(screen, section, 0, static_cast<UINT>(ht), pixels, reinterpret_cast<BITMAPINFO*>(block),
                  DIB_RGB_COLORS) == ht) {
        // The device may batch its drawing; flushing makes sure the section's bits are written
        // before they are copied.
        GdiFlush();
        result.assign(static_cast<uint32_t*>(bits), static_cast<uint32_t*>(bits) + static_cast<size_t>(w) * ht);
        // The top byte is not part of the colour and is cleared so that pictures compare by colour
        // alone.
        for (uint32_t& p : result) p &= 0xFFFFFF;
    }
    if (section != nullptr) DeleteObject(section);
    ReleaseDC(nullptr, screen);
    GlobalUnlock(dib);
    return result;
}

// A picture with few, exactly representable colours (multiples of 8 in red
// and blue, of 4 in green), in runs and single pixels.
Dib FewColours(int width, int height, int bits) {
    Dib d(CreateDIB(static_cast<DWORD>(width), height, bits));
    const uint32_t palette[4] = {0xF8FCF8, 0x000000, 0xF80000, 0x0840F8};  // red << 16 | green << 8 | blue
    // Indexed images get a 4-entry table and store indices; deeper images store the colours
    // themselves.
    if (bits <= 8)
        for (uint32_t i = 0; i < 4; ++i)
            dibtest::SetEntry(d.get(), i, palette[i] >> 16, (palette[i] >> 8) & 255, palette[i] & 255);
    for (int t = 0; t < height; ++t)
        for (int x = 0; x < width; ++x) {
            // The left half alternates between entries 0 and 1 row by row, giving long runs. On
            // the right the index steps by 7, which is 3 modulo 4, so neighbours always differ.
            // For example, at row 1, x = 20 gives 141 % 4 = 1 and x = 21 gives 148 % 4 = 0.
            const uint32_t i = x < width / 2 ? (t % 2) : static_cast<uint32_t>((x * 7 + t) % 4);
            dibtest::SetPixel(d.get(), x, t, bits <= 8 ? i : palette[i]);
        }
    return d;
}

TEST(ChangeDIBFormat, RefusesUnsupportedRequestsAndKeepsTheInput) {
    struct Case {
        int bits;
        int requestBits;
        DWORD compression;
    };
    // Each case pairs a depth with a compression it cannot carry, or asks for a depth that is not
    // a valid one.
    const Case cases[] = {{24, 8, BI_RLE4}, {24, 1, BI_RLE8}, {24, 24, BI_BITFIELDS}, {24, 16, BI_RLE8},
                          {24, 0, BI_RLE8}, {24, 0, BI_RLE4}, {8, 0, BI_RLE4},        {24, 12, 0},
                          {24, 4, BI_RLE8}, {24, 32, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " -> " << c.requestBits << "/" << c.compression);
        Dib d = PatternImage(5, 3, c.bits);
        const Snapshot before(d.get());
        EXPECT_EQ(ChangeDIBFormat(d.get(), static_cast<WORD>(c.requestBits), c.compression), nullptr);
        // A refused request must leave every byte of the input as it was.
        EXPECT_EQ(Snapshot(d.get()).bytes, before.bytes);
    }
    EXPECT_EQ(ChangeDIBFormat(nullptr, 24, 0), nullptr);
}

TEST(ChangeDIBFormat, ConvertsAndKeepsThePicture) {
    struct Case {
        int bits;
        int requestBits;
        DWORD compression;
        int resultBits;
    };
    // A request for 0 bits keeps the input's depth, so 8 with RLE8 and 4 with RLE4 stay 8 and 4.
    const Case cases[] = {
        {24, 32, BI_RGB, 32},       {32, 24, BI_RGB, 24}, {24, 16, BI_RGB, 16},   {24, 16, BI_BITFIELDS, 16},
        {24, 32, BI_BITFIELDS, 32}, {24, 8, BI_RGB, 8},   {8, 24, BI_RGB, 24},    {4, 4, BI_RLE4, 4},
        {8, 8, BI_RLE8, 8},         {8, 0, BI_RLE8, 8},   {4, 0, BI_RLE4, 4},     {4, 8, BI_RGB, 8},
        {8, 4, BI_RLE4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " -> " << c.requestBits << "/" << c.compression);
        // Run-length coding sees long runs and single pixels; odd widths.
        Dib d = FewColours(37, 5, c.bits);
        // The expected picture is decoded before the conversion, because the conversion frees d.
        std::vector<uint32_t> want = Decoded(d.get());
        ASSERT_FALSE(want.empty());
        Dib result(ChangeDIBFormat(d.get(), static_cast<WORD>(c.requestBits), c.compression));
        ASSERT_TRUE(result);
        d.release();  // freed by the conversion
        const Snapshot s(result.get());
        EXPECT_EQ(s.bits(), c.resultBits);
        EXPECT_EQ(s.header().biCompression, c.compression);
        EXPECT_EQ(s.width(), 37);
        EXPECT_EQ(s.height(), 5);
        // A run-length result ends exactly at its coded size, which must be set. An uncoded result
        // must hold at least 5 rows of stride bytes.
        if (c.compression == BI_RLE4 || c.compression == BI_RLE8) {
            EXPECT_GT(s.header().biSizeImage, 0u);
            EXPECT_EQ(s.bytes.size(), s.pixelOffset() + s.header().biSizeImage);
        } else {
            EXPECT_GE(s.bytes.size(), s.pixelOffset() + s.stride() * 5);
        }
        // IsValidDIB gives 0 for run-length coded results and 1 for the others.
        EXPECT_EQ(IsValidDIB(result.get()), c.compression == BI_RLE4 || c.compression == BI_RLE8 ? 0 : 1);
        std::vector<uint32_t> got = Decoded(result.get());
        if (c.resultBits == 16) {
            // Five bits a channel survive.
            for (std::vector<uint32_t>* v : {&got, &want})
                for (uint32_t& p : *v) p &= 0xF8F8F8;
        }
        EXPECT_EQ(got, want);
    }
}

TEST(ChangeDIBFormat, ReadsRunLengthCodedImages) {
    for (int bits : {4, 8}) {
        Dib d = FewColours(37, 5, bits);
        const std::vector<uint32_t> want = Decoded(d.get());
        // Bits 0 keeps the depth, so each image is coded at its own 4 or 8 bits.
        Dib coded(ChangeDIBFormat(d.get(), 0, bits == 4 ? BI_RLE4 : BI_RLE8));
        ASSERT_TRUE(coded);
        d.release();
        for (int to : {24, 8}) {
            SCOPED_TRACE(testing::Message() << bits << " coded -> " << to);
            // The conversion consumes its input, and coded must survive for the second target, so
            // each pass works on a fresh copy.
            Dib copy(CopyDIB(coded.get()));
            Dib plain(ChangeDIBFormat(copy.get(), static_cast<WORD>(to), BI_RGB));
            ASSERT_TRUE(plain);
            copy.release();
            EXPECT_EQ(Snapshot(plain.get()).header().biCompression, static_cast<DWORD>(BI_RGB));
            EXPECT_EQ(Decoded(plain.get()), want);
        }
    }
}

TEST(ChangeDIBFormat, TwentyFourToThirtyTwoKeepsEveryPixel) {
    // A CreateDIB image (image size 0) goes through the DIB-section route.
    Dib d = PatternImage(7, 3, 24);
    const Snapshot before(d.get());
    Dib result(ChangeDIBFormat(d.get(), 32, BI_RGB));
    ASSERT_TRUE(result);
    d.release();
    const Snapshot s(result.get());
    // 7 pixels × 4 bytes is 28, already a multiple of 4, so the 3 rows take 84 bytes with no
    // padding.
    EXPECT_EQ(s.header().biSizeImage, 7u * 4 * 3);
    for (int t = 0; t < 3; ++t)
        for (int x = 0; x < 7; ++x) EXPECT_EQ(s.pixel(x, t) & 0xFFFFFF, before.pixel(x, t));
}

TEST(WriteDIBEx, WritesConvertedImages) {
    zentri_test::TempFolder folder;
    Dib d = FewColours(9, 4, 24);
    const std::vector<uint32_t> want = Decoded(d.get());
    const std::string path = folder.File("eight.bmp");
    ASSERT_EQ(WriteDIBEx(path.c_str(), d.get(), 8, BI_RLE8), 1);
    EXPECT_EQ(GetDIBBitCount(d.get()), 24);  // the caller's image is left alone
    Dib read(OpenDIB(path.c_str()));
    ASSERT_TRUE(read);
    EXPECT_EQ(Snapshot(read.get()).header().biCompression, static_cast<DWORD>(BI_RLE8));
    EXPECT_EQ(Decoded(read.get()), want);
}

std::vector<PALETTEENTRY> Entries(HPALETTE palette) {
    // A call with no buffer returns the number of entries, which sizes the vector for the second
    // call.
    std::vector<PALETTEENTRY> e(GetPaletteEntries(palette, 0, 0, nullptr));
    GetPaletteEntries(palette, 0, static_cast<UINT>(e.size()), e.data());
    return e;
}

TEST(CreateDIBPalette, UsesTheColourTable) {
    Dib d = PatternImage(3, 2, 8);
    auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(d.get()));
    // biClrUsed 17 makes only 17 of the table's entries count, so the palette must have exactly 17
    // entries.
    h->biClrUsed = 17;
    GlobalUnlock(d.get());
    HPALETTE p = CreateDIBPalette(d.get());
    ASSERT_NE(p, nullptr);
    const std::vector<PALETTEENTRY> e = Entries(p);
    DeleteObject(p);
    ASSERT_EQ(e.size(), 17u);
    const Snapshot s(d.get());
    for (uint32_t i = 0; i < 17; ++i) {
        // Colour-table entries are stored blue, green, red, so byte 2 is red.
        EXPECT_EQ(e[i].peRed, s.entry(i)[2]);
        EXPECT_EQ(e[i].peGreen, s.entry(i)[1]);
        EXPECT_EQ(e[i].peBlue, s.entry(i)[0]);
    }
    // The palette routine records the count it used.
    Dib d4(CreateDIB(3, 2, 4));
    HPALETTE p4 = CreateDIBPalette(d4.get());
    DeleteObject(p4);
    EXPECT_EQ(Snapshot(d4.get()).header().biClrUsed, 16u);
}

TEST(CreateDIBPalette, TrueColourImagesGetTheirMostFrequentColours) {
    Dib d(CreateDIB(10, 10, 24));
    for (int t = 0; t < 10; ++t)
        for (int x = 0; x < 10; ++x) dibtest::SetPixel(d.get(), x, t, x == 0 ? 0x102030 : 0xFFFFFF);
    HPALETTE p = CreateDIBPalette(d.get());
    ASSERT_NE(p, nullptr);
    const std::vector<PALETTEENTRY> e = Entries(p);
    DeleteObject(p);
    ASSERT_EQ(e.size(), 256u);
    EXPECT_EQ(e[0].peRed, 248);
    EXPECT_EQ(e[0].peGreen, 252);
    EXPECT_EQ(e[0].peBlue, 248);
    EXPECT_EQ(e[1].peRed, 0x10);
    EXPECT_EQ(e[1].peGreen, 0x20);
    EXPECT_EQ(e[1].peBlue, 0x30);
}

TEST(CreateDIBPalette, StrangeMasksWarnAndGiveTheHalftonePalette) {
    // A 16-bit image with masks that are not runs of bits.
    std::vector<uint8_t> block(40 + 12 + 4 * 2, 0);
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = 2;
    h.biHeight = 2;
    h.biPlanes = 1;
    h.biBitCount = 16;
    h.biCompression = BI_BITFIELDS;
    std::memcpy(block.data(), &h, sizeof h);
    // The red mask 0xF00F is two separate groups of bits, not one run.
    const uint32_t masks[3] = {0xF00F, 0x00F0, 0x0F00};
    std::memcpy(block.data() + 40, masks, sizeof masks);
    Dib d(GlobalAlloc(GMEM_MOVEABLE, block.size()));
    std::memcpy(GlobalLock(d.get()), block.data(), block.size());
    GlobalUnlock(d.get());

    HPALETTE p;
    std::wstring text, caption;
    {
        // The driver waits for the message box, records its text and caption, and presses OK.
        // Meanwhile CreateDIBPalette on this thread waits until the box is closed.
        zentri_test::DialogDriver driver([&](zentri_test::DialogDriver& driver) {
            HWND box = driver.WaitForWindow(kBoxWaitMs);
            if (box == nullptr) return;
            text = zentri_test::DialogDriver::MessageText(box);
            caption = zentri_test::DialogDriver::Caption(box);
            zentri_test::DialogDriver::Press(box, IDOK);
            zentri_test::DialogDriver::WaitClosed(box);
        });
        p = CreateDIBPalette(d.get());
    }
    EXPECT_EQ(caption, L"Problem?");
    EXPECT_EQ(text, L"These DWORD masks look strange!\n\nI'm going to substitute a halftone palette.");
    ASSERT_NE(p, nullptr);
    const std::vector<PALETTEENTRY> e = Entries(p);
    DeleteObject(p);
    ASSERT_EQ(e.size(), 256u);
    for (int i = 0; i < 256; ++i) {
        // The palette steps red by 32 over i % 8, green by 32 over i / 8 % 8, and blue by 64 over
        // i / 64. For example, i = 75 gives red 96, green 32 and blue 64.
        ASSERT_EQ(e[i].peRed, i % 8 * 32);
        ASSERT_EQ(e[i].peGreen, i / 8 % 8 * 32);
        ASSERT_EQ(e[i].peBlue, i / 64 * 64);
    }
}

TEST(Bitmaps, RoundTripThroughDeviceBitmaps) {
    for (int bits : {24, 8, 4}) {
        SCOPED_TRACE(bits);
        Dib d = FewColours(13, 6, bits);
        const std::vector<uint32_t> want = Decoded(d.get());
        // Each depth goes to a device bitmap and back; the picture must survive the round trip
        // unchanged.
        HBITMAP bitmap = DIBToBitmap(d.get(), nullptr);
        ASSERT_NE(bitmap, nullptr);
        Dib back(BitmapToDIB(bitmap, nullptr));
        ASSERT_TRUE(back);
        EXPECT_EQ(Decoded(back.get()), want);

        // Both ways of copying a device bitmap must give the same picture as the original.
        HBITMAP copy = CopyBitmap(bitmap);
        HBITMAP duplicate = DuplicateBitmap(bitmap);
        ASSERT_NE(copy, nullptr);
        ASSERT_NE(duplicate, nullptr);
        Dib fromCopy(BitmapToDIB(copy, nullptr));
        Dib fromDuplicate(BitmapToDIB(duplicate, nullptr));
        EXPECT_EQ(Decoded(fromCopy.get()), want);
        EXPECT_EQ(Decoded(fromDuplicate.get()), want);
        DeleteObject(copy);
        DeleteObject(duplicate);
        DeleteObject(bitmap);
    }
    EXPECT_EQ(BitmapToDIB(nullptr, nullptr), nullptr);
    EXPECT_EQ(CopyBitmap(nullptr), nullptr);
    EXPECT_EQ(DuplicateBitmap(nullptr), nullptr);
}

TEST(Bitmaps, MonochromeBitmapGivesATwoColourImage) {
    // 0xA0 sets pixels 0 and 2 of the top row, and 0x50 sets pixels 1 and 3 of the second row.
    // Each row is padded to 2 bytes.
    const uint8_t rows[2][2] = {{0xA0, 0}, {0x50, 0}};  // word-aligned rows of 4 pixels
    HBITMAP mono = CreateBitmap(4, 2, 1, 1, rows);
    ASSERT_NE(mono, nullptr);
    Dib d(BitmapToDIB(mono, nullptr));
    DeleteObject(mono);
    ASSERT_TRUE(d);
    const Snapshot s(d.get());
    EXPECT_EQ(s.bits(), 1);
    // Whichever entry has a blue of 0 is taken as black, and the other one as white.
    const uint32_t white = s.entry(0)[0] == 0 ? 1 : 0;  // which entry is white
    EXPECT_EQ(s.pixel(0, 0), white);
    EXPECT_EQ(s.pixel(1, 0), 1 - white);
    EXPECT_EQ(s.pixel(1, 1), white);
}

TEST(Palettes, TrueColourDisplayHasNoSystemPalette) {
    HDC screen = GetDC(nullptr);
    const int entries = PalEntriesOnDevice(screen);
    // RC_PALETTE tells whether the display works through a palette. On a true-colour display,
    // PalEntriesOnDevice must report no entries and GetSystemPalette must give nullptr.
    const bool palette = (GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE) != 0;
    ReleaseDC(nullptr, screen);
    HPALETTE p = GetSystemPalette();
    if (palette) {
        EXPECT_GT(entries, 0);
        EXPECT_NE(p, nullptr);
    } else {
        EXPECT_LE(entries, 0);
        EXPECT_EQ(p, nullptr);
    }
    if (p != nullptr) DeleteObject(p);
}

}  // namespace
