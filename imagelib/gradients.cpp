// The gradient exports: evaluation, hue/saturation/lightness shifts, copies,
// and the colour-space and square-root helpers that come with them.
#include <windows.h>

#include <cstring>

#include "imagelib/gradient_math.h"
#include "imagelib/gradients_internal.h"
#include "imagelib/qvdib7.h"

namespace qvdib {

GradientRecord* NewGradientCopy(const void* bytes, size_t size) {
    // Allocated on the process heap, the heap FreeGradient returns blocks to; on failure the
    // caller gets null.
    void* copy = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size);
    if (copy) std::memcpy(copy, bytes, size);
    return static_cast<GradientRecord*>(copy);
}

}  // namespace qvdib

extern "C" {

void __cdecl grad_get_color_at(const GradientRecord* gradient, double position, double* red,
                               double* green, double* blue, double* alpha) {
    qvdib::GradientColor c;
    // When evaluation fails, for example on a null record, no output is written, so callers keep
    // their earlier values. Any output pointer may be null to skip that channel.
    if (!qvdib::GradientColorAt(gradient, position, &c)) return;
    if (red) *red = c.red;
    if (green) *green = c.green;
    if (blue) *blue = c.blue;
    if (alpha) *alpha = c.alpha;
}

void __cdecl GradientHSV(GradientRecord* destination, const GradientRecord* source, double hue,
                         double saturation, double lightness) {
    qvdib::ShiftGradientHls(destination, source, hue, saturation, lightness);
}

GradientRecord* __cdecl DuplicateGradient(const GradientRecord* gradient) {
    // The count is checked before it sizes the copy, so at most 40 + 96 x 4096 = 393256 bytes are
    // ever requested.
    if (gradient == nullptr || !qvdib::GradientSegmentCountValid(gradient->segmentCount))
        return nullptr;
    return qvdib::NewGradientCopy(gradient, qvdib::GradientRecordBytes(gradient->segmentCount));
}

void __stdcall FreeGradient(GradientRecord* gradient) {
    // A null record is accepted and ignored.
    if (gradient) HeapFree(GetProcessHeap(), 0, gradient);
}

void __stdcall MYRGBtoHSV(float red, float green, float blue, float* hue, float* saturation,
                          float* value) {
    float h, s, v;
    // The results go into locals first, so each output pointer can be null independently.
    qvdib::FloatRgbToHsv(red, green, blue, &h, &s, &v);
    if (hue) *hue = h;
    if (saturation) *saturation = s;
    if (value) *value = v;
}

void __stdcall MYHSVtoRGB(float* red, float* green, float* blue, float hue, float saturation,
                          float value) {
    float r, g, b;
    qvdib::FloatHsvToRgb(hue, saturation, value, &r, &g, &b);
    if (red) *red = r;
    if (green) *green = g;
    if (blue) *blue = b;
}

// Rounds down to the integer square root; 255 gives 15, for example.
int __stdcall isqrt(int x) { return qvdib::TableSqrt(x); }

}  // extern "C"
