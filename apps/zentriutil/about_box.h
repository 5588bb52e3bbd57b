// The about box: a picture with the program's text and version, a link
// button to the partner programme's document; it disables the frame until
// a click closes it.
#pragma once

#include <windows.h>

#include <cstdint>

// A link button of the about box (the table ends with an empty name).
// Width and height are not used: a button takes the size of one face of
// its bitmap.
struct LinkButtonDef {
    char name[20];
    int32_t x, y, width, height;
    int32_t command;
    int32_t spare;
};
extern const LinkButtonDef kLinkButtons[];

constexpr int kAboutSize = 370;
constexpr int kCmdPartnerLink = 1002;

// Shows the about box owned by `owner`; nothing when its picture is
// missing. The box, or null.
HWND ShowAboutBox(HWND owner);
LRESULT CALLBACK AboutWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PaintAboutBackground(HWND window, HDC dc);
void CreateLinkButtons(HWND about);
// The about box showing now, or null; its text window.
HWND CurrentAboutBox();
HWND AboutTextWindow();

// The about text: the language library's text used as a format with the
// two labels and the program's own line when it asks for exactly three
// texts, as it stands when it asks for none, else the built-in text.
void FormatAboutText(const wchar_t* format, wchar_t* out, size_t size);
