// The camera lists of the "Source" and "ExportCamera" dialogs. Each item
// carries a heap copy of its 3000-byte store slot as item data; its text is
// the slot's location.
#pragma once

#include <windows.h>

// Fills the list with one item per listed slot of the store in the module
// folder. When the store cannot be opened, shows text 2301 over the dialog
// and leaves the list empty. Returns the number of items added.
int FillCameraList(HWND dialog, HWND list);
// Frees every item's slot copy and sets its item data to 0.
void FreeCameraListItems(HWND list);

// "Source": OK copies the selected camera into the scratch record and
// ends with 1 (0 when nothing is selected); Cancel and 104 end with 0.
INT_PTR CALLBACK SourceDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// "ExportCamera": a modeless list whose selection BuildPackInfo exports.
INT_PTR CALLBACK ExportCameraDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Exported: creates the modeless "ExportCamera" dialog; null when it cannot.
extern "C" HWND __stdcall CreatePackDlg(HWND owner);
// Exported: copies the selected cameras' slots into a new store at path.
// 1 done; 0 nothing selected (text 2327) or a file at path that the
// operator would not have replaced (he is asked first); -1 when the store
// cannot be opened (text 2301), the target cannot be created or written or
// the store read ("File Create fail " and which file and why), and when
// "Protected" is on and the root password was not given (the cameras and
// their accounts leave the store). A failure leaves no partial file and a
// file at path as it was.
extern "C" int __stdcall BuildPackInfo(HWND owner, const char* path);
