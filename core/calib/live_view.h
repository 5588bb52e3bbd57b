// The view a calibration window was opened on, reached again through its
// window: the view may have been reloaded (its context freed and made anew)
// or given another camera while the window was open.
#pragma once

#include <windows.h>

#include "core/view/camera_record.h"

struct ViewContext;

// The view in window while it runs and still shows camera (same type, id,
// host and port), or null.
ViewContext* LiveViewOf(HWND window, const CameraRecord& camera);
