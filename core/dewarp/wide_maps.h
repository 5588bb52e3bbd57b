// Lookup maps of the 180/90-degree lenses: the panorama (its window, the
// band of mode 5, and the cut-outs of legacy sub-views) and the perspective
// sub-views, built in double precision through the lens model and output
// projection of a WideLens.
//
// Map entries follow the engine's LookupMap format: entry r * outputWidth + c
// is output column c of memory row r (bottom-up); int16 source x, y (rows
// from the top of the source) naming the top-left pixel of the blended 2 x 2
// neighbourhood, and 8-bit fractions. A direction that fails, or whose
// coordinate does not fit, gets the off-picture marker, which renders black.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/dewarp/lookup_map.h"
#include "core/dewarp/wide_models.h"
#include "core/view/camera_record.h"

class DewarpEngine;

// The map a wide builder fills and what it needs of the view's sizes. The
// regions follow the view mode (WideSubViewRegion of the map's size).
struct WideMapTarget {
    LookupMapRef map;
    int subViewWidth, subViewHeight;  // size of a perspective sub-view
    int frameWidth, frameHeight;      // source picture
};

// Fills the region of sub-view `index` with the panorama: the whole window
// (mode 1, and sub-view 3 in mode 0), the band (mode 5, sub-view 1; repairs
// `wideZoom` and `wideTilt`), or the cut-out of the sub-view's fraction
// preset. Columns and rows are computed once where the projection separates
// and the pixels are shared among the cores by rows.
void BuildWidePanoramaMap(const WideLens& lens, CameraRecord* record, const WideMapTarget& target, int index);

// Fills the region of sub-view `index` with the perspective view of the
// engine's current view matrix (mode 4: sub-view 4 over the whole output),
// black when the matrix is not valid; the panorama where the mode shows it
// (mode 1, mode 0 sub-view 3, mode 5 sub-view 1). Shared among the cores by
// rows.
void BuildWidePerspectiveMap(const DewarpEngine& engine, CameraRecord* record, const WideMapTarget& target,
                             int index);

// The same maps computed pixel by pixel on one thread (the panorama through
// the lens's two function pointers): the reference the builders must equal.
void BuildWidePanoramaMapDirect(const WideLens& lens, CameraRecord* record, const WideMapTarget& target, int index);
void BuildWidePerspectiveMapDirect(const DewarpEngine& engine, CameraRecord* record, const WideMapTarget& target,
                                   int index);

// Lens centre and radii in 1/256 source pixel; false when the reference
// size is zero (no map can be placed; the builders then write markers).
struct WideLensPlacement {
    int64_t cx8, cy8;
    double rx8, ry8;
};
bool WideLensPlacementOf(const CameraRecord& record, int frameWidth, int frameHeight, WideLensPlacement* placement);

// Writes map entry `index` from a point on the lens picture (rim at 1), or
// the off-picture marker when !ok or the point does not fit.
void WriteWideEntry(const LookupMapRef& map, size_t index, const WideLensPlacement& placement, bool ok, double x,
                    double y);
