/*
 * Connects a capture thread to its view's motion detector and event worker. The detector pointer
 * is only installed, read or removed under the view mutex, while slow work such as building a
 * detector, deleting one or waiting on the worker runs outside it. Per frame, DetectViewMotion
 * produces a MotionVerdict that QueueViewEvent and the recording decision then use without
 * touching the detector.
 */
#include "core/motion/motion_handoff.h"

#include <new>

#include "core/motion/event_worker.h"
#include "core/motion/motion_frame.h"
#include "core/startup/core_state.h"

void StartViewMotionDetection(ViewContext& view, bool hostForbidsMotion) {
    if (!g_dvrRecording || !view.record.motionRecording || hostForbidsMotion) return;
    AttachViewMotionDetector(view);
}

MotionVerdict DetectViewMotion(ViewContext& view) {
    MotionVerdict verdict;
    MotionDetector* detector = view.motionDetector;
    // With no detector, the verdict keeps detecting false, so MotionAllowsRecording records every
    // frame.
    if (!detector) return verdict;
    verdict.detecting = true;
    verdict.motionFlag = DetectMotion(detector, view.currentFrame);
    // Said on every frame until the size is back, not on the change only.
    if (detector->sizeRefused || detector->sizeOff) verdict.statusText = kMotionSizeText;
    return verdict;
}

bool ViewEventLibraryWanted(const ViewContext& view, const MotionVerdict& verdict) {
    return view.record.eventOn && verdict.detecting && verdict.motionFlag == kMotionDetected && view.eventModule &&
           view.eventProc;
}

int QueueViewEvent(ViewContext& view, const MotionVerdict& verdict, const uint8_t* jpeg, size_t length,
                   long* dropped) {
    ViewLock lock(&view);
    // Lengths above 0x7fffffff are refused, so the queued length always fits a signed 32-bit
    // value.
    if (!ViewEventLibraryWanted(view, verdict) || !jpeg || length > 0x7fffffff) return 0;
    if (!view.eventWorker) {
        auto* worker = new (std::nothrow) EventWorker(view.eventModule);
        if (!worker) return 0;
        // A worker that failed to start is ended at once and not stored, so the next wanted frame
        // tries to make one again.
        if (!worker->valid()) {
            EventWorker::Finish(worker, nullptr, 0);
            return 0;
        }
        view.eventWorker = worker;
    }
    const bool queued = view.eventWorker->Queue(view.eventProc, view.record, jpeg, length);
    // The drop count is reported even when this frame could not be queued.
    if (dropped) *dropped = view.eventWorker->dropped();
    return queued ? 1 : 0;
}

bool WaitViewEventCalls(ViewContext& view, DWORD timeoutMs) {
    EventWorker* worker = nullptr;
    // The pointer is read under the mutex and waited on outside it, so the wait holds no lock.
    WithViewMutex(view, [&] { worker = view.eventWorker; });
    // The worker lives until the library is unloaded, which the caller does
    // not do while it waits here.
    return !worker || worker->WaitIdle(timeoutMs);
}

int AttachViewMotionDetector(ViewContext& view) {
    if (view.motionDetector) return 1;
    // Made outside the mutex: reading the mask file takes time.
    MotionDetector* detector = CreateMotionDetector(&view);
    if (!detector) return 0;
    WithViewMutex(view, [&] {
        // Another thread may have attached a detector meanwhile. That one is kept, and the one
        // made here is deleted below.
        if (!view.motionDetector) {
            view.motionDetector = detector;
            detector = nullptr;
        }
    });
    delete detector;
    return 1;
}

void DeleteViewMotionDetector(ViewContext& view) {
    MotionDetector* detector = nullptr;
    WithViewMutex(view, [&] {
        detector = view.motionDetector;
        view.motionDetector = nullptr;
    });
    // Freed only after it has been taken out of the view, so the capture thread can no longer
    // reach it. Deleting null is a no-op.
    delete detector;
}
