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
#include "core/capture/chunked_body.h"
#include "core/capture/http_reply.h"
#include "core/capture/push_frames.h"
#include "core/view/view_context.h"

namespace {

constexpr int kConnectRetryMs = 3000;    // any failure before streaming
constexpr int kStreamRetryMs = 300;      // a connection lost while streaming
constexpr int kSocketReceiveBytes = 200000;
constexpr size_t kWantedPerPass = 4096;  // received before each search
// A frame handed on that cannot be shown, from this many in a row on, is
// reported.
constexpr int kReportedBadFrames = 3;

class PushCapture : public CaptureLoop {
public:
    PushCapture(ViewContext& view, CaptureSink& sink) : CaptureLoop(view, sink), scanner_(FrameSeparator{}) {}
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
    bool ReplyFailed(int line, int textId, const char* text);
    bool AccountRefused();
    bool StartBody(size_t bodyStart, bool chunked);

    bool hasTemplate_ = false;
    char request_[kRequestBufferSize] = {};
    size_t requestLength_ = 0;
    uint8_t login_[kLoginBlockSize] = {};
    PushFrameScanner scanner_;
    size_t filled_ = 0;  // body bytes at the front of the buffer
    size_t frameEnd_ = 0;
    bool chunked_ = false;
    ChunkedDecoder chunks_;
    bool bodyEnded_ = false;  // the chunked body ended or broke: the connection is done
    int badFrames_ = 0;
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
    chunked_ = false;
    bodyEnded_ = false;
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
        ClearIdle();
        sink_.Repaint(view_);
        Show(0, kTextSendFailed);
        sink_.Pause(view_, kConnectRetryMs);
        return false;
    }
    return ReceiveReply();
}

bool PushCapture::ReplyFailed(int line, int textId, const char* text) {
    if (text)
        ShowText(line, text);
    else
        Show(line, textId);
    CloseCameraSocket(view_);
    ZeroCounters();
    Show(0, kTextReceiveError);
    sink_.Pause(view_, kConnectRetryMs);
    return false;
}

// 401 or 403: the account was turned down. Said on the view, and asked
// again only after the pause of a failed connect.
bool PushCapture::AccountRefused() {
    CloseCameraSocket(view_);
    ZeroCounters();
    sink_.Repaint(view_);
    Show(0, kTextAccountRefused);
    sink_.Pause(view_, kConnectRetryMs);
    return false;
}

// The body begins at bodyStart of the filled bytes: it goes to the front of
// the buffer, its chunk framing taken off.
bool PushCapture::StartBody(size_t bodyStart, bool chunked) {
    chunked_ = chunked;
    chunks_.Reset();
    bodyEnded_ = false;
    const size_t bytes = filled_ - bodyStart;
    if (!chunked) {
        std::memmove(Buffer(), Buffer() + bodyStart, bytes);
        filled_ = bytes;
        return true;
    }
    size_t produced = 0, consumed = 0;
    const ChunkedDecoder::Result r = chunks_.Decode(Buffer() + bodyStart, bytes, Buffer(), &produced, &consumed);
    filled_ = produced;
    // A body that ended in its first piece is searched all the same.
    bodyEnded_ = r == ChunkedDecoder::Result::End;
    return r != ChunkedDecoder::Result::Error;
}

// The camera's first reply. An HTTP reply's head is read whole (it may come
// in several pieces): its status, its transfer coding and the boundary it
// names; the body bytes after it stay buffered as the start of the first
// frame. A reply that is no HTTP is all stream, and names its boundary, if
// at all, in its first pieces.
bool PushCapture::ReceiveReply() {
    const int first = ReceiveSome(view_, Socket(), Buffer(), kReceivePiece);
    if (first == kReceiveStopped || Stopped()) return false;
    if (first <= 0) return ReplyFailed(2, first == kReceiveClosed ? kTextCameraNoResponse : kTextErrorResponse, nullptr);
    filled_ = static_cast<size_t>(first);

    if (UsesLoginBlock(Type())) {
        // The proprietary stream's answer to the login block is not picture data.
        filled_ = 0;
        chunked_ = false;
        ClearIdle();
        scanner_ = PushFrameScanner(SeparatorForType(Type()));
        return true;
    }

    ReplyHead head;
    HeadState state = ParseReplyHead(ByteSpan(Buffer(), filled_), kMaxFrameBytes, &head);
    FrameSeparator named;
    bool found = false;
    if (state == HeadState::NotHttp) {
        found = ParseReplyBoundary(ByteSpan(Buffer(), filled_), &named);
        if (!found) {
            const int more = ReceiveSome(view_, Socket(), Buffer() + filled_, kReceivePiece);
            if (more == kReceiveStopped || Stopped()) return false;
            if (more <= 0) return ReplyFailed(2, 0, kTextNoResponse);
            filled_ += static_cast<size_t>(more);
            found = ParseReplyBoundary(ByteSpan(Buffer(), filled_), &named);
        }
        StartBody(0, false);
    } else {
        // The head is bounded (kMaxReplyHead), well inside the buffer.
        while (state == HeadState::Incomplete) {
            const int more = ReceiveSome(view_, Socket(), Buffer() + filled_, kReceivePiece);
            if (more == kReceiveStopped || Stopped()) return false;
            if (more <= 0) return ReplyFailed(2, 0, kTextNoResponse);
            filled_ += static_cast<size_t>(more);
            state = ParseReplyHead(ByteSpan(Buffer(), filled_), kMaxFrameBytes, &head);
        }
        if (state == HeadState::Complete && StatusRefusesAccount(head.status)) return AccountRefused();
        if (state != HeadState::Complete || !StatusIsSuccess(head.status) || head.unknownCoding)
            return ReplyFailed(2, kTextErrorResponse, nullptr);
        found = ParseReplyBoundary(ByteSpan(Buffer(), head.length), &named);
        if (!StartBody(head.length, head.chunked)) return ReplyFailed(2, kTextErrorResponse, nullptr);
    }
    SetReceiveBufferSize(Socket(), kSocketReceiveBytes);
    ClearIdle();
    scanner_ = ScannerForReply(Type(), found ? &named : nullptr);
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
            IdleConnectionGivenUp();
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
        ClearIdle();
        end = scanner_.Scan(ByteSpan(Buffer(), filled_));
    }
    frameEnd_ = end;
    frameReady_ = true;
    SetSecondCounter(view_, 0);
    if (const int delay = EffectiveFrameDelay(view_)) sink_.Pause(view_, delay);
    return true;
}

// Receives pieces until at least wanted new bytes are in, growing the
// buffer as the frame needs. A frame larger than kMaxFrameBytes, a chunk
// that breaks the framing and the end of a chunked body all end the
// connection.
int PushCapture::ReceiveIntoBuffer(size_t wanted) {
    if (bodyEnded_) return kReceiveError;
    size_t sum = 0;
    while (filled_ < kMaxFrameBytes) {
        const size_t piece = kFrameReceivePiece;
        if (!ReserveReceiveBuffer(view_, filled_ + piece)) return kReceiveError;
        const int n = ReceiveSome(view_, Socket(), Buffer() + filled_, piece);
        if (n == kReceiveIdle || n == kReceiveStopped) return n;
        // The bytes that came before the connection ended are searched
        // first: frames they complete are still shown, and the next receive
        // reports the end.
        if (n <= 0) return sum > 0 ? static_cast<int>(sum) : kReceiveError;
        sink_.DispatchMessages(view_);
        if (Stopped()) return kReceiveStopped;
        size_t body = static_cast<size_t>(n);
        if (chunked_) {
            size_t consumed = 0;
            uint8_t* at = Buffer() + filled_;
            if (chunks_.Decode(at, body, at, &body, &consumed) != ChunkedDecoder::Result::More) bodyEnded_ = true;
        }
        filled_ += body;
        sum += static_cast<size_t>(n);
        // The body's bytes before its end (or a broken chunk) are searched
        // like any others; the next call reports the end.
        if (sum >= wanted || bodyEnded_) return static_cast<int>(sum);
    }
    return kReceiveError;
}

void PushCapture::HandOffReadyFrame() {
    KeepRoomFor(frameEnd_);
    size_t offset = 0, length = 0;
    bool shown = false;
    if (LocateFrameJpeg(ByteSpan(Buffer(), frameEnd_), JpegStartTest::Marker, true, &offset, &length))
        shown = sink_.HandOffFrame(view_, Buffer() + offset, length) == HandOffResult::Shown;
    // The separator (or next JPEG start) and what followed it begin the
    // next frame.
    std::memmove(Buffer(), Buffer() + frameEnd_, filled_ - frameEnd_);
    filled_ -= frameEnd_;
    frameEnd_ = 0;
    scanner_.Reset();
    if (shown) {
        badFrames_ = 0;
        NotePicture();
    } else if (!Stopped()) {
        // A stream whose frames cannot be decoded would otherwise stay black
        // without a word.
        NoteDroppedFrame();
        if (++badFrames_ >= kReportedBadFrames) Show(0, kTextBadPictureFormat);
    }
}

}  // namespace

int RunMjpegPushCapture(ViewContext& view, CaptureSink& sink) {
    WinsockUse winsock;
    if (!EnsureReceiveBuffer(view)) return 0;
    PushCapture capture(view, sink);
    return capture.Run();
}
