#include "core/rtsp/video_decoder.h"

#include <windows.h>

#include <new>

#include "core/calib/mask_zone_editor.h"
#include "core/capture/view_capture_sink.h"
#include "core/dewarp/view_dewarp.h"
#include "core/picture/dib_blocks.h"
#include "core/rtsp/ffmpeg_library.h"
#include "core/view/view_buffers.h"
#include "core/view/view_capture.h"
#include "core/view/view_context.h"
#include "core/view/view_lock.h"

namespace {

// Sub-views whose presets a picture of a new size loads.
constexpr int kPresetSubViews = 4;

// An image that is no longer current: every lock it holds goes, so it can
// be converted into again.
void UnlockFully(DibHandle image) {
    if (!image) return;
    while (GlobalUnlock(image)) {
    }
}

}  // namespace

bool VideoPictureSizeAllowed(int width, int height) {
    return width >= kMinVideoSide && width <= kMaxVideoSide && height >= kMinVideoSide && height <= kMaxVideoSide;
}

size_t MaxVideoUnitBytes(int width, int height) {
    // Three 16-bit samples a pixel, and a megabyte for parameter sets,
    // supplemental data and the coding's own overhead.
    constexpr int64_t kBytesPerPixel = 6;
    constexpr int64_t kHeaderRoom = int64_t{1} << 20;
    int64_t pixels = static_cast<int64_t>(width) * height;
    if (width <= 0 || height <= 0 || pixels > kMaxPicturePixels) pixels = kMaxPicturePixels;
    return static_cast<size_t>(pixels * kBytesPerPixel + kHeaderRoom);
}

VideoDecoder::VideoDecoder(ViewContext* view) : view_(view), av_(new (std::nothrow) FfmpegLibrary()) {}

VideoDecoder::~VideoDecoder() {
    Close();
    if (LibrariesLoaded()) {
        av_->av_frame_free(&picture_);
        av_->av_frame_free(&scratch_);
        av_->av_packet_free(&packet_);
        av_->sws_freeContext(converter_);
    }
    converter_ = nullptr;
}

bool VideoDecoder::LibrariesLoaded() const { return av_ && av_->loaded(); }

bool VideoDecoder::Open(const AVCodecParameters* parameters) {
    Close();
    if (!LibrariesLoaded() || !parameters ||
        (parameters->codec_id != AV_CODEC_ID_H264 && parameters->codec_id != AV_CODEC_ID_MPEG4))
        return false;
    if (!picture_) picture_ = av_->av_frame_alloc();
    if (!scratch_) scratch_ = av_->av_frame_alloc();
    if (!packet_) packet_ = av_->av_packet_alloc();
    const AVCodec* codec = av_->avcodec_find_decoder(parameters->codec_id);
    if (!picture_ || !scratch_ || !packet_ || !codec) return false;
    context_ = av_->avcodec_alloc_context3(codec);
    if (!context_) return false;
    // The parameter sets of the session description come with the
    // parameters (as the decoder's extra data).
    bool ok = av_->avcodec_parameters_to_context(context_, parameters) >= 0;
    if (ok) {
        // Eight cameras of a grid decode side by side; one thread each keeps
        // the latency at one picture.
        context_->thread_count = 1;
        // Nothing before the first key picture: a stream joined midway
        // would show grey smears until then.
        context_->flags &= ~AV_CODEC_FLAG_OUTPUT_CORRUPT;
        // A parameter set that states a huge picture is refused before its
        // tables and frames are allocated.
        context_->max_pixels = kMaxPicturePixels;
        ok = av_->avcodec_open2(context_, codec, nullptr) >= 0;
    }
    if (!ok) av_->avcodec_free_context(&context_);
    return ok;
}

void VideoDecoder::Close() {
    if (context_) av_->avcodec_free_context(&context_);
    context_ = nullptr;
    if (picture_) av_->av_frame_unref(picture_);
    pictureReady_ = false;
}

bool VideoDecoder::DecodeVideoFrame(const uint8_t* unit, size_t length, int64_t time) {
    unitRefused_ = false;
    if (!context_ || !unit || length == 0) return false;
    // The size the stream last stated (its session description's, then its
    // parameter sets').
    if (length > MaxVideoUnitBytes(context_->width, context_->height) || length > INT32_MAX) {
        unitRefused_ = true;
        return false;
    }
    // The decoder copies a packet that does not own its bytes.
    packet_->data = const_cast<uint8_t*>(unit);
    packet_->size = static_cast<int>(length);
    packet_->pts = time == INT64_MIN ? AV_NOPTS_VALUE : time;
    const int sent = av_->avcodec_send_packet(context_, packet_);
    packet_->data = nullptr;
    packet_->size = 0;
    packet_->pts = AV_NOPTS_VALUE;
    if (sent < 0) {
        unitRefused_ = sent != AVERROR(EAGAIN);
        return false;
    }
    bool got = false;
    // Every picture the unit completes is taken; the last one is shown.
    while (av_->avcodec_receive_frame(context_, scratch_) == 0) {
        av_->av_frame_unref(picture_);
        av_->av_frame_move_ref(picture_, scratch_);
        got = true;
    }
    if (got) pictureReady_ = true;
    return got;
}

// Into the view's spare frame, outside the view mutex: an image of the
// picture's size is made only when the size changes.
bool VideoDecoder::Convert() {
    const int width = picture_->width;
    const int height = picture_->height;
    if (!VideoPictureSizeAllowed(width, height)) return false;
    DibHandle slot = view_->decodeSlot;
    if (slot) {
        LockedDib existing(slot);
        if (!existing.valid() || existing.layout().width != width || existing.layout().height != height ||
            existing.layout().bitsPerPixel != 24)
            slot = nullptr;
    }
    if (!slot) {
        FreeDib(view_->decodeSlot);
        view_->decodeSlot = nullptr;
        slot = NewDib24(width, height);
        if (!slot) return false;
        view_->decodeSlot = slot;
    }
    LockedDib target(slot);
    if (!target.valid()) return false;
    const auto format = static_cast<AVPixelFormat>(picture_->format);
    converter_ = av_->sws_getCachedContext(converter_, width, height, format, width, height, AV_PIX_FMT_BGR24,
                                           SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!converter_) return false;
    // DIB rows are bottom-up: the picture's top row goes last in memory.
    const int stride = static_cast<int>(target.layout().stride);
    uint8_t* top = target.rows() + static_cast<size_t>(height - 1) * static_cast<size_t>(stride);
    uint8_t* planes[4] = {top, nullptr, nullptr, nullptr};
    int strides[4] = {-stride, 0, 0, 0};
    return av_->sws_scale(converter_, picture_->data, picture_->linesize, 0, height, planes, strides) == height;
}

bool VideoDecoder::ShowDecodedFrame() {
    if (!pictureReady_) return false;
    ViewContext& view = *view_;
    // Dialogs that work on the view hold the thread here, holding no lock,
    // and wait for a hand-off under way to finish.
    const HandOffScope handOff(&view);
    if (view.stopRequest || !Convert()) return false;

    ViewLock mutex(&view);
    // The oldest frame is converted into next time.
    DibHandle spare = view.previousFrame;
    view.previousFrame = nullptr;
    if (!MakeFrameCurrent(&view, view.decodeSlot)) {
        view.previousFrame = spare;
        return false;
    }
    UnlockFully(spare);
    view.decodeSlot = spare;
    if (view.frameWidth != shownWidth_ || view.frameHeight != shownHeight_) {
        shownWidth_ = view.frameWidth;
        shownHeight_ = view.frameHeight;
        for (int i = 0; i < kPresetSubViews; ++i) LoadSubViewPTZ(&view, i);
    }
    AutoPanView(view);
    // Decoded pictures carry the privacy mask as every camera's pictures do.
    ApplyViewMaskZones(&view);
    UpdatePanorama(&view);
    mutex.Release();
    if (HWND window = view.viewWindow) {
        InvalidateRect(window, nullptr, FALSE);
        UpdateWindow(window);
    }
    ++shownChanges_;
    lastShownTime_.store(picture_->pts == AV_NOPTS_VALUE ? INT64_MIN : picture_->pts);
    ++picturesShown_;
    ++shownChanges_;
    return true;
}

void VideoDecoder::ShownSoFar(long* pictures, int64_t* lastTime) const {
    // Read again when a change began or ended meanwhile.
    for (;;) {
        const long changes = shownChanges_.load();
        const long count = picturesShown_.load();
        const int64_t time = lastShownTime_.load();
        if (changes % 2 == 0 && shownChanges_.load() == changes) {
            *pictures = count;
            *lastTime = time;
            return;
        }
        Sleep(0);
    }
}
