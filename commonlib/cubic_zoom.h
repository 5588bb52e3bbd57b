// Cubic B-spline resampling of 24-bit pixel rows, without Windows headers:
// ZoomDIBEx locks its images and hands the rows here.
//
// The filter is separable: one pass along rows and one along columns
// through an intermediate picture, the lower target running the vertical
// pass first. For every output index i along an axis with scale s (output
// length / input length) the taps are the input indices j with
// trunc(c - w + 0.5) <= j < trunc(c + w + 0.5), c = i / s, w = 2 (or 2 / s
// when shrinking, the kernel then widened by 1 / s so the result is
// anti-aliased), weighted B((j - c + 0.5) / f) / f with f = max(1, 1 / s)
// and normalised to sum 1. Indices outside the input are mirrored back into
// it. Rows are taken in memory order, so bottom-up pictures stay upright.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qvcomm {

// The cubic B-spline of support 2.
double BSplineKernel(double x);

// The taps of every output index along one axis: those of output i are
// index[start[i]] ... index[start[i + 1] - 1] with their weights. Every
// index lies inside the input.
struct AxisTaps {
    int32_t* start = nullptr;   // output count + 1 entries
    int32_t* index = nullptr;
    double* weight = nullptr;
    int32_t outputs = 0;

    AxisTaps() = default;
    ~AxisTaps();
    AxisTaps(const AxisTaps&) = delete;
    AxisTaps& operator=(const AxisTaps&) = delete;
};

// Folds an index into 0 ... length - 1 the way the filter mirrors its
// edges: -j below 0, 2 length - j - 1 beyond the end, repeated while needed.
int32_t MirrorIndex(int64_t j, int32_t length);

// False when an argument is out of range or memory runs out.
bool BuildAxisTaps(int32_t outputs, int32_t inputs, AxisTaps* taps);

// 24-bit rows: blue, green, red; `stride` bytes from one row to the next.
struct Rgb24Rows {
    uint8_t* bits;
    size_t stride;
    int32_t width;
    int32_t height;
};

// Resamples the whole of `from` into the whole of `to`. False, with `to`
// left unfinished, when a size is not positive or memory runs out.
bool CubicZoom(const Rgb24Rows& from, const Rgb24Rows& to);

}  // namespace qvcomm
