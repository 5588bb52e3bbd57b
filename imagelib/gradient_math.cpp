/*
 * Evaluates gradient records and converts colours. GradientColorAt finds the segment holding a
 * position, turns the position into a blend factor through the segment's middle and blend type,
 * then mixes the end colours per RGB channel or through HSV with the hue turning one way or the
 * other. Two hue models sit side by side: the gradient's HSV, where greys get hue 0, and HLS,
 * where greys get -1 and red sits at 1, which the hue-shift helpers use. RenderGradientPreview
 * builds on GradientColorAt and ShiftByteHue, and TableSqrt reads a square-root table built at
 * compile time.
 */
#include "imagelib/gradient_math.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "imagelib/byte_reader.h"

namespace qvdib {
namespace {

// Lengths and middles closer than this to zero or one count as zero or one, which keeps segment
// divisions and the curved blend's logarithms finite.
constexpr double kTiny = 1e-10;

// Clamps into 0 ... 1; NaN becomes 0.
double Unit(double v) {
    if (!(v >= 0.0)) return 0.0;
    return v > 1.0 ? 1.0 : v;
}

// Keeps the fractional part, so -0.25 becomes 0.75 and 2.5 becomes 0.5. Rounding can still return
// exactly 1.0 for a tiny negative hue, which is why callers fold a sixfold hue of 6 back to 0.
double Wrap(double hue) {
    if (!std::isfinite(hue)) return 0.0;
    hue -= std::floor(hue);
    return hue;
}

double LinearFactor(double middle, double p) {
    if (p <= middle) return middle < kTiny ? 0.0 : 0.5 * p / middle;
    return 1.0 - middle < kTiny ? 1.0 : 0.5 + 0.5 * (p - middle) / (1.0 - middle);
}

// Middle and position are relative to the segment. Both are kept inside the
// segment: a middle outside it (damaged data) would give a factor beyond
// 0 ... 1, and a middle at the right end a zero logarithm.
double BlendFactor(int32_t blend, double middle, double p) {
    middle = Unit(middle);
    p = Unit(p);
    switch (blend) {
    case GRADIENT_BLEND_CURVED: {
        // The exponent ln 0.5 / ln m makes p = m give exactly 0.5; middle 0.25 gives exponent 0.5,
        // so p 0.25 yields 0.5. Keeping m kTiny inside each end avoids ln 1 = 0 as a divisor.
        const double m = middle < kTiny ? kTiny : (middle > 1.0 - kTiny ? 1.0 - kTiny : middle);
        return Unit(std::pow(p, std::log(0.5) / std::log(m)));
    }
    case GRADIENT_BLEND_SINE:
        // An S curve over the linear factor: 0, 0.5 and 1 stay put, and linear 0.25 drops to about
        // 0.146.
        return (std::sin(-std::numbers::pi / 2 + std::numbers::pi * LinearFactor(middle, p)) + 1.0) / 2.0;
    case GRADIENT_BLEND_SPHERE_INCREASING: {
        // A quarter circle rising steeply: linear 0.25 gives sqrt(1 - 0.75²), about 0.66.
        const double l = LinearFactor(middle, p) - 1.0;
        return std::sqrt(Unit(1.0 - l * l));
    }
    case GRADIENT_BLEND_SPHERE_DECREASING: {
        // The mirrored quarter circle, flat at first: linear 0.25 gives about 0.03.
        const double l = LinearFactor(middle, p);
        return 1.0 - std::sqrt(Unit(1.0 - l * l));
    }
    default: return LinearFactor(middle, p);
    }
}

// A shared boundary belongs to the earlier segment; a position in a gap or outside every range
// takes the last one. Callers must check the count first, as the fallback indexes segmentCount -
// 1.
const GradientSegment& SegmentAt(const GradientRecord* g, double position) {
    for (int32_t k = 0; k < g->segmentCount; ++k) {
        const GradientSegment& s = g->segments[k];
        if (s.left <= position && position <= s.right) return s;
    }
    return g->segments[g->segmentCount - 1];
}

// For GRADIENT_COLORING_HSV_CCW the hue decreases: red (0) to blue (2/3) at f 0.5 moves to -1/6,
// wrapped to 5/6. Every other colouring increases, giving 1/3 for the same pair. Equal hues take
// the wrapping branch and turn a full circle.
double HueBlend(double h0, double h1, double f, int32_t coloring) {
    double h;
    if (coloring == GRADIENT_COLORING_HSV_CCW) {
        if (h0 <= h1) {
            h = h0 - f * (1.0 - (h1 - h0));
            if (h < 0.0) h += 1.0;
        } else {
            h = h0 - f * (h0 - h1);
        }
    } else {
        if (h0 >= h1) {
            h = h0 + f * (1.0 - (h0 - h1));
            if (h > 1.0) h -= 1.0;
        } else {
            h = h0 + f * (h1 - h0);
        }
    }
    return h;
}

struct Triple {
    double a, b, c;
};

// The six sectors of the hexcone, shared by both HSV conversions.
Triple HexSector(int sector, double v, double p, double q, double t) {
    // Sector k spans hues k/6 to (k + 1)/6. One channel is at full value and one at the floor p,
    // while the third falls along q or rises along t.
    switch (sector) {
    case 0: return {v, t, p};
    case 1: return {q, v, p};
    case 2: return {p, v, t};
    case 3: return {p, q, v};
    case 4: return {t, p, v};
    default: return {v, p, q};
    }
}

// Rounds to nearest after clamping: 0.5 gives 127.5 + 0.5 = 128.
uint8_t ByteOf(double unit) { return static_cast<uint8_t>(std::floor(Unit(unit) * 255.0 + 0.5)); }

// The table of the square root: T[i] = floor(16 sqrt(i)).
struct SqrtTable {
    uint8_t t[256];
    // The largest entry, i = 255, is floor(16 × 15.97) = 255, so every entry fits a byte.
    constexpr SqrtTable() : t{} {
        for (int i = 0; i < 256; ++i) {
            int r = 0;
            while ((r + 1) * (r + 1) <= 256 * i) ++r;  // floor(sqrt(256 i)) = floor(16 sqrt(i))
            t[i] = static_cast<uint8_t>(r);
        }
    }
};
constexpr SqrtTable kSqrt;

}  // namespace

// Returns the size the record needs, not the size given, so trailing bytes are accepted. The count
// is validated before GradientRecordBytes, so an out-of-range count never reaches the size
// arithmetic.
size_t CheckGradientBytes(const uint8_t* bytes, size_t size) {
    ByteReader r(bytes, size);
    if (!r.Has(0, kGradientHeaderBytes)) return 0;
    const int32_t count = r.IntLE(offsetof(GradientRecord, segmentCount));
    if (!GradientSegmentCountValid(count)) return 0;
    const size_t need = GradientRecordBytes(count);
    return r.Has(0, need) ? need : 0;
}

void GradientRgbToHsv(double r, double g, double b, double* hue, double* saturation, double* value) {
    const double mx = std::fmax(r, std::fmax(g, b));
    const double mn = std::fmin(r, std::fmin(g, b));
    double h = 0.0, s = 0.0;
    if (mx != 0.0) {
        s = (mx - mn) / mx;
        if (s != 0.0) {
            const double d = mx - mn;
            // Hue in sixths from the largest channel: red spans -1 ... 1, green 1 ... 3 and blue 3
            // ... 5. It is then divided by 6, and negative values are folded up by 1.
            if (r == mx)
                h = (g - b) / d;
            else if (g == mx)
                h = 2.0 + (b - r) / d;
            else
                h = 4.0 + (r - g) / d;
            h /= 6.0;
            if (h < 0.0) h += 1.0;
            if (h > 1.0) h -= 1.0;
        }
    }
    *hue = h;
    *saturation = s;
    *value = mx;
}

void GradientHsvToRgb(double hue, double saturation, double value, double* r, double* g, double* b) {
    if (saturation == 0.0) {
        *r = *g = *b = value;
        return;
    }
    double h6 = Wrap(hue) * 6.0;
    if (h6 >= 6.0) h6 = 0.0;
    const int sector = static_cast<int>(h6);
    const double f = h6 - sector;
    const double p = value * (1.0 - saturation);
    const double q = value * (1.0 - saturation * f);
    const double t = value * (1.0 - saturation * (1.0 - f));
    const Triple c = HexSector(sector, value, p, q, t);
    *r = c.a;
    *g = c.b;
    *b = c.c;
}

bool GradientColorAt(const GradientRecord* gradient, double position, GradientColor* color) {
    if (gradient == nullptr || color == nullptr || !GradientSegmentCountValid(gradient->segmentCount))
        return false;
    position = Unit(position);
    const GradientSegment& s = SegmentAt(gradient, position);
    const double length = s.right - s.left;
    double m = 0.5, p = 0.5;
    // A segment shorter than kTiny is read at its middle, which gives factor 0.5 for a linear
    // blend instead of a division by almost zero.
    if (length >= kTiny) {
        m = (s.middle - s.left) / length;
        p = (position - s.left) / length;
    }
    const double f = BlendFactor(s.blendType, m, p);
    const double* c0 = s.leftColor;
    const double* c1 = s.rightColor;
    // Alpha always blends linearly, whatever the colouring.
    color->alpha = c0[3] + f * (c1[3] - c0[3]);
    if (s.coloring == GRADIENT_COLORING_RGB) {
        color->red = c0[0] + f * (c1[0] - c0[0]);
        color->green = c0[1] + f * (c1[1] - c0[1]);
        color->blue = c0[2] + f * (c1[2] - c0[2]);
        return true;
    }
    double h0, s0, v0, h1, s1, v1;
    GradientRgbToHsv(c0[0], c0[1], c0[2], &h0, &s0, &v0);
    GradientRgbToHsv(c1[0], c1[1], c1[2], &h1, &s1, &v1);
    GradientHsvToRgb(HueBlend(h0, h1, f, s.coloring), s0 + f * (s1 - s0), v0 + f * (v1 - v0),
                     &color->red, &color->green, &color->blue);
    return true;
}

void RgbToHls(double r, double g, double b, double* hue, double* lightness, double* saturation) {
    const double mx = std::fmax(r, std::fmax(g, b));
    const double mn = std::fmin(r, std::fmin(g, b));
    const double l = (mx + mn) / 2.0;
    *lightness = l;
    if (mx == mn) {
        *hue = kUndefinedHue;
        *saturation = 0.0;
        return;
    }
    const double d = mx - mn;
    *saturation = d / (l > 0.5 ? 2.0 - mx - mn : mx + mn);
    double h;
    if (r == mx)
        h = g != mn ? 1.0 - (mx - g) / d : 5.0 + (mx - b) / d;
    else if (g == mx)
        h = b != mn ? 3.0 - (mx - b) / d : 1.0 + (mx - r) / d;
    else
        h = r != mn ? 5.0 - (mx - r) / d : 3.0 + (mx - g) / d;
    *hue = h / 6.0;
}

// m1 and m2 are the lowest and highest channel, and fd is how far the sector has moved between
// them. Hue 1 wraps to 0 and comes out red in sector 0.
void HlsToRgb(double hue, double l, double s, double* r, double* g, double* b) {
    if (s == 0.0 || hue == kUndefinedHue) {
        *r = *g = *b = l;
        return;
    }
    const double m2 = l <= 0.5 ? l * (1.0 + s) : l + s - l * s;
    const double m1 = 2.0 * l - m2;
    double h6 = Wrap(hue) * 6.0;
    if (h6 >= 6.0) h6 = 0.0;
    const int sector = static_cast<int>(h6);
    const double fd = (h6 - sector) * (m2 - m1);
    Triple c;
    switch (sector) {
    case 1: c = {m2 - fd, m2, m1}; break;
    case 2: c = {m1, m2, m1 + fd}; break;
    case 3: c = {m1, m2 - fd, m2}; break;
    case 4: c = {m1 + fd, m1, m2}; break;
    case 5: c = {m2, m1, m2 - fd}; break;
    default: c = {m2, m1 + fd, m1}; break;
    }
    *r = c.a;
    *g = c.b;
    *b = c.c;
}

double ShiftHue(double hue, double shift) {
    if (std::isnan(shift)) shift = 0.0;
    return Wrap(hue + shift);
}

// Greys return before any conversion, so their bytes stay exact.
void ShiftByteHue(uint8_t* red, uint8_t* green, uint8_t* blue, double shift) {
    double h, l, s;
    RgbToHls(*red / 255.0, *green / 255.0, *blue / 255.0, &h, &l, &s);
    if (h == kUndefinedHue) return;
    double r, g, b;
    HlsToRgb(ShiftHue(h, shift), l, s, &r, &g, &b);
    *red = ByteOf(r);
    *green = ByteOf(g);
    *blue = ByteOf(b);
}

// Checking the destination's count and its equality with the source's makes both valid. Only the
// three colour channels of each end are written. Each end is read in full before it is written, so
// the destination may be the source itself.
bool ShiftGradientHls(GradientRecord* destination, const GradientRecord* source, double dh, double ds,
                      double dl) {
    if (destination == nullptr || source == nullptr ||
        !GradientSegmentCountValid(destination->segmentCount) ||
        destination->segmentCount != source->segmentCount)
        return false;
    for (int32_t k = 0; k < source->segmentCount; ++k) {
        const GradientSegment& from = source->segments[k];
        GradientSegment& to = destination->segments[k];
        const double* ends[2] = {from.leftColor, from.rightColor};
        double* out[2] = {to.leftColor, to.rightColor};
        for (int e = 0; e < 2; ++e) {
            double h, l, s;
            RgbToHls(ends[e][0], ends[e][1], ends[e][2], &h, &l, &s);
            // Lightness and saturation clamp rather than wrap. A grey keeps its undefined hue and
            // converts back to its lightness alone, whatever ds.
            l = Unit(l + dl);
            s = Unit(s + ds);
            if (h != kUndefinedHue) h = ShiftHue(h, dh);
            HlsToRgb(h, l, s, &out[e][0], &out[e][1], &out[e][2]);
        }
    }
    return true;
}

// For (1, 0, 0.5) the red branch gives 60 × -0.5 = -30 degrees, folded to 330, which is a hue of
// 11/12.
void FloatRgbToHsv(float r, float g, float b, float* hue, float* saturation, float* value) {
    const float mx = std::fmax(r, std::fmax(g, b));
    const float mn = std::fmin(r, std::fmin(g, b));
    *value = mx;
    const float delta = mx - mn;
    // Black and every grey have no hue: a zero range is never divided by.
    if (mx == 0.0f || delta == 0.0f) {
        *saturation = 0.0f;
        *hue = -1.0f;
        return;
    }
    *saturation = delta / mx;
    float degrees;
    if (r == mx)
        degrees = 60.0f * ((g - b) / delta);
    else if (g == mx)
        degrees = 60.0f * ((b - r) / delta + 2.0f);
    else
        degrees = 60.0f * ((r - g) / delta + 4.0f);
    if (degrees < 0.0f) degrees += 360.0f;
    *hue = degrees / 360.0f;
}

void FloatHsvToRgb(float hue, float saturation, float value, float* r, float* g, float* b) {
    if (saturation == 0.0f) {
        *r = *g = *b = value;
        return;
    }
    // A hue of 1 is the hue of 0 (red), not a seventh sector.
    const float h = static_cast<float>(Wrap(hue));
    int sector = static_cast<int>(std::floor(h * 360.0f / 60.0f));
    if (sector > 5) sector = 0;
    const float f = h * 6.0f - static_cast<float>(sector);
    const float p = value * (1.0f - saturation);
    const float q = value * (1.0f - saturation * f);
    const float t = value * (1.0f - saturation * (1.0f - f));
    const Triple c = HexSector(sector, value, p, q, t);
    *r = static_cast<float>(c.a);
    *g = static_cast<float>(c.b);
    *b = static_cast<float>(c.c);
}

// Up to 65535 the top bits index the table, a shift rescales the entry and 1 is added. Above that
// the table seeds one Newton step, or two from 2^24: 65536 reads t[64] = 128, so c = 256 and y =
// (256 + 256 + 1) / 2 = 256. The seed's index is at least 64, so c is never zero.
int32_t TableSqrt(int32_t x) {
    if (x < 0) return 0;
    const uint8_t* t = kSqrt.t;
    int32_t y;
    if (x < 256) return t[x] >> 4;
    if (x < 65536) {
        if (x < 1024)
            y = 1 + (t[x >> 2] >> 3);
        else if (x < 4096)
            y = 1 + (t[x >> 4] >> 2);
        else if (x < 16384)
            y = 1 + (t[x >> 6] >> 1);
        else
            y = 1 + t[x >> 8];
    } else if (x < (1 << 24)) {
        int32_t c;
        if (x < (1 << 18))
            c = t[x >> 10] << 1;
        else if (x < (1 << 20))
            c = t[x >> 12] << 2;
        else if (x < (1 << 22))
            c = t[x >> 14] << 3;
        else
            c = t[x >> 16] << 4;
        y = (x / c + c + 1) / 2;
    } else {
        int32_t c;
        if (x < (1 << 26))
            c = t[x >> 18] << 5;
        else if (x < (1 << 28))
            c = t[x >> 20] << 6;
        else if (x < (1 << 30))
            c = t[x >> 22] << 7;
        else
            c = t[x >> 24] << 8;
        const int32_t d = (x / c + c + 1) / 2;
        y = (x / d + d + 1) / 2;
    }
    // Near 2^31 the estimate's square no longer fits 32 signed bits.
    return static_cast<int64_t>(y) * y > x ? y - 1 : y;
}

// Width must exceed 1 because the step is 1 / (width - 1). With 256 columns, column x samples
// position x / 255.
void RenderGradientPreview(const GradientRecord* gradient, uint8_t* rows, size_t stride, int width,
                           int height, float hueShift) {
    if (gradient == nullptr || rows == nullptr || width <= 1 || height <= 0 ||
        !GradientSegmentCountValid(gradient->segmentCount))
        return;
    // Pattern row A goes into the first row, row B into the fifth (the first
    // row that shows it); the other rows copy one of them.
    uint8_t* rowA = rows;
    // With 4 rows or fewer no row uses pattern B, because (y / 4) % 2 is odd only from row 4 on.
    uint8_t* rowB = height > 4 ? rows + 4 * stride : nullptr;
    const double step = 1.0 / (width - 1);
    double position = 0.0;
    for (int x = 0; x < width; ++x, position += step) {
        GradientColor c{};
        GradientColorAt(gradient, position, &c);
        double red = Unit(c.red), green = Unit(c.green), blue = Unit(c.blue);
        const double alpha = Unit(c.alpha);
        // The colour is truncated to bytes, not rounded, before the byte hue shift.
        if (hueShift != 0.0f) {
            auto r8 = static_cast<uint8_t>(red * 255.0);
            auto g8 = static_cast<uint8_t>(green * 255.0);
            auto b8 = static_cast<uint8_t>(blue * 255.0);
            ShiftByteHue(&r8, &g8, &b8, hueShift);
            red = r8 / 255.0;
            green = g8 / 255.0;
            blue = b8 / 255.0;
        }
        // The shade swaps every 4 columns, and row B holds the opposite shade. At alpha 0, 1/3 and
        // 2/3 become bytes 85 and 170.
        const bool oddColumn = (x / 4) % 2 == 1;
        const double checkA = oddColumn ? 2.0 / 3.0 : 1.0 / 3.0;
        const double checkB = oddColumn ? 1.0 / 3.0 : 2.0 / 3.0;
        // Composites as check + (colour - check) × alpha, truncated, in blue, green, red order.
        auto put = [&](uint8_t* row, double check) {
            uint8_t* px = row + 3 * static_cast<size_t>(x);
            px[0] = static_cast<uint8_t>((check + (blue - check) * alpha) * 255.0);
            px[1] = static_cast<uint8_t>((check + (green - check) * alpha) * 255.0);
            px[2] = static_cast<uint8_t>((check + (red - check) * alpha) * 255.0);
        };
        put(rowA, checkA);
        if (rowB) put(rowB, checkB);
    }
    const size_t bytes = 3 * static_cast<size_t>(width);
    // Row 4 already holds pattern B; every other row copies A or B by its 4-row band.
    for (int y = 1; y < height; ++y) {
        if (y == 4) continue;
        std::memcpy(rows + y * stride, (y / 4) % 2 == 1 ? rowB : rowA, bytes);
    }
}

}  // namespace qvdib
