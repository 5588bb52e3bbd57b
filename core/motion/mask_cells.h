// The motion mask as the editor draws it: one byte per 8 x 8 block,
// columns x rows, the top row of the picture first, nonzero = masked.
// Plain buffers; the editor window lives in mask_editor.h.
#pragma once

#include <cstddef>
#include <cstdint>

// Sets the blocks under the rectangle between two picture positions (x to
// the right, y down from the top) to `fill`: the rectangle grows by 4
// pixels to the left and top (not below 0) and 3 to the right and bottom,
// and the blocks from left / 8 to right / 8 and top / 8 to bottom / 8 that
// lie in the grid take the value.
void FillMaskBlocks(uint8_t* cells, int columns, int rows, int x0, int y0, int x1, int y1, uint8_t fill);

// True when any cell is masked.
bool AnyMaskedBlock(const uint8_t* cells, int columns, int rows);

// The editor's preview of a 24-bit bottom-up picture: copies source into
// target (both width x height, rows bottom-up `stride` bytes apart), with
// the pixels of masked blocks darkened to half and tinted red (blue and
// green halved, red halved with its top bit set). The cells' grid must be
// that of the picture.
void ShadeMaskedRows(const uint8_t* source, uint8_t* target, int width, int height, size_t stride,
                     const uint8_t* cells, int columns, int rows);
