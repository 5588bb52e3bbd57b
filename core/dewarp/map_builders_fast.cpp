// The vector paths of the radial sub-view builder (AVX2, or AVX-512 where the
// processor has it, chosen at run time), four or eight pixels at a time. They
// compute exactly what the integer rule of RadialEntry does: every value is
// an integer held in a double below 2^53, where sums, products and
// power-of-two scalings are exact and flooring a scaling by 2^-n is the
// arithmetic shift; the quotient of two such integers rounded to nearest
// and then floored equals the floored integer division (the rounding
// error, below |a / b| x 2^-53, is smaller than the distance 1 / |b| of a
// non-integral quotient to the next integer). Builds whose values could
// leave that range go to the integer rule.
#include <immintrin.h>

// GCC 12 reports the undefined pass-through operand inside some AVX-512
// intrinsics as maybe uninitialised.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/dewarp/cpu_features.h"
#include "core/dewarp/map_builders_internal.h"

namespace builders_internal {
namespace {

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))

// ValuesFit keeps each checked magnitude below this bound, a factor of two under the 2^53 limit of
// exact double integers.
constexpr double kExact = 4503599627370496.0;  // 2^52

// Whether every intermediate of this build stays within the exact range.
bool ValuesFit(const RadialJob& job) {
    const DewarpEngine& e = *job.engine;
    const RadialViewOptions& o = *job.options;
    // The ray components as stepped along a row (before the shift).
    if (double(job.rayBound) + 8.0 * std::abs(double(job.m0)) + 8.0 * std::abs(double(job.m2)) >= kExact) return false;
    // Bounds the radius horizon - elevation by |horizon| plus the on-axis arctangent.
    double rr = std::abs(double(job.horizonFine)) + double(e.atanQuarterFine);
    if (job.curved) {
        for (int32_t k = 0; k <= o.curve.count; ++k) {
            // A curved radius is radius x 2^kAngleFractionBits plus a floored delta term, so
            // |radius| + |delta|, scaled and plus one, bounds it.
            rr = std::max(rr, (std::abs(double(o.curve.table[k].radius)) + std::abs(double(o.curve.table[k].delta))) *
                                  (1 << kAngleFractionBits) + 1.0);
        }
    }
    if (rr >= 1073741824.0) return false;  // 2^30: rr x cos below 2^52
    // Bounds the radius times the larger source scale, the product formed before toSource.
    if (rr * double(std::max(job.scaleX, job.scaleY)) >= kExact) return false;
    // The centre is added in 32-bit lanes, so it must fit int32 with room to spare.
    return std::abs(double(o.cx)) < 1073741824.0 && std::abs(double(o.cy)) < 1073741824.0;
}

#define ZENTRI_AVX2 __attribute__((target("avx2,fma")))

// Rounds toward minus infinity; _MM_FROUND_NO_EXC suppresses the inexact exception.
ZENTRI_AVX2 inline __m256d Floor(__m256d v) { return _mm256_round_pd(v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC); }

// floor(num / den), den below 1 taken as 1 (its numerator is then 0 too).
ZENTRI_AVX2 inline __m256d FloorQuotient(__m256d num, __m256d den) {
    // A zero denominator yields 0 / 1 = 0 instead of infinity or NaN.
    return Floor(_mm256_div_pd(num, _mm256_max_pd(den, _mm256_set1_pd(1.0))));
}

// Truncation; inputs are already floored, so it returns them unchanged.
ZENTRI_AVX2 inline __m128i ToInt32(__m256d v) { return _mm256_cvttpd_epi32(v); }

// The arctangent of four ratios in 1/2^20 (ReadAtan).
ZENTRI_AVX2 inline __m256d ReadAtan4(const int64_t* steps, __m256d q) {
    // step is floor(q / 2^kRatioFractionBits) and indexes the table; fraction is the remainder, in
    // 0..2^kRatioFractionBits - 1.
    const __m256d step = Floor(_mm256_mul_pd(q, _mm256_set1_pd(1.0 / (1 << kRatioFractionBits))));
    const __m256d fraction = _mm256_sub_pd(q, _mm256_mul_pd(step, _mm256_set1_pd(1 << kRatioFractionBits)));
    alignas(16) int32_t i[4];
    // The four indices go through memory and are read one at a time.
    _mm_store_si128(reinterpret_cast<__m128i*>(i), ToInt32(step));
    constexpr int64_t kMask = (int64_t{1} << kAtanValueBits) - 1;
    // Each table word packs the angle in its low kAtanValueBits bits and the delta above them; the
    // arithmetic shift keeps the delta's sign.
    const int64_t p0 = steps[i[0]], p1 = steps[i[1]], p2 = steps[i[2]], p3 = steps[i[3]];
    const __m256d angle = _mm256_setr_pd(double(p0 & kMask), double(p1 & kMask), double(p2 & kMask), double(p3 & kMask));
    const __m256d delta = _mm256_setr_pd(double(p0 >> kAtanValueBits), double(p1 >> kAtanValueBits),
                                         double(p2 >> kAtanValueBits), double(p3 >> kAtanValueBits));
    // Linear interpolation: angle + floor(delta x fraction / 2^kRatioFractionBits).
    return _mm256_add_pd(angle, Floor(_mm256_mul_pd(_mm256_mul_pd(delta, fraction),
                                                    _mm256_set1_pd(1.0 / (1 << kRatioFractionBits)))));
}

// Reads four pairs of int32 (first, second) by index.
template <typename Pair>
ZENTRI_AVX2 inline void LookupPairs(const Pair* table, __m128i index, __m256d* first, __m256d* second) {
    static_assert(sizeof(Pair) == 8);
    alignas(16) int32_t i[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(i), index);
    const auto* base = reinterpret_cast<const uint8_t*>(table);
    // Each 8-byte load reads one pair, and the unpack puts pairs 0 and 1 in one register and pairs
    // 2 and 3 in another. The shuffles then take the even 32-bit words (first members) and the odd
    // ones (second members).
    const __m128 p01 = _mm_castsi128_ps(_mm_unpacklo_epi64(
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(base + 8 * size_t(i[0]))),
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(base + 8 * size_t(i[1])))));
    const __m128 p23 = _mm_castsi128_ps(_mm_unpacklo_epi64(
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(base + 8 * size_t(i[2]))),
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(base + 8 * size_t(i[3])))));
    *first = _mm256_cvtepi32_pd(_mm_castps_si128(_mm_shuffle_ps(p01, p23, _MM_SHUFFLE(2, 0, 2, 0))));
    *second = _mm256_cvtepi32_pd(_mm_castps_si128(_mm_shuffle_ps(p01, p23, _MM_SHUFFLE(3, 1, 3, 1))));
}

// The constants of RadialEntry's rule for one build, each shift as the
// power of two a vector path multiplies by before flooring; both widths
// broadcast these.
struct VectorRule {
    double down;           // the ray's shift
    double quarter;        // the arctangent on the axis
    double horizon;
    double reciprocalTop;  // 2^52, divided by the length
    double unitDown;       // component x reciprocal to cos, sin
    double cosDown;        // rr x cos
    double toSource;       // x source scale to 1/256 source pixel
    double scaleX, scaleY;
    double pixelDown, pixelUp;  // rr to the curve's step and back
    double curveDown, curveUp;  // the curve's delta, its radius
    double curveLast;           // the curve's last step
};

// ldexp builds each power of two exactly. Multiplying by 2^-n and flooring then equals an
// arithmetic shift right by n.
VectorRule VectorRuleOf(const RadialJob& job) {
    VectorRule k;
    k.down = std::ldexp(1.0, -job.shift);
    k.quarter = double(job.engine->atanQuarterFine);
    k.horizon = double(job.horizonFine);
    k.reciprocalTop = std::ldexp(1.0, kReciprocalBits);
    // With reciprocal = floor(2^kReciprocalBits / h), component x reciprocal x 2^-(kReciprocalBits
    // - kUnitBits) gives the cosine or sine in 1/2^kUnitBits.
    k.unitDown = std::ldexp(1.0, -(kReciprocalBits - kUnitBits));
    k.cosDown = std::ldexp(1.0, -kUnitBits);
    k.toSource = std::ldexp(1.0, -kToSourceBits);
    k.scaleX = double(job.scaleX);
    k.scaleY = double(job.scaleY);
    k.pixelDown = std::ldexp(1.0, -kRadiusPixelBits);
    k.pixelUp = std::ldexp(1.0, kRadiusPixelBits);
    k.curveDown = std::ldexp(1.0, -kCurveDeltaShift);
    k.curveUp = std::ldexp(1.0, kAngleFractionBits);
    k.curveLast = double(job.options->curve.count);
    return k;
}

// Fills row i four columns per iteration; columns left over go to RadialEntries from c.
ZENTRI_AVX2 void RadialRowAvx2(const RadialJob& job, const VectorRule& k, int i) {
    const DewarpEngine& e = *job.engine;
    const RadialViewOptions& o = *job.options;
    const int g = o.cell.width;
    const RadialJob::Row row = job.RowAt(i);

    const __m256d signBit = _mm256_set1_pd(-0.0);
    const __m256d zero = _mm256_setzero_pd();
    const __m256d lanes = _mm256_setr_pd(0, 1, 2, 3);
    const __m256d down = _mm256_set1_pd(k.down);
    const __m256d step0 = _mm256_set1_pd(4.0 * double(job.m0)), step2 = _mm256_set1_pd(4.0 * double(job.m2));
    // Lane j holds column c + j's component, and each iteration adds 4 x m0 (and 4 x m2 for Z).
    // The integer operands keep the fused multiply-add exact.
    __m256d X = _mm256_fmadd_pd(lanes, _mm256_set1_pd(double(job.m0)), _mm256_set1_pd(double(row.X0)));
    __m256d Z = _mm256_fmadd_pd(lanes, _mm256_set1_pd(double(job.m2)), _mm256_set1_pd(double(row.Z0)));

    // Y is fixed across the row, so its shifted magnitude and sign are taken once.
    const int64_t Ys = row.Y >> job.shift;
    const double aYs = double(Ys < 0 ? -Ys : Ys);
    const __m256d aY = _mm256_set1_pd(aYs);
    // q2 = floor(|Y| 2^kRatioBits / (|Y| + h)) is a ratio in 0..2^kRatioBits. When both Y and h
    // are zero the guarded division gives 0.
    const __m256d aYRatio = _mm256_set1_pd(aYs * (1 << kRatioBits));
    // Ys == 0 counts as non-positive, so it takes the negated branch below.
    const bool yPositive = Ys > 0;
    const __m256d quarter = _mm256_set1_pd(k.quarter), horizon = _mm256_set1_pd(k.horizon);
    const __m256d reciprocalTop = _mm256_set1_pd(k.reciprocalTop), unitDown = _mm256_set1_pd(k.unitDown);
    const __m256d cosDown = _mm256_set1_pd(k.cosDown), toSource = _mm256_set1_pd(k.toSource);
    const __m256d scaleX = _mm256_set1_pd(k.scaleX), scaleY = _mm256_set1_pd(k.scaleY);
    const __m256d pixelDown = _mm256_set1_pd(k.pixelDown), pixelUp = _mm256_set1_pd(k.pixelUp);
    const __m256d curveDown = _mm256_set1_pd(k.curveDown), curveUp = _mm256_set1_pd(k.curveUp);
    const __m256d curveLast = _mm256_set1_pd(k.curveLast);
    // Exact: ValuesFit bounded the centre below 2^30.
    const __m128i cxi = _mm_set1_epi32(static_cast<int32_t>(o.cx)), cyi = _mm_set1_epi32(static_cast<int32_t>(o.cy));
    // cmpgt is strict, so the limits sit one beyond int16; fits then means INT16_MIN <= s <=
    // INT16_MAX.
    const __m128i below16 = _mm_set1_epi32(INT16_MIN - 1), above16 = _mm_set1_epi32(INT16_MAX + 1);
    const __m128i marker32 = _mm_set1_epi32(kOffPicture), byteMask = _mm_set1_epi32(255);

    // Example: g = 643 gives 640 vector columns and 3 scalar ones.
    const int vectorEnd = g - g % 4;
    int c = 0;
    for (; c < vectorEnd; c += 4, X = _mm256_add_pd(X, step0), Z = _mm256_add_pd(Z, step2)) {
        const __m256d Xs = Floor(_mm256_mul_pd(X, down)), Zs = Floor(_mm256_mul_pd(Z, down));
        // Length of (X, Z), then the elevation of (h, Y).
        const __m256d h = Floor(_mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(Xs, Xs), _mm256_mul_pd(Zs, Zs))));
        const __m256d q2 = FloorQuotient(aYRatio, _mm256_add_pd(aY, h));
        const __m256d onAxis = _mm256_cmp_pd(h, zero, _CMP_EQ_OQ);
        // On the axis (h == 0) the elevation magnitude is the quarter-turn arctangent, not a table
        // read.
        const __m256d magnitude = _mm256_blendv_pd(ReadAtan4(e.atanSteps, q2), quarter, onAxis);
        // XOR with -0.0 flips the sign bit, giving the elevation Y's sign.
        const __m256d elevation = yPositive ? magnitude : _mm256_xor_pd(magnitude, signBit);
        // The radius shrinks as the elevation rises.
        __m256d rr = _mm256_sub_pd(horizon, elevation);
        if (job.curved) {
            // kc is rr's curve step. Lanes outside 0..count keep the uncurved radius, and their
            // index is masked to 0 so the table read stays inside its count + 1 entries.
            const __m256d kc = Floor(_mm256_mul_pd(rr, pixelDown));
            const __m256d inside = _mm256_and_pd(_mm256_cmp_pd(kc, zero, _CMP_GE_OQ), _mm256_cmp_pd(kc, curveLast, _CMP_LE_OQ));
            __m256d radius, delta;
            LookupPairs(o.curve.table, ToInt32(_mm256_and_pd(inside, kc)), &radius, &delta);
            // within is rr's position inside step kc.
            const __m256d within = _mm256_sub_pd(rr, _mm256_mul_pd(kc, pixelUp));
            const __m256d curved = _mm256_add_pd(_mm256_mul_pd(radius, curveUp),
                                                 Floor(_mm256_mul_pd(_mm256_mul_pd(delta, within), curveDown)));
            rr = _mm256_blendv_pd(rr, curved, inside);
        }
        // Azimuth cosine and sine through one reciprocal of the length.
        const __m256d reciprocal = _mm256_andnot_pd(onAxis, FloorQuotient(reciprocalTop, h));
        // The cosine pairs with Z and the sine with X, so the azimuth runs from Z toward X.
        const __m256d cosine = Floor(_mm256_mul_pd(_mm256_mul_pd(Zs, reciprocal), unitDown));
        const __m256d sine = Floor(_mm256_mul_pd(_mm256_mul_pd(Xs, reciprocal), unitDown));
        const __m256d rx = Floor(_mm256_mul_pd(_mm256_mul_pd(rr, cosine), cosDown));
        const __m256d ry = Floor(_mm256_mul_pd(_mm256_mul_pd(rr, sine), cosDown));
        // Gives the offsets in 1/256 source pixel.
        const __m128i vx = ToInt32(Floor(_mm256_mul_pd(_mm256_mul_pd(rx, scaleX), toSource)));
        const __m128i vy = ToInt32(Floor(_mm256_mul_pd(_mm256_mul_pd(ry, scaleY), toSource)));

        // The arithmetic shift floors: vx = -300 gives -2 whole pixels and fraction -300 & 255 =
        // 212.
        const __m128i sxi = _mm_add_epi32(cxi, _mm_srai_epi32(vx, 8));
        const __m128i syi = _mm_add_epi32(cyi, _mm_srai_epi32(vy, 8));
        const __m128i fits = _mm_and_si128(
            _mm_and_si128(_mm_cmpgt_epi32(sxi, below16), _mm_cmpgt_epi32(above16, sxi)),
            _mm_and_si128(_mm_cmpgt_epi32(syi, below16), _mm_cmpgt_epi32(above16, syi)));
        // Lanes that do not fit take the marker with zero fractions, as StoreMapEntry does. The
        // packs put x in words 0..3 and y in words 4..7; saturation never triggers because every
        // value already fits int16.
        const __m128i xy = _mm_packs_epi32(_mm_blendv_epi8(marker32, sxi, fits), _mm_blendv_epi8(marker32, syi, fits));
        const __m128i fxy = _mm_packs_epi32(_mm_and_si128(_mm_and_si128(vx, byteMask), fits),
                                            _mm_and_si128(_mm_and_si128(vy, byteMask), fits));
        // Interleaving with the upper half yields x0, y0, x1, y1, ...; packus turns the fraction
        // words, all 0..255, into bytes.
        __m128i coords = _mm_unpacklo_epi16(xy, _mm_srli_si128(xy, 8));
        __m128i fractions = _mm_packus_epi16(_mm_unpacklo_epi16(fxy, _mm_srli_si128(fxy, 8)), _mm_setzero_si128());
        size_t at = row.start + static_cast<size_t>(c);
        // Reverses the four (x, y) pairs and stores them at g - 4 - c, so column c + j lands at g
        // - 1 - c - j.
        if (o.flipH) {
            coords = _mm_shuffle_epi32(coords, 0x1B);
            // Each 16-bit word here is one (fx, fy) byte pair, and 0x1B reverses the low four
            // words.
            fractions = _mm_shufflelo_epi16(fractions, 0x1B);
            at = row.start + static_cast<size_t>(g - 4 - c);
        }
        // Unaligned stores of four entries: 16 bytes of coords and 8 of fractions.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(job.map.coords + 2 * at), coords);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(job.map.fractions + 2 * at), fractions);
    }
    // The last columns one at a time, by the integer rule.
    RadialEntries(job, row, c);
}

#define ZENTRI_AVX512 __attribute__((target("avx512f,avx512dq,avx512vl,avx512bw,avx2,fma")))

ZENTRI_AVX512 inline __m512d Floor8(__m512d v) {
    return _mm512_roundscale_pd(v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
}

ZENTRI_AVX512 inline __m512d FloorQuotient8(__m512d num, __m512d den) {
    return Floor8(_mm512_div_pd(num, _mm512_max_pd(den, _mm512_set1_pd(1.0))));
}

// One gather reads all eight packed entries, 8 bytes apart. fnmadd forms q - step x
// 2^kRatioFractionBits exactly.
ZENTRI_AVX512 inline __m512d ReadAtan8(const int64_t* steps, __m512d q) {
    const __m512d step = Floor8(_mm512_mul_pd(q, _mm512_set1_pd(1.0 / (1 << kRatioFractionBits))));
    const __m512d fraction = _mm512_fnmadd_pd(step, _mm512_set1_pd(1 << kRatioFractionBits), q);
    const __m512i packed = _mm512_i32gather_epi64(_mm512_cvttpd_epi32(step), reinterpret_cast<const long long*>(steps), 8);
    const __m512d angle = _mm512_cvtepi64_pd(_mm512_and_si512(packed, _mm512_set1_epi64((int64_t{1} << kAtanValueBits) - 1)));
    const __m512d delta = _mm512_cvtepi64_pd(_mm512_srai_epi64(packed, kAtanValueBits));
    return _mm512_add_pd(angle, Floor8(_mm512_mul_pd(_mm512_mul_pd(delta, fraction),
                                                     _mm512_set1_pd(1.0 / (1 << kRatioFractionBits)))));
}

// Eight pairs of int32 by index: first and second members.
template <typename Pair>
ZENTRI_AVX512 inline void LookupPairs8(const Pair* table, __m256i index, __m512d* first, __m512d* second) {
    static_assert(sizeof(Pair) == 8);
    // Each gathered 64-bit word is one pair. On x86 its low 32 bits are the first member, and the
    // arithmetic shift by 32 gives the second.
    const __m512i pairs = _mm512_i32gather_epi64(index, reinterpret_cast<const long long*>(table), 8);
    *first = _mm512_cvtepi32_pd(_mm512_cvtepi64_epi32(pairs));
    *second = _mm512_cvtepi32_pd(_mm512_cvtepi64_epi32(_mm512_srai_epi64(pairs, 32)));
}

// Mirrors RadialRowAvx2 eight columns at a time, using mask registers where the AVX2 row blends.
ZENTRI_AVX512 void RadialRowAvx512(const RadialJob& job, const VectorRule& k, int i) {
    const DewarpEngine& e = *job.engine;
    const RadialViewOptions& o = *job.options;
    const int g = o.cell.width;
    const RadialJob::Row row = job.RowAt(i);

    const __m512d zero = _mm512_setzero_pd();
    const __m512d lanes = _mm512_setr_pd(0, 1, 2, 3, 4, 5, 6, 7);
    const __m512d down = _mm512_set1_pd(k.down);
    __m512d X = _mm512_fmadd_pd(lanes, _mm512_set1_pd(double(job.m0)), _mm512_set1_pd(double(row.X0)));
    __m512d Z = _mm512_fmadd_pd(lanes, _mm512_set1_pd(double(job.m2)), _mm512_set1_pd(double(row.Z0)));
    const __m512d step0 = _mm512_set1_pd(8.0 * double(job.m0)), step2 = _mm512_set1_pd(8.0 * double(job.m2));

    const int64_t Ys = row.Y >> job.shift;
    const double aYs = double(Ys < 0 ? -Ys : Ys);
    const __m512d aY = _mm512_set1_pd(aYs);
    const __m512d aYRatio = _mm512_set1_pd(aYs * (1 << kRatioBits));
    const bool yPositive = Ys > 0;
    const __m512d quarter = _mm512_set1_pd(k.quarter), horizon = _mm512_set1_pd(k.horizon);
    const __m512d reciprocalTop = _mm512_set1_pd(k.reciprocalTop), unitDown = _mm512_set1_pd(k.unitDown);
    const __m512d cosDown = _mm512_set1_pd(k.cosDown), toSource = _mm512_set1_pd(k.toSource);
    const __m512d scaleX = _mm512_set1_pd(k.scaleX), scaleY = _mm512_set1_pd(k.scaleY);
    const __m512d pixelDown = _mm512_set1_pd(k.pixelDown), pixelUp = _mm512_set1_pd(k.pixelUp);
    const __m512d curveDown = _mm512_set1_pd(k.curveDown), curveUp = _mm512_set1_pd(k.curveUp);
    const __m512d curveLast = _mm512_set1_pd(k.curveLast);
    const __m256i cxi = _mm256_set1_epi32(static_cast<int32_t>(o.cx)), cyi = _mm256_set1_epi32(static_cast<int32_t>(o.cy));
    // Masked compares can be inclusive, so the exact int16 limits serve here.
    const __m256i low16 = _mm256_set1_epi32(INT16_MIN), high16 = _mm256_set1_epi32(INT16_MAX);
    const __m256i marker32 = _mm256_set1_epi32(kOffPicture), byteMask = _mm256_set1_epi32(255);

    const int vectorEnd = g - g % 8;
    int c = 0;
    for (; c < vectorEnd; c += 8, X = _mm512_add_pd(X, step0), Z = _mm512_add_pd(Z, step2)) {
        const __m512d Xs = Floor8(_mm512_mul_pd(X, down)), Zs = Floor8(_mm512_mul_pd(Z, down));
        const __m512d h = Floor8(_mm512_sqrt_pd(_mm512_add_pd(_mm512_mul_pd(Xs, Xs), _mm512_mul_pd(Zs, Zs))));
        const __m512d q2 = FloorQuotient8(aYRatio, _mm512_add_pd(aY, h));
        const __mmask8 onAxis = _mm512_cmp_pd_mask(h, zero, _CMP_EQ_OQ);
        const __m512d magnitude = _mm512_mask_mov_pd(ReadAtan8(e.atanSteps, q2), onAxis, quarter);
        // Subtracting from zero negates; a zero magnitude gives 0 either way.
        const __m512d elevation = yPositive ? magnitude : _mm512_sub_pd(zero, magnitude);
        __m512d rr = _mm512_sub_pd(horizon, elevation);
        if (job.curved) {
            const __m512d kc = Floor8(_mm512_mul_pd(rr, pixelDown));
            const __mmask8 inside = _mm512_cmp_pd_mask(kc, zero, _CMP_GE_OQ) & _mm512_cmp_pd_mask(kc, curveLast, _CMP_LE_OQ);
            __m512d radius, delta;
            // maskz zeroes the index of lanes outside the curve, keeping the gather in bounds.
            LookupPairs8(o.curve.table, _mm512_cvttpd_epi32(_mm512_maskz_mov_pd(inside, kc)), &radius, &delta);
            const __m512d within = _mm512_fnmadd_pd(kc, pixelUp, rr);
            rr = _mm512_mask_mov_pd(rr, inside, _mm512_add_pd(_mm512_mul_pd(radius, curveUp),
                                                              Floor8(_mm512_mul_pd(_mm512_mul_pd(delta, within), curveDown))));
        }
        const __m512d reciprocal = _mm512_maskz_mov_pd(static_cast<__mmask8>(~onAxis), FloorQuotient8(reciprocalTop, h));
        const __m512d cosine = Floor8(_mm512_mul_pd(_mm512_mul_pd(Zs, reciprocal), unitDown));
        const __m512d sine = Floor8(_mm512_mul_pd(_mm512_mul_pd(Xs, reciprocal), unitDown));
        const __m512d rx = Floor8(_mm512_mul_pd(_mm512_mul_pd(rr, cosine), cosDown));
        const __m512d ry = Floor8(_mm512_mul_pd(_mm512_mul_pd(rr, sine), cosDown));
        const __m256i vx = _mm512_cvttpd_epi32(Floor8(_mm512_mul_pd(_mm512_mul_pd(rx, scaleX), toSource)));
        const __m256i vy = _mm512_cvttpd_epi32(Floor8(_mm512_mul_pd(_mm512_mul_pd(ry, scaleY), toSource)));

        const __m256i sx = _mm256_add_epi32(cxi, _mm256_srai_epi32(vx, 8));
        const __m256i sy = _mm256_add_epi32(cyi, _mm256_srai_epi32(vy, 8));
        // Lanes failing any bound take the marker below and zero fractions.
        const __mmask8 fits = _mm256_cmpge_epi32_mask(sx, low16) & _mm256_cmple_epi32_mask(sx, high16) &
                              _mm256_cmpge_epi32_mask(sy, low16) & _mm256_cmple_epi32_mask(sy, high16);
        // x in the low eight words, y in the high eight, then interleaved.
        const __m512i xy = _mm512_inserti64x4(_mm512_castsi256_si512(_mm256_mask_mov_epi32(marker32, fits, sx)),
                                              _mm256_mask_mov_epi32(marker32, fits, sy), 1);
        const __m512i fxy = _mm512_inserti64x4(_mm512_castsi256_si512(_mm256_maskz_and_epi32(fits, vx, byteMask)),
                                               _mm256_maskz_and_epi32(fits, vy, byteMask), 1);
        const __m256i x16 = _mm512_cvtepi32_epi16(xy);
        const __m256i f16 = _mm512_cvtepi32_epi16(fxy);
        // Pairs word j (x) with word j + 8 (y), yielding x0, y0, x1, y1, ...
        const __m256i interleave = _mm256_setr_epi16(0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15);
        __m256i coords = _mm256_permutexvar_epi16(interleave, x16);
        // The fraction words are 0..255, so narrowing them to bytes loses nothing.
        __m128i fractions = _mm256_cvtepi16_epi8(_mm256_permutexvar_epi16(interleave, f16));
        size_t at = row.start + static_cast<size_t>(c);
        if (o.flipH) {
            // Reverses the eight 32-bit (x, y) pairs; the byte shuffle reverses the eight 2-byte
            // fraction pairs, and the store moves to g - 8 - c.
            coords = _mm256_permutexvar_epi32(_mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0), coords);
            fractions = _mm_shuffle_epi8(fractions, _mm_setr_epi8(14, 15, 12, 13, 10, 11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1));
            at = row.start + static_cast<size_t>(g - 8 - c);
        }
        // Eight entries: 32 bytes of coords and 16 of fractions.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(job.map.coords + 2 * at), coords);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(job.map.fractions + 2 * at), fractions);
    }
    // Remaining columns, fewer than eight, go through the integer rule.
    RadialEntries(job, row, c);
}

#endif

}  // namespace

bool RadialRowsFast(const RadialJob& job, bool allowAvx512) {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    // Returns false without writing when AVX2 is absent or a value could leave the exact range,
    // and the caller then runs the reference rows.
    if (!dewarp_cpu::HasAvx2() || !ValuesFit(job)) return false;
    const VectorRule rule = VectorRuleOf(job);
    // AVX-512 is used only when the caller allows it and the processor has it; otherwise AVX2
    // builds every row.
    if (allowAvx512 && dewarp_cpu::HasAvx512()) {
        for (int i = 0; i < job.options->cell.height; ++i) RadialRowAvx512(job, rule, i);
        return true;
    }
    for (int i = 0; i < job.options->cell.height; ++i) RadialRowAvx2(job, rule, i);
    return true;
#else
    (void)job;
    (void)allowAvx512;
    // On other compilers or processors the vector rows never run.
    return false;
#endif
}

}  // namespace builders_internal
