// Records, maps and views shared by the 180/90-degree lens tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/dewarp/wide/wide_engine_math.h"
#include "core/dewarp/wide/wide_lens.h"
#include "core/dewarp/wide/wide_maps.h"
#include "core/dewarp/wide/wide_subviews.h"
#include "core/view/camera_record.h"

namespace wide_test {

constexpr double kPi = 3.14159265358979323846;
// Degrees to radians: 30 * kDeg is about 0.5236.
constexpr double kDeg = kPi / 180.0;

// A 180-degree lens centred in a 640 x 480 reference picture, radius 240.
inline CameraRecord WideRecord(int lensType = 8, int lensModel = 2, int projection = 1) {
    CameraRecord r;
    // Zeroing the whole record leaves every field not set below, such as wideMode, the flips,
    // wideZoom and wideTilt, at 0.
    std::memset(&r, 0, sizeof r);
    r.lensType = lensType;
    r.lensModel = lensModel;
    r.outputProjection = projection;
    r.referenceWidth = r.sourceWidth = 640;
    r.referenceHeight = r.sourceHeight = 480;
    r.centerX = 320;
    r.centerY = 240;
    r.outerRadius = 240;
    r.fovHalf = 90;
    // Both the 180 and the 90 angle fields are filled, so lens type 8 or 9 finds the same
    // 180-degree window.
    r.horizontalAngle180 = r.horizontalAngle90 = 180;
    r.verticalAngle180 = r.verticalAngle90 = 180;
    r.perspectiveDistance = 10;
    r.wideAnglePresets = 1;
    const double pans[5] = {0, -120, 120, 90, 0};
    for (int i = 0; i < 5; ++i) {
        r.widePresets[i].zoom = 80;
        r.widePresets[i].pan = pans[i];
        r.widePresets[i].tilt = -30;
        // The fraction presets are centred halves: over a -90..90 degree window, pan 0.5 and zoom
        // 0.5 span (0.5 - 0.25) * 180 - 90 = -45 up to 45 degrees.
        r.presets180[i].zoom = r.presets90[i].zoom = 0.5;
        r.presets180[i].pan = r.presets90[i].pan = 0.5;
        r.presets180[i].tilt = r.presets90[i].tilt = 0.5;
    }
    return r;
}

inline WideLens SelectedLens(CameraRecord* record) {
    WideLens lens;
    InitWideLens(&lens);
    SelectWideLensProjection(&lens, record);
    return lens;
}

// A lookup map of W x H entries (plus the engine's slack) filled with a
// value no builder writes.
struct TestMap {
    static constexpr int16_t kUnwritten = 0x7a7a;
    int width, height;
    std::vector<int16_t> coords;
    std::vector<uint8_t> fractions;

    // Each entry holds two int16 coordinates and two fraction bytes, plus five spare rows and
    // columns; a 48 x 32 map allocates 53 * 37 * 2 = 3922 of each.
    TestMap(int w, int h) : width(w), height(h), coords(size_t(w + 5) * (h + 5) * 2, kUnwritten),
                            fractions(size_t(w + 5) * (h + 5) * 2, 0xee) {}

    // Cells and sub-views default to a quarter of the map, and the 640 x 480 frame equals
    // WideRecord's reference size, so placement does not scale the lens.
    WideMapTarget Target(int frameWidth = 640, int frameHeight = 480) {
        WideMapTarget t;
        t.coords = coords.data();
        t.fractions = fractions.data();
        t.outputWidth = width;
        t.outputHeight = height;
        t.cellWidth = t.subViewWidth = width / 2;
        t.cellHeight = t.subViewHeight = height / 2;
        t.frameWidth = frameWidth;
        t.frameHeight = frameHeight;
        return t;
    }
    // Rows are indexed with `width`, not width + 5, so the slack lies past the last row.
    int16_t X(int row, int col) const { return coords[2 * (size_t(row) * width + col)]; }
    int16_t Y(int row, int col) const { return coords[2 * (size_t(row) * width + col) + 1]; }
    // Source position in pixels, fractions included.
    double SourceX(int row, int col) const { return X(row, col) + fractions[2 * (size_t(row) * width + col)] / 256.0; }
    // Fractions count 1/256 pixel: X 320 with fraction 128 reads 320.5.
    double SourceY(int row, int col) const {
        return Y(row, col) + fractions[2 * (size_t(row) * width + col) + 1] / 256.0;
    }
    // Only X is compared, so a written entry is any whose X differs from the fill.
    bool Unwritten(int row, int col) const { return X(row, col) == kUnwritten; }
    bool OffPicture(int row, int col) const {
        return X(row, col) == kWideOffPicture && Y(row, col) == kWideOffPicture;
    }
    void Reset() {
        std::fill(coords.begin(), coords.end(), kUnwritten);
        std::fill(fractions.begin(), fractions.end(), 0xee);
    }
};

// A view of one record over a test map.
struct TestView {
    CameraRecord record;
    WideLens lens;
    TestMap map;
    double pan[6] = {}, tilt[6] = {}, zoom[6] = {};
    double matrix[3][3] = {};
    int32_t fixed[9] = {};
    WideView view;

    // `view` points into this object's own members; a copy would still point at the original's.
    TestView(const TestView&) = delete;
    TestView(const CameraRecord& r, int w, int h) : record(r), map(w, h) {
        lens = SelectedLens(&record);
        int32_t lensScale = 0, elevation = 0;
        ComputeWideLensGeometry(&record, &lensScale, &elevation);
        view.record = &record;
        view.lens = &lens;
        view.subViewPan = pan;
        view.subViewTilt = tilt;
        view.subViewZoom = zoom;
        view.lensScale = lensScale;
        view.hasFrame = true;
        view.map = map.Target();
        // In wideMode 1 one sub-view covers the map, so cell and sub-view sizes take the full w x
        // h instead of Target's halves.
        if (record.wideMode == 1) {
            view.map.cellWidth = view.map.subViewWidth = w;
            view.map.cellHeight = view.map.subViewHeight = h;
        }
        view.viewMatrix = matrix;
        view.viewMatrixFixed = fixed;
        view.atanTable = wide_engine::AtanTable();
        view.hypotTable = wide_engine::HypotTable();
    }
};

}  // namespace wide_test
