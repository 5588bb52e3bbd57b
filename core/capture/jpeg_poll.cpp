// One picture per request: a new connection for every frame, the length
// taken from the reply's Content-Length, or the picture read until the
// camera closes the connection.
#include <windows.h>

#include <cstring>
#include <random>

#include "core/capture/camera_credential.h"
#include "core/capture/camera_requests.h"
#include "core/capture/camera_socket.h"
#include "core/capture/capture_loop.h"
#include "core/capture/capture_loops.h"
#include "core/capture/capture_sink.h"
#include "core/capture/frame_bytes.h"
#include "core/capture/http_reply.h"
#include "core/view/view_context.h"

namespace {

constexpr int kRetryMs = 300;
constexpr int kClosePollResolveRetryMs = 100;
// A reply that ends early still makes a picture past these sizes.
constexpr size_t kLengthPollShortReply = 1000;
constexpr size_t kClosePollShortReply = 3000;

enum class PollKind { Length, Close };

class PollCapture : public CaptureLoop {
public:
    PollCapture(ViewContext& view, CaptureSink& sink, PollKind kind)
        : CaptureLoop(view, sink), kind_(kind), random_(static_cast<uint32_t>(GetTickCount64())) {}
    ~PollCapture() override { WipeCredential(token_, sizeof token_); }

    int Run();

private:
    // A reply that made no picture: the next request waits, so a camera
    // that answers without pictures is never asked again at once.
    void PauseAfterNoPicture() {
        const int delay = EffectiveFrameDelay(view_);
        sink_.Pause(view_, delay > kRetryMs ? delay : kRetryMs);
    }

    void Pass() override {
        if (ConnectAndSend()) ReadReply();
    }
    void HandOffReadyFrame() override;
    bool Resolve();
    bool ConnectAndSend();
    void ReadReply();
    bool ReadHead(size_t* received, size_t* jpegStart);
    void ReadLengthBody(size_t received, size_t jpegStart);
    void ReadToClose(size_t received, size_t jpegStart);
    int ReceiveChunk(size_t offset);
    enum class More { Data, Ended, Stopped, GivenUp };
    More ReceiveMore(size_t* received);
    void FrameComplete(size_t start, size_t length);
    void BadFrame();

    PollKind kind_;
    std::minstd_rand random_;
    char token_[kBasicTokenSize] = {};
    bool withCredential_ = false;
    size_t frameStart_ = 0;
    size_t frameLength_ = 0;
    int badFrames_ = 0;
};

int PollCapture::Run() {
    ZeroCounters();
    if (Stopped()) return 1;
    if (!Resolve()) return 1;
    withCredential_ = view_.record.user[0] != '\0' && view_.record.password[0] != '\0';
    if (withCredential_) BuildCameraToken(view_, token_, sizeof token_);
    Show(1, kTextConnecting);
    return RunPasses();
}

// The camera's address, once for the life of the loop. False: stopped.
bool PollCapture::Resolve() {
    const int retryMs = kind_ == PollKind::Length ? kRetryMs : kClosePollResolveRetryMs;
    for (;;) {
        in_addr address{};
        const NetResult r = ResolveCameraHost(view_, CameraHostText(view_.record), &address);
        if (r == NetResult::Stopped) return false;
        if (r == NetResult::Done) {
            FillCameraAddress(view_, address, view_.record.httpPort);
            return true;
        }
        ZeroCounters();
        sink_.Repaint(view_);
        Show(0, kTextConnectFailed);
        sink_.Pause(view_, retryMs);
        if (Stopped()) return false;
    }
}

bool PollCapture::ConnectAndSend() {
    if (!ConnectCameraSocket(kind_ == PollKind::Length ? 2000000 : 300000, kRetryMs)) return false;

    const uint32_t number = (static_cast<uint32_t>(random_()) & 0xFFFFF) + 100000;
    // A type without a template has nothing to ask: it fails as a request
    // that could not be sent.
    char request[kRequestBufferSize] = {};
    const size_t length = BuildCameraRequest(view_.record.cameraType, CameraHostText(view_.record), number,
                                             withCredential_ ? token_ : "", request, sizeof request);
    const bool sent = length != 0 && SendAll(Socket(), request, length);
    WipeCredential(request, sizeof request);
    sink_.DispatchMessages(view_);
    if (!sent) {
        CloseCameraSocket(view_);
        SetIdleSeconds(view_, 0);
        sink_.Repaint(view_);
        Show(0, kTextSendFailed);
        sink_.Pause(view_, kRetryMs);
        return false;
    }
    SetIdleSeconds(view_, 0);
    if (Stopped()) return false;
    SetReceiveBufferSize(Socket(), kind_ == PollKind::Length ? 100000 : 300000);
    return true;
}

int PollCapture::ReceiveChunk(size_t offset) {
    if (offset >= kReceiveLimit) return kReceiveError;
    const int n = ReceiveSome(view_, Socket(), Buffer() + offset, kReceivePiece);
    if (n > 0) {
        sink_.DispatchMessages(view_);
        if (Stopped()) return kReceiveStopped;
    }
    return n;
}

// Receives until the picture has started. The header may come in a piece
// of its own, so one receive is not enough to tell that a reply has no
// picture. False: no picture in this reply (the socket is then closed).
bool PollCapture::ReadHead(size_t* received, size_t* jpegStart) {
    size_t got = 0;
    for (;;) {
        const int n = ReceiveChunk(got);
        if (n == kReceiveStopped) return false;
        if (n <= 0) break;
        const size_t scanFrom = got >= 2 ? got - 2 : 0;
        got += static_cast<size_t>(n);
        const size_t start = FindJpegMarker(ByteSpan(Buffer(), got), scanFrom);
        if (start != kNotFound) {
            *received = got;
            *jpegStart = start;
            return true;
        }
        if (got >= kMaxReplyHead) break;
    }
    CloseCameraSocket(view_);
    if (!Stopped()) PauseAfterNoPicture();
    return false;
}

void PollCapture::ReadReply() {
    size_t received = 0, jpegStart = 0;
    if (!ReadHead(&received, &jpegStart)) return;
    if (kind_ == PollKind::Length)
        ReadLengthBody(received, jpegStart);
    else
        ReadToClose(received, jpegStart);
}

// One more piece of the reply. Idle too long: the connection is given up.
PollCapture::More PollCapture::ReceiveMore(size_t* received) {
    if (Stopped()) return More::Stopped;
    const int n = ReceiveChunk(*received);
    if (n == kReceiveStopped) return More::Stopped;
    if (n == kReceiveIdle) {
        CloseCameraSocket(view_);
        return More::GivenUp;
    }
    if (n <= 0) return More::Ended;
    *received += static_cast<size_t>(n);
    SetIdleSeconds(view_, 0);
    return More::Data;
}

void PollCapture::ReadLengthBody(size_t received, size_t jpegStart) {
    const ContentLength length =
        ParseContentLength(ByteSpan(Buffer(), jpegStart), kReceiveLimit - jpegStart);
    if (length.field != LengthField::Present) {
        CloseCameraSocket(view_);
        if (length.field == LengthField::Invalid) BadFrame();
        PauseAfterNoPicture();
        return;
    }
    while (received - jpegStart < length.value) {
        const More more = ReceiveMore(&received);
        if (more == More::Data) continue;
        if (more != More::Ended) return;
        // The connection ended early: what came is the picture, if enough did.
        if (received > kLengthPollShortReply) break;
        CloseCameraSocket(view_);
        PauseAfterNoPicture();
        return;
    }
    const size_t available = received - jpegStart;
    FrameComplete(jpegStart, length.value < available ? length.value : available);
}

void PollCapture::ReadToClose(size_t received, size_t jpegStart) {
    More more;
    while ((more = ReceiveMore(&received)) == More::Data) {
    }
    if (more != More::Ended) return;
    if (received >= kReceiveLimit) {
        // Larger than the buffer: not a picture that can be shown whole.
        CloseCameraSocket(view_);
        BadFrame();
        PauseAfterNoPicture();
    } else if (received > kClosePollShortReply) {
        FrameComplete(jpegStart, received - jpegStart);
    } else {
        CloseCameraSocket(view_);
        PauseAfterNoPicture();
    }
}

void PollCapture::FrameComplete(size_t start, size_t length) {
    CloseCameraSocket(view_);
    frameStart_ = start;
    frameLength_ = length;
    frameReady_ = true;
    SetSecondCounter(view_, 0);
    if (const int delay = EffectiveFrameDelay(view_)) sink_.Pause(view_, delay);
}

void PollCapture::HandOffReadyFrame() {
    size_t offset = 0, length = 0;
    const ByteSpan span(Buffer() + frameStart_, frameLength_);
    if (LocateFrameJpeg(span, JpegStartTest::MarkerAndNul, false, &offset, &length) &&
        sink_.HandOffFrame(view_, span.data() + offset, length) == HandOffResult::Shown) {
        badFrames_ = 0;
        return;
    }
    if (Stopped()) return;
    BadFrame();
}

// A frame that is dropped: the Content-Length kind reports from the third in
// a row, the read-until-close kind from the second.
void PollCapture::BadFrame() {
    ++badFrames_;
    if (kind_ == PollKind::Length) {
        if (badFrames_ >= 3) {
            CloseCameraSocket(view_);
            Show(0, kTextBadPictureFormat);
        }
    } else {
        CloseCameraSocket(view_);
        if (badFrames_ >= 2) Show(0, kTextBadPictureFormat);
    }
}

int RunPoll(ViewContext& view, CaptureSink& sink, PollKind kind) {
    WinsockUse winsock;
    if (!EnsureReceiveBuffer(view)) return 0;
    PollCapture capture(view, sink, kind);
    return capture.Run();
}

}  // namespace

int RunJpegLengthPollCapture(ViewContext& view, CaptureSink& sink) { return RunPoll(view, sink, PollKind::Length); }

int RunJpegClosePollCapture(ViewContext& view, CaptureSink& sink) { return RunPoll(view, sink, PollKind::Close); }
