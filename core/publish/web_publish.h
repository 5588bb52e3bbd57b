// Publishing one camera as a web page: the modal "Web" dialog of the
// language library, the page, its ".cctv" file and the copy of the browser
// control's cabinet file beside them.
#pragma once

#include <windows.h>

#include <string>

#include "core/view/camera_record.h"

struct WebPageOptions {
    const char* pagePath = nullptr;  // as chosen; ".html" is appended when the name has no dot
    int width = 640;
    int height = 480;
    // The ".cctv" file carries the camera's account name; its password only
    // when the operator asks for it (anyone who can load the page can read
    // the file).
    bool keepPassword = false;
    // A file already at the page's name, its ".cctv" name or the cabinet
    // copy's name may be replaced: the operator said so. Without, a file
    // there stays and the publish fails saying so.
    bool replacePage = false;
    bool replaceCctv = false;
    bool replaceCabinet = false;
};

// Writes the page, the ".cctv" file (exactly the 2984 record bytes, with no
// event library: DisarmEventLibrary) and a copy of "Zentri360_003906.cab"
// from the core library's folder beside them (none when that folder has
// none, or the page's folder holds its bytes already). Each is written
// whole beside its name under a part name first (core/storage/
// part_files.h), every write, flush and close checked, and the three take
// their names only once all are whole: on any failure no part stays and
// every file of those names is as it was. 1 when all were written; 0
// otherwise, after a message box over owner for a page or ".cctv" file
// that cannot be created (LastWebPageFailure says which file and why).
int WriteWebPage(HWND owner, const CameraRecord& record, const WebPageOptions& options);

// Why the last WriteWebPage failed, as lines that name the file and what
// the system said of it; empty when it said nothing (a refused name).
std::wstring LastWebPageFailure();

// Copies a file in 30,000-byte blocks, beside the destination first and
// then into its place (replacing a file there). 1 when the whole file was
// copied (or both names are one file); 0 on any failure, leaving the
// destination as it was and no part behind (none is made without a
// source).
int CopyFileChunked(const char* source, const char* destination);

// Fills list 103 of the dialog with the cameras of "Config.ure" in the
// module folder, one item per slot (StoreSlotCount), each carrying a copy of
// its slot (freed when the dialog ends). Without a store: text 2301 and an
// empty list. Returns the number of cameras listed.
int FillWebCameraList(HWND dialog);

// The common save dialog over owner; the chosen path, or null when none
// (the buffer is process-wide and emptied before the dialog opens). The
// dialog asks about the page of the name chosen; a file at another name
// the page is written with (its ".cctv" file, unless the page of the name
// is there and so the ".cctv" file is its own; the page when ".html" is
// appended; a cabinet copy of other bytes) is asked about here, over
// owner: No opens the dialog again with the name, Cancel ends with none.
// What the operator let replace is kept for the page's publishing.
const char* ChooseWebPageName(HWND owner, const char* title, const char* defaultExtension, const char* filter);

INT_PTR CALLBACK WebPageDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Exported: runs the "Web" dialog over owner; its result (-1 when closed).
extern "C" INT_PTR __stdcall GenerateWebPage(HWND owner);
