// What a capture thread does about motion: at its start it makes the view's
// detector and loads the event library; for every frame it detects motion
// while it holds the view mutex, and after releasing it queues the frame
// for the event library and asks whether the frame is to be recorded; at
// its stop the detector and the library go.
//
// The view window's commands change the detector while the thread runs;
// they swap it under the view mutex, and the thread reads the detector only
// inside it, so the steps after the mutex work from the MotionVerdict.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/motion/motion_detector.h"
#include "core/view/view_context.h"
#include "core/view/view_lock.h"

// What detection found for one frame.
struct MotionVerdict {
    bool detecting = false;            // the view had a detector for this frame
    int motionFlag = kMotionNone;      // kMotionNone, kMotionDetected or kMotionFirstFrame
    const char* statusText = nullptr;  // a fixed English text for status line kMotionStatusLine
};

// Start of a capture thread: makes the view's detector when the recording
// switch is on, the record asks for motion-triggered recording and the host
// block does not forbid it (its int32 at offset 20). Leaves an existing
// detector as it is.
void StartViewMotionDetection(ViewContext& view, bool hostForbidsMotion);

// Per frame, with the view mutex held and currentFrame the new frame:
// detection when the view has a detector (outlining the changed regions
// into currentFrame while gfMotionBlock is 1).
MotionVerdict DetectViewMotion(ViewContext& view);

// Whether the frame goes to the event library: eventOn is set, the frame
// has motion (kMotionDetected) and the view has its event function.
bool ViewEventLibraryWanted(const ViewContext& view, const MotionVerdict& verdict);

// Per frame, after the view mutex is released: the event function is
// called with (the view's record, 1, jpeg, length) when the frame is
// wanted, by the view's event worker (made here with the first frame), so
// that showing and recording never wait for the library. Under the view
// mutex, so a library unloaded under it is never handed another frame. 1
// when the frame was queued; `dropped` gets the frames the worker has
// dropped so far.
int QueueViewEvent(ViewContext& view, const MotionVerdict& verdict, const uint8_t* jpeg, size_t length,
                   long* dropped = nullptr);
// Waits until the view's event worker has made every call queued so far
// (true at once without a worker); false after timeoutMs.
bool WaitViewEventCalls(ViewContext& view, DWORD timeoutMs);

// The motion side of the recording decision: a view without a detector
// records every frame; with one, frames with motion and the first frame.
inline bool MotionAllowsRecording(const MotionVerdict& verdict) {
    return !verdict.detecting || verdict.motionFlag != kMotionNone;
}

// The view's commands 2602 and 2601 and the camera stop: a detector is
// made for (or taken from) the view under its mutex. Attach returns 1 when
// the view has a detector afterwards.
int AttachViewMotionDetector(ViewContext& view);
void DeleteViewMotionDetector(ViewContext& view);

// Runs f while holding the view mutex (when the view has one).
template <typename F>
void WithViewMutex(ViewContext& view, F f) {
    ViewLock lock(&view);
    f();
}
