// The default outside world of the recorder: ZentriIO64 and Win32.
#include <windows.h>

#include <map>
#include <mutex>
#include <string>

#include "core/dvr/dvr_file.h"
#include "core/dvr/dvr_io.h"
#include "core/startup/core_state.h"
#include "core/startup/text_loaders.h"
#include "core/storage/file_errors.h"
#include "core/view/status_lines.h"
#include "core/view/view_context.h"
#include "platform/zentriio64/zentri_io64.h"

namespace {

// The status lines of the recorder's failure: the text, then the file and
// what the system said of it.
constexpr int kRecorderTextLine = 0;
constexpr int kRecorderLines = 3;
// How long a capture thread waits for the window to paint them.
constexpr UINT kPaintWaitMs = 500;

// The file and reason of each view's recorder failure while it is shown,
// as painted below its text. The capture thread sets them, the window's
// paint reads them; the lock is held only to copy them.
std::mutex g_recorderLock;
std::map<const ViewContext*, std::wstring> g_recorderDetail;

std::wstring RecorderDetail(const ViewContext* view) {
    std::lock_guard<std::mutex> hold(g_recorderLock);
    const auto it = g_recorderDetail.find(view);
    return it == g_recorderDetail.end() ? std::wstring() : it->second;
}

void KeepRecorderDetail(const ViewContext* view, const std::wstring* detail) {
    std::lock_guard<std::mutex> hold(g_recorderLock);
    if (detail) g_recorderDetail[view] = *detail;
    else g_recorderDetail.erase(view);
}

// "path\nwhy" of a failure; the path alone when the system said nothing.
std::wstring FailureDetail(const char* path, uint32_t error) {
    return error ? DescribeFileError(error, path) : WidenAnsi(path);
}

// The window's thread paints the recorder's lines anew, with what is kept
// for them now; another thread waits for that a bounded time at most.
void RepaintRecorderLines(HWND window) {
    bool marked = false;
    for (int line = kRecorderTextLine; line < kRecorderTextLine + kRecorderLines; ++line)
        marked = InvalidateViewLine(window, line) || marked;
    if (!marked) return;
    if (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId()) {
        UpdateWindow(window);
        return;
    }
    DWORD_PTR result = 0;
    SendMessageTimeoutW(window, WM_PAINT, 0, 0, SMTO_NORMAL, kPaintWaitMs, &result);
}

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
    uint32_t LastError() override { return GetLastError(); }
    void ClearError() override { SetLastError(0); }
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
    // The text is kept in the view and the file and reason beside it; the
    // view's paint draws them while the text is set, so no repaint of the
    // picture wipes them while the failure lasts.
    void ShowRecorderText(ViewContext* view, int textId, const char* path, uint32_t error) override {
        if (!view) return;
        const std::wstring detail = FailureDetail(path, error);
        KeepRecorderDetail(view, &detail);
        InterlockedExchange(&view->dvrRecorderText, textId);
        if (view->viewWindow) RepaintRecorderLines(view->viewWindow);
    }
    void ClearRecorderText(ViewContext* view) override {
        if (!view) return;
        KeepRecorderDetail(view, nullptr);
        if (InterlockedExchange(&view->dvrRecorderText, 0) == 0) return;
        for (int line = kRecorderTextLine; line < kRecorderTextLine + kRecorderLines; ++line)
            InvalidateViewLine(view->viewWindow, line);
    }
    void ReportFileFailure(ViewContext* view, int textId, const char* path, uint32_t error) override {
        HWND window = view ? view->viewWindow : nullptr;
        HWND owner = window && IsWindow(window) ? GetAncestor(window, GA_ROOT) : nullptr;
        const std::wstring text = std::wstring(LoadResString(textId)) + L"\n\n" + FailureDetail(path, error);
        MessageBoxW(owner, text.c_str(), L"", MB_OK | MB_ICONEXCLAMATION);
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

void PaintRecorderText(HDC dc, const ViewContext* view) {
    const LONG textId = view ? view->dvrRecorderText : 0;
    if (!textId) return;
    PaintViewText(dc, LoadResString(static_cast<int>(textId)), kRecorderTextLine);
    const std::wstring detail = RecorderDetail(view);
    int line = kRecorderTextLine + 1;
    for (size_t from = 0; from < detail.size() && line < kRecorderTextLine + kRecorderLines; ++line) {
        size_t end = detail.find(L'\n', from);
        if (end == std::wstring::npos) end = detail.size();
        PaintViewText(dc, detail.substr(from, end - from).c_str(), line);
        from = end + 1;
    }
}
