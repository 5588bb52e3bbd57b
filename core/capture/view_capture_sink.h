// The capture sink of a live view: hands each JPEG the loop finds to the
// view (decode, swap into the view's frames under its mutex, motion,
// automatic panning, rendering, repaint, resolution lines, event library,
// recording) and draws the loop's status lines on the view window.
//
// Locking: the view mutex is held from the swap until the panorama is
// rendered; the repaint, the status lines and the event call run after it
// is released, and nothing is sent to another thread while it is held. On
// the background paths (no picture shown) it is held through detection and
// the recording of the frame.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/calib/mask_zones.h"
#include "core/capture/capture_kind.h"
#include "core/capture/capture_sink.h"
#include "core/motion/motion_handoff.h"
#include "core/picture/jpeg_mask.h"

struct ViewContext;

// The status line that counts the motion frames the event library did not
// get because it fell behind, shown while frames are dropped and for a
// while after the last one.
constexpr int kEventBacklogLine = -2;
inline constexpr char kEventBacklogText[] = "Event Library Behind: %ld Motion Frames Dropped";
constexpr unsigned long kEventBacklogShownMs = 10000;

// Sizes a frame may have: each side 100..32000, or, for some cameras of the
// Content-Length kind, only the sizes their type is known to send.
bool FrameSizeAllowed(CaptureKind kind, int cameraType, int width, int height);

// Automatic panning of one frame, with the view mutex held: the sub-view
// that the 360 view mode turns moves by autoPanSpeed, unless panning is off
// or the lens is a 180 or 90-degree one.
void AutoPanView(ViewContext& view);

class ViewCaptureSink : public CaptureSink {
public:
    explicit ViewCaptureSink(CaptureKind kind) : kind_(kind) {}

    HandOffResult HandOffFrame(ViewContext& view, const uint8_t* jpeg, size_t length) override;
    void ShowStatus(ViewContext& view, const StatusLine& status) override;
    void Repaint(ViewContext& view) override;

    // Frames shown or recorded since the thread started (for the benchmark).
    long framesHandedOn() const { return framesHandedOn_; }
    // Motion frames the event library's worker dropped, as last seen.
    long eventFramesDropped() const { return eventDropped_; }
    // How the last frame with privacy zones was made for others.
    JpegMasker::Way maskWay() const { return masker_.way(); }

protected:
    // A frame has gone the whole road: shown (or recorded in the background)
    // with the motion verdict it had. Nothing by default; an observer's
    // sink (a test, a benchmark) takes it.
    virtual void FrameDone(ViewContext& view, const MotionVerdict& verdict, const uint8_t* jpeg, size_t length) {}

private:
    bool PerFrameKind() const { return kind_ != CaptureKind::MjpegPush; }
    HandOffResult HandOffDecoded(ViewContext& view, const uint8_t* jpeg, size_t length);
    void ShowPicture(ViewContext& view);
    void DrawResolutionLines(ViewContext& view);
    void Record(ViewContext& view, const uint8_t* jpeg, size_t length, bool motionAllows);
    void CallEventLibrary(ViewContext& view, const MotionVerdict& verdict, const uint8_t* jpeg, size_t length);
    void DrawEventBacklog(ViewContext& view);
    // The frame's bytes for the recording and the event library: the
    // camera's own, or, for a camera with privacy zones, the frame with the
    // zones hidden. False when no such frame can be had: then nobody gets
    // the frame.
    bool OutgoingFrame(ViewContext& view, const uint8_t* jpeg, size_t length, const uint8_t** out, size_t* outLength);
    // Starts a frame's hand-off: what the mask did to the last frame no
    // longer counts.
    void ForgetMask();
    // With the view mutex held and the new frame current.
    void MaskFrame(ViewContext& view);

    CaptureKind kind_;
    bool firstFrame_ = true;
    long framesHandedOn_ = 0;
    // Motion frames the event library's worker has dropped, and when the
    // count last grew (GetTickCount).
    long eventDropped_ = 0;
    unsigned long lastEventDrop_ = 0;
    // The current frame's privacy zones: wanted (the record asks for them),
    // hidden in the picture (with the grid, type and cells applied), and
    // the frame made for others from it (once per frame).
    bool maskWanted_ = false;
    bool masked_ = false;
    MaskZoneState appliedMask_{};
    enum class Outgoing { notMade, asSent, made, failed };
    Outgoing outgoing_ = Outgoing::notMade;
    JpegMasker masker_;
};
