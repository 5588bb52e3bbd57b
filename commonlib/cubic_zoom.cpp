#include "commonlib/cubic_zoom.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace qvcomm {
namespace {

constexpr double kSupport = 2.0;

template <typename T>
T* Allocate(size_t count) {
    return count ? static_cast<T*>(std::malloc(count * sizeof(T))) : nullptr;
}

uint8_t ToByte(double sum) {
    const int v = static_cast<int>(sum + 0.5);
    return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// One row along its length: every output pixel from the taps of its column.
// The input row is widened once to doubles, four to a pixel (the fourth
// unused), so that a tap is two whole pairs of multiply-adds.
void FilterRow(const uint8_t* in, int32_t inWidth, const AxisTaps& taps, double* wide, uint8_t* out) {
    for (int32_t x = 0; x < inWidth; ++x) {
        wide[4 * x] = in[3 * x];
        wide[4 * x + 1] = in[3 * x + 1];
        wide[4 * x + 2] = in[3 * x + 2];
        wide[4 * x + 3] = 0.0;
    }
    for (int32_t x = 0; x < taps.outputs; ++x) {
        double sum[4] = {0.0, 0.0, 0.0, 0.0};
        for (int32_t t = taps.start[x], end = taps.start[x + 1]; t < end; ++t) {
            const double* p = wide + 4 * static_cast<size_t>(taps.index[t]);
            const double w = taps.weight[t];
            for (int c = 0; c < 4; ++c) sum[c] += w * p[c];
        }
        out[3 * x] = ToByte(sum[0]);
        out[3 * x + 1] = ToByte(sum[1]);
        out[3 * x + 2] = ToByte(sum[2]);
    }
}

// One output row across rows: the weighted sum of the whole rows its taps
// name (rowOf gives a row's bytes), added up tap by tap as a pixel-by-pixel
// sum would be, in blocks that keep the sums in the first-level cache.
template <typename RowOf>
void FilterAcrossRows(const AxisTaps& taps, int32_t output, RowOf rowOf, size_t bytes, double* line, uint8_t* out) {
    constexpr size_t kBlock = 1536;
    for (size_t b0 = 0; b0 < bytes; b0 += kBlock) {
        const size_t n = bytes - b0 < kBlock ? bytes - b0 : kBlock;
        double* acc = line + b0;
        std::fill(acc, acc + n, 0.0);
        for (int32_t t = taps.start[output]; t < taps.start[output + 1]; ++t) {
            const uint8_t* in = rowOf(taps.index[t]) + b0;
            const double w = taps.weight[t];
            for (size_t k = 0; k < n; ++k) acc[k] += w * in[k];
        }
        for (size_t k = 0; k < n; ++k) out[b0 + k] = ToByte(acc[k]);
    }
}

int32_t MostTaps(const AxisTaps& taps) {
    int32_t most = 0;
    for (int32_t i = 0; i < taps.outputs; ++i) most = std::max(most, taps.start[i + 1] - taps.start[i]);
    return most;
}

}  // namespace

double BSplineKernel(double x) {
    const double a = std::fabs(x);
    if (a < 1.0) return 0.5 * a * a * a - a * a + 2.0 / 3.0;
    if (a < 2.0) {
        const double b = 2.0 - a;
        return b * b * b / 6.0;
    }
    return 0.0;
}

AxisTaps::~AxisTaps() {
    std::free(start);
    std::free(index);
    std::free(weight);
}

int32_t MirrorIndex(int64_t j, int32_t length) {
    if (length <= 1) return 0;
    // The two mirrors (about 0 and about length - 1/2) repeat the input with
    // a period of 2 length - 1: far-off taps (a huge shrink of a tiny
    // picture) are brought near first, then folded once.
    const int64_t period = 2 * static_cast<int64_t>(length) - 1;
    j %= period;
    if (j < 0) j += period;
    if (j >= length) j = period - j;
    return static_cast<int32_t>(j);
}

bool BuildAxisTaps(int32_t outputs, int32_t inputs, AxisTaps* taps) {
    if (outputs <= 0 || inputs <= 0 || taps == nullptr) return false;
    const double scale = static_cast<double>(outputs) / inputs;
    double width = kSupport, fscale = 1.0;
    if (scale < 1.0) {
        width = kSupport / scale;
        fscale = 1.0 / scale;
    }
    // trunc(c + w + 0.5) - trunc(c - w + 0.5) <= 2w + 1 taps per output.
    const size_t perOutput = static_cast<size_t>(2.0 * width) + 2;
    const size_t capacity = perOutput * static_cast<size_t>(outputs);
    taps->start = Allocate<int32_t>(static_cast<size_t>(outputs) + 1);
    taps->index = Allocate<int32_t>(capacity);
    taps->weight = Allocate<double>(capacity);
    if (!taps->start || !taps->index || !taps->weight) return false;
    taps->outputs = outputs;
    int32_t n = 0;
    for (int32_t i = 0; i < outputs; ++i) {
        taps->start[i] = n;
        const double center = i / scale;
        const auto left = static_cast<int64_t>(center - width + 0.5);
        const auto right = static_cast<int64_t>(center + width + 0.5);
        double sum = 0.0;
        for (int64_t j = left; j < right && static_cast<size_t>(n - taps->start[i]) < perOutput; ++j) {
            const double w = BSplineKernel((static_cast<double>(j) - center + 0.5) / fscale) / fscale;
            taps->index[n] = MirrorIndex(j, inputs);
            taps->weight[n] = w;
            sum += w;
            ++n;
        }
        if (sum != 0.0 && sum != 1.0)
            for (int32_t t = taps->start[i]; t < n; ++t) taps->weight[t] /= sum;
    }
    taps->start[outputs] = n;
    return true;
}

bool CubicZoom(const Rgb24Rows& from, const Rgb24Rows& to) {
    if (!from.bits || !to.bits || from.width <= 0 || from.height <= 0 || to.width <= 0 || to.height <= 0)
        return false;
    AxisTaps columns, rows;
    if (!BuildAxisTaps(to.width, from.width, &columns) || !BuildAxisTaps(to.height, from.height, &rows))
        return false;
    auto sourceRow = [&](int32_t r) -> const uint8_t* { return from.bits + from.stride * static_cast<size_t>(r); };
    auto targetRow = [&](int32_t r) { return to.bits + to.stride * static_cast<size_t>(r); };
    // The intermediate picture is never held whole: fresh pages cost more
    // than the filtering (above all under Wine), so only the rows in use
    // exist. `wide` holds one input row of the horizontal filter as doubles.
    double* wide = Allocate<double>(4 * static_cast<size_t>(from.width));
    bool ok = wide != nullptr;
    if (ok && to.height < from.height) {
        // Lower target: columns first, each output row filtered down from
        // the source and then along its length straight into the target.
        const size_t bytes = 3 * static_cast<size_t>(from.width);
        uint8_t* middle = Allocate<uint8_t>(bytes);
        double* line = Allocate<double>(bytes);
        ok = middle && line;
        for (int32_t y = 0; ok && y < to.height; ++y) {
            FilterAcrossRows(rows, y, sourceRow, bytes, line, middle);
            FilterRow(middle, from.width, columns, wide, targetRow(y));
        }
        std::free(middle);
        std::free(line);
    } else if (ok) {
        // Higher target: rows first, into a ring of filtered source rows
        // (row r in slot r mod size; the rows one output needs lie within
        // as many consecutive rows as it has taps), then down into the target.
        const size_t bytes = 3 * static_cast<size_t>(to.width);
        const int32_t slots = MostTaps(rows);
        uint8_t* ring = Allocate<uint8_t>(bytes * static_cast<size_t>(slots));
        int32_t* held = Allocate<int32_t>(static_cast<size_t>(slots));
        double* line = Allocate<double>(bytes);
        ok = ring && held && line;
        if (ok) std::fill(held, held + slots, -1);
        auto filtered = [&](int32_t r) -> const uint8_t* { return ring + bytes * static_cast<size_t>(r % slots); };
        for (int32_t y = 0; ok && y < to.height; ++y) {
            for (int32_t t = rows.start[y]; t < rows.start[y + 1]; ++t) {
                const int32_t r = rows.index[t];
                if (held[r % slots] == r) continue;
                FilterRow(sourceRow(r), from.width, columns, wide, ring + bytes * static_cast<size_t>(r % slots));
                held[r % slots] = r;
            }
            FilterAcrossRows(rows, y, filtered, bytes, line, targetRow(y));
        }
        std::free(ring);
        std::free(held);
        std::free(line);
    }
    std::free(wide);
    return ok;
}

}  // namespace qvcomm
