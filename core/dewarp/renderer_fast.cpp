// The vector path of the renderer (AVX2, chosen at run time). It computes
// exactly what the reference does: eight pixels at a time while the whole
// group lies inside the source, the reference's per-pixel rule otherwise.
#include <immintrin.h>

#include "core/dewarp/cpu_features.h"
#include "core/dewarp/renderer_internal.h"

namespace dewarp_internal {
namespace {

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))

#define ZENTRI_AVX2 __attribute__((target("avx2")))

struct Kernel {
    __m256i leftPixel, rightPixel;  // spread a pixel pair's left / right pixel into 16-bit channels
    __m256i spreadFx, spreadFy;     // spread four pixels' fractions over their channels
    __m256i one, half;
    __m256i lowBound, highBound;    // int16 pairs: x > -1, y > -1; width - 1 > x, height - 1 > y
    __m256i offsetMul;              // int16 pairs (3, -stride): 3x - stride * y
    __m256i base;                   // (height - 1) * stride
    __m256i limit;                  // last offset an 8-byte read may start at
    __m256i colourBytes;            // blue, green, red of each pixel
};

ZENTRI_AVX2 Kernel MakeKernel(const SourcePixels& s) {
    const char z = static_cast<char>(0x80);
    Kernel k;
    // Two pixels per 128-bit lane, each read as 8 bytes (the pixel and its
    // right neighbour).
    k.leftPixel = _mm256_setr_epi8(0, z, 1, z, 2, z, z, z, 8, z, 9, z, 10, z, z, z,
                                   0, z, 1, z, 2, z, z, z, 8, z, 9, z, 10, z, z, z);
    k.rightPixel = _mm256_setr_epi8(3, z, 4, z, 5, z, z, z, 11, z, 12, z, 13, z, z, z,
                                    3, z, 4, z, 5, z, z, z, 11, z, 12, z, 13, z, z, z);
    k.spreadFx = _mm256_setr_epi8(0, z, 0, z, 0, z, 0, z, 2, z, 2, z, 2, z, 2, z,
                                  4, z, 4, z, 4, z, 4, z, 6, z, 6, z, 6, z, 6, z);
    k.spreadFy = _mm256_setr_epi8(1, z, 1, z, 1, z, 1, z, 3, z, 3, z, 3, z, 3, z,
                                  5, z, 5, z, 5, z, 5, z, 7, z, 7, z, 7, z, 7, z);
    k.one = _mm256_set1_epi16(256);
    k.half = _mm256_set1_epi16(128);
    const int16_t hx = static_cast<int16_t>(s.width - 1 > 32767 ? 32767 : s.width - 1);
    const int16_t hy = static_cast<int16_t>(s.height - 1 > 32767 ? 32767 : s.height - 1);
    k.lowBound = _mm256_set1_epi16(-1);
    k.highBound = _mm256_set1_epi32(static_cast<int32_t>(static_cast<uint16_t>(hx) | (uint32_t(uint16_t(hy)) << 16)));
    const int16_t ms = static_cast<int16_t>(-s.stride);
    k.offsetMul = _mm256_set1_epi32(static_cast<int32_t>(3u | (uint32_t(uint16_t(ms)) << 16)));
    k.base = _mm256_set1_epi32((s.height - 1) * s.stride);
    k.limit = _mm256_set1_epi32(static_cast<int>(s.size - 8));
    k.colourBytes = _mm256_set1_epi32(0x00FFFFFF);
    return k;
}

// Four pixels: rows a (upper) and b (lower) as 8-byte reads at the given
// offsets, fractions as 8 bytes (fx, fy pairs). Returns 16 bytes BGRx.
ZENTRI_AVX2 inline __m128i BlendFour(const Kernel& k, const uint8_t* upper, const uint8_t* lower,
                                     const int64_t* off, const uint8_t* frac) {
    const __m128i a01 = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(upper + off[0])),
                                           _mm_loadl_epi64(reinterpret_cast<const __m128i*>(upper + off[1])));
    const __m128i a23 = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(upper + off[2])),
                                           _mm_loadl_epi64(reinterpret_cast<const __m128i*>(upper + off[3])));
    const __m128i b01 = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(lower + off[0])),
                                           _mm_loadl_epi64(reinterpret_cast<const __m128i*>(lower + off[1])));
    const __m128i b23 = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(lower + off[2])),
                                           _mm_loadl_epi64(reinterpret_cast<const __m128i*>(lower + off[3])));
    const __m256i A = _mm256_set_m128i(a23, a01);
    const __m256i B = _mm256_set_m128i(b23, b01);
    const __m256i f = _mm256_broadcastq_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(frac)));
    const __m256i fx = _mm256_shuffle_epi8(f, k.spreadFx);
    const __m256i fy = _mm256_shuffle_epi8(f, k.spreadFy);
    const __m256i wx = _mm256_sub_epi16(k.one, fx);
    const __m256i wy = _mm256_sub_epi16(k.one, fy);
    // Each product is at most 256 x 255 and each sum below 65536: the 16-bit
    // lanes hold them exactly.
    const __m256i top = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_shuffle_epi8(A, k.leftPixel), wx),
                                          _mm256_mullo_epi16(_mm256_shuffle_epi8(A, k.rightPixel), fx)),
                         k.half),
        8);
    const __m256i bottom = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_shuffle_epi8(B, k.leftPixel), wx),
                                          _mm256_mullo_epi16(_mm256_shuffle_epi8(B, k.rightPixel), fx)),
                         k.half),
        8);
    const __m256i out = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(top, wy), _mm256_mullo_epi16(bottom, fy)), k.half), 8);
    return _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_packus_epi16(out, out), 0x08));
}

ZENTRI_AVX2 void RenderRowAvx2(const Kernel& k, const int16_t* coord, const uint8_t* frac, uint8_t* dst,
                               int count, const SourcePixels& s, ColorTables tables) {
    // Rows counted from the top: the upper row of a neighbourhood is read at
    // `offset`, the lower one a stride below it in memory.
    const uint8_t* upper = s.bits;
    const uint8_t* lower = s.bits - s.stride;
    alignas(32) int64_t off[8];
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(coord + 2 * i));
        const __m256i inside = _mm256_and_si256(_mm256_cmpgt_epi16(c, k.lowBound), _mm256_cmpgt_epi16(k.highBound, c));
        const __m256i offsets = _mm256_add_epi32(_mm256_madd_epi16(c, k.offsetMul), k.base);
        const __m256i beyond = _mm256_cmpgt_epi32(offsets, k.limit);
        if (static_cast<uint32_t>(_mm256_movemask_epi8(inside)) != 0xFFFFFFFFu || !_mm256_testz_si256(beyond, beyond)) {
            for (int p = 0; p < 8; ++p) {
                RenderPixel(coord + 2 * (i + p), frac + 2 * (i + p), s, dst + 4 * (i + p), tables);
            }
            continue;
        }
        _mm256_store_si256(reinterpret_cast<__m256i*>(off), _mm256_cvtepi32_epi64(_mm256_castsi256_si128(offsets)));
        _mm256_store_si256(reinterpret_cast<__m256i*>(off + 4), _mm256_cvtepi32_epi64(_mm256_extracti128_si256(offsets, 1)));
        const __m128i first = BlendFour(k, upper, lower, off, frac + 2 * i);
        const __m128i second = BlendFour(k, upper, lower, off + 4, frac + 2 * i + 8);
        __m256i* d = reinterpret_cast<__m256i*>(dst + 4 * i);
        _mm256_storeu_si256(d, _mm256_blendv_epi8(_mm256_loadu_si256(d), _mm256_set_m128i(second, first), k.colourBytes));
        if (tables) ApplyTables(dst + 4 * i, 8, tables);
    }
    for (; i < count; ++i) RenderPixel(coord + 2 * i, frac + 2 * i, s, dst + 4 * i, tables);
}

ZENTRI_AVX2 void RenderRowsAvx2(const RowJob& job) {
    const SourcePixels& s = *job.source;
    const Kernel k = MakeKernel(s);
    for (int r = 0; r < job.rows; ++r) {
        const size_t entry = job.firstEntry + static_cast<size_t>(r) * job.mapWidth;
        RenderRowAvx2(k, job.coords + 2 * entry, job.fractions + 2 * entry,
                      job.dst + static_cast<ptrdiff_t>(r) * job.dstStride, job.count, s, job.tables);
    }
}

#endif

}  // namespace

bool RenderRowsFast(const RowJob& job) {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    const SourcePixels& s = *job.source;
    // The offsets are formed in 16-bit pairs and 32-bit sums.
    if (!dewarp_cpu::HasAvx2() || s.stride > 32767 || s.height < 2 || s.size > 0x7FFFFFF0u || s.size < 8) return false;
    RenderRowsAvx2(job);
    return true;
#else
    (void)job;
    return false;
#endif
}

}  // namespace dewarp_internal
