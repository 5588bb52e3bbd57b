// Creating the top-level windows of the class "Brenvik Snapshot MainFrame"
// (the snapshot frame and the picture viewer frame) where "SnapPos" puts
// them, and the rectangle their placement is written from.
#pragma once

#include <windows.h>

constexpr char kSnapFrameClassName[] = "Brenvik Snapshot MainFrame";
constexpr char kPictureChildClassName[] = "Halvornik MDI Client";
constexpr char kSnapFramePlacementKey[] = "SnapPos";

// The mark of the picture viewer frame (its menu offers the lens types): a
// window property, so that it never shares the window's extra bytes with
// the context pointer, whatever the pointer's size.
constexpr char kPictureViewerProperty[] = "Zentri Picture Viewer";
inline bool IsPictureViewerFrame(HWND window) { return window && GetPropA(window, kPictureViewerProperty) != nullptr; }

// The frame's last rectangle neither minimised nor maximised, in screen
// coordinates; "SnapPos" is written from it.
extern RECT g_snapFrameRect;

// Creates the frame hidden: the placement read from "SnapPos" when it fits
// the screen, else 3/4 x 4/5 of the screen, a tenth of that width from the
// left and a tenth of that height (the snapshot frame: of the screen's
// height) from the top; popup style with the full frame,
// maximised when the placement says so; the language library's menu
// `menuName` (none when it has no such menu); the core library as instance.
// The frame's handle, or null. *maximized tells how to show it.
enum class SnapFrameKind { Snapshot, PictureViewer };
HWND CreateSnapFrameWindow(SnapFrameKind kind, const char* caption, const char* menuName, HWND owner, void* parameter,
                           bool* maximized);
