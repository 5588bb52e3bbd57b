// The about box of the picture utility and of the snapshot-pack viewer: a
// picture with the program's text and version in red, link buttons to
// documents; it disables its owner until a click, Esc or Enter closes it,
// and then hands activation back to the window the operator came from
// (the owner, or the visible window that was active). Each program
// describes its own box (texts, version, buttons) in an AboutBoxDesign.
#pragma once

#include <windows.h>

#include <cstddef>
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

constexpr int kAboutSize = 370;

// What one program's about box shows and does.
struct AboutBoxDesign {
    HINSTANCE instance;                 // holds the "AboutDlg" picture and the buttons' bitmaps
    const wchar_t* (*aboutText)();      // the language library's about text (a format), or empty
    const wchar_t* ownLine;             // the program's own line, the format's third text
    const wchar_t* builtInAbout;        // with one "%ls" for the own line, when the library's text does not fit
    const char* version;                // the red lines, left of and above the text's lower right corner
    const char* date;
    int versionLeft, versionUp, dateUp;
    const LinkButtonDef* linkButtons;   // ends with an empty name
    void (*command)(HWND box, int id);  // a link button's command; null: none
};

// The program's about box (the design must live as long as the program).
void SetAboutBoxDesign(const AboutBoxDesign* design);

// Shows the about box owned by `owner`, which it disables, and gives it the
// keyboard; nothing when its picture is missing. The box, or null.
HWND ShowAboutBox(HWND owner);
// The procedure of the class "Brenvik About".
LRESULT CALLBACK AboutWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PaintAboutBackground(HWND window, HDC dc);
void CreateLinkButtons(HWND about);
// The about box showing now, or null; its text window.
HWND CurrentAboutBox();
HWND AboutTextWindow();

// The about text: the language library's text used as a format with the
// two labels and the program's own line when it asks for exactly three
// texts, as it stands when it asks for none, else the built-in text.
void FormatAboutText(const wchar_t* format, const wchar_t* ownLine, const wchar_t* builtInAbout, wchar_t* out,
                     size_t size);
