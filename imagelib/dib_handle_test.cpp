// Copies of whole blocks, alpha, colour-table access and alpha planes.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "imagelib/dib_test_support.h"

using dibtest::Dib;
using dibtest::PatternImage;
using dibtest::Snapshot;

namespace {

TEST(DIBOpaque, SetsAlphaOfThirtyTwoBitImagesOnly) {
    Dib d32 = PatternImage(3, 2, 32);
    // DIBOpaque returns 1 for a 32-bit image, sets each alpha byte to 255 and keeps each colour.
    EXPECT_EQ(DIBOpaque(d32.get()), 1);
    Snapshot s(d32.get());
    for (int t = 0; t < 2; ++t)
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(s.pixel(x, t) >> 24, 255u);
            EXPECT_EQ(s.pixel(x, t) & 0xFFFFFF, dibtest::PatternValue(32, x, t) & 0xFFFFFF);
        }

    Dib d24 = PatternImage(3, 2, 24);
    const Snapshot before(d24.get());
    // Any other depth returns 0 and leaves every byte as it was.
    EXPECT_EQ(DIBOpaque(d24.get()), 0);
    EXPECT_EQ(Snapshot(d24.get()).bytes, before.bytes);
}

TEST(CopyDIB, CopiesTheWholeBlockWithItsSlack) {
    Dib d = PatternImage(5, 3, 8);
    const SIZE_T size = GlobalSize(d.get());
    // The block is grown 10 bytes past what the image needs, and the extra bytes are marked 0xA0
    // to 0xA9 so that the copy can be checked for them.
    DibHandle grown = GlobalReAlloc(d.release(), size + 10, GMEM_MOVEABLE | GMEM_ZEROINIT);
    ASSERT_NE(grown, nullptr);
    // release gave up d's ownership to GlobalReAlloc; the grown block is handed back to d.
    d.reset(grown);
    auto* p = static_cast<uint8_t*>(GlobalLock(grown));
    for (int i = 0; i < 10; ++i) p[size + i] = static_cast<uint8_t>(0xA0 + i);
    GlobalUnlock(grown);

    Dib copy(CopyDIB(d.get()));
    ASSERT_TRUE(copy);
    EXPECT_EQ(GlobalSize(copy.get()), size + 10);
    EXPECT_EQ(Snapshot(copy.get()).bytes, Snapshot(d.get()).bytes);
}

TEST(CopyDIBData, CopiesOnlyFromLargeEnoughSources) {
    struct Case {
        int sourceWidth, destinationWidth;
        int result;
    };
    // A 6-wide destination needs more than a 4-wide source has, so it is refused. An 8-wide source
    // can fill a 4-wide destination.
    const Case cases[] = {{4, 4, 1}, {8, 4, 1}, {4, 6, 0}};
    for (const Case& c : cases) {
        Dib source = PatternImage(c.sourceWidth, 4, 24);
        Dib destination(CreateDIB(static_cast<DWORD>(c.destinationWidth), 4, 24));
        const Snapshot before(destination.get());
        EXPECT_EQ(CopyDIBData(destination.get(), source.get()), c.result) << c.sourceWidth;
        const Snapshot after(destination.get());
        const Snapshot from(source.get());
        if (c.result) {
            // The destination's bytes must equal the same number of leading bytes of the source.
            EXPECT_TRUE(std::equal(after.bytes.begin(), after.bytes.end(), from.bytes.begin()));
        } else {
            // A refused copy leaves the destination unchanged.
            EXPECT_EQ(after.bytes, before.bytes);
        }
    }
    Dib d(CreateDIB(2, 2, 24));
    EXPECT_EQ(CopyDIBData(d.get(), nullptr), 0);
    EXPECT_EQ(CopyDIBData(nullptr, d.get()), 0);
}

TEST(GetDIBRGBQuad, PointsAtTheColourTableWhenThereIsOne) {
    Dib d8(CreateDIB(2, 2, 8));
    dibtest::SetEntry(d8.get(), 3, 10, 20, 30);
    RGBQUAD* table = GetDIBRGBQuad(d8.get());
    auto* block = static_cast<uint8_t*>(GlobalLock(d8.get()));
    // With a 40-byte header and no masks, the table starts right after the header.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(table), block + 40);
    GlobalUnlock(d8.get());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table[3].rgbRed, 10);
    EXPECT_EQ(table[3].rgbGreen, 20);
    EXPECT_EQ(table[3].rgbBlue, 30);

    Dib d24(CreateDIB(2, 2, 24));
    EXPECT_EQ(GetDIBRGBQuad(d24.get()), nullptr);
}

TEST(TrueColour, TwentyFourBitsOnly) {
    Dib d24 = PatternImage(3, 2, 24);
    Dib d32 = PatternImage(3, 2, 32);
    EXPECT_EQ(IsTrueColorDIB(d24.get()), 1);
    EXPECT_EQ(IsTrueColorDIB(d32.get()), 0);
    // A 24-bit image comes back as the same handle; a 32-bit image gives a new 24-bit image and
    // keeps the original.
    EXPECT_EQ(TrueColorDIB(d24.get()), d24.get());
    Dib converted(TrueColorDIB(d32.get()));
    ASSERT_TRUE(converted);
    EXPECT_NE(converted.get(), d32.get());
    EXPECT_EQ(GetDIBBitCount(converted.get()), 24);
}

TEST(IsValidDIB, NeedsTheWholeImageInTheBlock) {
    Dib d = PatternImage(5, 3, 24);
    EXPECT_EQ(IsValidDIB(d.get()), 1);
    const SIZE_T size = GlobalSize(d.get());
    // One byte short of the whole image is enough to fail the check.
    DibHandle shrunk = GlobalReAlloc(d.release(), size - 1, GMEM_MOVEABLE);
    ASSERT_NE(shrunk, nullptr);
    d.reset(shrunk);
    EXPECT_EQ(IsValidDIB(d.get()), 0);
    // Routines refuse such a block rather than read past it.
    EXPECT_EQ(DuplicateDIB(d.get(), 1), nullptr);
    EXPECT_EQ(GrayDIB(d.get()), 0);
}

TEST(AlphaPlanes, AreImageSizedZeroedCopies) {
    Dib d(CreateDIB(7, 3, 24));
    AlphaPlane a = AllocAlpha(d.get());
    ASSERT_NE(a, nullptr);
    // A 7 × 3 image gives 21 bytes, one per pixel, all starting at 0.
    for (int i = 0; i < 21; ++i) {
        EXPECT_EQ(a[i], 0);
        a[i] = static_cast<BYTE>(i * 3);
    }
    AlphaPlane b = DuplicateAlpha(d.get(), a);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(std::memcmp(a, b, 21), 0);
    EXPECT_EQ(DuplicateAlpha(d.get(), nullptr), nullptr);
    EXPECT_EQ(DuplicateAlpha(nullptr, a), nullptr);
    // A plane made for a smaller image is not read past its end.
    Dib larger(CreateDIB(70, 30, 24));
    // A 70 × 30 image would need 2100 bytes from a 21-byte plane.
    EXPECT_EQ(DuplicateAlpha(larger.get(), a), nullptr);
    FreeAlpha(a);
    FreeAlpha(b);

    // DIBAlloc gives zeroed bytes, and they are freed with FreeAlpha like a plane.
    auto* raw = static_cast<uint8_t*>(DIBAlloc(33));
    ASSERT_NE(raw, nullptr);
    for (int i = 0; i < 33; ++i) EXPECT_EQ(raw[i], 0);
    FreeAlpha(raw);
}

}  // namespace

namespace {

// Capture threads make, copy, convert and free images at the same time;
// these routines share no state, so every thread gets its own picture back.
TEST(Threads, CopiesOnManyThreadsStayApart) {
    struct Work {
        int seed;
        int wrong = 0;
    };
    auto run = [](Work* w) {
        for (int i = 0; i < 150; ++i) {
            Dib source(CreateDIB(7, 5, 8));
            for (uint32_t e = 0; e < 256; ++e)
                dibtest::SetEntry(source.get(), e, static_cast<uint8_t>(w->seed), static_cast<uint8_t>(e), static_cast<uint8_t>(i));
            for (int t = 0; t < 5; ++t)
                for (int x = 0; x < 7; ++x) dibtest::SetPixel(source.get(), x, t, static_cast<uint32_t>(x + 7 * t));
            Dib copy(DuplicateDIB(source.get(), 1));
            Dib wide(Duplicate24BitsDIB(copy.get()));
            const Snapshot s(wide.get());
            for (int t = 0; t < 5; ++t)
                for (int x = 0; x < 7; ++x)
                    if (s.pixel(x, t) != (static_cast<uint32_t>(w->seed) << 16 | static_cast<uint32_t>(x + 7 * t) << 8 |
                                          static_cast<uint32_t>(i)))
                        ++w->wrong;
        }
    };
    Work work[6];
    std::vector<std::thread> threads;
    for (int i = 0; i < 6; ++i) {
        // Seeds 1, 41, …, 201 differ for each thread, so one thread's picture showing up in
        // another's would be counted as wrong.
        work[i].seed = 40 * i + 1;
        threads.emplace_back(run, &work[i]);
    }
    for (std::thread& t : threads) t.join();
    for (int i = 0; i < 6; ++i) EXPECT_EQ(work[i].wrong, 0) << "thread " << i;
}

}  // namespace
