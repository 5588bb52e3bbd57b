/*
 * Row-level pixel routines for bottom-up DIB rows: geometry copies, conversions between indexed,
 * 24- and 32-bit rows and top-first RGB buffers, in-place grey and fill, bilinear zoom, a
 * popularity palette and RLE8/RLE4 coding. Every routine takes PixelRows, whose row 0 is the
 * picture's bottom, so exchanges with top-first RGB buffers turn row r into height - 1 - r.
 * Indexed pixels are read and written only through IndexAt and SetIndexAt, which keep the 1- and
 * 4-bit packing. The caller owns and sizes every row and buffer; only the histogram and the
 * palette's sort keys are allocated here.
 */
#include "imagelib/pixel_ops.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

namespace qvdib {

namespace {

// Gives 2, 3 or 4 for 16, 24 and 32 bits but 0 below 8, which is why indexed depths take their own
// branches before any byte copy.
int BytesPerPixel(int bits) { return bits / 8; }

// Moves pixel (fromX, fromRow) to (toX, toRow) of rows of the same depth.
inline void MovePixel(const PixelRows& from, int fromX, int fromRow, const PixelRows& to, int toX,
                      int toRow) {
    // Below 8 bits several pixels share a byte, so the index moves through IndexAt/SetIndexAt, and
    // SetIndexAt leaves the neighbouring pixels' bits as they were.
    if (from.bitCount < 8) {
        SetIndexAt(to.Row(toRow), toX, to.bitCount, IndexAt(from.Row(fromRow), fromX, from.bitCount));
        return;
    }
    const int n = BytesPerPixel(from.bitCount);
    std::memcpy(to.Row(toRow) + static_cast<size_t>(toX) * n,
                from.Row(fromRow) + static_cast<size_t>(fromX) * n, n);
}

// Hands out the index of the first table entry of each colour.
class FirstIndexOfColor {
public:
    // Open addressing: each colour's key is stored once, and a later entry of the same colour
    // finds its key already there and is skipped, so the first index wins. Entries past 256 are
    // ignored, as index_ holds bytes.
    FirstIndexOfColor(const uint8_t* triplets, uint32_t count) {
        std::fill(std::begin(key_), std::end(key_), kEmpty);
        for (uint32_t i = 0; i < count && i < 256; ++i) {
            const uint32_t k = Key(triplets + 3 * i);
            uint32_t slot = Hash(k);
            while (key_[slot] != kEmpty && key_[slot] != k) slot = (slot + 1) & (kSlots - 1);
            if (key_[slot] == kEmpty) {
                key_[slot] = k;
                index_[slot] = static_cast<uint8_t>(i);
            }
        }
    }

    // A colour missing from the table hits an empty slot and gives index 0.
    unsigned Find(const uint8_t* rgb) const {
        const uint32_t k = Key(rgb);
        for (uint32_t slot = Hash(k);; slot = (slot + 1) & (kSlots - 1)) {
            if (key_[slot] == k) return index_[slot];
            if (key_[slot] == kEmpty) return 0;
        }
    }

private:
    static constexpr uint32_t kSlots = 512;  // twice the largest table: probes stay short
    // Keys use only 24 bits, so this marker never equals a real key.
    static constexpr uint32_t kEmpty = 0xFFFFFFFFu;
    static uint32_t Key(const uint8_t* rgb) { return rgb[0] << 16 | rgb[1] << 8 | rgb[2]; }
    // The product wraps at 32 bits; shifting out 23 bits leaves its top 9, a slot from 0 to 511.
    static uint32_t Hash(uint32_t k) { return (k * 2654435761u) >> 23; }
    uint32_t key_[kSlots];
    uint8_t index_[kSlots];
};

}  // namespace

void MirrorPixels(const PixelRows& from, const PixelRows& to) {
    const int w = from.width;
    for (int r = 0; r < from.height; ++r) {
        const uint8_t* s = from.Row(r);
        uint8_t* d = to.Row(r);
        switch (from.bitCount) {
        case 1:
        case 4:
            // Destination x takes source w - 1 - x: for w = 3, pixel 0 gets pixel 2 and pixel 1
            // stays in the middle.
            for (int x = 0; x < w; ++x) SetIndexAt(d, x, from.bitCount, IndexAt(s, w - 1 - x, from.bitCount));
            break;
        case 8:
            for (int x = 0; x < w; ++x) d[x] = s[w - 1 - x];
            break;
        case 32:
            // Only colour is mirrored: the result's alpha bytes stay 0.
            for (int x = 0; x < w; ++x) std::memcpy(d + 4 * x, s + 4 * (w - 1 - x), 3);
            break;
        default: {
            const int n = BytesPerPixel(from.bitCount);
            for (int x = 0; x < w; ++x) std::memcpy(d + n * x, s + n * (w - 1 - x), n);
        }
        }
    }
}

// Whole strides are copied, so filler lands on filler; both sides must share the stride.
void FlipPixels(const PixelRows& from, const PixelRows& to) {
    for (int r = 0; r < from.height; ++r)
        std::memcpy(to.Row(from.height - 1 - r), from.Row(r), from.stride);
}

// Worked case: a 3-wide, 2-high source gives a 2-wide, 3-high result whose bottom-left pixel (row
// 0, x 0) is the source's top-left (x 0, row 1).
void TurnPixelsLeft(const PixelRows& from, const PixelRows& to) {
    // Row i of the result (from the bottom) is column i of the source read
    // from the top down.
    for (int i = 0; i < to.height; ++i)
        for (int j = 0; j < to.width; ++j) MovePixel(from, i, from.height - 1 - j, to, j, i);
}

// Worked case: for a 3-wide, 2-high source, the result's row 0, x 0 takes the source's x 2, row 0,
// its bottom-right pixel.
void TurnPixelsRight(const PixelRows& from, const PixelRows& to) {
    // Row i of the result is column width - 1 - i of the source read from the
    // bottom up.
    for (int i = 0; i < to.height; ++i)
        for (int j = 0; j < to.width; ++j) MovePixel(from, from.width - 1 - i, j, to, j, i);
}

// Works on raw bytes, so indexed rows get complemented indices, not colours: 8-bit index 3 becomes
// 252.
void InvertRows(const PixelRows& rows) {
    const size_t n = rows.stride * static_cast<size_t>(rows.height);
    for (size_t i = 0; i < n; ++i) rows.bits[i] = static_cast<uint8_t>(~rows.bits[i]);
}

// entrySize lets 3- and 4-byte table entries both work; the first three bytes, blue, green, red,
// are copied unchanged.
void ExpandIndexedTo24(const PixelRows& from, const ColorTable& table, const PixelRows& to) {
    for (int r = 0; r < from.height; ++r) {
        const uint8_t* s = from.Row(r);
        uint8_t* d = to.Row(r);
        for (int x = 0; x < from.width; ++x, d += 3) {
            const unsigned i = IndexAt(s, x, from.bitCount);
            if (i < table.count) {
                std::memcpy(d, table.entries + static_cast<size_t>(i) * table.entrySize, 3);
            } else {
                d[0] = d[1] = d[2] = 0;
            }
        }
    }
}

void Copy32To24(const PixelRows& from, const PixelRows& to) {
    for (int r = 0; r < from.height; ++r) {
        const uint8_t* s = from.Row(r);
        uint8_t* d = to.Row(r);
        for (int x = 0; x < from.width; ++x) std::memcpy(d + 3 * x, s + 4 * x, 3);
    }
}

// Rectangle row r, counted from the top, is memory row from.height - 1 - (y + r): height 10, y 2,
// r 0 reads row 7.
void RectToRgb(const PixelRows& from, const uint8_t* triplets, uint32_t count, int x, int y,
               int width, int height, uint8_t* rgb) {
    for (int r = 0; r < height; ++r) {
        const uint8_t* s = from.Row(from.height - 1 - (y + r));
        uint8_t* d = rgb + static_cast<size_t>(r) * width * 3;
        // Triplets are already red, green, blue; the wider branch reverses each pixel's blue,
        // green, red bytes.
        if (from.bitCount <= 8) {
            for (int c = 0; c < width; ++c, d += 3) {
                const unsigned i = IndexAt(s, x + c, from.bitCount);
                if (i < count) {
                    std::memcpy(d, triplets + 3 * i, 3);
                } else {
                    d[0] = d[1] = d[2] = 0;
                }
            }
        } else {
            const int n = BytesPerPixel(from.bitCount);
            const uint8_t* p = s + static_cast<size_t>(x) * n;
            for (int c = 0; c < width; ++c, d += 3, p += n) {
                d[0] = p[2];
                d[1] = p[1];
                d[2] = p[0];
            }
        }
    }
}

// Memory row r takes RGB row to.height - 1 - r, so the buffer's top row lands in the highest
// memory row.
void PackRgb(const uint8_t* rgb, const uint8_t* triplets, uint32_t count, const PixelRows& to) {
    const size_t rgbStride = static_cast<size_t>(to.width) * 3;
    if (to.bitCount == 24) {
        for (int r = 0; r < to.height; ++r) {
            const uint8_t* s = rgb + rgbStride * (to.height - 1 - r);
            uint8_t* d = to.Row(r);
            for (int c = 0; c < to.width; ++c, s += 3, d += 3) {
                d[0] = s[2];
                d[1] = s[1];
                d[2] = s[0];
            }
        }
        return;
    }
    // The lookup is built once per call; Find costs a few probes per pixel.
    const FirstIndexOfColor lookup(triplets, count);
    for (int r = 0; r < to.height; ++r) {
        const uint8_t* s = rgb + rgbStride * (to.height - 1 - r);
        uint8_t* d = to.Row(r);
        for (int c = 0; c < to.width; ++c, s += 3) SetIndexAt(d, c, to.bitCount, lookup.Find(s));
    }
}

void GreyPixels(const PixelRows& rows) {
    const int n = BytesPerPixel(rows.bitCount);
    for (int r = 0; r < rows.height; ++r) {
        uint8_t* p = rows.Row(r);
        // Red is p[2] and blue p[0]: pure red (255, 0, 0) gives (7650 + 50) / 100 = 77 in all
        // three bytes.
        for (int x = 0; x < rows.width; ++x, p += n) p[0] = p[1] = p[2] = GreyOf(p[2], p[1], p[0]);
    }
}

void FillPixels(const PixelRows& rows, uint8_t blue, uint8_t green, uint8_t red) {
    const int n = BytesPerPixel(rows.bitCount);
    for (int r = 0; r < rows.height; ++r) {
        uint8_t* p = rows.Row(r);
        for (int x = 0; x < rows.width; ++x, p += n) {
            p[0] = blue;
            p[1] = green;
            p[2] = red;
        }
    }
}

// Source positions are i * sy with no half-pixel offset, and values are truncated: 4 rows into 2
// gives sy 2, so row 1 samples source row 2 with fy 0. The last source row and column pair with
// themselves.
void ZoomBilinear(const PixelRows& from, const PixelRows& to) {
    if (from.width <= 0 || from.height <= 0 || to.width <= 0 || to.height <= 0) return;
    const int n = BytesPerPixel(from.bitCount);
    const double sx = static_cast<double>(from.width) / to.width;
    const double sy = static_cast<double>(from.height) / to.height;
    for (int i = 0; i < to.height; ++i) {
        const double y = i * sy;
        const int iy = std::min(static_cast<int>(y), from.height - 1);
        const double fy = y - iy;
        const uint8_t* row0 = from.Row(iy);
        const uint8_t* row1 = from.Row(iy + 1 < from.height ? iy + 1 : iy);
        uint8_t* d = to.Row(i);
        for (int j = 0; j < to.width; ++j, d += 3) {
            const double x = j * sx;
            const int ix = std::min(static_cast<int>(x), from.width - 1);
            const double fx = x - ix;
            const int right = ix + 1 < from.width ? ix + 1 : ix;
            const uint8_t* p00 = row0 + static_cast<size_t>(ix) * n;
            const uint8_t* p10 = row0 + static_cast<size_t>(right) * n;
            const uint8_t* p01 = row1 + static_cast<size_t>(ix) * n;
            const uint8_t* p11 = row1 + static_cast<size_t>(right) * n;
            for (int c = 0; c < 3; ++c) {
                const double v = (1 - fy) * ((1 - fx) * p00[c] + fx * p10[c]) +
                                 fy * ((1 - fx) * p01[c] + fx * p11[c]);
                d[c] = static_cast<uint8_t>(v);
            }
        }
    }
}

// ---- Popularity palette ----

struct ColorHistogram {
    // A 16-bit count saturates rather than wrapping, so a very common colour cannot fall back to a
    // low count.
    uint16_t count[65536];  // saturates at 65535
};

ColorHistogram* NewColorHistogram() {
    ColorHistogram* h = new (std::nothrow) ColorHistogram;
    if (h != nullptr) std::memset(h->count, 0, sizeof h->count);
    return h;
}

void FreeColorHistogram(ColorHistogram* histogram) { delete histogram; }

void CountHistogramColor(ColorHistogram* histogram, uint8_t blue, uint8_t green, uint8_t red) {
    // Red's top 5 bits go to bits 11-15, green's top 6 to 5-10, blue's top 5 to 0-4: blue 255
    // alone gives key 31.
    const unsigned key = (red >> 3) << 11 | (green >> 2) << 5 | (blue >> 3);
    if (histogram->count[key] != 0xFFFF) ++histogram->count[key];
}

// All 256 entries are always written: stable sort puts larger counts first and equal counts,
// unused keys included, in ascending key order. On allocation failure every entry is zero.
void MostFrequentColors(ColorHistogram* histogram, uint8_t quads[256][4]) {
    static_assert(sizeof(uint16_t) * 65536 == sizeof(ColorHistogram));
    // Keys ordered by count, largest first; equal counts keep key order.
    uint16_t* keys = new (std::nothrow) uint16_t[65536];
    if (keys == nullptr) {
        std::memset(quads, 0, 256 * 4);
        return;
    }
    for (unsigned k = 0; k < 65536; ++k) keys[k] = static_cast<uint16_t>(k);
    const uint16_t* count = histogram->count;
    std::stable_sort(keys, keys + 65536,
                     [count](uint16_t a, uint16_t b) { return count[a] > count[b]; });
    for (int i = 0; i < 256; ++i) {
        const unsigned key = keys[i];
        // The key's fields return to the top of each byte, lower bits lost: key 31 gives blue 248,
        // green 0, red 0.
        quads[i][0] = static_cast<uint8_t>((key << 3) & 0xF8);
        quads[i][1] = static_cast<uint8_t>((key >> 3) & 0xFC);
        quads[i][2] = static_cast<uint8_t>((key >> 8) & 0xF8);
        quads[i][3] = 0;
    }
    delete[] keys;
}

bool IsContiguousMask(uint32_t mask) {
    if (mask == 0) return false;
    // Shifting out trailing zeros leaves the run; a contiguous run is 2^k - 1. 0xF0 gives 0xF, and
    // 0xF & 0x10 is 0: true. 0x50 gives 5, and 5 & 6 is 4: false. Zero is excluded first.
    const uint32_t run = mask >> __builtin_ctz(mask);
    return (run & (run + 1)) == 0;
}

ChannelMask MakeChannelMask(uint32_t mask) {
    // Only the highest 8 bits of a wider channel count.
    while (__builtin_popcount(mask) > 8) mask &= mask - 1;
    ChannelMask m;
    m.mask = mask;
    m.shift = mask ? __builtin_ctz(mask) : 0;
    m.bits = __builtin_popcount(mask);
    return m;
}

// ---- Run-length coding ----

uint64_t RleCapacity(int bits, int width, int height) {
    // Worst case: a two-byte run for every pixel, an end-of-line per row and
    // the end-of-bitmap mark.
    return (2 * static_cast<uint64_t>(width) + 2) * static_cast<uint64_t>(height) + 2;
}

uint64_t EncodeRle(const PixelRows& rows, uint8_t* out, uint64_t capacity) {
    const int bits = rows.bitCount;
    // Depth and worst-case size are checked before any byte is written, so a short buffer gives 0
    // and leaves out untouched.
    if ((bits != 8 && bits != 4) || RleCapacity(bits, rows.width, rows.height) > capacity) return 0;
    uint8_t* o = out;
    const int w = rows.width;
    for (int r = 0; r < rows.height; ++r) {
        const uint8_t* row = rows.Row(r);
        auto at = [&](int x) { return IndexAt(row, x, bits); };
        int x = 0;
        while (x < w) {
            int run = 1;
            while (x + run < w && run < 255 && at(x + run) == at(x)) ++run;
            if (run >= 2) {
                *o++ = static_cast<uint8_t>(run);
                *o++ = static_cast<uint8_t>(bits == 8 ? at(x) : at(x) << 4 | at(x));
                x += run;
                continue;
            }
            // A stretch without repeats, ended where a run begins.
            int n = 1;
            while (x + n < w && n < 255 && !(x + n + 1 < w && at(x + n) == at(x + n + 1))) ++n;
            // Absolute counts 0, 1 and 2 are escape codes, so one or two pixels go out as runs of
            // length 1.
            if (n < 3) {
                // Absolute mode needs three pixels at least.
                for (int i = 0; i < n; ++i) {
                    *o++ = 1;
                    *o++ = static_cast<uint8_t>(bits == 8 ? at(x + i) : at(x + i) << 4);
                }
            } else {
                *o++ = 0;
                *o++ = static_cast<uint8_t>(n);
                int bytes;
                if (bits == 8) {
                    for (int i = 0; i < n; ++i) *o++ = static_cast<uint8_t>(at(x + i));
                    bytes = n;
                } else {
                    // Two pixels per byte, high nibble first; an odd count leaves the last low
                    // nibble 0. Three 4-bit pixels fill two bytes, needing no pad, while three
                    // 8-bit pixels take three bytes plus a pad.
                    bytes = (n + 1) / 2;
                    for (int i = 0; i < bytes; ++i) {
                        const unsigned hi = at(x + 2 * i);
                        const unsigned lo = 2 * i + 1 < n ? at(x + 2 * i + 1) : 0;
                        *o++ = static_cast<uint8_t>(hi << 4 | lo);
                    }
                }
                if (bytes & 1) *o++ = 0;  // absolute runs end on a 16-bit boundary
            }
            x += n;
        }
        *o++ = 0;
        *o++ = r + 1 < rows.height ? 0 : 1;  // end of line, or of the bitmap
    }
    // No row wrote an end-of-bitmap mark for an empty picture, so it is written here; RleCapacity
    // leaves room for it.
    if (rows.height == 0) {
        *o++ = 0;
        *o++ = 1;
    }
    return static_cast<uint64_t>(o - out);
}

}  // namespace qvdib
