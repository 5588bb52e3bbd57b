/*
 * Builds full paths inside a module's own folder and loads libraries only from there.
 * ModuleFolderPath supplies the path that both loaders use. LoadLanguageLibrary chooses, by
 * LanguageLoad, between a normal load and a resource-only mapping. LoadModuleFolderLibrary first
 * checks that the name is a bare file name, then loads the library with its imports searched in a
 * restricted set of folders.
 */
#include "resources/language_loader.h"

#include <cwchar>
#include <vector>

namespace zentri {

std::wstring ModuleFolderPath(HMODULE module, const wchar_t* file) {
    // Long paths: grow the buffer until the name fits.
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        DWORD n = GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return {};
        // A count equal to the buffer size means the name was cut off. Sizes run 260, 520, 1040
        // and so on up to 33280; once the buffer reaches 32768 the loop gives up with an empty
        // path.
        if (n < buffer.size()) {
            std::wstring path(buffer.data(), n);
            size_t slash = path.find_last_of(L"\\/");
            if (slash == std::wstring::npos) return {};
            // The separator is kept, so an empty `file` yields the folder itself ending in a
            // backslash.
            return path.substr(0, slash + 1) + file;
        }
        if (buffer.size() >= 32768) return {};
        buffer.resize(buffer.size() * 2);
    }
}

HMODULE LoadLanguageLibrary(HMODULE module, const wchar_t* file, LanguageLoad how) {
    std::wstring path = ModuleFolderPath(module, file);
    if (path.empty()) return nullptr;
    if (how == LanguageLoad::kWithCode) return LoadLibraryExW(path.c_str(), nullptr, 0);
    return LoadLibraryExW(path.c_str(), nullptr,
                          LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
}

HMODULE LoadModuleFolderLibrary(HMODULE module, const wchar_t* file) {
    // Separators, a drive colon and the dot names could lead the path out of the module's folder,
    // so they are refused before any lookup.
    if (!file || !file[0] || wcspbrk(file, L"\\/:") || !lstrcmpW(file, L".") || !lstrcmpW(file, L"..")) return nullptr;
    const std::wstring path = ModuleFolderPath(module, file);
    if (path.empty()) return nullptr;
    HMODULE library =
        LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    // Systems without the search flags refuse them.
    if (!library && GetLastError() == ERROR_INVALID_PARAMETER)
        library = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    return library;
}

}  // namespace zentri
