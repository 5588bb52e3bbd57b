/*
 * Builds the arctangent and length tables once on first use and computes rotation matrices for the
 * 180/90-degree builders. SetViewMatrix turns zoom, pan, tilt and roll into a focal-scaled matrix
 * plus its fixed-point copy. PixelToPanoramaColumn maps a perspective pixel to a panorama column.
 */
#include "core/dewarp/wide/wide_engine_math.h"

#include <cmath>

namespace wide_engine {
namespace {

constexpr double kPi = 3.14159265358979323846;

struct Tables {
    double atan[4097];
    int32_t hypot[4097];
    Tables() {
        double t = 0.0;
        // Entries cover t = k / 4096 up to 4095 / 4096; k = 2048 gives atan(1) = pi/4 and
        // trunc(sqrt(1.25) x 4096) = 4579. Entry 4096, where t / (1 - t) would divide by zero, is
        // set separately below.
        for (int k = 0; k < 4096; ++k) {
            atan[k] = std::atan(t / (1.0 - t));
            hypot[k] = int32_t(std::sqrt(t * t + 1.0) * 4096.0);
            t += 1.0 / 4096.0;
        }
        atan[4096] = atan[0];
        hypot[4096] = int32_t(std::sqrt(2.0) * 4096.0);
    }
};

const Tables& GetTables() {
    // The function-local static is built once, and C++11 makes its first construction thread-safe.
    static const Tables tables;
    return tables;
}

}  // namespace

const double* AtanTable() { return GetTables().atan; }
const int32_t* HypotTable() { return GetTables().hypot; }

static void Multiply(const double a[3][3], const double b[3][3], double out[3][3]) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out[r][c] = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c];
}

void BuildRotationMatrix(double a1, double a2, double a3, double out[3][3], int order) {
    double c1 = std::cos(a1), s1 = std::sin(a1);
    double c2 = std::cos(a2), s2 = std::sin(a2);
    double c3 = std::cos(a3), s3 = std::sin(a3);
    const double rx[3][3] = {{1, 0, 0}, {0, c1, s1}, {0, -s1, c1}};
    const double ry[3][3] = {{c2, 0, -s2}, {0, 1, 0}, {s2, 0, c2}};
    const double rz[3][3] = {{c3, s3, 0}, {-s3, c3, 0}, {0, 0, 1}};
    double t[3][3];
    // A nonzero order gives rz x rx x ry, zero gives rx x rz x ry.
    if (order) {
        Multiply(rz, rx, t);
    } else {
        Multiply(rx, rz, t);
    }
    Multiply(t, ry, out);
}

void SetViewMatrix(double zoom, double pan, double tilt, double roll, int width, int order, double matrix[3][3],
                   int32_t fixed[9]) {
    double z = zoom * 2.0 * kPi / 360.0;
    // Zoom 90 and width 640 give a focal length of 640 / (2 tan 45°) = 320.
    double focal = width / (2.0 * std::tan(z / 2.0));
    BuildRotationMatrix(tilt * kPi / 180.0, pan * kPi / 180.0, roll * kPi / 180.0, matrix, order);
    for (int i = 0; i < 6; ++i) matrix[i / 3][i % 3] /= focal;
    // The fixed-point scale grows as the zoom narrows; below 0.3 radians it stays at 131072 / 0.3.
    double s = z > 0.3 ? 131072.0 / z : 436906.666667;
    for (int i = 0; i < 9; ++i) fixed[i] = int32_t(s * matrix[i / 3][i % 3] + 0.5);
}

double PixelToPanoramaColumn(int x, int y, int w, int h, double panoramaWidth, double pan, double tilt, double zoom) {
    int k = int(w / (2.0 * std::tan(zoom * kPi / 180.0 / 2.0)) + 0.5);
    double m[3][3];
    BuildRotationMatrix(tilt * kPi / 180.0, pan * kPi / 180.0, 0.0, m, 1);
    // Rotates the centred ray (x, y, k) by the transposed matrix; with pan and tilt 0 the centre
    // pixel gives bx 0 and bz k, and so the column panoramaWidth / 2.
    double xp = x - (w >> 1), yp = y - (h >> 1);
    double bx = xp * m[0][0] + yp * m[1][0] + k * m[2][0];
    double bz = xp * m[0][2] + yp * m[1][2] + k * m[2][2];
    return panoramaWidth / 2.0 + panoramaWidth * std::atan2(bx, bz) / (2.0 * kPi);
}

}  // namespace wide_engine
