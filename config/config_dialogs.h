// The configuration library's dialogs, run modally on the caller's thread
// from the templates of its language library. Each Run function returns the
// dialog's result, or -1 when the dialog cannot be created (no language
// library, or the image library's spin control is not registered).
#pragma once

#include <windows.h>

#include "core/view/camera_record.h"

// "New1": the chosen catalogue row, or -1 for Cancel.
INT_PTR CALLBACK ModelPickerDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
int RunModelPicker(HWND owner);

// "Video2100": edits g_currentRecord; 1 for OK, 0 for Cancel.
INT_PTR CALLBACK CameraPropsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
int RunCameraProperties(HWND owner);

// "NewConfigure": lays g_currentRecord out for a picture size; 1 or 0.
INT_PTR CALLBACK NewConfigureDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// "Configure": the camera list over "Config.ure".
INT_PTR CALLBACK CameraListDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// "Export": chosen cameras of "Config.ure" into a file of its format.
INT_PTR CALLBACK ExportDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Fills a lens-type combo box for the record: the single pan-tilt-zoom entry
// for lens type 10, else the nine lens entries with the record's selected.
void FillLensTypeCombo(HWND dialog, int comboId, const CameraRecord& record);

// List box 103 of "Configure" and "Export": one entry per slot of
// "Config.ure" (StoreSlotCount), its text the record's location, its item
// data a 3000-byte heap copy of the slot. Returns the number of slots, or 0
// when there is no store (text 2301 shown) or it is too large or cannot be
// read (the reason shown). A damaged store is shown with its reason too.
// *mayReplace tells whether a save may replace the store: only one read
// whole, or none at all.
int LoadCameraList(HWND dialog, bool* mayReplace = nullptr);
// Frees the buffer of every entry of list 103 and empties the list.
void FreeCameraList(HWND dialog);
// Frees the buffers of list 103, keeping the entries.
void FreeExportList(HWND dialog);
