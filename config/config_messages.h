// The configuration library's messages that carry a value (a path, a
// reason, a count), and what it tells the operator about a camera store it
// will not open or replace.
#pragma once

#include <windows.h>

#include <string>

// The library's text `textId` with its one conversion (checked to be
// exactly `conversion`, e.g. "s") replaced by value; the built-in text,
// which holds the same conversion, when the library's does not match.
std::wstring FillText(int textId, const char* conversion, const wchar_t* builtIn, const std::wstring& value);

// An ANSI text (a path, a camera name) as a wide one.
std::wstring WideFromAnsi(const char* text);

// Why a store is not opened or replaced, as its reader found it.
enum class StoreProblem { None, TooLarge, Unreadable, Damaged };
struct StoreVerdict {
    StoreProblem problem = StoreProblem::None;
    bool missing = false;           // no file: nothing to keep
    unsigned long systemError = 0;  // Unreadable: the reason
    size_t strayBytes = 0;          // Damaged: the bytes past the last slot
};

// Shows the problem with its reason in a message box over owner (the
// caption "???", a warning icon); nothing for None.
void ShowStoreProblem(HWND owner, const StoreVerdict& verdict);
