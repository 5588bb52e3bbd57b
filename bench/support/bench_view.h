#pragma once
// A view as the view window prepares one, without a window, for the benches
// that run capture threads on it: the caller makes the context and fills its
// record, PrepareBenchView gives it its mutex, the output buffers of a view
// of cellWidth x cellHeight, its preset slots and its panorama maps, and
// FreeBenchView takes them and the context back.
#include <windows.h>

#include "core/dewarp/view_dewarp.h"
#include "core/view/view_buffers.h"
#include "core/view/view_capture.h"
#include "core/view/view_context.h"
#include "core/view/view_geometry.h"

inline bool PrepareBenchView(ViewContext* view, int cellWidth, int cellHeight) {
    view->viewMutex = CreateViewMutex();
    const ViewSizes sizes = ViewSizesFor(cellWidth, cellHeight, true);
    ViewBuffers buffers;
    if (!view->viewMutex || !NewViewBuffers(sizes.outputWidth, sizes.outputHeight, &buffers)) return false;
    InstallViewBuffers(view, sizes, &buffers);
    PointPresetSlots(view);
    RebuildPanorama(view);
    view->rebuildLevel = 1;
    return true;
}

// After the view's capture objects are gone.
inline void FreeBenchView(ViewContext* view) {
    FreeViewFrameBuffers(view);
    if (view->viewMutex) CloseHandle(view->viewMutex);
    DeleteViewContext(view);
}
