// The text report of one camera that the operator reads in Notepad. It
// never holds the camera password or its Base64 text.
#pragma once

#include <windows.h>

#include <string>

#include "core/view/camera_record.h"

constexpr char kCameraReportFile[] = "Zentri_CCTV_Info.tmp";
constexpr char kReportPasswordMask[] = "********";

std::string FormatCameraReport(const CameraRecord& record);

// Writes the report (text mode) to a new file at path, never over a file
// there, every write checked, flushed; a failure removes it. 0, or what the
// system said.
DWORD WriteCameraReportFile(const char* path, const CameraRecord& record);

// Exported: writes the report to "Zentri_CCTV_Info.tmp" in a folder of its
// own in the temporary folder, opens it with the system's Notepad, waits 3
// seconds and deletes that file and folder. When the file cannot be
// written, shows "Can not open file for Write Camera Info" with the file
// and the system's reason, and returns the message box's result.
extern "C" int __stdcall BrowseConfigureInfo(HWND owner, const CameraRecord* record);
