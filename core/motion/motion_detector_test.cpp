// The motion detector on synthetic frames: grey pictures whose blocks take
// chosen levels, so every block mean is known.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/motion/motion_detector.h"
#include "core/motion/motion_frame.h"
#include "core/view/view_context.h"

namespace {

// A pixel rectangle, y counted from the top of the picture, painted grey.
struct Patch {
    int x, y, w, h, level;
};

// A block, its row counted from the top of the picture.
using Block = std::pair<int, int>;  // column, row from the top

struct Step {
    int width, height;
    int level;                   // the whole picture
    std::vector<Patch> patches;  // painted over it
    int flag;                    // expected motionFlag
    // Expected spread marks; checked when `spread` is set.
    bool checkSpread = false;
    std::vector<Block> spread = {};
    // Expected background mean of one block, when block.first >= 0.
    Block block = {-1, -1};
    int background = 0;
    int sensitivity = 0;  // 0: the case's
};

struct Case {
    const char* name;
    int sensitivity;
    std::vector<Block> mask;  // masked blocks of a mask drawn on the first step's size
    std::vector<Step> steps;
};

// A bottom-up 24-bit frame: the pixel at (x, top-down y) is in memory row
// height - 1 - y.
struct Frame {
    int width, height;
    size_t stride;
    std::vector<uint8_t> bytes;
    Frame(int w, int h, int level)
        : width(w), height(h), stride(static_cast<size_t>(MotionFrameStride(w))), bytes(stride * h) {
        Fill({0, 0, w, h, level});
    }
    void Fill(const Patch& p) {
        for (int y = std::max(p.y, 0); y < std::min(p.y + p.h, height); ++y)
            for (int x = std::max(p.x, 0); x < std::min(p.x + p.w, width); ++x) {
                uint8_t* px = Pixel(x, y);
                px[0] = px[1] = px[2] = static_cast<uint8_t>(p.level);
            }
    }
    uint8_t* Pixel(int x, int yTop) { return &bytes[static_cast<size_t>(height - 1 - yTop) * stride + x * 3]; }
};

Patch BlockPatch(int column, int rowFromTop, int level) { return {column * 8, rowFromTop * 8, 8, 8, level}; }

std::set<Block> SpreadOf(const MotionDetector& d) {
    std::set<Block> marked;
    for (int r = 0; r < d.rows(); ++r)
        for (int c = 0; c < d.columns(); ++c)
            if (d.SpreadAt(r, c)) marked.insert({c, d.rows() - 1 - r});
    return marked;
}

std::vector<Block> Around(int column, int row, int columns, int rows) {
    std::vector<Block> out;
    for (int r = row - 1; r <= row + 1; ++r)
        for (int c = column - 1; c <= column + 1; ++c)
            if (r >= 0 && r < rows && c >= 0 && c < columns) out.push_back({c, r});
    return out;
}

const std::vector<Case> kCases = {
    {"FirstFrameThenStillScene", 15, {},
     {{160, 120, 90, {}, kMotionFirstFrame}, {160, 120, 90, {}, kMotionNone, true, {}}}},
    // A block jumping from 100 to 120 counts while the background creeps
    // towards it two levels a frame: distances 19, 17, 15, then 13.
    {"BrighteningAdaptsInThreeFrames", 15, {},
     {{160, 120, 100, {}, kMotionFirstFrame, false, {}, {4, 3}, 100},
      {160, 120, 100, {BlockPatch(4, 3, 120)}, kMotionDetected, true, Around(4, 3, 20, 15), {4, 3}, 102},
      {160, 120, 100, {BlockPatch(4, 3, 120)}, kMotionDetected, false, {}, {4, 3}, 104},
      {160, 120, 100, {BlockPatch(4, 3, 120)}, kMotionDetected, false, {}, {4, 3}, 106},
      {160, 120, 100, {BlockPatch(4, 3, 120)}, kMotionNone, true, {}, {4, 3}, 108}}},
    {"DarkeningAdaptsLikeBrightening", 15, {},
     {{160, 120, 120, {}, kMotionFirstFrame},
      {160, 120, 120, {BlockPatch(7, 9, 100)}, kMotionDetected, false, {}, {7, 9}, 118},
      {160, 120, 120, {BlockPatch(7, 9, 100)}, kMotionDetected, false, {}, {7, 9}, 116},
      {160, 120, 120, {BlockPatch(7, 9, 100)}, kMotionDetected, false, {}, {7, 9}, 114},
      {160, 120, 120, {BlockPatch(7, 9, 100)}, kMotionNone, false, {}, {7, 9}, 112}}},
    // One level of difference is noise: the background stays.
    {"NoiseLeavesBackground", 2, {},
     {{160, 120, 100, {}, kMotionFirstFrame},
      {160, 120, 100, {BlockPatch(1, 1, 101)}, kMotionNone, false, {}, {1, 1}, 100},
      {160, 120, 100, {BlockPatch(1, 1, 99)}, kMotionNone, false, {}, {1, 1}, 100}}},
    // The distance must reach the sensitivity: 2 at the low end, 80 at the top.
    {"SensitivityLimits", 2, {},
     {{160, 120, 100, {}, kMotionFirstFrame},
      {160, 120, 100, {BlockPatch(2, 2, 102)}, kMotionNone, false, {}, {2, 2}, 102},   // distance 1
      {160, 120, 100, {BlockPatch(2, 2, 105)}, kMotionDetected, false, {}, {2, 2}, 104},  // distance 2
      {160, 120, 100, {BlockPatch(9, 9, 181)}, kMotionDetected, false, {}, {9, 9}, 102, 80},  // 81 - 1
      {160, 120, 100, {BlockPatch(11, 9, 180)}, kMotionNone, false, {}, {11, 9}, 102, 80}}},  // 80 - 1
    {"SpreadAtTheCornersStaysInTheGrid", 15, {},
     {{160, 120, 60, {}, kMotionFirstFrame},
      {160, 120, 60, {BlockPatch(0, 0, 160)}, kMotionDetected, true, Around(0, 0, 20, 15)},
      {160, 120, 60, {BlockPatch(19, 14, 160)}, kMotionDetected, true, Around(19, 14, 20, 15)}}},
    // The masked block (5, 0) lies in the top row of the picture, which is
    // the last block row of the bottom-up frame. Its own change never
    // counts, even with all its neighbours changed; a change next to it
    // still spreads over it; the same column at the bottom is not masked.
    {"MaskSuppressesOnlyItsBlocks", 15, {{5, 0}},
     {{160, 120, 60, {}, kMotionFirstFrame},
      {160, 120, 60, {BlockPatch(5, 0, 160)}, kMotionNone, true, {}},
      {160, 120, 60, {BlockPatch(5, 14, 160)}, kMotionDetected, true, Around(5, 14, 20, 15)},
      {160, 120, 60, {{32, 0, 24, 16, 220}}, kMotionDetected, true,
       [] {
           std::vector<Block> b;
           for (int c = 3; c <= 7; ++c)
               for (int r = 0; r <= 2; ++r) b.push_back({c, r});
           return b;
       }()}}},
    // 641 pixels make 81 columns, the last one pixel wide; 101 rows make 13
    // block rows counted from the bottom, the top one 5 pixels high. Their
    // means are those of their own pixels.
    {"PartialBlocksHaveTheirOwnMeans", 15, {},
     {{641, 101, 50, {{640, 0, 1, 101, 200}, {0, 0, 641, 5, 210}}, kMotionFirstFrame, false, {}, {80, 5}, 200},
      {641, 101, 50, {{640, 0, 1, 101, 200}, {0, 0, 641, 5, 210}}, kMotionNone, false, {}, {10, 0}, 210},
      {641, 101, 50, {{640, 0, 1, 101, 200}, {0, 0, 641, 5, 210}}, kMotionNone, false, {}, {10, 1}, 50},
      {641, 101, 50, {{640, 0, 1, 101, 200}, {0, 0, 641, 5, 210}, {0, 5, 8, 8, 90}}, kMotionDetected, true,
       Around(0, 1, 81, 13), {79, 12}, 50}}},
    // Another size restarts detection, without the mask: the masked block
    // counts from the new background on.
    {"SizeChangeRestartsWithoutMask", 15, {{1, 1}},
     {{160, 120, 60, {}, kMotionFirstFrame},
      {168, 120, 60, {BlockPatch(1, 1, 160)}, kMotionNone},
      {168, 120, 60, {}, kMotionFirstFrame},
      {168, 120, 60, {BlockPatch(1, 1, 160)}, kMotionDetected, true, Around(1, 1, 21, 15)}}},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class DetectorTable : public ::testing::TestWithParam<Case> {};

TEST_P(DetectorTable, Frames) {
    const Case& c = GetParam();
    CameraRecord record{};
    record.motionSensitivity = c.sensitivity;
    MotionDetector detector(nullptr, &record);
    if (!c.mask.empty()) {
        const int w = c.steps[0].width, h = c.steps[0].height;
        const int columns = MotionBlockCount(w), rows = MotionBlockCount(h);
        std::unique_ptr<uint8_t[]> cells(new uint8_t[columns * rows]());
        for (const Block& b : c.mask) cells[b.second * columns + b.first] = 1;
        detector.SetMask(std::move(cells), columns, rows, w, h, 0);
    }
    for (size_t i = 0; i < c.steps.size(); ++i) {
        const Step& s = c.steps[i];
        SCOPED_TRACE("step " + std::to_string(i));
        record.motionSensitivity = s.sensitivity ? s.sensitivity : c.sensitivity;
        Frame frame(s.width, s.height, s.level);
        for (const Patch& p : s.patches) frame.Fill(p);
        const bool sizeChange = detector.width != 0 && (detector.width != s.width || detector.height != s.height);
        EXPECT_EQ(detector.DetectFrame(frame.bytes.data(), s.width, s.height, frame.stride, false), s.flag);
        EXPECT_EQ(detector.motionFlag, s.flag);
        EXPECT_EQ(detector.sizeRefused, sizeChange);
        if (sizeChange) {
            EXPECT_EQ(detector.mask(), nullptr);
            continue;
        }
        EXPECT_EQ(detector.columns(), MotionBlockCount(s.width));
        EXPECT_EQ(detector.rows(), MotionBlockCount(s.height));
        if (s.checkSpread) {
            const std::set<Block> want(s.spread.begin(), s.spread.end());
            EXPECT_EQ(SpreadOf(detector), want);
        }
        if (s.block.first >= 0) {
            EXPECT_EQ(detector.BackgroundAt(detector.rows() - 1 - s.block.second, s.block.first), s.background);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Motion, DetectorTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(MotionDetector, BlockCounts) {
    const struct {
        int pixels, blocks;
    } cases[] = {{1, 1}, {8, 1}, {9, 2}, {100, 13}, {480, 60}, {641, 81}, {30000, 3750}};
    for (const auto& c : cases) EXPECT_EQ(MotionBlockCount(c.pixels), c.blocks) << c.pixels;
    EXPECT_EQ(MotionFrameStride(641), 1924);
    EXPECT_EQ(MotionFrameStride(101), 304);
}

// With the display switch on, changed regions get red edges: a single
// changed block spreads to a 3 x 3 region whose outline is drawn; inside
// and outside it the picture stays as it was.
TEST(MotionDetector, OutlineDrawsTheRegionsEdges) {
    CameraRecord record{};
    record.motionSensitivity = 15;
    MotionDetector detector(nullptr, &record);
    Frame first(80, 80, 40);
    detector.DetectFrame(first.bytes.data(), 80, 80, first.stride, true);
    Frame moved(80, 80, 40);
    moved.Fill(BlockPatch(4, 4, 140));
    ASSERT_EQ(detector.DetectFrame(moved.bytes.data(), 80, 80, moved.stride, true), kMotionDetected);
    // The region covers pixels 24..47 in both directions (top-down).
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 80; ++x) {
            const bool inside = x >= 24 && x <= 47 && y >= 24 && y <= 47;
            const bool edge = inside && (x == 24 || x == 47 || y == 24 || y == 47);
            const uint8_t* p = moved.Pixel(x, y);
            const int level = x >= 32 && x < 40 && y >= 32 && y < 40 ? 140 : 40;
            ASSERT_EQ(p[2], edge ? 255 : level) << x << "," << y;
            ASSERT_EQ(p[1], level) << x << "," << y;
            ASSERT_EQ(p[0], level) << x << "," << y;
        }
}

// The outline of a region at the picture's edge runs along the picture's
// last pixel column and top row, also where those blocks are partial.
TEST(MotionDetector, OutlineFollowsPartialEdgeBlocks) {
    CameraRecord record{};
    record.motionSensitivity = 15;
    MotionDetector detector(nullptr, &record);
    Frame first(83, 77, 40);  // last column 3 pixels wide, top row 5 high
    detector.DetectFrame(first.bytes.data(), 83, 77, first.stride, true);
    Frame moved(83, 77, 40);
    moved.Fill({80, 0, 3, 5, 200});  // the top right block
    ASSERT_EQ(detector.DetectFrame(moved.bytes.data(), 83, 77, moved.stride, true), kMotionDetected);
    // The region: block columns 9 and 10 (x 72..82), the top two block rows
    // (y 0..4 and 5..12).
    EXPECT_EQ(moved.Pixel(82, 0)[2], 255);   // right and top edge of the picture
    EXPECT_EQ(moved.Pixel(82, 12)[2], 255);  // right edge, lowest row of the region
    EXPECT_EQ(moved.Pixel(72, 12)[2], 255);  // left and bottom edge of the region
    EXPECT_EQ(moved.Pixel(50, 0)[2], 40);    // the top row outside the region
    EXPECT_EQ(moved.Pixel(72, 13)[2], 40);   // below the region
    EXPECT_EQ(moved.Pixel(71, 6)[2], 40);    // left of it
    EXPECT_EQ(moved.Pixel(76, 6)[2], 40);    // inside it
}

TEST(MotionDetector, NothingWithoutAFrame) {
    CameraRecord record{};
    record.motionSensitivity = 15;
    MotionDetector detector(nullptr, &record);
    detector.motionFlag = kMotionDetected;
    EXPECT_EQ(detector.DetectFrame(nullptr, 100, 100, 300, false), kMotionNone);
    std::vector<uint8_t> row(300);
    EXPECT_EQ(detector.DetectFrame(row.data(), 101, 1, 300, false), kMotionNone);  // rows shorter than the width
    EXPECT_EQ(detector.width, 0);
    EXPECT_EQ(DetectMotion(&detector, nullptr), kMotionNone);
}

// A detector takes the record's sensitivity, put back to 15 outside 2..80.
TEST(MotionDetector, CreationKeepsSensitivityInRange) {
    const struct {
        int stored, kept;
    } cases[] = {{2, 2}, {80, 80}, {1, 15}, {81, 15}, {0, 15}, {-40, 15}, {33, 33}};
    auto view = std::make_unique<ViewContext>();
    for (const auto& c : cases) {
        std::memset(view.get(), 0, sizeof(ViewContext));
        view->record.motionSensitivity = c.stored;
        std::unique_ptr<MotionDetector> d(CreateMotionDetector(view.get()));
        ASSERT_TRUE(d);
        EXPECT_EQ(view->record.motionSensitivity, c.kept) << c.stored;
        EXPECT_EQ(d->sensitivity, c.kept);
        EXPECT_EQ(d->view, view.get());
        EXPECT_EQ(d->record, &view->record);
        EXPECT_EQ(d->mask(), nullptr);  // no macText, no mask file
    }
}

}  // namespace
