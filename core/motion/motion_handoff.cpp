#include "core/motion/motion_handoff.h"

#include "core/motion/event_library.h"
#include "core/motion/motion_frame.h"
#include "core/startup/core_state.h"

void StartViewMotionDetection(ViewContext& view, bool hostForbidsMotion) {
    if (!g_dvrRecording || !view.record.motionRecording || hostForbidsMotion) return;
    AttachViewMotionDetector(view);
}

MotionVerdict DetectViewMotion(ViewContext& view) {
    MotionVerdict verdict;
    MotionDetector* detector = view.motionDetector;
    if (!detector) return verdict;
    verdict.detecting = true;
    verdict.motionFlag = DetectMotion(detector, view.currentFrame);
    if (detector->sizeRefused) verdict.statusText = kMotionSizeText;
    return verdict;
}

bool ViewEventLibraryWanted(const ViewContext& view, const MotionVerdict& verdict) {
    return view.record.eventOn && verdict.detecting && verdict.motionFlag == kMotionDetected && view.eventModule &&
           view.eventProc;
}

int CallViewEventLibrary(ViewContext& view, const MotionVerdict& verdict, const uint8_t* jpeg, size_t length) {
    if (!ViewEventLibraryWanted(view, verdict) || !jpeg || length > 0x7fffffff) return 0;
    view.eventProc(&view.record, kEventMotion, jpeg, static_cast<int>(length));
    return 1;
}

int AttachViewMotionDetector(ViewContext& view) {
    if (view.motionDetector) return 1;
    // Made outside the mutex: reading the mask file takes time.
    MotionDetector* detector = CreateMotionDetector(&view);
    if (!detector) return 0;
    WithViewMutex(view, [&] {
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
    delete detector;
}
