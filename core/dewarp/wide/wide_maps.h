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

#include <cstdint>

#include "core/dewarp/wide/wide_lens.h"
#include "core/view/camera_record.h"

// The off-picture marker: far outside any picture, fractions 0.
constexpr int16_t kWideOffPicture = INT16_MIN;

struct WideMapTarget {
    int16_t* coords;      // 2 per entry
    uint8_t* fractions;   // 2 per entry
    int outputWidth;      // also the row stride in entries
    int outputHeight;
    int cellWidth, cellHeight;
    int subViewWidth, subViewHeight;
    int frameWidth, frameHeight;
};

// What the perspective builder reads of the engine.
struct WideEngineTables {
    const double* atanTable;         // the global arctangent table (4097)
    const int32_t* hypotTable;       // the length table (4097)
    const int32_t* viewMatrixFixed;  // after SetViewMatrix (9)
};

// Fills the region of sub-view `index` with the panorama: the whole window
// (mode 1, and sub-view 3 in mode 0), the band (mode 5, sub-view 1; repairs
// `wideZoom` and `wideTilt`), or the cut-out of the sub-view's fraction
// preset. Columns and rows are computed once where the projection separates
// and the pixels are shared among threads by rows.
void BuildWidePanoramaMap(const WideLens& lens, CameraRecord* record, const WideMapTarget& map, int index);

// Fills the region of sub-view `index` with the perspective view of the
// engine's current view matrix (mode 4: sub-view 4 over the whole output);
// the panorama in mode 1 and for sub-view 3 in mode 0. Shared among threads
// by rows.
void BuildWidePerspectiveMap(const WideLens& lens, CameraRecord* record, const WideMapTarget& map, int index,
                             const WideEngineTables& tables);

// The same maps computed pixel by pixel through the lens's two function
// pointers on one thread: the reference the fast builders must equal.
void BuildWidePanoramaMapDirect(const WideLens& lens, CameraRecord* record, const WideMapTarget& map, int index);
void BuildWidePerspectiveMapDirect(const WideLens& lens, CameraRecord* record, const WideMapTarget& map, int index,
                                   const WideEngineTables& tables);

// Lens centre and radii in 1/256 source pixel; false when the reference
// size is zero (no map can be placed; the builders then write markers).
struct WideLensPlacement {
    int64_t cx8, cy8;
    double rx8, ry8;
};
bool WideLensPlacementOf(const CameraRecord& record, int frameWidth, int frameHeight, WideLensPlacement* placement);

// Writes one map entry from a point on the lens picture (rim at 1).
void WriteWideEntry(const WideMapTarget& map, int entry, const WideLensPlacement& placement, bool ok, double x,
                    double y);
