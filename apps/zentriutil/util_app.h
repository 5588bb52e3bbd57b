// The picture utility's process-wide state and its window classes. The
// program runs on one thread; nothing here is locked.
#pragma once

#include <windows.h>

constexpr char kFrameClass[] = "ZentriTool Main class";
constexpr char kToolBarClass[] = "ToolBar";
constexpr char kBmpButtonClass[] = "ZentriUtil BmpBtn";
constexpr char kThumbSpinClass[] = "ZentriUtil Thumb  Spin Class";
constexpr char kAboutClass[] = "Brenvik About";
constexpr char kLinkButtonClass[] = "Brenvik 360 Btn";
constexpr char kTabControlClass[] = "Brenvik TAB Control";
constexpr char kLogoClass[] = "Halvornik Show LoGo";
constexpr char kPopupClass[] = "Brenvik Popup Class";

constexpr char kUtilLanguageFile[] = "ZentriUtil.R";
constexpr char kUtilPlacementKey[] = "UtilPos";
constexpr size_t kProgramFolderChars = 300;

struct UtilApp {
    HINSTANCE instance;      // the program (its own resources)
    HMODULE language;        // "ZentriUtil.R"
    HWND frame;
    HWND mdiClient;
    HWND toolBar;
    HWND thumbList;
    HWND thumbSpin;
    HACCEL accelerators;
    HBITMAP back;            // the MDI client's background tile
    char programFolder[kProgramFolderChars];       // without a final backslash
    char programFolderSlash[kProgramFolderChars];  // with one
    int useFolder;           // 1 after a manual or the language dialog, 0 after a picture opened
    int restart;             // a language was chosen: copy its files and restart after the loop
    char restartFolder[40];  // the chosen language's folder (a checked name)
    RECT lastRect;           // the frame's last placement that was kept
};

extern UtilApp g_util;

// Fills the two program-folder strings from the running program's path.
void GetProgramFolder();
// Makes the program folder (or its subfolder `name`; "." for the folder
// itself) the current directory. 0 on success, as the C library's chdir.
int ChangeToProgramFolder(const char* name);
// Full path of a file of the program folder into out; false when it does
// not fit.
bool ProgramFilePath(const char* name, char* out, size_t size);

// "UtilPos" and the other keys of [Panorama] in "zentrirc.ini".
void SaveWindowPos(const char* key, const RECT* rect, int maximized);
int LoadWindowPos(const char* key, int* x, int* y, int* width, int* height, int* maximized);

// The program: start (single instance, language library, classes, frame,
// splash), message loop, and the language switch after it. ZentriUtilMain
// runs all three and returns the exit code.
int ZentriUtilMain(HINSTANCE instance, int show);
// Steps up to the shown frame. -1 when the frame runs, else the exit code.
int StartZentriUtil(HINSTANCE instance, int show);
int RunZentriUtilLoop();
// After the loop: with a language chosen, unloads the language libraries,
// copies the language's files (unless another program holds them) and
// starts the utility again.
void FinishZentriUtil();
// Gives a message to the accelerators of the frame; true when taken.
bool TranslateUtilAccelerator(MSG* message);
// Destroys what StartZentriUtil made and unregisters the classes, so that
// a test program can start the utility again.
void EndZentriUtil();
