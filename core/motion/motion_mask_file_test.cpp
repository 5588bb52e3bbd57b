// The motion mask file: its layout, what is refused, its name, and the
// round trip through the Temp folder into a detector.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/motion/mask_cells.h"
#include "core/motion/motion_detector.h"
#include "core/motion/motion_frame.h"
#include "core/motion/motion_mask_file.h"
#include "core/startup/module_folder.h"
#include "core/view/base64.h"
#include "core/view/record_text.h"
#include "core/view/view_context.h"
#include "tests/support/temp_folder.h"

namespace {

using zentri_test::FileExists;
using zentri_test::ReadWholeFile;
using zentri_test::TempFolder;
using zentri_test::WriteWholeFile;

// Builds a grid stored row by row from the top, with each listed (column, row) set to 1; Cells(13,
// 10, {{12, 9}}) sets index 9 * 13 + 12 = 129, the last cell.
std::vector<uint8_t> Cells(int columns, int rows, std::initializer_list<std::pair<int, int>> masked) {
    std::vector<uint8_t> cells(static_cast<size_t>(columns) * rows);
    for (auto [c, r] : masked) cells[static_cast<size_t>(r) * columns + c] = 1;
    return cells;
}

// The whole field is cleared before the text is stored, so no bytes of an earlier text remain
// after the new terminator.
void SetMac(CameraRecord& record, const char* address) {
    char text[kBase64EncodedSize];
    EncodeBase64Text(address, std::strlen(address), text, sizeof text);
    std::memset(record.macText, 0, sizeof record.macText);
    SetFieldText(record.macText, text);
}

TEST(MotionMaskFile, LayoutIsLittleEndianHeaderThenCells) {
    // 100 x 80 gives ((100 - 1) >> 3) + 1 = 13 columns and ((80 - 1) >> 3) + 1 = 10 rows, so 130
    // cells follow the 20-byte header.
    const auto cells = Cells(13, 10, {{0, 0}, {12, 9}});
    const auto bytes = BuildMotionMaskFile(MotionMaskHeaderFor(61, 100, 80), cells.data());
    ASSERT_EQ(bytes.size(), 20u + 130u);
    // Each int32 is low byte first: 61, 100, 80, 13 and 10, each followed by three zero bytes.
    const uint8_t head[20] = {61, 0, 0, 0, 100, 0, 0, 0, 80, 0, 0, 0, 13, 0, 0, 0, 10, 0, 0, 0};
    EXPECT_EQ(std::memcmp(bytes.data(), head, 20), 0);
    EXPECT_EQ(bytes[20], 1);         // top left block
    EXPECT_EQ(bytes[20 + 129], 1);   // bottom right block
    EXPECT_EQ(bytes[21], 0);
}

TEST(MotionMaskFile, HeaderMustFitTheCamera) {
    // A width of 641 needs ((641 - 1) >> 3) + 1 = 81 columns, one more than 640 would, so 80
    // columns is refused; 30000 gives 3750 and 30001 gives 3751.
    const struct {
        const char* name;
        MotionMaskFileHeader header;
        bool accepted;
    } cases[] = {
        {"fits", {7, 641, 480, 81, 60}, true},
        {"smallest", {7, 100, 100, 13, 13}, true},
        {"largest", {7, 30000, 30000, 3750, 3750}, true},
        {"other camera type", {8, 641, 480, 81, 60}, false},
        {"narrow", {7, 99, 480, 13, 60}, false},
        {"low", {7, 641, 99, 81, 13}, false},
        {"too wide", {7, 30001, 480, 3751, 60}, false},
        {"too high", {7, 641, 30001, 81, 3751}, false},
        {"negative", {7, -641, 480, 81, 60}, false},
        {"columns of another width", {7, 641, 480, 80, 60}, false},
        {"rows of another height", {7, 641, 480, 81, 61}, false},
        {"huge grid", {7, 641, 480, 0x7fffffff, 0x7fffffff}, false},
    };
    // Every case is checked against camera type 7, so the "other camera type" case differs from
    // "fits" only in its type.
    for (const auto& c : cases) EXPECT_EQ(MotionMaskHeaderAccepted(c.header, 7), c.accepted) << c.name;
}

TEST(MotionMaskFile, ParseRefusesWhatDoesNotFit) {
    const auto cells = Cells(13, 13, {{3, 4}});
    // 100 x 100 is the smallest accepted size: a 13 x 13 grid and a file of 20 + 169 = 189 bytes.
    const auto good = BuildMotionMaskFile(MotionMaskHeaderFor(5, 100, 100), cells.data());
    // A trailing byte must still parse, since only columns x rows cells after the header are read.
    auto longer = good;
    longer.push_back(9);
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        bool accepted;
    } cases[] = {
        {"whole", good, true},
        {"with bytes after the cells", longer, true},
        {"last cell missing", std::vector<uint8_t>(good.begin(), good.end() - 1), false},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 20), false},
        {"header cut", std::vector<uint8_t>(good.begin(), good.begin() + 19), false},
        {"empty", {}, false},
    };
    for (const auto& c : cases) {
        MotionMaskFileHeader h{};
        const uint8_t* body = nullptr;
        const bool ok = ParseMotionMaskFile(c.bytes.data(), c.bytes.size(), 5, &h, &body);
        EXPECT_EQ(ok, c.accepted) << c.name;
        if (ok) {
            // The cells pointer points into the given bytes, right after the 20-byte header, not
            // into a copy.
            EXPECT_EQ(body, c.bytes.data() + 20) << c.name;
            EXPECT_EQ(h.columns, 13);
            // The masked block at column 3, row 4 sits at 4 * 13 + 3 = 55 from the first cell.
            EXPECT_EQ(body[4 * 13 + 3], 1);
        }
    }
    MotionMaskFileHeader h{};
    const uint8_t* body = nullptr;
    // The same good bytes are refused when the caller's camera type is 6 rather than the 5 they
    // were built with.
    EXPECT_FALSE(ParseMotionMaskFile(good.data(), good.size(), 6, &h, &body)) << "another camera type";
}

// Only the Base64 text of a 17-character address names a file; anything
// that could reach outside the Temp folder names none.
TEST(MotionMaskFile, NameOnlyFromAnAddressText) {
    char encoded[kBase64EncodedSize];
    // 17 bytes make five full groups of three plus two bytes left over: six groups of four, 24
    // characters, with the last group padded by a single '='.
    EncodeBase64Text("00:1a:2B:3c:4D:5e", 17, encoded, sizeof encoded);
    const struct {
        const char* name;
        std::string macText;
        bool named;
    } cases[] = {
        {"address", encoded, true},
        {"any 17 characters", "QUJDREVGR0hJSktMTU5PUFE=", true},
        {"empty", "", false},
        {"twelve characters", "MDAxQTJCM0M0RDVF", false},
        {"parent folder", "..\\..\\..\\Windows\\win.ini", false},
        {"absolute path", "C:\\boot.ini\\aaaaaaaaaaaa=", false},
        {"slash", "QUJDREVGR0hJSktMTU5PUF/=", false},
        {"dot", "QUJDREVGR0hJSktMTU5PUF.=", false},
        {"no padding", "QUJDREVGR0hJSktMTU5PUFFS", false},
        {"two padding", "QUJDREVGR0hJSktMTU5PUQ==", false},
        {"one too long", "QUJDREVGR0hJSktMTU5PUFFSa=", false},
        {"whole field, no terminator", std::string(40, 'A'), false},
    };
    for (const auto& c : cases) {
        CameraRecord record{};
        // The record starts zeroed, so any shorter text stays terminated; a text as long as the
        // field is copied with no terminator, and the name must then be refused.
        std::memcpy(record.macText, c.macText.data(), std::min(c.macText.size(), sizeof record.macText));
        char name[64] = "unchanged";
        EXPECT_EQ(MotionMaskFileName(record, name, sizeof name), c.named) << c.name;
        if (c.named) {
            EXPECT_EQ(std::string(name), c.macText) << c.name;
        }
    }
}

TEST(MaskCells, FillGrowsTheRectangleAndStaysInTheGrid) {
    const struct {
        const char* name;
        int x0, y0, x1, y1;
        std::vector<std::pair<int, int>> filled;  // column, row from the top
    } cases[] = {
        // 4 to the left and top, 3 to the right and bottom: 12..19 is block 1 and 2.
        {"point inside a block", 16, 16, 16, 16, {{1, 1}, {2, 1}, {1, 2}, {2, 2}}},
        {"point at a block's middle", 20, 20, 20, 20, {{2, 2}}},
        {"corner, clamped at 0", 1, 1, 0, 0, {{0, 0}}},
        {"reversed corners", 28, 12, 20, 20, {{2, 1}, {3, 1}, {2, 2}, {3, 2}}},
        {"past the grid", 92, 92, 200, 200, {{11, 11}, {12, 11}, {11, 12}, {12, 12}}},
        {"left of the picture", -50, 20, -20, 20, {}},
    };
    for (const auto& c : cases) {
        // Each case starts from an empty 13 x 13 grid, the grid of a 100 x 100 frame.
        std::vector<uint8_t> cells(13 * 13);
        FillMaskBlocks(cells.data(), 13, 13, c.x0, c.y0, c.x1, c.y1, 1);
        std::vector<uint8_t> want(13 * 13);
        for (auto [col, row] : c.filled) want[row * 13 + col] = 1;
        EXPECT_EQ(cells, want) << c.name;
        // AnyMaskedBlock must agree with whether the case filled anything, so a rectangle wholly
        // left of the picture counts as no mask.
        EXPECT_EQ(AnyMaskedBlock(cells.data(), 13, 13), !c.filled.empty()) << c.name;
    }
    // A value of 0 clears: 0..40 grown by 4 and 3 is clamped at 0 and reaches pixel 43, which is
    // block 5, so block (5, 5) is cleared and (6, 6) stays masked.
    std::vector<uint8_t> cells(13 * 13, 1);
    FillMaskBlocks(cells.data(), 13, 13, 0, 0, 40, 40, 0);
    EXPECT_EQ(cells[0], 0);
    EXPECT_EQ(cells[5 * 13 + 5], 0);
    EXPECT_EQ(cells[6 * 13 + 6], 1);
}

TEST(MaskCells, ShadingDarkensMaskedBlocksRedFromTheTop) {
    // 10 x 10 pixels: blocks of 8 and 2 both ways; the top left block is
    // masked, which holds the top 8 memory rows (rows 2..9).
    const int w = 10, h = 10;
    const size_t stride = MotionFrameStride(w);
    std::vector<uint8_t> source(stride * h, 0);
    for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(100 + i % 3 * 40);  // b 100, g 140, r 180
    std::vector<uint8_t> target(stride * h, 7);
    const auto cells = Cells(2, 2, {{0, 0}});
    // The target starts as 7 everywhere, so the check that unmasked bytes equal the source shows
    // they were copied, not just left alone.
    ShadeMaskedRows(source.data(), target.data(), w, h, stride, cells.data(), 2, 2);
    for (int memoryRow = 0; memoryRow < h; ++memoryRow)
        for (int x = 0; x < w; ++x) {
            const uint8_t* s = &source[memoryRow * stride + x * 3];
            const uint8_t* t = &target[memoryRow * stride + x * 3];
            // Memory rows run from the bottom of the picture: the top block's picture rows 0..7
            // are memory rows 2..9, and only pixel columns 0..7.
            const bool masked = memoryRow >= 2 && x < 8;
            for (int k = 0; k < 3; ++k) {
                // Masked bytes are halved and red also gets its top bit: blue 100 becomes 50,
                // green 140 becomes 70, red 180 becomes 90 | 128 = 218.
                const int want = masked ? (k == 2 ? (s[k] >> 1) | 0x80 : s[k] >> 1) : s[k];
                ASSERT_EQ(t[k], want) << memoryRow << "," << x << "," << k;
            }
        }
}

class MaskFileRoundTrip : public ::testing::Test {
protected:
    void SetUp() override {
        std::snprintf(saved_, sizeof saved_, "%s", g_moduleFolder);
        // Points the module folder at a fresh temporary folder, so the mask file lands in its Temp
        // subfolder; TearDown puts the saved folder back.
        std::snprintf(g_moduleFolder, sizeof g_moduleFolder, "%s", folder_.path().c_str());
        view_ = std::make_unique<ViewContext>();
        // Zero-filled, so every record field not set below is zero.
        std::memset(view_.get(), 0, sizeof(ViewContext));
        view_->record.cameraType = 61;
        view_->record.motionSensitivity = 20;
        SetMac(view_->record, "00:1A:2B:3C:4D:5E");
        char name[64];
        ASSERT_TRUE(MotionMaskFileName(view_->record, name, sizeof name));
        // The expected path is the Temp folder below the module folder plus the name derived from
        // the record.
        path_ = folder_.File("Temp") + "\\" + name;
    }
    void TearDown() override { std::snprintf(g_moduleFolder, sizeof g_moduleFolder, "%s", saved_); }

    // Each call makes a new detector, which reads the mask file as it is at that moment.
    std::unique_ptr<MotionDetector> Detector() { return std::unique_ptr<MotionDetector>(CreateMotionDetector(view_.get())); }

    TempFolder folder_;
    char saved_[300];
    std::unique_ptr<ViewContext> view_;
    std::string path_;
};

// The Temp folder is made when missing; the detector reads the mask back
// with the frame size it was drawn on.
TEST_F(MaskFileRoundTrip, WrittenMaskIsReadByANewDetector) {
    // 641 x 480 needs 81 x 60 blocks; the two corners and one block in the middle are masked.
    const auto cells = Cells(81, 60, {{0, 0}, {80, 59}, {40, 30}});
    ASSERT_FALSE(FileExists(folder_.File("Temp")));
    ASSERT_TRUE(WriteMotionMaskFile(view_->record, 641, 480, cells.data()));
    // 20 + 81 x 60 = 4880 bytes.
    EXPECT_EQ(ReadWholeFile(path_).size(), 20u + 81u * 60u);
    auto d = Detector();
    ASSERT_TRUE(d->mask());
    EXPECT_EQ(d->maskColumns, 81);
    EXPECT_EQ(d->maskRows, 60);
    EXPECT_EQ(d->maskWidth, 641);
    EXPECT_EQ(d->maskHeight, 480);
    EXPECT_EQ(d->maskTypeCode, 61);
    EXPECT_EQ(std::memcmp(d->mask(), cells.data(), cells.size()), 0);
}

TEST_F(MaskFileRoundTrip, RefusedFilesLeaveNoMask) {
    const auto cells = Cells(13, 13, {{1, 1}});
    ASSERT_TRUE(WriteMotionMaskFile(view_->record, 100, 100, cells.data()));
    const auto good = ReadWholeFile(path_);
    ASSERT_TRUE(Detector()->mask());

    // Replaces one 4-byte header field of the good file, copied in host order, which on Windows is
    // little-endian.
    auto header = [&](int offset, int32_t value) {
        auto bytes = good;
        std::memcpy(&bytes[offset], &value, 4);
        return bytes;
    };
    // 0x40000000 rows does not match the 13 rows of a 100-high frame, so that header is refused by
    // the count check.
    const struct {
        const char* name;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {"cut short", std::vector<unsigned char>(good.begin(), good.end() - 1)},
        {"header only", std::vector<unsigned char>(good.begin(), good.begin() + 20)},
        {"other camera type", header(0, 62)},
        {"width below 100", header(4, 99)},
        {"columns of another width", header(12, 14)},
        {"rows claiming a huge grid", header(16, 0x40000000)},
        {"empty file", {}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(WriteWholeFile(path_, c.bytes.data(), c.bytes.size()));
        // Each case overwrites the same file, and a fresh detector must end up with no mask.
        EXPECT_EQ(Detector()->mask(), nullptr) << c.name;
    }
    DeleteFileA(path_.c_str());
    EXPECT_EQ(Detector()->mask(), nullptr) << "no file";
}

// A record whose macText is not an address text has no mask file: nothing
// is read, written or deleted for it, wherever the text points.
TEST_F(MaskFileRoundTrip, ForeignMacTextTouchesNoFile) {
    // A file one level above Temp, the one the macText "..\\victim.ini" would reach if it were
    // used as a name.
    const std::string outside = folder_.File("victim.ini");
    ASSERT_TRUE(WriteWholeFile(outside, "keep", 4));
    CameraRecord record = view_->record;
    std::memset(record.macText, 0, sizeof record.macText);
    SetFieldText(record.macText, "..\\victim.ini");
    const auto cells = Cells(13, 13, {{1, 1}});
    EXPECT_FALSE(WriteMotionMaskFile(record, 100, 100, cells.data()));
    DeleteMotionMaskFile(record);
    // The outside file still holds its 4 bytes, so neither the write nor the delete touched it.
    EXPECT_EQ(ReadWholeFile(outside).size(), 4u);
    char path[MAX_PATH];
    // No path is produced for such a record either.
    EXPECT_FALSE(MotionMaskPath(record, path, sizeof path));
}

TEST_F(MaskFileRoundTrip, DeleteRemovesOnlyTheCamerasFile) {
    const auto cells = Cells(13, 13, {{1, 1}});
    ASSERT_TRUE(WriteMotionMaskFile(view_->record, 100, 100, cells.data()));
    // A second file in the same Temp folder, showing that the delete removes only the camera's own
    // name.
    const std::string other = folder_.File("Temp") + "\\other";
    ASSERT_TRUE(WriteWholeFile(other, "x", 1));
    DeleteMotionMaskFile(view_->record);
    EXPECT_FALSE(FileExists(path_));
    EXPECT_TRUE(FileExists(other));
}

}  // namespace
