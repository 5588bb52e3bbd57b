// Motion detection on 8 x 8 pixel blocks of 24-bit bottom-up frames,
// against a background that follows slow changes. Plain buffers only: the
// Win32 side (locking a DibHandle, the view) lives in motion_frame.h.
//
// Block rows of the detector run like the frame's pixel rows: block row 0
// is the bottom of the picture, and the top row may be lower than 8
// pixels. The mask's rows run the other way (row 0 is the top), as the
// operator drew them on the picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/view/camera_record.h"

struct ViewContext;

// motionFlag values, which the frame hand-off reads to decide on the event
// call (motion only) and on recording (motion or the first frame).
constexpr int kMotionNone = 0;
constexpr int kMotionDetected = 1;
constexpr int kMotionFirstFrame = 2;

constexpr int kMotionBlockSide = 8;
constexpr uint8_t kMotionMarked = 255;

// The record's sensitivity outside 2..80 becomes 15 when a detector is made.
constexpr int kDefaultMotionSensitivity = 15;
constexpr int kMinMotionSensitivity = 2;
constexpr int kMaxMotionSensitivity = 80;

// Blocks along a side of `pixels` (at least 1) pixels: the last one may be
// narrower than 8.
constexpr int MotionBlockCount(int pixels) { return (pixels - 1) / kMotionBlockSide + 1; }

// Row length of a 24-bit frame: rows padded to 4 bytes.
constexpr int MotionFrameStride(int width) { return ((24 * width + 31) / 8) & ~3; }

class MotionDetector {
public:
    MotionDetector(ViewContext* owner, CameraRecord* cameraRecord);
    ~MotionDetector();
    MotionDetector(const MotionDetector&) = delete;
    MotionDetector& operator=(const MotionDetector&) = delete;

    // The work of DetectMotion on a frame's pixel rows (bottom row first,
    // `rowStride` bytes apart, blue-green-red): compares it with the
    // background and sets motionFlag, which it also returns. With
    // `outline` the edges of the changed regions are drawn red into the
    // frame. Null rows or a size below one pixel give kMotionNone.
    int DetectFrame(uint8_t* rows, int frameWidth, int frameHeight, size_t rowStride, bool outline);

    // Means of (5 G + 2 R + B) / 8 over each block, one byte per block,
    // into a grid of this detector's layout (see MarkAt).
    void ComputeBlockMeans(const uint8_t* rows, int frameWidth, int frameHeight, size_t rowStride, uint8_t* means);
    // Red edges around the regions of marked blocks of `marks`; motionFlag 1
    // when any block is marked.
    void OutlineMotionBlocks(uint8_t* rows, int frameWidth, int frameHeight, size_t rowStride, const uint8_t* marks);
    // motionFlag 1 when any block of `marks` is marked.
    void HasMotionBlock(int frameWidth, int frameHeight, const uint8_t* marks);

    // Takes the cells (columns x rows bytes, the top row of the picture
    // first, nonzero masked) as the mask, replacing any. Detection uses it
    // only while its grid equals the frame's.
    //
    // Frames of another size than the mask was drawn on (a first frame of
    // another size, a size change) put the mask aside: mask() is null and
    // nothing is masked, until detection starts again on a frame of the
    // mask's size, which takes it back.
    void SetMask(std::unique_ptr<uint8_t[]> cells, int columns, int rows, int frameWidth, int frameHeight,
                 int typeCode);
    // Drops the mask, also one put aside.
    void DropMask();
    const uint8_t* mask() const { return mask_.get(); }

    // Block grid of the background; 0 before the first frame.
    int columns() const { return columns_; }
    int rows() const { return rows_; }
    // After a frame: the background mean, the changed mark (masked blocks
    // cleared) and the spread mark of block (row from the bottom, column).
    uint8_t BackgroundAt(int row, int column) const { return background_[Cell(row, column)]; }
    uint8_t MarkAt(int row, int column) const { return current_[Cell(row, column)]; }
    uint8_t SpreadAt(int row, int column) const { return spread_[Cell(row, column)]; }

    ViewContext* view;
    CameraRecord* record;
    int sensitivity = 0;      // the record's motionSensitivity, copied per frame
    int width = 0;            // frame size the background belongs to; 0 before the first frame
    int height = 0;
    int stride = 0;
    int motionFlag = kMotionNone;
    bool sizeRefused = false;  // the last frame's size differed from the background's
    // The last frame's size is not the one detection was set up for: the
    // mask's (also one put aside), else the first frame's. Stays set frame
    // after frame until the size is back.
    bool sizeOff = false;
    int maskTypeCode = 0;      // cameraType stored with the mask
    int maskColumns = 0;
    int maskRows = 0;
    int maskWidth = 0;         // frame size the mask was drawn on
    int maskHeight = 0;

private:
    // The grids keep a border of one unmarked block on every side, so the
    // spread and the outline need no edge cases: (rows + 2) x (columns + 2).
    size_t Cell(int row, int column) const {
        return static_cast<size_t>(row + 1) * static_cast<size_t>(columns_ + 2) + static_cast<size_t>(column + 1);
    }
    bool Allocate(int blockColumns, int blockRows);
    void SetMaskAside();
    void TakeMaskBack(int frameWidth, int frameHeight);
    bool SizeIsOff(int frameWidth, int frameHeight) const;
    void FreeGrids();
    void CompareWithBackground();
    void ApplyMask();
    void Spread();

    std::unique_ptr<uint8_t[]> background_;
    std::unique_ptr<uint8_t[]> current_;
    std::unique_ptr<uint8_t[]> spread_;
    std::unique_ptr<uint32_t[]> sums_;  // one per block column
    std::unique_ptr<uint8_t[]> mask_;
    std::unique_ptr<uint8_t[]> asideMask_;
    int asideColumns_ = 0, asideRows_ = 0, asideWidth_ = 0, asideHeight_ = 0, asideTypeCode_ = 0;
    int startWidth_ = 0, startHeight_ = 0;  // the first frame's size
    int columns_ = 0;
    int rows_ = 0;
};
