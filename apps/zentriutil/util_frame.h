// The picture utility's frame window: the MDI client with its pictures,
// the tool bar, the thumbnail strip, dropped files and the command table.
#pragma once

#include <windows.h>

LRESULT CALLBACK UtilFrameWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Opens the picture at `path` (null: the core asks for one) as a new MDI
// child and lists it in the strip. The picture window, or null.
HWND OpenPicture(const char* path);

// The popup menus the frame builds from a table (for the popup commands).
HMENU BuildPopupMenu(int command);

// Opens the document `file` of the program folder by its full path with
// the shell's default verb, the program folder as working folder; a
// missing document or a failure is shown in a message box.
bool OpenProgramDocument(HWND owner, const char* file);
