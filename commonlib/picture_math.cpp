/*
 * Implements the pixel arithmetic on plain 24-bit rows (per-pixel HSV conversion, the two-pass
 * contrast stretch, the 3 x 3 blur, tiling and one-bit expansion) plus the path string helpers.
 * Every pixel is addressed through Pixel by memory row, so top-based coordinates are turned into
 * bottom-up rows first: StretchRange does this for rectangles, and TileRows does it inside. The
 * stretch and the blur share the Progress reporter, which drops repeated percentages. The stretch
 * splits its percentages over its two passes through Percent. No function here allocates; all
 * results go into rows the caller owns.
 */
#include "commonlib/picture_math.h"

#include <algorithm>
#include <cstring>

namespace qvcomm {
namespace {

// The products are computed in size_t, so stride times row is not done in 32-bit arithmetic.
uint8_t* Pixel(const Rgb24Rows& rows, int32_t x, int32_t row) {
    return rows.bits + rows.stride * static_cast<size_t>(row) + 3 * static_cast<size_t>(x);
}

// Calls the progress function when the percentage moves on.
class Progress {
public:
    Progress(ProgressFn fn, void* context) : fn_(fn), context_(context) {}
    // last_ starts at -1, so the first report, even of 0, is always sent; later reports of the
    // same percentage are dropped.
    void Report(int percent) {
        if (fn_ && percent != last_) fn_(context_, percent);
        last_ = percent;
    }

private:
    ProgressFn fn_;
    void* context_;
    int last_ = -1;
};

// Maps the row's place in the range to base ... base + 49. With 9 rows and base 50, offset 8 gives
// 50 + 400 / 9 = 94. The product is 64-bit, and callers have already rejected empty ranges.
int Percent(int32_t row, const RowRange& r, int base) {
    return base + static_cast<int>(static_cast<int64_t>(row - r.firstRow) * 50 / (r.endRow - r.firstRow));
}

// C++ % keeps the sign of the dividend, so -3 % 2 is -1, and the adjustment turns it into 1.
int64_t PositiveModulo(int64_t v, int64_t m) {
    v %= m;
    return v < 0 ? v + m : v;
}

}  // namespace

void PixelToHsv(const uint8_t* pixel, double* hue, double* saturation, double* value) {
    const double c0 = pixel[0] / 255.0, c1 = pixel[1] / 255.0, c2 = pixel[2] / 255.0;
    const double mx = c0 > c1 ? (c0 > c2 ? c0 : c2) : (c1 > c2 ? c1 : c2);
    const double mn = c0 < c1 ? (c0 < c2 ? c0 : c2) : (c1 < c2 ? c1 : c2);
    *value = mx;
    *hue = 0.0;
    *saturation = 0.0;
    // Black keeps hue and saturation at 0 and avoids dividing by mx.
    if (mx == 0.0) return;
    const double s = (mx - mn) / mx;
    *saturation = s;
    if (s == 0.0) return;
    const double d = mx - mn;
    double h;
    // The hue is a sector offset (0, 2 or 4, chosen by the largest component) plus the difference
    // of the other two. For example, bytes (0, 255, 0) give 2 / 6 = 1/3.
    if (c0 == mx)
        h = (c1 - c2) / d;
    else if (c1 == mx)
        h = (c2 - c0) / d + 2.0;
    else
        h = (c0 - c1) / d + 4.0;
    h /= 6.0;
    // Only the first branch can go below 0: bytes (255, 0, 255) give -1 / 6, which becomes 5/6.
    if (h < 0.0) h += 1.0;
    if (h > 1.0) h -= 1.0;
    *hue = h;
}

void HsvToPixel(double hue, double s, double v, uint8_t* pixel) {
    auto byte = [](double c) {
        const double x = c * 255.0;
        // Values are truncated, not rounded, so a round trip can lose one step; values outside 0
        // ... 1 are clamped.
        return static_cast<uint8_t>(x <= 0.0 ? 0 : x >= 255.0 ? 255 : static_cast<int>(x));
    };
    if (s == 0.0) {
        pixel[0] = pixel[1] = pixel[2] = byte(v);
        return;
    }
    double h6 = hue * 6.0;
    // The negated test also catches NaN. Hue 1.0 lands here and becomes 0, the same colour as hue
    // 0.
    if (!(h6 >= 0.0) || h6 >= 6.0) h6 = 0.0;
    const int sector = static_cast<int>(h6);
    const double f = h6 - sector;
    // For hue 1/3, s = 1 and v = 1: h6 = 2, f = 0, p = 0 and t = 0, so sector 2 gives (0, 1, 0).
    const double p = v * (1.0 - s), q = v * (1.0 - s * f), t = v * (1.0 - s * (1.0 - f));
    double c0, c1, c2;
    switch (sector) {
    case 0: c0 = v, c1 = t, c2 = p; break;
    case 1: c0 = q, c1 = v, c2 = p; break;
    case 2: c0 = p, c1 = v, c2 = t; break;
    case 3: c0 = p, c1 = q, c2 = v; break;
    case 4: c0 = t, c1 = p, c2 = v; break;
    default: c0 = v, c1 = p, c2 = q; break;
    }
    pixel[0] = byte(c0);
    pixel[1] = byte(c1);
    pixel[2] = byte(c2);
}

RowRange StretchRange(const int32_t* rect, int32_t width, int32_t height) {
    RowRange whole{0, width, 0, height};
    if (rect == nullptr) return whole;
    const int32_t left = rect[0], top = rect[1], right = rect[2], bottom = rect[3];
    if (left < 0 || top < 0 || right < 0 || bottom < 0 || left > width || right > width ||
        top > height || bottom > height || right <= left || bottom <= top)
        return whole;
    // Rows flip because memory row 0 is the bottom. In a picture of height 30, top 2 and bottom 12
    // become memory rows 18 ... 27 (endRow 28).
    return RowRange{left, right, height - bottom, height - top};
}

void ContrastStretch(const Rgb24Rows& source, const Rgb24Rows& target, const RowRange& r,
                     ProgressFn progress, void* context) {
    if (r.endRow <= r.firstRow || r.right <= r.left) return;
    Progress report(progress, context);
    // The minima start at 1 and the maxima at 0, the ends of the HSV range, so the first pixel
    // replaces all four.
    double sMax = 0.0, sMin = 1.0, vMax = 0.0, vMin = 1.0;
    for (int32_t row = r.firstRow; row < r.endRow; ++row) {
        report.Report(Percent(row, r, 0));
        for (int32_t x = r.left; x < r.right; ++x) {
            double h, s, v;
            PixelToHsv(Pixel(source, x, row), &h, &s, &v);
            if (s > sMax) sMax = s;
            if (s < sMin) sMin = s;
            if (v > vMax) vMax = v;
            if (v < vMin) vMin = v;
        }
    }
    // The second pass recomputes HSV from source. Each pixel is read just before its own target
    // pixel is written, and no neighbour is read, so source and target may be the same rows.
    // Example: saturations spanning 0.2 ... 0.6 map 0.4 to 0.5. Hue is kept.
    for (int32_t row = r.firstRow; row < r.endRow; ++row) {
        report.Report(Percent(row, r, 50));
        for (int32_t x = r.left; x < r.right; ++x) {
            double h, s, v;
            PixelToHsv(Pixel(source, x, row), &h, &s, &v);
            if (sMax != sMin) s = (s - sMin) / (sMax - sMin);
            if (vMax != vMin) v = (v - vMin) / (vMax - vMin);
            HsvToPixel(h, s, v, Pixel(target, x, row));
        }
    }
}

void BinomialBlur(const Rgb24Rows& source, const Rgb24Rows& target, const RowRange& r,
                  ProgressFn progress, void* context) {
    if (r.endRow <= r.firstRow || r.right <= r.left) return;
    Progress report(progress, context);
    static const int kWeight[3] = {1, 2, 1};
    for (int32_t row = r.firstRow; row < r.endRow; ++row) {
        report.Report(static_cast<int>(static_cast<int64_t>(row - r.firstRow) * 100 / (r.endRow - r.firstRow)));
        for (int32_t x = r.left; x < r.right; ++x) {
            int sum[3] = {0, 0, 0};
            for (int dy = -1; dy <= 1; ++dy) {
                int32_t yy = row + dy;
                // Neighbours are clamped to the range's border rows and columns, so pixels outside
                // the range are never read.
                yy = yy < r.firstRow ? r.firstRow : yy >= r.endRow ? r.endRow - 1 : yy;
                for (int dx = -1; dx <= 1; ++dx) {
                    int32_t xx = x + dx;
                    xx = xx < r.left ? r.left : xx >= r.right ? r.right - 1 : xx;
                    // Neighbours come from source while results go to target. If both were the
                    // same rows, pixels already blurred would feed later ones.
                    const uint8_t* p = Pixel(source, xx, yy);
                    const int w = kWeight[dy + 1] * kWeight[dx + 1];
                    for (int c = 0; c < 3; ++c) sum[c] += w * p[c];
                }
            }
            uint8_t* out = Pixel(target, x, row);
            // The weights sum to 16, and adding 8 rounds to nearest: a lone 160 gives (4 x 160 +
            // 8) / 16 = 40 at its centre.
            for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>((sum[c] + 8) / 16);
        }
    }
}

int32_t TileRows(const Rgb24Rows& target, const Rgb24Rows& source, int64_t startX, int64_t startY) {
    if (target.width <= 0 || target.height <= 0 || source.width <= 0 || source.height <= 0) return 0;
    const int64_t sx = PositiveModulo(startX, source.width);
    int64_t sy = PositiveModulo(startY, source.height);
    for (int32_t t = 0; t < target.height; ++t, sy = sy + 1 == source.height ? 0 : sy + 1) {
        uint8_t* out = Pixel(target, 0, target.height - 1 - t);
        const uint8_t* in = Pixel(source, 0, source.height - 1 - static_cast<int32_t>(sy));
        int64_t column = sx;
        // The first run goes from column sx to the source's right edge; later runs copy whole
        // source rows from column 0. A width of 5 from a width-2 source with sx 1 copies runs of
        // 1, 2 and 2, which gives columns 1 0 1 0 1.
        for (int64_t x = 0; x < target.width;) {
            const int64_t run = std::min<int64_t>(source.width - column, target.width - x);
            std::memcpy(out + 3 * x, in + 3 * column, static_cast<size_t>(3 * run));
            x += run;
            column = 0;
        }
    }
    return static_cast<int32_t>(sy);
}

void ExpandBitsTo24(const uint8_t* bits, size_t bitStride, const Rgb24Rows& to, const uint8_t rgb[3]) {
    // rgb is red, green, blue, while stored pixels hold blue, green, red, so the bytes are
    // reversed.
    const uint8_t set[3] = {rgb[2], rgb[1], rgb[0]};
    const uint8_t clear[3] = {static_cast<uint8_t>(rgb[2] ^ 255), static_cast<uint8_t>(rgb[1] ^ 255),
                              static_cast<uint8_t>(rgb[0] ^ 255)};
    for (int32_t y = 0; y < to.height; ++y) {
        const uint8_t* in = bits + bitStride * static_cast<size_t>(y);
        uint8_t* out = to.bits + to.stride * static_cast<size_t>(y);
        for (int32_t x = 0; x < to.width; ++x) {
            // The most significant bit comes first: x = 9 tests byte 1 against 0x40.
            const bool on = (in[x >> 3] & (0x80 >> (x & 7))) != 0;
            std::memcpy(out + 3 * static_cast<size_t>(x), on ? set : clear, 3);
        }
    }
}

bool JoinFolder(char* out, size_t capacity, const char* folder, const char* sub) {
    if (out == nullptr || capacity == 0) return false;
    out[0] = '\0';
    if (folder == nullptr) folder = "";
    if (sub == nullptr) sub = "";
    const size_t f = std::strlen(folder), s = std::strlen(sub);
    const bool slash = f != 0 && folder[f - 1] != '\\';
    const size_t need = f + (slash ? 1 : 0) + s;
    // need leaves out the terminator, so it must be below capacity: 11 + 1 + 4 = 16 characters do
    // not fit in 16.
    if (need >= capacity) return false;
    std::memcpy(out, folder, f);
    size_t n = f;
    if (slash) out[n++] = '\\';
    std::memcpy(out + n, sub, s);
    out[n + s] = '\0';
    return true;
}

void CutAtLastBackslash(char* path) {
    if (path == nullptr) return;
    char* last = std::strrchr(path, '\\');
    if (last) *last = '\0';
}

}  // namespace qvcomm
