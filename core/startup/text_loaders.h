// Texts of the module's language library, by id. Each loader returns a
// static buffer that its next call overwrites; two of each kind let one
// call site hold a message and its caption at once. Without the library
// every text is empty.
#pragma once

#include <windows.h>

constexpr int kResTextMax = 300;  // characters

// The module's language library; null when missing or unloaded.
extern HMODULE g_languageLibrary;

// What a module takes from its language library: its resources only (the
// library is mapped as data, nothing in it runs), or its code too (the
// core calls the library's ResGetHFont).
enum class LanguageLibraryUse { kResources, kResourcesAndCode };

// Loads the library by full path from the module folder (never from the
// search path). Returns true when loaded.
bool LoadLanguageLibrary(const char* fileName, LanguageLibraryUse use = LanguageLibraryUse::kResourcesAndCode);
// Frees the library when loaded and forgets it. Returns the result of
// FreeLibrary, 0 when none was loaded.
int FreeLanguageLibrary();

const wchar_t* LoadResString(int id);
const wchar_t* LoadResString2(int id);
// ANSI through the system code page; id -1 gives an empty text.
const char* LoadResStringA(int id);
const char* LoadResStringA2(int id);
