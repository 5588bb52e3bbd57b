// Server-push capture: one connection, one request, then an endless
// multipart reply cut into frames at the type's separator.
#include <windows.h>

#include <cstring>

#include "core/capture/camera_credential.h"
#include "core/capture/camera_requests.h"
#include "core/capture/camera_socket.h"
#include "core/capture/capture_loop.h"
#include "core/capture/capture_loops.h"
#include "core/capture/capture_sink.h"
#include "core/capture/push_frames.h"
#include "core/view/view_context.h"

namespace {

constexpr int kConnectRetryMs = 3000;    // any failure before streaming
constexpr int kStreamRetryMs = 300;      // a connection lost while streaming
constexpr int kSocketReceiveBytes = 200000;
constexpr size_t kWantedPerPass = 4096;  // received before each search

class PushCapture : public CaptureLoop {
public:
    PushCapture(ViewContext& view, CaptureSink& sink) : CaptureLoop(view, sink), scanner_(separator_) {}
    ~PushCapture() override {
        WipeCredential(request_, sizeof request_);
        WipeCredential(login_, sizeof login_);
    }

    int Run();

private:
    bool HasSocket() const { return view_.cameraSocket != 0 && view_.cameraSocket != INVALID_SOCKET; }
    int Type() const { return view_.record.cameraType; }

    void Pass() override {
        if (!HasSocket() && !Connect()) return;
        ReceiveFrame();
    }
    void HandOffReadyFrame() override;
    bool CompleteRequest();
    bool Connect();
    bool ReceiveReply();
    bool ReceiveFrame();
    int ReceiveIntoBuffer(size_t wanted);

    bool hasTemplate_ = false;
    char request_[kRequestBufferSize] = {};
    size_t requestLength_ = 0;
    uint8_t login_[kLoginBlockSize] = {};
    FrameSeparator separator_;
    PushFrameScanner scanner_;
    size_t filled_ = 0;
    size_t frameEnd_ = 0;
};

int PushCapture::Run() {
    char probe[kRequestBufferSize];
    hasTemplate_ = BuildStreamRequestText(Type(), probe, sizeof probe) != 0;
    if (UsesLoginBlock(Type())) view_.record.videoPort = kLoginStreamPort;
    return RunPasses();
}

// The request of this connection: the template, with the host for the types
// that name it, and the credential line completed or dropped.
bool PushCapture::CompleteRequest() {
    if (UsesLoginBlock(Type())) {
        CameraAccount account;
        DecodeCameraAccount(view_, &account);
        BuildLoginBlock(account.user, account.password, login_);
        return true;
    }
    char token[kBasicTokenSize] = {};
    if (view_.record.user[0] != '\0') BuildCameraToken(view_, token, sizeof token);
    requestLength_ = BuildCameraRequest(Type(), CameraHostText(view_.record), 0, token, request_, sizeof request_);
    WipeCredential(token, sizeof token);
    // A type without a template sends nothing and waits for the camera.
    return requestLength_ != 0 || !hasTemplate_;
}

bool PushCapture::Connect() {
    ZeroCounters();
    filled_ = 0;
    frameReady_ = false;
    const std::string_view host = CameraHostText(view_.record);
    const bool requestReady = IsSafeCameraHost(host) && CompleteRequest();
    Show(1, kTextConnecting);
    if (Stopped()) return false;

    in_addr address{};
    const NetResult resolved =
        requestReady ? ResolveCameraHost(view_, host, &address) : NetResult::Failed;
    if (resolved == NetResult::Stopped) return false;
    if (resolved != NetResult::Done) {
        ZeroCounters();
        sink_.Repaint(view_);
        Show(0, kTextConnectFailed);
        sink_.Pause(view_, kConnectRetryMs);
        return false;
    }

    FillCameraAddress(view_, address, UsesLoginBlock(Type()) ? kLoginStreamPort : view_.record.httpPort);
    if (!ConnectCameraSocket(kSocketReceiveBytes, kConnectRetryMs)) return false;

    const bool sent = UsesLoginBlock(Type()) ? SendAll(Socket(), login_, sizeof login_)
                                             : SendAll(Socket(), request_, requestLength_);
    if (UsesLoginBlock(Type())) SetReceiveBufferSize(Socket(), kSocketReceiveBytes);
    sink_.DispatchMessages(view_);
    if (Stopped()) return false;
    if (!sent) {
        CloseCameraSocket(view_);
        SetIdleSeconds(view_, 0);
        sink_.Repaint(view_);
        Show(0, kTextSendFailed);
        sink_.Pause(view_, kConnectRetryMs);
        return false;
    }
    return ReceiveReply();
}

// The camera's first reply: its header names the boundary (some cameras'
// only way to tell it); any part bytes after it stay buffered as the start
// of the first frame.
bool PushCapture::ReceiveReply() {
    const auto fail = [this](int line, int textId, const char* text) {
        if (text)
            ShowText(line, text);
        else
            Show(line, textId);
        CloseCameraSocket(view_);
        ZeroCounters();
        Show(0, kTextReceiveError);
        sink_.Pause(view_, kConnectRetryMs);
        return false;
    };
    const int first = ReceiveSome(view_, Socket(), Buffer(), kReceivePiece);
    if (first == kReceiveStopped || Stopped()) return false;
    if (first <= 0) return fail(2, first == kReceiveClosed ? kTextCameraNoResponse : kTextErrorResponse, nullptr);
    filled_ = static_cast<size_t>(first);

    if (UsesLoginBlock(Type())) {
        // The proprietary stream's answer to the login block is not picture data.
        filled_ = 0;
        SetIdleSeconds(view_, 0);
        separator_ = SeparatorForType(Type());
        scanner_ = PushFrameScanner(separator_);
        return true;
    }

    FrameSeparator named;
    bool found = ParseReplyBoundary(ByteSpan(Buffer(), filled_), &named);
    if (!found) {
        const int more = ReceiveSome(view_, Socket(), Buffer() + filled_, kReceivePiece);
        if (more == kReceiveStopped || Stopped()) return false;
        if (more <= 0) return fail(2, 0, kTextNoResponse);
        filled_ += static_cast<size_t>(more);
        found = ParseReplyBoundary(ByteSpan(Buffer(), filled_), &named);
    }
    SetReceiveBufferSize(Socket(), kSocketReceiveBytes);
    SetIdleSeconds(view_, 0);
    separator_ = SeparatorFromReply(Type()) && found ? named : SeparatorForType(Type());
    scanner_ = PushFrameScanner(separator_);
    return true;
}

// Receives until a frame end is buffered, or the connection is given up.
bool PushCapture::ReceiveFrame() {
    // The rest of the last frame may already hold the next frame whole.
    size_t end = scanner_.Scan(ByteSpan(Buffer(), filled_));
    while (end == kNotFound) {
        if (Stopped()) return false;
        if (IdleSeconds(view_) > kIdleLimitSeconds) {
            CloseCameraSocket(view_);
            if (Stopped()) return false;
            sink_.Pause(view_, kStreamRetryMs);
            return false;
        }
        const int got = ReceiveIntoBuffer(kWantedPerPass);
        if (Stopped()) return false;
        if (got == kReceiveIdle) continue;
        if (got < 0) {
            ShowText(-2, kTextReceivingError);
            CloseCameraSocket(view_);
            if (Stopped()) return false;
            sink_.Pause(view_, kStreamRetryMs);
            return false;
        }
        SetIdleSeconds(view_, 0);
        end = scanner_.Scan(ByteSpan(Buffer(), filled_));
    }
    frameEnd_ = end;
    frameReady_ = true;
    SetSecondCounter(view_, 0);
    if (const int delay = EffectiveFrameDelay(view_)) sink_.Pause(view_, delay);
    return true;
}

// Receives pieces until at least wanted new bytes are in. A buffer that
// fills up without a frame end ends the connection.
int PushCapture::ReceiveIntoBuffer(size_t wanted) {
    size_t sum = 0;
    while (filled_ < kReceiveLimit) {
        const int n = ReceiveSome(view_, Socket(), Buffer() + filled_, kReceivePiece);
        if (n == kReceiveIdle || n == kReceiveStopped) return n;
        if (n <= 0) return kReceiveError;
        sink_.DispatchMessages(view_);
        if (Stopped()) return kReceiveStopped;
        filled_ += static_cast<size_t>(n);
        sum += static_cast<size_t>(n);
        if (sum >= wanted) return static_cast<int>(sum);
    }
    return kReceiveError;
}

void PushCapture::HandOffReadyFrame() {
    size_t offset = 0, length = 0;
    if (LocateFrameJpeg(ByteSpan(Buffer(), frameEnd_), JpegStartTest::Marker, true, &offset, &length))
        sink_.HandOffFrame(view_, Buffer() + offset, length);
    // The separator (or next JPEG start) and what followed it begin the
    // next frame.
    std::memmove(Buffer(), Buffer() + frameEnd_, filled_ - frameEnd_);
    filled_ -= frameEnd_;
    frameEnd_ = 0;
    scanner_.Reset();
}

}  // namespace

int RunMjpegPushCapture(ViewContext& view, CaptureSink& sink) {
    WinsockUse winsock;
    if (!EnsureReceiveBuffer(view)) return 0;
    PushCapture capture(view, sink);
    return capture.Run();
}
