// The vector paths of the renderer (AVX-512 or AVX2, chosen at run time).
// They compute exactly what the reference does: sixteen (AVX-512) or eight
// (AVX2) pixels at a time while the whole group lies inside the source, the
// reference's per-pixel rule otherwise.
//
// Reading the source is what a render waits for: a map that sweeps circles
// through the picture (the panorama strips) touches a few thousand cache
// lines per output row, most of them again a row or two later. So while a
// row is rendered, the source lines of the row kRowsAhead further on are
// prefetched, every eighth pixel's (its neighbours along the row mostly
// share its lines, and more prefetches cost the maps with good locality
// more than they win on the others).
//
// Each stage of the blend, (p0 * (256 - f) + p1 * f + 128) >> 8, is
// computed as p0 + (((p1 - p0) * f + 128) >> 8): the same value, since
// 256 * p0 is a whole multiple of 256. A rounding high multiply of p1 - p0
// by f * 128 gives ((p1 - p0) * f * 128 + 2^14) >> 15, which is exactly the
// second term (|p1 - p0| <= 255 and f * 128 <= 32640 fit its 16-bit lanes).
#include <immintrin.h>

#include "core/dewarp/cpu_features.h"
#include "core/dewarp/renderer_internal.h"

namespace dewarp_internal {
namespace {

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))

#define ZENTRI_AVX2 __attribute__((target("avx2")))
#define ZENTRI_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl,avx2")))

constexpr int kRowsAhead = 8;

// What both paths derive from the source picture.
struct SourceGeometry {
    int32_t highBound;  // int16 pair: width - 1, height - 1
    int32_t offsetMul;  // int16 pair (3, -stride): 3x - stride * y
    int32_t base;       // (height - 1) * stride: the top row's offset
    int32_t limit;      // last offset an 8-byte read may start at
};

SourceGeometry GeometryOf(const SourcePixels& s) {
    const int16_t hx = static_cast<int16_t>(s.width - 1 > 32767 ? 32767 : s.width - 1);
    const int16_t hy = static_cast<int16_t>(s.height - 1 > 32767 ? 32767 : s.height - 1);
    const int16_t ms = static_cast<int16_t>(-s.stride);
    SourceGeometry g;
    g.highBound = static_cast<int32_t>(static_cast<uint16_t>(hx) | (uint32_t(uint16_t(hy)) << 16));
    g.offsetMul = static_cast<int32_t>(3u | (uint32_t(uint16_t(ms)) << 16));
    g.base = (s.height - 1) * s.stride;
    g.limit = static_cast<int32_t>(s.size - 8);
    return g;
}

// The map row kRowsAhead further on, or null when the rectangle ends first.
const int16_t* RowAhead(const RowJob& job, int r) {
    if (r + kRowsAhead >= job.rows) return nullptr;
    return job.coords + 2 * (job.firstEntry + static_cast<size_t>(r + kRowsAhead) * job.mapWidth);
}

// ---- AVX2: eight pixels a step ----

struct Kernel {
    __m256i leftPixel, rightPixel;  // spread a pixel pair's left / right pixel into 16-bit channels
    __m256i spreadFx, spreadFy;     // spread four pixels' fractions over their channels
    __m256i lowBound, highBound;    // int16 pairs: x > -1, y > -1; width - 1 > x, height - 1 > y
    __m256i offsetMul;              // int16 pairs (3, -stride): 3x - stride * y
    __m256i base;                   // (height - 1) * stride
    __m256i limit;                  // last offset an 8-byte read may start at
    __m256i colourBytes;            // blue, green, red of each pixel
};

ZENTRI_AVX2 Kernel MakeKernel(const SourcePixels& s) {
    const char z = static_cast<char>(0x80);
    const SourceGeometry g = GeometryOf(s);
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
    k.lowBound = _mm256_set1_epi16(-1);
    k.highBound = _mm256_set1_epi32(g.highBound);
    k.offsetMul = _mm256_set1_epi32(g.offsetMul);
    k.base = _mm256_set1_epi32(g.base);
    k.limit = _mm256_set1_epi32(g.limit);
    k.colourBytes = _mm256_set1_epi32(0x00FFFFFF);
    return k;
}

// Prefetches the upper source line of every eighth of `count` map entries;
// an entry outside the picture is passed over. The geometry comes out of the
// kernel's registers.
template <int count>
ZENTRI_AVX2 inline void PrefetchEntries(const Kernel& k, const uint8_t* upper, const int16_t* coord) {
    const int stride = -static_cast<int16_t>(_mm_extract_epi16(_mm256_castsi256_si128(k.offsetMul), 1));
    const int base = _mm_cvtsi128_si32(_mm256_castsi256_si128(k.base));
    const int limit = _mm_cvtsi128_si32(_mm256_castsi256_si128(k.limit));
    for (int p = 0; p < count; p += 8) {
        const int offset = 3 * coord[2 * p] - stride * coord[2 * p + 1] + base;
        if (offset >= 0 && offset <= limit) _mm_prefetch(reinterpret_cast<const char*>(upper + offset), _MM_HINT_T0);
    }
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
    const __m256i fx128 = _mm256_slli_epi16(fx, 7);
    const __m256i fy128 = _mm256_slli_epi16(fy, 7);
    const __m256i a0 = _mm256_shuffle_epi8(A, k.leftPixel);
    const __m256i b0 = _mm256_shuffle_epi8(B, k.leftPixel);
    const __m256i top =
        _mm256_add_epi16(a0, _mm256_mulhrs_epi16(_mm256_sub_epi16(_mm256_shuffle_epi8(A, k.rightPixel), a0), fx128));
    const __m256i bottom =
        _mm256_add_epi16(b0, _mm256_mulhrs_epi16(_mm256_sub_epi16(_mm256_shuffle_epi8(B, k.rightPixel), b0), fx128));
    const __m256i out = _mm256_add_epi16(top, _mm256_mulhrs_epi16(_mm256_sub_epi16(bottom, top), fy128));
    return _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_packus_epi16(out, out), 0x08));
}

ZENTRI_AVX2 void RenderRowAvx2(const Kernel& k, const int16_t* coord, const uint8_t* frac, uint8_t* dst,
                               int count, const SourcePixels& s, ColorTables tables, const int16_t* ahead) {
    // Rows counted from the top: the upper row of a neighbourhood is read at
    // `offset`, the lower one a stride below it in memory.
    const uint8_t* upper = s.bits;
    const uint8_t* lower = s.bits - s.stride;
    alignas(32) int64_t off[8];
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        if (ahead) PrefetchEntries<8>(k, upper, ahead + 2 * i);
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
                      job.dst + static_cast<ptrdiff_t>(r) * job.dstStride, job.count, s, job.tables, RowAhead(job, r));
    }
}

// ---- AVX-512: sixteen pixels a step, in two blends of eight ----

struct Kernel512 {
    __m512i leftPixel, rightPixel;  // as in Kernel, per 128-bit lane of two pixels
    __m512i spreadFx, spreadFy;     // eight pixels' fractions (the 16 bytes in every lane) over their channels
    __m512i lowBound, highBound, offsetMul, base, limit;
};

ZENTRI_AVX512 Kernel512 MakeKernel512(const SourcePixels& s) {
    const char z = static_cast<char>(0x80);
    const SourceGeometry g = GeometryOf(s);
    Kernel512 k;
    k.leftPixel = _mm512_broadcast_i32x4(_mm_setr_epi8(0, z, 1, z, 2, z, z, z, 8, z, 9, z, 10, z, z, z));
    k.rightPixel = _mm512_broadcast_i32x4(_mm_setr_epi8(3, z, 4, z, 5, z, z, z, 11, z, 12, z, 13, z, z, z));
    // Lane l holds pixels 2l and 2l + 1, whose fractions are bytes 4l to 4l + 3.
    alignas(64) int8_t fx[64], fy[64];
    for (int lane = 0; lane < 4; ++lane) {
        for (int b = 0; b < 16; ++b) {
            const int pixel = 2 * lane + b / 8;
            const bool low = b % 2 == 0;
            fx[16 * lane + b] = low ? static_cast<int8_t>(2 * pixel) : z;
            fy[16 * lane + b] = low ? static_cast<int8_t>(2 * pixel + 1) : z;
        }
    }
    k.spreadFx = _mm512_load_si512(fx);
    k.spreadFy = _mm512_load_si512(fy);
    k.lowBound = _mm512_set1_epi16(-1);
    k.highBound = _mm512_set1_epi32(g.highBound);
    k.offsetMul = _mm512_set1_epi32(g.offsetMul);
    k.base = _mm512_set1_epi32(g.base);
    k.limit = _mm512_set1_epi32(g.limit);
    return k;
}

// As PrefetchEntries above, for the AVX-512 kernel.
template <int count>
ZENTRI_AVX512 inline void PrefetchEntries(const Kernel512& k, const uint8_t* upper, const int16_t* coord) {
    const int stride = -static_cast<int16_t>(_mm_extract_epi16(_mm512_castsi512_si128(k.offsetMul), 1));
    const int base = _mm_cvtsi128_si32(_mm512_castsi512_si128(k.base));
    const int limit = _mm_cvtsi128_si32(_mm512_castsi512_si128(k.limit));
    for (int p = 0; p < count; p += 8) {
        const int offset = 3 * coord[2 * p] - stride * coord[2 * p + 1] + base;
        if (offset >= 0 && offset <= limit) _mm_prefetch(reinterpret_cast<const char*>(upper + offset), _MM_HINT_T0);
    }
}

// A function of its own rather than a lambda: a lambda does not take its
// caller's target, and the 32-bit build has no SSE2 without it.
ZENTRI_AVX512 inline __m128i LoadEightBytes(const uint8_t* row, const int32_t* off, int p) {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + off[p]));
}

ZENTRI_AVX512 inline __m512i GatherEight(const uint8_t* row, const int32_t* off) {
    const auto at = [row, off](int p) ZENTRI_AVX512 { return LoadEightBytes(row, off, p); };
    const __m256i low = _mm256_set_m128i(_mm_unpacklo_epi64(at(2), at(3)), _mm_unpacklo_epi64(at(0), at(1)));
    const __m256i high = _mm256_set_m128i(_mm_unpacklo_epi64(at(6), at(7)), _mm_unpacklo_epi64(at(4), at(5)));
    return _mm512_inserti64x4(_mm512_castsi256_si512(low), high, 1);
}

// Eight pixels, their 8-byte reads at off in the upper and lower rows and
// their fractions (16 bytes); returns 32 bytes BGRx (the fourth byte 0).
ZENTRI_AVX512 inline __m256i BlendEight(const Kernel512& k, const uint8_t* upper, const uint8_t* lower,
                                        const int32_t* off, const uint8_t* frac) {
    const __m512i A = GatherEight(upper, off);
    const __m512i B = GatherEight(lower, off);
    const __m512i f = _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(frac)));
    const __m512i fx = _mm512_shuffle_epi8(f, k.spreadFx);
    const __m512i fy = _mm512_shuffle_epi8(f, k.spreadFy);
    const __m512i fx128 = _mm512_slli_epi16(fx, 7);
    const __m512i fy128 = _mm512_slli_epi16(fy, 7);
    const __m512i a0 = _mm512_shuffle_epi8(A, k.leftPixel);
    const __m512i b0 = _mm512_shuffle_epi8(B, k.leftPixel);
    const __m512i top =
        _mm512_add_epi16(a0, _mm512_mulhrs_epi16(_mm512_sub_epi16(_mm512_shuffle_epi8(A, k.rightPixel), a0), fx128));
    const __m512i bottom =
        _mm512_add_epi16(b0, _mm512_mulhrs_epi16(_mm512_sub_epi16(_mm512_shuffle_epi8(B, k.rightPixel), b0), fx128));
    const __m512i out = _mm512_add_epi16(top, _mm512_mulhrs_epi16(_mm512_sub_epi16(bottom, top), fy128));
    return _mm512_cvtepi16_epi8(out);
}

ZENTRI_AVX512 void RenderRowAvx512(const Kernel512& k, const int16_t* coord, const uint8_t* frac, uint8_t* dst,
                                   int count, const SourcePixels& s, ColorTables tables, const int16_t* ahead) {
    const uint8_t* upper = s.bits;
    const uint8_t* lower = s.bits - s.stride;
    // Blue, green and red of each pixel: the fourth byte is never written.
    constexpr __mmask32 kColourBytes = 0x77777777u;
    alignas(64) int32_t off[16];
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        if (ahead) PrefetchEntries<16>(k, upper, ahead + 2 * i);
        const __m512i c = _mm512_loadu_si512(coord + 2 * i);
        const __mmask32 inside = _mm512_cmpgt_epi16_mask(c, k.lowBound) & _mm512_cmpgt_epi16_mask(k.highBound, c);
        const __m512i offsets = _mm512_add_epi32(_mm512_madd_epi16(c, k.offsetMul), k.base);
        if (inside != 0xFFFFFFFFu || _mm512_cmpgt_epi32_mask(offsets, k.limit)) {
            for (int p = 0; p < 16; ++p) {
                RenderPixel(coord + 2 * (i + p), frac + 2 * (i + p), s, dst + 4 * (i + p), tables);
            }
            continue;
        }
        _mm512_store_si512(off, offsets);
        // The offsets are read back as plain loads: taken out of the vector
        // register one by one they would cost a shuffle each.
        _mm256_mask_storeu_epi8(dst + 4 * i, kColourBytes, BlendEight(k, upper, lower, off, frac + 2 * i));
        _mm256_mask_storeu_epi8(dst + 4 * i + 32, kColourBytes, BlendEight(k, upper, lower, off + 8, frac + 2 * i + 16));
        if (tables) ApplyTables(dst + 4 * i, 16, tables);
    }
    for (; i < count; ++i) RenderPixel(coord + 2 * i, frac + 2 * i, s, dst + 4 * i, tables);
}

ZENTRI_AVX512 void RenderRowsAvx512(const RowJob& job) {
    const SourcePixels& s = *job.source;
    const Kernel512 k = MakeKernel512(s);
    for (int r = 0; r < job.rows; ++r) {
        const size_t entry = job.firstEntry + static_cast<size_t>(r) * job.mapWidth;
        RenderRowAvx512(k, job.coords + 2 * entry, job.fractions + 2 * entry,
                        job.dst + static_cast<ptrdiff_t>(r) * job.dstStride, job.count, s, job.tables,
                        RowAhead(job, r));
    }
}

#endif

}  // namespace

bool RenderRowsFast(const RowJob& job, bool allowAvx512) {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    const SourcePixels& s = *job.source;
    // The offsets are formed in 16-bit pairs and 32-bit sums.
    if (!dewarp_cpu::HasAvx2() || s.stride > 32767 || s.height < 2 || s.size > 0x7FFFFFF0u || s.size < 8) return false;
    if (allowAvx512 && dewarp_cpu::HasAvx512())
        RenderRowsAvx512(job);
    else
        RenderRowsAvx2(job);
    return true;
#else
    (void)job;
    (void)allowAvx512;
    return false;
#endif
}

}  // namespace dewarp_internal
