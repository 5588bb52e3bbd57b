// Where the lens correction's windows go on the work area: the host dialog
// with the lens-circle editor, the parameter dialog and, for the advanced
// fisheye, the curve window. Plain values, no windows.
#pragma once

struct LayoutArea {
    int left, top, right, bottom;
};

struct LayoutSize {
    int width, height;  // a window that is not there has 0 x 0
};

struct LayoutPlace {
    int x, y;
};

struct AlignmentLayout {
    LayoutPlace host, parameters, curve;
};

// Where the work area has room, the editor with a column beside it: the
// parameter dialog with the curve window under it (or beside it when both
// do not fit in height), the group centred; nothing overlaps. On a smaller
// work area each window keeps to a corner of it, wholly on it, the
// parameter dialog and the curve window apart where they can be, placed so
// that they cover as little of the editor as the work area allows (they
// lie over it). A window larger than the work area keeps its top left
// corner on it.
AlignmentLayout PlanAlignmentLayout(const LayoutArea& work, LayoutSize host, LayoutSize parameters,
                                    LayoutSize curve);
