/*
 * Keeps the mask grid in plain byte buffers, one byte per 8 x 8 block, row-major with the
 * picture's top row first. FillMaskBlocks sets the blocks under a dragged rectangle.
 * AnyMaskedBlock tells whether the grid holds any masked block. ShadeMaskedRows draws the preview,
 * turning the grid into darkened pixels in a bottom-up picture.
 */
#include "core/motion/mask_cells.h"

#include <cstring>

#include "core/motion/motion_detector.h"

void FillMaskBlocks(uint8_t* cells, int columns, int rows, int x0, int y0, int x1, int y1, uint8_t fill) {
    if (!cells || columns < 1 || rows < 1) return;
    // The rectangle grows outward before it is cut into blocks: picture 100..130 x 60..80 becomes
    // 96..133 x 56..83, which covers blocks 96/8=12 to 133/8=16 and 56/8=7 to 83/8=10.
    int left = (x0 < x1 ? x0 : x1) - 4;
    int top = (y0 < y1 ? y0 : y1) - 4;
    const int right = (x0 > x1 ? x0 : x1) + 3;
    const int bottom = (y0 > y1 ? y0 : y1) + 3;
    if (left < 0) left = 0;
    if (top < 0) top = 0;
    // Only the last indices are clipped to the grid. When the first index lies past them, the
    // loops run zero times.
    int lastColumn = right / kMotionBlockSide;
    int lastRow = bottom / kMotionBlockSide;
    if (lastColumn >= columns) lastColumn = columns - 1;
    if (lastRow >= rows) lastRow = rows - 1;
    for (int r = top / kMotionBlockSide; r <= lastRow; ++r)
        for (int c = left / kMotionBlockSide; c <= lastColumn; ++c)
            cells[static_cast<size_t>(r) * static_cast<size_t>(columns) + static_cast<size_t>(c)] = fill;
}

bool AnyMaskedBlock(const uint8_t* cells, int columns, int rows) {
    if (!cells || columns < 1 || rows < 1) return false;
    const size_t n = static_cast<size_t>(columns) * static_cast<size_t>(rows);
    for (size_t i = 0; i < n; ++i)
        if (cells[i]) return true;
    return false;
}

void ShadeMaskedRows(const uint8_t* source, uint8_t* target, int width, int height, size_t stride,
                     const uint8_t* cells, int columns, int rows) {
    if (!source || !target || !cells || width < 1 || height < 1) return;
    // A grid not made for this picture size leaves target untouched.
    if (columns != MotionBlockCount(width) || rows != MotionBlockCount(height)) return;
    for (int y = 0; y < height; ++y) {  // y from the top of the picture
        // y counts from the top but rows are stored bottom-up, so picture row 0 sits at byte
        // (height-1)*stride.
        const size_t offset = static_cast<size_t>(height - 1 - y) * stride;
        const uint8_t* in = source + offset;
        uint8_t* out = target + offset;
        const uint8_t* maskRow = cells + static_cast<size_t>(y / kMotionBlockSide) * static_cast<size_t>(columns);
        // Each row is copied whole first, so unmasked pixels keep the source. When shading in
        // place, the copy is skipped.
        if (in != out) std::memcpy(out, in, static_cast<size_t>(width) * 3);
        for (int x = 0; x < width; ++x) {
            if (!maskRow[x / kMotionBlockSide]) continue;
            uint8_t* p = out + static_cast<size_t>(x) * 3;
            // Bytes are blue, green, red. A red of 60 becomes 30|0x80 = 158.
            p[0] = static_cast<uint8_t>(in[x * 3] >> 1);
            p[1] = static_cast<uint8_t>(in[x * 3 + 1] >> 1);
            p[2] = static_cast<uint8_t>((in[x * 3 + 2] >> 1) | 0x80);
        }
    }
}
