// "Brenvik TAB Control": a small owner-painted tab strip above a framed
// page. Up to 40 text tabs in rows (every further row shifted right by
// half a tab and lying above the one before), one current tab, changed by
// a click or the left and right arrow keys; the parent hears of a change
// through WM_COMMAND notifications. Registered as a global class so that
// dialog templates can name it. Texts are ANSI.
#pragma once

#include <windows.h>

#include <cstdint>

#include "apps/zentriutil/tab_layout.h"

// Messages to the control. Indexes in wParam are unsigned 16-bit values.
constexpr UINT WM_TAB_ADD = WM_USER;                // lParam text; non-zero, 0 when 40 tabs exist
constexpr UINT WM_TAB_DELETE = WM_USER + 1;         // wParam index; 1, 0 for a bad index
constexpr UINT WM_TAB_FIND = WM_USER + 2;           // lParam text; index ignoring case, else -1
constexpr UINT WM_TAB_GETCOUNT = WM_USER + 3;
constexpr UINT WM_TAB_GETCURRENT = WM_USER + 4;     // -1 when there is no tab
constexpr UINT WM_TAB_SELECT = WM_USER + 5;         // wParam index; no notifications; 1, 0 for a bad index
constexpr UINT WM_TAB_GETTEXTLENGTH = WM_USER + 6;  // wParam index; 0 for a bad index
constexpr UINT WM_TAB_GETTEXT = WM_USER + 7;        // wParam index, lParam buffer; 1, 0 for a bad index

// Notification codes (high word of wParam of WM_COMMAND, sent).
constexpr WORD TABN_SELCHANGED = 1036;   // after a click or arrow key changed the tab
constexpr WORD TABN_SELCHANGING = 1037;  // before; a parent's answer of -1 refuses the change

// The tabs the control starts with when its window text names none.
constexpr char kDefaultTabs[] = "JPEG;BMP;PNG;PCX;TIFF;TGA;GIF";

struct TabItem {
    int32_t childCount;  // no child pages in this program
    RECT tab;            // client coordinates
    RECT text;           // the tab inset by 3
    char* label;         // owned copy
    HWND page;
    HWND* children;
};

struct TabControlState {
    int32_t current;      // -1 without tabs
    int32_t tabWidth;     // widest text + 10
    int32_t tabHeight;    // tallest text + 8
    int32_t stripHeight;  // rows x tabHeight
    int32_t count;
    int32_t rows;
    HWND window;
    HWND parent;
    uint32_t embossed;  // style bit 0x20: texts get a white shadow
    RECT stripRect;     // parent coordinates: the band of tabs above createRect
    RECT areaRect;      // createRect extended upward by stripHeight
    RECT createRect;    // the window rectangle in the parent at creation
    HFONT font;         // from WM_SETFONT, not owned
    char text[64];      // the ';'-separated initial tabs
    TabItem items[kMaxTabs];
};

// Registers the class (global, so that dialogs can use it); its atom.
ATOM RegisterTabControlClass(HINSTANCE instance);
LRESULT CALLBACK TabControlWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Makes tab `index` current; with `notify` the parent is asked first and
// told afterwards. 1, or 0 for a bad index or a refused change.
int SelectTab(TabControlState* state, int index, bool notify);
