/*
 * Detects motion by reducing each frame to one brightness mean per 8 x 8 block and comparing those
 * means with a background grid that moves two levels a frame towards the picture. DetectFrame
 * drives everything. The first frame allocates the bordered grids and becomes the background.
 * Later frames of the same size go through ComputeBlockMeans, CompareWithBackground, ApplyMask and
 * Spread, then through either the outline or a plain check, which sets motionFlag. A frame of
 * another size frees the grids so the next frame starts afresh, and the mask waits aside until a
 * first frame has its size again.
 */
#include "core/motion/motion_detector.h"

#include <cstring>
#include <new>

MotionDetector::MotionDetector(ViewContext* owner, CameraRecord* cameraRecord) : view(owner), record(cameraRecord) {}

MotionDetector::~MotionDetector() = default;

bool MotionDetector::Allocate(int blockColumns, int blockRows) {
    FreeGrids();
    // One border cell on each side: 20 x 15 blocks take 22 x 17 = 374 cells. The value-initialised
    // zeros keep the border unmarked, which Spread and OutlineMotionBlocks rely on.
    const size_t cells = static_cast<size_t>(blockColumns + 2) * static_cast<size_t>(blockRows + 2);
    background_.reset(new (std::nothrow) uint8_t[cells]());
    current_.reset(new (std::nothrow) uint8_t[cells]());
    spread_.reset(new (std::nothrow) uint8_t[cells]());
    sums_.reset(new (std::nothrow) uint32_t[static_cast<size_t>(blockColumns)]());
    // After any failed allocation no grid is kept, and width stays 0, so the next DetectFrame
    // handles its frame as a first frame again.
    if (!background_ || !current_ || !spread_ || !sums_) {
        FreeGrids();
        return false;
    }
    columns_ = blockColumns;
    rows_ = blockRows;
    return true;
}

void MotionDetector::FreeGrids() {
    background_.reset();
    current_.reset();
    spread_.reset();
    sums_.reset();
    columns_ = rows_ = 0;
    // Zeroing width is what makes the next DetectFrame start over with a first frame.
    width = height = stride = 0;
}

void MotionDetector::SetMask(std::unique_ptr<uint8_t[]> cells, int columns, int rows, int frameWidth,
                             int frameHeight, int typeCode) {
    // An aside mask is dropped as well, so TakeMaskBack can never replace a mask set here. Null
    // cells zero every mask field.
    mask_ = std::move(cells);
    asideMask_.reset();
    maskColumns = mask_ ? columns : 0;
    maskRows = mask_ ? rows : 0;
    maskWidth = mask_ ? frameWidth : 0;
    maskHeight = mask_ ? frameHeight : 0;
    maskTypeCode = mask_ ? typeCode : 0;
}

void MotionDetector::DropMask() { SetMask(nullptr, 0, 0, 0, 0, 0); }

void MotionDetector::SetMaskAside() {
    if (!mask_) return;
    // The cells and their geometry move to the aside fields for TakeMaskBack. The zeroed mask
    // fields make ApplyMask skip and SizeIsOff use the aside size.
    asideMask_ = std::move(mask_);
    asideColumns_ = maskColumns;
    asideRows_ = maskRows;
    asideWidth_ = maskWidth;
    asideHeight_ = maskHeight;
    asideTypeCode_ = maskTypeCode;
    maskColumns = maskRows = maskWidth = maskHeight = maskTypeCode = 0;
}

void MotionDetector::TakeMaskBack(int frameWidth, int frameHeight) {
    // It restores only into an empty slot, and only for frames of exactly the size the mask was
    // drawn on.
    if (mask_ || !asideMask_ || asideWidth_ != frameWidth || asideHeight_ != frameHeight) return;
    std::unique_ptr<uint8_t[]> cells = std::move(asideMask_);
    SetMask(std::move(cells), asideColumns_, asideRows_, asideWidth_, asideHeight_, asideTypeCode_);
}

bool MotionDetector::SizeIsOff(int frameWidth, int frameHeight) const {
    // The size detection was set up for: the mask's, else the first frame's.
    int w = startWidth_, h = startHeight_;
    if (mask_) {
        w = maskWidth;
        h = maskHeight;
    } else if (asideMask_) {
        w = asideWidth_;
        h = asideHeight_;
    }
    // A width of 0 means no size is known yet, so no size counts as off.
    return w != 0 && (frameWidth != w || frameHeight != h);
}

int MotionDetector::DetectFrame(uint8_t* rows, int frameWidth, int frameHeight, size_t rowStride, bool outline) {
    motionFlag = kMotionNone;
    sizeRefused = false;
    sizeOff = false;
    // Each row must hold 3 bytes per pixel. For example, width 101 needs at least 303 bytes, so a
    // stride of 300 is refused. This return leaves width, and so the background, untouched.
    if (!rows || frameWidth < 1 || frameHeight < 1 || rowStride < static_cast<size_t>(frameWidth) * 3)
        return motionFlag;
    // It is read again on every frame, so a change to the record applies from the next frame on.
    sensitivity = record ? record->motionSensitivity : kDefaultMotionSensitivity;
    if (startWidth_ == 0) {
        startWidth_ = frameWidth;
        startHeight_ = frameHeight;
    }
    sizeOff = SizeIsOff(frameWidth, frameHeight);

    if (width == 0) {
        // The first frame only becomes the background.
        motionFlag = kMotionFirstFrame;
        // The flag stays kMotionFirstFrame even when allocation fails.
        if (!Allocate(MotionBlockCount(frameWidth), MotionBlockCount(frameHeight))) {
            SetMaskAside();
            return motionFlag;
        }
        width = frameWidth;
        height = frameHeight;
        stride = MotionFrameStride(frameWidth);
        // A mask drawn on another size waits for frames of its size again.
        if (mask_ && (maskWidth != width || maskHeight != height)) SetMaskAside();
        // A mask set aside by an earlier size change comes back here when this first frame has its
        // size.
        TakeMaskBack(width, height);
        ComputeBlockMeans(rows, frameWidth, frameHeight, rowStride, background_.get());
        return motionFlag;
    }

    if (frameWidth != width || frameHeight != height) {
        // Detection starts again from the next frame, without the mask
        // until the frames have its size again.
        sizeRefused = true;
        FreeGrids();
        SetMaskAside();
        return motionFlag;
    }

    // The order matters. CompareWithBackground turns current_ from means into marks, ApplyMask
    // clears marks, and Spread reads the cleared marks.
    ComputeBlockMeans(rows, frameWidth, frameHeight, rowStride, current_.get());
    CompareWithBackground();
    ApplyMask();
    Spread();
    if (outline)
        OutlineMotionBlocks(rows, frameWidth, frameHeight, rowStride, spread_.get());
    else
        HasMotionBlock(frameWidth, frameHeight, spread_.get());
    return motionFlag;
}

void MotionDetector::ComputeBlockMeans(const uint8_t* rows, int frameWidth, int frameHeight, size_t rowStride,
                                       uint8_t* means) {
    if (!sums_ || MotionBlockCount(frameWidth) != columns_ || MotionBlockCount(frameHeight) != rows_) return;
    // Pixels in the last block column. For 641 pixels and 81 columns, this is 641 - 640 = 1.
    const int lastWidth = frameWidth - (columns_ - 1) * kMotionBlockSide;
    for (int band = 0; band < rows_; ++band) {
        const int firstRow = band * kMotionBlockSide;
        // Rows in this band. For a height of 101, band 12 starts at row 96 and has 5 rows.
        const int bandRows = frameHeight - firstRow < kMotionBlockSide ? frameHeight - firstRow : kMotionBlockSide;
        std::memset(sums_.get(), 0, sizeof(uint32_t) * static_cast<size_t>(columns_));
        for (int y = firstRow; y < firstRow + bandRows; ++y) {
            const uint8_t* p = rows + static_cast<size_t>(y) * rowStride;
            // The index x >> 3 is the block column. The weights 5, 2 and 1 on green, red and blue
            // sum to 8, so each term stays within 0..255.
            for (int x = 0; x < frameWidth; ++x, p += 3)
                sums_[x >> 3] += static_cast<uint32_t>((5 * p[1] + 2 * p[2] + p[0]) >> 3);
        }
        uint8_t* out = means + Cell(band, 0);
        for (int c = 0; c + 1 < columns_; ++c)
            out[c] = static_cast<uint8_t>(sums_[c] / static_cast<uint32_t>(kMotionBlockSide * bandRows));
        out[columns_ - 1] = static_cast<uint8_t>(sums_[columns_ - 1] / static_cast<uint32_t>(lastWidth * bandRows));
    }
}

void MotionDetector::CompareWithBackground() {
    // The background moves 2 levels a frame towards the picture, so a lasting
    // change stops counting after a few frames while a moving object keeps
    // counting. A difference of one level is noise and does not move it.
    for (int r = 0; r < rows_; ++r) {
        uint8_t* b = background_.get() + Cell(r, 0);
        uint8_t* c = current_.get() + Cell(r, 0);
        for (int x = 0; x < columns_; ++x) {
            // A block going from background 100 to 120 gives d = 20. The background becomes 102
            // and the distance is 19. Later frames give 17, 15 and 13, and the last of these is
            // below a sensitivity of 15.
            const int d = static_cast<int>(c[x]) - static_cast<int>(b[x]);
            int distance = d;
            if (d > 1) {
                b[x] = static_cast<uint8_t>(b[x] + 2);
                distance = d - 1;
            } else if (d < -1) {
                b[x] = static_cast<uint8_t>(b[x] - 2);
                distance = -d - 1;
            }
            c[x] = distance >= sensitivity ? kMotionMarked : 0;
        }
    }
}

void MotionDetector::ApplyMask() {
    if (!mask_ || maskColumns != columns_ || maskRows != rows_) return;
    for (int r = 0; r < rows_; ++r) {
        // Mask row 0 is the top of the picture, so block row r from the bottom reads mask row
        // rows_ - 1 - r. The mask has no border, so its rows are columns_ bytes long.
        const uint8_t* m = mask_.get() + static_cast<size_t>(rows_ - 1 - r) * static_cast<size_t>(columns_);
        uint8_t* c = current_.get() + Cell(r, 0);
        for (int x = 0; x < columns_; ++x)
            if (m[x]) c[x] = 0;
    }
}

void MotionDetector::Spread() {
    const size_t line = static_cast<size_t>(columns_ + 2);
    for (int r = 0; r < rows_; ++r) {
        // This points at the left border cell of the row below. For output column x, the offsets
        // x, x + 1 and x + 2 cover columns x - 1 to x + 1, and border rows and columns are read as
        // unmarked.
        const uint8_t* below = current_.get() + Cell(r - 1, -1);
        const uint8_t* here = below + line;
        const uint8_t* above = here + line;
        uint8_t* out = spread_.get() + Cell(r, 0);
        for (int x = 0; x < columns_; ++x) {
            const bool any = below[x] | below[x + 1] | below[x + 2] | here[x] | here[x + 1] | here[x + 2] | above[x] |
                             above[x + 1] | above[x + 2];
            out[x] = any ? kMotionMarked : 0;
        }
    }
}

void MotionDetector::OutlineMotionBlocks(uint8_t* rows, int frameWidth, int frameHeight, size_t rowStride,
                                         const uint8_t* marks) {
    if (!marks || MotionBlockCount(frameWidth) != columns_ || MotionBlockCount(frameHeight) != rows_) return;
    // It writes only byte 2, the red of blue-green-red pixels. Green and blue keep their values.
    auto setRed = [&](int x, int y) { rows[static_cast<size_t>(y) * rowStride + static_cast<size_t>(x) * 3 + 2] = 255; };
    for (int r = 0; r < rows_; ++r) {
        for (int c = 0; c < columns_; ++c) {
            if (!marks[Cell(r, c)]) continue;
            // Any marked block sets the flag, even one inside a region, whose edges are all
            // skipped.
            motionFlag = kMotionDetected;
            const int x0 = c * kMotionBlockSide;
            // Partial blocks end at the picture's last pixel. For 83 pixels, column 10 spans x 80
            // to 82.
            const int x1 = (x0 + kMotionBlockSide < frameWidth ? x0 + kMotionBlockSide : frameWidth) - 1;
            const int y0 = r * kMotionBlockSide;
            const int y1 = (y0 + kMotionBlockSide < frameHeight ? y0 + kMotionBlockSide : frameHeight) - 1;
            // The border cells are unmarked, so the picture's edges count as
            // the edge of a region.
            if (!marks[Cell(r, c - 1)])
                for (int y = y0; y <= y1; ++y) setRed(x0, y);
            if (!marks[Cell(r, c + 1)])
                for (int y = y0; y <= y1; ++y) setRed(x1, y);
            if (!marks[Cell(r - 1, c)])
                for (int x = x0; x <= x1; ++x) setRed(x, y0);
            if (!marks[Cell(r + 1, c)])
                for (int x = x0; x <= x1; ++x) setRed(x, y1);
        }
    }
}

void MotionDetector::HasMotionBlock(int frameWidth, int frameHeight, const uint8_t* marks) {
    if (!marks || MotionBlockCount(frameWidth) != columns_ || MotionBlockCount(frameHeight) != rows_) return;
    for (int r = 0; r < rows_; ++r) {
        const uint8_t* m = marks + Cell(r, 0);
        for (int c = 0; c < columns_; ++c)
            if (m[c]) {
                // It stops at the first marked block and changes no pixels.
                motionFlag = kMotionDetected;
                return;
            }
    }
}
