#include "core/rtsp/rtsp_capture.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <cstring>
#include <new>
#include <string_view>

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
    WithViewMutex(view, [&view] { BuildViewColorTables(&view); });
    view.captureStarted = 1;
    view.pauseState = 0;
    SetIdleSeconds(view, 0);
    ClampRecord(view);
    view.rebuildLevel = 1;
    StartViewMotionDetection(view, HostForbidsRecording());
    LoadViewEventLibrary(view);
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
        if (line1) ShowStatusText(view_, sink_, 1, line1);
        if (line1Id) ShowStatusId(view_, sink_, 1, line1Id);
        ZeroCounters();
        sink_.Pause(view_, kOpenRetryMs);
        return false;
    }

    bool OpenAndPlay();
    bool OpenStream();
    void Receive();
    void OnRtpFrame(const RtspPacket& packet);
    HandOffResult HandleJpegFrame(const uint8_t* data, size_t n);

    ViewContext& view_;
    CaptureSink& sink_;
    RtspStream& stream_;
    VideoDecoder& decoder_;
    int badFrames_ = 0;
};

bool RtspCapture::OpenAndPlay() {
    ZeroCounters();
    if (!stream_.LibrariesLoaded()) return Fail(kTextRtspClientFailed, kTextRtspNoLibraries);
    ShowStatusId(view_, sink_, 1, kTextConnecting);
    if (!OpenStream()) return false;
    ShowStatusText(view_, sink_, 0, kTextRtspOpened);
    // A decoder that cannot be opened leaves the view without pictures: it
    // says so.
    if (stream_.videoCodec() == RtspVideoCodec::H264 && !decoder_.Open(stream_.videoParameters()))
        ShowStatusId(view_, sink_, 0, kTextBadPictureFormat);
    if (stream_.Play() < 0) {
        stream_.Close();
        decoder_.Close();
        return Fail(kTextRtspPlayFailed);
    }
    ZeroCounters();
    badFrames_ = 0;
    return true;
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
    const RtspOpenResult result = stream_.Open(openUrl);
    WipeCredential(openUrl, sizeof openUrl);
    switch (result) {
        case RtspOpenResult::Opened: return true;
        case RtspOpenResult::Stopped: return false;
        case RtspOpenResult::NoLibraries: return Fail(kTextRtspClientFailed, kTextRtspNoLibraries);
        case RtspOpenResult::Unreachable: return Fail(kTextRtspOptionsFailed, nullptr, kTextConnectFailed);
        case RtspOpenResult::Unauthorized: return Fail(kTextRtspDescribeFailed, "RTSP/1.0 401 Unauthorized");
        case RtspOpenResult::Forbidden: return Fail(kTextRtspDescribeFailed, "RTSP/1.0 403 Forbidden");
        case RtspOpenResult::NotFound: return Fail(kTextRtspDescribeFailed, "RTSP/1.0 404 Not Found");
        case RtspOpenResult::ClientError: return Fail(kTextRtspDescribeFailed, "RTSP/1.0 4xx Client Error");
        case RtspOpenResult::ServerError: return Fail(kTextRtspDescribeFailed, "RTSP/1.0 5xx Server Error");
        case RtspOpenResult::NoStream: return Fail(kTextRtspNoStream);
        case RtspOpenResult::BadDescription: return Fail(kTextRtspSessionFailed);
    }
    return Fail(kTextRtspSessionFailed);
}

void RtspCapture::Receive() {
    while (!Stopped()) {
        SetSecondCounter(view_, 0);
        sink_.DispatchMessages(view_);
        RtspPacket packet;
        if (stream_.Read(&packet) != RtspReadResult::Packet) return;
        SetIdleSeconds(view_, 0);
        if (packet.video) OnRtpFrame(packet);
    }
}

// One picture of the video stream. A paused view keeps receiving (and
// decoding, so the next picture it shows is whole) but shows nothing.
void RtspCapture::OnRtpFrame(const RtspPacket& packet) {
    if (stream_.videoCodec() == RtspVideoCodec::H264) {
        if (decoder_.DecodeVideoFrame(packet.data, packet.size, packet.time) && !view_.pauseState)
            decoder_.ShowDecodedFrame();
        return;
    }
    if (view_.pauseState) return;
    // JPEG pictures; MPEG-4 and any other video is not decoded and counts
    // as a bad picture here.
    while (view_.busy && !Stopped()) sink_.Pause(view_, kBusyCheckMs);
    HandleJpegFrame(packet.data, packet.size);
}

HandOffResult RtspCapture::HandleJpegFrame(const uint8_t* data, size_t n) {
    if (n < kMinJpegFrame) return HandOffResult::Dropped;
    const HandOffResult result =
        StartsAsJpeg(data, n) ? sink_.HandOffFrame(view_, data, n) : HandOffResult::Dropped;
    if (result == HandOffResult::Shown) {
        badFrames_ = 0;
        SetSecondCounter(view_, 0);
        return result;
    }
    if (Stopped()) return result;
    if (++badFrames_ >= kBadFramesShown) ShowStatusId(view_, sink_, 0, kTextBadPictureFormat);
    return result;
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
