// The vector paths of the radial sub-view builder (AVX2, or AVX-512 where the
// processor has it, chosen at run time), four or eight pixels at a time. It computes exactly what the integer reference
// does: every value is an integer held in a double well below 2^53, where
// sums, products and power-of-two scalings are exact, and the quotient of two
// such integers rounded to nearest and then floored equals the truncated
// integer division (the rounding error, below |a / b| x 2^-53, is smaller
// than the distance 1 / |b| of a non-integral quotient to the next integer).
// The azimuth's cosine and sine come from the engine's azimuthTrig table in
// place of the division by the lens scale. Builds whose values could leave
// that range go to the reference.
#include <immintrin.h>

// GCC 12 reports the undefined pass-through operand inside some AVX-512
// intrinsics as maybe uninitialised.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <algorithm>
#include <cstdlib>

#include "core/dewarp/cpu_features.h"
#include "core/dewarp/map_builders_internal.h"

namespace builders_internal {
namespace {

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))

constexpr double kExactLimit = 4503599627370496.0;  // 2^52, with room for one more bit

int32_t MaxAbs(const int32_t* table, int count) {
    int64_t m = 0;
    for (int i = 0; i < count; ++i) m = std::max<int64_t>(m, std::llabs(table[i]));
    return static_cast<int32_t>(std::min<int64_t>(m, INT32_MAX));
}

// Whether every intermediate of this build stays within the exact range.
bool ValuesFit(const RadialJob& job) {
    const DewarpEngine& e = *job.engine;
    const RadialViewOptions& o = *job.options;
    if (!e.azimuthTrig || e.azimuthScale != o.lensScale) return false;
    const double cols = std::max(std::abs(double(o.x0)), std::abs(double(o.x0) + o.cell.width - 1));
    const double rows = std::max(std::abs(double(o.y0)), std::abs(double(o.y0) + o.cell.height - 1));
    const double bx = std::abs(double(job.m0)) * cols + std::abs(double(job.m3)) * rows + std::abs(double(job.m6));
    const double by = std::abs(double(job.m4)) * rows + std::abs(double(job.m7));
    const double bz = std::abs(double(job.m2)) * cols + std::abs(double(job.m5)) * rows + std::abs(double(job.m8));
    const double b = std::max({bx, by, bz}) + 1.0;
    // Quotient numerators 4096 x |v| and denominators up to 4 x b; lengths
    // b x 5792.
    if (b * 8192.0 * 4.0 >= kExactLimit) return false;
    double rr = std::abs(double(o.horizon)) + std::max(double(e.quarterTurn), double(MaxAbs(e.atanTable, kTrigSteps + 1)));
    if (job.curved) {
        double curveMax = 0;
        for (int32_t k = 0; k <= o.curve.count; ++k) {
            curveMax = std::max(curveMax, std::abs(double(o.curve.table[k].radius)) + std::abs(double(o.curve.table[k].delta)));
        }
        rr = std::max(rr, curveMax);
    }
    const double trig = std::max(MaxAbs(e.cosTable, kTrigSteps + 1), MaxAbs(e.sinTable, kTrigSteps + 1));
    // Source positions in 1/512 pixel must fit 32 bits, the centre 30 bits.
    if ((rr + 1.0) * (trig + 1.0) >= 1099511627776.0) return false;  // 2^40
    return std::abs(double(o.cx)) < 1073741824.0 && std::abs(double(o.cy)) < 1073741824.0;
}

__attribute__((target("avx2,fma"))) inline __m256d Floor(__m256d v) {
    return _mm256_round_pd(v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
}

// floor(num / den) for non-negative integers, den 0 taken as 1 (its
// numerator is then 0 as well).
__attribute__((target("avx2,fma"))) inline __m256d FloorQuotient(__m256d num, __m256d den) {
    return Floor(_mm256_div_pd(num, _mm256_max_pd(den, _mm256_set1_pd(1.0))));
}

__attribute__((target("avx2,fma"))) inline __m128i ToInt32(__m256d v) { return _mm256_cvttpd_epi32(v); }

// Table reads by four indices (plain loads: faster here than gathers).
__attribute__((target("avx2,fma"))) inline __m256d Lookup(const int32_t* table, __m128i index) {
    alignas(16) int32_t i[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(i), index);
    return _mm256_cvtepi32_pd(_mm_setr_epi32(table[i[0]], table[i[1]], table[i[2]], table[i[3]]));
}

// Reads four pairs of int32 (first, second) by index.
template <typename Pair>
__attribute__((target("avx2,fma"))) inline void LookupPairs(const Pair* table, __m128i index, __m256d* first,
                                                            __m256d* second) {
    static_assert(sizeof(Pair) == 8);
    alignas(16) int32_t i[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(i), index);
    const auto* base = reinterpret_cast<const uint8_t*>(table);
    const __m128 p01 = _mm_castsi128_ps(_mm_unpacklo_epi64(
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(base + 8 * size_t(i[0]))),
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(base + 8 * size_t(i[1])))));
    const __m128 p23 = _mm_castsi128_ps(_mm_unpacklo_epi64(
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(base + 8 * size_t(i[2]))),
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(base + 8 * size_t(i[3])))));
    *first = _mm256_cvtepi32_pd(_mm_castps_si128(_mm_shuffle_ps(p01, p23, _MM_SHUFFLE(2, 0, 2, 0))));
    *second = _mm256_cvtepi32_pd(_mm_castps_si128(_mm_shuffle_ps(p01, p23, _MM_SHUFFLE(3, 1, 3, 1))));
}

__attribute__((target("avx2,fma"))) void RadialRowAvx2(const RadialJob& job, int i) {
    const DewarpEngine& e = *job.engine;
    const RadialViewOptions& o = *job.options;
    const int g = o.cell.width;
    const int64_t y = o.y0 + i;
    const int64_t Yi = job.m4 * y + job.m7;
    const int64_t X0 = job.m0 * o.x0 + job.m3 * y + job.m6;
    const int64_t Z0 = job.m2 * o.x0 + job.m5 * y + job.m8;
    const size_t rowStart = job.RowStart(i);

    const __m256d signBit = _mm256_set1_pd(-0.0);
    const __m256d zero = _mm256_setzero_pd();
    const __m256d c4096 = _mm256_set1_pd(4096.0);
    const __m256d lanes = _mm256_setr_pd(0, 1, 2, 3);
    const __m256d m0 = _mm256_set1_pd(double(job.m0)), m2 = _mm256_set1_pd(double(job.m2));
    const __m256d step0 = _mm256_set1_pd(4.0 * double(job.m0)), step2 = _mm256_set1_pd(4.0 * double(job.m2));
    __m256d X = _mm256_fmadd_pd(lanes, m0, _mm256_set1_pd(double(X0)));
    __m256d Z = _mm256_fmadd_pd(lanes, m2, _mm256_set1_pd(double(Z0)));

    // Elevation sign and magnitude on the lens axis depend on Y only.
    const double aYs = double(Yi < 0 ? -Yi : Yi);
    const __m256d aY = _mm256_set1_pd(aYs);
    const __m256d aY4096 = _mm256_set1_pd(aYs * 4096.0);
    const bool yPositive = Yi > 0;
    const __m256d quarter = _mm256_set1_pd(double(e.quarterTurn));
    const __m256d horizon = _mm256_set1_pd(double(o.horizon));
    const __m128i cxi = _mm_set1_epi32(static_cast<int32_t>(o.cx)), cyi = _mm_set1_epi32(static_cast<int32_t>(o.cy));
    const __m256d scale9 = _mm256_set1_pd(1.0 / 512.0);
    const __m256d scale12 = _mm256_set1_pd(1.0 / 4096.0), scale6 = _mm256_set1_pd(1.0 / 64.0);
    const __m256d c64 = _mm256_set1_pd(64.0);
    const __m128i below16 = _mm_set1_epi32(INT16_MIN - 1), above16 = _mm_set1_epi32(INT16_MAX + 1);
    const __m128i marker32 = _mm_set1_epi32(kOffPicture), byteMask = _mm_set1_epi32(255);
    const __m256d curveLast = _mm256_set1_pd(double(o.curve.count));
    // Quadrant bases of azimuthTrig.
    const __m256d baseZpos = _mm256_set1_pd(0.0), baseZposXneg = _mm256_set1_pd(kTrigSteps);
    const __m256d baseZnegXneg = _mm256_set1_pd(2.0 * kTrigSteps), baseZnegXpos = _mm256_set1_pd(3.0 * kTrigSteps);
    const __m256d baseAxisPos = _mm256_set1_pd(4.0 * kTrigSteps), baseAxisNeg = _mm256_set1_pd(4.0 * kTrigSteps + 1);

    // Two passes over chunks of the row keep the dependency chains short
    // (quotient, table read, product) so that many pixels are in flight.
    constexpr int kChunk = 256;
    alignas(32) int32_t trigIndexes[kChunk];
    alignas(32) double lengths[kChunk];
    const int vectorEnd = g - g % 4;
    int c = 0;
    while (c < vectorEnd) {
        const int chunk = std::min(kChunk, vectorEnd - c);
        for (int n = 0; n < chunk; n += 4, X = _mm256_add_pd(X, step0), Z = _mm256_add_pd(Z, step2)) {
            const __m256d aX = _mm256_andnot_pd(signBit, X);
            const __m256d aZ = _mm256_andnot_pd(signBit, Z);
            const __m256d xPos = _mm256_cmp_pd(X, zero, _CMP_GT_OQ);
            const __m256d xNeg = _mm256_cmp_pd(X, zero, _CMP_LT_OQ);
            const __m256d zNeg = _mm256_cmp_pd(Z, zero, _CMP_LT_OQ);
            const __m256d zAxis = _mm256_cmp_pd(Z, zero, _CMP_EQ_OQ);

            // Azimuth: table index of |X| / (|X| + |Z|) in the quadrant's slot.
            __m256d j = FloorQuotient(_mm256_mul_pd(aX, c4096), _mm256_add_pd(aX, aZ));
            j = _mm256_andnot_pd(zAxis, j);
            __m256d base = _mm256_blendv_pd(baseZposXneg, baseZpos, xPos);
            base = _mm256_blendv_pd(base, _mm256_blendv_pd(baseZnegXpos, baseZnegXneg, xNeg), zNeg);
            base = _mm256_blendv_pd(base, _mm256_blendv_pd(baseAxisNeg, baseAxisPos, xPos), zAxis);
            _mm_store_si128(reinterpret_cast<__m128i*>(trigIndexes + n), ToInt32(_mm256_add_pd(base, j)));

            // Length of (|Z|, |X|).
            const __m256d big = _mm256_max_pd(aZ, aX), small = _mm256_min_pd(aZ, aX);
            const __m256d k = FloorQuotient(_mm256_mul_pd(small, c4096), big);
            _mm256_store_pd(lengths + n, Floor(_mm256_mul_pd(_mm256_mul_pd(big, Lookup(e.hypotTable, ToInt32(k))), scale12)));
        }
        for (int n = 0; n < chunk; n += 4) {
            const __m256d hyp = _mm256_load_pd(lengths + n);
            const __m128i trigIndex = _mm_load_si128(reinterpret_cast<const __m128i*>(trigIndexes + n));
            // Elevation of (hyp, Y).
            const __m256d j2 = FloorQuotient(aY4096, _mm256_add_pd(aY, hyp));
            const __m256d onAxis = _mm256_cmp_pd(hyp, zero, _CMP_EQ_OQ);
            const __m256d elevationMagnitude = _mm256_blendv_pd(Lookup(e.atanTable, ToInt32(j2)), quarter, onAxis);
            const __m256d elevation = yPositive ? elevationMagnitude : _mm256_xor_pd(elevationMagnitude, signBit);
            __m256d rr = _mm256_sub_pd(horizon, elevation);

            if (job.curved) {
                const __m256d kc = Floor(_mm256_mul_pd(rr, scale6));
                const __m256d inside = _mm256_and_pd(_mm256_cmp_pd(kc, zero, _CMP_GE_OQ), _mm256_cmp_pd(kc, curveLast, _CMP_LE_OQ));
                __m256d radius, delta;
                LookupPairs(o.curve.table, ToInt32(_mm256_and_pd(inside, kc)), &radius, &delta);
                const __m256d within = _mm256_sub_pd(rr, _mm256_mul_pd(kc, c64));
                const __m256d curved = _mm256_add_pd(radius, Floor(_mm256_mul_pd(_mm256_mul_pd(delta, within), scale6)));
                rr = _mm256_blendv_pd(rr, curved, inside);
            }

            __m256d cosine, sine;
            LookupPairs(e.azimuthTrig.get(), trigIndex, &cosine, &sine);
            const __m256d vx = _mm256_mul_pd(cosine, rr);
            const __m256d vy = _mm256_mul_pd(sine, rr);
            // Whole 1/512 pixels fit 32 bits (ValuesFit): the pixel is that
            // value shifted down by 8, the fraction its low 8 bits.
            const __m128i q9x = ToInt32(Floor(_mm256_mul_pd(vx, scale9)));
            const __m128i q9y = ToInt32(Floor(_mm256_mul_pd(vy, scale9)));
            const __m128i sxi = _mm_add_epi32(cxi, _mm_srai_epi32(q9x, 8));
            const __m128i syi = _mm_add_epi32(cyi, _mm_srai_epi32(q9y, 8));
            const __m128i fits = _mm_and_si128(
                _mm_and_si128(_mm_cmpgt_epi32(sxi, below16), _mm_cmpgt_epi32(above16, sxi)),
                _mm_and_si128(_mm_cmpgt_epi32(syi, below16), _mm_cmpgt_epi32(above16, syi)));
            const __m128i xy = _mm_packs_epi32(_mm_blendv_epi8(marker32, sxi, fits), _mm_blendv_epi8(marker32, syi, fits));
            const __m128i fxy = _mm_packs_epi32(_mm_and_si128(_mm_and_si128(q9x, byteMask), fits),
                                                _mm_and_si128(_mm_and_si128(q9y, byteMask), fits));
            __m128i coords = _mm_unpacklo_epi16(xy, _mm_srli_si128(xy, 8));
            __m128i fractions = _mm_packus_epi16(_mm_unpacklo_epi16(fxy, _mm_srli_si128(fxy, 8)), _mm_setzero_si128());
            size_t at = rowStart + static_cast<size_t>(c + n);
            if (o.flipH) {
                coords = _mm_shuffle_epi32(coords, 0x1B);
                fractions = _mm_shufflelo_epi16(fractions, 0x1B);
                at = rowStart + static_cast<size_t>(g - 4 - (c + n));
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(job.map.coords + 2 * at), coords);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(job.map.fractions + 2 * at), fractions);
        }
        c += chunk;
    }
    // The last columns one at a time, by the reference rule.
    int64_t Xs = X0 + job.m0 * c, Zs = Z0 + job.m2 * c;
    for (; c < g; ++c, Xs += job.m0, Zs += job.m2) RadialEntry(job, Xs, Yi, Zs, rowStart + job.Column(c));
}


#define ZENTRI_AVX512 __attribute__((target("avx512f,avx512dq,avx512vl,avx512bw,avx2,fma")))

ZENTRI_AVX512 inline __m512d Floor8(__m512d v) {
    return _mm512_roundscale_pd(v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
}

ZENTRI_AVX512 inline __m512d FloorQuotient8(__m512d num, __m512d den) {
    return Floor8(_mm512_div_pd(num, _mm512_max_pd(den, _mm512_set1_pd(1.0))));
}

ZENTRI_AVX512 inline __m512d Lookup8(const int32_t* table, __m256i index) {
    return _mm512_cvtepi32_pd(_mm256_i32gather_epi32(table, index, 4));
}

// Eight pairs of int32 by index: first and second members.
template <typename Pair>
ZENTRI_AVX512 inline void LookupPairs8(const Pair* table, __m256i index, __m512d* first, __m512d* second) {
    static_assert(sizeof(Pair) == 8);
    const __m512i pairs = _mm512_i32gather_epi64(index, reinterpret_cast<const long long*>(table), 8);
    *first = _mm512_cvtepi32_pd(_mm512_cvtepi64_epi32(pairs));
    *second = _mm512_cvtepi32_pd(_mm512_cvtepi64_epi32(_mm512_srai_epi64(pairs, 32)));
}

ZENTRI_AVX512 void RadialRowAvx512(const RadialJob& job, int i) {
    const DewarpEngine& e = *job.engine;
    const RadialViewOptions& o = *job.options;
    const int g = o.cell.width;
    const int64_t y = o.y0 + i;
    const int64_t Yi = job.m4 * y + job.m7;
    const int64_t X0 = job.m0 * o.x0 + job.m3 * y + job.m6;
    const int64_t Z0 = job.m2 * o.x0 + job.m5 * y + job.m8;
    const size_t rowStart = job.RowStart(i);

    const __m512d zero = _mm512_setzero_pd();
    const __m512d c4096 = _mm512_set1_pd(4096.0);
    const __m512d lanes = _mm512_setr_pd(0, 1, 2, 3, 4, 5, 6, 7);
    __m512d X = _mm512_fmadd_pd(lanes, _mm512_set1_pd(double(job.m0)), _mm512_set1_pd(double(X0)));
    __m512d Z = _mm512_fmadd_pd(lanes, _mm512_set1_pd(double(job.m2)), _mm512_set1_pd(double(Z0)));
    const __m512d step0 = _mm512_set1_pd(8.0 * double(job.m0)), step2 = _mm512_set1_pd(8.0 * double(job.m2));

    const double aYs = double(Yi < 0 ? -Yi : Yi);
    const __m512d aY = _mm512_set1_pd(aYs);
    const __m512d aY4096 = _mm512_set1_pd(aYs * 4096.0);
    const bool yPositive = Yi > 0;
    const __m512d quarter = _mm512_set1_pd(double(e.quarterTurn));
    const __m512d horizon = _mm512_set1_pd(double(o.horizon));
    const __m256i cxi = _mm256_set1_epi32(static_cast<int32_t>(o.cx)), cyi = _mm256_set1_epi32(static_cast<int32_t>(o.cy));
    const __m512d scale9 = _mm512_set1_pd(1.0 / 512.0), scale12 = _mm512_set1_pd(1.0 / 4096.0);
    const __m512d scale6 = _mm512_set1_pd(1.0 / 64.0), c64 = _mm512_set1_pd(64.0);
    const __m256i low16 = _mm256_set1_epi32(INT16_MIN), high16 = _mm256_set1_epi32(INT16_MAX);
    const __m256i marker32 = _mm256_set1_epi32(kOffPicture), byteMask = _mm256_set1_epi32(255);
    const __m512d curveLast = _mm512_set1_pd(double(o.curve.count));
    const __m512d baseZposXneg = _mm512_set1_pd(kTrigSteps), baseZnegXneg = _mm512_set1_pd(2.0 * kTrigSteps);
    const __m512d baseZnegXpos = _mm512_set1_pd(3.0 * kTrigSteps);
    const __m512d baseAxisPos = _mm512_set1_pd(4.0 * kTrigSteps), baseAxisNeg = _mm512_set1_pd(4.0 * kTrigSteps + 1);

    constexpr int kChunk = 256;
    alignas(64) int32_t trigIndexes[kChunk];
    alignas(64) double lengths[kChunk];
    const int vectorEnd = g - g % 8;
    int c = 0;
    while (c < vectorEnd) {
        const int chunk = std::min(kChunk, vectorEnd - c);
        for (int n = 0; n < chunk; n += 8, X = _mm512_add_pd(X, step0), Z = _mm512_add_pd(Z, step2)) {
            const __m512d aX = _mm512_abs_pd(X), aZ = _mm512_abs_pd(Z);
            const __mmask8 xPos = _mm512_cmp_pd_mask(X, zero, _CMP_GT_OQ);
            const __mmask8 xNeg = _mm512_cmp_pd_mask(X, zero, _CMP_LT_OQ);
            const __mmask8 zNeg = _mm512_cmp_pd_mask(Z, zero, _CMP_LT_OQ);
            const __mmask8 zAxis = _mm512_cmp_pd_mask(Z, zero, _CMP_EQ_OQ);
            // Azimuth: the quotient's table index in the quadrant's slot (the
            // quotient is not negative, so truncation is its floor).
            const __m512d j = _mm512_maskz_mov_pd(static_cast<__mmask8>(~zAxis),
                                                  FloorQuotient8(_mm512_mul_pd(aX, c4096), _mm512_add_pd(aX, aZ)));
            __m512d base = _mm512_maskz_mov_pd(static_cast<__mmask8>(~xPos), baseZposXneg);
            base = _mm512_mask_mov_pd(base, zNeg, _mm512_mask_mov_pd(baseZnegXpos, xNeg, baseZnegXneg));
            base = _mm512_mask_mov_pd(base, zAxis, _mm512_mask_mov_pd(baseAxisNeg, xPos, baseAxisPos));
            _mm256_store_si256(reinterpret_cast<__m256i*>(trigIndexes + n), _mm512_cvttpd_epi32(_mm512_add_pd(base, j)));
            // Length of (|Z|, |X|).
            const __m512d big = _mm512_max_pd(aZ, aX), small = _mm512_min_pd(aZ, aX);
            const __m512d k = FloorQuotient8(_mm512_mul_pd(small, c4096), big);
            const __m512d lengthStep = Lookup8(e.hypotTable, _mm512_cvttpd_epi32(k));
            _mm512_store_pd(lengths + n, Floor8(_mm512_mul_pd(_mm512_mul_pd(big, lengthStep), scale12)));
        }
        for (int n = 0; n < chunk; n += 8) {
            const __m512d hyp = _mm512_load_pd(lengths + n);
            const __m256i trigIndex = _mm256_load_si256(reinterpret_cast<const __m256i*>(trigIndexes + n));
            const __m512d j2 = FloorQuotient8(aY4096, _mm512_add_pd(aY, hyp));
            const __mmask8 onAxis = _mm512_cmp_pd_mask(hyp, zero, _CMP_EQ_OQ);
            __m512d elevation = _mm512_mask_mov_pd(Lookup8(e.atanTable, _mm512_cvttpd_epi32(j2)), onAxis, quarter);
            if (!yPositive) elevation = _mm512_sub_pd(zero, elevation);
            __m512d rr = _mm512_sub_pd(horizon, elevation);
            if (job.curved) {
                const __m512d kc = Floor8(_mm512_mul_pd(rr, scale6));
                const __mmask8 inside = _mm512_cmp_pd_mask(kc, zero, _CMP_GE_OQ) & _mm512_cmp_pd_mask(kc, curveLast, _CMP_LE_OQ);
                __m512d radius, delta;
                LookupPairs8(o.curve.table, _mm512_cvttpd_epi32(_mm512_maskz_mov_pd(inside, kc)), &radius, &delta);
                const __m512d within = _mm512_fnmadd_pd(kc, c64, rr);
                rr = _mm512_mask_mov_pd(rr, inside, _mm512_add_pd(radius, Floor8(_mm512_mul_pd(_mm512_mul_pd(delta, within), scale6))));
            }
            __m512d cosine, sine;
            LookupPairs8(e.azimuthTrig.get(), trigIndex, &cosine, &sine);
            const __m256i q9x = _mm512_cvttpd_epi32(Floor8(_mm512_mul_pd(_mm512_mul_pd(cosine, rr), scale9)));
            const __m256i q9y = _mm512_cvttpd_epi32(Floor8(_mm512_mul_pd(_mm512_mul_pd(sine, rr), scale9)));
            const __m256i sx = _mm256_add_epi32(cxi, _mm256_srai_epi32(q9x, 8));
            const __m256i sy = _mm256_add_epi32(cyi, _mm256_srai_epi32(q9y, 8));
            const __mmask8 fits = _mm256_cmpge_epi32_mask(sx, low16) & _mm256_cmple_epi32_mask(sx, high16) &
                                  _mm256_cmpge_epi32_mask(sy, low16) & _mm256_cmple_epi32_mask(sy, high16);
            // x in the low eight words, y in the high eight, then interleaved.
            const __m512i xy = _mm512_inserti64x4(_mm512_castsi256_si512(_mm256_mask_mov_epi32(marker32, fits, sx)),
                                                  _mm256_mask_mov_epi32(marker32, fits, sy), 1);
            const __m512i fxy = _mm512_inserti64x4(_mm512_castsi256_si512(_mm256_maskz_and_epi32(fits, q9x, byteMask)),
                                                   _mm256_maskz_and_epi32(fits, q9y, byteMask), 1);
            // Narrowed to words (x0..x7, y0..y7), then interleaved into pairs.
            const __m256i x16 = _mm512_cvtepi32_epi16(xy);
            const __m256i f16 = _mm512_cvtepi32_epi16(fxy);
            __m256i coords = _mm256_permutexvar_epi16(_mm256_setr_epi16(0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15), x16);
            __m128i fractions = _mm256_cvtepi16_epi8(_mm256_permutexvar_epi16(_mm256_setr_epi16(0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15), f16));
            size_t at = rowStart + static_cast<size_t>(c + n);
            if (o.flipH) {
                coords = _mm256_permutexvar_epi32(_mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0), coords);
                fractions = _mm_shuffle_epi8(fractions, _mm_setr_epi8(14, 15, 12, 13, 10, 11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1));
                at = rowStart + static_cast<size_t>(g - 8 - (c + n));
            }
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(job.map.coords + 2 * at), coords);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(job.map.fractions + 2 * at), fractions);
        }
        c += chunk;
    }
    int64_t Xs = X0 + job.m0 * c, Zs = Z0 + job.m2 * c;
    for (; c < g; ++c, Xs += job.m0, Zs += job.m2) RadialEntry(job, Xs, Yi, Zs, rowStart + job.Column(c));
}

#endif

}  // namespace

bool RadialRowsFast(const RadialJob& job, bool allowAvx512) {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    if (!dewarp_cpu::HasAvx2() || !ValuesFit(job)) return false;
    if (allowAvx512 && dewarp_cpu::HasAvx512()) {
        for (int i = 0; i < job.options->cell.height; ++i) RadialRowAvx512(job, i);
        return true;
    }
    for (int i = 0; i < job.options->cell.height; ++i) RadialRowAvx2(job, i);
    return true;
#else
    (void)job;
    (void)allowAvx512;
    return false;
#endif
}

}  // namespace builders_internal
