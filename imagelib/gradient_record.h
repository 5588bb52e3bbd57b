// The gradient record: the bytes of a "GRADIENT" resource of the gradient
// table library, evaluated and edited by the image library. Little-endian,
// fixed layout: 40 header bytes, then segmentCount segments of 96 bytes.
// No Windows headers, so the maths can be tested and fuzzed on its own.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// One stretch of the gradient, from `left` to `right` (0 ... 1), blended
// through `middle`. Colours are red, green, blue, alpha in 0 ... 1.
typedef struct GradientSegment {
    double left;
    double middle;
    double right;
    double leftColor[4];
    double rightColor[4];
    int32_t blendType;  // GRADIENT_BLEND_*; anything else blends linearly
    int32_t coloring;   // GRADIENT_COLORING_*; any other non-zero value acts as HSV increasing
} GradientSegment;

typedef struct GradientRecord {
    uint8_t leading[36];  // carried with the record, not interpreted here
    int32_t segmentCount;
    GradientSegment segments[1];  // segmentCount of them; the record is 40 + 96 x n bytes
} GradientRecord;

#define GRADIENT_BLEND_LINEAR 0
#define GRADIENT_BLEND_CURVED 1
#define GRADIENT_BLEND_SINE 2
#define GRADIENT_BLEND_SPHERE_INCREASING 3
#define GRADIENT_BLEND_SPHERE_DECREASING 4

#define GRADIENT_COLORING_RGB 0
#define GRADIENT_COLORING_HSV_CW 1   // hue increasing
#define GRADIENT_COLORING_HSV_CCW 2  // hue decreasing

#ifdef __cplusplus
}

static_assert(sizeof(GradientSegment) == 96);
static_assert(offsetof(GradientSegment, middle) == 8);
static_assert(offsetof(GradientSegment, right) == 16);
static_assert(offsetof(GradientSegment, leftColor) == 24);
static_assert(offsetof(GradientSegment, rightColor) == 56);
static_assert(offsetof(GradientSegment, blendType) == 88);
static_assert(offsetof(GradientSegment, coloring) == 92);
static_assert(offsetof(GradientRecord, segmentCount) == 36);
static_assert(offsetof(GradientRecord, segments) == 40);
static_assert(sizeof(GradientRecord) == 40 + 96);

namespace qvdib {

constexpr size_t kGradientHeaderBytes = 40;
constexpr size_t kGradientSegmentBytes = 96;
// No gradient of any editor comes near this; a count above it is damage,
// and a record of this size is still a small block.
constexpr int32_t kMaxGradientSegments = 4096;

constexpr bool GradientSegmentCountValid(int32_t count) {
    return count >= 1 && count <= kMaxGradientSegments;
}

// Bytes of a record of `count` segments (the count must be valid).
constexpr size_t GradientRecordBytes(int32_t count) {
    return kGradientHeaderBytes + kGradientSegmentBytes * static_cast<size_t>(count);
}

// The byte count of the record held in `bytes` (its count read with bounds
// checks), or 0 when the count is out of range or the record does not fit.
size_t CheckGradientBytes(const uint8_t* bytes, size_t size);

}  // namespace qvdib
#endif
