/*
 * Sends printf-style trace lines to a window titled "DbgView" with WM_SETTEXT, after masking the
 * account part of every URL in them. Whether tracing is on lives in process-wide atomics:
 * SetDebugTraceEnabled fixes it, and ReadDebugTraceSetting reads the setting only while nothing
 * has fixed it yet. The viewer window is cached and looked up again once it is gone; the window
 * class is part of the search only on the first look-up.
 */
#include "core/rtsp/debug_trace.h"

#include <windows.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/startup/settings.h"

namespace {

constexpr size_t kTraceBytes = 512;
// Leaves room for the terminator in the wide buffer of kTraceChars + 1.
constexpr int kTraceChars = 511;
// A viewer that does not take its text at once is not waited for.
constexpr UINT kSendWaitMs = 200;

std::atomic<bool> g_traceOn{false};
std::atomic<bool> g_traceDecided{false};
std::atomic<HWND> g_viewer{nullptr};
std::atomic<bool> g_lookedForOwn{false};

HWND FindViewer() {
    HWND viewer = g_viewer.load();
    if (viewer && IsWindow(viewer)) return viewer;
    viewer = nullptr;
    if (!g_lookedForOwn.exchange(true)) viewer = FindWindowA("Zentri-DbgView", "DbgView");
    if (!viewer) viewer = FindWindowA(nullptr, "DbgView");
    g_viewer.store(viewer);
    return viewer;
}

}  // namespace

void SetDebugTraceEnabled(bool on) {
    g_traceOn.store(on);
    g_traceDecided.store(true);
}

bool DebugTraceEnabled() { return g_traceOn.load(); }

void ReadDebugTraceSetting() {
    if (g_traceDecided.load()) return;
    SetDebugTraceEnabled(ReadSettingInt(kSectionPanorama, kKeyDebugTrace, "0") == 1);
}

size_t MaskTraceAccounts(const char* text, char* out, size_t outSize) {
    if (!out || outSize == 0) return 0;
    size_t used = 0;
    const auto put = [&](char c) {
        if (used + 1 < outSize) out[used++] = c;
    };
    for (const char* p = text; *p;) {
        if (std::strncmp(p, "://", 3) != 0) {
            put(*p++);
            continue;
        }
        put(':'), put('/'), put('/');
        p += 3;
        const size_t authority = std::strcspn(p, "/?# \t\r\n");
        const char* at = nullptr;
        for (size_t i = 0; i < authority; ++i)
            if (p[i] == '@') at = p + i;
        if (at) {
            put('*'), put('*'), put('*');
            p = at;
        }
    }
    out[used] = '\0';
    return used;
}

int DebugViewTrace(const char* format, ...) {
    if (!g_traceOn.load() || !format) return 1;
    HWND viewer = FindViewer();
    if (!viewer) return 1;
    char raw[kTraceBytes] = {};
    va_list args;
    va_start(args, format);
    std::vsnprintf(raw, sizeof raw, format, args);
    va_end(args);
    char text[kTraceBytes] = {};
    MaskTraceAccounts(raw, text, sizeof text);
    wchar_t wide[kTraceChars + 1] = {};
    // Whatever the conversion returned, the text is cut at kTraceChars.
    if (MultiByteToWideChar(CP_ACP, 0, text, -1, wide, kTraceChars) == 0) wide[kTraceChars] = L'\0';
    wide[kTraceChars] = L'\0';
    DWORD_PTR ignored = 0;
    // A viewer that hangs or is slow is dropped after kSendWaitMs, and its answer is ignored.
    SendMessageTimeoutW(viewer, WM_SETTEXT, static_cast<WPARAM>(GetCurrentProcessId()),
                        reinterpret_cast<LPARAM>(wide), SMTO_ABORTIFHUNG | SMTO_BLOCK, kSendWaitMs, &ignored);
    return 1;
}
