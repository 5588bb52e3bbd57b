/*
 * Codes afresh the 8x8 blocks of a JPEG component that privacy zones reach. ZoneCover::Build maps
 * every pixel column and row to its grid cell and builds a summed table of masked cells, so Cover
 * can call any rectangle untouched, partly or wholly masked with four look-ups. BlockCoder asks
 * that per block, and Code either emits only a DC value for a block of one flat colour or gathers
 * the block's averaged, level-shifted samples, runs the scaled DCT over rows then columns, and
 * quantises. Build must succeed before Cover, which indexes the maps.
 */
#include "core/picture/jpeg_block_coder.h"

#include <cmath>
#include <cstring>

#include "core/calib/mask_zones.h"

namespace {

// The cell of every pixel along one side; false when the grid does not
// cover the side exactly.
bool Side(const int32_t* sizes, int extent, std::vector<int>* of) {
    // Entries start at -1 and cells are laid in order, each taking sizes[i] pixels, until every
    // pixel has one. For sizes {3, 2, ...} and extent 5 the map is {0, 0, 0, 1, 1}; a true result
    // leaves no -1 behind.
    of->assign(static_cast<size_t>(extent), -1);
    int at = 0;
    for (int i = 0; i < kMaskGridSide && at < extent; ++i) {
        if (sizes[i] < 0) return false;
        for (int k = 0; k < sizes[i] && at < extent; ++k) (*of)[static_cast<size_t>(at++)] = i;
    }
    return at == extent;
}

// Scale of the fast DCT's output u, folded into the quantisation:
// cos(u pi / 16) * sqrt(2), 1 for u = 0.
struct DctScale {
    float divisor[64];
    DctScale() {
        const double pi = 3.14159265358979323846;
        double f[8];
        // The two passes put the plain sum of the 64 samples in the DC slot, so divisor[0] = 1 * 1
        // * 8 turns it into the JPEG DC value, sum / 8.
        for (int u = 0; u < 8; ++u) f[u] = u == 0 ? 1.0 : std::cos(u * pi / 16) * std::sqrt(2.0);
        for (int v = 0; v < 8; ++v)
            for (int u = 0; u < 8; ++u) divisor[v * 8 + u] = static_cast<float>(f[u] * f[v] * 8.0);
    }
};

const DctScale& Scale() {
    // Built once on first call; C++ makes that initialisation thread-safe, so concurrent coders
    // share one table.
    static const DctScale scale;
    return scale;
}

// The scaled forward DCT of eight values in place (Arai, Agui and
// Nakajima's factorisation, as libjpeg's floating-point coder).
inline void FastDct8(float* d, int step) {
    const float t0 = d[0] + d[7 * step], t7 = d[0] - d[7 * step];
    const float t1 = d[step] + d[6 * step], t6 = d[step] - d[6 * step];
    const float t2 = d[2 * step] + d[5 * step], t5 = d[2 * step] - d[5 * step];
    const float t3 = d[3 * step] + d[4 * step], t4 = d[3 * step] - d[4 * step];
    const float e10 = t0 + t3, e13 = t0 - t3, e11 = t1 + t2, e12 = t1 - t2;
    d[0] = e10 + e11;
    d[4 * step] = e10 - e11;
    const float z1 = (e12 + e13) * 0.707106781f;
    d[2 * step] = e13 + z1;
    d[6 * step] = e13 - z1;
    const float o10 = t4 + t5, o11 = t5 + t6, o12 = t6 + t7;
    const float z5 = (o10 - o12) * 0.382683433f;
    const float z2 = 0.541196100f * o10 + z5;
    const float z4 = 1.306562965f * o12 + z5;
    const float z3 = o11 * 0.707106781f;
    const float z11 = t7 + z3, z13 = t7 - z3;
    d[5 * step] = z13 + z2;
    d[3 * step] = z13 - z2;
    d[step] = z11 + z4;
    d[7 * step] = z11 - z4;
}

int16_t Quantise(float value, int q) {
    // A table entry of zero or less counts as 1 instead of dividing by zero. Example: -37.5 with q
    // 5 is -7.5, which rounds to -8.
    const float x = value / static_cast<float>(q > 0 ? q : 1);
    // Halves away from zero, as libjpeg rounds.
    long c = static_cast<long>(x + (x >= 0 ? 0.5f : -0.5f));
    // Baseline coding holds coefficients of up to 11 bits (10 for AC).
    if (c > 1023) c = 1023;
    if (c < -1023) c = -1023;
    return static_cast<int16_t>(c);
}

// JFIF colour components of a blue-green-red pixel.
inline float LumaOf(const uint8_t* p) { return 0.299f * p[2] + 0.587f * p[1] + 0.114f * p[0]; }
inline float BlueDifferenceOf(const uint8_t* p) { return -0.168736f * p[2] - 0.331264f * p[1] + 0.5f * p[0] + 128.0f; }
inline float RedDifferenceOf(const uint8_t* p) { return 0.5f * p[2] - 0.418688f * p[1] - 0.081312f * p[0] + 128.0f; }

inline float ComponentOf(int kind, const uint8_t* p) {
    return kind == 0 ? LumaOf(p) : kind == 1 ? BlueDifferenceOf(p) : RedDifferenceOf(p);
}

}  // namespace

bool ZoneCover::Build(const PictureZones& z) {
    if (z.width <= 0 || z.height <= 0 || !z.columnWidths || !z.rowHeights || !z.cells) return false;
    if (!Side(z.columnWidths, z.width, &columnOf_) || !Side(z.rowHeights, z.height, &rowOf_)) return false;
    for (int r = 0; r < kSide; ++r)
        for (int c = 0; c < kSide; ++c)
            sums_[r + 1][c + 1] = sums_[r][c + 1] + sums_[r + 1][c] - sums_[r][c] +
                                  (z.cells[r * kSide + c] && z.columnWidths[c] > 0 && z.rowHeights[r] > 0 ? 1 : 0);
    width_ = z.width;
    height_ = z.height;
    return true;
}

int ZoneCover::Cover(int x0, int y0, int x1, int y1) const {
    if (x0 < 0) x0 = 0;
    if (y0 < 0) y0 = 0;
    if (x1 > width_) x1 = width_;
    if (y1 > height_) y1 = height_;
    // A rectangle clipped to nothing, such as a block wholly past the right edge, counts as
    // unmasked.
    if (x0 >= x1 || y0 >= y1) return 0;
    const int c0 = columnOf_[static_cast<size_t>(x0)], c1 = columnOf_[static_cast<size_t>(x1 - 1)];
    const int r0 = rowOf_[static_cast<size_t>(y0)], r1 = rowOf_[static_cast<size_t>(y1 - 1)];
    const int masked = sums_[r1 + 1][c1 + 1] - sums_[r0][c1 + 1] - sums_[r1 + 1][c0] + sums_[r0][c0];
    if (masked == 0) return 0;
    // 2 only when every overlapped cell is masked. Example: with columns 4 pixels wide, x range
    // [2, 6) spans cells 0 and 1, so both must be masked in each overlapped row.
    return masked == (c1 - c0 + 1) * (r1 - r0 + 1) ? 2 : 1;
}

// The block's level-shifted samples: each the mean of its sx x sy pixels,
// rows and columns past the picture's edge repeating its last ones.
template <typename Component>
void BlockCoder::Gather(const ComponentGeometry& g, int bx, int by, float samples[64], Component component) const {
    const int x0 = bx * 8 * g.sx, y0 = by * 8 * g.sy;
    int columns[32];
    const int across = 8 * g.sx;
    // Byte offsets of the 8 * sx source columns, clamped to the last column; 32 entries hold sx up
    // to 4.
    for (int i = 0; i < across && i < 32; ++i) {
        const int x = x0 + i;
        columns[i] = 3 * (x < p_.width ? x : p_.width - 1);
    }
    const float share = 1.0f / static_cast<float>(g.sx * g.sy);
    for (int v = 0; v < 8; ++v) {
        float sums[8] = {};
        for (int dy = 0; dy < g.sy; ++dy) {
            const uint8_t* row = Row(y0 + v * g.sy + dy);
            if (g.sx == 1) {
                for (int u = 0; u < 8; ++u) sums[u] += component(row + columns[u]);
            } else {
                for (int u = 0; u < 8; ++u)
                    for (int dx = 0; dx < g.sx; ++dx) sums[u] += component(row + columns[u * g.sx + dx]);
            }
        }
        // With sx = sy = 2 the share is 1/4, so four pixels of luma 200 give a sample of 72.
        for (int u = 0; u < 8; ++u) samples[v * 8 + u] = sums[u] * share - 128.0f;
    }
}

const uint8_t* BlockCoder::Row(int y) const {
    if (y >= p_.height) y = p_.height - 1;
    // Bottom-up storage puts picture row 0 in the last memory row.
    const ptrdiff_t memoryRow = p_.bottomUp ? p_.height - 1 - y : y;
    return p_.rows + memoryRow * p_.stride;
}

bool BlockCoder::Code(const ComponentGeometry& g, int bx, int by, int cover, const uint16_t* quant,
                      int16_t out[64]) const {
    const DctScale& s = Scale();
    // A constant block has no AC energy and a DC of 8 * (value - 128): white luma 255 gives 1016,
    // which with a table entry of 16 is 63.5, rounded to 64.
    if (cover == 2 && flat_) {
        // One colour: the DC coefficient alone.
        out[0] = Quantise((ComponentOf(g.kind, flat_) - 128.0f) * 64.0f / s.divisor[0], quant[0]);
        return true;
    }
    float samples[64];
    switch (g.kind) {
        case 0: Gather(g, bx, by, samples, [](const uint8_t* p) { return LumaOf(p); }); break;
        case 1: Gather(g, bx, by, samples, [](const uint8_t* p) { return BlueDifferenceOf(p); }); break;
        default: Gather(g, bx, by, samples, [](const uint8_t* p) { return RedDifferenceOf(p); }); break;
    }
    for (int y = 0; y < 8; ++y) FastDct8(samples + 8 * y, 1);
    for (int x = 0; x < 8; ++x) FastDct8(samples + x, 8);
    for (int k = 0; k < 64; ++k) out[k] = Quantise(samples[k] / s.divisor[k], quant[k]);
    // False tells the caller that all 64 entries of out were written.
    return false;
}

bool FlatMaskColour(int32_t type, uint8_t colour[3]) {
    // Out-of-range types, types without kMaskOn, and any nonzero value in the two strength bits
    // give no flat colour.
    if (type < 0 || type >= kMaskTypeLimit || !(type & kMaskOn) || ((type >> kMaskStrengthShift) & 3) != 0)
        return false;
    // All three bytes get one value, so the flat colour is white or black.
    std::memset(colour, (type & kMaskWhite) ? 255 : 0, 3);
    return true;
}
