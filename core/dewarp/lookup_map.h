// LookupMap: the per-view pair of arrays that drives all dewarping. Entry
// r * width + c describes the output pixel of column c in memory row r of the
// bottom-up output image (row height - 1 is the top row of the picture):
//   coords:    int16 source x (from the left), int16 source y (from the top row
//              of the source picture) of the top-left pixel of the 2x2
//              neighbourhood that is blended into the output pixel;
//   fractions: uint8 x and y fraction of that position in 1/256 pixel.
// The view window allocates both with (width + 5) x (height + 5) entries; the
// map builders write them and the renderers only read them.
#pragma once

#include <cstddef>
#include <cstdint>

// A map position that lies on no source picture: it renders black. Positions
// that do not fit the 16-bit fields and directions a lens model cannot place
// are stored as this marker, never as a wrapped value that could land on a
// real pixel.
constexpr int16_t kOffPicture = INT16_MIN;

struct LookupMapRef {
    int16_t* coords;     // source x, y pairs
    uint8_t* fractions;  // x, y fraction pairs
    int width;           // entries per row: the output width
    int height;          // rows: the output height

    bool Valid() const { return coords && fractions && width > 0 && height > 0; }
};

// A rectangle of the output picture: left column, top row counted from the
// top of the picture, width, height.
struct PixelRect {
    int left;
    int top;
    int width;
    int height;

    bool Empty() const { return width <= 0 || height <= 0; }
};

// Map index of picture row y (counted from the top), column x.
inline size_t MapIndex(const LookupMapRef& map, int x, int pictureRow) {
    return static_cast<size_t>(map.height - 1 - pictureRow) * static_cast<size_t>(map.width) +
           static_cast<size_t>(x);
}

// Stores a source position given in whole pixels plus fractions; a position
// outside the 16-bit range becomes the off-picture marker.
inline void StoreMapEntry(const LookupMapRef& map, size_t index, int64_t x, int64_t y,
                          uint32_t fx, uint32_t fy) {
    int16_t* c = map.coords + 2 * index;
    uint8_t* f = map.fractions + 2 * index;
    if (x < INT16_MIN || x > INT16_MAX || y < INT16_MIN || y > INT16_MAX) {
        c[0] = kOffPicture;
        c[1] = kOffPicture;
        f[0] = 0;
        f[1] = 0;
        return;
    }
    c[0] = static_cast<int16_t>(x);
    c[1] = static_cast<int16_t>(y);
    f[0] = static_cast<uint8_t>(fx);
    f[1] = static_cast<uint8_t>(fy);
}

inline void StoreOffPicture(const LookupMapRef& map, size_t index) {
    StoreMapEntry(map, index, INT64_MIN, INT64_MIN, 0, 0);
}

// Clips a rectangle to the map; an empty result when nothing is left.
PixelRect ClipToMap(const LookupMapRef& map, const PixelRect& rect);

// Marks every entry of the rectangle off-picture: the region shows black.
void FillOffPicture(const LookupMapRef& map, const PixelRect& rect);

inline PixelRect WholeMap(const LookupMapRef& map) { return PixelRect{0, 0, map.width, map.height}; }
