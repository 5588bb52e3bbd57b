// A view window of the core (no camera, no capture thread) that shows a
// still picture, as the navigation and command tests steer it: the picture
// is a gradient whose red byte follows the source column and whose green
// byte follows the row, so a painted colour tells where in the source it
// comes from; the view's lookup map tells it exactly.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "core/dewarp/lookup_map.h"
#include "core/dewarp/view_dewarp.h"
#include "core/picture/dib_blocks.h"
#include "core/view/view_buffers.h"
#include "core/view/view_capture.h"
#include "core/view/view_window.h"
#include "tests/support/core_in_process.h"

namespace zentri_test {

// A record of a lens picture of width x height source pixels, centred,
// with the given radius (rings: a quarter of it inside).
inline CameraRecord LensRecord(int lensType, int width, int height, int radius) {
    CameraRecord r = PlainCameraRecord(9, "Lens", width, height);
    r.lensType = lensType;
    r.centerX = width / 2;
    r.centerY = height / 2;
    r.outerRadius = radius;
    r.innerRadius = radius / 4;
    r.fovHalf = lensType == 8 || lensType == 9 ? 90 : 100;
    r.effectiveAngle = 70;
    r.lensModel = 2;
    r.outputProjection = 1;
    r.horizontalAngle180 = r.horizontalAngle90 = 180;
    r.verticalAngle180 = r.verticalAngle90 = 180;
    r.perspectiveDistance = 10;
    r.wideAnglePresets = 1;
    r.viewMode360 = 1;
    r.wideMode = 2;
    // Rings and the annular fisheye see a narrower band of tilts.
    const bool ring = lensType >= 3 && lensType <= 7;
    for (PresetSlot& p : r.presets360) p = PresetSlot{{}, 60.0, 30.0, ring ? -25.0 : -40.0};
    for (PresetSlot& p : r.widePresets) p = PresetSlot{{}, 60.0, 20.0, -10.0};
    return r;
}

// The gradient picture: red = column * 255 / (width - 1), green likewise
// for the row (from the top), blue 128.
inline DibHandle GradientStill(int width, int height) {
    DibHandle image = NewDib24(width, height);
    auto* block = static_cast<uint8_t*>(GlobalLock(image));
    uint8_t* bits = block + reinterpret_cast<BITMAPINFOHEADER*>(block)->biSize;
    const int stride = ((width * 24 + 31) / 32) * 4;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = bits + static_cast<size_t>(height - 1 - y) * stride + 3 * x;
            p[0] = 128;
            p[1] = static_cast<uint8_t>(y * 255 / (height - 1));
            p[2] = static_cast<uint8_t>(x * 255 / (width - 1));
        }
    GlobalUnlock(image);
    return image;
}

// Where output pixel (x, y from the top) takes its colour in the source,
// in source pixels; false off the picture.
inline bool SourceOf(const ViewContext* v, int x, int y, double* sx, double* sy) {
    if (x < 0 || y < 0 || x >= v->outputWidth || y >= v->outputHeight) return false;
    const LookupMapRef map{v->mapCoords, v->mapFractions, v->outputWidth, v->outputHeight};
    const size_t i = MapIndex(map, x, y);
    if (map.coords[2 * i] == kOffPicture) return false;
    *sx = map.coords[2 * i] + map.fractions[2 * i] / 256.0;
    *sy = map.coords[2 * i + 1] + map.fractions[2 * i + 1] / 256.0;
    return true;
}

// The output pixel within `radius` of (x, y) whose source lies nearest to
// (sx, sy); its distance in source pixels.
struct NearestPixel {
    int x = -1, y = -1;
    double sourceDistance = 1e9;
};
inline NearestPixel FindSource(const ViewContext* v, double sx, double sy, int x, int y, int radius) {
    NearestPixel best;
    for (int py = y - radius; py <= y + radius; ++py)
        for (int px = x - radius; px <= x + radius; ++px) {
            double qx, qy;
            if (!SourceOf(v, px, py, &qx, &qy)) continue;
            const double d = std::hypot(qx - sx, qy - sy);
            if (d < best.sourceDistance) best = NearestPixel{px, py, d};
        }
    return best;
}

// The painted colour of a window pixel.
inline COLORREF PaintedAt(HWND window, int x, int y) {
    HDC dc = GetDC(window);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(window, dc);
    return c;
}

inline int ColourDistance(COLORREF a, COLORREF b) {
    return std::abs(GetRValue(a) - GetRValue(b)) + std::abs(GetGValue(a) - GetGValue(b)) +
           std::abs(GetBValue(a) - GetBValue(b));
}

// A fixture with a top-most host window for view children; ShowLocation
// and MouseInvert off during the test.
class StillViewTest : public CoreInProcessTest {
protected:
    void SetUp() override {
        CoreInProcessTest::SetUp();
        showLocation_ = g_showLocation;
        mouseInvert_ = g_mouseInvert;
        g_showLocation = 0;
        g_mouseInvert = 0;
        parent_ = MakeHost(20, 20, 700, 560);
    }
    void TearDown() override {
        CoreInProcessTest::TearDown();
        g_showLocation = showLocation_;
        g_mouseInvert = mouseInvert_;
        g_activeView = nullptr;
    }

    // A view child without camera (control id -1, no thread) of 641 x 481.
    HWND MakeView(const CameraRecord& record, int width = 641, int height = 481) {
        return Keep(CreateWindowExA(0, kViewClassName, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, width, height,
                                    parent_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(-1)), g_moduleHandle,
                                    const_cast<CameraRecord*>(&record)));
    }

    // The view shows the gradient of its record's source size, its maps
    // rebuilt and painted.
    static void ShowStill(HWND window) {
        ViewContext* v = ViewOf(window);
        ASSERT_TRUE(v);
        ASSERT_EQ(MakeFrameCurrent(v, GradientStill(v->record.sourceWidth, v->record.sourceHeight)), 1);
        Rebuild(window);
    }
    static void Rebuild(HWND window) {
        ViewContext* v = ViewOf(window);
        RebuildPanorama(v);
        if (v->record.lensType == 8 || v->record.lensType == 9) {
            SelectLensProjection(v);
            RebuildPanorama(v);
        }
        ASSERT_EQ(RefreshView(window), 1);
    }

    static void Press(HWND w, int x, int y, WPARAM keys = MK_LBUTTON) {
        SendMessageA(w, WM_LBUTTONDOWN, keys, MAKELPARAM(x, y));
    }
    static void Move(HWND w, int x, int y) { SendMessageA(w, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y)); }
    static void Release(HWND w, int x, int y) { SendMessageA(w, WM_LBUTTONUP, 0, MAKELPARAM(x, y)); }
    // A drag in `steps` mouse moves.
    static void Drag(HWND w, int x0, int y0, int x1, int y1, int steps = 5) {
        Press(w, x0, y0);
        for (int i = 1; i <= steps; ++i) Move(w, x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps);
        Release(w, x1, y1);
    }

    HWND parent_ = nullptr;
    int showLocation_ = 0;
    int mouseInvert_ = 0;
};

}  // namespace zentri_test
