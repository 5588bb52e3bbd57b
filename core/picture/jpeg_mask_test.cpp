// The frames a masked camera hands to its recording and event library:
// the zones hidden as the view shows them, every block no zone touches with
// the camera's own coefficients, the mark of the mask, nothing else of the
// camera's segments; on frames from a real encoder (optimised tables) and
// libjpeg's (standard tables, grey, restart markers, progressive).
#include "core/picture/jpeg_mask.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "core/calib/mask_zones.h"
#include "tests/picture_test_support.h"

namespace {

// Every coefficient block of a JPEG, as libjpeg reads them.
struct Coefficients {
    bool ok = false;
    int maxH = 1, maxV = 1;
    struct Component {
        int h = 1, v = 1, widthInBlocks = 0, heightInBlocks = 0;
        struct Block {
            JCOEF c[DCTSIZE2];
        };
        std::vector<Block> blocks;
    };
    std::vector<Component> components;
};

struct Jump {
    jpeg_error_mgr base;
    jmp_buf jump;
};

void JumpOut(j_common_ptr cinfo) { longjmp(reinterpret_cast<Jump*>(cinfo->err)->jump, 1); }

void ReadCoefficientsInto(const Bytes* jpeg, Coefficients* out) {
    jpeg_decompress_struct cinfo;
    Jump err;
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = JumpOut;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        out->ok = false;
        return;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, jpeg->data(), static_cast<unsigned long>(jpeg->size()));
    jpeg_read_header(&cinfo, TRUE);
    jvirt_barray_ptr* arrays = jpeg_read_coefficients(&cinfo);
    out->maxH = cinfo.max_h_samp_factor;
    out->maxV = cinfo.max_v_samp_factor;
    out->components.resize(static_cast<size_t>(cinfo.num_components));
    for (int ci = 0; ci < cinfo.num_components; ++ci) {
        Coefficients::Component& c = out->components[static_cast<size_t>(ci)];
        c.h = cinfo.comp_info[ci].h_samp_factor;
        c.v = cinfo.comp_info[ci].v_samp_factor;
        c.widthInBlocks = static_cast<int>(cinfo.comp_info[ci].width_in_blocks);
        c.heightInBlocks = static_cast<int>(cinfo.comp_info[ci].height_in_blocks);
        for (int by = 0; by < c.heightInBlocks; ++by) {
            JBLOCKARRAY row = (*cinfo.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&cinfo), arrays[ci],
                                                               static_cast<JDIMENSION>(by), 1, FALSE);
            for (int bx = 0; bx < c.widthInBlocks; ++bx) {
                Coefficients::Component::Block block;
                std::memcpy(block.c, row[0][bx], sizeof block.c);
                c.blocks.push_back(block);
            }
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    out->ok = true;
}

Coefficients ReadCoefficients(const Bytes& jpeg) {
    Coefficients c;
    ReadCoefficientsInto(&jpeg, &c);
    return c;
}

// A picture's zones: its grid and the cells of a few rectangles.
struct Zones {
    MaskZoneState state{};
    Zones(int width, int height, int type) {
        state.type = type;
        LayoutMaskGrid(state, width, height);
    }
    void Set(int row0, int column0, int row1, int column1) {
        sums_.clear();
        for (int r = row0; r <= row1; ++r)
            for (int c = column0; c <= column1; ++c) state.cells[r * kMaskGridSide + c] = 1;
    }
    PictureZones View() const {
        return PictureZones{state.width, state.height, state.columnWidths, state.rowHeights, state.cells};
    }
    // The picture as the view shows it: the zones applied.
    BgrImage Apply(const BgrImage& image) const {
        BgrImage out = image;
        // The grid walks bottom-up DIB rows; a top-down image is the same
        // walk read from the other end.
        const int stride = image.width * 3;
        std::vector<uint8_t> bottomUp(out.pixels.size());
        for (int y = 0; y < image.height; ++y)
            std::memcpy(&bottomUp[static_cast<size_t>(image.height - 1 - y) * stride],
                        &out.pixels[static_cast<size_t>(y) * stride], static_cast<size_t>(stride));
        MaskZoneState s = state;
        s.stride = stride;
        ApplyMaskGrid(s, s.cells, bottomUp.data(), image.width, image.height, stride);
        for (int y = 0; y < image.height; ++y)
            std::memcpy(&out.pixels[static_cast<size_t>(y) * stride],
                        &bottomUp[static_cast<size_t>(image.height - 1 - y) * stride], static_cast<size_t>(stride));
        return out;
    }
    // Masked pixels in the square [x0, x1) x [y0, y1); pixels outside the
    // picture count as their nearest one inside.
    long MaskedIn(int x0, int y0, int x1, int y1) const {
        Summed();
        long total = 0;
        for (int y = y0; y < y1; ++y) {
            const int cy = y < 0 ? 0 : y >= state.height ? state.height - 1 : y;
            const auto row = [&](int x) {
                const int cx = x < 0 ? 0 : x > state.width ? state.width : x;
                return sums_[static_cast<size_t>(cy) * (state.width + 1) + cx];
            };
            // Columns past the edges repeat the edge column.
            const int l = x0 < 0 ? 0 : x0, r = x1 > state.width ? state.width : x1;
            if (l < r) total += row(r) - row(l);
            if (x0 < 0) total += static_cast<long>(-x0) * (row(1) - row(0));
            if (x1 > state.width)
                total += static_cast<long>(x1 - state.width) * (row(state.width) - row(state.width - 1));
        }
        return total;
    }
    // Every pixel within `margin` of (x, y) is masked.
    bool Deep(int x, int y, int margin) const {
        const int side = 2 * margin + 1;
        return MaskedIn(x - margin, y - margin, x + margin + 1, y + margin + 1) == static_cast<long>(side) * side;
    }
    // No pixel within `margin` of (x, y) is masked.
    bool Far(int x, int y, int margin) const {
        return MaskedIn(x - margin, y - margin, x + margin + 1, y + margin + 1) == 0;
    }
    bool Touches(int x0, int y0, int x1, int y1) const {
        if (x0 >= state.width || y0 >= state.height) return false;
        return MaskedIn(x0, y0, x1 < state.width ? x1 : state.width, y1 < state.height ? y1 : state.height) > 0;
    }

private:
    // Row-wise running sums of the masked pixels.
    void Summed() const {
        if (!sums_.empty()) return;
        sums_.assign(static_cast<size_t>(state.width + 1) * state.height, 0);
        int top = 0;
        for (int r = 0; r < kMaskGridSide; ++r) {
            for (int y = top; y < top + state.rowHeights[r]; ++y) {
                int left = 0;
                long* row = &sums_[static_cast<size_t>(y) * (state.width + 1)];
                for (int c = 0; c < kMaskGridSide; ++c) {
                    for (int x = left; x < left + state.columnWidths[c]; ++x)
                        row[x + 1] = row[x] + (state.cells[r * kMaskGridSide + c] ? 1 : 0);
                    left += state.columnWidths[c];
                }
            }
            top += state.rowHeights[r];
        }
    }
    mutable std::vector<long> sums_;
};

PicturePixels PixelsOf(const BgrImage& image) {
    return PicturePixels{image.pixels.data(), image.width * 3, false, image.width, image.height};
}

Bytes MaskedFrame(JpegMasker& masker, const Bytes& jpeg, const BgrImage& shown, const Zones& zones,
                  JpegMasker::Way* way = nullptr) {
    uint8_t packed[kMaskPackedBytes];
    PackMaskCells(zones.state.cells, packed);
    const bool ok = masker.Mask(jpeg.data(), jpeg.size(), PixelsOf(shown), zones.View(), zones.state.type, packed);
    EXPECT_TRUE(ok);
    if (way) *way = masker.way();
    return ok ? Bytes(masker.data(), masker.data() + masker.size()) : Bytes();
}

struct FrameCase {
    const char* name;
    Bytes (*make)();
    JpegMasker::Way way;
};

Bytes CameraFrame() { return ReadFixture("scene_420_1280x960.jpg"); }
Bytes Frame422() { return ReadFixture("scene_422_333x241.jpg"); }
Bytes Frame444() { return ReadFixture("scene_444_640x480.jpg"); }
Bytes StandardTables() { return MakeJpeg(MakeScene(640, 480), JpegMakeOptions{}); }
Bytes Grey() {
    JpegMakeOptions o;
    o.grey = true;
    return MakeJpeg(MakeScene(321, 243), o);
}
Bytes RestartRows() {
    JpegMakeOptions o;
    o.restartRows = 1;
    return MakeJpeg(MakeScene(403, 300), o);
}
Bytes RestartBlocks() {
    JpegMakeOptions o;
    o.restartBlocks = 7;
    return MakeJpeg(MakeScene(330, 251), o);
}
Bytes Progressive() {
    JpegMakeOptions o;
    o.progressive = true;
    return MakeJpeg(MakeScene(320, 240), o);
}

const FrameCase kFrames[] = {
    {"camera frame 1280 x 960 (optimised tables)", CameraFrame, JpegMasker::Way::spliced},
    {"4:2:2, 333 x 241", Frame422, JpegMasker::Way::spliced},
    {"4:4:4, 640 x 480", Frame444, JpegMasker::Way::spliced},
    {"standard tables", StandardTables, JpegMasker::Way::spliced},
    {"grey, 321 x 243", Grey, JpegMasker::Way::spliced},
    {"restart marker every MCU row", RestartRows, JpegMasker::Way::spliced},
    {"restart marker every 7 MCUs", RestartBlocks, JpegMasker::Way::spliced},
    {"progressive", Progressive, JpegMasker::Way::coefficients},
};

// Black zones: hidden in the frame handed on, the rest the camera's own
// blocks, the mark naming type and cells.
TEST(JpegMask, ZonesAreHiddenAndEveryOtherBlockIsTheCamerasOwn) {
    JpegMasker masker;  // one for all frames, as a capture thread keeps it
    for (const FrameCase& fc : kFrames) {
        SCOPED_TRACE(fc.name);
        const Bytes source = fc.make();
        BgrImage decoded;
        ASSERT_TRUE(ReferenceDecode(source, &decoded));
        Zones zones(decoded.width, decoded.height, kMaskOn);
        zones.Set(3, 4, 9, 13);
        zones.Set(20, 0, 22, 2);
        zones.Set(31, 31, 31, 31);
        JpegMasker::Way way;
        const Bytes masked = MaskedFrame(masker, source, zones.Apply(decoded), zones, &way);
        EXPECT_EQ(way, fc.way);

        BgrImage back;
        ASSERT_TRUE(ReferenceDecode(masked, &back));
        ASSERT_EQ(back.width, decoded.width);
        ASSERT_EQ(back.height, decoded.height);
        int hiddenWorst = 0, awaySame = 0, away = 0;
        for (int y = 0; y < back.height; ++y)
            for (int x = 0; x < back.width; ++x) {
                const uint8_t* p = back.Pixel(x, y);
                if (zones.Deep(x, y, 16)) {
                    // Sixteen pixels inside a zone: past any block that
                    // also holds picture.
                    for (int c = 0; c < 3; ++c) hiddenWorst = std::max<int>(hiddenWorst, p[c]);
                } else if (zones.Far(x, y, 24)) {
                    ++away;
                    awaySame += std::memcmp(p, decoded.Pixel(x, y), 3) == 0;
                }
            }
        EXPECT_LE(hiddenWorst, 2) << "the zones are black";
        EXPECT_EQ(awaySame, away) << "away from the zones the picture is the camera's";

        // Block by block: those no zone touches are the camera's.
        const Coefficients before = ReadCoefficients(source), after = ReadCoefficients(masked);
        ASSERT_TRUE(before.ok && after.ok);
        ASSERT_EQ(before.components.size(), after.components.size());
        for (size_t ci = 0; ci < before.components.size(); ++ci) {
            const auto& b = before.components[ci];
            const auto& a = after.components[ci];
            const int sx = before.maxH / b.h, sy = before.maxV / b.v;
            size_t kept = 0, untouched = 0;
            for (int by = 0; by < b.heightInBlocks; ++by)
                for (int bx = 0; bx < b.widthInBlocks; ++bx) {
                    if (zones.Touches(bx * 8 * sx, by * 8 * sy, (bx + 1) * 8 * sx, (by + 1) * 8 * sy)) continue;
                    const size_t i = static_cast<size_t>(by) * b.widthInBlocks + bx;
                    ++untouched;
                    kept += std::memcmp(b.blocks[i].c, a.blocks[i].c, sizeof b.blocks[i].c) == 0;
                }
            EXPECT_EQ(kept, untouched) << "component " << ci;
        }

        RecordedMaskMark mark{};
        ASSERT_TRUE(FindRecordedMask(masked.data(), masked.size(), &mark));
        EXPECT_EQ(mark.type, kMaskOn);
        uint8_t cells[kMaskCellCount];
        UnpackMaskCells(mark.cells, cells);
        EXPECT_EQ(std::memcmp(cells, zones.state.cells, sizeof cells), 0);
        EXPECT_FALSE(FindRecordedMask(source.data(), source.size(), nullptr));
    }
}

// A zone at half strength is the picture the view shows: each byte halved
// once; the rewritten MCUs and libjpeg's own coefficient rewriting agree
// exactly on a frame with the standard tables.
TEST(JpegMask, ShadedZonesAreThePictureShownAndBothWaysAgree) {
    const Bytes source = MakeJpeg(MakeScene(640, 480), JpegMakeOptions{});
    BgrImage decoded;
    ASSERT_TRUE(ReferenceDecode(source, &decoded));
    const int half = kMaskOn | (1 << kMaskStrengthShift);
    Zones zones(640, 480, half);
    zones.Set(2, 2, 12, 20);
    const BgrImage shown = zones.Apply(decoded);
    JpegMasker masker;
    JpegMasker::Way way;
    const Bytes spliced = MaskedFrame(masker, source, shown, zones, &way);
    EXPECT_EQ(way, JpegMasker::Way::spliced);

    // The same frame with a segment the rewriting of MCUs does not take (an
    // arithmetic-coding table, harmless here) goes libjpeg's way.
    Bytes other = source;
    size_t scan = 0;
    for (size_t i = 2; i + 1 < other.size() && !scan; ++i)
        if (other[i] == 0xFF && other[i + 1] == 0xDA) scan = i;
    ASSERT_NE(scan, 0u);
    const uint8_t dac[] = {0xFF, 0xCC, 0x00, 0x02};
    other.insert(other.begin() + static_cast<ptrdiff_t>(scan), dac, dac + sizeof dac);
    const Bytes rewritten = MaskedFrame(masker, other, shown, zones, &way);
    EXPECT_EQ(way, JpegMasker::Way::coefficients);

    BgrImage a, b;
    ASSERT_TRUE(ReferenceDecode(spliced, &a));
    ASSERT_TRUE(ReferenceDecode(rewritten, &b));
    EXPECT_EQ(a.pixels, b.pixels) << "both ways code the same blocks";

    // Inside the zone: the shown (halved) picture, not the camera's and not
    // a quarter of it.
    double toShown = 0, toHalf = 0;
    int n = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            if (!zones.Deep(x, y, 16)) continue;
            for (int c = 0; c < 3; ++c) {
                toShown += std::abs(a.Pixel(x, y)[c] - shown.Pixel(x, y)[c]);
                toHalf += std::abs(a.Pixel(x, y)[c] - (decoded.Pixel(x, y)[c] >> 1));
            }
            ++n;
        }
    ASSERT_GT(n, 1000);
    EXPECT_LT(toShown / (3 * n), 2.0);
    EXPECT_LT(toHalf / (3 * n), 2.0);
}

// What a camera puts around its picture (a thumbnail in an APP1 segment, a
// comment, a mark of its own making) does not reach a masked frame; a mark
// is found only among the segments before the scan, and can be taken out.
TEST(JpegMask, OnlyTheMarkGoesWithAMaskedFrame) {
    const Bytes plain = MakeJpeg(MakeScene(320, 240), JpegMakeOptions{});
    // A thumbnail: the whole picture again, as some cameras send it.
    Bytes thumbnailSegment = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
    thumbnailSegment.insert(thumbnailSegment.end(), plain.begin(), plain.end());
    thumbnailSegment[2] = static_cast<uint8_t>((thumbnailSegment.size() - 2) >> 8);
    thumbnailSegment[3] = static_cast<uint8_t>(thumbnailSegment.size() - 2);
    const uint8_t comment[] = {0xFF, 0xFE, 0x00, 0x07, 'G', 'a', 't', 'e', '!'};
    uint8_t forged[kRecordedMaskSegmentSize];
    uint8_t allCells[kMaskPackedBytes];
    std::memset(allCells, 0xFF, sizeof allCells);
    MakeRecordedMaskSegment(kMaskOn, allCells, forged);
    Bytes source(plain.begin(), plain.begin() + 2);
    source.insert(source.end(), thumbnailSegment.begin(), thumbnailSegment.end());
    source.insert(source.end(), comment, comment + sizeof comment);
    source.insert(source.end(), forged, forged + sizeof forged);
    source.insert(source.end(), plain.begin() + 2, plain.end());
    RecordedMaskMark mark{};
    ASSERT_TRUE(FindRecordedMask(source.data(), source.size(), &mark)) << "a camera may claim anything";

    BgrImage decoded;
    ASSERT_TRUE(ReferenceDecode(source, &decoded));
    Zones zones(320, 240, kMaskOn);
    zones.Set(0, 0, 3, 3);
    JpegMasker masker;
    const Bytes masked = MaskedFrame(masker, source, zones.Apply(decoded), zones);
    int app1 = 0, comments = 0;
    for (size_t i = 2; i + 3 < masked.size();) {
        if (masked[i] != 0xFF || masked[i + 1] == 0xDA) break;
        app1 += masked[i + 1] == 0xE1;
        comments += masked[i + 1] == 0xFE;
        i += 2 + (static_cast<size_t>(masked[i + 2]) << 8 | masked[i + 3]);
    }
    EXPECT_EQ(app1, 0) << "no thumbnail of the scene";
    EXPECT_EQ(comments, 1) << "the mark alone";
    ASSERT_TRUE(FindRecordedMask(masked.data(), masked.size(), &mark));
    EXPECT_EQ(mark.cells[0], 0x0F) << "the mark of this masking, not the camera's";

    // Taken out of the camera's frame: the rest stays byte for byte.
    Bytes stripped(source.size());
    stripped.resize(StripRecordedMask(source.data(), source.size(), stripped.data()));
    EXPECT_EQ(stripped.size(), source.size() - kRecordedMaskSegmentSize);
    EXPECT_FALSE(FindRecordedMask(stripped.data(), stripped.size(), nullptr));
    EXPECT_EQ(StripRecordedMask(plain.data(), plain.size(), stripped.data()), 0u) << "nothing to take";

    // A mark behind the scan, or in a segment running past the end, is none.
    Bytes late = plain;
    late.insert(late.end() - 2, forged, forged + sizeof forged);
    EXPECT_FALSE(FindRecordedMask(late.data(), late.size(), nullptr));
    for (size_t cut = 0; cut < sizeof forged; ++cut) {
        Bytes truncated(source.begin(),
                        source.begin() + static_cast<ptrdiff_t>(2 + thumbnailSegment.size() + sizeof comment + cut));
        EXPECT_FALSE(FindRecordedMask(truncated.data(), truncated.size(), nullptr)) << cut;
    }
}

// A frame of another size than the picture shown cannot be changed block
// by block: the picture is coded whole, with the mark.
TEST(JpegMask, AFrameOfAnotherSizeIsCodedWhole) {
    const Bytes source = MakeJpeg(MakeScene(320, 240), JpegMakeOptions{});
    BgrImage shown = MakeScene(330, 250);
    Zones zones(330, 250, kMaskOn);
    zones.Set(5, 5, 10, 10);
    shown = zones.Apply(shown);
    JpegMasker masker;
    JpegMasker::Way way;
    const Bytes masked = MaskedFrame(masker, source, shown, zones, &way);
    EXPECT_EQ(way, JpegMasker::Way::whole);
    BgrImage back;
    ASSERT_TRUE(ReferenceDecode(masked, &back));
    EXPECT_EQ(back.width, 330);
    EXPECT_TRUE(FindRecordedMask(masked.data(), masked.size(), nullptr));
    int worst = 0;
    for (int y = 0; y < 250; ++y)
        for (int x = 0; x < 330; ++x)
            if (zones.Deep(x, y, 4))
                for (int c = 0; c < 3; ++c) worst = std::max<int>(worst, back.Pixel(x, y)[c]);
    EXPECT_LE(worst, 4);
}

}  // namespace
