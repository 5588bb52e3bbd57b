// Which way each pixel of a perspective sub-view looks, and the pan and
// tilt that put a given direction under a given pixel: the geometry behind
// dragging a sub-view so that what was under the pointer stays under it.
//
// The model is the map builders' own: a sub-view pixel at view coordinates
// (x, y) looks along (x / f, y / f, 1) turned by the rotation of the
// sub-view's tilt and pan (BuildRotationMatrix, order 1), with the focal
// length f of the zoom over the sub-view's width. Where the builders put
// computed row i and column c in the output (cell, flips, rings drawn from
// the bottom) is repeated here, so a direction found here is the direction
// the rendered pixel shows. Plain values only.
#pragma once

#include "core/dewarp/lookup_map.h"
#include "core/view/camera_record.h"

struct SubViewRaster {
    PixelRect region;       // output pixels of the sub-view, rows from the top
    int originX, originY;   // view coordinates of computed column 0 and row 0
    int focalWidth;         // pixels the zoom angle spans
    bool reverseColumns;    // computed column 0 is the region's right column
    bool firstRowAtBottom;  // computed row 0 is the region's bottom row
};

// The raster of sub-view `index` of a W x H output as the record's lens and
// view mode build it. False when that sub-view is no perspective view (a
// lens without sub-views, a mode that does not show it, panorama cut-outs,
// the source inset, 180/90-degree presets kept as fractions).
bool PerspectiveRasterOf(const CameraRecord& record, int outputWidth, int outputHeight, int subViewWidth,
                         int subViewHeight, int index, SubViewRaster* out);

// The unit direction output pixel (px, py) shows for the pose (degrees).
// False when the pose cannot make a view.
bool PixelRay(const SubViewRaster& raster, double pan, double tilt, double zoom, double px, double py,
              double ray[3]);

// The pan and tilt (zoom kept) that bring `ray` under output pixel (px, py),
// searched from *pan, *tilt; where no pose reaches the direction exactly,
// the nearest one. False, with the pose untouched, when no finite pose is
// found.
bool PoseForRay(const SubViewRaster& raster, double zoom, const double ray[3], double px, double py, double* pan,
                double* tilt);
