// The pieces of the dewarping engine's arithmetic that the 180/90-degree
// builders read: the table arctangent and length, the sub-view rotation in
// fixed point, and the panorama column a perspective pixel looks at.
#pragma once

#include <cstdint>

namespace wide_engine {

// The global arctangent table: entry k = atan(t / (1 - t)), t = k/4096.
const double* AtanTable();
// The length table: entry i = trunc(sqrt(t*t + 1) * 4096), t = i/4096.
const int32_t* HypotTable();

// Angle of (x, y) in radians through the arctangent table; (0, 0) gives -pi/2.
inline double FastAtan2(const double* table, int32_t y, int32_t x) {
    if (x > 0) {
        if (y > 0) return table[int64_t(y) * 4096 / (int64_t(y) + x)];
        return -table[int64_t(-y) * 4096 / (int64_t(x) - y)];
    }
    if (x == 0) return y > 0 ? 1.5707963267948966 : -1.5707963267948966;
    if (y < 0) return table[int64_t(y) * 4096 / (int64_t(y) + x)] - 3.14159265358979323846;
    return 3.14159265358979323846 - table[int64_t(y) * 4096 / (int64_t(y) - x)];
}

// Length of (a, b) for a, b >= 0 through the length table.
inline int32_t FastHypot(const int32_t* table, int32_t a, int32_t b) {
    if (a > b) return int32_t(int64_t(a) * table[int64_t(b) * 4096 / a] >> 12);
    if (b == 0) return 0;
    return int32_t(int64_t(b) * table[int64_t(a) * 4096 / b] >> 12);
}

void BuildRotationMatrix(double a1, double a2, double a3, double out[3][3], int order);

// The sub-view matrix (zoom, pan, tilt, roll in degrees, width in pixels):
// the rotation with its first two rows divided by the focal length, and the
// same in fixed point.
void SetViewMatrix(double zoom, double pan, double tilt, double roll, int width, int order, double matrix[3][3],
                   int32_t fixed[9]);

// The panorama column (of a panorama panoramaWidth wide) that pixel (x, y)
// of a w x h perspective view looks at; angles in degrees.
double PixelToPanoramaColumn(int x, int y, int w, int h, double panoramaWidth, double pan, double tilt, double zoom);

}  // namespace wide_engine
