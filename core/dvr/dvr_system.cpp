// The default outside world of the recorder: ZentriIO64 and Win32.
#include <windows.h>

#include "core/dvr/dvr_io.h"
#include "core/startup/core_state.h"
#include "core/startup/text_loaders.h"
#include "core/view/status_lines.h"
#include "core/view/view_context.h"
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
    // The recorder's and the player's messages go on the view's status
    // lines, over its picture until the next paint. The writer runs on a
    // capture thread, so the text is loaded into a buffer of its own rather
    // than through the window thread's shared loaders.
    void ShowText(ViewContext* view, const char* text, int line) override {
        if (HWND window = view ? view->viewWindow : nullptr) DrawViewTextA(window, text, line);
    }
    void ShowTextId(ViewContext* view, int textId, int line) override {
        HWND window = view ? view->viewWindow : nullptr;
        if (!window) return;
        wchar_t text[kResTextMax + 1] = {};
        if (g_languageLibrary) LoadStringW(g_languageLibrary, static_cast<UINT>(textId), text, kResTextMax);
        DrawViewText(window, text, line);
    }
    // The text is kept in the view, whose paint draws it while it is set,
    // so no repaint of the picture wipes it while the failure lasts.
    void ShowRecorderText(ViewContext* view, int textId) override {
        if (!view) return;
        InterlockedExchange(&view->dvrRecorderText, textId);
        ShowTextId(view, textId, 0);
    }
    void ClearRecorderText(ViewContext* view) override {
        if (!view || InterlockedExchange(&view->dvrRecorderText, 0) == 0) return;
        InvalidateViewLine(view->viewWindow, 0);
    }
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
