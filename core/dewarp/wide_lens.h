// 180/90-degree lenses (types 8 and 9): where their lens models and output
// projections plug into the engine. A lens model setter fills the engine's
// angle range and lensModelFn; an output projection setter fills
// outputProjectionFn and may narrow the latitude range; the limits step then
// derives the usable window. SelectLensProjection picks them through the
// table below by the record's lensModel and outputProjection codes.
//
// The models themselves are not part of this library yet: every entry of the
// table is empty, so SelectLensProjection selects nothing and returns 0, the
// wide sub-view fits report "does not fit", and the wide map builders write
// their regions off-picture (black).
#pragma once

#include "core/dewarp/dewarp_engine.h"

typedef void (*LensModelSetter)(DewarpEngine& engine, CameraRecord& record);
typedef void (*OutputProjectionSetter)(DewarpEngine& engine, CameraRecord& record);
typedef void (*ProjectionLimitsFn)(DewarpEngine& engine, CameraRecord& record);

constexpr int kLensModelCount = 7;        // lensModel 0..6
constexpr int kOutputProjectionCount = 8;  // outputProjection 0..4 and 7

struct WideLensTable {
    LensModelSetter lensModels[kLensModelCount];
    OutputProjectionSetter projections[kOutputProjectionCount];
    ProjectionLimitsFn computeLimits;
};

extern const WideLensTable kWideLensTable;
