// The DVR player: the top-level "DVR Frame" with its menu, the floating
// drop-down list of recordings over the menu bar, the "DVR Player" view
// window (a view without a camera), ten bitmap buttons and a slider.
// Playback is a local message loop inside PlayDVR on the host's thread; one
// player exists at a time.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/view/view_context.h"

constexpr char kDVRFrameClassName[] = "DVR Frame";
constexpr char kDVRPlayerClassName[] = "DVR Player";

// Height of the strip of buttons and slider at the frame's bottom.
constexpr int kDVRStripHeight = 30;
constexpr int kDVRSliderId = 1702;
constexpr int kDVRSliderX = 285;
constexpr int kDVRMinTrackWidth = 400;
constexpr int kDVRMinTrackHeight = 350;

// Player commands beyond the language library's ids.
constexpr int kDVRCommandNext = 1601;
constexpr int kDVRCommandPrevious = 1602;
constexpr int kDVRCommandForward = 1604;
constexpr int kDVRCommandBackward = 1605;
constexpr int kDVRCommandSpeedMenu = 2709;
constexpr int kDVRCommandOpenNamed = 32515;
constexpr int kDVRCommandBackupPlay = 1902;
constexpr int kDVRCommandShowTime = 1900;
constexpr int kDVRCommandShowLocation = 1901;
constexpr int kDVRCommandMouseInvert = 1080;
// Speed menu commands for speeds 0..4 (texts of the same ids).
extern const int kDVRSpeedCommands[5];

// Process-wide player state (host's thread).
extern HWND g_dvrPlayerWindow;
extern HWND g_dvrFileCombo;
extern HWND g_dvrSlider;
extern int g_playerPaused;
extern int g_backupPlayMode;
extern RECT g_dvrFrameRect;

extern "C" {
// fileName: null, a bare file name (an entry of the recorded-file list) or
// the path of a recording to play, wherever it lies.
HWND __stdcall PlayDVR(HWND owner, const char* fileName);
HWND __stdcall DVRManagement(HWND owner);
int __stdcall BackupPlay(HWND owner);
}

LRESULT CALLBACK DVRFrameWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK DVRPlayerWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK DVRFileComboSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The player's context (window long 0 of the player and of the frame).
ViewContext* PlayerContext();

// One playback step of the frame's player: 1 or 0.
int ReadDVRFrame(HWND frame);
// One playback step of the frame's player taken from the pump of a long
// work (a pack being made): it pauses for nothing and returns the
// milliseconds until the next step is due.
uint32_t PlaybackStepInBackground(void* frame);
// Sets the slider's range 0..maximum and its position.
void SetPlayerSlider(int32_t maximum, int32_t position);
// Stores the pause flag and shows "Play" while paused, "Pause" otherwise.
void SetPlayerPaused(int paused);
// Rebuilds the recorded-file list and fills the drop-down list from it,
// choosing the entry of that name (ignoring case), else the recording the
// player was given, else the first. Returns the count. The drop-down list
// follows every later rebuild of the list.
int FillDVRFileCombo(HWND frame, const char* name);
// The player's right-button menu at a client point.
void BuildDVRPopupMenu(HWND player, POINT click);
// A save dialog for a JPEG file name; null when cancelled.
const char* ChooseJpegFileName(HWND owner);

// Opens a recording from a list: in place while the playback loop runs,
// else in a new loop.
void OpenRecordingInPlayer(const char* path, int slot);

// Where the player's status texts go: drawn on the player window.
class DvrSystem;
DvrSystem* PlayerDvrSystem();
