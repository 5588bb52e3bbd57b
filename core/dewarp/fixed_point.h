// Conversions used when tables are built from floating point: truncation
// toward zero that never invokes undefined behaviour (a value that is not a
// number becomes 0; values beyond the range saturate).
#pragma once

#include <cmath>
#include <cstdint>

inline int32_t SaturateToInt32(int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

inline int64_t TruncToInt64(double v) {
    if (!(v == v)) return 0;
    if (v >= 9.2e18) return INT64_MAX;
    if (v <= -9.2e18) return INT64_MIN;
    return static_cast<int64_t>(v);
}

inline int32_t TruncToInt32(double v) { return SaturateToInt32(TruncToInt64(v)); }

// Rounding to nearest (halves away from zero), saturating as above.
inline int32_t RoundToInt32(double v) { return TruncToInt32(v < 0 ? v - 0.5 : v + 0.5); }
