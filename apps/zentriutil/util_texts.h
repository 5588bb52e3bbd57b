// Texts of the picture utility's language library "ZentriUtil.R" by id.
// Each loader fills a buffer of its own and returns it, so texts of
// different loaders can be used together; a text stays valid until the
// next call of the same loader. An id of -1 returns the buffer untouched;
// a missing text (or library) gives an empty one.
#pragma once

#include <windows.h>

constexpr int kResTextChars = 1000;
constexpr int kResText2Chars = 500;
constexpr int kResTextAChars = 500;

const wchar_t* LoadResText(int id);
// Serves the lens name inside the tool bar's caption.
const wchar_t* LoadResText2(int id);
const char* LoadResTextA(int id);
const char* LoadResTextA2(int id);

#include <string>

// A text of the library used as a format with one string argument (or
// one unsigned number), or `builtIn` (the same format) when the library's
// text asks for other arguments.
std::wstring ResTextWithString(int id, const wchar_t* builtIn, const wchar_t* argument);
std::wstring ResTextWithNumber(int id, const wchar_t* builtIn, unsigned argument);
// The same from a format already loaded (a text kept over the unloading of
// the library).
std::wstring FormatWithString(const wchar_t* format, const wchar_t* builtIn, const wchar_t* argument);
std::wstring FormatWithNumber(const wchar_t* format, const wchar_t* builtIn, unsigned argument);

// An ANSI text (file names, paths) as UTF-16; empty for none.
std::wstring WideText(const char* text);
