#include "core/rtsp/ffmpeg_library.h"

#include <cstring>
#include <initializer_list>

#include "core/rtsp/ffmpeg_sockets.h"
#include "core/startup/module_library.h"

namespace {

template <typename Pointer>
bool Take(HMODULE module, const char* name, Pointer* out) {
    *out = module ? reinterpret_cast<Pointer>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
    return *out != nullptr;
}

}  // namespace

FfmpegLibrary::FfmpegLibrary() {
    // A missing library must not bring up a system box.
    DWORD oldMode = 0;
    SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &oldMode);
    avutil_ = LoadModuleFolderLibrary(kFfmpegLibraryNames[0]);
    swscale_ = LoadModuleFolderLibrary(kFfmpegLibraryNames[1]);
    avcodec_ = LoadModuleFolderLibrary(kFfmpegLibraryNames[2]);
    avformat_ = LoadModuleFolderLibrary(kFfmpegLibraryNames[3]);
    SetThreadErrorMode(oldMode, nullptr);
    const HMODULE avutil = avutil_, swscale = swscale_, avcodec = avcodec_, avformat = avformat_;
    bool all = true;
#define ZENTRI_FFMPEG_TAKE(module, name) all = Take(module, #name, &name) && all;
    ZENTRI_FFMPEG_ENTRIES(ZENTRI_FFMPEG_TAKE)
#undef ZENTRI_FFMPEG_TAKE
    loaded_ = all;
    if (!loaded_) return;
    // FFmpeg writes its own messages to the standard error stream, which a
    // Windows program does not have; they could also name an account that
    // is part of a camera's address.
    av_log_set_level(AV_LOG_QUIET);
    av_max_alloc(kFfmpegMaxAllocation);
    // Without it the stream is read as before, only at more cost.
    BufferSocketReads(avformat_);
    network_ = avformat_network_init() == 0;
}

FfmpegLibrary::~FfmpegLibrary() {
    if (network_) avformat_network_deinit();
    for (HMODULE* module : {&avformat_, &avcodec_, &swscale_, &avutil_}) {
        if (*module) FreeLibrary(*module);
        *module = nullptr;
    }
}
