// Privacy mask zones on plain pixel rows: a source picture is divided into
// 32 x 32 cells, and one mask type (darken or brighten at full, half,
// quarter or eighth strength) applies to every masked cell before the
// picture is dewarped. Windows-free, so the grid and the effects can be
// tested and fuzzed natively.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kMaskGridSide = 32;
constexpr int kMaskCellCount = kMaskGridSide * kMaskGridSide;
constexpr int kMaskPackedBytes = kMaskCellCount / 8;
// Types of 16 and more are invalid and act as 0 (no mask).
constexpr int kMaskTypeLimit = 16;

// maskZoneFlags bits.
constexpr int kMaskOn = 1;
constexpr int kMaskWhite = 2;
constexpr int kMaskStrengthShift = 2;  // 0 full, 1 half, 2 quarter, 3 eighth

// The grid of one picture size with its cells: the view's state (one per
// view context) and the editor's.
struct MaskZoneState {
    int32_t type;
    int32_t width;   // picture size the grid is laid out for
    int32_t height;
    int32_t stride;  // of 24-bit rows: ((width * 24 + 31) >> 3) & ~3
    uint8_t cells[kMaskCellCount];  // row-major from the top left, 0 or 1
    int32_t columnWidths[kMaskGridSide];
    int32_t rowHeights[kMaskGridSide];
};

// The bytes a view's mask changed in its current frame, kept with the grid
// and cells they were taken with, so that the mask editor can show the
// camera's own picture. Made on the first masked frame, freed with the
// view's frames.
struct MaskedFrameKeep {
    MaskZoneState applied{};
    const void* frame = nullptr;  // the image the bytes belong to
    uint8_t* bytes = nullptr;
    size_t size = 0;
    size_t capacity = 0;
    bool valid = false;

    MaskedFrameKeep() = default;
    ~MaskedFrameKeep() { delete[] bytes; }
    MaskedFrameKeep(const MaskedFrameKeep&) = delete;
    MaskedFrameKeep& operator=(const MaskedFrameKeep&) = delete;
};

// Lays the grid out for a width x height picture: columns 0..30 are
// (W + 31) / 32 pixels wide and column 31 takes the rest, rows likewise;
// cells that would reach past the picture are cut at its edge (widths of 0
// for columns wholly outside).
void LayoutMaskGrid(MaskZoneState& state, int width, int height);

// The record's 128 bytes (cell n is bit n % 8 of byte n / 8) to one byte
// per cell, and back.
void UnpackMaskCells(const uint8_t packed[kMaskPackedBytes], uint8_t cells[kMaskCellCount]);
void PackMaskCells(const uint8_t cells[kMaskCellCount], uint8_t packed[kMaskPackedBytes]);

// The effect of a mask type on one byte as a table; false (the table left
// alone) when the type masks nothing: mask off, or an invalid type.
bool BuildMaskEffectTable(int type, uint8_t table[256]);

// Applies the mask of `state` (its type, layout and the given cells) to a
// bottom-up 24-bit picture. Nothing when the picture's size is not the one
// the grid was laid out for or the stride is too small for it. With `kept`
// (MaskedByteCount bytes), the bytes the mask changes are copied there
// first, so that RestoreMaskGrid can give the picture back as it was.
void ApplyMaskGrid(const MaskZoneState& state, const uint8_t* cells, uint8_t* bits, int width, int height,
                   int stride, uint8_t* kept = nullptr);

// How many bytes of its picture the cells cover (0 when the mask is off).
size_t MaskedByteCount(const MaskZoneState& state, const uint8_t* cells);

// Puts back the bytes ApplyMaskGrid kept for the same state, cells and
// picture size.
void RestoreMaskGrid(const MaskZoneState& state, const uint8_t* cells, uint8_t* bits, int width, int height,
                     int stride, const uint8_t* kept);

// Whether any cell is set and the type masks something.
bool MaskHidesAnything(const MaskZoneState& state, const uint8_t* cells);

// Sets the cells between two points of a screen of screenWidth x
// screenHeight (each point's cell clamped into the grid; both corners
// included) to `fill`.
void FillZoneCells(uint8_t cells[kMaskCellCount], int x0, int y0, int x1, int y1, int screenWidth,
                   int screenHeight, uint8_t fill);

// The mask type chosen by the option radios: on, white, and the strength
// radio (0 full, 1 half, 2 quarter, 3 eighth).
int MaskTypeFromOptions(bool on, bool white, int strength);
