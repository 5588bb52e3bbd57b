// The blocks of a JPEG frame that privacy zones touch, coded anew from the
// masked picture: which blocks a zone reaches, and the quantised DCT
// coefficients of such a block. Shared by the ways the masker changes a
// frame (jpeg_mask.cpp, jpeg_scan_splice.cpp); no windows.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/picture/jpeg_mask.h"

// Which masked cells cover a pixel: the grid's cell of every column and
// row, and running sums of masked cells, so a rectangle's count is four
// look-ups.
class ZoneCover {
public:
    // False when the grid does not cover the picture exactly.
    bool Build(const PictureZones& zones);
    bool Any() const { return sums_[kSide][kSide] > 0; }
    // The cells over pixels [x0, x1) x [y0, y1) (clipped to the picture):
    // 0 none masked, 1 some, 2 all.
    int Cover(int x0, int y0, int x1, int y1) const;

private:
    static constexpr int kSide = 32;
    std::vector<int> columnOf_, rowOf_;
    int sums_[kSide + 1][kSide + 1] = {};
    int width_ = 0, height_ = 0;
};

// One component of the picture as the encoder sees it: `kind` 0 luma (or
// grey), 1 blue difference, 2 red difference; each sample is the mean of
// sx x sy pixels, the picture's last row and column repeated past its edge.
struct ComponentGeometry {
    int kind;
    int sx, sy;  // pixels per sample
};

class BlockCoder {
public:
    // flat: the zone's one colour (blue, green, red) when the mask paints
    // one, else null.
    BlockCoder(const PicturePixels& picture, const ZoneCover& cover, const uint8_t* flat)
        : p_(picture), cover_(cover), flat_(flat) {}

    // The cover (0, 1, 2) of block (bx, by) of a component.
    int Cover(const ComponentGeometry& g, int bx, int by) const {
        const int x0 = bx * 8 * g.sx, y0 = by * 8 * g.sy;
        return cover_.Cover(x0, y0, x0 + 8 * g.sx, y0 + 8 * g.sy);
    }
    // Whether a row of blocks is reached at all.
    bool RowTouched(const ComponentGeometry& g, int by, int width) const {
        return cover_.Cover(0, by * 8 * g.sy, width, (by + 1) * 8 * g.sy) != 0;
    }

    // The block's quantised coefficients in natural order, `quant` the
    // component's table in natural order; cover is the block's (1 or 2).
    // True when the block is of one colour: out[0] alone is set then.
    bool Code(const ComponentGeometry& g, int bx, int by, int cover, const uint16_t* quant, int16_t out[64]) const;

private:
    const uint8_t* Row(int y) const;
    template <typename Component>
    void Gather(const ComponentGeometry& g, int bx, int by, float samples[64], Component component) const;

    const PicturePixels& p_;
    const ZoneCover& cover_;
    const uint8_t* flat_;
};

// The flat colour of a mask type (see maskZoneFlags): true with the colour
// when the type paints its cells one colour (full strength).
bool FlatMaskColour(int32_t type, uint8_t colour[3]);
