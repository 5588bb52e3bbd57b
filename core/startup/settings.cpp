/*
 * Reads settings through GetPrivateProfileStringA with the bare file name, so the profile
 * functions find the file in the Windows folder. Settings are written through WriteProfileKey with
 * the full path from SettingsFilePath. The display, show, mouse and lock readers copy keys into
 * globals, each with a default for when the key is absent.
 */
#include "core/startup/settings.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "core/startup/caller_id.h"
#include "core/startup/core_state.h"
#include "core/startup/profile_file.h"
#include "core/storage/file_errors.h"
#include "core/view/view_context.h"

size_t ReadSetting(const char* section, const char* key, const char* defaultText, char* out, size_t outSize) {
    // With no room even for a terminator, nothing is read.
    if (outSize == 0) return 0;
    return GetPrivateProfileStringA(section, key, defaultText ? defaultText : "", out,
                                    static_cast<DWORD>(outSize), kSettingsFile);
}

int ReadSettingInt(const char* section, const char* key, const char* defaultText) {
    char text[20];
    ReadSetting(section, key, defaultText, text, sizeof text);
    // atoi gives 0 for text that is not a number, and also for an empty value.
    return std::atoi(text);
}

bool SettingPresent(const char* section, const char* key) {
    char text[20];
    // A key that is present but has an empty value counts as absent here.
    return ReadSetting(section, key, "", text, sizeof text) > 0;
}

DWORD WriteSetting(const char* section, const char* key, const char* value) {
    return WriteProfileKey(SettingsFilePath(), section, key, value);
}

DWORD WriteSettingInt(const char* section, const char* key, int value) {
    char text[20];
    // "%d" of any int fits in 20 characters.
    std::snprintf(text, sizeof text, "%d", value);
    return WriteSetting(section, key, text);
}

DWORD WriteSettingSwitch(const char* section, const char* key, int on) {
    return WriteSetting(section, key, on ? "1" : "0");
}

std::string SettingsFilePath() { return WindowsFolderFile(kSettingsFile); }

void ShowSettingsNotWritten(HWND owner, DWORD error) {
    MessageBoxW(owner, DescribeFileError(error, SettingsFilePath().c_str()).c_str(), L"", MB_OK | MB_ICONERROR);
}

void ReadDisplaySettings() {
    g_playbackSpeed = ReadSettingInt(kSectionDVR, kKeySpeed, "0");
    g_showLocation = ReadSettingInt(CallerSection(), kKeyShowLocation, "1");
    g_lockScreen = ReadSettingInt(CallerSection(), kKeyLockScreen, "0");
    g_showTime = ReadSettingInt(CallerSection(), kKeyShowTime, "1");
    g_protected = ReadSettingInt(kSectionDVR, kKeyProtected, "0");
}

int ReadShowSettings() {
    const char* section = CallerSection();
    // SettingPresent is checked first because a present but empty key would read as 0 through
    // ReadSettingInt, since the default applies only when the key is missing. Here such a key
    // gives 1.
    g_showLocation = SettingPresent(section, kKeyShowLocation) ? ReadSettingInt(section, kKeyShowLocation, "1") : 1;
    if (!SettingPresent(section, kKeyShowTime)) {
        g_showTime = 1;
        return 0;
    }
    g_showTime = ReadSettingInt(section, kKeyShowTime, "1");
    return g_showTime;
}

void WriteShowSettings() {
    WriteSettingSwitch(CallerSection(), kKeyShowTime, g_showTime);
    WriteSettingSwitch(CallerSection(), kKeyShowLocation, g_showLocation);
}

void ReadMouseInvert() { g_mouseInvert = ReadSettingInt(kSectionHalvornik, kKeyMouseInvert, "0"); }

void WriteMouseInvert(int value) {
    // The global changes even when the write fails.
    g_mouseInvert = value;
    WriteSettingInt(kSectionHalvornik, kKeyMouseInvert, value);
}

int GetLockScreen() {
    const int caller = GetCallerId();
    return caller == 0 || caller == 4 ? g_lockScreen : 0;
}

int IsInputLocked(const ViewContext* view) {
    return g_lockScreen && GetCallerId() == 0 && view && view->inputLock ? 1 : 0;
}
