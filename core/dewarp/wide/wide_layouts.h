// How the output of a 180/90-degree lens view is divided by `wideMode`.
//
//   mode 0: 3 the whole panorama window (top-left), 0, 1, 2 sub-views
//   mode 1: the whole output is the panorama window (sub-view 3)
//   mode 2: 0, 1, 2, 3 sub-views
//   mode 3: the whole source picture, no dewarping
//   mode 4: sub-view 4 fills the whole output
//   mode 5: 1 a band of the panorama over the bottom half; 0, 3 sub-views above
//   mode 6: the source picture as an inset (top-left), 0, 1, 2 sub-views
//
// Quadrants are W/2 x H/2: 3 top-left, 0 top-right, 1 bottom-left,
// 2 bottom-right. Regions are given in map and output memory rows, which
// run bottom-up (memory row 0 is the bottom row of the picture).
#pragma once

constexpr int kWideModeCount = 7;

struct WideRegion {
    int left;
    int bottom;  // memory row of the region's bottom row
    int width;
    int height;
};

// Cell and sub-view size of a 180/90 view: W x H in mode 1, else W/2 x H/2.
void WideSubViewSize(int wideMode, int outputWidth, int outputHeight, int* width, int* height);

// The region that sub-view `index` covers in `wideMode`, clipped to the
// output; false when the mode does not show the sub-view. Map builders
// write exactly this region and the sub-view renderer renders it.
bool WideSubViewRegion(int wideMode, int index, int outputWidth, int outputHeight, int cellWidth, int cellHeight,
                       WideRegion* region);

// Bit n set when the mode shows sub-view n.
unsigned WideShownSubViews(int wideMode);

// True when sub-view `index` shows the panorama (its window or band) rather
// than a preset: always without `wideAnglePresets`, else the window of
// modes 1 and 0 (sub-view 3) and the band of mode 5 (sub-view 1).
bool WideSubViewIsPanorama(int wideMode, int index, bool wideAnglePresets);

// The source picture's part of the output: the whole output in mode 3, the
// top-left cell in mode 6; false for the other modes.
bool WideSourceRegion(int wideMode, int outputWidth, int outputHeight, int cellWidth, int cellHeight,
                      WideRegion* region);

// A full rebuild of a 180/90 view marks the sub-views of its mode dirty;
// true when the preset check follows (every mode but 1).
bool WideMarkSubViewsForRebuild(int wideMode, int dirty[6]);

// Clears the flags of sub-views that the mode does not show.
void WideClearHiddenSubViews(int wideMode, int dirty[6]);

// The sub-views rebuilt (when dirty) and rendered, in order; returns the count.
int WideRenderOrder(int wideMode, int order[6]);

// What a frame update does for a 180/90 view.
enum WideUpdatePath {
    kWideSourcePath,   // mode 3: whole-source map and render
    kWideInsetPath,    // mode 6: source inset map, then the sub-views
    kWideSubViewPath,  // the others: dirty sub-views, then the whole output
};
WideUpdatePath WideUpdatePathOf(int wideMode);
