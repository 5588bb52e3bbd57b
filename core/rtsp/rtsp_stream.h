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
// unreachable after kRtspRequestWaitMs.
#pragma once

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

// Why an open failed.
enum class RtspOpenResult {
    Opened,
    Stopped,         // stopRequest was set
    NoLibraries,     // the FFmpeg libraries are missing
    Unreachable,     // no connection, or no answer to OPTIONS
    Unauthorized,    // 401 (no account, or a wrong one)
    Forbidden,       // 403
    NotFound,        // 404
    ClientError,     // another 4xx
    ServerError,     // 5xx
    NoStream,        // no transport the camera accepts, or no video stream
    BadDescription,  // the session description could not be used
};

enum class RtspVideoCodec { None, H264, Jpeg, Other };

struct RtspPacket {
    bool video = false;          // of the stream's video (else audio, ignored)
    const uint8_t* data = nullptr;
    size_t size = 0;             // valid until the next Read or Close
    int64_t time = INT64_MIN;    // presentation time in the stream's units (RTP video: 1/90000 s); INT64_MIN unknown
};

enum class RtspReadResult { Packet, Stopped, Lost };

class RtspStream {
public:
    explicit RtspStream(ViewContext* view);
    ~RtspStream();
    RtspStream(const RtspStream&) = delete;
    RtspStream& operator=(const RtspStream&) = delete;

    bool LibrariesLoaded() const;

    // url: the address to open (may hold an account; never kept). Closed
    // state only; an open stream returns Opened at once.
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
    // The next open asks for RTP over UDP only.
    void UseUdp() { useTcp_ = false; }

private:
    static int Interrupt(void* opaque);
    bool InterruptNow();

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
};

constexpr unsigned kRtspTeardownWaitMs = 1000;
