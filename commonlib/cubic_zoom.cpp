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

// Along rows: every output column of every row from the taps of its column.
void HorizontalPass(const Rgb24Rows& from, const Rgb24Rows& to, const AxisTaps& taps) {
    for (int32_t y = 0; y < to.height; ++y) {
        const uint8_t* in = from.bits + from.stride * static_cast<size_t>(y);
        uint8_t* out = to.bits + to.stride * static_cast<size_t>(y);
        for (int32_t x = 0; x < to.width; ++x) {
            double b = 0.0, g = 0.0, r = 0.0;
            for (int32_t t = taps.start[x]; t < taps.start[x + 1]; ++t) {
                const uint8_t* p = in + 3 * static_cast<size_t>(taps.index[t]);
                const double w = taps.weight[t];
                b += w * p[0];
                g += w * p[1];
                r += w * p[2];
            }
            out[3 * x] = ToByte(b);
            out[3 * x + 1] = ToByte(g);
            out[3 * x + 2] = ToByte(r);
        }
    }
}

// Along columns: each output row is the weighted sum of whole input rows,
// added up tap by tap in the same order as a pixel-by-pixel sum would be.
void VerticalPass(const Rgb24Rows& from, const Rgb24Rows& to, const AxisTaps& taps, double* line) {
    const size_t bytes = 3 * static_cast<size_t>(to.width);
    for (int32_t y = 0; y < to.height; ++y) {
        std::fill(line, line + bytes, 0.0);
        for (int32_t t = taps.start[y]; t < taps.start[y + 1]; ++t) {
            const uint8_t* in = from.bits + from.stride * static_cast<size_t>(taps.index[t]);
            const double w = taps.weight[t];
            for (size_t k = 0; k < bytes; ++k) line[k] += w * in[k];
        }
        uint8_t* out = to.bits + to.stride * static_cast<size_t>(y);
        for (size_t k = 0; k < bytes; ++k) out[k] = ToByte(line[k]);
    }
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
    // The lower target filters columns first, so the second pass has fewer rows.
    const bool verticalFirst = to.height < from.height;
    Rgb24Rows middle;
    middle.width = verticalFirst ? from.width : to.width;
    middle.height = verticalFirst ? to.height : from.height;
    middle.stride = 3 * static_cast<size_t>(middle.width);
    middle.bits = Allocate<uint8_t>(middle.stride * static_cast<size_t>(middle.height));
    double* line = Allocate<double>(3 * static_cast<size_t>(verticalFirst ? from.width : to.width));
    const bool ok = middle.bits && line;
    if (ok) {
        if (verticalFirst) {
            VerticalPass(from, middle, rows, line);
            HorizontalPass(middle, to, columns);
        } else {
            HorizontalPass(from, middle, columns);
            VerticalPass(middle, to, rows, line);
        }
    }
    std::free(middle.bits);
    std::free(line);
    return ok;
}

}  // namespace qvcomm
