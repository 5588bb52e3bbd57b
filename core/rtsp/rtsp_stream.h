// RtspStream: the RTSP session of one view, on libavformat's RTSP client.
//
// Open sends OPTIONS, DESCRIBE and SETUP of the audio and video streams
// (user agent "Halvornik RTSP"; RTP over the RTSP connection first, and
// over UDP when the camera answers "461 Unsupported Transport"; socket
// receive buffers of 2000000 bytes; packets reordered within 200000
// microseconds), Play sends PLAY, Read hands out the received packets one by
// one (whole pictures: H.264 access units with start codes, complete JPEG
// files) and Close sends TEARDOWN.
//
// All calls come from the view's capture thread. Every wait inside the
// client ends within a fraction of a second once the view's stopRequest is
// set; a stream that delivers nothing for kRtspStallMs while playing counts
// as lost, and a camera that does not answer a request counts as
// unreachable after kRtspRequestWaitMs. A reply whose content would exceed
// kRtspMaxReplyContent ends the exchange before it is read.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <memory>

struct ViewContext;
struct AVCodecParameters;
struct AVFormatContext;
struct AVPacket;
class FfmpegLibrary;

constexpr unsigned kRtspStallMs = 8000;
constexpr unsigned kRtspRequestWaitMs = 5000;

enum class RtspState { Closed = 0, Open = 1, Playing = 2, Paused = 3 };

// Why an open failed, by the step that failed.
enum class RtspOpenResult {
    Opened,
    Stopped,         // stopRequest was set
    NoLibraries,     // the FFmpeg libraries are missing
    Unreachable,     // no connection to the camera
    OptionsFailed,   // OPTIONS went unanswered or was refused
    DescribeFailed,  // DESCRIBE brought no session description
    SessionFailed,   // the session description could not be used
    NoStream,        // no SETUP succeeded, or no video stream
    Redirected,      // sent elsewhere while holding an account (redirectUrl)
};

enum class RtspVideoCodec { None, H264, Mpeg4, Jpeg, Other };

struct RtspPacket {
    bool video = false;          // of the stream's video (else audio, ignored)
    const uint8_t* data = nullptr;
    size_t size = 0;             // valid until the next Read or Close
    int64_t time = INT64_MIN;    // presentation time in the stream's units (RTP video: 1/90000 s); INT64_MIN unknown
};

enum class RtspReadResult { Packet, Stopped, Lost };

// A reply that announces more content than this is not read.
constexpr size_t kRtspMaxReplyContent = size_t{1} << 20;

class RtspStream {
public:
    explicit RtspStream(ViewContext* view);
    ~RtspStream();
    RtspStream(const RtspStream&) = delete;
    RtspStream& operator=(const RtspStream&) = delete;

    bool LibrariesLoaded() const;

    // url: the address to open (may hold an account; never kept). Closed
    // state only; an open stream returns Opened at once. When the address
    // holds an account, a redirect to another host or port is not followed
    // with it: the open ends with Redirected and redirectUrl() names where
    // the camera sent the client.
    RtspOpenResult Open(const char* url);
    // PLAY from the start (open) or from where it paused. 0 playing, -1 failed.
    int Play();
    // PAUSE of a playing stream. 0 paused, -1 failed.
    int Pause();
    RtspReadResult Read(RtspPacket* packet);
    // TEARDOWN (sent without waiting for the answer; at most
    // kRtspTeardownWaitMs even when stopRequest is set) and state Closed.
    void Close();

    RtspState state() const { return state_; }
    RtspVideoCodec videoCodec() const { return videoCodec_; }
    // The video stream's parameters (codec, size, parameter sets), or null.
    const AVCodecParameters* videoParameters() const;
    // FFmpeg's short name of the video codec ("hevc"), or "".
    const char* videoCodecName() const;
    // The next open asks for RTP over UDP only.
    void UseUdp() { useTcp_ = false; }

    // After a failed open: the status code of the camera's last reply (0
    // when none came), and after Redirected the address it named (no
    // account of ours in it).
    int lastStatus() const { return lastStatus_; }
    const char* redirectUrl() const { return redirect_; }

    // What the RTSP client reports while this stream's thread is inside it.
    void OnClientLog(const char* format, va_list arguments);

private:
    static int Interrupt(void* opaque);
    bool InterruptNow();
    bool RedirectedAway();

    enum class Step { Connect, Options, Describe, Description, Setup, Later };

    ViewContext* view_;
    std::unique_ptr<FfmpegLibrary> av_;
    AVFormatContext* format_ = nullptr;
    AVPacket* packet_ = nullptr;
    int videoIndex_ = -1;
    RtspVideoCodec videoCodec_ = RtspVideoCodec::None;
    RtspState state_ = RtspState::Closed;
    bool useTcp_ = true;
    bool closing_ = false;
    bool reading_ = false;
    uint64_t deadline_ = 0;     // GetTickCount64 after which a wait ends; 0 none
    uint64_t lastPacket_ = 0;
    // The open in progress.
    Step step_ = Step::Connect;
    int lastStatus_ = 0;
    bool oversizedReply_ = false;
    bool guardAccount_ = false;
    bool redirected_ = false;
    char authority_[128] = {};   // host:port the account may go to
    char redirect_[1024] = {};
};

constexpr unsigned kRtspTeardownWaitMs = 1000;
