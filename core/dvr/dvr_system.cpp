// The default outside world of the recorder: ZentriIO64 and Win32.
#include <windows.h>

#include "core/dvr/dvr_io.h"
#include "platform/zentriio64/zentri_io64.h"

namespace {

class ZentriFileIO final : public DvrFileIO {
public:
    ZentriIOStream* Open(const char* path, const char* mode) override { return ZentriIO64.fopen(path, mode); }
    size_t Read(void* buffer, size_t size, size_t count, ZentriIOStream* stream) override {
        return ZentriIO64.fread(buffer, size, count, stream);
    }
    size_t Write(const void* buffer, size_t size, size_t count, ZentriIOStream* stream) override {
        return ZentriIO64.fwrite(buffer, size, count, stream);
    }
    int Seek(ZentriIOStream* stream, long offset, int origin) override { return ZentriIO64.fseek(stream, offset, origin); }
    int Seek64(ZentriIOStream* stream, int64_t offset, int origin) override {
        return ZentriIO64._fseeki64(stream, offset, origin);
    }
    int64_t Tell64(ZentriIOStream* stream) override { return ZentriIO64._ftelli64(stream); }
    int Flush(ZentriIOStream* stream) override { return ZentriIO64.fflush(stream); }
    int Close(ZentriIOStream* stream) override { return ZentriIO64.fclose(stream); }
};

class Win32DvrSystem final : public DvrSystem {
public:
    void Now(RecordTime* out) override {
        SYSTEMTIME t;
        GetLocalTime(&t);
        *out = RecordTime{t.wYear, t.wMonth, t.wDayOfWeek, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds};
    }
    uint32_t Ticks() override { return GetTickCount(); }
    bool PathExists(const char* path) override { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }
    bool Rename(const char* from, const char* to) override { return MoveFileA(from, to) != 0; }
    bool RemoveFile(const char* path) override { return DeleteFileA(path) != 0; }
    // Seam: the status lines are drawn by the view window's DrawViewTextA and
    // DrawViewText (with the language library's text of the id). Until the
    // view code is part of the library, nothing is drawn.
    void ShowText(ViewContext*, const char*, int) override {}
    void ShowTextId(ViewContext*, int, int) override {}
};

}  // namespace

DvrFileIO* DefaultDvrFileIO() {
    static ZentriFileIO io;
    return &io;
}

DvrSystem* DefaultDvrSystem() {
    static Win32DvrSystem system;
    return &system;
}
