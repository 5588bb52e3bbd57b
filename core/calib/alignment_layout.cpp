/*
 * Chooses where the host dialog, the parameter dialog and the curve window go on a work area.
 * PlanAlignmentLayout first tries SideBySide, which centres the group with nothing overlapping.
 * When that does not fit, it scores every assignment of the three windows to corners of the work
 * area. AtCorner places and clamps each window, and BoxAt, Common and Area measure the overlaps.
 * Box edges are 64-bit, so a right or bottom edge cannot overflow int.
 */
#include "core/calib/alignment_layout.h"

#include <algorithm>
#include <cstdint>

namespace {

// Edges are 64-bit, so a place near INT_MAX plus a width still fits and the products in Area do
// not overflow.
struct Box {
    int64_t left, top, right, bottom;
};

Box BoxAt(LayoutPlace p, LayoutSize s) { return Box{p.x, p.y, int64_t{p.x} + s.width, int64_t{p.y} + s.height}; }

// Gives the intersection of two boxes. It may come out inverted, with right left of left, and Area
// treats that as empty.
Box Common(const Box& a, const Box& b) {
    return Box{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
}

int64_t Area(const Box& b) {
    return b.right > b.left && b.bottom > b.top ? (b.right - b.left) * (b.bottom - b.top) : 0;
}

// lo when the range is empty: a window larger than the work area keeps its
// top left corner on it.
int Within(int value, int lo, int hi) { return value > hi ? std::max(hi, lo) : std::max(value, lo); }

// The corners of the work area in the order they are preferred.
enum Corner { kTopLeft, kTopRight, kBottomRight, kBottomLeft, kCornerCount };

// Places a window of size s in the given corner, clamped by Within. For example, a 300 wide window
// at kTopRight of a work area from 0 to 1000 gets x 700.
LayoutPlace AtCorner(const LayoutArea& work, LayoutSize s, int corner) {
    const bool right = corner == kTopRight || corner == kBottomRight;
    const bool bottom = corner == kBottomRight || corner == kBottomLeft;
    return LayoutPlace{Within(right ? work.right - s.width : work.left, work.left, work.right - s.width),
                       Within(bottom ? work.bottom - s.height : work.top, work.top, work.bottom - s.height)};
}

// Side by side, centred, when the work area holds the group whole.
bool SideBySide(const LayoutArea& work, LayoutSize h, LayoutSize p, LayoutSize c, AlignmentLayout* out) {
    const int workWidth = work.right - work.left, workHeight = work.bottom - work.top;
    // The windows stack when both fit one above the other in the work area's height. For example,
    // with work 1920 x 1040, host 800 x 600, parameters 400 x 500 and curve 400 x 300, they stack
    // into a 400 x 800 column. The group is then 1200 x 800 and its top left is 360, 120.
    const bool stacked = p.height + c.height <= workHeight;
    const int columnWidth = stacked ? std::max(p.width, c.width) : p.width + c.width;
    const int columnHeight = stacked ? p.height + c.height : std::max(p.height, c.height);
    const int groupWidth = h.width + columnWidth;
    const int groupHeight = std::max(h.height, columnHeight);
    if (groupWidth > workWidth || groupHeight > workHeight) return false;
    const int left = work.left + (workWidth - groupWidth) / 2;
    const int top = work.top + (workHeight - groupHeight) / 2;
    out->host = LayoutPlace{left, top};
    out->parameters = LayoutPlace{left + h.width, top};
    out->curve = stacked ? LayoutPlace{left + h.width, top + p.height} : LayoutPlace{left + h.width + p.width, top};
    return true;
}

}  // namespace

AlignmentLayout PlanAlignmentLayout(const LayoutArea& work, LayoutSize host, LayoutSize parameters,
                                    LayoutSize curve) {
    AlignmentLayout best{};
    if (SideBySide(work, host, parameters, curve, &best)) return best;
    // Every choice of corners; the first of the least costly is kept: the
    // parameter dialog and the curve window apart first, then the least of
    // the editor covered.
    int64_t bestApart = -1, bestCovered = -1;
    // The parameter dialog's corners are tried from the one after the host's, and the curve
    // window's from the one after that. So the first candidate is host top left, parameter dialog
    // top right, curve window bottom right, and it also wins on ties.
    for (int h = 0; h < kCornerCount; ++h) {
        const LayoutPlace hostAt = AtCorner(work, host, h);
        const Box hostBox = BoxAt(hostAt, host);
        for (int p = 0; p < kCornerCount; ++p) {
            const int parametersCorner = (h + 1 + p) % kCornerCount;
            const LayoutPlace parametersAt = AtCorner(work, parameters, parametersCorner);
            const Box parametersBox = BoxAt(parametersAt, parameters);
            for (int c = 0; c < kCornerCount; ++c) {
                const LayoutPlace curveAt = AtCorner(work, curve, (parametersCorner + 1 + c) % kCornerCount);
                const Box curveBox = BoxAt(curveAt, curve);
                const int64_t apart = Area(Common(parametersBox, curveBox));
                const Box underParameters = Common(hostBox, parametersBox);
                const Box underCurve = Common(hostBox, curveBox);
                // Takes the union of the two overlaps on the host by inclusion-exclusion, so
                // editor area under both windows counts once.
                const int64_t covered =
                    Area(underParameters) + Area(underCurve) - Area(Common(underParameters, underCurve));
                // bestApart is below zero only before the first of the 64 candidates, so that
                // candidate is always taken.
                if (bestApart < 0 || apart < bestApart || (apart == bestApart && covered < bestCovered)) {
                    bestApart = apart;
                    bestCovered = covered;
                    best = AlignmentLayout{hostAt, parametersAt, curveAt};
                }
            }
        }
    }
    return best;
}
