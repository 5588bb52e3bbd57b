// Kelpview, the snapshot-pack viewer: shows one snapshot or picture in the
// core's snapshot frame, owned by a hidden window, until the frame closes.
#pragma once

#include <windows.h>

// Private messages of the owner window. 1029 comes from the core's
// snapshot frame when it closes; 2024 sets the restart flag (wParam) and
// argument (lParam, a text), and is taken only when sent from the viewer's
// own thread.
constexpr UINT WM_SNAPFRAME_CLOSED = 1029;
constexpr UINT WM_SNAPVIEWER_RESTART = 2024;
constexpr int kCmdAbout = 1006;
constexpr int kCmdPack = 2057;

constexpr char kOwnerClass[] = "SnapShot Browser";
constexpr char kLogoClass[] = "ZentriLogo";
constexpr char kSnapAboutClass[] = "Brenvik About";
// Beside the program, read for its texts only (never through the library
// search, never run).
constexpr wchar_t kViewerLanguageLibrary[] = L"Trovebox_003906.R";
constexpr char kShortcutDescription[] = "Zirurezoz Ezadover SnapShot viewer";
// Tries at putting the desktop shortcut in place when the viewer ends, and
// the pause between them.
constexpr int kShortcutAttempts = 10;
constexpr DWORD kShortcutRetryMs = 100;

struct ViewerState {
    HINSTANCE instance;
    HMODULE language;
    HWND owner;
    HWND frame;
    char picturePath[MAX_PATH];
    char markerName[MAX_PATH];
    int restart;
    char restartArgument[MAX_PATH];
};
extern ViewerState g_viewer;

int SnapViewerMain(HINSTANCE instance, HINSTANCE previous, const char* commandLine, int show);
LRESULT CALLBACK SnapOwnerWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// A text of "Trovebox_003906.R" in the viewer's 500-character buffer
// (overwritten by the next call); empty when missing.
const wchar_t* LoadViewerText(int id);

// The about box, owned by the hidden owner, which it disables while open.
HWND ShowViewerAboutBox(HWND owner);
LRESULT CALLBACK SnapAboutWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The desktop shortcut to the program, made each time the viewer ends:
// written whole beside its name and put there when no file has that name
// or the file there is the program's own shortcut; another program's file
// of that name is never replaced. SaveShortcut writes at the path given;
// ReadShortcut only reads (nothing is written back).
void CreateDesktopShortcut();
HRESULT SaveShortcut(const char* target, const char* description, const char* shortcutPath);
HRESULT ReadShortcut(const char* shortcutPath, const char* folder, char* targetOut);
