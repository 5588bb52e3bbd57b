// The FFmpeg libraries of the RTSP cameras, loaded by name at run time: the
// core does not link them, and without them RTSP views show no picture.
// Each object loads "avutil-57.dll", "swscale-6.dll", "avcodec-59.dll" and
// "avformat-59.dll" from the core library's own folder (never by the
// system's search) and takes the entries it uses; the system counts the
// loads, so every stream and decoder may hold its own.
//
// The types are FFmpeg's own headers of the same build.
//
// Whatever a camera states, no single allocation inside the libraries may
// exceed kFfmpegMaxAllocation: a reply that announces a gigabyte is refused
// instead of reserved.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

// The entries taken, with the library that exports each.
#define ZENTRI_FFMPEG_ENTRIES(X)              \
    X(avutil, av_frame_alloc)                 \
    X(avutil, av_frame_free)                  \
    X(avutil, av_frame_unref)                 \
    X(avutil, av_frame_move_ref)              \
    X(avutil, av_dict_set)                    \
    X(avutil, av_dict_free)                   \
    X(avutil, av_log_set_level)               \
    X(avutil, av_log_set_callback)            \
    X(avutil, av_max_alloc)                   \
    X(avcodec, avcodec_find_decoder)          \
    X(avcodec, avcodec_get_name)              \
    X(avcodec, avcodec_alloc_context3)        \
    X(avcodec, avcodec_free_context)          \
    X(avcodec, avcodec_parameters_to_context) \
    X(avcodec, avcodec_open2)                 \
    X(avcodec, avcodec_send_packet)           \
    X(avcodec, avcodec_receive_frame)         \
    X(avcodec, av_packet_alloc)               \
    X(avcodec, av_packet_free)                \
    X(avcodec, av_packet_unref)               \
    X(avformat, avformat_network_init)        \
    X(avformat, avformat_network_deinit)      \
    X(avformat, avformat_alloc_context)       \
    X(avformat, avformat_open_input)          \
    X(avformat, avformat_close_input)         \
    X(avformat, av_read_frame)                \
    X(avformat, av_read_play)                 \
    X(avformat, av_read_pause)                \
    X(swscale, sws_getCachedContext)          \
    X(swscale, sws_scale)                     \
    X(swscale, sws_freeContext)

class FfmpegLibrary {
public:
    FfmpegLibrary();
    ~FfmpegLibrary();
    FfmpegLibrary(const FfmpegLibrary&) = delete;
    FfmpegLibrary& operator=(const FfmpegLibrary&) = delete;

    // All four libraries and every entry were found.
    bool loaded() const { return loaded_; }

#define ZENTRI_FFMPEG_POINTER(module, name) decltype(&::name) name = nullptr;
    ZENTRI_FFMPEG_ENTRIES(ZENTRI_FFMPEG_POINTER)
#undef ZENTRI_FFMPEG_POINTER

private:
    HMODULE avutil_ = nullptr;
    HMODULE swscale_ = nullptr;
    HMODULE avcodec_ = nullptr;
    HMODULE avformat_ = nullptr;
    bool loaded_ = false;
    bool network_ = false;
};

// The largest picture a stream may have (its sides are 16..16384 pixels
// each besides): several times the area of the largest fisheye sensors.
constexpr int64_t kMaxPicturePixels = int64_t{16384} * 4096;
// One plane of such a picture at 16 bits a sample, with the decoder's
// padding, fits; nothing legitimate needs more in one piece.
constexpr size_t kFfmpegMaxAllocation = size_t{192} << 20;
static_assert(kMaxPicturePixels * 2 < static_cast<int64_t>(kFfmpegMaxAllocation));

// The file names, in load order (each library needs only those before it).
constexpr const char* kFfmpegLibraryNames[] = {"avutil-57.dll", "swscale-6.dll", "avcodec-59.dll", "avformat-59.dll"};
