// Rules of the picture openers that need no window: which pictures open,
// the record a picture without a trailer gets, and where the picture
// viewer frame goes.
#pragma once

#include "core/startup/caller_id.h"
#include "core/startup/window_placement.h"
#include "core/view/camera_record.h"

constexpr int kPictureMinSide = 100;
constexpr int kPictureMaxSide = 32000;

inline bool PictureSizeAccepted(int width, int height) {
    return width >= kPictureMinSide && width <= kPictureMaxSide && height >= kPictureMinSide &&
           height <= kPictureMaxSide;
}

// Writes the lens and source fields of a picture without a trailer into a
// record whose presets the default presentations have already filled: a
// lens circle of radius 240 in a reference image 480 pixels high.
void SetPictureLensDefaults(CameraRecord* record, int width, int height, int callerId);

struct SnapFramePlacement {
    int left;
    int top;
    int width;
    int height;
    int maximized;
};

// The picture viewer frame's placement: the stored one when it lies on a
// screen of the given size and is at least 400 x 350, else 3/4 x 4/5 of
// the screen, a tenth of that size from the top left corner.
SnapFramePlacement FitSnapFramePlacement(const SnapFramePlacement* stored, int screenWidth, int screenHeight);
