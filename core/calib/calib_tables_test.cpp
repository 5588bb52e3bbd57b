// The tables behind lens correction, privacy masks and colour balance, on
// plain values: clamps at their bounds, the radius polynomial, switching
// lens models, the mask grid and effects, the balance curves.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <array>
#include <limits>
#include <vector>

#include "core/calib/alignment_layout.h"
#include "core/calib/colour_balance.h"
#include "core/calib/lens_params.h"
#include "core/calib/mask_zones.h"
#include "core/view/record_defaults.h"

namespace {

// Every bound case below feeds NaN and expects the replacement, so a NaN stored in a checked field
// counts as lying outside its range.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Builds a record whose checked fields all lie inside their bounds: fovHalf 90, angles 120,
// perspective distance 30, preset zooms 60, radii 200 and 50, offsets zero. Changing one field
// therefore shows only that field's clamp.
CameraRecord Lens(int type) {
    CameraRecord r{};
    r.lensType = type;
    r.outerRadius = 200;
    r.innerRadius = 50;
    r.fovHalf = 90;
    r.perspectiveDistance = 30;
    for (PresetSlot& p : r.presets360) p.zoom = 60;
    r.verticalAngle180 = r.horizontalAngle180 = 120;
    r.verticalAngle90 = r.horizontalAngle90 = 120;
    return r;
}

// --- ValidateLensParams ------------------------------------------------------

struct Bound {
    const char* name;
    int lensType;
    // A pointer to member lets one table drive every double field of CameraRecord through
    // `r.*field`.
    double CameraRecord::*field;
    double low, high, replacement;
};

// Each bound gets five probes: one below the low end, both ends, one above the high end, and NaN.
// Only the two ends survive; the others take the bound's replacement, which need not be either end
// (fovHalf of a 180-degree lens falls back to 90, not 40 or 125).
TEST(LensParams, EveryBoundHoldsItsEndsAndReplacesWhatLiesOutside) {
    const Bound bounds[] = {
        {"perspectiveDistance", 2, &CameraRecord::perspectiveDistance, 2, 1000, 30},
        {"fovHalf 360", 2, &CameraRecord::fovHalf, 60, 150, 90},
        {"fovHalf ring", 5, &CameraRecord::fovHalf, 60, 150, 90},
        {"fovHalf 180", 8, &CameraRecord::fovHalf, 40, 125, 90},
        {"fovHalf 90", 9, &CameraRecord::fovHalf, 40, 125, 90},
        {"verticalAngle180", 8, &CameraRecord::verticalAngle180, 40, 180, 125},
        {"offset180", 8, &CameraRecord::offset180, -30, 30, 0},
        {"horizontalAngle180", 8, &CameraRecord::horizontalAngle180, 40, 250, 180},
        {"verticalAngle90", 9, &CameraRecord::verticalAngle90, 40, 250, 120},
        {"horizontalAngle90", 9, &CameraRecord::horizontalAngle90, 40, 250, 120},
        {"offset90", 9, &CameraRecord::offset90, -30, 30, 0},
    };
    for (const Bound& b : bounds) {
        SCOPED_TRACE(b.name);
        const struct {
            double value;
            double expected;
        } cases[] = {{b.low - 1, b.replacement}, {b.low, b.low},   {b.high, b.high},
                     {b.high + 1, b.replacement}, {kNaN, b.replacement}};
        for (const auto& c : cases) {
            // A fresh record for each probe, so a replacement made by one probe cannot hide the
            // effect of the next.
            CameraRecord r = Lens(b.lensType);
            r.*b.field = c.value;
            ValidateLensRecord(r);
            EXPECT_EQ(r.*b.field, c.expected) << "value " << c.value;
        }
    }
}

TEST(LensParams, PresetZoomsRotationAndInnerRadius) {
    // Lens type 5 is checked for preset zooms, rotation and inner radius. Read from the
    // expectations, a 360 preset zoom keeps 5..135 and anything outside, NaN included, becomes
    // 130.
    CameraRecord r = Lens(5);
    r.presets360[0].zoom = 4;
    r.presets360[1].zoom = 5;
    r.presets360[2].zoom = 135;
    r.presets360[3].zoom = 136;
    r.presets360[4].zoom = kNaN;
    r.presets360[5].zoom = 3;
    r.rotation = 7.0f;
    r.innerRadius = 200;  // not below the outer radius
    ValidateLensRecord(r);
    EXPECT_EQ(r.presets360[0].zoom, 130);
    EXPECT_EQ(r.presets360[1].zoom, 5);
    EXPECT_EQ(r.presets360[2].zoom, 135);
    EXPECT_EQ(r.presets360[3].zoom, 130);
    EXPECT_EQ(r.presets360[4].zoom, 130);
    EXPECT_EQ(r.presets360[5].zoom, 130) << "a 360 preset zoom of 3 becomes 130";
    // A rotation of 7 lies outside and is zeroed, while -6.28 below is kept.
    EXPECT_EQ(r.rotation, 0.0f);
    // An inner radius equal to the outer one (200) is replaced by 50, as is 0 below.
    EXPECT_EQ(r.innerRadius, 50);

    r.rotation = -6.28f;
    r.innerRadius = 0;
    ValidateLensRecord(r);
    EXPECT_FLOAT_EQ(r.rotation, -6.28f);
    EXPECT_EQ(r.innerRadius, 50);

    // The perspective distance bound of 2..1000 also applies to this lens type, not only to type 2
    // as in the table above.
    r.perspectiveDistance = 1500;
    ValidateLensRecord(r);
    EXPECT_EQ(r.perspectiveDistance, 30);

    // A fisheye keeps whatever inner radius it has; plain pictures are left
    // alone entirely.
    CameraRecord fisheye = Lens(2);
    fisheye.innerRadius = 500;
    ValidateLensRecord(fisheye);
    EXPECT_EQ(fisheye.innerRadius, 500);
    // Types 1 and 10 go through validation untouched even with a fovHalf of 1000 and a NaN
    // distance.
    for (int plain : {1, 10}) {
        CameraRecord p = Lens(plain);
        p.fovHalf = 1000;
        p.perspectiveDistance = kNaN;
        ValidateLensRecord(p);
        EXPECT_EQ(p.fovHalf, 1000);
        EXPECT_TRUE(std::isnan(p.perspectiveDistance));
    }
}

// --- The radius polynomial -----------------------------------------------------

TEST(RayCurve, SumsAndLimits) {
    // b = 0.50, c = -0.20, d = 0.10 give a = 0.60.
    EXPECT_NEAR(RayCurveFirst(0.50f, -0.20f, 0.10f), 0.60f, 1e-6);
    // A sum of 1 alone is not enough for a valid curve: {-10, 11} and {1, 0, -10.5, 10.5} both sum
    // to 1 yet fail. Sums of 0.999 pass while 0.998 and 1.01 fail, and NaN fails.
    const struct {
        float k[4];
        bool valid;
    } cases[] = {
        {{1, 0, 0, 0}, true},
        {{0.6f, 0.5f, -0.2f, 0.1f}, true},
        {{1.01f, 0, 0, 0}, false},
        {{0.999f, 0, 0, 0}, true},
        {{0.998f, 0, 0, 0}, false},
        {{-9, 10, 0, 0}, true},
        {{-10, 11, 0, 0}, false},
        {{1, 0, -10.5f, 10.5f}, false},
        {{std::numeric_limits<float>::quiet_NaN(), 0, 0, 0}, false},
    };
    for (const auto& c : cases) {
        CameraRecord r{};
        // The four coefficients are copied straight into the record, so the validators see exactly
        // the case's floats.
        std::memcpy(r.rayCurve, c.k, sizeof r.rayCurve);
        EXPECT_EQ(RayCurveValid(r.rayCurve), c.valid) << c.k[0] << " " << c.k[1];
        // ValidateRayCurveRecord reports true only when it had to reset the curve, the opposite of
        // RayCurveValid.
        EXPECT_EQ(ValidateRayCurveRecord(r), !c.valid);
        if (!c.valid) {
            EXPECT_EQ(r.rayCurve[0], 1.0f);
            // A reset curve has k0 = 1 and the other three summing to 0, which is the straight
            // line.
            EXPECT_EQ(r.rayCurve[1] + r.rayCurve[2] + r.rayCurve[3], 0.0f);
        } else {
            // A valid curve is left bit for bit as it was.
            EXPECT_EQ(std::memcmp(r.rayCurve, c.k, sizeof c.k), 0);
        }
    }
}

// RayCurveColumn maps plot row a to column trunc(320 * p(a / 320)). The identity curve therefore
// returns its row: 1, 160, 318.
TEST(RayCurve, PlotColumns) {
    const float straight[4] = {1, 0, 0, 0};
    EXPECT_EQ(RayCurveColumn(straight, 1), 1);
    EXPECT_EQ(RayCurveColumn(straight, 160), 160);
    EXPECT_EQ(RayCurveColumn(straight, 318), 318);
    // 320 (0.5 c + 0.5 c^2) at c = 0.5: 320 * 0.375.
    const float bent[4] = {0.5f, 0.5f, 0, 0};
    EXPECT_EQ(RayCurveColumn(bent, 160), 120);
    const float steep[4] = {2, -1, 0, 0};
    // Row 300 gives c = 0.9375, so 2c - c^2 = 0.99609…, times 320 is 318.75, truncated to 318.
    EXPECT_EQ(RayCurveColumn(steep, 300), static_cast<int>(320 * (2 * 0.9375 - 0.9375 * 0.9375)));
    // At row 10, c = 0.03125 and -c + 2c^2 is about -0.0293. The negative result comes back as -1.
    const float outside[4] = {-1, 2, 0, 0};
    EXPECT_EQ(RayCurveColumn(outside, 10), -1) << "negative columns are not drawn";
}

// --- Lens models of 180/90-degree lenses ------------------------------------------

TEST(LensModels, SwitchingToPerspectiveAndBackRestoresTheModel) {
    // Run for both wide types, 8 (180 degrees) and 9 (90 degrees), whose angle fields
    // VerticalAngleOf and friends pick between.
    for (int type : {8, 9}) {
        CameraRecord r = Lens(type);
        DefaultWidePresentation(&r);
        r.lensModel = 3;
        r.fovHalf = 97.5;
        VerticalAngleOf(r) = 133.25;
        HorizontalAngleOf(r) = 171;
        OffsetOf(r) = -7.5;
        double pan[6] = {}, tilt[6] = {}, zoom[6] = {};
        const LiveSubViews live{pan, tilt, zoom};

        // SwitchLensModel reads r.lensModel as the model being left, so the test sets lensModel
        // only after each switch. Setting it first would file the old values under the new model.
        SwitchLensModel(r, live, 6, r.wideAnglePresets);
        r.lensModel = 6;
        // The perspective model shows a half field of 90 and takes its distance from its own
        // stored set, lensModelParams[6].
        EXPECT_EQ(r.fovHalf, 90);
        EXPECT_EQ(r.perspectiveDistance, r.lensModelParams[6].fovHalfOrDistance);
        // Edits made while in model 6 must end up in that model's stored set when switching back,
        // as the last two checks show.
        r.perspectiveDistance = 44;
        VerticalAngleOf(r) = 60;

        SwitchLensModel(r, live, 3, r.wideAnglePresets);
        r.lensModel = 3;
        EXPECT_EQ(r.fovHalf, 97.5);
        EXPECT_EQ(VerticalAngleOf(r), 133.25);
        EXPECT_EQ(HorizontalAngleOf(r), 171);
        EXPECT_EQ(OffsetOf(r), -7.5);
        EXPECT_EQ(r.lensModelParams[6].fovHalfOrDistance, 44) << "the perspective model keeps its distance";
        EXPECT_EQ(r.lensModelParams[6].verticalAngle, 60);
    }
}

TEST(LensModels, PresentationSwapsTheLiveSubViewsWithTheirTables) {
    CameraRecord r = Lens(8);
    r.wideAnglePresets = 1;
    r.lensModel = 2;
    for (int i = 0; i < 5; ++i) {
        r.widePresets[i] = PresetSlot{{}, 50.0 + i, 10.0 + i, -5.0 - i};
        r.presets180[i] = PresetSlot{{}, 0.5, 0.1 * i, 0.2};
    }
    double pan[6] = {1, 2, 3, 4, 5, 6}, tilt[6] = {}, zoom[6] = {60, 61, 62, 63, 64, 65};
    // Leaving presentation 1 for 0 saves live sub-views 0..3 into widePresets and loads presets180
    // into the live arrays. The second PresetSlot value is the zoom and the third the pan, so
    // pan[3] becomes 0.1 * 3 and zoom[0] 0.5. Sub-view 4 is neither saved nor loaded.
    SwitchLensModel(r, LiveSubViews{pan, tilt, zoom}, 2, 0);
    EXPECT_EQ(r.widePresets[2].pan, 3) << "the live view went into the angle presets";
    EXPECT_EQ(r.widePresets[2].zoom, 62);
    EXPECT_EQ(r.widePresets[4].zoom, 54) << "only sub-views 0..3";
    EXPECT_DOUBLE_EQ(pan[3], 0.3);
    EXPECT_EQ(zoom[0], 0.5);
    EXPECT_EQ(pan[4], 5);
}

TEST(LensModels, ControlsFollowTheModel) {
    CameraRecord r = Lens(8);
    DefaultWidePresentation(&r);
    const struct {
        int model;
        double fov;
        int spin;
        double kept;
    } cases[] = {{0, 120, 90, 90}, {5, 100, 80, 80}, {3, 130, 125, 125}, {2, 30, 40, 30}, {9, 100, 100, 100}};
    for (const auto& c : cases) {
        r.lensModel = c.model;
        r.fovHalf = c.fov;
        const ModelControls m = NormaliseModelRecord(r);
        EXPECT_EQ(m.fovSpinValue, c.spin) << "model " << c.model;
        EXPECT_EQ(r.fovHalf, c.kept);
    }
    // The last case leaves model 2 in the record, and the checks after it build on that.
    EXPECT_EQ(r.lensModel, 2) << "an unknown model becomes equidistant";
    r.lensModel = 6;
    // In the perspective model a distance of 1001 becomes 100, both in the record and in the
    // control value. This is not the 30 that ValidateLensRecord uses.
    r.perspectiveDistance = 1001;
    EXPECT_EQ(NormaliseModelRecord(r).distanceValue, 100);
    EXPECT_EQ(r.perspectiveDistance, 100);
    // An output projection of 7 falls back to 0.
    r.outputProjection = 7;
    NormaliseModelRecord(r);
    EXPECT_EQ(r.outputProjection, 0);
    r.lensModelParams[2].fovHalfOrDistance = 0;
    NormaliseModelRecord(r);
    EXPECT_EQ(r.lensModelParams[2].fovHalfOrDistance, 90) << "unusable sets are replaced by the defaults";

    // The angle spins stop at twice the half field: 2 * 60 = 120.
    EXPECT_EQ(AngleSpinMaximum(60), 120);
    EXPECT_EQ(FovSpinRange(0).maximum, 90);
    EXPECT_EQ(FovSpinRange(5).maximum, 80);
    EXPECT_EQ(FovSpinRange(4).maximum, 125);
}

// --- Privacy mask grid -----------------------------------------------------------

int Sum(const int32_t* v) {
    // Sums one side of the grid, kMaskGridSide entries, to compare the cell sizes with the
    // picture's width or height.
    int s = 0;
    for (int i = 0; i < kMaskGridSide; ++i) s += v[i];
    return s;
}

TEST(MaskGrid, LayoutForEverySize) {
    MaskZoneState s{};
    // 640 / 32 = 20 columns wide and 480 / 32 = 15 rows high. The stride is 640 * 3 bytes, already
    // a multiple of 4.
    LayoutMaskGrid(s, 640, 480);
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(s.columnWidths[i], 20);
        EXPECT_EQ(s.rowHeights[i], 15);
    }
    EXPECT_EQ(s.stride, 1920);

    // 720 / 32 = 22.5 rounds up to 23. Thirty-one columns then take 713 pixels, leaving 7 for the
    // last one.
    LayoutMaskGrid(s, 720, 576);
    for (int i = 0; i < 31; ++i) EXPECT_EQ(s.columnWidths[i], 23);
    EXPECT_EQ(s.columnWidths[31], 7);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(s.rowHeights[i], 18);

    // Sizes whose last column would start beyond the picture are cut at its
    // edge, and the cells never add up to more than the picture.
    for (int side : {1, 31, 33, 100, 101, 250, 999, 1001, 1920, 2049}) {
        // The height is side + 3, so rows and columns are laid out from different sizes in the
        // same call.
        LayoutMaskGrid(s, side, side + 3);
        EXPECT_EQ(Sum(s.columnWidths), side) << side;
        EXPECT_EQ(Sum(s.rowHeights), side + 3) << side;
        for (int i = 0; i < 32; ++i) EXPECT_GE(s.columnWidths[i], 0);
    }
    // 100 / 32 rounds up to 4, so columns 0..24 fill the 100 pixels and columns 25..31 get width
    // 0.
    LayoutMaskGrid(s, 100, 100);
    EXPECT_EQ(s.columnWidths[24], 4);
    EXPECT_EQ(s.columnWidths[25], 0) << "4 * 25 pixels fill the picture";
    EXPECT_EQ(s.stride, 300);
    // A 101-pixel row needs 303 bytes, rounded up to the next multiple of 4, 304.
    LayoutMaskGrid(s, 101, 1);
    EXPECT_EQ(s.stride, 304);
}

TEST(MaskGrid, CellsPackLeastSignificantBitFirst) {
    uint8_t packed[kMaskPackedBytes] = {};
    // Cell n lives in byte n / 8 at bit n % 8: 33 is byte 4 bit 1, and 1023 is byte 127 bit 7.
    packed[4] = 0x02;    // cell 33: the second cell of the second row
    packed[127] = 0x80;  // cell 1023
    uint8_t cells[kMaskCellCount];
    UnpackMaskCells(packed, cells);
    int set = 0;
    for (uint8_t c : cells) set += c;
    EXPECT_EQ(set, 2);
    EXPECT_EQ(cells[1 * 32 + 1], 1);
    EXPECT_EQ(cells[1023], 1);
    uint8_t again[kMaskPackedBytes];
    // Packing the unpacked cells must give the same bytes back, so the two directions agree on the
    // bit order.
    PackMaskCells(cells, again);
    EXPECT_EQ(std::memcmp(packed, again, sizeof packed), 0);
}

TEST(MaskGrid, EffectTable) {
    const struct {
        int type;
        int in;
        int out;
    } cases[] = {{1, 200, 0},   {3, 10, 255},  {5, 200, 100},  {7, 100, 200}, {7, 130, 255}, {7, 127, 254},
                 {9, 200, 50},  {11, 63, 252}, {11, 64, 255},  {13, 200, 25}, {15, 31, 248}, {15, 32, 255}};
    for (const auto& c : cases) {
        uint8_t t[256];
        ASSERT_TRUE(BuildMaskEffectTable(c.type, t)) << c.type;
        EXPECT_EQ(t[c.in], c.out) << "type " << c.type << " of " << c.in;
    }
    uint8_t t[256];
    // Even types, 0, and anything outside 1..15 build no table.
    for (int off : {0, 2, 4, 6, 14, 16, 17, 255, -1}) EXPECT_FALSE(BuildMaskEffectTable(off, t)) << off;
    // Radio choices: fully hidden, black, on is type 1.
    EXPECT_EQ(MaskTypeFromOptions(true, false, 0), 1);
    EXPECT_EQ(MaskTypeFromOptions(true, true, 1), 7);
    // A first argument of false gives an even type, which BuildMaskEffectTable above rejects.
    EXPECT_EQ(MaskTypeFromOptions(false, true, 3), 14);
}

// A 24-bit picture, bottom-up, with every byte 200.
struct Picture {
    int width, height, stride;
    std::vector<uint8_t> bits;
    // Rows of 24-bit pixels are padded to 4 bytes: width 721 needs 2163 bytes, and ((721 * 24 +
    // 31) >> 3) & ~3 gives 2164.
    Picture(int w, int h) : width(w), height(h), stride(((w * 24 + 31) >> 3) & ~3), bits(size_t(stride) * h, 200) {}
    // Byte of pixel (x, y from the top).
    uint8_t At(int x, int y, int c = 0) const { return bits[size_t(height - 1 - y) * stride + 3 * x + c]; }
};

// 721 x 577 gives uneven last cells, and 100 x 130 gives zero-width last columns. Both exercise
// the edges of LayoutMaskGrid.
TEST(MaskGrid, ApplyMasksExactlyTheCells) {
    const std::array<int, 2> sizes[] = {{640, 480}, {721, 577}, {100, 130}};
    for (const auto& size : sizes) {
        Picture p(size[0], size[1]);
        MaskZoneState s{};
        s.type = 5;  // half
        LayoutMaskGrid(s, p.width, p.height);
        s.cells[0] = 1;             // top left
        s.cells[33] = 1;            // second of the second row
        s.cells[31 * 32 + 31] = 1;  // bottom right
        ApplyMaskGrid(s, s.cells, p.bits.data(), p.width, p.height, p.stride);
        const int cw = s.columnWidths[0], rh = s.rowHeights[0];
        EXPECT_EQ(p.At(0, 0), 100);
        EXPECT_EQ(p.At(cw - 1, rh - 1, 2), 100);
        EXPECT_EQ(p.At(cw, rh - 1), 200);
        EXPECT_EQ(p.At(cw, rh), 100) << "cell 33";
        EXPECT_EQ(p.At(2 * cw - 1, 2 * rh - 1), 100);
        EXPECT_EQ(p.At(2 * cw, 2 * rh - 1), 200);
        // For 100 x 130 column 31 has width 0, so cell 1023 covers nothing and the corner stays
        // 200.
        EXPECT_EQ(p.At(p.width - 1, p.height - 1), s.columnWidths[31] > 0 && s.rowHeights[31] > 0 ? 100 : 200);
        int masked = 0;
        for (uint8_t b : p.bits) masked += b == 100;
        int expected = 0;
        // Each masked pixel changes three bytes, so the expected count is width times height times
        // 3 per cell.
        for (int cell : {0, 33, 1023}) expected += s.columnWidths[cell % 32] * s.rowHeights[cell / 32] * 3;
        EXPECT_EQ(masked, expected) << size[0] << " x " << size[1];
    }
    // Another size than the grid's, or the mask off: untouched.
    Picture p(640, 480);
    MaskZoneState s{};
    s.type = 1;
    LayoutMaskGrid(s, 640, 480);
    std::memset(s.cells, 1, sizeof s.cells);
    // A width other than the laid-out 640 leaves the picture alone rather than masking with a
    // wrong grid.
    ApplyMaskGrid(s, s.cells, p.bits.data(), 320, 480, p.stride);
    // Type 4 is even: the mask is off.
    s.type = 4;
    ApplyMaskGrid(s, s.cells, p.bits.data(), 640, 480, p.stride);
    for (uint8_t b : p.bits) ASSERT_EQ(b, 200);
}

// What the mask changes is kept on request and put back exactly; the
// count of such bytes is the cells' area, nothing when the mask is off.
TEST(MaskGrid, KeptBytesGiveThePictureBack) {
    for (const int type : {1, 5, 15}) {
        Picture p(721, 577);
        // Every byte gets its own value, so a restore that puts bytes back in the wrong place
        // would show.
        for (size_t i = 0; i < p.bits.size(); ++i) p.bits[i] = static_cast<uint8_t>(i * 7);
        const std::vector<uint8_t> original = p.bits;
        MaskZoneState s{};
        s.type = type;
        LayoutMaskGrid(s, p.width, p.height);
        for (int n : {0, 1, 2, 33, 500, 1023}) s.cells[n] = 1;
        // The kept buffer must hold exactly MaskedByteCount bytes, which is the cells' area times
        // 3.
        const size_t count = MaskedByteCount(s, s.cells);
        size_t area = 0;
        for (int n : {0, 1, 2, 33, 500, 1023}) area += size_t(s.columnWidths[n % 32]) * s.rowHeights[n / 32] * 3;
        EXPECT_EQ(count, area) << type;
        std::vector<uint8_t> kept(count);
        // The final pointer receives the bytes the mask overwrites, in the order RestoreMaskGrid
        // reads them back.
        ApplyMaskGrid(s, s.cells, p.bits.data(), p.width, p.height, p.stride, kept.data());
        EXPECT_NE(p.bits, original);
        RestoreMaskGrid(s, s.cells, p.bits.data(), p.width, p.height, p.stride, kept.data());
        EXPECT_EQ(p.bits, original) << type;
        EXPECT_TRUE(MaskHidesAnything(s, s.cells));
    }
    MaskZoneState off{};
    off.type = 4;  // half strength, mask off
    LayoutMaskGrid(off, 640, 480);
    off.cells[5] = 1;
    EXPECT_EQ(MaskedByteCount(off, off.cells), 0u);
    EXPECT_FALSE(MaskHidesAnything(off, off.cells));
    // The mask is on but no cell is set, so nothing is hidden.
    MaskZoneState empty{};
    empty.type = 1;
    LayoutMaskGrid(empty, 640, 480);
    EXPECT_FALSE(MaskHidesAnything(empty, empty.cells));
}

// The corners (45, 40) and (10, 100) come in either order. Columns run from 10 / 40 = 0 to 45 / 40
// = 1 and rows from 40 / 32 = 1 to 100 / 32 = 3, giving six cells.
TEST(MaskGrid, ZoneRectangleToCells) {
    uint8_t cells[kMaskCellCount] = {};
    // Screen 1280 x 1024: cells are 40 x 32 screen pixels.
    FillZoneCells(cells, 45, 40, 10, 100, 1280, 1024, 1);
    int set = 0;
    for (uint8_t c : cells) set += c;
    EXPECT_EQ(set, 2 * 3);
    EXPECT_EQ(cells[1 * 32 + 0], 1);
    EXPECT_EQ(cells[3 * 32 + 1], 1);
    // Corners off the screen are held to it, so this rectangle sets all 1024 cells.
    FillZoneCells(cells, -50, -50, 5000, 5000, 1280, 1024, 1);
    for (uint8_t c : cells) ASSERT_EQ(c, 1);
    // 39 / 40 and 31 / 32 are both 0, so only cell 0 is cleared.
    FillZoneCells(cells, 0, 0, 39, 31, 1280, 1024, 0);
    EXPECT_EQ(cells[0], 0);
    EXPECT_EQ(cells[1], 1);
}

// --- Colour balance ------------------------------------------------------------------

struct Tables {
    uint8_t work[256], red[256], green[256], blue[256];
};
// The arguments run brightness, contrast, then the cyan-red, magenta-green and yellow-blue
// balances. The work table is filled alongside the three channel tables.
Tables Build(int b, int c, int cr, int mg, int yb) {
    Tables t{};
    BuildColorTables(t.work, b, c, cr, mg, yb, t.red, t.green, t.blue);
    return t;
}

TEST(ColourBalance, NeutralValuesGiveTheContrastTable) {
    const Tables t = Build(0, 0, 0, 0, 0);
    for (int i = 0; i < 256; ++i) {
        const int e = i < 255 - i ? i : 255 - i;
        // Contrast 0 still passes each level through 127 * (e / 127) and truncates it. The test
        // repeats that product rather than expecting i, since the truncation may lose a level.
        const int g = static_cast<int>(std::trunc(127 * (e * 0.007874015748031496)));
        const int expected = i <= 127 ? g : 255 - g;
        ASSERT_EQ(t.work[i], expected) << i;
        ASSERT_EQ(t.red[i], expected);
        ASSERT_EQ(t.green[i], expected);
        ASSERT_EQ(t.blue[i], expected);
    }
    EXPECT_EQ(t.work[0], 0);
    EXPECT_EQ(t.work[255], 255);
}

TEST(ColourBalance, BalanceCurvesAtTheirEnds) {
    uint8_t red[256], green[256], blue[256];
    // Red gets +128, green 0 and blue -128 in one call, so each channel's curve depends only on
    // its own value.
    BuildBalanceCurves(128, 0, -128, red, green, blue);
    // Level 0 of +128: the shadow and midtone steps add nothing, the
    // highlight step trunc(128 * 0.075).
    EXPECT_EQ(red[0], 9);
    EXPECT_EQ(red[1], 39);
    for (int i = 31; i < 256; ++i) ASSERT_EQ(red[i], 255) << i;
    // -128 empties all but the top levels: 255 keeps 214 (255 - 9 - 10 -
    // 22), 254 keeps 173, and nothing below 233 survives.
    for (int i = 0; i < 233; ++i) ASSERT_EQ(blue[i], 0) << i;
    EXPECT_EQ(blue[233], 2);
    EXPECT_EQ(blue[254], 173);
    EXPECT_EQ(blue[255], 214);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(green[i], i) << "a balance of 0 leaves the channel";
}

TEST(ColourBalance, BrightnessAndContrast) {
    // Brightness -127 maps 255 to 128 and 127 maps 0 to 127 before the
    // contrast step; with contrast 0 that step keeps levels within one.
    EXPECT_NEAR(Build(-127, 0, 0, 0, 0).work[255], 128, 1);
    EXPECT_NEAR(Build(127, 0, 0, 0, 0).work[0], 127, 1);
    // Contrast 127 uses the exponent 127: the ends stay, the rest splits at
    // the middle.
    const Tables hard = Build(0, 127, 0, 0, 0);
    EXPECT_EQ(hard.work[0], 0);
    // With contrast 127, level 64 drops to 0 and 191 rises to 255, while 127 and 128 stay on
    // either side of the middle.
    EXPECT_EQ(hard.work[64], 0);
    EXPECT_EQ(hard.work[127], 127);
    EXPECT_EQ(hard.work[128], 128);
    EXPECT_EQ(hard.work[191], 255);
    EXPECT_EQ(hard.work[255], 255);
    // Contrast -127 collapses every level to the middle.
    const Tables flat = Build(0, -127, 0, 0, 0);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(flat.work[i], i <= 127 ? 127 : 128) << i;
}

TEST(ColourBalance, OutOfRangeValuesAreClampedToTheDialogsRanges) {
    const struct {
        int b, c, cr, mg, yb;
        int cb, cc, ccr, cmg, cyb;
    } cases[] = {{500, 128, 9999, -9999, 129, 127, 127, 128, -128, 128},
                 {-500, 1000, -129, 0, -200, -127, 127, -128, 0, -128},
                 {0, -128, 0, 300, 0, 0, -127, 0, 128, 0}};
    for (const auto& c : cases) {
        const Tables wild = Build(c.b, c.c, c.cr, c.mg, c.yb);
        const Tables clamped = Build(c.cb, c.cc, c.ccr, c.cmg, c.cyb);
        // Comparing the whole struct checks the work table and all three channel tables at once.
        EXPECT_EQ(std::memcmp(&wild, &clamped, sizeof wild), 0);
    }
    int32_t stored[5] = {-300, 129, 5, 128, -128};
    // The stored order differs from Build's: indices 0..2 hold the balances (±128) and 3..4 hold
    // brightness and contrast (±127).
    ClampBalanceValues(stored);
    EXPECT_EQ(stored[0], -128);
    EXPECT_EQ(stored[1], 128);
    EXPECT_EQ(stored[2], 5);
    EXPECT_EQ(stored[3], 127);
    EXPECT_EQ(stored[4], -127);
}

TEST(ColourBalance, TablesGoPerChannel) {
    const uint8_t source[8] = {10, 20, 30, 40, 50, 60, 0, 0};  // two pixels, padded
    uint8_t target[8] = {};
    uint8_t red[256], green[256], blue[256];
    for (int i = 0; i < 256; ++i) {
        red[i] = static_cast<uint8_t>(i + 1);
        green[i] = static_cast<uint8_t>(i + 2);
        blue[i] = static_cast<uint8_t>(i + 3);
    }
    // Two pixels in a row of 8 bytes. Byte 0 goes through the blue table (+3), byte 1 through
    // green (+2) and byte 2 through red (+1). The two padding bytes stay 0.
    ApplyBalanceTables(source, target, 2, 1, 8, red, green, blue);
    const uint8_t expected[8] = {13, 22, 31, 43, 52, 61, 0, 0};
    EXPECT_EQ(std::memcmp(target, expected, 8), 0);
}

// --- Where the correction's windows go ----------------------------------------

struct Placed {
    int left, top, right, bottom;
};

// Turns a planned position and a size into a rectangle with its right and bottom edges exclusive.
Placed At(LayoutPlace p, LayoutSize s) { return Placed{p.x, p.y, p.x + s.width, p.y + s.height}; }

bool OnArea(const Placed& r, const LayoutArea& a) {
    return r.left >= a.left && r.top >= a.top && r.right <= a.right && r.bottom <= a.bottom;
}

// The area two rectangles share. It is 0 when they only touch, so windows placed edge to edge do
// not count as overlapping.
long long Shared(const Placed& a, const Placed& b) {
    const long long w = std::min(a.right, b.right) - std::max(a.left, b.left);
    const long long h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    return w > 0 && h > 0 ? w * h : 0;
}

// The editor (640 x 480 in its border), the parameter dialogs of the
// fisheye with and without the curve window and of the 180-degree lens,
// on a large screen, on 1024 x 768 and 800 x 600, and on a work area with
// a task bar: each window wholly on the work area, the parameter dialog
// and the curve window apart, and no more of the editor covered than with
// the editor in one corner and the others in the far ones (worked out by
// hand: the overlapping columns times the overlapping rows).
TEST(AlignmentLayoutTest, EachWindowLiesOnTheWorkAreaCoveringAsLittleOfTheEditorAsItMust) {
    const LayoutSize editor{642, 482}, fisheye{455, 553}, curve{326, 345}, wide{598, 478}, none{0, 0};
    struct Case {
        const char* name;
        LayoutArea work;
        LayoutSize parameters, curve;
        // The most editor area the other windows may hide. For the 180-degree lens on 1024 x 768
        // this is (642 + 598 - 1024) by (482 + 478 - 768), that is 216 by 192.
        long long mostCovered;
    } cases[] = {
        {"fisheye with its curve, 1920 x 1080", {0, 0, 1920, 1080}, fisheye, curve, 0},
        {"180 degrees, 1920 x 1080", {0, 0, 1920, 1080}, wide, none, 0},
        // 642 + 455 - 1024 columns by 482 + 553 - 768 rows; the curve under
        // the editor's left, 482 + 345 - 768 rows.
        {"fisheye with its curve, 1024 x 768", {0, 0, 1024, 768}, fisheye, curve, 73LL * 267 + 326LL * 59},
        {"fisheye, 1024 x 768", {0, 0, 1024, 768}, fisheye, none, 73LL * 267},
        {"180 degrees, 1024 x 768", {0, 0, 1024, 768}, wide, none, 216LL * 192},
        {"fisheye with its curve, 1024 x 738 below a task bar", {0, 30, 1024, 768}, fisheye, curve,
         73LL * 297 + 326LL * 89},
        {"fisheye with its curve, 800 x 600", {0, 0, 800, 600}, fisheye, curve, 297LL * 435 + 326LL * 227},
        {"180 degrees, 800 x 600", {0, 0, 800, 600}, wide, none, 440LL * 360},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AlignmentLayout layout = PlanAlignmentLayout(c.work, editor, c.parameters, c.curve);
        const Placed e = At(layout.host, editor), p = At(layout.parameters, c.parameters),
                     k = At(layout.curve, c.curve);
        EXPECT_TRUE(OnArea(e, c.work));
        EXPECT_TRUE(OnArea(p, c.work));
        EXPECT_TRUE(OnArea(k, c.work));
        // The curve window and the parameter dialog must never share area, even on 800 x 600,
        // where the editor may be covered instead.
        EXPECT_EQ(Shared(p, k), 0) << "the curve window lies over the parameter dialog";
        EXPECT_LE(Shared(e, p) + Shared(e, k), c.mostCovered);
        if (c.mostCovered == 0) {
            // Side by side, the group centred, as on every large screen.
            EXPECT_EQ(p.left, e.right);
            EXPECT_EQ(p.top, e.top);
            // The free space left of the editor and right of the group's rightmost window may
            // differ by at most one pixel, which allows for an odd remainder when centring.
            EXPECT_LE(std::abs((e.left - c.work.left) - (c.work.right - std::max(p.right, k.right))), 1);
        }
    }
}

// A window larger than the work area keeps its top left corner on it.
TEST(AlignmentLayoutTest, AWindowLargerThanTheWorkAreaKeepsItsCornerOnIt) {
    const LayoutArea work{10, 20, 800, 600};
    const AlignmentLayout layout =
        PlanAlignmentLayout(work, LayoutSize{1000, 482}, LayoutSize{455, 700}, LayoutSize{0, 0});
    EXPECT_EQ(layout.host.x, 10);
    EXPECT_GE(layout.host.y, 20);
    EXPECT_EQ(layout.parameters.y, 20);
    EXPECT_GE(layout.parameters.x, 10);
    EXPECT_LE(layout.parameters.x + 455, 800);
}

}  // namespace
