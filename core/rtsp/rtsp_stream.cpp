#include "core/rtsp/rtsp_stream.h"

#include <winsock2.h>
#include <windows.h>

#include <new>

#include "core/rtsp/debug_trace.h"
#include "core/rtsp/ffmpeg_library.h"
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

RtspOpenResult OpenResultOf(int error) {
    switch (error) {
        case AVERROR_HTTP_UNAUTHORIZED: return RtspOpenResult::Unauthorized;
        case AVERROR_HTTP_FORBIDDEN: return RtspOpenResult::Forbidden;
        case AVERROR_HTTP_NOT_FOUND: return RtspOpenResult::NotFound;
        case AVERROR_HTTP_BAD_REQUEST:
        case AVERROR_HTTP_OTHER_4XX: return RtspOpenResult::ClientError;
        case AVERROR_HTTP_SERVER_ERROR: return RtspOpenResult::ServerError;
        // Both transports refused: libavformat's network errors are the
        // Windows Sockets codes.
        case AVERROR(WSAEPROTONOSUPPORT): return RtspOpenResult::NoStream;
        case AVERROR_INVALIDDATA:
        case AVERROR_PATCHWELCOME:
        case AVERROR_DECODER_NOT_FOUND:
        case AVERROR_DEMUXER_NOT_FOUND:
        case AVERROR(ENOMEM): return RtspOpenResult::BadDescription;
        default: return RtspOpenResult::Unreachable;
    }
}

RtspVideoCodec VideoCodecOf(AVCodecID id) {
    switch (id) {
        case AV_CODEC_ID_H264: return RtspVideoCodec::H264;
        case AV_CODEC_ID_MJPEG: return RtspVideoCodec::Jpeg;
        default: return RtspVideoCodec::Other;
    }
}

}  // namespace

RtspStream::RtspStream(ViewContext* view) : view_(view), av_(new (std::nothrow) FfmpegLibrary()) {}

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
        return RtspOpenResult::BadDescription;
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

    deadline_ = GetTickCount64() + kOpenLimitMs;
    const int opened = av_->avformat_open_input(&format_, url, nullptr, &options);
    deadline_ = 0;
    av_->av_dict_free(&options);
    if (opened < 0) {
        format_ = nullptr;  // freed by the failed open
        if (view_->stopRequest) return RtspOpenResult::Stopped;
        DebugViewTrace("rtspClientOpenStream %s failed %d\n", view_->rtspUrl, opened);
        return OpenResultOf(opened);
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

int RtspStream::Play() {
    if (state_ != RtspState::Open && state_ != RtspState::Paused) return -1;
    deadline_ = GetTickCount64() + kRtspRequestWaitMs;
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
    const int got = av_->av_read_frame(format_, packet_);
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
    av_->avformat_close_input(&format_);  // TEARDOWN for a stream that was set up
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
