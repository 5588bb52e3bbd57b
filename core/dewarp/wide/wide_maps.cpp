#include "core/dewarp/wide/wide_maps.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/dewarp/wide/wide_engine_math.h"
#include "core/dewarp/wide/wide_layouts.h"
#include "core/dewarp/wide/wide_parallel.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// Matrix products beyond this leave the table arctangent's index range.
constexpr int64_t kMaxRayComponent = int64_t(1) << 30;

// Where computed row i and column c of a builder land in the map.
struct Layout {
    WideRegion region;
    bool firstRowAtBottom;
    bool reverseColumns;

    int Entry(int i, int c, int stride) const {
        int row = firstRowAtBottom ? region.bottom + i : region.bottom + region.height - 1 - i;
        int column = reverseColumns ? region.left + region.width - 1 - c : region.left + c;
        return row * stride + column;
    }
};

bool MapUsable(const WideMapTarget& map) {
    return map.coords && map.fractions && map.outputWidth > 0 && map.outputHeight > 0;
}

// The panorama builder's region: the sub-view's region in the mode. The
// record's flipV starts at the bottom row, flipH runs the columns from the
// right.
bool PanoramaLayout(const CameraRecord& record, const WideMapTarget& map, int index, Layout* layout) {
    if (!MapUsable(map)) return false;
    if (!WideSubViewRegion(record.wideMode, index, map.outputWidth, map.outputHeight, map.cellWidth, map.cellHeight,
                           &layout->region))
        return false;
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
bool PerspectiveLayout(const CameraRecord& record, const WideMapTarget& map, int index, Layout* layout, int* x0,
                       int* y0) {
    if (!MapUsable(map)) return false;
    if (record.wideMode == 4) {
        if (index != 4) return false;
        layout->region = {0, 0, map.outputWidth, map.outputHeight};
        *x0 = -((map.outputWidth - 1) / 2);
        *y0 = -(map.outputHeight / 2);
    } else {
        if (!WideSubViewRegion(record.wideMode, index, map.outputWidth, map.outputHeight, map.cellWidth,
                               map.cellHeight, &layout->region))
            return false;
        layout->region.width = std::clamp(map.subViewWidth, 0, layout->region.width);
        layout->region.height = std::clamp(map.subViewHeight, 0, layout->region.height);
        if (layout->region.width == 0 || layout->region.height == 0) return false;
        *x0 = -((map.subViewWidth - 1) / 2);
        *y0 = -(map.subViewHeight / 2);
    }
    layout->firstRowAtBottom = record.flipV == 0;
    layout->reverseColumns = record.flipH != 0;
    return true;
}

// Sine and cosine of every entry of the arctangent table, so that the
// direction of a perspective pixel comes with its trigonometry from tables:
// the table arctangent gives one of these angles, negated or turned by a
// half turn, whose sine and cosine follow exactly.
struct AtanTrig {
    double sin[4097];
    double cos[4097];
};

const AtanTrig& AtanTrigOf(const double* atanTable) {
    static const AtanTrig trig = [atanTable] {
        AtanTrig t;
        for (int i = 0; i <= 4096; ++i) {
            t.sin[i] = std::sin(atanTable[i]);
            t.cos[i] = std::cos(atanTable[i]);
        }
        return t;
    }();
    return trig;
}

// FastAtan2(y, x) with its sine and cosine (the tangent when asked for).
inline WideAngle TableAtan2(const double* atan, const AtanTrig& trig, int64_t y, int64_t x, bool wantTan) {
    WideAngle a;
    if (x > 0) {
        if (y > 0) {
            int64_t i = y * 4096 / (y + x);
            a = {atan[i], trig.sin[i], trig.cos[i], 0.0};
        } else {
            int64_t i = (-y) * 4096 / (x - y);
            a = {-atan[i], -trig.sin[i], trig.cos[i], 0.0};
        }
    } else if (x == 0) {
        a = y > 0 ? WideAngle{kPi / 2, 1.0, 0.0, 0.0} : WideAngle{-kPi / 2, -1.0, 0.0, 0.0};
    } else if (y < 0) {
        int64_t i = y * 4096 / (y + x);
        a = {atan[i] - kPi, -trig.sin[i], -trig.cos[i], 0.0};
    } else {
        int64_t i = y * 4096 / (y - x);
        a = {kPi - atan[i], trig.sin[i], -trig.cos[i], 0.0};
    }
    if (wantTan) a.tan = a.sin / a.cos;
    return a;
}

// The direction of a perspective pixel from its ray (X, Y, Z) through the
// fixed-point matrix: longitude atan2(X, Z), latitude -atan2(Y, |(Z, X)|),
// by the table arctangent and table length.
struct PerspectiveRays {
    const double* atan;
    const AtanTrig* trig;
    const int32_t* hypot;
    bool lonTan, latTan;

    bool Direction(int64_t bx, int64_t by, int64_t bz, WideAngle* lon, WideAngle* lat) const {
        if (std::llabs(bx) > kMaxRayComponent || std::llabs(by) > kMaxRayComponent ||
            std::llabs(bz) > kMaxRayComponent)
            return false;
        *lon = TableAtan2(atan, *trig, bx, bz, lonTan);
        int64_t h = wide_engine::FastHypot(hypot, int32_t(std::llabs(bz)), int32_t(std::llabs(bx)));
        WideAngle up = TableAtan2(atan, *trig, by, h, latTan);
        *lat = {-up.rad, -up.sin, up.cos, -up.tan};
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

bool MakePerspectiveModel(const WideLens& lens, const WideEngineTables& t, PerspectiveModel* model) {
    if (!t.atanTable || !t.hypotTable || !t.viewMatrixFixed || !lens.lensModelFn) return false;
    const WideLensModelInfo* info = WideLensModelOf(lens.lensModel);
    bool known = info && info->direct == lens.lensModelFn;
    model->core = known ? info->core : nullptr;
    model->rays = {t.atanTable, &AtanTrigOf(t.atanTable), t.hypotTable, known && (info->lonNeeds & kAngleTan),
                   known && (info->latNeeds & kAngleTan)};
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

void WriteWideEntry(const WideMapTarget& map, int entry, const WideLensPlacement& placement, bool ok, double x,
                    double y) {
    int16_t* coords = map.coords + 2 * entry;
    uint8_t* fractions = map.fractions + 2 * entry;
    if (ok) {
        double tx = placement.rx8 * x, ty = placement.ry8 * y;
        // Also false for NaN.
        if (std::fabs(tx) < 1e12 && std::fabs(ty) < 1e12) {
            int64_t sx8 = int64_t(tx) + placement.cx8;
            int64_t sy8 = placement.cy8 + int64_t(ty);
            int64_t sx = sx8 >> 8, sy = sy8 >> 8;
            if (sx >= INT16_MIN && sx <= INT16_MAX && sy >= INT16_MIN && sy <= INT16_MAX) {
                coords[0] = int16_t(sx);
                coords[1] = int16_t(sy);
                fractions[0] = uint8_t(sx8 & 255);
                fractions[1] = uint8_t(sy8 & 255);
                return;
            }
        }
    }
    coords[0] = coords[1] = kWideOffPicture;
    fractions[0] = fractions[1] = 0;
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

bool PreparePanorama(const WideLens& lens, CameraRecord* record, const WideMapTarget& map, int index,
                     PanoramaBuild* b) {
    if (!PanoramaLayout(*record, map, index, &b->layout)) return false;
    b->placement = {};
    b->placed = WideLensPlacementOf(*record, map.frameWidth, map.frameHeight, &b->placement);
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

bool PreparePerspective(const WideLens& lens, const CameraRecord& record, const WideMapTarget& map, int index,
                        const WideEngineTables& tables, PerspectiveBuild* b) {
    if (!PerspectiveLayout(record, map, index, &b->layout, &b->x0, &b->y0)) return false;
    b->placement = {};
    b->model = {};
    b->usable = WideLensPlacementOf(record, map.frameWidth, map.frameHeight, &b->placement) &&
                MakePerspectiveModel(lens, tables, &b->model);
    std::fill(b->m, b->m + 9, 0);
    if (b->usable) std::copy(tables.viewMatrixFixed, tables.viewMatrixFixed + 9, b->m);
    return true;
}

}  // namespace

void BuildWidePanoramaMapDirect(const WideLens& lens, CameraRecord* record, const WideMapTarget& map, int index) {
    PanoramaBuild b;
    if (!PreparePanorama(lens, record, map, index, &b)) return;
    bool usable = b.placed && lens.lensModelFn && lens.outputProjectionFn;
    double v = b.window.vStart;
    for (int i = 0; i < b.layout.region.height; ++i) {
        double u = b.window.uStart;
        for (int c = 0; c < b.layout.region.width; ++c) {
            double lon, lat, x = 0, y = 0;
            bool ok = usable && lens.outputProjectionFn(lens, u, v, &lon, &lat) && lens.lensModelFn(lens, lon, lat, &x, &y);
            WriteWideEntry(map, b.layout.Entry(i, c, map.outputWidth), b.placement, ok, x, y);
            u += b.du;
        }
        v += b.dv;
    }
}

void BuildWidePanoramaMap(const WideLens& lens, CameraRecord* record, const WideMapTarget& map, int index) {
    const WideLensModelInfo* model = WideLensModelOf(lens.lensModel);
    const WideProjectionInfo* projection = WideProjectionOf(lens.outputProjection);
    // Functions set by other means than the setters have no separable form.
    if (!model || model->direct != lens.lensModelFn || !projection || projection->inverse != lens.outputProjectionFn) {
        BuildWidePanoramaMapDirect(lens, record, map, index);
        return;
    }
    PanoramaBuild b;
    if (!PreparePanorama(lens, record, map, index, &b)) return;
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
                WriteWideEntry(map, b.layout.Entry(i, c, map.outputWidth), b.placement, ok, x, y);
            }
        }
    });
}

void BuildWidePerspectiveMapDirect(const WideLens& lens, CameraRecord* record, const WideMapTarget& map, int index,
                                   const WideEngineTables& tables) {
    if (WideSubViewIsPanorama(record->wideMode, index, true)) {
        BuildWidePanoramaMapDirect(lens, record, map, index);
        return;
    }
    PerspectiveBuild b;
    if (!PreparePerspective(lens, *record, map, index, tables, &b)) return;
    const int32_t* m = b.m;
    for (int i = 0; i < b.layout.region.height; ++i) {
        int y = b.y0 + i;
        for (int c = 0; c < b.layout.region.width; ++c) {
            int x = b.x0 + c;
            double px = 0, py = 0;
            bool ok = b.usable && b.model.Point(lens, int64_t(m[0]) * x + int64_t(m[3]) * y + m[6],
                                                int64_t(m[4]) * y + m[7],
                                                int64_t(m[2]) * x + int64_t(m[5]) * y + m[8], &px, &py);
            WriteWideEntry(map, b.layout.Entry(i, c, map.outputWidth), b.placement, ok, px, py);
        }
    }
}

void BuildWidePerspectiveMap(const WideLens& lens, CameraRecord* record, const WideMapTarget& map, int index,
                             const WideEngineTables& tables) {
    if (WideSubViewIsPanorama(record->wideMode, index, true)) {
        BuildWidePanoramaMap(lens, record, map, index);
        return;
    }
    PerspectiveBuild b;
    if (!PreparePerspective(lens, *record, map, index, tables, &b)) return;
    const int32_t* m = b.m;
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
                WriteWideEntry(map, b.layout.Entry(i, c, map.outputWidth), b.placement, ok, px, py);
            }
        }
    });
}
