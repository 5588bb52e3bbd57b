// Records, maps and views shared by the 180/90-degree lens tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <vector>

#include "core/dewarp/dewarp_engine.h"
#include "core/dewarp/lens_geometry.h"
#include "core/dewarp/lookup_map.h"
#include "core/dewarp/wide_maps.h"
#include "core/dewarp/wide_models.h"
#include "core/dewarp/wide_windows.h"
#include "core/view/camera_record.h"

namespace wide_test {

constexpr double kPi = std::numbers::pi;
constexpr double kDeg = kPi / 180.0;

// A 180-degree lens centred in a 640 x 480 reference picture, radius 240.
inline CameraRecord WideRecord(int lensType = 8, int lensModel = 2, int projection = 1) {
    CameraRecord r;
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
    r.horizontalAngle180 = r.horizontalAngle90 = 180;
    r.verticalAngle180 = r.verticalAngle90 = 180;
    r.perspectiveDistance = 10;
    r.wideAnglePresets = 1;
    const double pans[5] = {0, -120, 120, 90, 0};
    for (int i = 0; i < 5; ++i) {
        r.widePresets[i].zoom = 80;
        r.widePresets[i].pan = pans[i];
        r.widePresets[i].tilt = -30;
        r.presets180[i].zoom = r.presets90[i].zoom = 0.5;
        r.presets180[i].pan = r.presets90[i].pan = 0.5;
        r.presets180[i].tilt = r.presets90[i].tilt = 0.5;
    }
    return r;
}

inline WideLens SelectedLens(CameraRecord* record) {
    WideLens lens;
    SelectWideLensProjection(&lens, record);
    return lens;
}

// A lookup map of W x H entries (plus the engine's slack) filled with a
// value no builder writes. Rows are memory rows (0 is the bottom row).
struct TestMap {
    static constexpr int16_t kUnwritten = 0x7a7a;
    int width, height;
    std::vector<int16_t> coords;
    std::vector<uint8_t> fractions;

    TestMap(int w, int h)
        : width(w), height(h), coords(size_t(w + 5) * (h + 5) * 2, kUnwritten),
          fractions(size_t(w + 5) * (h + 5) * 2, 0xee) {}

    LookupMapRef Ref() { return LookupMapRef{coords.data(), fractions.data(), width, height}; }
    // Sub-views of a quadrant; the frame is the reference picture.
    WideMapTarget Target(int frameWidth = 640, int frameHeight = 480) {
        return WideMapTarget{Ref(), width / 2, height / 2, frameWidth, frameHeight};
    }
    size_t At(int row, int col) const { return 2 * (size_t(row) * width + col); }
    int16_t X(int row, int col) const { return coords[At(row, col)]; }
    int16_t Y(int row, int col) const { return coords[At(row, col) + 1]; }
    // Source position in pixels, fractions included.
    double SourceX(int row, int col) const { return X(row, col) + fractions[At(row, col)] / 256.0; }
    double SourceY(int row, int col) const { return Y(row, col) + fractions[At(row, col) + 1] / 256.0; }
    bool Unwritten(int row, int col) const { return X(row, col) == kUnwritten; }
    bool OffPicture(int row, int col) const { return X(row, col) == kOffPicture && Y(row, col) == kOffPicture; }
    bool operator==(const TestMap& o) const { return coords == o.coords && fractions == o.fractions; }
    void Reset() {
        std::fill(coords.begin(), coords.end(), kUnwritten);
        std::fill(fractions.begin(), fractions.end(), 0xee);
    }
};

// An engine ready for perspective builds: length table, lens and the view
// matrix of one window.
struct TestEngine {
    DewarpEngine engine{nullptr};
    TestEngine(const WideLens& lens, double zoom, double pan, double tilt, int width) {
        engine.BuildAngleTables(61440, 0, 0, nullptr);
        engine.wide = lens;
        engine.SetViewMatrix(zoom, pan, tilt, 0, width, 1);
    }
};

// The sub-view window state of one record, as a view holds it, without a
// view window: an engine for the panorama columns and live values.
struct WideTestView {
    CameraRecord record;
    DewarpEngine engine{nullptr};
    double pan[6] = {}, tilt[6] = {}, zoom[6] = {};
    WideView view;

    WideTestView(const WideTestView&) = delete;
    explicit WideTestView(const CameraRecord& r, int width = 640, int height = 480) : record(r) {
        LensScales scales = ComputeLensScales(record, LensScales{0, 0});
        SelectWideLensProjection(&engine.wide, &record);
        int w = record.wideMode == 1 ? width : width / 2, h = record.wideMode == 1 ? height : height / 2;
        view = WideView{&record, &engine, pan, tilt, zoom, scales.lensScale, true, w, h, w, h};
    }
};

}  // namespace wide_test
