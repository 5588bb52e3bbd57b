// The ray curve window of the advanced fisheye correction, and the clamps
// of a view's lens parameters.
#include <cstring>

#include "core/calib/alignment.h"
#include "core/calib/alignment_internal.h"
#include "core/calib/lens_params.h"
#include "core/picture/dib_blocks.h"
#include "core/startup/module_folder.h"
#include "imagelib/byte_reader.h"

namespace {

constexpr int kCurveSide = 320;
constexpr size_t kCurveRowBytes = kCurveSide * 3;  // 960, a multiple of 4
constexpr size_t kCurveHeaderBytes = 40;

struct CurveWindow {
    DibHandle background = nullptr;  // the "Curve" picture
    DibHandle image = nullptr;       // background with the curve over it
};
CurveWindow g_curve;

// The curve is drawn two pixels wide in a deep blue that stands out from the
// pale paper and the grey grid of the "Curve" picture.
constexpr uint8_t kCurveColour[3] = {176, 48, 0};  // blue, green, red

void PlotCurvePixel(uint8_t* pixel) {
    pixel[0] = kCurveColour[0];
    pixel[1] = kCurveColour[1];
    pixel[2] = kCurveColour[2];
}

// The core's "Curve" resource (a packed 24-bit 320 x 320 picture) as an
// image; a grey square when the resource is missing or not of that form.
DibHandle LoadCurveBitmap() {
    DibHandle image = NewDib24(kCurveSide, kCurveSide);
    if (!image) return nullptr;
    LockedDib target(image);
    if (!target.valid()) return image;
    uint8_t* rows = target.rows();
    std::memset(rows, 192, kCurveRowBytes * kCurveSide);
    HRSRC found = g_moduleHandle ? FindResourceA(g_moduleHandle, "Curve", "HDIB") : nullptr;
    HGLOBAL loaded = found ? LoadResource(g_moduleHandle, found) : nullptr;
    const auto* bytes = loaded ? static_cast<const uint8_t*>(LockResource(loaded)) : nullptr;
    const size_t size = found ? SizeofResource(g_moduleHandle, found) : 0;
    if (!bytes) return image;
    ByteReader header(bytes, size);
    const bool usable = header.DWordLE(0) == kCurveHeaderBytes && static_cast<int32_t>(header.DWordLE(4)) == kCurveSide &&
                        static_cast<int32_t>(header.DWordLE(8)) == kCurveSide && header.WordLE(14) == 24 &&
                        header.DWordLE(16) == 0 && size >= kCurveHeaderBytes + kCurveRowBytes * kCurveSide;
    if (usable) std::memcpy(rows, bytes + kCurveHeaderBytes, kCurveRowBytes * kCurveSide);
    return image;
}

void FreeCurveBitmap() {
    FreeDib(g_curve.background);
    FreeDib(g_curve.image);
    g_curve = CurveWindow{};
}

void PaintCurve(HWND window) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    LockedDib picture(g_curve.image);
    if (picture.valid())
        SetDIBitsToDevice(dc, 0, 0, kCurveSide, kCurveSide, 0, 0, 0, kCurveSide, picture.layout().bits,
                          reinterpret_cast<BITMAPINFO*>(picture.block()), DIB_RGB_COLORS);
    EndPaint(window, &ps);
}

}  // namespace

void DrawRayCurve(ViewContext* view) {
    if (!view || view->record.lensType != 2 || !g_advancedCorrection || !g_curve.image) return;
    {
        LockedDib from(g_curve.background);
        LockedDib to(g_curve.image);
        if (!from.valid() || !to.valid()) return;
        uint8_t* rows = to.rows();
        std::memcpy(rows, from.layout().bits, kCurveRowBytes * kCurveSide);
        const CameraRecord& r = view->record;
        int previous = -1;
        for (int a = 1; a <= kCurveSide - 2; ++a) {
            // Rows count from the bottom, as the picture's rows lie in memory.
            const int x = r.rayCurveOn ? RayCurveColumn(r.rayCurve, a) : a;
            if (x < 0) {
                previous = -1;
                continue;
            }
            // A steep stretch is joined to the row below, so the curve reads
            // as one line.
            const int from = previous >= 0 && previous < x ? previous + 1 : x;
            const int to = previous > x ? previous - 1 : x;
            uint8_t* row = rows + static_cast<size_t>(a) * kCurveRowBytes;
            for (int c = from; c <= to + 1 && c < kCurveSide; ++c) PlotCurvePixel(row + static_cast<size_t>(c) * 3);
            previous = x;
        }
    }
    if (g_alignment.rayCurve) InvalidateRect(g_alignment.rayCurve, nullptr, FALSE);
}

void ValidateRayCurve(ViewContext* view) {
    if (!view || view->record.lensType != 2 || !g_advancedCorrection) return;
    ValidateRayCurveRecord(view->record);
}

void ValidateLensParams(ViewContext* view) {
    if (view) ValidateLensRecord(view->record);
}

LRESULT CALLBACK RayCurveWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE: {
            RECT frame{0, 0, kCurveSide, kCurveSide};
            AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)), FALSE,
                               static_cast<DWORD>(GetWindowLongA(window, GWL_EXSTYLE)));
            SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            FreeCurveBitmap();
            g_curve.background = LoadCurveBitmap();
            g_curve.image = NewDib24(kCurveSide, kCurveSide);
            if (!g_curve.background || !g_curve.image) {
                FreeCurveBitmap();
                return -1;
            }
            return 0;
        }
        case WM_DESTROY:
            FreeCurveBitmap();
            if (g_alignment.rayCurve == window) g_alignment.rayCurve = nullptr;
            return 0;
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: PaintCurve(window); return 0;
        default: return DefWindowProcA(window, message, wParam, lParam);
    }
}
