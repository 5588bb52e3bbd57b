#include "core/rtsp/rtsp_stream.h"

#include <winsock2.h>
#include <windows.h>

#include <cstring>
#include <new>
#include <string_view>

#include "core/rtsp/debug_trace.h"
#include "core/rtsp/ffmpeg_library.h"
#include "core/rtsp/rtsp_url.h"
#include "core/view/view_context.h"

namespace {

constexpr char kUserAgent[] = "Halvornik RTSP";
// Socket receive buffer of the RTP streams, and how long a packet may wait
// for the ones that were sent before it.
constexpr char kSocketBufferBytes[] = "2000000";
constexpr int kReorderingDelayUs = 200000;
// The whole open (connect, OPTIONS, DESCRIBE, every SETUP) is bounded even
// when each step answers just in time.
constexpr uint64_t kOpenLimitMs = 20000;

RtspVideoCodec VideoCodecOf(AVCodecID id) {
    switch (id) {
        case AV_CODEC_ID_H264: return RtspVideoCodec::H264;
        case AV_CODEC_ID_MPEG4: return RtspVideoCodec::Mpeg4;
        case AV_CODEC_ID_MJPEG: return RtspVideoCodec::Jpeg;
        default: return RtspVideoCodec::Other;
    }
}

// The stream whose thread is inside the RTSP client just now: the client's
// reports on this thread are about it.
thread_local RtspStream* t_clientStream = nullptr;

class InClient {
public:
    explicit InClient(RtspStream* stream) : saved_(t_clientStream) { t_clientStream = stream; }
    ~InClient() { t_clientStream = saved_; }
    InClient(const InClient&) = delete;
    InClient& operator=(const InClient&) = delete;

private:
    RtspStream* saved_;
};

void ClientLog(void*, int, const char* format, va_list arguments) {
    if (RtspStream* stream = t_clientStream; stream && format) stream->OnClientLog(format, arguments);
}

}  // namespace

RtspStream::RtspStream(ViewContext* view) : view_(view), av_(new (std::nothrow) FfmpegLibrary()) {
    // The client's reports tell which request failed and how much a reply
    // announces; nothing of them is written anywhere.
    if (LibrariesLoaded()) av_->av_log_set_callback(&ClientLog);
}

RtspStream::~RtspStream() {
    Close();
    if (packet_ && LibrariesLoaded()) av_->av_packet_free(&packet_);
}

bool RtspStream::LibrariesLoaded() const { return av_ && av_->loaded(); }

int RtspStream::Interrupt(void* opaque) { return static_cast<RtspStream*>(opaque)->InterruptNow() ? 1 : 0; }

// Called by the client from inside every wait (at least every 100 ms).
bool RtspStream::InterruptNow() {
    // A TEARDOWN still goes out after a stop; its own limit ends it.
    if (view_->stopRequest && !closing_) return true;
    if (oversizedReply_) return true;
    if (guardAccount_ && RedirectedAway()) return true;
    const uint64_t now = GetTickCount64();
    if (deadline_ && now > deadline_) return true;
    return reading_ && now - lastPacket_ > kRtspStallMs;
}

RtspOpenResult RtspStream::Open(const char* url) {
    if (state_ != RtspState::Closed) return RtspOpenResult::Opened;
    if (!LibrariesLoaded()) return RtspOpenResult::NoLibraries;
    if (!packet_) packet_ = av_->av_packet_alloc();
    format_ = av_->avformat_alloc_context();
    if (!format_ || !packet_) {
        if (format_) av_->avformat_close_input(&format_);
        return RtspOpenResult::SessionFailed;
    }
    format_->interrupt_callback.callback = &RtspStream::Interrupt;
    format_->interrupt_callback.opaque = this;
    format_->max_delay = kReorderingDelayUs;

    AVDictionary* options = nullptr;
    const auto set = [&](const char* key, const char* value) { av_->av_dict_set(&options, key, value, 0); };
    set("user_agent", kUserAgent);
    set("rtsp_transport", useTcp_ ? "tcp+udp" : "udp");
    if (useTcp_) set("rtsp_flags", "prefer_tcp");
    set("allowed_media_types", "video+audio");
    set("buffer_size", kSocketBufferBytes);
    set("timeout", "5000000");  // kRtspRequestWaitMs in microseconds
    set("initial_pause", "1");  // PLAY is sent by Play
    static_assert(kRtspRequestWaitMs == 5000, "the timeout option above");

    step_ = Step::Connect;
    lastStatus_ = 0;
    oversizedReply_ = false;
    redirected_ = false;
    redirect_[0] = '\0';
    // The client follows a redirect with the account it holds: only to the
    // camera's own host and port.
    guardAccount_ = RtspUrlHasAccount(url) && RtspUrlAuthority(url, authority_, sizeof authority_);
    deadline_ = GetTickCount64() + kOpenLimitMs;
    int opened = 0;
    {
        InClient inClient(this);
        opened = av_->avformat_open_input(&format_, url, nullptr, &options);
    }
    deadline_ = 0;
    guardAccount_ = false;
    av_->av_dict_free(&options);
    if (opened < 0) {
        format_ = nullptr;  // freed by the failed open
        if (view_->stopRequest) return RtspOpenResult::Stopped;
        DebugViewTrace("rtspClientOpenStream %s failed %d\n", view_->rtspUrl, opened);
        if (redirected_) return redirect_[0] ? RtspOpenResult::Redirected : RtspOpenResult::DescribeFailed;
        // Both transports refused: libavformat's network errors are the
        // Windows Sockets codes.
        if (opened == AVERROR(WSAEPROTONOSUPPORT) || opened == AVERROR(EPROTONOSUPPORT))
            return RtspOpenResult::NoStream;
        switch (step_) {
            case Step::Connect: return RtspOpenResult::Unreachable;
            case Step::Options: return RtspOpenResult::OptionsFailed;
            case Step::Describe: return RtspOpenResult::DescribeFailed;
            case Step::Description: return RtspOpenResult::SessionFailed;
            case Step::Setup: return RtspOpenResult::NoStream;
            case Step::Later: break;
        }
        return RtspOpenResult::SessionFailed;
    }

    videoIndex_ = -1;
    for (unsigned i = 0; i < format_->nb_streams; ++i) {
        const AVCodecParameters* p = format_->streams[i]->codecpar;
        if (p->codec_type == AVMEDIA_TYPE_VIDEO) {
            videoIndex_ = static_cast<int>(i);
            videoCodec_ = VideoCodecOf(p->codec_id);
            break;
        }
    }
    state_ = RtspState::Open;
    if (videoIndex_ < 0) {
        Close();
        return RtspOpenResult::NoStream;
    }
    return RtspOpenResult::Opened;
}

// The client has taken a redirect to another host or port: the open ends
// before it sends anything there (it checks this before every write).
bool RtspStream::RedirectedAway() {
    if (redirected_) return true;
    if (!format_ || !format_->url) return false;
    char now[sizeof authority_];
    if (RtspUrlAuthority(format_->url, now, sizeof now) && std::strcmp(now, authority_) == 0) return false;
    if (!RtspUrlWithoutAccount(format_->url, redirect_, sizeof redirect_)) redirect_[0] = '\0';
    redirected_ = true;
    DebugViewTrace("rtspClientOpenStream: redirected to another address\n");
    return true;
}

void RtspStream::OnClientLog(const char* format, va_list arguments) {
    va_list copy;
    va_copy(copy, arguments);
    if (std::strcmp(format, "Sending:\n%s--\n") == 0) {
        // Only the method is looked at: the rest may hold the account.
        const char* sent = va_arg(copy, const char*);
        const std::string_view request = sent ? sent : "";
        const std::string_view method = request.substr(0, request.find(' '));
        lastStatus_ = 0;
        // Every connection of an open (a redirect makes a new one) starts
        // with OPTIONS.
        if (method == "OPTIONS") step_ = Step::Options;
        else if (method == "DESCRIBE") step_ = Step::Describe;
        else if (method == "SETUP") step_ = Step::Setup;
        else if (step_ == Step::Setup) step_ = Step::Later;
    } else if (std::strcmp(format, "line='%s'\n") == 0) {
        const char* line = va_arg(copy, const char*);
        const RtspReplyLine reply = ParseRtspReplyLine(line ? line : "");
        if (reply.status) lastStatus_ = reply.status;
        if (reply.hasLength && reply.contentLength > kRtspMaxReplyContent) oversizedReply_ = true;
    } else if (std::strncmp(format, "SDP:", 4) == 0 && step_ == Step::Describe) {
        step_ = Step::Description;
    }
    va_end(copy);
}

int RtspStream::Play() {
    if (state_ != RtspState::Open && state_ != RtspState::Paused) return -1;
    deadline_ = GetTickCount64() + kRtspRequestWaitMs;
    InClient inClient(this);
    const int played = av_->av_read_play(format_);
    deadline_ = 0;
    if (played < 0) return -1;
    state_ = RtspState::Playing;
    lastPacket_ = GetTickCount64();
    return 0;
}

int RtspStream::Pause() {
    if (state_ != RtspState::Playing) return -1;
    deadline_ = GetTickCount64() + kRtspRequestWaitMs;
    InClient inClient(this);
    const int paused = av_->av_read_pause(format_);
    deadline_ = 0;
    if (paused < 0) return -1;
    state_ = RtspState::Paused;
    return 0;
}

RtspReadResult RtspStream::Read(RtspPacket* out) {
    *out = RtspPacket{};
    if (state_ != RtspState::Playing || !format_) return RtspReadResult::Lost;
    av_->av_packet_unref(packet_);
    reading_ = true;
    int got = 0;
    {
        InClient inClient(this);
        got = av_->av_read_frame(format_, packet_);
    }
    reading_ = false;
    if (view_->stopRequest) return RtspReadResult::Stopped;
    if (got < 0) {
        DebugViewTrace("rtspRecvDataThread  data stop %d\n", got);
        return RtspReadResult::Lost;
    }
    lastPacket_ = GetTickCount64();
    out->video = packet_->stream_index == videoIndex_;
    out->data = packet_->data;
    out->size = packet_->size > 0 ? static_cast<size_t>(packet_->size) : 0;
    out->time = packet_->pts == AV_NOPTS_VALUE ? INT64_MIN : packet_->pts;
    return RtspReadResult::Packet;
}

void RtspStream::Close() {
    if (!format_) {
        state_ = RtspState::Closed;
        return;
    }
    if (packet_) av_->av_packet_unref(packet_);
    closing_ = true;
    deadline_ = GetTickCount64() + kRtspTeardownWaitMs;
    DebugViewTrace("begin teardownMediaSession \n");
    {
        InClient inClient(this);
        av_->avformat_close_input(&format_);  // TEARDOWN for a stream that was set up
    }
    DebugViewTrace("end teardownMediaSession \n");
    deadline_ = 0;
    closing_ = false;
    format_ = nullptr;
    videoIndex_ = -1;
    videoCodec_ = RtspVideoCodec::None;
    state_ = RtspState::Closed;
    DebugViewTrace("rtspClientCloseStream \n");
}

const AVCodecParameters* RtspStream::videoParameters() const {
    if (!format_ || videoIndex_ < 0) return nullptr;
    return format_->streams[videoIndex_]->codecpar;
}

const char* RtspStream::videoCodecName() const {
    const AVCodecParameters* p = videoParameters();
    const char* name = p ? av_->avcodec_get_name(p->codec_id) : nullptr;
    return name ? name : "";
}
