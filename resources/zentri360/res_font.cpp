// The one piece of code in the core's language library: the interface font
// that the core takes by name right after loading the library.
#include <windows.h>

#include <cwchar>

namespace {
HFONT g_font = nullptr;  // made once, lives as long as the process
}

extern "C" HFONT __cdecl ResGetHFont(void) {
    HFONT font = static_cast<HFONT>(InterlockedCompareExchangePointer(
        reinterpret_cast<void* volatile*>(&g_font), nullptr, nullptr));
    if (font) return font;
    LOGFONTW lf{};
    lf.lfHeight = 16;
    lf.lfWeight = FW_BOLD;
    wcscpy(lf.lfFaceName, L"Tahoma");
    HFONT made = CreateFontIndirectW(&lf);
    if (!made) return nullptr;
    // Two threads may race on the first call: the loser's font is dropped so
    // every caller gets the same handle.
    font = static_cast<HFONT>(InterlockedCompareExchangePointer(
        reinterpret_cast<void* volatile*>(&g_font), made, nullptr));
    if (font) {
        DeleteObject(made);
        return font;
    }
    return made;
}
