/*
 * Lays a 32 x 32 grid over a picture, turns its set cells into byte runs of a bottom-up 24-bit
 * picture, and darkens or brightens those runs through a 256-entry table built from the mask type.
 * LayoutMaskGrid must run first for the picture's size, because the apply, count and restore
 * functions accept only that exact size. All three walk the runs in one order, so bytes kept by
 * ApplyMaskGrid match MaskedByteCount and RestoreMaskGrid while the state and cells stay
 * unchanged.
 */
#include "core/calib/mask_zones.h"

#include <cstring>
#include <utility>

namespace {

int ClampCell(int v) { return v < 0 ? 0 : (v >= kMaskGridSide ? kMaskGridSide - 1 : v); }

// Sizes of the 32 cells along one side of `extent` pixels.
void LayoutSide(int32_t sizes[kMaskGridSide], int extent) {
    // Rounded up, so for 640 pixels each of the first 31 cells is 20 wide and the last gets 640 -
    // 620 = 20.
    const int cell = (extent + 31) / 32;
    int start = 0;
    for (int i = 0; i < kMaskGridSide; ++i) {
        // The last cell takes the remainder, which goes negative when the rounded-up cells already
        // pass the edge.
        int size = i < kMaskGridSide - 1 ? cell : extent - (kMaskGridSide - 1) * cell;
        // Cut at the picture's edge.
        if (start + size > extent) size = extent - start;
        // For 100 pixels the cell is 4: cells 0..24 fill all 100, cell 25 is cut to 0, and the
        // last cell's 100 - 124 = -24 becomes 0, so for a non-negative extent the sizes sum to it.
        if (size < 0) size = 0;
        sizes[i] = size;
        start += size;
    }
}

}  // namespace

void LayoutMaskGrid(MaskZoneState& s, int width, int height) {
    if (width < 0) width = 0;
    if (height < 0) height = 0;
    s.width = width;
    s.height = height;
    // Row bytes rounded up to a multiple of 4: width 101 gives (2424 + 31) >> 3 = 306, cut to 304
    // for 303 pixel bytes; the 64-bit product keeps large widths from overflowing.
    s.stride = static_cast<int32_t>(((static_cast<int64_t>(width) * 24 + 31) >> 3) & ~3LL);
    LayoutSide(s.columnWidths, width);
    LayoutSide(s.rowHeights, height);
}

void UnpackMaskCells(const uint8_t packed[kMaskPackedBytes], uint8_t cells[kMaskCellCount]) {
    // Cell n is bit n % 8 of byte n / 8, lowest bit first; each output byte is 0 or 1.
    for (int n = 0; n < kMaskCellCount; ++n) cells[n] = (packed[n / 8] >> (n % 8)) & 1;
}

void PackMaskCells(const uint8_t cells[kMaskCellCount], uint8_t packed[kMaskPackedBytes]) {
    // Cleared first, since only set cells write their bit.
    std::memset(packed, 0, kMaskPackedBytes);
    for (int n = 0; n < kMaskCellCount; ++n)
        if (cells[n]) packed[n / 8] |= static_cast<uint8_t>(1u << (n % 8));
}

bool BuildMaskEffectTable(int type, uint8_t table[256]) {
    // Only types 0..15 with the on bit build a table; callers treat false as no masking.
    if (type < 0 || type >= kMaskTypeLimit || !(type & kMaskOn)) return false;
    const bool white = (type & kMaskWhite) != 0;
    // Strength 0 makes every entry black or 255; 1..3 shift, so strength 1 turns 200 into 100 when
    // darkening and 400, clamped to 255, when brightening.
    const int strength = (type >> kMaskStrengthShift) & 3;
    for (int v = 0; v < 256; ++v) {
        int out;
        if (strength == 0) {
            out = white ? 255 : 0;
        } else if (white) {
            out = v << strength;
            if (out > 255) out = 255;
        } else {
            out = v >> strength;
        }
        table[v] = static_cast<uint8_t>(out);
    }
    return true;
}

namespace {

// Calls span(offset, length) for every run of masked bytes of a picture of
// the state's size, in the order the grid is walked (grid rows from the top
// of the picture, pixel rows within them, columns from the left).
template <typename Span>
void ForEachMaskedSpan(const MaskZoneState& s, const uint8_t* cells, int height, int stride, Span span) {
    int top = 0;  // picture row from the top
    for (int gridRow = 0; gridRow < kMaskGridSide; ++gridRow) {
        const int rows = s.rowHeights[gridRow];
        const uint8_t* rowCells = cells + gridRow * kMaskGridSide;
        bool any = false;
        // A grid row with no masked cell of nonzero width is skipped, though its height still
        // advances top.
        for (int c = 0; c < kMaskGridSide && !any; ++c) any = rowCells[c] != 0 && s.columnWidths[c] > 0;
        for (int r = 0; any && r < rows && top + r < height; ++r) {
            // Rows lie bottom-up, so picture row 0 is the last row in memory.
            const size_t line = static_cast<size_t>(height - 1 - (top + r)) * static_cast<size_t>(stride);
            int x = 0;
            for (int c = 0; c < kMaskGridSide;) {
                // Neighbouring masked cells make one run.
                int w = 0;
                const int start = x;
                // Zero-width columns end a run; LayoutSide puts them only past the right edge.
                while (c < kMaskGridSide && rowCells[c] && s.columnWidths[c] > 0) {
                    w += s.columnWidths[c];
                    x += s.columnWidths[c];
                    ++c;
                }
                if (w > 0) span(line + static_cast<size_t>(start) * 3, static_cast<size_t>(w) * 3);
                // The unmasked cell that ended the run is stepped over, its width still moving x.
                if (c < kMaskGridSide) x += s.columnWidths[c++];
            }
        }
        top += rows;
    }
}

bool FitsGrid(const MaskZoneState& s, const uint8_t* cells, const uint8_t* bits, int width, int height, int stride) {
    // The size must match the layout exactly; a larger stride only spaces the rows apart.
    return cells && bits && width == s.width && height == s.height && width > 0 && height > 0 && stride >= s.stride;
}

}  // namespace

void ApplyMaskGrid(const MaskZoneState& s, const uint8_t* cells, uint8_t* bits, int width, int height, int stride,
                   uint8_t* kept) {
    if (!FitsGrid(s, cells, bits, width, height, stride)) return;
    uint8_t table[256];
    if (!BuildMaskEffectTable(s.type, table)) return;
    const bool constant = ((s.type >> kMaskStrengthShift) & 3) == 0;
    ForEachMaskedSpan(s, cells, height, stride, [&](size_t offset, size_t length) {
        uint8_t* p = bits + offset;
        if (kept) {
            // Original bytes are appended before the change, in walk order, so kept must hold
            // MaskedByteCount bytes.
            std::memcpy(kept, p, length);
            kept += length;
        }
        if (constant) {
            // With strength 0 every entry equals table[0], so a fill replaces the lookup.
            std::memset(p, table[0], length);
        } else {
            for (size_t i = 0; i < length; ++i) p[i] = table[p[i]];
        }
    });
}

size_t MaskedByteCount(const MaskZoneState& s, const uint8_t* cells) {
    uint8_t table[256];
    if (!cells || !BuildMaskEffectTable(s.type, table) || s.width <= 0 || s.height <= 0) return 0;
    size_t total = 0;
    // The stride moves only offsets, not lengths, so the state's own stride gives the count.
    ForEachMaskedSpan(s, cells, s.height, s.stride, [&](size_t, size_t length) { total += length; });
    return total;
}

void RestoreMaskGrid(const MaskZoneState& s, const uint8_t* cells, uint8_t* bits, int width, int height, int stride,
                     const uint8_t* kept) {
    uint8_t table[256];
    // Same checks as ApplyMaskGrid, so kept is read in the same run order and count.
    if (!kept || !FitsGrid(s, cells, bits, width, height, stride) || !BuildMaskEffectTable(s.type, table)) return;
    ForEachMaskedSpan(s, cells, height, stride, [&](size_t offset, size_t length) {
        std::memcpy(bits + offset, kept, length);
        kept += length;
    });
}

bool MaskHidesAnything(const MaskZoneState& s, const uint8_t* cells) {
    uint8_t table[256];
    if (!cells || !BuildMaskEffectTable(s.type, table)) return false;
    for (int n = 0; n < kMaskCellCount; ++n)
        if (cells[n] && s.columnWidths[n % kMaskGridSide] > 0 && s.rowHeights[n / kMaskGridSide] > 0) return true;
    return false;
}

void FillZoneCells(uint8_t cells[kMaskCellCount], int x0, int y0, int x1, int y1, int screenWidth, int screenHeight,
                   uint8_t fill) {
    if (screenWidth <= 0 || screenHeight <= 0) return;
    // On a 1920-pixel screen x = 240 gives 240 * 32 / 1920 = 4, and x = 1920 gives 32, clamped to
    // 31.
    const auto column = [&](int x) { return ClampCell(static_cast<int>(static_cast<int64_t>(x) * 32 / screenWidth)); };
    const auto row = [&](int y) { return ClampCell(static_cast<int>(static_cast<int64_t>(y) * 32 / screenHeight)); };
    int c0 = column(x0), c1 = column(x1), r0 = row(y0), r1 = row(y1);
    // Points may come in any order; both end cells are filled.
    if (c0 > c1) std::swap(c0, c1);
    if (r0 > r1) std::swap(r0, r1);
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) cells[r * kMaskGridSide + c] = fill ? 1 : 0;
}

int MaskTypeFromOptions(bool on, bool white, int strength) {
    // Out-of-range strength falls back to full; on, white and strength 2 give 1 | 2 | 8 = 11.
    if (strength < 0 || strength > 3) strength = 0;
    return (on ? kMaskOn : 0) | (white ? kMaskWhite : 0) | (strength << kMaskStrengthShift);
}
