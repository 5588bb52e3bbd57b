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
#include "core/capture/chunked_body.h"
#include "core/capture/frame_bytes.h"
#include "core/capture/http_reply.h"
#include "core/view/view_context.h"

namespace {

constexpr int kRetryMs = 300;
constexpr int kClosePollResolveRetryMs = 100;
// A camera that turned the account down, or answered with an error, is
// asked again after this pause (that of the server-push kind's failures):
// a wrong password is not tried several times a second.
constexpr int kRefusedRetryMs = 3000;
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
    void NoPicture() {
        CloseCameraSocket(view_);
        if (!Stopped()) PauseAfterNoPicture();
    }

    void Pass() override {
        if (ConnectAndSend()) ReadReply();
    }
    void HandOffReadyFrame() override;
    bool Resolve();
    bool ConnectAndSend();
    void ReadReply();
    bool ReadHead(ReplyHead* head, bool* http);
    bool FindPicture(size_t* jpegStart);
    void ReadLengthBody(const ReplyHead& head, bool http, size_t jpegStart);
    void ReadToClose(size_t jpegStart);
    void RefusedOrFailed(int textId);
    enum class More { Data, Ended, Stopped, GivenUp, TooLarge, BadChunk };
    More ReceiveMore();
    void FrameComplete(size_t start, size_t length);
    void BadFrame();

    PollKind kind_;
    std::minstd_rand random_;
    char token_[kBasicTokenSize] = {};
    bool withCredential_ = false;
    size_t frameStart_ = 0;
    size_t frameLength_ = 0;
    int badFrames_ = 0;
    // The reply being read: its body at the front of the buffer (for a reply
    // that is no HTTP, all its bytes), and every byte received, head and
    // chunk framing included.
    size_t body_ = 0;
    size_t rawReceived_ = 0;
    bool chunked_ = false;
    bool bodyComplete_ = false;  // a chunked body's last chunk has come
    ChunkedDecoder chunks_;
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
        ClearIdle();
        sink_.Repaint(view_);
        Show(0, kTextSendFailed);
        sink_.Pause(view_, kRetryMs);
        return false;
    }
    ClearIdle();
    if (Stopped()) return false;
    SetReceiveBufferSize(Socket(), kind_ == PollKind::Length ? 100000 : 300000);
    return true;
}

// One more piece of the reply, its chunk framing taken off, the buffer
// grown as the picture needs. Idle too long: the connection is given up
// (closed, and the next request waits, by the caller).
PollCapture::More PollCapture::ReceiveMore() {
    if (Stopped()) return More::Stopped;
    if (bodyComplete_) return More::Ended;
    if (body_ >= kMaxFrameBytes) return More::TooLarge;
    const size_t piece = kFrameReceivePiece;
    if (!ReserveReceiveBuffer(view_, body_ + piece)) return More::TooLarge;
    uint8_t* at = Buffer() + body_;
    const int n = ReceiveSome(view_, Socket(), at, piece);
    if (n == kReceiveStopped) return More::Stopped;
    if (n == kReceiveIdle) {
        IdleConnectionGivenUp();
        return More::GivenUp;
    }
    if (n <= 0) return More::Ended;
    sink_.DispatchMessages(view_);
    if (Stopped()) return More::Stopped;
    rawReceived_ += static_cast<size_t>(n);
    size_t bytes = static_cast<size_t>(n);
    if (chunked_) {
        size_t consumed = 0;
        const ChunkedDecoder::Result r = chunks_.Decode(at, bytes, at, &bytes, &consumed);
        if (r == ChunkedDecoder::Result::Error) return More::BadChunk;
        bodyComplete_ = r == ChunkedDecoder::Result::End;
    }
    body_ += bytes;
    ClearIdle();
    return More::Data;
}

// 401 or 403 (the account turned down) or another error status: said on
// the view, asked again after a longer pause.
void PollCapture::RefusedOrFailed(int textId) {
    CloseCameraSocket(view_);
    Show(0, textId);
    sink_.Pause(view_, kRefusedRetryMs);
}

// Receives until the reply's head is whole, when it has one. An HTTP reply
// then keeps only its body at the front of the buffer. False: no picture in
// this reply (handled).
bool PollCapture::ReadHead(ReplyHead* head, bool* http) {
    body_ = rawReceived_ = 0;
    chunked_ = bodyComplete_ = false;
    chunks_.Reset();
    HeadState state = HeadState::Incomplete;
    while (state == HeadState::Incomplete) {
        const More more = ReceiveMore();
        if (more == More::Stopped) return false;
        if (more != More::Data) {
            NoPicture();
            return false;
        }
        state = ParseReplyHead(ByteSpan(Buffer(), body_), kMaxFrameBytes, head);
    }
    *http = state != HeadState::NotHttp;
    if (!*http) return true;
    if (state == HeadState::Complete && StatusRefusesAccount(head->status)) {
        RefusedOrFailed(kTextAccountRefused);
        return false;
    }
    if (state != HeadState::Complete || !StatusIsSuccess(head->status) || head->unknownCoding) {
        RefusedOrFailed(kTextErrorResponse);
        return false;
    }
    // The body to the front, its chunk framing taken off.
    const size_t bytes = body_ - head->length;
    chunked_ = head->chunked;
    if (!chunked_) {
        std::memmove(Buffer(), Buffer() + head->length, bytes);
        body_ = bytes;
        return true;
    }
    size_t consumed = 0;
    const ChunkedDecoder::Result r = chunks_.Decode(Buffer() + head->length, bytes, Buffer(), &body_, &consumed);
    if (r == ChunkedDecoder::Result::Error) {
        CloseCameraSocket(view_);
        BadFrame();
        return false;
    }
    bodyComplete_ = r == ChunkedDecoder::Result::End;
    return true;
}

// Receives until the picture has started: its first FF D8 FF within the
// first kMaxReplyHead bytes of the body. False: none (handled).
bool PollCapture::FindPicture(size_t* jpegStart) {
    size_t scanned = 0;
    for (;;) {
        const size_t start = FindJpegMarker(ByteSpan(Buffer(), body_), scanned);
        if (start != kNotFound) {
            *jpegStart = start;
            return true;
        }
        scanned = body_ >= 2 ? body_ - 2 : 0;
        if (body_ >= kMaxReplyHead) break;
        const More more = ReceiveMore();
        if (more == More::Stopped) return false;
        if (more == More::BadChunk) {
            CloseCameraSocket(view_);
            BadFrame();
            return false;
        }
        if (more != More::Data) break;
    }
    NoPicture();
    return false;
}

void PollCapture::ReadReply() {
    ReplyHead head;
    bool http = false;
    size_t jpegStart = 0;
    if (!ReadHead(&head, &http) || !FindPicture(&jpegStart)) return;
    if (kind_ == PollKind::Length)
        ReadLengthBody(head, http, jpegStart);
    else
        ReadToClose(jpegStart);
}

void PollCapture::ReadLengthBody(const ReplyHead& head, bool http, size_t jpegStart) {
    // A chunked body ends with its last chunk; any other needs its length.
    ContentLength length;
    if (!chunked_) {
        length = http ? head.contentLength
                      : ParseContentLength(ByteSpan(Buffer(), jpegStart), kMaxFrameBytes);
        if (length.field == LengthField::Missing) {
            NoPicture();
            return;
        }
        // A length that cannot hold a picture, or one larger than any taken,
        // is a bad frame.
        if (length.field == LengthField::Invalid || length.value < kMinFrameBytes ||
            length.value > kMaxFrameBytes - jpegStart) {
            CloseCameraSocket(view_);
            BadFrame();
            return;
        }
        // Room for the whole picture at once.
        if (!ReserveReceiveBuffer(view_, jpegStart + length.value + kFrameReceivePiece)) {
            CloseCameraSocket(view_);
            BadFrame();
            return;
        }
    }
    const auto complete = [&] { return chunked_ ? bodyComplete_ : body_ - jpegStart >= length.value; };
    while (!complete()) {
        const More more = ReceiveMore();
        if (more == More::Data) continue;
        if (more == More::Stopped) return;
        if (more == More::GivenUp) {
            NoPicture();
            return;
        }
        if (more == More::TooLarge || more == More::BadChunk) {
            CloseCameraSocket(view_);
            BadFrame();
            return;
        }
        // The connection ended early: what came is the picture, if enough did.
        if (rawReceived_ > kLengthPollShortReply) break;
        NoPicture();
        return;
    }
    const size_t available = body_ - jpegStart;
    FrameComplete(jpegStart, !chunked_ && length.value < available ? length.value : available);
}

void PollCapture::ReadToClose(size_t jpegStart) {
    More more;
    while ((more = ReceiveMore()) == More::Data) {
    }
    if (more == More::Stopped) return;
    if (more == More::GivenUp) {
        NoPicture();
        return;
    }
    if (more == More::TooLarge || more == More::BadChunk) {
        // Larger than any picture taken, or a broken chunk.
        CloseCameraSocket(view_);
        BadFrame();
    } else if (rawReceived_ > kClosePollShortReply) {
        FrameComplete(jpegStart, body_ - jpegStart);
    } else {
        NoPicture();
    }
}

void PollCapture::FrameComplete(size_t start, size_t length) {
    CloseCameraSocket(view_);
    KeepRoomFor(body_);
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
        NotePicture();
        return;
    }
    if (Stopped()) return;
    BadFrame();
}

// A frame that is dropped: the Content-Length kind reports from the third in
// a row, the read-until-close kind from the second. Either asks again only
// after a pause, so a camera whose replies are all unusable is not asked
// hundreds of times a second.
void PollCapture::BadFrame() {
    NoteDroppedFrame();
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
    if (!Stopped()) PauseAfterNoPicture();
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
