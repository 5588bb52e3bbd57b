/*
 * Loads the module's language library and reads its string resources into static buffers.
 * LoadLanguageLibrary converts the ANSI file name to wide text and passes it, with the module
 * handle, to zentri::LoadLanguageLibrary. The result goes into g_languageLibrary, which every
 * loader reads and FreeLanguageLibrary clears. Each loader writes into one of two fixed wide or
 * ANSI buffers, so a returned text lasts only until the same loader runs again.
 */
#include "core/startup/text_loaders.h"

#include <string>

#include "core/startup/module_folder.h"
#include "resources/language_loader.h"

HMODULE g_languageLibrary = nullptr;

namespace {

wchar_t g_wide[2][kResTextMax + 1];
char g_ansi[2][kResTextMax + 1];

const wchar_t* LoadWide(wchar_t* buffer, int id) {
    // The buffer is cleared first, so a missing library or a missing string both give an empty
    // text.
    buffer[0] = L'\0';
    if (g_languageLibrary && LoadStringW(g_languageLibrary, static_cast<UINT>(id), buffer, kResTextMax + 1) <= 0)
        buffer[0] = L'\0';
    return buffer;
}

const char* LoadAnsi(char* buffer, int id) {
    buffer[0] = '\0';
    // Id -1 skips the library call, leaving the empty text.
    if (id != -1 && g_languageLibrary &&
        LoadStringA(g_languageLibrary, static_cast<UINT>(id), buffer, kResTextMax + 1) <= 0)
        buffer[0] = '\0';
    return buffer;
}

}  // namespace

bool LoadLanguageLibrary(const char* fileName, LanguageLibraryUse use) {
    if (!fileName) return false;
    const int n = MultiByteToWideChar(CP_ACP, 0, fileName, -1, nullptr, 0);
    // n counts the terminator, so an empty name (n == 1) or a failed conversion (0) stops here.
    if (n <= 1) return false;
    std::wstring file(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, fileName, -1, file.data(), n);
    // Drops the terminator that the second conversion wrote into the string's own characters.
    file.resize(static_cast<size_t>(n - 1));
    g_languageLibrary = zentri::LoadLanguageLibrary(
        g_moduleHandle, file.c_str(),
        use == LanguageLibraryUse::kResources ? zentri::LanguageLoad::kResourcesOnly : zentri::LanguageLoad::kWithCode);
    return g_languageLibrary != nullptr;
}

int FreeLanguageLibrary() {
    if (!g_languageLibrary) return 0;
    // The handle is forgotten even when FreeLibrary fails.
    const int result = FreeLibrary(g_languageLibrary) ? 1 : 0;
    g_languageLibrary = nullptr;
    return result;
}

const wchar_t* LoadResString(int id) { return LoadWide(g_wide[0], id); }
const wchar_t* LoadResString2(int id) { return LoadWide(g_wide[1], id); }
const char* LoadResStringA(int id) { return LoadAnsi(g_ansi[0], id); }
const char* LoadResStringA2(int id) { return LoadAnsi(g_ansi[1], id); }
