/*
 * Builds two process-wide lookup tables exactly once under std::call_once: products w * v for
 * blend weights 0..256 and byte values, and samples of atan(t / (1 - t)). Every accessor triggers
 * the build before returning its table, so callers need no separate initialisation order.
 * FastAtan2 turns a vector into a ratio in [0, 1), looks up the quarter-turn angle and then shifts
 * it into the right quadrant.
 */
#include "core/dewarp/dewarp_tables.h"

#include <cmath>
#include <mutex>
#include <numbers>

namespace {

// The extra row at weight 256 lets a full weight multiply without a special case.
int32_t g_productTable[kBlendWeightOne + 1][256];
double g_atanTable[4097];
std::once_flag g_tablesBuilt;

void BuildTables() {
    for (int w = 0; w <= kBlendWeightOne; ++w) {
        for (int v = 0; v < 256; ++v) g_productTable[w][v] = w * v;
    }
    // t advances by repeated addition of 1/4096, which is exact in binary.
    double t = 0.0;
    for (int k = 0; k < 4096; ++k) {
        // With t = y / (x + y), atan(t / (1 - t)) is atan(y / x); for example t = 0.5 gives pi /
        // 4.
        g_atanTable[k] = std::atan(t / (1.0 - t));
        t += 1.0 / 4096.0;
    }
    g_atanTable[4096] = g_atanTable[0];  // never read
}

// Index of the ratio num / den (0 <= num / den < 1) into a 4096-step table.
inline int64_t RatioIndex(int64_t num, int64_t den) { return num * 4096 / den; }

}  // namespace

int InitDewarpTables() {
    std::call_once(g_tablesBuilt, BuildTables);
    return 0;
}

void InitProductTable() { InitDewarpTables(); }

const ProductRow* DewarpProductTable() {
    InitDewarpTables();
    return g_productTable;
}

const double* DewarpAtanTable() {
    InitDewarpTables();
    return g_atanTable;
}

double FastAtan2(int64_t y, int64_t x) {
    const double* t = DewarpAtanTable();
    constexpr double pi = std::numbers::pi;
    if (x > 0) {
        // For positive x and y the ratio y / (y + x) lies in (0, 1), so the index stays below
        // 4096; y == x gives index 2048.
        if (y > 0) return t[RatioIndex(y, y + x)];
        return -t[RatioIndex(-y, x - y)];
    }
    // Zero x with y <= 0, including the origin, falls to -pi / 2.
    if (x == 0) return y > 0 ? pi / 2 : -pi / 2;
    // Both components negative: the ratio y / (y + x) is positive, and subtracting pi moves the
    // angle into the third quadrant.
    if (y < 0) return t[RatioIndex(y, y + x)] - pi;
    return pi - t[RatioIndex(y, y - x)];
}
