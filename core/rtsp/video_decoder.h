// VideoDecoder: the H.264 decoder of one RTSP view (libavcodec, with
// libswscale for the colour conversion), loaded by name at run time.
//
// The decoder is opened with the stream's own parameters, so the parameter
// sets of the session description reach it before the first picture; the
// units it is given are whole access units with their start codes. Each
// picture is converted into the view's spare 24-bit frame (bottom-up rows
// with the DIB's 4-byte padding, blue-green-red) outside the view mutex and
// then made current under it, like a decoded JPEG.
//
// All calls come from the view's capture thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <atomic>
#include <memory>

struct ViewContext;
struct AVCodecContext;
struct AVCodecParameters;
struct AVFrame;
struct AVPacket;
struct SwsContext;
class FfmpegLibrary;

// Sides of a picture that is shown (as for JPEG pictures).
constexpr int kMinVideoSide = 16;
constexpr int kMaxVideoSide = 16384;
bool VideoPictureSizeAllowed(int width, int height);

// The longest unit a picture of this size can need: its samples at the
// deepest sample size the decoders take, uncompressed, and room for its
// headers. A size of 0 (not known yet) gives the bound of the largest
// picture allowed.
size_t MaxVideoUnitBytes(int width, int height);

class VideoDecoder {
public:
    explicit VideoDecoder(ViewContext* view);
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    bool LibrariesLoaded() const;

    // Opens the decoder for a stream (a new session: anything decoded before
    // is dropped): H.264 or MPEG-4 part 2. False when the codec is not one
    // this build decodes.
    bool Open(const AVCodecParameters* parameters);
    void Close();
    bool IsOpen() const { return context_ != nullptr; }

    // Decodes one unit; true when a picture came out of it. A unit longer
    // than a picture of the stream's size can need, or one the decoder
    // rejects, is refused (unitRefused() until the next unit). time: the unit's
    // presentation time in the stream's units (INT64_MIN unknown), which the
    // picture keeps.
    bool DecodeVideoFrame(const uint8_t* unit, size_t length, int64_t time = INT64_MIN);
    bool unitRefused() const { return unitRefused_; }
    // Shows the picture of the last successful DecodeVideoFrame in the
    // view: converted, made current, the sub-view presets loaded when its
    // size is new, automatic panning, rendering and the repaint. False when
    // it could not be converted (no memory) or the view stops.
    bool ShowDecodedFrame();

    // Pictures shown so far (read from any thread).
    long picturesShown() const { return picturesShown_.load(); }
    // The same, with the presentation time of the last one shown (INT64_MIN
    // unknown), read together from any thread: a benchmark counts the
    // pictures shown between two times against those the camera sent.
    void ShownSoFar(long* pictures, int64_t* lastTime) const;

private:
    bool Convert();

    ViewContext* view_;
    std::unique_ptr<FfmpegLibrary> av_;
    AVCodecContext* context_ = nullptr;
    AVFrame* picture_ = nullptr;  // the last picture decoded
    AVFrame* scratch_ = nullptr;
    AVPacket* packet_ = nullptr;
    SwsContext* converter_ = nullptr;
    bool pictureReady_ = false;
    bool unitRefused_ = false;
    int shownWidth_ = 0;
    int shownHeight_ = 0;
    std::atomic<long> picturesShown_{0};
    std::atomic<int64_t> lastShownTime_{INT64_MIN};
    std::atomic<long> shownChanges_{0};  // odd while the count and time change
};
