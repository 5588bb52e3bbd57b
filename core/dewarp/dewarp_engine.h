// DewarpEngine: the integer trigonometry of one view (sine, cosine,
// arctangent and length tables scaled to the view's lens and source size), the
// rotation of the sub-view being built, the per-column tables of the panorama
// strips, the radius curves and the state of the 180/90-degree lens models.
// The map builders fill the view's LookupMap from these tables; per pixel they
// use only integer arithmetic (64-bit intermediates, so lenses of 4K-class
// pictures do not overflow). Floating point builds the tables and matrices.
//
// Fixed-point units:
//   lens angle   a full turn is lensScale / 4 units; for a 360-degree fisheye
//                one unit is 1/64 reference pixel of radius on the lens circle;
//   sin/cos      trigonometry x 2048, scaled from reference to source pixels;
//   columns      trigonometry x 1024;
//   radii        1/64 reference pixel (sub-views), 1/256 source row (strips).
//
// The engine belongs to one view and is used by whichever thread renders that
// view, always under the view's mutex.
#pragma once

#include <cstdint>
#include <memory>

#include "core/dewarp/wide_models.h"
#include "core/view/camera_record.h"

struct ViewContext;
class DewarpEngine;

// One step of a radius curve: the curved radius in 1/64 pixel and the
// difference to the next step's radius (0 for the last step).
struct RadiusCurveEntry {
    int32_t radius;
    int32_t delta;
};

constexpr int kTrigSteps = 4096;  // steps of a full turn in sinTable/cosTable
// The largest entry of viewMatrixFixed (the matrix is scaled as a whole).
constexpr double kViewMatrixUnit = 16777216.0;  // 2^24

// The sub-view builders' arctangent, read between its 4096 steps: the ratio
// t = |Y| / (|Y| + h) in 1/2^20 (kRatioFractionBits below a step), the angle
// in 1/256 lens angle unit (kAngleFractionBits below a unit). Each step
// packs its angle (the low kAtanValueBits) and the difference to the next
// step's angle (the bits above), so that one read gives both.
constexpr int kRatioFractionBits = 8;
constexpr int kRatioBits = 12 + kRatioFractionBits;
constexpr int kAngleFractionBits = 8;
constexpr int kAtanValueBits = 40;
// Lens scales from this on have no fine arctangent (a radius of millions of
// pixels): their sub-views show no picture.
constexpr int64_t kMaxFineLensScale = int64_t(1) << 30;
constexpr int kSourceScaleBits = 16;
constexpr int64_t kMaxSourceScale = int64_t(1) << 23;  // 128 source pixels per reference pixel

// A rotation from three angles in radians: Rz(a3) x Rx(a1) x Ry(a2) when order
// is non-zero, Rx(a1) x Rz(a3) x Ry(a2) when it is zero (row-major).
void BuildRotationMatrix(double a1, double a2, double a3, double out[3][3], int order);
// out = a x b for row-major 3x3 matrices; out may not alias a or b.
void MultiplyMatrix3(const double a[3][3], const double b[3][3], double out[3][3]);

class DewarpEngine {
public:
    explicit DewarpEngine(ViewContext* owner) : view(owner) {}
    DewarpEngine(const DewarpEngine&) = delete;
    DewarpEngine& operator=(const DewarpEngine&) = delete;

    // --- Tables from plain inputs ---------------------------------------
    // sinTable/cosTable from the record's source and reference sizes; then the
    // radius curves (lens type 2 with rayCurveOn) or none.
    void BuildTrigTables(const CameraRecord& record);
    // Fills ptzCurve and stripCurve (already sized) from four coefficients.
    void BuildRadiusCurveTables(const float coefficients[4]);
    // hypotTable, the turns and atanTable for a lens scale; then, when the
    // output has a size, repairs a rotation outside -pi..pi and builds the
    // column tables.
    void BuildAngleTables(int32_t lensScale, int outputWidth, int outputHeight, float* rotation);
    // (Re)allocates and fills the four column tables; false when out of memory.
    bool BuildColumnTables(int outputWidth, int outputHeight, double rotation);
    // Frees the column and radius-curve tables.
    void FreeDewarpBuffers();

    // Angle of (x, y) in lens angle units through atanTable.
    int32_t EngineAtan2(int64_t y, int64_t x) const {
        if (x > 0) {
            if (y > 0) return atanTable[y * kTrigSteps / (y + x)];
            return -atanTable[(-y) * kTrigSteps / (x - y)];
        }
        if (x == 0) return y > 0 ? quarterTurn : -quarterTurn;
        if (y < 0) return atanTable[y * kTrigSteps / (y + x)] - halfTurn;
        return halfTurn - atanTable[y * kTrigSteps / (y - x)];
    }
    // Length of (a, b) for non-negative a, b through hypotTable.
    int64_t FastHypot(int64_t a, int64_t b) const {
        if (a > b) return (a * hypotTable[b * kTrigSteps / a]) >> 12;
        if (b == 0) return 0;
        return (b * hypotTable[a * kTrigSteps / b]) >> 12;
    }

    // Builds viewMatrix and viewMatrixFixed for one sub-view (angles in
    // degrees, width in pixels). viewMatrixFixed is viewMatrix rounded to
    // integers after scaling it so that its largest entry is
    // kViewMatrixUnit: the same rays, to a few parts in a million. False, with the matrices cleared, when the
    // angles cannot make a view (a zoom outside 0..180 degrees or any value
    // that is not a finite number).
    bool SetViewMatrix(double zoom, double pan, double tilt, double roll, int width, int order);
    // The panorama column (of panoramaWidth) that pixel (x, y) of a w x h
    // perspective sub-view looks at; angles in degrees.
    double PixelToPanoramaColumn(int x, int y, int w, int h, double panoramaWidth, double pan,
                                 double tilt, double zoom);

    // --- Operations on the owning view (sub_views.cpp) -------------------
    void BuildTrigTables();
    void BuildAngleTables();
    void BuildColumnTables();
    void ComputeLensGeometry();
    void ClampFieldOfView(int index);
    void StepZoom(int direction, int index);
    int FitFisheyePTZWindow(int index, double pan, double tilt, double zoom);
    void BuildSubViewMapForLens(int index);
    void BuildMirrorSubViewMap(int index);

    // --- 180/90-degree lenses (wide_lens.cpp) -----------------------------
    int FitWidePTZWindow(int index, double pan, double tilt, double zoom);
    void ClampWideSubView(int index);
    void Validate180Presets();
    void BuildWidePanoramaMap(int index);
    void BuildWidePerspectiveMap(int index);

    ViewContext* view;
    double panoramaMatrix[3][3] = {};
    double viewMatrix[3][3] = {};
    int32_t viewMatrixFixed[9] = {};
    bool viewMatrixValid = false;
    int32_t quarterTurn = 0;
    int32_t halfTurn = 0;
    int32_t atanTable[kTrigSteps + 1] = {};
    int32_t hypotTable[kTrigSteps + 1] = {};
    int32_t sinTable[kTrigSteps + 1] = {};
    int32_t cosTable[kTrigSteps + 1] = {};
    // What sinTable and cosTable scale by, finer: source pixels per
    // reference pixel across (sourceWidth / referenceWidth) and down, in
    // 1/65536 (0 when the sizes cannot scale, and beyond kMaxSourceScale).
    int64_t sourceScaleX = 0;
    int64_t sourceScaleY = 0;
    // The sub-view builders' arctangent (see kAtanValueBits) for the lens
    // scale fineScale (0: none), and its quarter turn (lensScale / 16 units,
    // in 1/256).
    int64_t atanSteps[kTrigSteps + 1] = {};
    int64_t atanQuarterFine = 0;
    int32_t fineScale = 0;
    int32_t ptzCurveCount = 0;
    int32_t stripCurveCount = 0;
    std::unique_ptr<RadiusCurveEntry[]> ptzCurve;    // ptzCurveCount + 1 entries, or null
    std::unique_ptr<RadiusCurveEntry[]> stripCurve;  // stripCurveCount + 1 entries, or null
    // Per output column: max(W, H) + 1 entries (strip, no rotation); over
    // twice the width: max(2W, H) + 2 entries (full panorama, with rotation).
    std::unique_ptr<int32_t[]> columnCos;
    std::unique_ptr<int32_t[]> columnSin;
    std::unique_ptr<int32_t[]> doubleColumnCos;
    std::unique_ptr<int32_t[]> doubleColumnSin;
    int columnWidth = 0;         // output width the column tables were built for
    double columnRotation = 0;   // rotation the double column tables were built for

    // 180/90-degree lens model state: angle range, window, model scales and
    // the chosen lens model and output projection (wide_models.h).
    WideLens wide;
};

// Creates the engine of a view (null when out of memory): marks the source
// size changed and builds the sine and cosine tables.
DewarpEngine* InitDewarpEngine(ViewContext* view);
