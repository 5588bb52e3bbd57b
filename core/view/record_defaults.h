// New camera records and their default presentations. Shared by the core
// and the configuration library (which creates cameras with
// DefaultCameraRecord); the lens type of a new record follows the caller id
// of the module that compiles this file.
#pragma once

#include "core/view/camera_record.h"

// A complete new record in a static buffer that the next call overwrites.
CameraRecord* DefaultCameraRecord();

// Sets wideAnglePresets and the seven lensModelParams sets for the
// record's lensType. Returns record.
CameraRecord* DefaultWidePresentation(CameraRecord* record);
// Presets of 360 lenses, legacy 180/90 presets, wide presets and lens
// defaults, then DefaultWidePresentation.
CameraRecord* DefaultPTZPresentation1(CameraRecord* record);
// Legacy 180-degree presets and limits180.
CameraRecord* DefaultPTZPresentation2(CameraRecord* record);
// Legacy 90-degree presets and limits90.
CameraRecord* DefaultPTZPresentation3(CameraRecord* record);

// The private address a new record points at until the operator sets one.
constexpr char kDefaultCameraHost[] = "192.168.0.100";

// Exported: a record for a picture or camera of the given source size, in a
// static buffer that the next call overwrites. name may be null.
extern "C" CameraRecord* __stdcall CreateConfigure(int lensType, int width, int height, const char* name);
