// "Brenvik Gradient": shows a gradient over a checkerboard, so its
// transparent parts show as such, and reports clicks to its parent.
#include <windows.h>

#include <cstring>

#include "imagelib/controls.h"
#include "imagelib/controls_internal.h"
#include "imagelib/gradient_math.h"
#include "imagelib/qvdib7.h"

namespace qvdib {
namespace {

// Lives in window long 0 from WM_CREATE to WM_DESTROY. Width and height are the preview's size,
// and both are 0 while there is no preview.
struct GradientState {
    const GradientRecord* gradient;  // the caller's, not owned
    DibHandle preview;               // 24 bits, owned, kept locked
    int width;
    int height;
    float hueShift;
    void* header;                    // the locked preview
};

void FreePreview(GradientState* s) {
    if (s->preview) {
        // The preview is unlocked only when its lock succeeded, and before it is destroyed.
        if (s->header) GlobalUnlock(s->preview);
        DestroyDIB(s->preview);
    }
    s->preview = nullptr;
    s->header = nullptr;
    s->width = s->height = 0;
}

// Clears the preview's bits and renders the gradient into them. With no preview it still
// invalidates, so WM_PAINT runs anyway.
void Redraw(HWND window, GradientState* s) {
    if (s->header) {
        auto* bits = FindDIBBits(s->header);
        // 24-bit rows are padded to four bytes: 10 pixels take 30 bytes and are stored in 32.
        const size_t stride = ((static_cast<size_t>(s->width) * 24 + 31) / 32) * 4;
        std::memset(bits, 0, stride * static_cast<size_t>(s->height));
        RenderGradientPreview(s->gradient, bits, stride, s->width, s->height, s->hueShift);
    }
    InvalidateRect(window, nullptr, FALSE);
}

// A new preview of the client's size; the old one stays when it cannot be made.
void Resize(HWND window, GradientState* s, int width, int height) {
    // A zero width or height keeps the old preview.
    if (width <= 0 || height <= 0) return;
    DibHandle preview = CreateDIB(static_cast<DWORD>(width), height, 24);
    if (!preview) return;
    void* header = GlobalLock(preview);
    if (!header) {
        DestroyDIB(preview);
        return;
    }
    // The old preview is freed only once the new one has been made and locked.
    FreePreview(s);
    s->preview = preview;
    s->header = header;
    s->width = width;
    s->height = height;
    Redraw(window, s);
}

}  // namespace
}  // namespace qvdib

using qvdib::GradientState;

extern "C" LRESULT CALLBACK GradientWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_CREATE) {
        GradientState* s = qvdib::NewControlState<GradientState>(window);
        // Returning -1 from WM_CREATE makes window creation fail.
        if (!s) return -1;
        s->gradient = static_cast<const GradientRecord*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
        return 0;
    }
    GradientState* s = qvdib::ControlState<GradientState>(window);
    // Before WM_CREATE has stored the state, or after WM_DESTROY has freed it, the default
    // procedure answers.
    if (!s) return DefWindowProcA(window, msg, wParam, lParam);
    switch (msg) {
        case WM_GRADIENT_SET:
            s->gradient = reinterpret_cast<const GradientRecord*>(lParam);
            // A new gradient drops any hue shift set for the last one.
            s->hueShift = 0.0f;
            qvdib::Redraw(window, s);
            return 0;
        case WM_GRADIENT_SETHUE:
            if (!lParam) return 0;
            s->hueShift = *reinterpret_cast<const float*>(lParam);
            qvdib::Redraw(window, s);
            return 0;
        case WM_SIZE:
            qvdib::Resize(window, s, LOWORD(lParam), HIWORD(lParam));
            return 0;
        case WM_ERASEBKGND:
            // Reporting the background as erased leaves all drawing to WM_PAINT.
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(window, &ps);
            if (s->preview) {
                RECT client;
                GetClientRect(window, &client);
                // The whole preview is the source, drawn into the full client rectangle.
                RECT source = {0, 0, s->width, s->height};
                PaintDIB(dc, &client, s->preview, &source, nullptr);
            }
            EndPaint(window, &ps);
            return 1;
        }
        case WM_LBUTTONDOWN:
            // Style bit 0 silences clicks.
            if (!(GetWindowLongA(window, GWL_STYLE) & 1)) qvdib::NotifyParent(window, 0);
            return 0;
        case WM_DESTROY:
            // The preview is freed while the state that holds it still exists.
            qvdib::FreePreview(s);
            qvdib::FreeControlState<GradientState>(window);
            return 0;
    }
    return DefWindowProcA(window, msg, wParam, lParam);
}
