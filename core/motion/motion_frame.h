// The motion detector of a view: its creation, its mask file and detection
// on the view's DibHandle frames.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/motion/motion_detector.h"
#include "core/view/view_context.h"

// Status line on which a frame of another size is reported.
constexpr int kMotionStatusLine = 2;
inline constexpr char kMotionSizeText[] = "Bad Image Size For Motion Detector";

// A new detector for the view and its record, or null when memory runs
// out: the record's motionSensitivity outside 2..80 becomes 15 first, and
// the camera's mask file is read.
MotionDetector* CreateMotionDetector(ViewContext* view);

// Drops the detector's mask, then reads the camera's mask file when the
// record has a mask file name (MotionMaskFileName). A missing, cut short or
// foreign file (another camera type, a size outside the limits, block
// counts that do not fit the size) leaves no mask.
void LoadMotionMask(MotionDetector* detector);

// Runs detection on a 24-bit frame (MotionDetector::DetectFrame), drawing
// the changed regions into it while gfMotionBlock is 1. motionFlag 0
// without a frame or when it cannot be locked. Returns motionFlag.
int DetectMotion(MotionDetector* detector, DibHandle frame);

// The editor's preview: `target` becomes `source` with the masked blocks
// shaded, when both are 24-bit pictures of the size the mask grid was made
// for. 1 when done.
int ShadeMaskedBlocks(DibHandle target, DibHandle source, const uint8_t* cells, int columns, int rows);

// "<core library's folder>\Temp\<macText>" for a record with a mask file
// name; false otherwise.
bool MotionMaskPath(const CameraRecord& record, char* out, size_t outSize);

// Writes the mask file of the record's camera for a frame of width x
// height (cells: columns x rows of it, top row first), making the Temp
// folder when missing. The file is written whole beside the earlier one and
// takes its place in one step (ReplaceWholeFile). False when the record has
// no mask file name or the file cannot be written whole; then *error (when
// given) holds what the system said, an earlier file of the camera is as it
// was and nothing else is left.
bool WriteMotionMaskFile(const CameraRecord& record, int width, int height, const uint8_t* cells,
                         DWORD* error = nullptr);

// Removes the mask file of the record's camera. True when no such file is
// left (a record without a mask file name has none); false when it is
// still there, with what the system said in *error (when given).
bool DeleteMotionMaskFile(const CameraRecord& record, DWORD* error = nullptr);
