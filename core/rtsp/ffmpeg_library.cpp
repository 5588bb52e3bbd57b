#include "core/rtsp/ffmpeg_library.h"

#include <cstring>
#include <initializer_list>

#include "core/rtsp/ffmpeg_sockets.h"

namespace {

// Only from the folder of the module that holds this code (the core
// library, or a program built with it): a library of the same name in the
// current directory or on the path is never taken in its place. Its
// dependencies are then found beside it.
HMODULE LoadFromOwnFolder(const char* name) {
    HMODULE self = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(&LoadFromOwnFolder), &self))
        return nullptr;
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(self, path, sizeof path);
    if (n == 0 || n >= sizeof path) return nullptr;
    char* slash = std::strrchr(path, '\\');
    if (!slash) return nullptr;
    const size_t folder = static_cast<size_t>(slash - path) + 1;
    if (folder + std::strlen(name) >= sizeof path) return nullptr;
    std::strcpy(path + folder, name);
    return LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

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
    avutil_ = LoadFromOwnFolder(kFfmpegLibraryNames[0]);
    swscale_ = LoadFromOwnFolder(kFfmpegLibraryNames[1]);
    avcodec_ = LoadFromOwnFolder(kFfmpegLibraryNames[2]);
    avformat_ = LoadFromOwnFolder(kFfmpegLibraryNames[3]);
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
