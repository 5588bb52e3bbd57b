// Map builders of the 360-degree lenses (types 2 to 7) and of the plain
// source views of every lens type. Each builder writes exactly its region of
// the LookupMap and nothing else; flips are parameters. A region whose inputs
// cannot describe a picture (degenerate calibration, missing tables) is
// written off-picture, so it renders black.
#pragma once

#include <cstdint>

#include "core/dewarp/dewarp_engine.h"
#include "core/dewarp/lookup_map.h"
#include "core/view/camera_record.h"

// Lens centre, strip radii and aspect of a 360 lens in the current frame.
struct RingFrame {
    int64_t cx, cy;    // lens centre in source pixels
    int64_t rout;      // outer radius, 1/256 source row
    int64_t rin;       // inner radius (types 3-7; Rout / 10 otherwise), 1/256 source row
    int64_t xsFine;    // x 65536, rounded: turns a radius in source rows into source columns
};
// False when the calibration or the frame size cannot describe a lens.
bool ComputeRingFrame(const CameraRecord& record, int frameWidth, int frameHeight, RingFrame* out);

// A radius curve, or none (null table).
struct RadiusCurve {
    const RadiusCurveEntry* table;
    int32_t count;  // steps; table has count + 1 entries
};

struct StripOptions {
    int flipH;
    int flipV;
    RadiusCurve curve;  // strip curve of a fisheye with rayCurveOn
};

// The panorama strip in `strip` (the bottom rows of the output, full width):
// column 0 looks straight up from the lens centre and the columns turn toward
// the right side of the picture; the inner radius is at the strip's bottom
// row, the outer radius at its top row. `frame` null: no picture.
void BuildStripMap(const DewarpEngine& engine, const LookupMapRef& map, const RingFrame* frame,
                   const PixelRect& strip, const StripOptions& options);

// The full panorama of 360 mode 6: two half-height strips over the double
// column tables (angles rotation - pi .. rotation in the lower half,
// rotation .. rotation + pi in the upper half).
void BuildFullPanoramaMap(const DewarpEngine& engine, const LookupMapRef& map,
                          const RingFrame* frame, const StripOptions& options);

struct RadialViewOptions {
    int64_t cx, cy;      // lens centre in source pixels
    int64_t horizon;     // radius of the horizon, 1/64 reference pixel
    int32_t horizonFraction;  // and its 1/256 parts, of the horizon's sign (-255..255)
    int32_t lensScale;   // of the view
    int x0, y0;          // sub-view coordinates of the first column and row
    PixelRect cell;      // where the sub-view is placed
    int flipH;
    int flipV;
    bool upsideDown;     // ring lenses: the first computed row is the cell's bottom row
    RadiusCurve curve;   // PTZ curve of a fisheye with rayCurveOn
};

// A perspective sub-view of a fisheye or ring lens through the engine's
// viewMatrixFixed (SetViewMatrix). `options` null: no picture. Picks the
// fastest path the processor has; the map is identical to the one
// BuildRadialViewMapReference, the plain integer implementation, builds.
void BuildRadialViewMap(const DewarpEngine& engine, const LookupMapRef& map,
                        const RadialViewOptions* options, const PixelRect& cell);
void BuildRadialViewMapReference(const DewarpEngine& engine, const LookupMapRef& map,
                                 const RadialViewOptions* options, const PixelRect& cell);

// The source picture scaled into `region` (the whole output, or the inset
// cell), mirrored as asked. The last output column and row land on the last
// source column and row.
void BuildSourceMap(const LookupMapRef& map, int frameWidth, int frameHeight,
                    const PixelRect& region, int mirrorH, int mirrorV);
