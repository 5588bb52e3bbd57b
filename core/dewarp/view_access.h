// Helpers shared by the view-facing dewarping code: the view's lock, its map
// and layout, and its locked pictures.
#pragma once

#include "core/dewarp/lens_geometry.h"
#include "core/dewarp/lookup_map.h"
#include "core/dewarp/renderer.h"
#include "core/view/view_context.h"
#include "core/view/view_lock.h"

namespace dewarp_view {

using ::ViewLock;

inline LookupMapRef ViewMap(const ViewContext* v) {
    return LookupMapRef{v->mapCoords, v->mapFractions, v->outputWidth, v->outputHeight};
}

inline ViewLayout Layout(const ViewContext* v) { return ViewLayout::FromSize(v->outputWidth, v->outputHeight); }

// The current frame and the output image, locked and checked for a scope:
// ok() only when the frame is a 24-bit DIB and the output a 32-bit DIB of
// outputWidth x outputHeight.
class LockedPictures {
public:
    explicit LockedPictures(ViewContext* view);
    ~LockedPictures();
    LockedPictures(const LockedPictures&) = delete;
    LockedPictures& operator=(const LockedPictures&) = delete;

    bool ok() const { return ok_; }
    const SourcePixels& source() const { return source_; }
    const OutputPixels& output() const { return output_; }

private:
    HGLOBAL frame_ = nullptr;
    HGLOBAL image_ = nullptr;
    bool frameLocked_ = false;
    bool imageLocked_ = false;
    bool ok_ = false;
    SourcePixels source_{};
    OutputPixels output_{};
};

// The colour tables of the view when colour balance is on, else none.
inline ColorTables ViewColorTables(const ViewContext* v) {
    return v->record.colorBalanceOn == 1 ? v->colorTables : nullptr;
}

}  // namespace dewarp_view
