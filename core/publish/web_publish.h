// Publishing one camera as a web page: the modal "Web" dialog of the
// language library, the page, its ".cctv" file and the copy of the browser
// control's cabinet file beside them.
#pragma once

#include <windows.h>

#include "core/view/camera_record.h"

struct WebPageOptions {
    const char* pagePath = nullptr;  // as chosen; ".html" is appended when the name has no dot
    int width = 640;
    int height = 480;
    // The ".cctv" file carries the camera's account name; its password only
    // when the operator asks for it (anyone who can load the page can read
    // the file).
    bool keepPassword = false;
};

// Writes the page and the ".cctv" file (exactly the 2984 record bytes, with
// no event library: DisarmEventLibrary), then
// copies "Zentri360_003906.cab" from the core library's folder into the
// page's folder (its outcome does not change the result). 1 when the page
// and the ".cctv" file were written; 0 otherwise, after a message box over
// owner for a file that cannot be created.
int WriteWebPage(HWND owner, const CameraRecord& record, const WebPageOptions& options);

// Copies a file in 30,000-byte blocks. 1 when the whole file was copied (or
// both names are one file); 0 on any failure, leaving no destination
// behind (none is created without a source).
int CopyFileChunked(const char* source, const char* destination);

// Fills list 103 of the dialog with the cameras of "Config.ure" in the
// module folder, one item per slot (StoreSlotCount), each carrying a copy of
// its slot (freed when the dialog ends). Without a store: text 2301 and an
// empty list. Returns the number of cameras listed.
int FillWebCameraList(HWND dialog);

// The common save dialog over owner; the chosen path, or null when none
// (the buffer is process-wide and emptied before the dialog opens).
const char* ChooseWebPageName(HWND owner, const char* title, const char* defaultExtension, const char* filter);

INT_PTR CALLBACK WebPageDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Exported: runs the "Web" dialog over owner; its result (-1 when closed).
extern "C" INT_PTR __stdcall GenerateWebPage(HWND owner);
