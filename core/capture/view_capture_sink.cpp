#include "core/capture/view_capture_sink.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>

#include "core/calib/mask_zone_editor.h"
#include "core/capture/camera_window_table.h"
#include "core/dewarp/lens_geometry.h"
#include "core/dewarp/view_dewarp.h"
#include "core/dvr/dvr_file.h"
#include "core/motion/event_library.h"
#include "core/motion/motion_frame.h"
#include "core/motion/motion_handoff.h"
#include "core/picture/dib_blocks.h"
#include "core/picture/jpeg_bridge.h"
#include "core/picture/jpeg_mask.h"
#include "core/startup/caller_id.h"
#include "core/startup/core_state.h"
#include "core/startup/text_loaders.h"
#include "core/view/status_lines.h"
#include "core/view/view_buffers.h"
#include "core/view/view_calls.h"
#include "core/view/view_capture.h"
#include "core/view/view_context.h"
#include "core/view/view_lock.h"

namespace {

constexpr int kMinFrameSide = 100;
constexpr int kMaxFrameSide = 32000;
constexpr int kAutoPanCommand = 2025;
// The browser control: its views show pictures but neither detect nor
// record in the server-push kind.

template <size_t N>
bool OneOf(int value, const int (&list)[N]) {
    for (int v : list)
        if (v == value) return true;
    return false;
}

bool SideAllowed(int side) { return side >= kMinFrameSide && side <= kMaxFrameSide; }

// An image that is no longer the view's: every lock it holds goes, so it can
// be decoded into again.
void UnlockFully(DibHandle image) {
    if (!image) return;
    while (GlobalUnlock(image)) {
    }
}

// The sub-view that automatic panning turns, by 360 view mode; -1 none.
int AutoPanSubView(int viewMode360) {
    switch (viewMode360) {
        case 2:
        case 4: return 4;
        case 7:
        case 8: return 3;
        case 9:
        case 10: return 5;
        case 1:
        case 3:
        case 5:
        case 6: return -1;
        default: return 3;
    }
}

bool RecordingAllowed() { return g_dvrRecording != 0 && !HostForbidsRecording(); }

static_assert(sizeof(DVRFileObject::recordingName) >= kRecordingNameSize);

}  // namespace

void AutoPanView(ViewContext& view) {
    const int lens = view.record.lensType;
    if (view.autoPanDisabled == 1 || lens == 8 || lens == 9 || view.record.autoPanSpeed == 0) return;
    const int subView = AutoPanSubView(view.record.viewMode360);
    if (subView < 0) return;
    MYZENTRIMoveViewPosition(&view, kAutoPanCommand, subView, static_cast<double>(view.record.autoPanSpeed));
    RefreshSubView(&view, subView);
}

bool FrameSizeAllowed(CaptureKind kind, int cameraType, int width, int height) {
    if (kind == CaptureKind::JpegLengthPoll) {
        switch (cameraType) {
            case 16: return OneOf(width, {1280, 640}) && OneOf(height, {1024, 480, 960});
            case 17: return OneOf(width, {1600, 800}) && OneOf(height, {1200, 600});
            case 18: return OneOf(width, {2048, 1024}) && OneOf(height, {1536, 768});
            case 19:
            case 90: return OneOf(width, {720, 640}) && OneOf(height, {480});
            case 20: return OneOf(width, {1280, 1376}) && OneOf(height, {1024, 1032, 960});
            case 61: return OneOf(width, {2560, 640}) && OneOf(height, {1920, 480, 960});
            default: break;
        }
    }
    return SideAllowed(width) && SideAllowed(height);
}

HandOffResult ViewCaptureSink::HandOffFrame(ViewContext& view, const uint8_t* jpeg, size_t length) {
    // Dialogs that work on the view hold the thread here, holding no lock,
    // and wait for a hand-off under way to finish.
    const HandOffScope handOff(&view);
    if (view.stopRequest || length > 0x7FFFFFFF) return HandOffResult::Dropped;
    const int32_t n = static_cast<int32_t>(length);
    ForgetMask();
    maskWanted_ = ViewMaskWanted(&view);

    if (PerFrameKind() && view.frameCallback) view.frameCallback(&view, jpeg, n);

    // Background recording without a detector: nothing is shown, so nothing
    // is decoded (unless the recording must hide privacy zones).
    if (GetCallerId() == 0 && g_backgroundMode && !view.motionDetector && !maskWanted_) {
        if (!CheckJPEGBuffer(jpeg, n)) return HandOffResult::Dropped;
        Record(view, jpeg, length, true);
        ++framesHandedOn_;
        FrameDone(view, MotionVerdict{}, jpeg, length);
        return HandOffResult::Shown;
    }
    return HandOffDecoded(view, jpeg, length);
}

HandOffResult ViewCaptureSink::HandOffDecoded(ViewContext& view, const uint8_t* jpeg, size_t length) {
    const int32_t n = static_cast<int32_t>(length);
    // Decoded outside the mutex into the view's spare image, so rendering
    // and the window's resize never wait for the decoder.
    if (!DecodeJPEGBufferInto(jpeg, n, &view.decodeSlot)) return HandOffResult::Dropped;
    if (view.stopRequest) return HandOffResult::Dropped;

    const bool browser = GetCallerId() == kBrowserCallerId;
    const bool push = kind_ == CaptureKind::MjpegPush;
    ViewLock mutex(&view);
    {
        LockedDib decoded(view.decodeSlot);
        if (!decoded.valid() ||
            !FrameSizeAllowed(kind_, view.record.cameraType, decoded.layout().width, decoded.layout().height))
            return HandOffResult::Dropped;
    }
    // The oldest frame is not freed but decoded into next time: a camera's
    // frames keep their size, and a fresh image costs more to fault in than
    // to decode.
    DibHandle spare = view.previousFrame;
    view.previousFrame = nullptr;
    if (!MakeFrameCurrent(&view, view.decodeSlot)) {
        view.previousFrame = spare;
        return HandOffResult::Dropped;
    }
    UnlockFully(spare);
    view.decodeSlot = spare;
    if (PerFrameKind()) DispatchMessages(view);

    // Background mode with a detector (or zones to hide): detection and
    // recording, nothing shown.
    if (GetCallerId() == 0 && g_backgroundMode && (view.motionDetector || maskWanted_)) {
        const MotionVerdict verdict = DetectViewMotion(view);
        MaskFrame(view);
        Record(view, jpeg, length, MotionAllowsRecording(verdict));
        ++framesHandedOn_;
        mutex.Release();
        FrameDone(view, verdict, jpeg, length);
        return HandOffResult::Shown;
    }

    if (firstFrame_) {
        firstFrame_ = false;
        const int subViews = kind_ == CaptureKind::JpegClosePoll ? 4 : kSubViewCount;
        for (int i = 0; i < subViews; ++i) LoadSubViewPTZ(&view, i);
        if (PerFrameKind() && view.stopRequest) return HandOffResult::Dropped;
    }

    AutoPanView(view);

    MotionVerdict verdict;
    if (!(push && browser)) verdict = DetectViewMotion(view);
    MaskFrame(view);

    UpdatePanorama(&view);
    const bool eventGone = ViewEventLibraryGone(view);
    mutex.Release();
    // A library that faulted (in any view) is turned off, and one that ended
    // the thread of its call is left behind; the camera goes on.
    if (eventGone) DropViewEventLibrary(view);
    ShowPicture(view);
    if (verdict.statusText && view.viewWindow) {
        wchar_t text[80] = {};
        MultiByteToWideChar(CP_ACP, 0, verdict.statusText, -1, text, 79);
        DrawViewLabel(view.viewWindow, text, kMotionStatusLine);
    }
    if (kind_ == CaptureKind::JpegClosePoll) {
        DispatchMessages(view);
        if (view.stopRequest) return HandOffResult::Dropped;
    }
    ++framesHandedOn_;

    if (!(push && browser)) {
        CallEventLibrary(view, verdict, jpeg, length);
        Record(view, jpeg, length, MotionAllowsRecording(verdict));
        DrawEventBacklog(view);
    }
    FrameDone(view, verdict, jpeg, length);
    return HandOffResult::Shown;
}

void ViewCaptureSink::ShowPicture(ViewContext& view) {
    Repaint(view);
    DrawResolutionLines(view);
}

// A frame of another size than the record names is shown, with the lines
// that ask for the right size over it.
void ViewCaptureSink::DrawResolutionLines(ViewContext& view) {
    const CameraRecord& r = view.record;
    // RTSP views draw none.
    if (IsPlainLens(r.lensType) || kind_ == CaptureKind::Rtsp) return;
    if (view.frameWidth == r.sourceWidth && view.frameHeight == r.sourceHeight) return;
    HWND window = view.viewWindow;
    if (!window) return;
    wchar_t text[64];
    DrawViewLabel(window, L"Bad Image Source Resolution !", -1);
    DrawViewLabel(window, L"Please Set image size to", 0);
    std::swprintf(text, 64, L"Width = %d,  Height = %d", r.sourceWidth, r.sourceHeight);
    DrawViewLabel(window, text, 1);
    if (kind_ == CaptureKind::JpegLengthPoll) return;
    DrawViewLabel(window, kind_ == CaptureKind::MjpegPush ? L"Current Resolution :" : L"Current size is :", 2);
    std::swprintf(text, 64, L"Width = %d,  Height = %d", view.frameWidth, view.frameHeight);
    DrawViewLabel(window, text, 3);
}

// The hourly DVR file takes the frame when recording is on, the host allows
// it, motion asks for it (or there is no detector), and no other view of
// the same camera records already.
void ViewCaptureSink::Record(ViewContext& view, const uint8_t* jpeg, size_t length, bool motionAllows) {
    if (!RecordingAllowed() || !motionAllows || !CameraWindowMayRecord(view) || !view.dvrFile) return;
    const uint8_t* frame = nullptr;
    size_t frameLength = 0;
    if (!OutgoingFrame(view, jpeg, length, &frame, &frameLength) || frameLength > 0x7FFFFFFF) return;
    // The name may have changed with another view's camera since the file
    // was opened; it counts from the next file on.
    CameraWindowRecordingName(view, view.dvrFile->recordingName, sizeof view.dvrFile->recordingName);
    RecordDVRFrame(&view, frame, static_cast<int>(frameLength));
}

void ViewCaptureSink::CallEventLibrary(ViewContext& view, const MotionVerdict& verdict, const uint8_t* jpeg,
                                       size_t length) {
    // A library left behind in a call is taken again once that call has
    // returned, on the first motion frame after.
    if (verdict.detecting && verdict.motionFlag == kMotionDetected) RetakeViewEventLibrary(view);
    if (!ViewEventLibraryWanted(view, verdict)) return;
    const uint8_t* frame = nullptr;
    size_t frameLength = 0;
    if (!OutgoingFrame(view, jpeg, length, &frame, &frameLength)) return;
    // The library's own thread calls it; this thread only queues the frame.
    long dropped = 0;
    if (QueueViewEvent(view, verdict, frame, frameLength, &dropped) && dropped != eventDropped_) {
        eventDropped_ = dropped;
        lastEventDrop_ = GetTickCount();
    }
}

// While the library drops frames, and for a while after, the view says how
// many motion frames it did not get.
void ViewCaptureSink::DrawEventBacklog(ViewContext& view) {
    HWND window = view.viewWindow;
    if (!window || eventDropped_ == 0 || GetTickCount() - lastEventDrop_ > kEventBacklogShownMs) return;
    // What became of the library itself goes first on its line.
    if (view.eventNotice) return;
    char text[80];
    std::snprintf(text, sizeof text, kEventBacklogText, eventDropped_);
    DrawViewTextA(window, text, kEventBacklogLine);
}

void ViewCaptureSink::ForgetMask() {
    maskWanted_ = false;
    masked_ = false;
    outgoing_ = Outgoing::notMade;
}

void ViewCaptureSink::MaskFrame(ViewContext& view) { masked_ = ApplyViewMaskZones(&view, nullptr, &appliedMask_); }

bool ViewCaptureSink::OutgoingFrame(ViewContext& view, const uint8_t* jpeg, size_t length, const uint8_t** out,
                                    size_t* outLength) {
    if (!masked_) {
        // Zones wanted but not hidden in this frame (it could not be
        // masked): the camera's picture goes nowhere.
        if (maskWanted_) return false;
        // A camera's frame that claims to carry a mask was not masked here:
        // the player must not take its word for it.
        if (outgoing_ == Outgoing::notMade)
            outgoing_ = !FindRecordedMask(jpeg, length, nullptr) ? Outgoing::asSent
                        : masker_.StripMark(jpeg, length)       ? Outgoing::made
                                                                : Outgoing::failed;
        if (outgoing_ == Outgoing::failed) return false;
        *out = outgoing_ == Outgoing::made ? masker_.data() : jpeg;
        *outLength = outgoing_ == Outgoing::made ? masker_.size() : length;
        return true;
    }
    if (outgoing_ == Outgoing::notMade) {
        // The frame the view shows, zones hidden; the camera's coded blocks
        // wherever no zone reaches.
        const PicturePixels picture{view.sourceBits, view.sourceStride, true, view.frameWidth, view.frameHeight};
        const PictureZones zones{appliedMask_.width, appliedMask_.height, appliedMask_.columnWidths,
                                 appliedMask_.rowHeights, appliedMask_.cells};
        uint8_t packed[kMaskPackedBytes];
        PackMaskCells(appliedMask_.cells, packed);
        outgoing_ = masker_.Mask(jpeg, length, picture, zones, appliedMask_.type, packed) ? Outgoing::made
                                                                                          : Outgoing::failed;
    }
    if (outgoing_ != Outgoing::made) return false;
    *out = masker_.data();
    *outLength = masker_.size();
    return true;
}

void ViewCaptureSink::ShowStatus(ViewContext& view, const StatusLine& status) {
    HWND window = view.viewWindow;
    if (!window) return;
    if (status.textId == 0) {
        DrawViewTextA(window, status.text, status.line);
        return;
    }
    // Loaded here rather than through the shared loaders: their buffers are
    // the window thread's, and every capture thread draws at the same time.
    wchar_t text[kResTextMax + 1] = {};
    if (g_languageLibrary) LoadStringW(g_languageLibrary, static_cast<UINT>(status.textId), text, kResTextMax);
    DrawViewText(window, text, status.line);
}

void ViewCaptureSink::Repaint(ViewContext& view) {
    if (HWND window = view.viewWindow) {
        InvalidateRect(window, nullptr, FALSE);
        UpdateWindow(window);
    }
}
