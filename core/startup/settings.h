// "zentrirc.ini": the settings file, named without a folder so that the
// Windows profile functions keep it in the Windows folder. Sections, keys
// and the readers and writers of the start-up, frame and view settings.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

struct ViewContext;

constexpr char kSettingsFile[] = "zentrirc.ini";

// Fixed sections (the caller's section comes from CallerSection()).
constexpr char kSectionDVR[] = "DVR";
constexpr char kSectionCCTV[] = "CCTV";
constexpr char kSectionSCCTV[] = "SCCTV";
constexpr char kSectionHalvornik[] = "Halvornik";
constexpr char kSectionPanorama[] = "Panorama";

// [DVR]
constexpr char kKeySpeed[] = "Speed";                  // playback speed, 0 when absent
constexpr char kKeyProtected[] = "Protected";          // root password protection, "0"
// caller's section
constexpr char kKeyShowLocation[] = "ShowLocation";    // 1 when absent
constexpr char kKeyShowTime[] = "ShowTime";            // 1 when absent
constexpr char kKeyLockScreen[] = "LockScreen";        // "0"
constexpr char kKeyMotionBlock[] = "MotionBlock";      // motion-block display switch
constexpr char kKeyDVR[] = "DVR";                      // recording switch ([CCTV] for HalvornikSetDVR)
constexpr char kKeyViewCameraFormat[] = "CCTV%d";      // camera id of view %d; [CCTV]: -1 disables the view
// [Halvornik]
constexpr char kKeyMouseInvert[] = "MouseInvert";      // "0"
// [Panorama]
constexpr char kKeyMultiScreen[] = "MultiScreen";      // 0..2, 2 when absent or outside
constexpr char kKeyBackground[] = "Background";        // "0"
constexpr char kKeyFullScreen[] = "FullScreen";        // every caller id but 1
constexpr char kKeyPackFullScreen[] = "PackFullScreen";// caller id 1
constexpr char kKeyWinPos[] = "WinPos";                // window placements
constexpr char kKeySnapPos[] = "SnapPos";
constexpr char kKeyDVRPos[] = "DVRPos";
constexpr char kKeyUtilPos[] = "UtilPos";
// [SCCTV]
constexpr char kKeySkipSystemDisk[] = "SkipSystemDisk";

// Reads a key into out (outSize characters, the real size of the buffer;
// longer values are cut). Returns the length read.
size_t ReadSetting(const char* section, const char* key, const char* defaultText, char* out, size_t outSize);
// Reads a key as a decimal integer (through a 20-character buffer).
int ReadSettingInt(const char* section, const char* key, const char* defaultText);
// True when the key holds a non-empty value.
bool SettingPresent(const char* section, const char* key);
// The writers change one key (value null: remove it) and keep every other
// byte of the file; the file is replaced whole or stays as it was
// (core/startup/profile_file.h). Each returns 0 or what the system said.
DWORD WriteSetting(const char* section, const char* key, const char* value);
DWORD WriteSettingInt(const char* section, const char* key, int value);
// "1" or "0".
DWORD WriteSettingSwitch(const char* section, const char* key, int on);
// The settings file's full path, in the Windows folder.
std::string SettingsFilePath();
// A message box over owner: the settings file and why it was not written.
void ShowSettingsNotWritten(HWND owner, DWORD error);

// [DVR] "Speed", the caller's "ShowLocation", "LockScreen", "ShowTime",
// [DVR] "Protected".
void ReadDisplaySettings();
// "ShowLocation" and "ShowTime" of the caller's section (each 1 when
// absent). Returns the ShowTime value read, 0 when the key is absent.
int ReadShowSettings();
// Writes both flags to the caller's section.
void WriteShowSettings();

void ReadMouseInvert();
void WriteMouseInvert(int value);

// LockScreen when the caller id is 0 or 4, else 0.
int GetLockScreen();
// 1 only when LockScreen is on, the caller id is 0 and the view obeys the
// input lock.
int IsInputLocked(const ViewContext* view);
