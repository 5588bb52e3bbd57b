// The text report of one camera that the operator reads in Notepad. It
// never holds the camera password or its Base64 text.
#pragma once

#include <windows.h>

#include <string>

#include "core/view/camera_record.h"

constexpr char kCameraReportFile[] = "Zentri_CCTV_Info.tmp";
constexpr char kReportPasswordMask[] = "********";

std::string FormatCameraReport(const CameraRecord& record);

// Writes the report (text mode) to path. False when the file cannot be
// created or written.
bool WriteCameraReportFile(const char* path, const CameraRecord& record);

// Exported: writes the report to the temporary folder, opens it with the
// system's Notepad, waits 3 seconds and deletes it. When the file cannot be
// created, shows "Can not open file for Write Camera Info" and returns the
// message box's result.
extern "C" int __stdcall BrowseConfigureInfo(HWND owner, const CameraRecord* record);
