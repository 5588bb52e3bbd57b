/*
 * Builds the engine's fixed-point tables and matrices with floating point: source-scaled sine and
 * cosine, radius curves, arctangent and length tables, per-column panorama tables and the sub-view
 * rotation. BuildTrigTables sizes the radius curves from the record and fills them through
 * BuildRadiusCurveTables. BuildAngleTables builds the column tables only when the output has a
 * size. Heap tables are owned by unique_ptr and replaced on each build; a failed allocation leaves
 * them null with counts and width zero. SetViewMatrix and PixelToPanoramaColumn both rotate rays
 * through BuildRotationMatrix.
 */
#include "core/dewarp/dewarp_engine.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

#include "core/dewarp/fixed_point.h"

namespace {

constexpr double kPi = std::numbers::pi;

template <typename T>
std::unique_ptr<T[]> AllocZeroed(size_t count) {
    // The nothrow form yields null instead of throwing, and the trailing () value-initializes, so
    // every entry starts at zero.
    return std::unique_ptr<T[]>(new (std::nothrow) T[count]());
}

}  // namespace

void BuildRotationMatrix(double a1, double a2, double a3, double out[3][3], int order) {
    const double c1 = std::cos(a1), s1 = std::sin(a1);
    const double c2 = std::cos(a2), s2 = std::sin(a2);
    const double c3 = std::cos(a3), s3 = std::sin(a3);
    const double rx[3][3] = {{1, 0, 0}, {0, c1, s1}, {0, -s1, c1}};
    const double ry[3][3] = {{c2, 0, -s2}, {0, 1, 0}, {s2, 0, c2}};
    const double rz[3][3] = {{c3, s3, 0}, {-s3, c3, 0}, {0, 0, 1}};
    double first[3][3];
    if (order != 0) {
        MultiplyMatrix3(rz, rx, first);
    } else {
        MultiplyMatrix3(rx, rz, first);
    }
    MultiplyMatrix3(first, ry, out);
}

void MultiplyMatrix3(const double a[3][3], const double b[3][3], double out[3][3]) {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            out[r][c] = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c];
        }
    }
}

void DewarpEngine::BuildTrigTables(const CameraRecord& record) {
    const int64_t sw = record.sourceWidth, sh = record.sourceHeight;
    const int64_t rw = record.referenceWidth, rh = record.referenceHeight;
    // All four sizes must be positive; otherwise every table entry and both source scales end up
    // zero.
    const bool scalable = sw > 0 && sh > 0 && rw > 0 && rh > 0;
    for (int i = 0; i <= kTrigSteps; ++i) {
        if (!scalable) {
            // No size to scale by: the tables stay zero and the lens shows no
            // picture (the builders test the sizes themselves).
            cosTable[i] = 0;
            sinTable[i] = 0;
            continue;
        }
        // Step i is i x pi / 2048, so i = 4096 reaches a full turn and repeats step 0. Example: sw
        // = rw = 1920 gives cosTable[0] = 2048.
        const double angle = i * kPi * (1.0 / 2048.0);
        // Evaluated left to right in extended precision, truncated toward zero.
        const long double c = static_cast<long double>(std::cos(angle)) * sw * 2048 / rw;
        const long double s = static_cast<long double>(std::sin(angle)) * sh * 2048 / rh;
        cosTable[i] = TruncToInt32(static_cast<double>(c));
        sinTable[i] = TruncToInt32(static_cast<double>(s));
    }

    sourceScaleX = sourceScaleY = 0;
    if (scalable) {
        // Source pixels per reference pixel in 1/65536, rounded to nearest; sw 3840 over rw 1920
        // gives 131072.
        const double sx = std::nearbyint(static_cast<double>(sw) * (1 << kSourceScaleBits) / rw);
        const double sy = std::nearbyint(static_cast<double>(sh) * (1 << kSourceScaleBits) / rh);
        // Both scales must stay below 2^23, or both stay zero.
        if (sx < static_cast<double>(kMaxSourceScale) && sy < static_cast<double>(kMaxSourceScale)) {
            sourceScaleX = static_cast<int64_t>(sx);
            sourceScaleY = static_cast<int64_t>(sy);
        }
    }

    // Earlier curves are dropped on every call, so a record without a curve leaves none.
    ptzCurve.reset();
    stripCurve.reset();
    ptzCurveCount = 0;
    stripCurveCount = 0;
    if (record.lensType != 2 || !record.rayCurveOn || record.outerRadius < 0 || rh <= 0) return;
    const int64_t ptzCount = record.outerRadius;
    // The outer radius is rescaled from reference to source rows in 64-bit arithmetic; radius 960,
    // sourceHeight 2160 and referenceHeight 1080 give 1920 steps.
    const int64_t stripCount = int64_t{record.outerRadius} * record.sourceHeight / rh;
    // The 2^20 cap bounds the allocations and keeps both counts inside int32.
    if (stripCount < 0 || ptzCount > (1 << 20) || stripCount > (1 << 20)) return;
    // One extra entry holds the end step at index count.
    ptzCurve = AllocZeroed<RadiusCurveEntry>(static_cast<size_t>(ptzCount) + 1);
    stripCurve = AllocZeroed<RadiusCurveEntry>(static_cast<size_t>(stripCount) + 1);
    // Both curves exist or neither does; the counts stay zero on failure.
    if (!ptzCurve || !stripCurve) {
        ptzCurve.reset();
        stripCurve.reset();
        return;
    }
    ptzCurveCount = static_cast<int32_t>(ptzCount);
    stripCurveCount = static_cast<int32_t>(stripCount);
    BuildRadiusCurveTables(record.rayCurve);
}

namespace {

void FillRadiusCurve(RadiusCurveEntry* table, int32_t steps, const float c[4]) {
    // A null table, meaning no curve was allocated, is left alone.
    if (!table) return;
    const double scale = static_cast<double>(steps) * 64.0;
    // The end step is the plain radius steps x 64 whatever the coefficients, with delta 0.
    table[steps] = RadiusCurveEntry{TruncToInt32(scale), 0};
    // The walk runs backward because each delta needs the radius of the step after it. With
    // coefficients {1,0,0,0}, radii come out near 64k and deltas near 64.
    for (int32_t k = steps - 1; k >= 0; --k) {
        const double f = static_cast<double>(k) / steps;
        const double poly = c[0] + c[1] * f + c[2] * f * f + c[3] * f * f * f;
        const int32_t v = TruncToInt32(f * poly * scale);
        table[k] = RadiusCurveEntry{v, SaturateToInt32(int64_t{table[k + 1].radius} - v)};
    }
}

}  // namespace

void DewarpEngine::BuildRadiusCurveTables(const float coefficients[4]) {
    // Both curves use the same coefficients and differ only in their step counts.
    FillRadiusCurve(ptzCurve.get(), ptzCurveCount, coefficients);
    FillRadiusCurve(stripCurve.get(), stripCurveCount, coefficients);
}

void DewarpEngine::BuildAngleTables(int32_t lensScale, int outputWidth, int outputHeight,
                                    float* rotation) {
    double t = 0.0;
    for (int i = 0; i < kTrigSteps; ++i) {
        // Entry i is sqrt(1 + (i/4096)^2) x 4096, read by FastHypot at the smaller-to-larger ratio
        // in 1/4096.
        hypotTable[i] = TruncToInt32(std::sqrt(t * t + 1.0) * 4096.0);
        t += 1.0 / 4096.0;
    }
    // The last entry comes straight from sqrt(2) rather than from the accumulated t, which has
    // drifted.
    hypotTable[kTrigSteps] = TruncToInt32(std::sqrt(2.0) * 4096.0);

    const int64_t scale = lensScale;
    // The half turn is lensScale / 8 and the quarter turn lensScale / 16; lensScale 8192 gives
    // 1024 and 512.
    halfTurn = SaturateToInt32((scale * 128) >> 10);
    quarterTurn = SaturateToInt32((scale * 64) >> 10);

    const double unitsPerRadian = static_cast<double>(lensScale) / (2.0 * kPi);
    for (int j = 0; j < kTrigSteps; ++j) {
        const double tj = static_cast<double>(j) / 4096.0;
        // Index j is the ratio t = y / (x + y) in 1/4096, and atan(t / (1 - t)) turns it back into
        // atan(y / x). The product is rounded, then shifted down by 10.
        const int64_t v = TruncToInt64(unitsPerRadian * std::atan(tj / (1.0 - tj)) * 256.0 + 0.5);
        atanTable[j] = SaturateToInt32(v >> 10);
    }
    // At j = 4096 the ratio would divide by zero, so the quarter turn is written directly.
    atanTable[kTrigSteps] =
        SaturateToInt32(TruncToInt64(unitsPerRadian * (kPi / 2.0) * 256.0 + 0.5) >> 10);

    // The sub-view builders' arctangent: angles rounded to nearest, the
    // quarter turn exact.
    fineScale = 0;
    atanQuarterFine = 0;
    std::fill(std::begin(atanSteps), std::end(atanSteps), 0);
    if (lensScale > 0 && lensScale < kMaxFineLensScale) {
        // Angles here are in 1/256 lens unit: lensScale / (2 pi) / 4 x 256 per radian.
        const double finePerRadian = unitsPerRadian / 4.0 * (1 << kAngleFractionBits);  // units: * 256 >> 10 above
        int64_t angle[kTrigSteps + 1];
        for (int j = 0; j < kTrigSteps; ++j) {
            const double tj = static_cast<double>(j) / kTrigSteps;
            angle[j] = static_cast<int64_t>(std::nearbyint(finePerRadian * std::atan(tj / (1.0 - tj))));
        }
        // lensScale x 256 / 16, with no rounding.
        angle[kTrigSteps] = scale * (1 << kAngleFractionBits) / 16;
        for (int j = 0; j < kTrigSteps; ++j) {
            // With lensScale below 2^30 the largest angle, under 2^34, fits the low 40 bits.
            // Angles rise with j, so the difference stored above them is non-negative.
            atanSteps[j] = angle[j] | ((angle[j + 1] - angle[j]) << kAtanValueBits);
        }
        // The last step has no successor and holds only its angle.
        atanSteps[kTrigSteps] = angle[kTrigSteps];
        atanQuarterFine = angle[kTrigSteps];
        fineScale = lensScale;
    }

    if (outputWidth != 0 && outputHeight != 0) {
        // A rotation outside -pi..pi, or NaN, is written back as 0 through the pointer, so the
        // caller keeps the repaired value.
        if (rotation && !(*rotation >= -kPi && *rotation <= kPi)) *rotation = 0.0f;
        BuildColumnTables(outputWidth, outputHeight, rotation ? *rotation : 0.0);
    }
}

bool DewarpEngine::BuildColumnTables(int outputWidth, int outputHeight, double rotation) {
    columnCos.reset();
    columnSin.reset();
    doubleColumnCos.reset();
    doubleColumnSin.reset();
    columnWidth = 0;
    columnRotation = rotation;
    // The width must be positive because the angle step divides by it; a zero height is accepted.
    if (outputWidth <= 0 || outputHeight < 0) return false;
    const size_t single = static_cast<size_t>(std::max(outputWidth, outputHeight)) + 1;
    // Doubling in 64 bits keeps a large width from overflowing int.
    const size_t twice = static_cast<size_t>(std::max(2 * int64_t{outputWidth}, int64_t{outputHeight})) + 2;
    columnCos = AllocZeroed<int32_t>(single);
    columnSin = AllocZeroed<int32_t>(single);
    doubleColumnCos = AllocZeroed<int32_t>(twice);
    doubleColumnSin = AllocZeroed<int32_t>(twice);
    // All four tables are kept or none; columnWidth stays 0 on failure.
    if (!columnCos || !columnSin || !doubleColumnCos || !doubleColumnSin) {
        columnCos.reset();
        columnSin.reset();
        doubleColumnCos.reset();
        doubleColumnSin.reset();
        return false;
    }
    // The angles advance by repeated addition, as the strips were calibrated.
    double angle = -kPi;
    // Column i looks at -pi + i x 2pi/W. For W = 4 the sines are about 0, -1024, 0 and 1024.
    const double step = 2.0 * kPi / outputWidth;
    for (int i = 0; i < outputWidth; ++i) {
        columnSin[i] = TruncToInt32(std::sin(angle) * 1024.0);
        columnCos[i] = TruncToInt32(std::cos(angle) * 1024.0);
        angle += step;
    }
    // columnRotation already holds the value as passed, even when it is not finite.
    if (!std::isfinite(rotation)) rotation = 0.0;
    angle = rotation - kPi;
    const double halfStep = kPi / outputWidth;
    // Twice the width at half steps covers one turn starting at rotation - pi.
    for (int i = 0; i < 2 * outputWidth; ++i) {
        doubleColumnSin[i] = TruncToInt32(std::sin(angle) * 1024.0);
        doubleColumnCos[i] = TruncToInt32(std::cos(angle) * 1024.0);
        angle += halfStep;
    }
    columnWidth = outputWidth;
    return true;
}

// The trigonometric and arctangent tables and the matrices stay as they are; only heap tables are
// released.
void DewarpEngine::FreeDewarpBuffers() {
    columnCos.reset();
    columnSin.reset();
    doubleColumnCos.reset();
    doubleColumnSin.reset();
    columnWidth = 0;
    ptzCurve.reset();
    stripCurve.reset();
    ptzCurveCount = 0;
    stripCurveCount = 0;
}

bool DewarpEngine::SetViewMatrix(double zoom, double pan, double tilt, double roll, int width,
                                 int order) {
    const double z = zoom * 2.0 * kPi / 360.0;
    // A zoom strictly between 0 and 180 degrees keeps tan(z/2) positive and finite.
    const bool usable = std::isfinite(zoom) && std::isfinite(pan) && std::isfinite(tilt) &&
                        std::isfinite(roll) && zoom > 0.0 && zoom < 180.0 && width > 0;
    if (!usable) {
        for (auto& row : viewMatrix) std::fill(std::begin(row), std::end(row), 0.0);
        std::fill(std::begin(viewMatrixFixed), std::end(viewMatrixFixed), 0);
        viewMatrixValid = false;
        return false;
    }
    // Focal length in pixels: width 1920 at zoom 90 gives 960.
    const double focal = width / (2.0 * std::tan(z / 2.0));
    BuildRotationMatrix(tilt * kPi / 180.0, pan * kPi / 180.0, roll * kPi / 180.0, viewMatrix, order);
    // Only the first two rows (entries 0 to 5) are divided by the focal length; the third row
    // keeps its unit scale.
    for (int i = 0; i < 6; ++i) viewMatrix[i / 3][i % 3] /= focal;
    // Only the direction of a pixel's ray counts (the builders take angles
    // of its components), so the fixed-point matrix may carry any common
    // scale: the largest entry becomes kViewMatrixUnit. With that many
    // fraction bits the first two rows (about 1/focal each) are exact to a
    // few parts in a million, well under a pixel across a 1920-wide view,
    // and rays stay far inside the builders' 64-bit arithmetic. Entries are
    // rounded to nearest, negative ones included.
    double largest = 0.0;
    for (const auto& row : viewMatrix)
        for (double v : row) largest = std::max(largest, std::fabs(v));
    const double s = largest > 0.0 ? kViewMatrixUnit / largest : 0.0;
    // viewMatrixFixed is viewMatrix flattened row by row.
    for (int i = 0; i < 9; ++i) viewMatrixFixed[i] = RoundToInt32(s * viewMatrix[i / 3][i % 3]);
    viewMatrixValid = true;
    return true;
}

double DewarpEngine::PixelToPanoramaColumn(int x, int y, int w, int h, double panoramaWidth,
                                           double pan, double tilt, double zoom) {
    const double zoomRad = zoom * kPi / 180.0;
    // The focal length is rounded to the nearest whole pixel.
    const double k = std::trunc(w / (2.0 * std::tan(zoomRad / 2.0)) + 0.5);
    // Roll is zero here, and order 1 puts Rz before Rx.
    BuildRotationMatrix(tilt * kPi / 180.0, pan * kPi / 180.0, 0.0, panoramaMatrix, 1);
    // Pixel coordinates are measured from the centre, with the integer half size.
    const double xp = x - (w >> 1);
    const double yp = y - (h >> 1);
    const auto& m = panoramaMatrix;
    // The ray is the row vector (xp, yp, k) times the matrix, so the matrix's columns are read.
    const double X = xp * m[0][0] + yp * m[1][0] + k * m[2][0];
    const double Z = xp * m[0][2] + yp * m[1][2] + k * m[2][2];
    // atan2 spans -pi..pi, which maps onto 0..panoramaWidth; a ray with X = 0 and Z > 0 lands at
    // panoramaWidth / 2.
    return panoramaWidth / 2.0 + panoramaWidth * std::atan2(X, Z) / (2.0 * kPi);
}
