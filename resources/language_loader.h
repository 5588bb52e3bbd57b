// Loading a module's language library. Every module finds its library in
// its own folder, by full path, so that no other folder on the library
// search path (the current directory among them) can put another file in
// its place; a library whose code is not needed is mapped as a resource
// image only, so nothing in it runs.
//
//   HMODULE texts = zentri::LoadLanguageLibrary(module, L"ZentriUtil.R",
//                                                zentri::LanguageLoad::kResourcesOnly);
//
// The handle serves every resource call (LoadStringW, LoadMenuW,
// DialogBoxParamW, CreateDialogParamW, LoadImageW) and is released with
// FreeLibrary.
#ifndef ZENTRI_RESOURCES_LANGUAGE_LOADER_H
#define ZENTRI_RESOURCES_LANGUAGE_LOADER_H

#include <windows.h>

#include <string>

namespace zentri {

enum class LanguageLoad {
    kResourcesOnly,  // a resource image: the libraries of the utility, viewer and configuration library
    kWithCode,       // a running library: the core's, for ResGetHFont
};

// The full path of `file` in the folder of `module` (the program when
// null); empty when the module's path cannot be had whole.
std::wstring ModuleFolderPath(HMODULE module, const wchar_t* file);

// Null when the library is missing or cannot be loaded.
HMODULE LoadLanguageLibrary(HMODULE module, const wchar_t* file, LanguageLoad how);

// A library of code that `module` uses, loaded from the folder of `module`
// by full path, the same way: never through the system's search, so a
// library of that name in the current directory, beside a web page or on
// the path is never taken in its place. Its own imports are looked for in
// its folder and the system folder only (beside it first on systems that
// lack that choice). `file` is a bare file name; null when it is not, or
// when the library is missing or cannot be loaded.
HMODULE LoadModuleFolderLibrary(HMODULE module, const wchar_t* file);

}  // namespace zentri

#endif
