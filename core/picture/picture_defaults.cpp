/*
 * Computes the lens fields a picture without a trailer starts with, and where the picture viewer
 * frame goes when its stored placement does not fit the screen.
 */
#include "core/picture/picture_defaults.h"

void SetPictureLensDefaults(CameraRecord* record, int width, int height, int callerId) {
    record->sourceWidth = width;
    record->sourceHeight = height;
    record->viewMode360 = 4;
    record->lensType = DefaultLensTypeFor(callerId);
    record->referenceHeight = 480;
    // Scales the width to a reference image 480 pixels high, truncating, so 1200x800 gives
    // 1200*480/800 = 720 and centerX 360; a zero height gives 0 instead of dividing by it.
    record->referenceWidth = height > 0 ? width * 480 / height : 0;
    record->outerRadius = 240;
    record->innerRadius = 60;
    record->centerX = record->referenceWidth / 2;
    record->centerY = 240;
}

SnapFramePlacement FitSnapFramePlacement(const SnapFramePlacement* stored, int screenWidth, int screenHeight) {
    if (stored && FramePlacementFits(stored->left, stored->top, stored->width, stored->height, screenWidth, screenHeight))
        return *stored;
    SnapFramePlacement p{};
    // On a 1920x1080 screen this gives 1440x864, placed at (144, 86).
    p.width = screenWidth * 3 / 4;
    p.height = screenHeight * 4 / 5;
    p.left = p.width / 10;
    p.top = p.height / 10;
    p.maximized = 0;
    return p;
}
