#include "core/dewarp/wide_maps.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

#include "core/dewarp/dewarp_engine.h"
#include "core/dewarp/lens_geometry.h"
#include "core/dewarp/wide_parallel.h"

namespace {

constexpr double kPi = std::numbers::pi;
// Matrix products beyond this leave the table arctangent's index range.
constexpr int64_t kMaxRayComponent = int64_t(1) << 30;

// Where computed row i and column c of a builder land in the map.
struct Layout {
    PixelRect region;        // rows counted from the top of the picture
    bool firstRowAtBottom;
    bool reverseColumns;

    size_t Entry(const LookupMapRef& map, int i, int c) const {
        int row = firstRowAtBottom ? region.top + region.height - 1 - i : region.top + i;
        int column = reverseColumns ? region.left + region.width - 1 - c : region.left + c;
        return MapIndex(map, column, row);
    }
};

PixelRect RegionOf(const CameraRecord& record, const LookupMapRef& map, int index) {
    return ClipToMap(map, WideSubViewRegion(record.wideMode, index, ViewLayout::FromSize(map.width, map.height)));
}

bool ShowsPanorama(int mode, int index) { return mode == 1 || (mode == 0 && index == 3) || (mode == 5 && index == 1); }

// The panorama builder's region: the sub-view's region in the mode. The
// record's flipV starts at the bottom row, flipH runs the columns from the
// right.
bool PanoramaLayout(const CameraRecord& record, const WideMapTarget& t, int index, Layout* layout) {
    if (!t.map.Valid()) return false;
    layout->region = RegionOf(record, t.map, index);
    if (layout->region.Empty()) return false;
    layout->firstRowAtBottom = record.flipV != 0;
    layout->reverseColumns = record.flipH != 0;
    return true;
}

struct Window {
    double uStart, uEnd, vStart, vEnd;
};

Window PanoramaWindow(const WideLens& lens, CameraRecord* record, int index) {
    int mode = record->wideMode;
    if (mode == 1 || (mode == 0 && index == 3)) return {lens.uMin, lens.uMax, lens.vMin, lens.vMax};
    if (mode == 5 && index == 1) {
        if (!(record->wideZoom >= 10.0f && record->wideZoom <= 200.0f)) {
            record->wideZoom = 60.0f;
            record->wideTilt = 0.0f;
        }
        if (!(record->wideTilt >= -40.0f && record->wideTilt <= 40.0f)) record->wideTilt = 0.0f;
        double d = record->wideZoom * kPi / 180.0;
        double vStart = record->wideTilt * kPi / 180.0 + (lens.vMin + lens.vMax) / 2.0 - d / 2.0;
        if (vStart > lens.vMax) vStart = lens.vMax - d;
        if (vStart < lens.vMin) vStart = lens.vMin;
        double vEnd = std::min(vStart + d, lens.vMax);
        return {lens.uMin, lens.uMax, vStart, vEnd};
    }
    const PresetSlot& slot = WideFractionPresets(record)[index];
    double du = lens.uMax - lens.uMin, dv = lens.vMax - lens.vMin;
    return {(slot.pan - slot.zoom / 2.0) * du + lens.uMin, (slot.pan + slot.zoom / 2.0) * du + lens.uMin,
            (slot.tilt - slot.zoom / 2.0) * dv + lens.vMin, (slot.tilt + slot.zoom / 2.0) * dv + lens.vMin};
}

// One step per column (row) from start to end; a single column has no step.
double Step(double start, double end, int count) { return count > 1 ? (end - start) / (count - 1) : 0.0; }

// The perspective builder's region, its pixel origin and row placement.
// Row y0 (the top of the view in the engine's convention, where latitude is
// largest) lands at the bottom of the region: latitude grows toward the
// bottom of the lens picture, so this keeps the view upright, as the
// panorama is.
bool PerspectiveLayout(const CameraRecord& record, const WideMapTarget& t, int index, Layout* layout, int* x0,
                       int* y0) {
    if (!t.map.Valid()) return false;
    if (record.wideMode == 4) {
        if (index != 4) return false;
        layout->region = WholeMap(t.map);
        *x0 = -((t.map.width - 1) / 2);
        *y0 = -(t.map.height / 2);
    } else {
        layout->region = RegionOf(record, t.map, index);
        layout->region.width = std::clamp(t.subViewWidth, 0, layout->region.width);
        layout->region.height = std::clamp(t.subViewHeight, 0, layout->region.height);
        if (layout->region.Empty()) return false;
        *x0 = -((t.subViewWidth - 1) / 2);
        *y0 = -(t.subViewHeight / 2);
    }
    layout->firstRowAtBottom = record.flipV == 0;
    layout->reverseColumns = record.flipH != 0;
    return true;
}

// The direction of a perspective pixel from its ray (X, Y, Z) through the
// fixed-point matrix: longitude atan2(X, Z), latitude -atan2(Y, |(Z, X)|),
// with their sines, cosines and tangents taken from the ray's components
// themselves, exactly, and the angles computed only for models that read
// them. A ray along the vertical axis has no longitude; it is taken as 0
// (every model puts that ray at the same point whatever its longitude).
struct PerspectiveRays {
    bool lonRad, latRad;

    bool Direction(int64_t bx, int64_t by, int64_t bz, WideAngle* lon, WideAngle* lat) const {
        if (std::llabs(bx) > kMaxRayComponent || std::llabs(by) > kMaxRayComponent ||
            std::llabs(bz) > kMaxRayComponent)
            return false;
        const double x = double(bx), y = double(by), z = double(bz);
        const double across = std::sqrt(x * x + z * z);
        const double length = std::sqrt(across * across + y * y);
        if (length == 0.0) return false;
        if (across == 0.0) {
            *lon = {0.0, 0.0, 1.0, 0.0};
        } else {
            *lon = {lonRad ? std::atan2(x, z) : 0.0, x / across, z / across, x / z};
        }
        *lat = {latRad ? -std::atan2(y, across) : 0.0, -y / length, across / length, -y / across};
        return true;
    }
};

// What turns a perspective ray into a point on the lens picture.
struct PerspectiveModel {
    PerspectiveRays rays;
    WideLensModelCoreFn core;  // null: through the lens's function pointer

    bool Point(const WideLens& lens, int64_t bx, int64_t by, int64_t bz, double* x, double* y) const {
        WideAngle lon, lat;
        if (!rays.Direction(bx, by, bz, &lon, &lat)) return false;
        if (core) return core(lens, lon, lat, x, y);
        return lens.lensModelFn(lens, lon.rad, lat.rad, x, y);
    }
};

// False when no perspective view can be computed: no lens model or no
// valid view matrix.
bool MakePerspectiveModel(const DewarpEngine& engine, PerspectiveModel* model) {
    const WideLens& lens = engine.wide;
    if (!engine.viewMatrixValid || !lens.lensModelFn) return false;
    const WideLensModelInfo* info = WideLensModelOf(lens.lensModel);
    bool known = info && info->direct == lens.lensModelFn;
    model->core = known ? info->core : nullptr;
    // A function set by other means reads the angles themselves.
    model->rays = {!known || (info->lonNeeds & kAngleRad) != 0, !known || (info->latNeeds & kAngleRad) != 0};
    return true;
}

}  // namespace

bool WideLensPlacementOf(const CameraRecord& record, int frameWidth, int frameHeight, WideLensPlacement* placement) {
    if (record.referenceWidth == 0 || record.referenceHeight == 0) return false;
    placement->cx8 = int64_t(frameWidth) * 256 * record.centerX / record.referenceWidth;
    placement->cy8 = int64_t(frameHeight) * 256 * record.centerY / record.referenceHeight;
    placement->rx8 = std::trunc(double(frameWidth) * record.outerRadius * 256 / record.referenceWidth);
    placement->ry8 = std::trunc(double(frameHeight) * record.outerRadius * 256 / record.referenceHeight);
    return true;
}

void WriteWideEntry(const LookupMapRef& map, size_t index, const WideLensPlacement& placement, bool ok, double x,
                    double y) {
    if (ok) {
        double tx = placement.rx8 * x, ty = placement.ry8 * y;
        // Also false for NaN.
        if (std::fabs(tx) < 1e12 && std::fabs(ty) < 1e12) {
            int64_t sx8 = int64_t(tx) + placement.cx8;
            int64_t sy8 = placement.cy8 + int64_t(ty);
            StoreMapEntry(map, index, sx8 >> 8, sy8 >> 8, uint32_t(sx8 & 255), uint32_t(sy8 & 255));
            return;
        }
    }
    StoreOffPicture(map, index);
}

namespace {

// What a panorama build of one region needs: where it goes, where the lens
// is, and the window stepped over the region's columns and rows.
struct PanoramaBuild {
    Layout layout;
    WideLensPlacement placement;
    bool placed;
    Window window;
    double du, dv;
};

bool PreparePanorama(const WideLens& lens, CameraRecord* record, const WideMapTarget& t, int index,
                     PanoramaBuild* b) {
    if (!PanoramaLayout(*record, t, index, &b->layout)) return false;
    b->placement = {};
    b->placed = WideLensPlacementOf(*record, t.frameWidth, t.frameHeight, &b->placement);
    b->window = PanoramaWindow(lens, record, index);
    b->du = Step(b->window.uStart, b->window.uEnd, b->layout.region.width);
    b->dv = Step(b->window.vStart, b->window.vEnd, b->layout.region.height);
    return true;
}

// The same for a perspective view: its region, pixel origin and matrix.
struct PerspectiveBuild {
    Layout layout;
    int x0, y0;
    WideLensPlacement placement;
    PerspectiveModel model;
    bool usable;
    int32_t m[9];
};

bool PreparePerspective(const DewarpEngine& engine, const CameraRecord& record, const WideMapTarget& t, int index,
                        PerspectiveBuild* b) {
    if (!PerspectiveLayout(record, t, index, &b->layout, &b->x0, &b->y0)) return false;
    b->placement = {};
    b->model = {};
    b->usable = WideLensPlacementOf(record, t.frameWidth, t.frameHeight, &b->placement) &&
                MakePerspectiveModel(engine, &b->model);
    std::fill(b->m, b->m + 9, 0);
    if (b->usable) std::copy(engine.viewMatrixFixed, engine.viewMatrixFixed + 9, b->m);
    return true;
}

}  // namespace

void BuildWidePanoramaMapDirect(const WideLens& lens, CameraRecord* record, const WideMapTarget& t, int index) {
    PanoramaBuild b;
    if (!PreparePanorama(lens, record, t, index, &b)) return;
    bool usable = b.placed && lens.lensModelFn && lens.outputProjectionFn;
    double v = b.window.vStart;
    for (int i = 0; i < b.layout.region.height; ++i) {
        double u = b.window.uStart;
        for (int c = 0; c < b.layout.region.width; ++c) {
            double lon, lat, x = 0, y = 0;
            bool ok = usable && lens.outputProjectionFn(lens, u, v, &lon, &lat) && lens.lensModelFn(lens, lon, lat, &x, &y);
            WriteWideEntry(t.map, b.layout.Entry(t.map, i, c), b.placement, ok, x, y);
            u += b.du;
        }
        v += b.dv;
    }
}

void BuildWidePanoramaMap(const WideLens& lens, CameraRecord* record, const WideMapTarget& t, int index) {
    const WideLensModelInfo* model = WideLensModelOf(lens.lensModel);
    const WideProjectionInfo* projection = WideProjectionOf(lens.outputProjection);
    // Functions set by other means than the setters have no separable form.
    if (!model || model->direct != lens.lensModelFn || !projection || projection->inverse != lens.outputProjectionFn) {
        BuildWidePanoramaMapDirect(lens, record, t, index);
        return;
    }
    PanoramaBuild b;
    if (!PreparePanorama(lens, record, t, index, &b)) return;
    int columns = b.layout.region.width, rows = b.layout.region.height;

    // Every projection separates: longitude follows u alone, latitude v
    // alone. The steps add up as in the per-pixel formula.
    std::vector<WideAngle> lon(columns), lat(rows);
    std::vector<uint8_t> columnOk(columns), rowOk(rows);
    double u = b.window.uStart;
    for (int c = 0; c < columns; ++c) {
        double a = 0;
        columnOk[c] = projection->lonFromU(lens, u, &a);
        lon[c] = MakeWideAngle(a, model->lonNeeds);
        u += b.du;
    }
    double v = b.window.vStart;
    for (int i = 0; i < rows; ++i) {
        double a = 0;
        rowOk[i] = projection->latFromV(lens, v, &a);
        lat[i] = MakeWideAngle(a, model->latNeeds);
        v += b.dv;
    }

    WideLensModelCoreFn core = model->core;
    ForRowBands(rows, int64_t(rows) * columns, [&](int first, int end) {
        for (int i = first; i < end; ++i) {
            for (int c = 0; c < columns; ++c) {
                double x = 0, y = 0;
                bool ok = b.placed && rowOk[i] && columnOk[c] && core(lens, lon[c], lat[i], &x, &y);
                WriteWideEntry(t.map, b.layout.Entry(t.map, i, c), b.placement, ok, x, y);
            }
        }
    });
}

void BuildWidePerspectiveMapDirect(const DewarpEngine& engine, CameraRecord* record, const WideMapTarget& t,
                                   int index) {
    if (ShowsPanorama(record->wideMode, index)) {
        BuildWidePanoramaMapDirect(engine.wide, record, t, index);
        return;
    }
    PerspectiveBuild b;
    if (!PreparePerspective(engine, *record, t, index, &b)) return;
    const int32_t* m = b.m;
    for (int i = 0; i < b.layout.region.height; ++i) {
        int y = b.y0 + i;
        for (int c = 0; c < b.layout.region.width; ++c) {
            int x = b.x0 + c;
            double px = 0, py = 0;
            bool ok = b.usable && b.model.Point(engine.wide, int64_t(m[0]) * x + int64_t(m[3]) * y + m[6],
                                                int64_t(m[4]) * y + m[7],
                                                int64_t(m[2]) * x + int64_t(m[5]) * y + m[8], &px, &py);
            WriteWideEntry(t.map, b.layout.Entry(t.map, i, c), b.placement, ok, px, py);
        }
    }
}

void BuildWidePerspectiveMap(const DewarpEngine& engine, CameraRecord* record, const WideMapTarget& t, int index) {
    if (ShowsPanorama(record->wideMode, index)) {
        BuildWidePanoramaMap(engine.wide, record, t, index);
        return;
    }
    PerspectiveBuild b;
    if (!PreparePerspective(engine, *record, t, index, &b)) return;
    const int32_t* m = b.m;
    const WideLens& lens = engine.wide;
    int columns = b.layout.region.width, rows = b.layout.region.height;

    // Nothing separates here: the direction of every pixel goes through the
    // table arctangent, so the rows are shared among the cores instead; the
    // row terms of the matrix are taken out of the column loop.
    ForRowBands(rows, int64_t(rows) * columns, [&](int first, int end) {
        for (int i = first; i < end; ++i) {
            int y = b.y0 + i;
            int64_t rowX = int64_t(m[3]) * y + m[6], rowY = int64_t(m[4]) * y + m[7], rowZ = int64_t(m[5]) * y + m[8];
            for (int c = 0; c < columns; ++c) {
                int x = b.x0 + c;
                double px = 0, py = 0;
                bool ok = b.usable && b.model.Point(lens, int64_t(m[0]) * x + rowX, rowY, int64_t(m[2]) * x + rowZ,
                                                    &px, &py);
                WriteWideEntry(t.map, b.layout.Entry(t.map, i, c), b.placement, ok, px, py);
            }
        }
    });
}
