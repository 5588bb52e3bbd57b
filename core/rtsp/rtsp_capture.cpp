#include "core/rtsp/rtsp_capture.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>

#include "core/calib/mask_zone_editor.h"
#include "core/capture/camera_credential.h"
#include "core/capture/camera_socket.h"
#include "core/capture/capture_loop.h"
#include "core/capture/capture_loops.h"
#include "core/capture/capture_threads.h"
#include "core/capture/view_capture_sink.h"
#include "core/motion/event_library.h"
#include "core/motion/motion_handoff.h"
#include "core/rtsp/debug_trace.h"
#include "core/rtsp/rtsp_stream.h"
#include "core/rtsp/rtsp_url.h"
#include "core/rtsp/video_decoder.h"
#include "core/startup/core_state.h"
#include "core/view/view_context.h"
#include "core/view/view_window.h"

namespace {

// No critical-error, fault or open-file boxes on a capture thread.
constexpr DWORD kCaptureErrorMode = SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX;
constexpr int kOpenRetryMs = 3000;    // a camera that could not be opened
constexpr int kStreamRetryMs = 300;   // a stream lost while playing
constexpr int kBusyCheckMs = 200;
// JPEG pictures below this size are not pictures a camera sends; they are
// passed over without counting.
constexpr size_t kMinJpegFrame = 2000;
constexpr int kBadFramesShown = 5;
constexpr size_t kOpenUrlSize = 1024;

bool StartsAsJpeg(const uint8_t* data, size_t n) { return n >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF; }

// What the capture thread sets up before the stream opens (the common
// start of the capture kinds without set-up requests, receive buffer and
// recording, which an RTSP view does not use).
void StartRtspCapture(ViewContext& view) {
    WithViewMutex(view, [&view] { StartViewMaskZones(&view); });
    WithViewMutex(view, [&view] { BuildViewColorTables(&view); });
    view.captureStarted = 1;
    view.pauseState = 0;
    SetIdleSeconds(view, 0);
    ClampRecord(view);
    view.rebuildLevel = 1;
    StartViewMotionDetection(view, HostForbidsRecording());
    LoadViewEventLibrary(view);
}

// What became of one unit of the video stream.
enum class FrameVerdict {
    Shown,    // a picture reached the view (or would have, in a paused view)
    Nothing,  // no picture yet, and nothing wrong (parameter sets, a small JPEG)
    Bad,      // a bad picture: refused, undecodable or of a size not shown
};

// The status line that names a camera's refusal.
void StatusReplyText(int status, char* out, size_t size) {
    out[0] = '\0';
    const char* phrase = nullptr;
    switch (status) {
        case 401: phrase = "Unauthorized"; break;
        case 403: phrase = "Forbidden"; break;
        case 404: phrase = "Not Found"; break;
        case 461: phrase = "Unsupported Transport"; break;
        default:
            if (status >= 300 && status < 400) phrase = "Redirection";
            else if (status >= 400 && status < 500) phrase = "Client Error";
            else if (status >= 500 && status < 600) phrase = "Server Error";
            break;
    }
    if (phrase) std::snprintf(out, size, "RTSP/1.0 %d %s", status, phrase);
}

class RtspCapture {
public:
    RtspCapture(ViewContext& view, CaptureSink& sink, RtspStream& stream, VideoDecoder& decoder)
        : view_(view), sink_(sink), stream_(stream), decoder_(decoder) {}

    void Run() {
        DebugViewTrace("rtspRecvDataThread begin  \n");
        while (!Stopped()) {
            SetSecondCounter(view_, 0);
            if (!OpenAndPlay()) continue;
            Receive();
            stream_.Close();
            decoder_.Close();
            if (Stopped()) break;
            ShowStatusText(view_, sink_, -2, kTextReceivingError);
            sink_.Pause(view_, kStreamRetryMs);
        }
        DebugViewTrace("rtspRecvDataThread end \n");
    }

private:
    bool Stopped() const { return StopRequested(view_); }
    void ZeroCounters() {
        SetIdleSeconds(view_, 0);
        SetSecondCounter(view_, 0);
    }

    // A failed start: the lines of the last attempt go, the reason is
    // shown, and the next attempt waits.
    bool Fail(const char* line0, const char* line1 = nullptr, int line1Id = 0, const char* lineAbove = nullptr) {
        if (Stopped()) return false;
        DebugViewTrace("%s: %s %s\n", view_.rtspUrl, line0, line1 ? line1 : "");
        sink_.Repaint(view_);
        if (lineAbove) ShowStatusText(view_, sink_, -1, lineAbove);
        ShowStatusText(view_, sink_, 0, line0);
        if (line1 && *line1) ShowStatusText(view_, sink_, 1, line1);
        if (line1Id) ShowStatusId(view_, sink_, 1, line1Id);
        ZeroCounters();
        sink_.Pause(view_, kOpenRetryMs);
        return false;
    }
    bool FailWithReply(const char* line0) {
        StatusReplyText(stream_.lastStatus(), replyText_, sizeof replyText_);
        return Fail(line0, replyText_);
    }

    bool OpenAndPlay();
    bool OpenStream();
    RtspOpenResult OpenRedirect();
    bool VideoShowable();
    void WaitForReload();
    void Receive();
    FrameVerdict OnRtpFrame(const RtspPacket& packet);
    FrameVerdict HandleJpegFrame(const uint8_t* data, size_t n);
    void CountBadPicture();

    ViewContext& view_;
    CaptureSink& sink_;
    RtspStream& stream_;
    VideoDecoder& decoder_;
    int badFrames_ = 0;
    char replyText_[64] = {};
};

bool RtspCapture::OpenAndPlay() {
    ZeroCounters();
    if (!stream_.LibrariesLoaded()) return Fail(kTextRtspClientFailed, kTextRtspNoLibraries);
    ShowStatusId(view_, sink_, 1, kTextConnecting);
    if (!OpenStream()) return false;
    ShowStatusText(view_, sink_, 0, kTextRtspOpened);
    if (!VideoShowable()) {
        WaitForReload();
        return false;
    }
    if (stream_.Play() < 0) {
        stream_.Close();
        decoder_.Close();
        return Fail(kTextRtspPlayFailed);
    }
    ZeroCounters();
    badFrames_ = 0;
    return true;
}

// H.264 and MPEG-4 pictures are decoded, JPEG pictures take the hand-off of
// the HTTP cameras; a stream of any other video (or one whose decoder
// cannot be opened) is closed again with a word on the status lines.
bool RtspCapture::VideoShowable() {
    const RtspVideoCodec codec = stream_.videoCodec();
    if (codec == RtspVideoCodec::Jpeg) return true;
    if ((codec == RtspVideoCodec::H264 || codec == RtspVideoCodec::Mpeg4) && decoder_.Open(stream_.videoParameters()))
        return true;
    char format[64];
    std::snprintf(format, sizeof format, "%s%s", kTextRtspVideoFormat, stream_.videoCodecName());
    DebugViewTrace("%s: %s\n", view_.rtspUrl, format);
    stream_.Close();
    decoder_.Close();
    if (Stopped()) return false;
    sink_.Repaint(view_);
    ShowStatusId(view_, sink_, 0, kTextBadPictureFormat);
    ShowStatusText(view_, sink_, 1, format);
    return false;
}

// A camera whose pictures cannot be shown is not asked again and again:
// the view's watchdog, which sees no picture, reloads it after its time
// like a silent camera, and the new thread tries once more.
void RtspCapture::WaitForReload() {
    while (!Stopped()) {
        SetSecondCounter(view_, 0);
        sink_.DispatchMessages(view_);
        sink_.Pause(view_, kBusyCheckMs);
    }
}

// OPTIONS, DESCRIBE and SETUP, at the address the host resolved to, with
// the camera's account when it has one.
bool RtspCapture::OpenStream() {
    const std::string_view url(view_.rtspUrl, strnlen(view_.rtspUrl, sizeof view_.rtspUrl));
    std::string_view host;
    if (!RtspUrlHost(url, &host)) return Fail(kTextRtspClientFailed);
    in_addr address{};
    const NetResult resolved = ResolveCameraHost(view_, host, &address);
    if (resolved == NetResult::Stopped) return false;
    if (resolved != NetResult::Done) return Fail(kTextRtspOptionsFailed, nullptr, kTextConnectFailed, kTextBadIp);
    char addressText[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address, addressText, sizeof addressText);

    char openUrl[kOpenUrlSize];
    size_t length = 0;
    {
        CameraAccount account;
        DecodeCameraAccount(view_, &account);
        length = BuildRtspOpenUrl(url, addressText, account.user, account.password, openUrl, sizeof openUrl);
    }
    if (length == 0) {
        WipeCredential(openUrl, sizeof openUrl);
        return Fail(kTextRtspClientFailed);
    }
    RtspOpenResult result = stream_.Open(openUrl);
    WipeCredential(openUrl, sizeof openUrl);
    if (result == RtspOpenResult::Redirected) result = OpenRedirect();
    switch (result) {
        case RtspOpenResult::Opened: return true;
        case RtspOpenResult::Stopped: return false;
        case RtspOpenResult::NoLibraries: return Fail(kTextRtspClientFailed, kTextRtspNoLibraries);
        case RtspOpenResult::Unreachable: return Fail(kTextRtspOptionsFailed, nullptr, kTextConnectFailed);
        case RtspOpenResult::OptionsFailed: return FailWithReply(kTextRtspOptionsFailed);
        case RtspOpenResult::DescribeFailed: return FailWithReply(kTextRtspDescribeFailed);
        case RtspOpenResult::SessionFailed: return Fail(kTextRtspSessionFailed);
        case RtspOpenResult::NoStream: return FailWithReply(kTextRtspNoStream);
        case RtspOpenResult::Redirected: break;
    }
    return Fail(kTextRtspSessionFailed);
}

// The camera sent the client to another host or port: it is followed there
// without the camera's account, which goes only to the camera's own address.
RtspOpenResult RtspCapture::OpenRedirect() {
    char target[kOpenUrlSize];
    const int n = std::snprintf(target, sizeof target, "%s", stream_.redirectUrl());
    std::string_view host;
    if (n <= 0 || static_cast<size_t>(n) >= sizeof target ||
        !RtspUrlHost(std::string_view(target, static_cast<size_t>(n)), &host))
        return RtspOpenResult::DescribeFailed;
    in_addr address{};
    const NetResult resolved = ResolveCameraHost(view_, host, &address);
    if (resolved == NetResult::Stopped) return RtspOpenResult::Stopped;
    if (resolved != NetResult::Done) return RtspOpenResult::Unreachable;
    char addressText[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address, addressText, sizeof addressText);
    char openUrl[kOpenUrlSize];
    if (BuildRtspOpenUrl(std::string_view(target, static_cast<size_t>(n)), addressText, {}, {}, openUrl,
                         sizeof openUrl) == 0)
        return RtspOpenResult::DescribeFailed;
    const RtspOpenResult result = stream_.Open(openUrl);
    // A second redirect elsewhere is not followed.
    return result == RtspOpenResult::Redirected ? RtspOpenResult::DescribeFailed : result;
}

// Only pictures prove a stream alive: audio, or video that shows nothing,
// does not keep the view's watchdog quiet (it reloads the view). A stream
// whose video stopped while its audio flows is closed and opened again as
// a silent one is; video that still arrives, however slowly a loaded
// machine takes in large pictures, is left to the watchdog.
void RtspCapture::Receive() {
    uint64_t lastVideo = GetTickCount64();
    while (!Stopped()) {
        SetSecondCounter(view_, 0);
        sink_.DispatchMessages(view_);
        RtspPacket packet;
        if (stream_.Read(&packet) != RtspReadResult::Packet) return;
        if (packet.video) {
            lastVideo = GetTickCount64();
            switch (OnRtpFrame(packet)) {
                case FrameVerdict::Shown:
                    SetIdleSeconds(view_, 0);
                    badFrames_ = 0;
                    break;
                case FrameVerdict::Bad: CountBadPicture(); break;
                case FrameVerdict::Nothing: break;
            }
        }
        // A paused view is not judged.
        if (view_.pauseState) lastVideo = GetTickCount64();
        if (GetTickCount64() - lastVideo > kRtspStallMs) {
            DebugViewTrace("rtspRecvDataThread  no video for %u ms\n", kRtspStallMs);
            return;
        }
    }
}

// One picture of the video stream. A paused view keeps receiving (and
// decoding, so the next picture it shows is whole) but shows nothing.
FrameVerdict RtspCapture::OnRtpFrame(const RtspPacket& packet) {
    if (decoder_.IsOpen()) {
        if (!decoder_.DecodeVideoFrame(packet.data, packet.size, packet.time))
            return decoder_.unitRefused() ? FrameVerdict::Bad : FrameVerdict::Nothing;
        if (view_.pauseState) return FrameVerdict::Shown;
        if (decoder_.ShowDecodedFrame()) return FrameVerdict::Shown;
        return Stopped() ? FrameVerdict::Nothing : FrameVerdict::Bad;
    }
    if (view_.pauseState) return FrameVerdict::Nothing;
    while (view_.busy && !Stopped()) sink_.Pause(view_, kBusyCheckMs);
    return HandleJpegFrame(packet.data, packet.size);
}

FrameVerdict RtspCapture::HandleJpegFrame(const uint8_t* data, size_t n) {
    if (n < kMinJpegFrame) return FrameVerdict::Nothing;
    const HandOffResult result =
        StartsAsJpeg(data, n) ? sink_.HandOffFrame(view_, data, n) : HandOffResult::Dropped;
    if (result == HandOffResult::Shown) return FrameVerdict::Shown;
    return Stopped() ? FrameVerdict::Nothing : FrameVerdict::Bad;
}

// From the fifth bad picture in a row on, the view says so.
void RtspCapture::CountBadPicture() {
    if (Stopped()) return;
    if (++badFrames_ >= kBadFramesShown) ShowStatusId(view_, sink_, 0, kTextBadPictureFormat);
}

}  // namespace

DWORD WINAPI RtspCameraThreadProc(LPVOID parameter) {
    auto* view = static_cast<ViewContext*>(parameter);
    if (!view) return 1;
    DWORD oldMode = 0;
    SetThreadErrorMode(kCaptureErrorMode, &oldMode);
    WinsockUse winsock;  // the name resolution
    ReadDebugTraceSetting();
    BuildRtspUrl(*view);
    // A view has one stream and one decoder at a time.
    CloseRtspStream(view);
    FreeVideoDecoder(view);
    view->rtspStream = new (std::nothrow) RtspStream(view);
    view->videoDecoder = new (std::nothrow) VideoDecoder(view);
    if (!view->rtspStream || !view->videoDecoder || view->stopRequest) return 1;
    StartRtspCapture(*view);
    ViewCaptureSink sink(CaptureKind::Rtsp);
    RtspCapture(*view, sink, *view->rtspStream, *view->videoDecoder).Run();
    // TEARDOWN from the thread that used the session.
    view->rtspStream->Close();
    view->videoDecoder->Close();
    return 1;
}

void CloseRtspStream(ViewContext* view) {
    if (!view || !view->rtspStream) return;
    view->rtspStream->Close();
    delete view->rtspStream;
    view->rtspStream = nullptr;
}

void FreeVideoDecoder(ViewContext* view) {
    if (!view || !view->videoDecoder) return;
    delete view->videoDecoder;
    view->videoDecoder = nullptr;
}
